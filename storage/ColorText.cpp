/*
 * Converts colour values to and from their stored text through one table of 42 names. fromText
 * trims the text and tries the names first, without regard to case, then reads a number. toText
 * gives the name of the first entry with exactly that value, else a fixed-width hexadecimal form
 * that fromText reads back.
 */
#include "storage/ColorText.h"

#include "storage/StoreError.h"

#include <array>

namespace ColorText {

namespace {
struct Named
{
    const char *name;
    quint32 value;
};

// Both directions search this table in order, so the first matching entry wins.
constexpr std::array<Named, 42> names{{
    {"clBlack", 0x00000000}, {"clMaroon", 0x00000080}, {"clGreen", 0x00008000},
    {"clOlive", 0x00008080}, {"clNavy", 0x00800000}, {"clPurple", 0x00800080},
    {"clTeal", 0x00808000}, {"clGray", 0x00808080}, {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF}, {"clLime", 0x0000FF00}, {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000}, {"clFuchsia", 0x00FF00FF}, {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF}, {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001},
    {"clActiveCaption", 0x80000002}, {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004},
    {"clWindow", 0x80000005}, {"clWindowFrame", 0x80000006}, {"clMenuText", 0x80000007},
    {"clWindowText", 0x80000008}, {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A},
    {"clInactiveBorder", 0x8000000B}, {"clAppWorkSpace", 0x8000000C}, {"clHighlight", 0x8000000D},
    {"clHighlightText", 0x8000000E}, {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010},
    {"clGrayText", 0x80000011}, {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013},
    {"clBtnHighlight", 0x80000014}, {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016},
    {"clInfoText", 0x80000017}, {"clInfoBk", 0x80000018}, {"clNone", 0x1FFFFFFF},
}};
} // namespace

quint32 fromText(const QString &text)
{
    const QString t = text.trimmed();
    for (const Named &n : names)
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    bool ok = false;
    qint64 v = 0;
    // Besides "$", a "0x" prefix in any case also reads hexadecimal, and anything else is read as
    // decimal: "$FF", "0xff" and "255" all give 255.
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // The signed and unsigned 32-bit ranges are accepted together, and a negative value wraps, so
    // "-1" gives 0xFFFFFFFF. The message quotes the text untrimmed.
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return quint32(v);
}

QString toText(quint32 value)
{
    for (const Named &n : names)
        if (n.value == value)
            return QLatin1String(n.name);
    // For example, 0x123 becomes "$00000123".
    return QLatin1Char('$') + QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// The top byte must be exactly 0x80, so 0x81000000 is not a system colour.
bool isSystemColor(quint32 value) { return (value & 0xFF000000u) == 0x80000000u; }

} // namespace ColorText

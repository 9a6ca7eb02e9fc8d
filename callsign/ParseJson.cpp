/*
 * Builds JSON text by hand for the parse command. jsonString turns one string into a quoted,
 * escaped literal. prefixDataJson writes one result record as an object with its fields in a fixed
 * order. parseResultJson wraps the call, the parser's lookup string and every hit into a single
 * object. The output contains no whitespace.
 */
#include "callsign/ParseJson.h"

#include "callsign/CallParser.h"

QString jsonString(const QString &text)
{
    QString out;
    // The two extra slots hold the quotes, so text that needs no escaping never reallocates.
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            // Control characters, and surrogates that do not form a pair (they have no
            // UTF-8 form), are written as escapes.
            if (u < 0x20 || u == 0x7F || c.isSurrogate())
                out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString prefixDataJson(const TPrefixData &d)
{
    QString out = QLatin1String("{");
    const auto text = [&](const char *name, const QString &value) {
        // Every field ends in a comma, which is valid here because MoreNames always follows and
        // closes the object.
        out += QLatin1Char('"') + QLatin1String(name) + QLatin1String("\":") + jsonString(value) + QLatin1Char(',');
    };
    const auto number = [&](const char *name, qint32 value) {
        out += QLatin1Char('"') + QLatin1String(name) + QLatin1String("\":") + QString::number(value) + QLatin1Char(',');
    };
    text("YText", d.YText);
    text("XText", d.XText);
    number("X", d.X);
    number("Y", d.Y);
    text("EntryName", d.EntryName);
    text("Attr4", d.Attr4);
    text("Attr5", d.Attr5);
    text("Attr6", d.Attr6);
    text("Attr7", d.Attr7);
    text("Attr8", d.Attr8);
    text("AdifCode", d.AdifCode);
    text("Attr10", d.Attr10);
    text("AreaPath", d.AreaPath);
    text("SubArea", d.SubArea);
    out += QLatin1String("\"MoreNames\":[");
    for (qsizetype i = 0; i < d.MoreNames.size(); ++i) {
        // A comma goes before every element except the first, so an empty MoreNames gives [].
        if (i)
            out += QLatin1Char(',');
        out += jsonString(d.MoreNames[i]);
    }
    out += QLatin1String("]}");
    return out;
}

QString parseResultJson(const QString &call, const TCallParser &parser)
{
    QString out = QLatin1String("{\"call\":") + jsonString(call) + QLatin1String(",\"lookup\":");
    const QString lookup = parser.currentCall();
    // A null lookup becomes JSON null, while an empty but non-null one becomes "".
    out += lookup.isNull() ? QStringLiteral("null") : jsonString(lookup);
    out += QLatin1String(",\"hits\":[");
    const QVector<TPrefixData> &hits = parser.hitList();
    for (qsizetype i = 0; i < hits.size(); ++i) {
        if (i)
            out += QLatin1Char(',');
        out += prefixDataJson(hits[i]);
    }
    out += QLatin1String("]}");
    return out;
}

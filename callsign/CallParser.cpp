#include "callsign/CallParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isTrimmed(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || (u >= 0x7F && u <= 0x9F);
}

bool inSet(QChar c, QStringView set)
{
    return set.contains(c);
}

// A decimal integer with an optional sign; nothing else, and within 32 bits.
bool readDecimal(QStringView text, int &value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return false;
    for (QChar c : text)
        if (!isDigit(c) && c != QLatin1Char('-') && c != QLatin1Char('+'))
            return false;
    value = v;
    return true;
}

bool isSuffixWord(QStringView part)
{
    static constexpr QStringView words[] = {u"AM", u"MM", u"QRP", u"A", u"B", u"BCN", u"LH"};
    for (QStringView w : words)
        if (part == w)
            return true;
    return false;
}

// Prefix score of a mask's class part against the call part c: 0 no, 1 the call is a
// shorter start of the mask, 2 the mask covers the call.
int prefixScore(QStringView c, const TPrefixMask &mask)
{
    const QStringView m = mask.classes();
    if (c.isEmpty() || m.isEmpty())
        return 0;
    qsizetype pos = 0;
    if (mask.Literal) {
        // Each class is one character, so the walk is a plain comparison.
        const qsizetype n = qMin(c.size(), m.size());
        const QChar *cp = c.data();
        const QChar *mp = m.data();
        for (qsizetype i = 0; i < n; ++i)
            if (cp[i] != mp[i])
                return 0;
        if (c.size() > m.size())
            return 2;
        pos = n;
    } else {
        for (QChar ch : c) {
            if (pos >= m.size())
                return 2;
            if (!PrefixMask::matchClass(m, pos, ch))
                return 0;
        }
    }
    const QStringView rest = m.sliced(pos);
    if (rest.isEmpty() || rest == u".")
        return 2;
    if (rest.endsWith(QLatin1Char('.')))
        return isDigit(c.back()) ? 1 : 0;
    return 1;
}

QString collapseSeparators(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (QChar c : path)
        if (!(c == QLatin1Char('/') && out.endsWith(QLatin1Char('/'))))
            out += c;
    return out;
}

} // namespace

TCallParser::TCallParser(const QString &programFolder)
    : m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{
    m_programFolder = QDir::fromNativeSeparators(m_programFolder);
    if (!m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder += QLatin1Char('/');
}

QString TCallParser::resolve(const QString &name) const
{
    const QString n = QDir::fromNativeSeparators(name);
    return collapseSeparators(QFileInfo(n).isAbsolute() ? n : m_programFolder + n);
}

void TCallParser::setPrefixFile(const QString &name)
{
    m_prefixFile = name;
    // A missing table leaves the program without country data, and says nothing.
    const QString path = resolve(name);
    // The program's own table keeps its binary form beside it, which loads several times
    // faster; a table named from elsewhere is only read, never written beside.
    m_prefixSource = TPrefixList::Source::Text;
    if (path == resolve(ownPrefixFile.toString()))
        m_prefixList.loadFromFile(path, TPrefixList::binaryFileName(path), nullptr, &m_prefixSource);
    else
        m_prefixList.loadFromFile(path);
}

void TCallParser::setCallFile(const QString &name)
{
    m_callFile = name;
    QFile file(resolve(name));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;

    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    m_callLines = lines;
    m_callValues.clear();
    for (const QString &line : std::as_const(m_callLines)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.first(eq).toCaseFolded();
        if (!m_callValues.contains(key))
            m_callValues.insert(key, line.sliced(eq + 1));
    }
}

QString TCallParser::cleanCall(const QString &call)
{
    // Trim blanks and control characters, upper-case a to z, drop the blanks left inside.
    qsizetype from = 0;
    qsizetype to = call.size();
    while (from < to && isTrimmed(call[from]))
        ++from;
    while (to > from && isTrimmed(call[to - 1]))
        --to;
    QString s;
    s.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        QChar c = call[i];
        if (c == QLatin1Char(' '))
            continue;
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(char16_t(c.unicode() - 'a' + 'A'));
        s += c;
    }
    return s;
}

QString TCallParser::lookupString(const QString &call)
{
    return rewrite(call, cleanCall(call));
}

QString TCallParser::rewrite(const QString &call, QString s)
{
    // Maritime mobile has no territory; Antarctica has its own entity code. Both look
    // at the call as logged, before cleaning.
    if (call.endsWith(QLatin1String("/MM")))
        return QString();
    if (call.endsWith(QLatin1String("/ANT")))
        return QStringLiteral("ADIF013");

    if (s.size() < 2 || s.startsWith(QLatin1Char('/')) || s.contains(QLatin1String("//")))
        return QString();
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    for (QChar c : std::as_const(s)) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || u == '/'))
            return QString();
    }
    // Operating suffixes go; the first part always stays. A fourth part that stays
    // rejects the call, so there is no need to look further.
    QVarLengthArray<QStringView, 4> parts;
    for (QStringView p : QStringView(s).tokenize(QLatin1Char('/'))) {
        if (!parts.isEmpty() && isSuffixWord(p))
            continue;
        if (parts.size() == 3)
            return QString();
        parts.append(p);
    }
    QString a = parts[0].toString();
    QString b = parts.size() > 1 ? parts[1].toString() : QString();
    const QStringView c = parts.size() > 2 ? parts[2] : QStringView();

    if (c.size() > 1)
        return QString();
    // "/0M" after an HK call (Malpelo) and "/G" after an FR call (Glorioso) stay whole.
    if ((a.startsWith(QLatin1String("HK")) && b == QLatin1String("0M"))
        || (a.startsWith(QLatin1String("FR")) && b == QLatin1String("G")))
        return a + QLatin1Char('/') + b;

    // An area digit replaces the call's own digit.
    if (b.size() == 1 && isDigit(b[0])) {
        if (!c.isEmpty() && isDigit(c[0]))
            return QString();
        if (a.size() >= 2 && isDigit(a[1]) && inSet(a[0], u"IKNRW"))
            a.truncate(1);
        else if (a.size() >= 3 && isDigit(a[2]))
            a.truncate(2);
        else if (a.size() >= 4 && isDigit(a[3]))
            a.truncate(3);
        else
            return QString();
        a += b;
        b.clear();
    }

    // A bare one-letter prefix stands for its zero district.
    if (a.size() == 1 && inSet(a[0], u"BFGIKMNRUW"))
        a += QLatin1Char('0');
    else if (b.size() == 1 && c.size() == 1 && inSet(b[0], u"BFGIKMNRUW"))
        b += QLatin1Char('0');
    else if (b.size() == 1 && inSet(b[0], u"FGIKNUW"))
        b += QLatin1Char('0');

    // The shorter of two long parts is the prefix; a one-character part stays behind it.
    const QString &base = (b.size() > 1 && b.size() < a.size()) ? b : a;
    if (base.size() < 2)
        return QString();
    QStringView portable;
    if (b.size() == 1) {
        if (!c.isEmpty())
            return QString();
        portable = b;
    } else {
        portable = c;
    }
    if (portable.isEmpty())
        return base;
    return base + QLatin1Char('/') + portable;
}

void TCallParser::parse(const QString &call)
{
    m_hitList.clear();
    m_currentCall.clear();

    const QString s = cleanCall(call);
    // The call list overrides the rules.
    if (!m_callValues.isEmpty()) {
        const auto it = m_callValues.constFind(s.toCaseFolded());
        if (it != m_callValues.constEnd() && !it->isEmpty()) {
            const QString &value = *it;
            bool digits = true;
            for (QChar c : value)
                digits = digits && isDigit(c);
            m_currentCall = digits ? QStringLiteral("ADIF") + value : value;
            lookup(m_currentCall);
            return;
        }
    }

    m_currentCall = rewrite(call, s);
    if (!m_currentCall.isNull())
        lookup(m_currentCall);
}

void TCallParser::lookup(const QString &l)
{
    if (l.startsWith(QLatin1String("ADIF"))) {
        int code = 0;
        if (!readDecimal(QStringView(l).sliced(4), code))
            code = 0;
        if (code != 0) {
            lookupEntityCode(code);
            return;
        }
    }
    if (l.size() < 2)
        return;

    const qsizetype slash = l.indexOf(QLatin1Char('/'));
    m_hasPortable = slash >= 0;
    m_callPart = m_hasPortable ? QStringView(l).first(slash) : QStringView(l);
    m_portablePart = m_hasPortable ? QStringView(l).sliced(slash) : QStringView();

    m_hits.clear();
    for (const TPrefixEntry *e : m_prefixList.candidates(l[0], l[1])) {
        if (!matches(*e, true))
            continue;
        m_hits.append(Hit{e, -1, false, {}});
        collectDescendants(*e, qint32(m_hits.size() - 1));
    }
    compose();
    m_hits.clear();
}

void TCallParser::lookupEntityCode(int code)
{
    for (const TPrefixEntry &e : m_prefixList.entries()) {
        if (e.Kind != 1)
            continue;
        int entryCode = 0;
        if (readDecimal(e.Data.AdifCode, entryCode) && entryCode == code) {
            m_hitList.append(e.Data);
            return;
        }
    }
    TPrefixData none;
    none.X = 0;
    none.Y = 0;
    m_hitList.append(none);
}

void TCallParser::collectDescendants(const TPrefixEntry &entry, qint32 hit)
{
    const TPrefixArray &entries = m_prefixList.entries();
    for (qint32 child : entry.Children) {
        const TPrefixEntry &c = entries[child];
        if (!matches(c, false))
            continue;
        m_hits.append(Hit{&c, hit, false, {}});
        collectDescendants(c, qint32(m_hits.size() - 1));
    }
}

bool TCallParser::matches(const TPrefixEntry &entry, bool topLevel) const
{
    switch (entry.Kind) {
    case 1:
    case 6:
        if (!topLevel)
            return false;
        break;
    case 2:
    case 3:
    case 9:
        break;
    default:
        return false;
    }
    for (const TPrefixMask &mask : entry.MaskList) {
        const int p = prefixScore(m_callPart, mask);
        if (p == 0)
            continue;
        if (p == 1) {
            if (topLevel)
                return true;
            continue;
        }
        // A lone M or P after the call fits a mask without a portable part.
        int q;
        if (!m_hasPortable)
            q = mask.hasPortable() ? 2 : 3;
        else if (!mask.hasPortable())
            q = (m_portablePart.size() == 2 && (m_portablePart[1] == QLatin1Char('M') || m_portablePart[1] == QLatin1Char('P'))) ? 3 : 1;
        else
            q = m_portablePart == mask.portable() ? 3 : 0;
        if (q == 3)
            return true;
    }
    return false;
}

void TCallParser::compose()
{
    // Entries without a position only lend their names to the hit they were found under.
    for (qsizetype i = m_hits.size() - 1; i >= 0; --i) {
        Hit &h = m_hits[i];
        if (h.entry->Data.hasPosition())
            continue;
        h.used = true;
        if (h.parent >= 0)
            m_hits[h.parent].moreNames.append(h.entry->Data.EntryName);
    }
    // Every unused hit gives a record for its chain up to the top-level hit.
    for (qsizetype i = m_hits.size() - 1; i >= 0; --i) {
        if (m_hits[i].used)
            continue;
        TPrefixData &r = m_hitList.emplace_back();
        for (qint32 j = qint32(i); j >= 0; j = m_hits[j].parent) {
            Hit &h = m_hits[j];
            h.used = true;
            const TPrefixData &d = h.entry->Data;
            switch (h.entry->Kind) {
            case 1:
            case 6:
                r.EntryName = d.EntryName;
                break;
            case 2:
                r.AreaPath = r.AreaPath.isEmpty() ? d.EntryName : d.EntryName + QStringLiteral(", ") + r.AreaPath;
                break;
            case 3:
                if (d.hasPosition())
                    r.SubArea = d.EntryName;
                break;
            case 9:
                r.SubArea = d.EntryName;
                break;
            }
            if (!r.hasPosition()) {
                r.X = d.X;
                r.Y = d.Y;
            }
            if (d.hasPosition()) {
                for (auto field : {&TPrefixData::Attr4, &TPrefixData::Attr5, &TPrefixData::Attr6,
                                   &TPrefixData::Attr7, &TPrefixData::Attr8, &TPrefixData::AdifCode,
                                   &TPrefixData::Attr10, &TPrefixData::YText, &TPrefixData::XText}) {
                    if ((r.*field).isEmpty())
                        r.*field = d.*field;
                }
            }
            r.MoreNames += h.moreNames;
        }
    }
}

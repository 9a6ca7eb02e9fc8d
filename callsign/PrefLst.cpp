#include "callsign/PrefLst.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

constexpr quint64 DigitBits = (quint64(1) << 10) - 1;
constexpr quint64 AllBits = (quint64(1) << 36) - 1;
constexpr quint64 LetterBits = AllBits & ~DigitBits;
constexpr QStringView Digits = u"0123456789";
constexpr QStringView Letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Expands the inside of a bracket class. Ranges are expanded from the right, so a "-"
// whose right neighbour came out of an expansion sees that expansion's first character,
// exactly as an in-place backward edit of the text would. The sink receives the result
// from its right end backwards: single characters, and runs lo..hi (ascending).
template <typename Sink>
void expandBracket(QStringView inner, Sink &sink)
{
    const qsizetype n = inner.size();
    char16_t front = 0;
    for (qsizetype i = n - 1; i >= 0; --i) {
        const char16_t ch = inner[i].unicode();
        if (ch == u'-' && i >= 1 && i <= n - 2) {
            const char16_t left = inner[i - 1].unicode();
            if (int(front) > int(left) + 1) {
                sink.run(char16_t(left + 1), char16_t(front - 1));
                front = char16_t(left + 1);
            }
            continue;
        }
        sink.one(ch);
        front = ch;
    }
}

struct TextSink
{
    QString reversed;
    void one(char16_t c) { reversed.append(QChar(c)); }
    void run(char16_t lo, char16_t hi)
    {
        for (int c = hi; c >= int(lo); --c)
            reversed.append(QChar(char16_t(c)));
    }
    QString text() const
    {
        QString out = reversed;
        std::reverse(out.begin(), out.end());
        return out;
    }
};

struct MatchSink
{
    char16_t target;
    bool found = false;
    void one(char16_t c) { found = found || c == target; }
    void run(char16_t lo, char16_t hi) { found = found || (target >= lo && target <= hi); }
};

struct AlphabetSink
{
    quint64 bits = 0;
    void one(char16_t c)
    {
        if (const int p = TPrefixList::alphabetPosition(QChar(c)))
            bits |= quint64(1) << (p - 1);
    }
    void run(char16_t lo, char16_t hi)
    {
        for (qsizetype i = 0; i < TPrefixList::Alphabet.size(); ++i) {
            const char16_t a = TPrefixList::Alphabet[i].unicode();
            if (a >= lo && a <= hi)
                bits |= quint64(1) << i;
        }
    }
};

// The first class of mask at pos as a set over the alphabet; pos moves past it.
quint64 takeAlphabetSet(QStringView mask, qsizetype &pos)
{
    const QChar c = mask[pos];
    switch (c.unicode()) {
    case '#': ++pos; return DigitBits;
    case '?': ++pos; return AllBits;
    case '@': ++pos; return LetterBits;
    case '[': {
        const qsizetype close = mask.indexOf(QLatin1Char(']'), pos + 1);
        if (close < 0) {
            pos = mask.size();
            return 0;
        }
        AlphabetSink sink;
        expandBracket(mask.sliced(pos + 1, close - pos - 1), sink);
        pos = close + 1;
        return sink.bits;
    }
    default: {
        ++pos;
        const int p = TPrefixList::alphabetPosition(c);
        return p ? quint64(1) << (p - 1) : 0;
    }
    }
}

bool hexValue(QStringView text, int &value)
{
    if (text.isEmpty())
        return false;
    value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return false;
        value = value * 16 + d;
    }
    return true;
}

qint32 decimalOrNoPosition(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+'))) {
        negative = text[0] == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size())
        return TPrefixData::NoPosition;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < '0' || u > '9')
            return TPrefixData::NoPosition;
        value = value * 10 + (u - '0');
        if (value > qint64(INT_MAX) + 1)
            return TPrefixData::NoPosition;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX || value < INT_MIN)
        return TPrefixData::NoPosition;
    return qint32(value);
}

// memchr finds a byte many at a time; a count of it that way costs little per byte.
size_t countByte(const QByteArray &data, char c)
{
    size_t n = 0;
    const char *p = data.constData();
    const char *const end = p + data.size();
    while (p < end && (p = static_cast<const char *>(std::memchr(p, c, size_t(end - p)))) != nullptr) {
        ++n;
        ++p;
    }
    return n;
}

QStringView clampedMid(QStringView s, qsizetype pos, qsizetype n)
{
    if (pos >= s.size())
        return {};
    return s.sliced(pos, qMin(n, s.size() - pos));
}

const PPrefixArray emptyBucket;

} // namespace

int TPrefixList::alphabetPosition(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0' + 1;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 11;
    return 0;
}

QString TPrefixList::expandClass(QString &mask)
{
    if (mask.isEmpty())
        return QString();
    const QChar c = mask.at(0);
    switch (c.unicode()) {
    case '#': mask.remove(0, 1); return Digits.toString();
    case '?': mask.remove(0, 1); return Alphabet.toString();
    case '@': mask.remove(0, 1); return Letters.toString();
    case '[': {
        const qsizetype close = mask.indexOf(QLatin1Char(']'), 1);
        if (close < 0) {
            mask.clear();
            return QString();
        }
        TextSink sink;
        expandBracket(QStringView(mask).sliced(1, close - 1), sink);
        mask.remove(0, close + 1);
        return sink.text();
    }
    default:
        mask.remove(0, 1);
        return QString(c);
    }
}

bool PrefixMask::matchClass(QStringView mask, qsizetype &pos, QChar ch)
{
    const QChar c = mask[pos];
    const char16_t u = ch.unicode();
    switch (c.unicode()) {
    case '#': ++pos; return u >= '0' && u <= '9';
    case '?': ++pos; return TPrefixList::alphabetPosition(ch) != 0;
    case '@': ++pos; return u >= 'A' && u <= 'Z';
    case '[': {
        const qsizetype close = mask.indexOf(QLatin1Char(']'), pos + 1);
        if (close < 0) {
            pos = mask.size();
            return false;
        }
        MatchSink sink{u};
        expandBracket(mask.sliced(pos + 1, close - pos - 1), sink);
        pos = close + 1;
        return sink.found;
    }
    default:
        ++pos;
        return c == ch;
    }
}

namespace {

// The comma-list split, each non-empty item handed to item(QString).
template <typename Item>
void forEachMask(QStringView text, Item &&item)
{
    const qsizetype n = text.size();
    const auto blank = [&](qsizetype i) { return text[i].unicode() <= ' '; };
    qsizetype i = 0;
    for (;;) {
        while (i < n && blank(i))
            ++i;
        if (i >= n)
            break;
        if (text[i] == QLatin1Char('"')) {
            QString quoted;
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        quoted += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += text[i++];
            }
            if (!quoted.isEmpty())
                item(std::move(quoted));
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i) && text[i] != QLatin1Char(','))
                ++i;
            if (i > start)
                item(text.sliced(start, i - start).toString());
        }
        while (i < n && blank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
}

} // namespace

QStringList TPrefixList::splitMasks(QStringView text)
{
    QStringList out;
    forEachMask(text, [&](QString item) { out.append(std::move(item)); });
    return out;
}

void TPrefixList::clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    for (PPrefixArray &b : m_buckets)
        b.clear();
}

const PPrefixArray &TPrefixList::candidates(QChar c1, QChar c2) const
{
    const int p1 = alphabetPosition(c1);
    const int p2 = alphabetPosition(c2);
    if (!p1 || !p2)
        return emptyBucket;
    return m_buckets[(p1 - 1) * 36 + (p2 - 1)];
}

bool TPrefixList::loadFromFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray data;
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        clear();
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        clear();
        if (error)
            *error = file.errorString();
        return false;
    }
    return loadFromData(data, error);
}

bool TPrefixList::loadFromData(const QByteArray &data, QString *error)
{
    try {
        return load(data, error);
    } catch (const std::bad_alloc &) {
        clear();
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
}

bool TPrefixList::load(const QByteArray &data, QString *error)
{
    clear();
    // Room for every entry at once, in whole steps of 500 slots: a big table is then
    // neither moved while it grows nor grown one slot at a time. An entry's line has at
    // least 13 "|", which bounds the room a file of empty or short lines asks for.
    const size_t lines = countByte(data, '\n') + countByte(data, '\r') + 1;
    const size_t mostEntries = std::min(lines, countByte(data, '|') / 13 + 1);
    m_entries.reserve((mostEntries + 499) / 500 * 500);

    // The table is 8-bit text; Latin-1 keeps every byte as one character.
    const QString text = QString::fromLatin1(data);
    const QStringView all(text);
    const qsizetype n = all.size();

    qsizetype pos = 0;
    qsizetype lineNo = 0;
    std::array<QStringView, 14> col;
    // An entity's lines repeat its columns: a value equal to the line before's shares
    // that line's string instead of allocating its own.
    std::array<QString, 11> last;
    last.fill(QLatin1String(""));
    const auto shared = [&](int i) {
        if (last[size_t(i)] != col[size_t(i)])
            last[size_t(i)] = col[size_t(i)].toString();
        return last[size_t(i)];
    };
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && all[end] != QLatin1Char('\n') && all[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = all.sliced(pos, end - pos);
        if (end + 1 < n && all[end] == QLatin1Char('\r') && all[end + 1] == QLatin1Char('\n'))
            pos = end + 2;
        else
            pos = qMin(end + 1, n);
        ++lineNo;
        if (lineNo <= 3)
            continue;

        // Columns; a trailing empty one after a final "|" does not count.
        qsizetype columns = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == QLatin1Char('|')) {
                if (i == line.size() && start == i && columns > 0)
                    break;
                if (columns < qsizetype(col.size()))
                    col[columns] = line.sliced(start, i - start);
                ++columns;
                start = i + 1;
            }
        }
        if (columns < 4)
            continue;

        QStringView code = col[0];
        if (!code.isEmpty() && (code[0] == QLatin1Char('-') || code[0] == QLatin1Char('L') || code[0] == QLatin1Char('M')))
            code = code.sliced(1);
        int kind = 0;
        if (!hexValue(clampedMid(code, 0, 2), kind))
            kind = 0;
        int level = 0;
        if (!hexValue(clampedMid(code, 2, 2), level))
            level = 0;
        if (kind != 1 && kind != 2 && kind != 3 && kind != 6 && kind != 9)
            continue;
        if (columns < 14) {
            clear();
            if (error)
                *error = QStringLiteral("line %1 has %2 columns, 14 are needed").arg(lineNo).arg(columns);
            return false;
        }

        TPrefixEntry &e = m_entries.emplace_back();
        e.SelfIndex = qint32(m_entries.size() - 1);
        e.Kind = quint8(kind);
        e.Level = level;
        e.Data.XText = shared(1);
        e.Data.X = decimalOrNoPosition(col[1]);
        e.Data.YText = shared(2);
        e.Data.Y = decimalOrNoPosition(col[2]);
        e.Data.EntryName = shared(3);
        e.Data.Attr4 = shared(4);
        e.Data.Attr5 = shared(5);
        e.Data.Attr6 = shared(6);
        e.Data.Attr7 = shared(7);
        e.Data.Attr8 = shared(8);
        e.Data.AdifCode = shared(9);
        e.Data.Attr10 = shared(10);
        e.Masks = col[13].toString();
        e.MaskList.reserve(e.Masks.count(QLatin1Char(',')) + 1);
        forEachMask(e.Masks, [&](QString m) {
            TPrefixMask &pm = e.MaskList.emplace_back();
            const qsizetype slash = m.indexOf(QLatin1Char('/'));
            pm.ClassEnd = qint32(slash < 0 ? m.size() : slash);
            pm.Text = std::move(m);
            for (QChar c : pm.classes())
                if (c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('@') || c == QLatin1Char('['))
                    pm.Literal = false;
        });
        if (e.MaskList.capacity() - e.MaskList.size() > 8)
            e.MaskList.squeeze();
    }
    // Cut to the entries in use where the dropped lines left much room unused.
    if (m_entries.capacity() - m_entries.size() > m_entries.size() / 4)
        m_entries.shrink_to_fit();
    linkEntries();
    buildBuckets();
    return true;
}

void TPrefixList::linkEntries()
{
    // The nearest earlier entry of a smaller level is the parent. A stack of strictly
    // rising levels finds it without walking back over the table for every entry.
    std::vector<qint32> open;
    for (TPrefixEntry &e : m_entries) {
        while (!open.empty() && m_entries[open.back()].Level >= e.Level)
            open.pop_back();
        e.Parent = (e.Level == 0 || open.empty()) ? -1 : open.back();
        if (e.Parent >= 0)
            m_entries[e.Parent].Children.append(e.SelfIndex);
        open.push_back(e.SelfIndex);
    }
}

void TPrefixList::buildBuckets()
{
    for (PPrefixArray &b : m_buckets)
        b.clear();
    for (const TPrefixEntry &e : std::as_const(m_entries)) {
        if (e.Kind != 1 && e.Kind != 6)
            continue;
        for (const TPrefixMask &mask : e.MaskList) {
            // Only the classes before the portable part can start a callsign.
            const QStringView classes = mask.classes();
            if (classes.isEmpty())
                continue;
            qsizetype pos = 0;
            const quint64 s1 = takeAlphabetSet(classes, pos);
            const quint64 s2 = pos < classes.size() ? takeAlphabetSet(classes, pos) : AllBits;
            for (quint64 b1 = s1; b1; b1 &= b1 - 1) {
                const int c1 = std::countr_zero(b1);
                for (quint64 b2 = s2; b2; b2 &= b2 - 1) {
                    const int c2 = std::countr_zero(b2);
                    PPrefixArray &b = m_buckets[c1 * 36 + c2];
                    // Entries arrive in order, so a repeat can only be the last one added.
                    if (b.isEmpty() || b.last() != &e)
                        b.append(&e);
                }
            }
        }
    }
}

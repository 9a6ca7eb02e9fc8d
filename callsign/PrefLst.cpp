#include "callsign/PrefLst.h"

#include "KestriloVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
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

// The comma-list split, each non-empty item handed to item(QStringView): a view of text
// itself, or of a temporary when the item was quoted.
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
                item(QStringView(quoted));
        } else {
            const qsizetype start = i;
            while (i < n && !blank(i) && text[i] != QLatin1Char(','))
                ++i;
            if (i > start)
                item(text.sliced(start, i - start));
        }
        while (i < n && blank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(','))
            ++i;
    }
}

void prepareMask(TPrefixMask &pm, QStringView m)
{
    pm.Text = m;
    const qsizetype slash = m.indexOf(QLatin1Char('/'));
    pm.ClassEnd = qint32(slash < 0 ? m.size() : slash);
    pm.Literal = true;
    for (QChar c : pm.classes())
        if (c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('@') || c == QLatin1Char('['))
            pm.Literal = false;
}

// Splits e.Masks onto the end of masks, the views pointing into e.MaskText (which it
// sets); e.MaskList is left for the caller to point at them once masks stops growing.
void appendMasks(TPrefixEntry &e, std::vector<TPrefixMask> &masks)
{
    if (!e.Masks.contains(QLatin1Char('"'))) {
        // Every item is a piece of the column as written.
        e.MaskText = e.Masks;
        forEachMask(e.MaskText, [&](QStringView m) { prepareMask(masks.emplace_back(), m); });
        return;
    }
    QStringList items;
    forEachMask(e.Masks, [&](QStringView m) { items.append(m.toString()); });
    e.MaskText = items.join(QString());
    qsizetype at = 0;
    for (const QString &m : std::as_const(items)) {
        prepareMask(masks.emplace_back(), QStringView(e.MaskText).sliced(at, m.size()));
        at += m.size();
    }
}

} // namespace

QStringList TPrefixList::splitMasks(QStringView text)
{
    QStringList out;
    forEachMask(text, [&](QStringView item) { out.append(item.toString()); });
    return out;
}

void TPrefixList::clear()
{
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_masks.clear();
    m_masks.shrink_to_fit();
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

namespace {

// The whole file; false with the reason in *error when it cannot be read.
bool readWholeFile(QFile &file, QByteArray &data, QString *error)
{
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    try {
        data = file.readAll();
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool TPrefixList::loadFromFile(const QString &fileName, QString *error)
{
    QFile file(fileName);
    QByteArray data;
    if (!readWholeFile(file, data, error)) {
        clear();
        return false;
    }
    return loadFromData(data, error);
}

QString TPrefixList::binaryFileName(const QString &tableFile)
{
    const qsizetype slash = tableFile.lastIndexOf(QLatin1Char('/'));
    const QString name = tableFile.left(slash + 1) + QFileInfo(tableFile).completeBaseName() + QStringLiteral(".bin");
    // Never the table itself.
    return name == tableFile ? name + QStringLiteral(".bin") : name;
}

bool TPrefixList::loadFromFile(const QString &fileName, const QString &binaryName, QString *error, Source *source)
{
    if (source)
        *source = Source::Text;
    if (binaryName == fileName)
        return loadFromFile(fileName, error);
    QFile file(fileName);
    QByteArray text;
    if (!readWholeFile(file, text, error)) {
        clear();
        return false;
    }
    QFile binaryFile(binaryName);
    // A binary form is never much bigger than its table; a huge file is not one.
    if (binaryFile.open(QIODevice::ReadOnly) && binaryFile.size() <= 16 * qint64(text.size()) + (1 << 20)) {
        QByteArray binary;
        if (readWholeFile(binaryFile, binary, nullptr) && loadFromBinary(binary, text)) {
            if (source)
                *source = Source::Binary;
            return true;
        }
    }
    binaryFile.close();
    if (!loadFromData(text, error))
        return false;
    QByteArray binary;
    try {
        binary = toBinary(text);
    } catch (const std::bad_alloc &) {
        return true;
    }
    QSaveFile out(binaryName);
    if (!binary.isNull() && out.open(QIODevice::WriteOnly) && out.write(binary) == binary.size() && out.commit()
        && source)
        *source = Source::TextBinaryWritten;
    return true;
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
    // Each entry's masks as first and count in m_masks, while that still grows.
    std::vector<std::pair<size_t, size_t>> maskRuns;
    maskRuns.reserve(m_entries.capacity());
    // An entity's lines repeat its columns: a value equal to the line before's shares
    // that line's string instead of allocating its own.
    std::array<QString, 11> last;
    last.fill(QLatin1String(""));
    const auto shared = [&](int i) {
        if (last[size_t(i)] != col[size_t(i)])
            last[size_t(i)] = col[size_t(i)].toString();
        return last[size_t(i)];
    };
    // Line ends and bars are looked for in the bytes, many at a time; a byte's position
    // is its character's.
    const char *const bytes = data.constData();
    const auto find = [&](char c, qsizetype from, qsizetype to) {
        const void *p = std::memchr(bytes + from, c, size_t(to - from));
        return p ? qsizetype(static_cast<const char *>(p) - bytes) : to;
    };
    while (pos < n) {
        const qsizetype lineStart = pos;
        const qsizetype end = find('\r', pos, find('\n', pos, n));
        if (end + 1 < n && bytes[end] == '\r' && bytes[end + 1] == '\n')
            pos = end + 2;
        else
            pos = qMin(end + 1, n);
        ++lineNo;
        if (lineNo <= 3)
            continue;

        // Columns; a trailing empty one after a final "|" does not count.
        qsizetype columns = 0;
        for (qsizetype start = lineStart;;) {
            const qsizetype bar = find('|', start, end);
            if (bar == end && start == end && columns > 0)
                break;
            if (columns < qsizetype(col.size()))
                col[columns] = all.sliced(start, bar - start);
            ++columns;
            if (bar == end)
                break;
            start = bar + 1;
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
        // A group's located line repeats the masks of the line before it.
        const TPrefixEntry *previous = m_entries.size() > 1 ? &m_entries[m_entries.size() - 2] : nullptr;
        if (previous && previous->Masks == col[13]) {
            e.Masks = previous->Masks;
            e.MaskText = previous->MaskText;
            maskRuns.push_back(maskRuns.back());
        } else {
            e.Masks = col[13].toString();
            const size_t first = m_masks.size();
            appendMasks(e, m_masks);
            maskRuns.emplace_back(first, m_masks.size() - first);
        }
    }
    // Cut to the entries in use where the dropped lines left much room unused.
    if (m_entries.capacity() - m_entries.size() > m_entries.size() / 4)
        m_entries.shrink_to_fit();
    if (m_masks.capacity() - m_masks.size() > m_masks.size() / 4)
        m_masks.shrink_to_fit();
    // The mask array has stopped growing: the spans can point into it now.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_entries[i].MaskList = std::span<const TPrefixMask>(m_masks).subspan(maskRuns[i].first, maskRuns[i].second);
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

// The binary form: a header, then the payload of 32-bit words in this machine's byte order
// (another machine's file fails the header check and is made anew):
//   strings: count, the end offset of each in the bytes after them, the Latin-1 bytes
//            padded to a word; string 0 is the null string;
//   masks:   count, then offset and size in the MaskText, class end, literal;
//   entries: count, then kind, level, x, y, parent, the ten texts of Data, Masks,
//            MaskText, the first mask and the number of masks;
//   buckets: the size of each of the 1296, then the entry positions of all of them.
// The header carries the format and program versions, and the size and hash of the
// table text it was made from and of the payload, so an edited table, a cut or damaged
// file, or one of another program is never used.
namespace {

constexpr quint32 BinaryMagic = 0x4C50424B; // "KBPL" read as little-endian
// Raise it when this layout or what the text loader makes of a table changes; a binary
// form is also made anew by every other program version.
constexpr quint32 BinaryVersion = 1;
constexpr int EntryWords = 19;
constexpr int MaskWords = 4;
constexpr int BucketCount = 36 * 36;

struct BinaryHeader
{
    quint32 magic;
    quint32 version;
    quint64 programVersion;
    quint64 textSize;
    quint64 textHash;
    quint64 payloadSize;
    quint64 payloadHash;
};

// A fast 64-bit hash for telling one table text from another (not a defence against
// forgery: the files are the user's own). Four lanes of eight bytes a step, so the steps
// overlap in the processor; each step is a bijection of its lane, so changing one word
// always changes the result.
quint64 contentHash(QByteArrayView data)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    const auto step = [](quint64 h, quint64 w) { return std::rotl((h ^ w) * K, 29); };
    quint64 h[4] = {0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                    0x082EFA98EC4E6C89ULL};
    const char *p = data.data();
    qsizetype n = data.size();
    for (; n >= 32; p += 32, n -= 32) {
        quint64 w[4];
        std::memcpy(w, p, 32);
        for (int i = 0; i < 4; ++i)
            h[i] = step(h[i], w[i]);
    }
    quint64 tail[4] = {};
    std::memcpy(tail, p, size_t(n));
    quint64 r = quint64(data.size()) * K;
    for (int i = 0; i < 4; ++i)
        r = step(r, step(h[i], tail[i]));
    r ^= r >> 33;
    r *= 0xFF51AFD7ED558CCDULL;
    r ^= r >> 33;
    r *= 0xC4CEB9FE1A85EC53ULL;
    r ^= r >> 33;
    return r;
}

quint64 programVersionHash()
{
    return contentHash(QByteArrayView(KestriloVersion));
}

class BinaryWriter
{
public:
    std::vector<quint32> words;
    void word(quint32 v) { words.push_back(v); }
    void word(qint32 v) { word(quint32(v)); }
    QByteArrayView bytes() const { return {reinterpret_cast<const char *>(words.data()), qsizetype(words.size()) * 4}; }
};

class BinaryReader
{
public:
    BinaryReader(const char *data, qsizetype size) : m_p(data), m_end(data + size) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    quint32 word()
    {
        const char *p = take(1);
        quint32 v = 0;
        if (p)
            std::memcpy(&v, p, 4);
        return v;
    }
    // n words, or null (and the reader failed) when fewer are left.
    const char *take(quint64 n)
    {
        if (!m_ok || n > quint64(m_end - m_p) / 4) {
            m_ok = false;
            return nullptr;
        }
        const char *p = m_p;
        m_p += n * 4;
        return p;
    }

private:
    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

quint32 wordAt(const char *p, qsizetype i)
{
    quint32 v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

} // namespace

QByteArray TPrefixList::toBinary(QByteArrayView text) const
{
    // Every offset then fits its 32-bit word: the texts come out of the table's bytes.
    if (text.size() > std::numeric_limits<qint32>::max())
        return QByteArray();
    BinaryWriter strings;
    QByteArray stringBytes;
    QHash<QString, quint32> ids;
    quint32 stringCount = 1;
    strings.word(quint32(0));
    bool latin1 = true;
    const auto id = [&](const QString &s) -> quint32 {
        if (s.isNull())
            return 0;
        const auto it = ids.constFind(s);
        if (it != ids.constEnd())
            return *it;
        for (QChar c : s)
            latin1 = latin1 && c.unicode() <= 0xFF;
        stringBytes += s.toLatin1();
        strings.word(quint32(stringBytes.size()));
        ids.insert(s, stringCount);
        return stringCount++;
    };

    BinaryWriter masks;
    quint32 maskCount = 0;
    // Entries with the same masks text share one run of masks.
    QHash<quint32, std::pair<quint32, quint32>> maskRuns;
    BinaryWriter entries;
    entries.words.reserve(m_entries.size() * EntryWords);
    const QChar *lastData[12] = {};
    qsizetype lastSize[12] = {};
    quint32 lastId[12] = {};
    for (const TPrefixEntry &e : m_entries) {
        const TPrefixData &d = e.Data;
        entries.word(quint32(e.Kind));
        entries.word(e.Level);
        entries.word(d.X);
        entries.word(d.Y);
        entries.word(e.Parent);
        const QString *texts[] = {&d.YText, &d.XText, &d.EntryName, &d.Attr4, &d.Attr5, &d.Attr6,
                                  &d.Attr7, &d.Attr8, &d.AdifCode, &d.Attr10, &e.Masks, &e.MaskText};
        for (size_t k = 0; k < std::size(texts); ++k) {
            // Most texts are the line before's, shared: its id without a lookup.
            const QString &t = *texts[k];
            if (t.isNull() || t.constData() != lastData[k] || t.size() != lastSize[k]) {
                lastId[k] = id(t);
                lastData[k] = t.isNull() ? nullptr : t.constData();
                lastSize[k] = t.size();
            }
            entries.word(lastId[k]);
        }
        const quint32 masksId = lastId[10];
        auto run = maskRuns.constFind(masksId);
        if (run == maskRuns.constEnd()) {
            const QStringView all(e.MaskText);
            for (const TPrefixMask &m : e.MaskList) {
                const qsizetype offset = m.Text.data() - all.data();
                if (offset < 0 || offset + m.Text.size() > all.size())
                    return QByteArray();
                masks.word(quint32(offset));
                masks.word(quint32(m.Text.size()));
                masks.word(m.ClassEnd);
                masks.word(quint32(m.Literal));
            }
            run = maskRuns.insert(masksId, {maskCount, quint32(e.MaskList.size())});
            maskCount += quint32(e.MaskList.size());
        }
        entries.word(run->first);
        entries.word(run->second);
    }
    if (!latin1)
        return QByteArray();

    BinaryWriter buckets;
    for (const PPrefixArray &b : m_buckets)
        buckets.word(quint32(b.size()));
    for (const PPrefixArray &b : m_buckets)
        for (const TPrefixEntry *e : b)
            buckets.word(e->SelfIndex);

    QByteArray payload;
    const auto put = [&](quint32 v) { payload.append(reinterpret_cast<const char *>(&v), 4); };
    put(stringCount);
    payload += strings.bytes();
    payload += stringBytes;
    payload.append((4 - stringBytes.size() % 4) % 4, '\0');
    put(maskCount);
    payload += masks.bytes();
    put(quint32(m_entries.size()));
    payload += entries.bytes();
    payload += buckets.bytes();

    const BinaryHeader header{BinaryMagic, BinaryVersion, programVersionHash(), quint64(text.size()), contentHash(text),
                              quint64(payload.size()), contentHash(payload)};
    QByteArray out;
    out.reserve(qsizetype(sizeof header) + payload.size());
    out.append(reinterpret_cast<const char *>(&header), sizeof header);
    out += payload;
    return out;
}

bool TPrefixList::loadFromBinary(QByteArrayView binary, QByteArrayView text)
{
    try {
        if (decodeBinary(binary, text))
            return true;
    } catch (const std::bad_alloc &) {
    }
    clear();
    return false;
}

bool TPrefixList::decodeBinary(QByteArrayView binary, QByteArrayView text)
{
    clear();
    BinaryHeader header;
    if (binary.size() < qsizetype(sizeof header))
        return false;
    std::memcpy(&header, binary.data(), sizeof header);
    const QByteArrayView payload = binary.sliced(sizeof header);
    if (header.magic != BinaryMagic || header.version != BinaryVersion || header.programVersion != programVersionHash()
        || header.textSize != quint64(text.size())
        || header.payloadSize != quint64(payload.size()) || header.textHash != contentHash(text)
        || header.payloadHash != contentHash(payload))
        return false;

    BinaryReader in(payload.data(), payload.size());
    const quint32 stringCount = in.word();
    const char *ends = in.take(stringCount);
    if (!in.ok() || stringCount == 0 || wordAt(ends, 0) != 0)
        return false;
    const quint32 byteCount = wordAt(ends, stringCount - 1);
    const char *bytes = in.take((quint64(byteCount) + 3) / 4);
    if (!in.ok())
        return false;
    std::vector<QString> strings;
    strings.reserve(stringCount);
    strings.emplace_back();
    for (quint32 i = 1; i < stringCount; ++i) {
        const quint32 from = wordAt(ends, i - 1);
        const quint32 to = wordAt(ends, i);
        if (to < from || to > byteCount)
            return false;
        // fromLatin1 of an empty view is null; the table's empty texts are not.
        strings.push_back(to == from ? QString(QLatin1String("")) : QString::fromLatin1(bytes + from, to - from));
    }

    const quint32 maskCount = in.word();
    const char *maskWords = in.take(quint64(maskCount) * MaskWords);
    const quint32 entryCount = in.word();
    const char *entryWords = in.take(quint64(entryCount) * EntryWords);
    const char *bucketSizes = in.take(BucketCount);
    if (!in.ok())
        return false;

    const QString *pool = strings.data();
    m_entries.reserve(entryCount);
    // Sized once: the entries' spans point into it.
    m_masks.resize(maskCount);
    // Which entry first built the masks of each masks text; later ones share its list.
    std::vector<qint32> maskOwner(stringCount, -1);
    std::vector<qint32> childCount(entryCount, 0);
    for (quint32 i = 0; i < entryCount; ++i) {
        quint32 w[EntryWords];
        std::memcpy(w, entryWords + quint64(i) * EntryWords * 4, sizeof w);
        const quint32 kind = w[0];
        const qint32 parent = qint32(w[4]);
        if ((kind != 1 && kind != 2 && kind != 3 && kind != 6 && kind != 9) || parent < -1 || parent >= qint32(i))
            return false;
        quint32 largestId = 0;
        for (int k = 5; k <= 16; ++k)
            largestId = std::max(largestId, w[k]);
        if (largestId >= stringCount)
            return false;
        if (parent >= 0)
            ++childCount[size_t(parent)];
        TPrefixEntry &e = m_entries.emplace_back();
        e.SelfIndex = qint32(i);
        e.Kind = quint8(kind);
        e.Level = qint32(w[1]);
        e.Parent = parent;
        TPrefixData &d = e.Data;
        d.X = qint32(w[2]);
        d.Y = qint32(w[3]);
        // A copy moved in costs a reference count; a copy assigned costs a call.
        const auto set = [&](QString &field, int k) { field = QString(pool[w[k]]); };
        set(d.YText, 5);
        set(d.XText, 6);
        set(d.EntryName, 7);
        set(d.Attr4, 8);
        set(d.Attr5, 9);
        set(d.Attr6, 10);
        set(d.Attr7, 11);
        set(d.Attr8, 12);
        set(d.AdifCode, 13);
        set(d.Attr10, 14);
        set(e.Masks, 15);
        set(e.MaskText, 16);
        const quint32 masksId = w[15];
        const qint32 owner = maskOwner[masksId];
        if (owner >= 0) {
            e.MaskList = m_entries[size_t(owner)].MaskList;
            continue;
        }
        maskOwner[masksId] = qint32(i);
        const quint32 first = w[17];
        const quint32 count = w[18];
        if (first > maskCount || count > maskCount - first)
            return false;
        const QStringView all(e.MaskText);
        for (quint32 m = first; m < first + count; ++m) {
            const char *mw = maskWords + quint64(m) * MaskWords * 4;
            const quint32 offset = wordAt(mw, 0);
            const quint32 size = wordAt(mw, 1);
            const quint32 classEnd = wordAt(mw, 2);
            if (offset > quint32(all.size()) || size > quint32(all.size()) - offset || classEnd > size)
                return false;
            TPrefixMask &pm = m_masks[m];
            pm.Text = all.sliced(offset, size);
            pm.ClassEnd = qint32(classEnd);
            pm.Literal = wordAt(mw, 3) != 0;
        }
        e.MaskList = std::span<const TPrefixMask>(m_masks).subspan(first, count);
    }
    for (quint32 i = 0; i < entryCount; ++i)
        if (childCount[i])
            m_entries[i].Children.reserve(childCount[i]);
    for (const TPrefixEntry &e : m_entries)
        if (e.Parent >= 0)
            m_entries[size_t(e.Parent)].Children.append(e.SelfIndex);

    for (int b = 0; b < BucketCount; ++b) {
        const quint32 size = wordAt(bucketSizes, b);
        const char *refs = in.take(size);
        if (!in.ok())
            return false;
        PPrefixArray &bucket = m_buckets[size_t(b)];
        bucket.reserve(size);
        for (quint32 r = 0; r < size; ++r) {
            const quint32 index = wordAt(refs, r);
            if (index >= entryCount)
                return false;
            bucket.append(&m_entries[index]);
        }
    }
    return in.atEnd();
}

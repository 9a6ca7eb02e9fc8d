#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <array>
#include <span>
#include <vector>
#include <climits>

// The descriptive record of one prefix-table entry; the call parser's result record too,
// which is why it carries AreaPath, SubArea and MoreNames that loading never fills.
struct TPrefixData
{
    static constexpr qint32 NoPosition = INT_MAX;

    QString YText;
    QString XText;
    qint32 X = NoPosition;
    qint32 Y = NoPosition;
    QString EntryName;
    QString Attr4;
    QString Attr5;
    QString Attr6;
    QString Attr7;
    QString Attr8;
    QString AdifCode;
    QString Attr10;
    QString AreaPath;
    QString SubArea;
    QStringList MoreNames;

    bool hasPosition() const { return X != NoPosition; }
};

// One mask of an entry, prepared at load for matching.
struct TPrefixMask
{
    // Points into its entry's MaskText, which keeps the characters alive.
    QStringView Text;
    // Where the portable part (from the first "/") begins; Text.size() when there is none.
    qint32 ClassEnd = 0;
    // The class part holds no "#", "?", "@" or "[": every class is the character itself.
    bool Literal = true;

    QStringView classes() const { return QStringView(Text).first(ClassEnd); }
    QStringView portable() const { return QStringView(Text).sliced(ClassEnd); }
    bool hasPortable() const { return ClassEnd < Text.size(); }
};

// One loaded line of the prefix table.
struct TPrefixEntry
{
    TPrefixData Data;
    qint32 SelfIndex = -1;
    quint8 Kind = 0;
    qint32 Level = 0;
    QString Masks;
    qint32 Parent = -1;
    QVector<qint32> Children;
    // Masks split by the comma-list rules once at load, empty items left out; matching
    // walks these instead of splitting the text on every lookup. They live in the list's
    // one mask array, so they are valid only as long as the list that loaded them.
    std::span<const TPrefixMask> MaskList;
    // The characters MaskList points into: Masks itself unless a mask is quoted. Lines
    // with the same masks share all three, so a table repeating them costs no more.
    QString MaskText;
};

// A std::vector, which moves its entries when it grows (a QList copies them on reserve).
using TPrefixArray = std::vector<TPrefixEntry>;
using PPrefixArray = QVector<const TPrefixEntry *>;

// The in-memory prefix table "prefix.lst": entries linked to their enclosing entries, and
// an index from a callsign's first two characters to the top-level entries that can match.
class TPrefixList
{
public:
    static constexpr QStringView Alphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

    TPrefixList() = default;
    // Buckets point into the entry table, so a copy would point into the original.
    TPrefixList(const TPrefixList &) = delete;
    TPrefixList &operator=(const TPrefixList &) = delete;
    TPrefixList(TPrefixList &&) = default;
    TPrefixList &operator=(TPrefixList &&) = default;

    // Replaces the whole content with the named file. On any failure, running out of
    // memory included, the list is left empty and false returned (with the reason in
    // *error when given).
    bool loadFromFile(const QString &fileName, QString *error = nullptr);
    // Same, from the file's bytes.
    bool loadFromData(const QByteArray &data, QString *error = nullptr);
    void clear();

    // Where a loaded table came from: its binary form; its text, the binary form then
    // written anew; or its text alone (the binary form could not be written).
    enum class Source { Binary, TextBinaryWritten, Text };
    // The binary form's file beside a table file: "prefix.lst" keeps it in "prefix.bin".
    static QString binaryFileName(const QString &tableFile);
    // Loads the table file like loadFromFile, through its compact binary form in
    // binaryName when that was made from exactly the table's present bytes. Otherwise the
    // text is read and, when it loads, the binary form is written anew (through a
    // temporary file; a folder that cannot be written to only costs the speed).
    bool loadFromFile(const QString &fileName, const QString &binaryName, QString *error = nullptr,
                      Source *source = nullptr);

    // The binary form of the loaded content, stamped with the table bytes text it was
    // loaded from; null when the content cannot be written that way.
    QByteArray toBinary(QByteArrayView text) const;
    // Replaces the content with a binary form, provided it is whole, of this build's
    // format and was made from exactly text. Otherwise the list is left empty and false
    // returned.
    bool loadFromBinary(QByteArrayView binary, QByteArrayView text);

    const TPrefixArray &entries() const { return m_entries; }
    qint32 count() const { return qint32(m_entries.size()); }

    // The top-level entries whose masks can start with c1 c2, in the order they were added;
    // empty when either character is outside the alphabet.
    const PPrefixArray &candidates(QChar c1, QChar c2) const;

    // Takes the first character class off the front of mask and returns the characters it
    // matches. A bracket class loses everything through its "]" (all of it when unclosed,
    // and then matches nothing).
    static QString expandClass(QString &mask);

    // 1..36, or 0 for a character outside the alphabet.
    static int alphabetPosition(QChar c);

    // The comma-list split of a masks column: a comma or a blank ends an item, double
    // quotes may enclose one ("" inside stands for one quote); empty items are left out.
    static QStringList splitMasks(QStringView text);

private:
    bool load(const QByteArray &data, QString *error);
    bool decodeBinary(QByteArrayView binary, QByteArrayView text);
    void buildBuckets();
    void linkEntries();

    TPrefixArray m_entries;
    // Every entry's masks, in runs the entries' MaskList spans cover.
    std::vector<TPrefixMask> m_masks;
    std::array<PPrefixArray, 36 * 36> m_buckets;
};

namespace PrefixMask {

// Whether ch is in the first class of mask at pos, moving pos past that class; the same
// sets expandClass gives, without building them.
bool matchClass(QStringView mask, qsizetype &pos, QChar ch);

} // namespace PrefixMask

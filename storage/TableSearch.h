#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

// The search box's copy of a walk: the ordered row ids of the walk without the contains
// filter, with the searched field's UTF-8 bytes packed in one buffer, so that each
// keystroke re-filters in memory instead of asking the store. A text that contains the
// previous one is looked for only among the previous hits.
class TableSearch
{
public:
    bool isBuilt() const { return m_built; }
    int field() const { return m_field; }
    size_t size() const { return m_ids.size(); }
    void clear();

    // Building: start(), add() for each record of the walk in its order, finish().
    // add() returns false when the copy grows too big to be packed; then clear() it.
    void start(int field, size_t expectedRows = 0);
    bool add(qint64 id, QByteArrayView value);
    void finish();

    // The ids of the walk whose field contains the text (UTF-8), in the walk's order;
    // every id for an empty text. Without regard to case folds ASCII letters only, as
    // the store's LIKE does; a blank value never contains a text.
    std::vector<qint64> matching(QByteArrayView text, bool ignoreCase);

    // Keeping in step with one record; each costs a pass over the copy. replace()
    // returns false for an id the copy does not hold; insert() puts a record at a row.
    void remove(qint64 id);
    bool replace(qint64 id, QByteArrayView value);
    void insert(size_t row, qint64 id, QByteArrayView value);
    qint64 idAt(size_t row) const { return m_ids[row]; }

private:
    int positionOf(qint64 id) const;
    void foldAll();
    void matchAll(QByteArrayView needle, const QByteArray &bytes, std::vector<uint32_t> &hits) const;
    void matchAmong(QByteArrayView needle, const QByteArray &bytes, std::vector<uint32_t> &hits) const;

    bool m_built = false;
    int m_field = -1;
    std::vector<qint64> m_ids;
    // Row i's bytes run from m_offsets[i] to m_offsets[i + 1] - 1, then a 0xFF byte,
    // which valid UTF-8 never holds, so no match runs across two rows.
    std::vector<uint32_t> m_offsets;
    QByteArray m_bytes;
    QByteArray m_folded;          // ASCII letters in capitals, once a search asks for it
    bool m_foldedSame = false;    // m_bytes holds no small ASCII letter: no copy needed
    bool m_foldedValid = false;

    // The previous search, for narrowing.
    QByteArray m_lastText;        // folded when m_lastIgnoreCase; empty for none
    bool m_lastIgnoreCase = false;
    std::vector<uint32_t> m_lastHits;
};

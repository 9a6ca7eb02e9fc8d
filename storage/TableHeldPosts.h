#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

// Posts inside a transaction that wait to be written in blocks: one UPDATE for all the
// records given the same values, in the store's order. A record read meanwhile is shown
// with what waits for it.
class TableHeldPosts
{
public:
    // The records given the same values of the same fields.
    struct Block
    {
        QVector<int> fields;
        QVector<QString> values;
        std::vector<qint64> ids; // in the order they were posted
        QByteArray idsJson() const; // "[1,2,3]", as the block's UPDATE takes them
    };
    static constexpr int MaxRows = 65536;
    static constexpr int MaxBlocks = 64;

    bool isEmpty() const { return m_blocks.empty(); }
    bool holds(qint64 rowid) const { return m_blockOfRow.contains(rowid); }
    // Holds a record's change: the fields and their values in the record. A record is held
    // once; true when so much is held that it should be written now.
    bool hold(qint64 rowid, const QVector<int> &fields, const QVector<QString> &record);
    // Shows what waits for the record in its values read from the store.
    void applyTo(qint64 rowid, QVector<QString> &values) const;
    // Hands over what is held, leaving nothing.
    std::vector<Block> take();
    void clear();

private:
    std::vector<Block> m_blocks;
    QHash<QString, int> m_blockOfChange; // the change's key -> m_blocks
    int m_lastBlock = -1;
    QHash<qint64, int> m_blockOfRow;     // rowid -> m_blocks
};

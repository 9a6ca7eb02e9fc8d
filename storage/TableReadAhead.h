#pragma once

#include "storage/SqliteStatement.h"

#include <QHash>
#include <QString>
#include <QVector>

class SqliteDb;
class TableHeldPosts;
class TableRowIds;
class TableSchema;

// The records a walk inside a transaction is about to visit, read in one statement ahead
// of it. Inside a transaction every read sees the same snapshot, so only the table's own
// posts and deletes change them, and those drop what they touch. Only the fields the walk
// used so far are read: decoding all of a record costs more than finding it.
class TableReadAhead
{
public:
    static constexpr int Rows = 64;

    // A walk starts in a new transaction: it has used no field yet.
    void startWalk(int fieldCount);
    bool walkUsesNoField() const { return !m_touched.contains(true); }
    // The walk uses the field from now on; true when it did not before.
    bool touch(int field);
    // Fields held by none of a walk's records, shared by the records that hold none.
    const QVector<bool> &noFields(int fieldCount);

    // Reads the records of the rows from `row` on, with what is held for them.
    void read(const SqliteDb &db, const TableSchema &schema, const TableRowIds &rows, int row,
              const TableHeldPosts &held);
    // Hands over the record read for the rowid, if it was.
    bool take(qint64 rowid, QVector<QString> &values);
    // The fields the records read hold.
    const QVector<bool> &fields() const { return m_blockFields; }

    void drop(qint64 rowid) { m_ahead.remove(rowid); }
    void clear() { m_ahead.clear(); }
    // The table closes or its layout changes.
    void reset();

private:
    SqliteStatement m_selectBlock;
    QVector<bool> m_blockFields;              // the fields m_selectBlock reads
    QHash<qint64, QVector<QString>> m_ahead;  // records read, by rowid
    QVector<bool> m_touched;                  // fields the walk of this transaction used
    QVector<bool> m_noFields;
};

#pragma once

#include "storage/SqliteStatement.h"
#include "storage/TableHeldPosts.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <unordered_map>

class SqliteDb;
class TableSchema;

// The prepared statements that read and write one record (or a block of them) of an
// open table's layout.
class TableStatements
{
public:
    // For the layout of the open file; both must outlive the statements.
    void prepare(const SqliteDb &db, const TableSchema &schema);
    void clear();
    bool hasFields() const { return bool(m_selectRow); }

    // Reads a record's seen fields; false when the file holds no such record.
    bool read(qint64 rowid, QVector<QString> &values);
    void insert(const QVector<QString> &values);
    // The same from the values' UTF-8, count of them; a null view stores a null.
    void insert(const QByteArrayView *values, int count);
    // Writes the changed fields' values to one record.
    void update(const QVector<int> &changed, const QVector<QString> &values, qint64 rowid);
    void update(const TableHeldPosts::Block &block);
    void remove(qint64 rowid);

    static constexpr size_t MaxUpdates = 32;

private:
    struct KeyHash
    {
        size_t operator()(const QByteArray &key) const { return qHash(key); }
    };

    SqliteStatement &updateStatement(const QVector<int> &changed, bool block);
    void run(SqliteStatement &stmt, const QVector<QString> &values, qint64 rowid = -1,
             const QByteArray &ids = QByteArray());
    void step(sqlite3_stmt *stmt);

    const SqliteDb *m_db = nullptr;
    const TableSchema *m_schema = nullptr;
    SqliteStatement m_selectRow;
    SqliteStatement m_insert;
    SqliteStatement m_delete;
    // One UPDATE per set of changed fields, for one record or for a block of them.
    std::unordered_map<QByteArray, SqliteStatement, KeyHash> m_updates;
};

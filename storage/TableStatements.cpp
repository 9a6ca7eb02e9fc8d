/*
 * Prepares and runs the SQLite statements for one table. prepare() makes a select by rowid, an
 * insert and a delete from the schema's columns and keeps the database and schema pointers that
 * the other methods use, so it must come first. UPDATEs are prepared on demand and cached by the
 * set of changed fields and by whether they target one rowid or a JSON array of rowids. Each write
 * binds its values without copies and ends in step(), which resets the statement, clears its
 * bindings and turns a failure into a KeyViolation or a store failure.
 */
#include "storage/TableStatements.h"

#include "storage/SqliteDb.h"
#include "storage/StoreError.h"
#include "storage/TableSchema.h"

#include <sqlite3.h>

#include <vector>

void TableStatements::prepare(const SqliteDb &db, const TableSchema &schema)
{
    // Statements of an earlier layout are finalized before the new ones replace them.
    clear();
    m_db = &db;
    m_schema = &schema;
    const QStringList cols = schema.columns();
    const QString t = schema.table();
    // Without columns, neither the select nor the insert is prepared; hasFields() reports this and
    // insert() fails.
    if (!cols.isEmpty()) {
        QStringList marks;
        // One placeholder per column: three columns give "?,?,?".
        for (qsizetype i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        m_selectRow = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(cols.join(QLatin1Char(',')), t));
        m_insert = db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    }
    m_delete = db.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(t));
}

void TableStatements::clear()
{
    m_selectRow.finalize();
    m_insert.finalize();
    m_delete.finalize();
    m_updates.clear();
}

bool TableStatements::read(qint64 rowid, QVector<QString> &values)
{
    // Resetting before binding makes the statement reusable whatever state the last call left it
    // in.
    m_selectRow.reset();
    m_selectRow.bindInt64(1, rowid);
    const int rc = m_selectRow.step();
    if (rc == SQLITE_ROW) {
        // As many columns are read as values holds, so the caller sizes values to the seen fields.
        for (int i = 0; i < values.size(); ++i)
            values[i] = m_selectRow.columnText(i);
        m_selectRow.reset();
        return true;
    }
    m_selectRow.reset();
    // SQLITE_DONE means no record has that rowid; any other code is a failure.
    if (rc != SQLITE_DONE)
        m_db->fail(QString(), rc);
    return false;
}

void TableStatements::insert(const QVector<QString> &values)
{
    if (!m_insert)
        m_db->fail(QStringLiteral("Table has no fields"));
    run(m_insert, values);
}

void TableStatements::insert(const QByteArrayView *values, int count)
{
    if (!m_insert)
        m_db->fail(QStringLiteral("Table has no fields"));
    // The text is bound as SQLITE_STATIC, so the views need to stay valid only until step()
    // returns, which clears the bindings.
    sqlite3_stmt *stmt = m_insert.get();
    sqlite3_reset(stmt);
    for (int i = 0; i < count; ++i) {
        // A null view binds NULL, while an empty non-null view binds empty text.
        if (values[i].isNull())
            sqlite3_bind_null(stmt, i + 1);
        else
            sqlite3_bind_text(stmt, i + 1, values[i].data(), int(values[i].size()), SQLITE_STATIC);
    }
    step(stmt);
}

void TableStatements::update(const QVector<int> &changed, const QVector<QString> &values, qint64 rowid)
{
    run(updateStatement(changed, false), values, rowid);
}

void TableStatements::update(const TableHeldPosts::Block &block)
{
    // One id takes the per-record statement, which is cached apart from the block form.
    if (block.ids.size() == 1)
        update(block.fields, block.values, block.ids.front());
    else
        run(updateStatement(block.fields, true), block.values, -1, block.idsJson());
}

void TableStatements::remove(qint64 rowid)
{
    m_delete.reset();
    m_delete.bindInt64(1, rowid);
    const int rc = m_delete.step();
    m_delete.reset();
    if (rc != SQLITE_DONE)
        m_db->fail(QString(), rc);
}

// A walk changes the same few fields of every record: their UPDATE is prepared once.
SqliteStatement &TableStatements::updateStatement(const QVector<int> &changed, bool block)
{
    // Key: 'R' or 'B', then each field index as two bytes, low byte first; a block over fields {3,
    // 260} gives "B\x03\x00\x04\x01".
    QByteArray key;
    key.reserve(changed.size() * 2 + 1);
    key.append(block ? 'B' : 'R');
    for (int i : changed)
        key.append(char(i & 0xff)).append(char(i >> 8));
    if (const auto it = m_updates.find(key); it != m_updates.end())
        return it->second;
    // The cache is emptied whole, so it never holds more than MaxUpdates statements.
    if (m_updates.size() >= MaxUpdates)
        m_updates.clear();
    QStringList sets;
    for (int i : changed)
        sets << m_schema->column(i) + QLatin1String("=?");
    // The block's rowids come as one JSON array; the store visits them in its own order.
    const QString where = block ? QStringLiteral("rowid IN (SELECT value FROM json_each(?))") : QStringLiteral("rowid=?");
    SqliteStatement stmt = m_db->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                             .arg(m_schema->table(), sets.join(QLatin1Char(',')), where));
    return m_updates.emplace(std::move(key), std::move(stmt)).first->second;
}

// Binds the values, then the record when there is one (its rowid, or a JSON array of
// rowids for a block), and runs the INSERT or UPDATE.
void TableStatements::run(SqliteStatement &statement, const QVector<QString> &values, qint64 rowid, const QByteArray &ids)
{
    sqlite3_stmt *stmt = statement.get();
    // The encoded values live until the step, so the store need not copy each one.
    std::vector<QByteArray> utf8;
    utf8.reserve(size_t(values.size()));
    sqlite3_reset(stmt);
    // Positions are 1-based, and the rowid or id array takes the position after the last value:
    // with two values, it is 3.
    int pos = 1;
    for (const QString &v : values) {
        if (v.isNull()) {
            sqlite3_bind_null(stmt, pos++);
            continue;
        }
        utf8.push_back(v.toUtf8());
        sqlite3_bind_text(stmt, pos++, utf8.back().constData(), int(utf8.back().size()), SQLITE_STATIC);
    }
    // With neither ids nor a rowid (the INSERT case), nothing is bound past the values.
    if (!ids.isEmpty())
        sqlite3_bind_text(stmt, pos, ids.constData(), int(ids.size()), SQLITE_STATIC);
    else if (rowid >= 0)
        sqlite3_bind_int64(stmt, pos, rowid);
    step(stmt);
}

// Runs a bound INSERT or UPDATE and lets go of its values.
void TableStatements::step(sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    // Reset and clear come before the result check, so the statement is reusable and no binding
    // points at buffers that die when run() returns, even when a failure throws.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        // A unique or primary key violation becomes KeyViolation; every other failure goes to
        // fail().
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw KeyViolation(storeErrorMessage(QStringLiteral("Key violation"), m_db->path()));
        m_db->fail(QString(), rc);
    }
}

/*
 * Reads a block of a walk's upcoming records in one prepared statement and keeps them by rowid
 * until the walk takes them. startWalk resets the set of used fields, and touch widens that set
 * and drops what was read. read prepares the statement again only when the set has changed, and it
 * lays held posts over each record. take hands a record over once. reset drops the statement.
 */
#include "storage/TableReadAhead.h"

#include "storage/SqliteDb.h"
#include "storage/TableHeldPosts.h"
#include "storage/TableRowIds.h"
#include "storage/TableSchema.h"

#include <sqlite3.h>

void TableReadAhead::startWalk(int fieldCount)
{
    m_ahead.clear();
    m_touched = QVector<bool>(fieldCount, false);
}

bool TableReadAhead::touch(int field)
{
    if (field < 0 || field >= m_touched.size() || m_touched[field])
        return false;
    m_touched[field] = true;
    // Records already read lack the newly used field, so they are dropped; the next read fetches
    // it.
    m_ahead.clear();
    return true;
}

const QVector<bool> &TableReadAhead::noFields(int fieldCount)
{
    // The vector is rebuilt only when the field count changes, so every record holding no fields
    // shares one vector.
    if (m_noFields.size() != fieldCount)
        m_noFields = QVector<bool>(fieldCount, false);
    return m_noFields;
}

void TableReadAhead::read(const SqliteDb &db, const TableSchema &schema, const TableRowIds &rows, int row,
                          const TableHeldPosts &held)
{
    m_ahead.clear();
    QVector<bool> fields = m_touched;
    // Fields added to the layout after startWalk are padded as unused, so the vector matches
    // schema.fieldCount().
    fields.resize(schema.fieldCount(), false);
    // The statement is prepared again only when it was never made, or when the used fields differ
    // from those it was built for, for example after touch adds a field.
    if (!m_selectBlock || fields != m_blockFields) {
        m_selectBlock.finalize();
        QStringList cols{QStringLiteral("rowid")};
        for (int i = 0; i < schema.fieldCount(); ++i)
            if (fields[i])
                cols << schema.column(i);
        // One lookup by rowid per record; "rowid IN (...)" would first build a temporary
        // index of the list.
        const QString one = QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(cols.join(QLatin1Char(',')), schema.table());
        QStringList parts;
        // The single-row SELECT is repeated Rows times with one placeholder each, so with Rows =
        // 64 the statement binds ?1 to ?64.
        for (int i = 0; i < Rows; ++i)
            parts << one;
        m_selectBlock = db.prepare(parts.join(QLatin1String(" UNION ALL ")));
        m_blockFields = fields;
    }
    sqlite3_stmt *stmt = m_selectBlock.get();
    sqlite3_reset(stmt);
    for (int i = 0; i < Rows; ++i) {
        const size_t r = size_t(row) + size_t(i);
        // Positions past the end of the list bind -1, so every placeholder has a value.
        sqlite3_bind_int64(stmt, i + 1, r < rows.size() ? rows.at(r) : -1);
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVector<QString> values(fields.size());
        // Column 0 is the rowid, so field values start at column 1 in field order; unused fields
        // stay null strings.
        int col = 1;
        for (int i = 0; i < values.size(); ++i)
            if (fields[i])
                values[i] = m_selectBlock.columnText(col++);
        const qint64 id = sqlite3_column_int64(stmt, 0);
        // Held posts are laid over the stored values, so a record read ahead shows changes that
        // are not yet written.
        held.applyTo(id, values);
        m_ahead.insert(id, std::move(values));
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        // What was read before the failure is dropped, and then the result code goes to db.fail.
        m_ahead.clear();
        db.fail(QString(), rc);
    }
}

bool TableReadAhead::take(qint64 rowid, QVector<QString> &values)
{
    const auto it = m_ahead.find(rowid);
    if (it == m_ahead.end())
        return false;
    // The record is moved out and erased, so each record read can be taken only once.
    values = std::move(it.value());
    m_ahead.erase(it);
    return true;
}

void TableReadAhead::reset()
{
    m_selectBlock.finalize();
    m_blockFields.clear();
    m_ahead.clear();
}

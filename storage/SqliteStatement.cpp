/*
 * Owns one sqlite3_stmt and finalizes it on destruction, on move assignment and in finalize().
 * Thin wrappers bind, step and read the statement. A null QString binds as SQL NULL, and a NULL
 * column reads back as a null QString.
 */
#include "storage/SqliteStatement.h"

#include <sqlite3.h>

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The self-move check keeps the statement from finalizing the very handle it is about to
        // keep.
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        other.m_stmt = nullptr;
    }
    return *this;
}

void SqliteStatement::finalize()
{
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

int SqliteStatement::step()
{
    return sqlite3_step(m_stmt);
}

void SqliteStatement::reset()
{
    // Bindings survive a reset; its return code is ignored here.
    sqlite3_reset(m_stmt);
}

void SqliteStatement::bindText(int pos, const QString &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(m_stmt, pos);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when this method returns.
    sqlite3_bind_text(m_stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindInt64(int pos, qint64 value)
{
    sqlite3_bind_int64(m_stmt, pos, value);
}

QString SqliteStatement::columnText(int col) const
{
    if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL)
        return QString();
    // Read as bytes: text read as text is first copied to add a terminating zero.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
    const int bytes = sqlite3_column_bytes(m_stmt, col);
    QString s = QString::fromUtf8(data, bytes);
    // Zero bytes can arrive as a null pointer and decode to a null string; it becomes empty, so
    // only SQL NULL reads as null.
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

qint64 SqliteStatement::columnInt64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

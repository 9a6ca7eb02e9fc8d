#include "storage/SqliteDb.h"

#include "storage/StoreError.h"

#include <QDir>

#include <sqlite3.h>

QString sqliteErrorText(sqlite3 *db, int rc)
{
    const int code = rc ? rc : (db ? sqlite3_errcode(db) : SQLITE_ERROR);
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Table is in use by another program");
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return QStringLiteral("File is not a table or is damaged");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("Cannot open or write the table file");
    case SQLITE_FULL:
        return QStringLiteral("The disk is full");
    default:
        break;
    }
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
}

QString storeErrorMessage(const QString &text, const QString &file)
{
    return QStringLiteral("%1.\nTable: %2").arg(text, QDir::toNativeSeparators(file));
}

void SqliteDb::open(const QString &path, int flags)
{
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    m_db = db;
    m_path = path;
    if (rc != SQLITE_OK) {
        // The message is read before the failed connection is let go.
        const QString text = sqliteErrorText(m_db, rc);
        close();
        throw StoreError(storeErrorMessage(text, path));
    }
}

void SqliteDb::close()
{
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

SqliteStatement SqliteDb::prepare(const QString &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    return SqliteStatement(stmt);
}

void SqliteDb::exec(const QString &sql) const
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
}

void SqliteDb::fail(const QString &what, int rc) const
{
    throw StoreError(storeErrorMessage(what.isEmpty() ? sqliteErrorText(m_db, rc) : what, m_path));
}

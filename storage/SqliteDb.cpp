/*
 * Wraps one sqlite3 connection: opening and closing, preparing and executing SQL, and turning
 * failure codes into StoreErrors whose text names the file. open and close keep a process-wide
 * count of connections per file, keyed by device and inode and guarded by a mutex. isStoreFile
 * uses that count to answer for files open here without reading them. failureText treats certain
 * I/O errors as a full disk by checking the system errno, the free space and the file-size limit,
 * and records the result for diskFull().
 */
#include "storage/SqliteDb.h"

#include "storage/StoreError.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <cerrno>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using FileId = QPair<quint64, quint64>;

// The store files open in this process, with how many connections each. The locks that
// guard them belong to the process, so this is a fact of the process, not of a connection.
QMutex openFilesMutex;
// Keyed by device and inode, so two paths to the same file count as one.
QHash<FileId, int> openFiles;

FileId fileIdOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

bool openHere(const QString &path)
{
    const FileId id = fileIdOf(path);
    if (id == FileId())
        return false;
    const QMutexLocker lock(&openFilesMutex);
    return openFiles.contains(id);
}

bool isDiskFull(sqlite3 *db, int code, const QString &file)
{
    // The low byte of an extended code is its primary code, so every SQLITE_FULL variant matches
    // here.
    if ((code & 0xff) == SQLITE_FULL)
        return true;
    // A write, a growth of the file or of its shared-memory index cut short by a full disk
    // (or by a file-size limit) comes back from the store as an I/O error.
    switch (code) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
        break;
    default:
        return false;
    }
    // sqlite3_system_errno gives the errno of the connection's last failing system call.
    const int sysErrno = db ? sqlite3_system_errno(db) : 0;
    if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT)
        return true;
    // The store does not always keep the system's reason: look at the room left.
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) == 0
        && quint64(fs.f_bavail) * fs.f_frsize < 1024 * 1024)
        return true;
    struct rlimit limit = {};
    // Otherwise any finite RLIMIT_FSIZE on the process is taken as the cause.
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

} // namespace

QString sqliteErrorText(sqlite3 *db, int rc)
{
    // rc 0 means the connection's last code is used; with no connection the code falls back to
    // SQLITE_ERROR.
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
    // E.g. text "The disk is full" and file "/logs/a.db" give "The disk is full.\nTable:
    // /logs/a.db", with separators made native.
    return QStringLiteral("%1.\nTable: %2").arg(text, QDir::toNativeSeparators(file));
}

void SqliteDb::open(const QString &path, int flags)
{
    // Closing first keeps the per-file count right when a connection is reopened.
    close();
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // SQLite may return a handle even on failure, and failureText reads its error before close()
    // releases it.
    m_db = db;
    m_path = path;
    if (rc != SQLITE_OK) {
        // The message is read before the failed connection is let go.
        const QString text = failureText(QString(), rc, path);
        close();
        throw StoreError(storeErrorMessage(text, path));
    }
    // The file is identified only after a successful open; if stat fails, it is not counted and
    // close skips the decrement.
    m_fileId = fileIdOf(path);
    if (m_fileId != FileId()) {
        const QMutexLocker lock(&openFilesMutex);
        ++openFiles[m_fileId];
    }
}

void SqliteDb::close()
{
    // sqlite3_close_v2 accepts null and defers the real close until the connection's statements
    // are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
    if (m_fileId != FileId()) {
        const QMutexLocker lock(&openFilesMutex);
        // An entry is removed at zero, so the map holds only files that are still open here.
        if (--openFiles[m_fileId] <= 0)
            openFiles.remove(m_fileId);
        m_fileId = FileId();
    }
}

bool SqliteDb::isStoreFile(const QString &path)
{
    if (openHere(path))
        return true;
    // E.g. "log.db-wal" counts as a store file when "log.db" is open in this process.
    for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        if (path.endsWith(suffix) && openHere(path.chopped(suffix.size())))
            return true;
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // The 16 bytes are the 15 visible characters plus the terminating zero of the SQLite file
    // header.
    static const QByteArray header("SQLite format 3", 16);
    return file.read(header.size()) == header;
}

SqliteStatement SqliteDb::prepare(const QString &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Passing the length saves SQLite a scan for the end; only the first statement in the text is
    // compiled.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    return SqliteStatement(stmt);
}

void SqliteDb::exec(const QString &sql) const
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    // The message from sqlite3_exec is not used; the error text comes from the connection in
    // fail().
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
}

void SqliteDb::fail(const QString &what, int rc) const
{
    throw StoreError(storeErrorMessage(failureText(what, rc, m_path), m_path));
}

QString SqliteDb::failureText(const QString &what, int rc, const QString &file) const
{
    // Reset on every call, so diskFull() always describes the latest failure; a given text never
    // counts as a full disk.
    m_diskFull = false;
    if (!what.isEmpty())
        return what;
    const int code = rc ? rc : (m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR);
    m_diskFull = isDiskFull(m_db, code, file);
    // An I/O error judged to be a full disk is reported with the disk-full text, not the store's
    // message.
    return sqliteErrorText(m_db, m_diskFull ? SQLITE_FULL : code);
}

#pragma once

#include "storage/SqliteStatement.h"

#include <QPair>
#include <QString>

struct sqlite3;

// What a user reads for a result code of the store: the causes a user can act on in
// words, else the store's own message (of the connection when there is one).
QString sqliteErrorText(sqlite3 *db, int rc);

// One connection to a table file, closed when it goes. Its errors are StoreErrors that
// name the file.
class SqliteDb
{
public:
    SqliteDb() = default;
    ~SqliteDb() { close(); }
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Opens the file with the store's open flags; throws on failure, leaving it closed.
    void open(const QString &path, int flags);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; } // of the open file

    SqliteStatement prepare(const QString &sql) const;
    void exec(const QString &sql) const;
    // Throws a StoreError for the file: the text given, else that of rc (else of the
    // connection's last error).
    [[noreturn]] void fail(const QString &what, int rc = 0) const;
    // The text of such an error about the file; notes whether the disk was full.
    QString failureText(const QString &what, int rc, const QString &file) const;
    // The last failure was a full disk (or a file-size limit).
    bool diskFull() const { return m_diskFull; }

    // Whether the file is a store's: one this process has open (or its journal or index),
    // or, when not open here, a file beginning as a store's does. Only the latter is read:
    // opening and closing a store's file by any other means drops the locks this process
    // holds on it, and other programs then no longer see that it is in use.
    static bool isStoreFile(const QString &path);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
    QPair<quint64, quint64> m_fileId; // device and inode of the open file
    mutable bool m_diskFull = false;
};

// A StoreError's text for a table file.
QString storeErrorMessage(const QString &text, const QString &file);

#pragma once

#include <QString>

// Keeps processes from pulling a log from under each other. Every process that opens a
// log holds a lock on the log's lock file in the program folder for as long as it has
// the log open:
//   - Read (list, export): shared "use"; waits through the moment a replaced log is
//     swapped in, so a reader sees the old log or the new one, never a half-made one.
//   - Write (the running program's open log, ordinary writers): shared "write" and "use".
//     Any number of writers may share a log; SQLite serialises their writes.
//   - Replace (an import that creates or replaces the log): exclusive "write", taken at
//     once or refused, so a log being replaced is refused to every other writer and a log
//     open in a running program is not replaced; exclusive "use" only for the swap.
// The locks are open-file-description locks: the kernel drops them with the process, so
// a killed program never leaves a log locked. In a folder where the lock file cannot be
// made (read-only), nobody can replace a log, and the lock is skipped.
class LogLock
{
public:
    enum class Mode { Read, Write, Replace };

    // Throws StoreError "The log is in use by another program" when the lock is refused.
    LogLock(const QString &programFolder, const QString &logName, Mode mode);
    ~LogLock();
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

    // Replace only: waits until no reader has the log open and keeps new ones out until
    // the lock is released. Throws StoreError when readers stay past the wait.
    void lockForSwap(int waitMs = 30000);
    // Gives up every lock before the end of the scope.
    void release();

    static QString inUseMessage(const QString &logName);
    // The lock file of a log: hidden, one per log name whatever its letter case.
    static QString lockFileName(const QString &programFolder, const QString &logName);

private:
    bool setLock(short type, int byte, int waitMs);

    QString m_logName;
    int m_fd = -1;
};

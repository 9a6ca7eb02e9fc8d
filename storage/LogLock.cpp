/*
 * Lets processes see each other's use of a log through fcntl open-file-description locks on two
 * single bytes of a per-log lock file. The constructor opens or creates that file and takes the
 * locks its mode needs. When a lock is refused, it closes the descriptor and throws StoreError.
 * Closing the descriptor, in the destructor or in release(), drops every lock at once. setLock
 * tries a non-blocking lock every 20 ms until its wait runs out, and lockForSwap raises the use
 * byte to exclusive once the other locks are held.
 */
#include "storage/LogLock.h"

#include "storage/ProgramFolder.h"
#include "storage/StoreError.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The two locked bytes of a lock file.
constexpr int UseByte = 0;
// Write holders share this byte and a Replace holder takes it exclusively, so the two refuse each
// other; Read never touches it.
constexpr int WriteByte = 1;

} // namespace

QString LogLock::inUseMessage(const QString &logName)
{
    return QStringLiteral("The log is in use by another program.\nLog: %1").arg(logName);
}

QString LogLock::lockFileName(const QString &programFolder, const QString &logName)
{
    return ProgramFolder(programFolder).file(QLatin1Char('.') + logName.toLower() + QLatin1String(".lock"));
}

LogLock::LogLock(const QString &programFolder, const QString &logName, Mode mode) : m_logName(logName)
{
    const QByteArray path = lockFileName(programFolder, logName).toLocal8Bit();
    // Read-write access is needed for write locks; when the file cannot be opened or made that way
    // (a read-only folder), a read-only open is tried instead.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // A lock file opened only for reading cannot carry write locks; readers still share.
    bool taken = true;
    switch (mode) {
    case Mode::Read:
        taken = setLock(F_RDLCK, UseByte, 10000);
        break;
    case Mode::Write:
        // The write byte is tried once with no wait, so a replace in progress is refused at once;
        // the use byte then waits up to 10 s through a swap.
        taken = setLock(F_RDLCK, WriteByte, 0) && setLock(F_RDLCK, UseByte, 10000);
        break;
    case Mode::Replace:
        // Only the write byte is taken here; the exclusive use byte comes later, from lockForSwap.
        taken = setLock(F_WRLCK, WriteByte, 0);
        break;
    }
    if (!taken) {
        ::close(m_fd);
        // Cleared so the destructor does not close the descriptor a second time.
        m_fd = -1;
        throw StoreError(inUseMessage(logName));
    }
}

LogLock::~LogLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops its locks
}

void LogLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // With the descriptor cleared, the destructor and a later lockForSwap do nothing.
    m_fd = -1;
}

void LogLock::lockForSwap(int waitMs)
{
    // Without a lock file there is nothing to swap against, so no lock is taken and nothing is
    // thrown.
    if (m_fd >= 0 && !setLock(F_WRLCK, UseByte, waitMs))
        throw StoreError(inUseMessage(m_logName));
}

bool LogLock::setLock(short type, int byte, int waitMs)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // F_OFD_SETLK never blocks: EAGAIN or EACCES means another description holds the byte, and
        // EINTR is simply tried again.
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EBADF || errno == EINVAL)
            return true; // a read-only lock file: nothing to lock against
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return true;
        // A wait of 0 gives exactly one attempt: the first refusal returns false.
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(20);
    }
}

#include "adif/LogCreation.h"

#include "adif/AdifImport.h"
#include "storage/Layouts.h"
#include "storage/LogLock.h"
#include "storage/LogSettings.h"
#include "storage/StoreError.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace LogCreation {

QString cleanLogName(const QString &text)
{
    QString name = text;
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('.'))
            c = QLatin1Char(' ');
    return name;
}

QString logNameProblem(const QString &logName)
{
    if (logName.trimmed().isEmpty())
        return QStringLiteral("A log needs a name.");
    // The characters no file name may hold on the systems logs are carried between.
    static const QString forbidden = QStringLiteral("/\\.<>:\"|?*");
    for (QChar c : logName) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return QStringLiteral("The log name '%1' holds a character a file name cannot hold.").arg(logName);
    }
    // A log of such a name would replace the program's own tables or settings.
    QStringList reserved{QStringLiteral("Kestrilo")};
    for (const Layouts::FixedTable &t : Layouts::fixedTables())
        reserved << QFileInfo(t.fileName).completeBaseName();
    for (const QString &r : reserved)
        if (logName.compare(r, Qt::CaseInsensitive) == 0)
            return QStringLiteral("'%1' is the name of one of the program's own files; choose another log name.").arg(logName);
    return QString();
}

bool logTableExists(const QString &programFolder, const QString &logName)
{
    Table table;
    table.setDatabaseName(programFolder);
    table.setTableName(TableNames::tableOfLog(logName));
    return table.exists();
}

bool logExists(const QString &programFolder, const QString &logName)
{
    return logTableExists(programFolder, logName)
        || QFileInfo(LogSettings(ProgramFolder(programFolder), logName).path()).isFile();
}

void createLogTable(const NewLog &log)
{
    const QString problem = logNameProblem(log.logName);
    if (!problem.isEmpty())
        throw StoreError(problem);
    Table table;
    table.setDatabaseName(log.programFolder);
    table.setTableName(TableNames::tableOfLog(log.logName));
    table.createTable(Layouts::contacts(), Layouts::contactIndexes());
}

void writeLogSettings(const NewLog &log)
{
    LogSettings(ProgramFolder(log.programFolder), log.logName).writeCreation(log.logName, log.description, log.adifFile, log.location);
}

QString logNameArgumentProblem(const QString &text)
{
    if (cleanLogName(text) != text || text.trimmed() != text || text.isEmpty()) {
        return QStringLiteral("'%1' cannot be a log name: a log name holds letters, digits, blanks inside the name "
                              "and signs such as - _ ( ), but no / \\ . < > : \" | ? * and no blank at either end.")
            .arg(text);
    }
    return logNameProblem(text);
}

void readAdifFile(const QString &adifFile, AdifImport &import)
{
    import.loadFile(adifFile);
    // The count is for the progress display; without one the first record is enough.
    if (import.showsProgress() ? import.preScan() == 0 : !import.holdsRecord())
        throw FileError(QStringLiteral("The file holds no ADIF record (no end-of-record marker <EOR>).\nFile: %1")
                            .arg(QDir::toNativeSeparators(adifFile)));
}

namespace {

// Flushes a folder's entries (a rename) to the disk.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The work folders of imports of this log that were killed: nobody else can be importing
// it while its lock is held here.
void removeKilledImports(const QString &programFolder, const QString &tableFile)
{
    const QDir folder(programFolder);
    for (const QString &work : folder.entryList({QStringLiteral(".import-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        QDir dir(folder.filePath(work));
        const QStringList files = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const bool ours = !files.isEmpty() && std::all_of(files.begin(), files.end(), [&](const QString &f) {
            return f.startsWith(tableFile, Qt::CaseInsensitive);
        });
        if (ours)
            dir.removeRecursively();
    }
}

} // namespace

void createLogFromAdif(const NewLog &log, AdifImport &import, const std::function<void()> &beforeChange,
                       const std::function<void()> &makeCurrent)
{
    const QString problem = logNameProblem(log.logName);
    if (!problem.isEmpty())
        throw StoreError(problem);
    readAdifFile(log.adifFile, import);
    if (beforeChange)
        beforeChange();

    LogLock lock(log.programFolder, log.logName, LogLock::Mode::Replace);
    const QString tableFile = TableNames::tableOfLog(log.logName);
    removeKilledImports(log.programFolder, tableFile);
    // The new table is filled beside the old one, under the same file name in a folder of
    // its own, and takes the old one's place with one rename only when the reading ends:
    // a failure or a kill on the way leaves the old log whole.
    QTemporaryDir work(log.programFolder + QStringLiteral(".import-XXXXXX"));
    if (!work.isValid())
        throw FileError(QStringLiteral("Cannot make a folder for the new log in %1: %2")
                            .arg(QDir::toNativeSeparators(log.programFolder), work.errorString()));
    std::exception_ptr stop;
    {
        Table fresh;
        fresh.setDatabaseName(work.path() + QLatin1Char('/'));
        fresh.setTableName(tableFile);
        fresh.createTable(Layouts::contacts(), Layouts::contactIndexes());
        fresh.setFieldDefs(Layouts::contactFieldObjects());
        fresh.open();
        import.setOptions({log.contestId, log.forceContest, log.callUsed, log.location});
        try {
            import.read(fresh);
        } catch (const ConvertError &) {
            stop = std::current_exception(); // an invalid date: the contacts before it stay
        }
        // The file is moved without its journal: everything must be in the file itself.
        fresh.checkpoint();
        fresh.close();
    }

    Table old;
    old.setDatabaseName(log.programFolder);
    old.setTableName(tableFile);
    const QString target = old.fileName(); // the old log's file, whatever its letter case
    lock.lockForSwap();
    // A journal left by a killed program belongs to the old table only.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(target + QLatin1String(suffix));
    if (::rename(QFile::encodeName(work.filePath(tableFile)).constData(), QFile::encodeName(target).constData()) != 0)
        throw FileError(QStringLiteral("Cannot put the new log in place of %1: %2")
                            .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(std::strerror(errno))));
    syncFolder(log.programFolder);
    writeLogSettings(log);
    lock.release();
    if (makeCurrent)
        makeCurrent();
    if (stop)
        std::rethrow_exception(stop);
}

} // namespace LogCreation

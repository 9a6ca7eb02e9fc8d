#include "adif/LogCreation.h"

#include "adif/AdifImport.h"
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/StoreError.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QFileInfo>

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
        || QFileInfo(programFolder + logName + QStringLiteral(".ini")).isFile();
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
    const ProfileFile settings(log.programFolder + log.logName + QStringLiteral(".ini"));
    const QString section = QStringLiteral("Settings");
    settings.writeString(section, QStringLiteral("Log Name"), log.logName);
    settings.writeString(section, QStringLiteral("Description"), log.description);
    settings.writeString(section, QStringLiteral("ADIF File"), log.adifFile);
    settings.writeString(section, QStringLiteral("Location"), log.location);
}

void createLogFromAdif(const NewLog &log, AdifImport &import, const std::function<Table &()> &makeCurrent)
{
    createLogTable(log);
    writeLogSettings(log);
    Table &contacts = makeCurrent();
    import.setOptions({log.contestId, log.forceContest, log.callUsed, log.location});
    import.run(contacts, log.adifFile);
}

} // namespace LogCreation

/*
 * Lists the logs of a program folder, without looking into subfolders, by reading each log's
 * settings file for the description and location in its Settings section.
 */
#include "storage/LogList.h"

#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

QVector<LogEntry> listLogs(const QString &programFolder)
{
    QVector<LogEntry> logs;
    QDirIterator it(programFolder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            continue;
        // The comparison is exact, so "kestrilo.ini" is listed as a log.
        if (name == QLatin1String("Kestrilo.ini"))
            continue;
        const ProfileFile settings(it.filePath());
        logs.push_back({TableNames::logNameOfSettingsFile(name),
                        settings.readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                        settings.readString(QStringLiteral("Settings"), QStringLiteral("Location"))});
    }
    // Names equal after case folding are ordered case-sensitively, so "ABC" comes before "abc" and
    // the result does not depend on directory order.
    std::sort(logs.begin(), logs.end(), [](const LogEntry &a, const LogEntry &b) {
        const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.name < b.name;
    });
    return logs;
}

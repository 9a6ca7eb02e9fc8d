#include "storage/LogList.h"

#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

#include <QDirIterator>
#include <QFileInfo>

QVector<LogEntry> listLogs(const QString &programFolder)
{
    QVector<LogEntry> logs;
    QDirIterator it(programFolder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (!name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            continue;
        if (name == QLatin1String("Kestrilo.ini"))
            continue;
        const ProfileFile settings(it.filePath());
        logs.push_back({TableNames::logNameOfSettingsFile(name),
                        settings.readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                        settings.readString(QStringLiteral("Settings"), QStringLiteral("Location"))});
    }
    return logs;
}

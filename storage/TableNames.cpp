/*
 * Converts between log names, table names and settings-file names by cutting or adding fixed
 * extensions.
 */
#include "storage/TableNames.h"

namespace TableNames {

QString logNameOfTable(const QString &tableName)
{
    // Starting at -1 makes mid(0) keep the whole name when no separator occurs. For example,
    // "C:\data\Stock.DB" cuts at the last '\' and gives "Stock".
    qsizetype cut = -1;
    for (QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, tableName.lastIndexOf(sep));
    QString name = tableName.mid(cut + 1);
    name.remove(QLatin1String(".db"), Qt::CaseInsensitive);
    return name;
}

QString logNameOfSettingsFile(const QString &fileName)
{
    QString name = fileName;
    name.remove(QLatin1String(".ini"), Qt::CaseInsensitive);
    return name;
}

QString tableOfLog(const QString &logName) { return logName + QLatin1String(".db"); }

} // namespace TableNames

/*
 * Derives the table name and the run settings from the log name alone.
 */
#include "storage/CurrentLog.h"

#include "storage/TableNames.h"

CurrentLog CurrentLog::of(const ProgramFolder &folder, const QString &logName)
{
    return {logName, TableNames::tableOfLog(logName), LogSettings(folder, logName).report()};
}

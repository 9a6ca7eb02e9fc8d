#pragma once

#include "storage/LogSettings.h"
#include "storage/ProgramFolder.h"

// What making a log the current one sets, for the program and the command line alike:
// the table that holds the log ("NAME.db") and the run settings of its settings file.
struct CurrentLog
{
    QString logName;
    QString tableName;
    LogSettings::Report report;

    static CurrentLog of(const ProgramFolder &folder, const QString &logName);
};

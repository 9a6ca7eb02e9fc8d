#pragma once

#include <QString>

// How log names, table names and settings-file names relate.
namespace TableNames {

// The log name of a table name: the file-name part (after the last "\", "/" or ":"),
// with every ".db" removed without regard to case.
QString logNameOfTable(const QString &tableName);
// The log name of a settings file name: every ".ini" removed without regard to case.
QString logNameOfSettingsFile(const QString &fileName);
// The table name of a log: the name followed by ".db".
QString tableOfLog(const QString &logName);

} // namespace TableNames

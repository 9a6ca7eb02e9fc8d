#pragma once

#include <QString>

#include <functional>

class AdifImport;
class Table;

// Creating a log from an ADIF file: the "Create" of the Load ADIF window without the
// window.
//
// The window's "Create" runs, in this order:
//   1. suspend tbContacts' bound controls (a ControlsDisabled held to the end);
//   2. close tbContacts;
//   3. createLogFromAdif(log, import, makeCurrent), which
//      a. creates the log's table (replacing one of that name),
//      b. writes the log's settings file,
//      c. calls makeCurrent(): the caller makes the new log current as opening a log
//         does (table name "N.db", open, edActiveFile, report keys from the settings
//         file, status bar) and returns the open table,
//      d. reads the ADIF file into it: pre-scan, then the records;
//   4. progress to 0, normal cursor, resume the controls, close the window.
// An error stops the sequence where it happens; what was stored stays.
namespace LogCreation {

struct NewLog
{
    QString programFolder; // ends with a separator
    QString logName;
    QString description;
    QString location;
    QString adifFile;
    QString callUsed;
    QString contestId;
    bool forceContest = false;
};

// The log name box's text as it is left: every "/", "\" and "." becomes a blank.
QString cleanLogName(const QString &text);

// Why a (cleaned) name cannot name a log, or an empty text when it can: an empty name,
// characters a file name cannot hold, or the name of one of the program's own files.
QString logNameProblem(const QString &logName);

// Whether the log's table exists in the program folder (the overwrite question).
bool logTableExists(const QString &programFolder, const QString &logName);
// Whether the log's table or its settings file exists.
bool logExists(const QString &programFolder, const QString &logName);

// The log's contact table, created empty with its two indexes, replacing a table of
// that name. Throws StoreError for a name logNameProblem() refuses, before anything is
// touched.
void createLogTable(const NewLog &log);

// Section "Settings" of the log's settings file: "Log Name", "Description", "ADIF File",
// "Location"; other keys (the report names) are kept.
void writeLogSettings(const NewLog &log);

// Steps 3a to 3d above. Sets the import's options from the log's boxes; the caller has
// set its country lookup and progress hooks.
void createLogFromAdif(const NewLog &log, AdifImport &import, const std::function<Table &()> &makeCurrent);

} // namespace LogCreation

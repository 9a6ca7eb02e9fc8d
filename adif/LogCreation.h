#pragma once

#include <QString>

#include <functional>

class AdifImport;

// Creating a log from an ADIF file: the "Create" of the Load ADIF window without the
// window, for the window and kestrilo-cli alike.
//
// createLogFromAdif() runs, in this order:
//   a. checks the log name, reads the ADIF file whole and counts its records: a name
//      that cannot be a log, a file that cannot be read and a file without any
//      end-of-record marker are refused here, before anything changes;
//   b. calls beforeChange() (the window closes its open log there);
//   c. takes the log's lock for replacing (LogLock): refused while another program has
//      the log open for writing or is replacing it;
//   d. fills a new table with the file's contacts, beside the old log;
//   e. when the reading has ended (normally, or at an invalid date, which keeps the
//      contacts read before it), puts the new table in the old one's place with one
//      rename, writes the log's settings file, and calls makeCurrent() (the caller makes
//      the new log current as opening a log does, or records it as the active log).
// An error before e leaves the old log, its settings and the active log as they were.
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

// Why a log name given as it is (a command line's --log) cannot name a log, or an empty
// text when it can: besides logNameProblem(), a name that cleanLogName() would change
// or that starts or ends with a blank. The text says which characters a name may hold.
QString logNameArgumentProblem(const QString &text);

// Step a's file part: loads and pre-scans the file into the import; throws FileError for
// a file that cannot be read or holds no end-of-record marker.
void readAdifFile(const QString &adifFile, AdifImport &import);

// Steps a to e above. Sets the import's options from the log's boxes; the caller has set
// its country lookup and progress hooks.
void createLogFromAdif(const NewLog &log, AdifImport &import, const std::function<void()> &beforeChange,
                       const std::function<void()> &makeCurrent);

} // namespace LogCreation

#pragma once

#include <QString>

class TfmMain;

// Makes the named log current: closes the open log, opens the log's table, and on
// success sets the shared current-log settings and the status bar
// ("Open Database: " and its Log Name). A table that cannot be opened throws with the
// table name already set and the previous log's settings and status bar unchanged.
void openLog(TfmMain &main, const QString &logName);

// Steps shared by every way of making a log current: the table name "N.db", open the
// table, edActiveFile and the log's report settings. The status bar is the caller's.
// The log stays locked for writing (LogLock) while its table is open, so no other
// program replaces it meanwhile.
void makeLogCurrent(TfmMain &main, const QString &logName);
// Opens tbContacts on the table it names, holding the log's lock as makeLogCurrent does.
void openCurrentLog(TfmMain &main);
// Closes the open log and gives up its lock at once.
void closeOpenLog(TfmMain &main);

// Rebuilds the current log's index "call" over Call and makes it the order.
void indexCurrentTable(TfmMain &main);

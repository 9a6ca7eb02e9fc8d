#pragma once

#include <QString>

class TfmMain;

// Makes the named log current: closes the open log, opens the log's table, and on
// success sets the shared current-log settings and the status bar
// ("Open Database: " and its Log Name). A table that cannot be opened throws with the
// table name already set and the previous log's settings and status bar unchanged.
void openLog(TfmMain &main, const QString &logName);

// Rebuilds the current log's index "call" over Call and makes it the order.
void indexCurrentTable(TfmMain &main);

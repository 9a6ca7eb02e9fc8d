#pragma once

#include "storage/Table.h"

#include <QHash>
#include <QString>

#include <memory>

// A contact log on disk for tests: created with the log layout and opened through the
// open log's field objects, as the program opens it.
namespace ContactLogFixture {

using Values = QHash<QString, QString>;

// Creates (replacing) the log N.db in the folder and opens it.
std::unique_ptr<Table> createLog(const QString &folder, const QString &name = QStringLiteral("Log"));
// Opens an existing log on its own connection, to see what was committed.
std::unique_ptr<Table> openLog(const QString &folder, const QString &name = QStringLiteral("Log"));
// Appends and posts one contact; returns its bookmark.
Table::Bookmark addContact(Table &log, const Values &values);
// Stores count generated contacts straight through SQL (for big logs) and refreshes the
// table: calls like "K1ABC", unique keys, dates spread over years, QSO_date_Raw filled.
void fillContacts(Table &log, int count);

} // namespace ContactLogFixture

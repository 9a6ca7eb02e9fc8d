#pragma once

#include <QString>
#include <QStringList>

// Lays out a program folder: creates every installed file that is missing (the fixed
// tables with their layouts and default templates, the band and mode lists, the prefix
// table, the help documents). Never overwrites, except the prefix table's binary form when
// it no longer matches the table. Returns the files it created.
// Throws StoreError or FileError when a file cannot be made.
QStringList setUpProgramFolder(const QString &programFolder, const QString &ctyCsvPath = QString());

// The country file the prefix table is generated from when none is named.
QString defaultCtyCsvPath();

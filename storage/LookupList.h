#pragma once

#include <QStringList>

// Reads a lookup list ("band.txt", "mode.txt"): one entry per line, taken unchanged. CR LF,
// a CR alone or a LF alone ends a line, Ctrl-Z ends the file, a final line end adds no
// entry, and an empty file gives one empty entry. Throws FileError when it cannot be read.
QStringList readLookupList(const QString &path);

#pragma once

#include <QStringList>

// Reads a lookup list ("band.txt", "mode.txt"): one entry per line, taken unchanged. CR LF,
// a CR alone or a LF alone ends a line, Ctrl-Z ends the file, a final line end adds no
// entry, and an empty file gives one empty entry. Throws FileError when it cannot be read.
QStringList readLookupList(const QString &path);
// Writes the entries, each line ended by CR LF. The file is written beside and renamed
// over the old one, so a failed write leaves the old list whole. Throws FileError.
void writeLookupList(const QString &path, const QStringList &lines);

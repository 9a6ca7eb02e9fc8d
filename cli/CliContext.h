#pragma once

#include "storage/LogLock.h"
#include "storage/ProgramFolder.h"
#include "storage/StoreError.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

class Table;

// A wrong command line: main prints "usage: " and the text on stderr and exits 2.
class UsageError : public KestriloError
{
public:
    using KestriloError::KestriloError;
};

// What a command is handed: the program folder (with a trailing separator), its own
// arguments, and the two output streams (UTF-8).
struct CliContext
{
    QString folder;
    QStringList args;
    QTextStream &out;
    QTextStream &err;

    ProgramFolder programFolder() const { return ProgramFolder(folder); }

    // Removes "--name VALUE" (or "--name=VALUE") from args; a null string when absent.
    QString takeOption(const QString &name);
    // Removes "--name" from args; whether it was there.
    bool takeFlag(const QString &name);
    // After the options are taken: anything left that starts with "--" is a usage error.
    void rejectUnknownOptions(const QString &usage) const;
    // The log named by --log, else the "Active Log" of Kestrilo.ini, as a log name.
    QString takeLog();
    // Opens the log's contact table with its field objects, under the log's lock in the
    // given mode; the lock must be held as long as the table is open, so no import
    // replaces the log under a writer.
    [[nodiscard]] std::unique_ptr<LogLock> openLog(Table &contacts, const QString &log, LogLock::Mode mode) const;
};

// A TSV cell: backslash, tab, CR and LF escaped.
QString tsvEscape(const QString &value);
// The same for UTF-8, appended to out.
void appendTsvEscaped(QByteArray &out, QByteArrayView value);

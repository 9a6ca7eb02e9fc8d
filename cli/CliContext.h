#pragma once

#include "storage/StoreError.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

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

    // Removes "--name VALUE" (or "--name=VALUE") from args; a null string when absent.
    QString takeOption(const QString &name);
    // Removes "--name" from args; whether it was there.
    bool takeFlag(const QString &name);
    // After the options are taken: anything left that starts with "--" is a usage error.
    void rejectUnknownOptions(const QString &usage) const;
    // The log named by --log, else the "Active Log" of Kestrilo.ini, as a log name.
    QString takeLog();
};

// A TSV cell: backslash, tab, CR and LF escaped.
QString tsvEscape(const QString &value);
// The same for UTF-8, appended to out.
void appendTsvEscaped(QByteArray &out, QByteArrayView value);

#pragma once

#include <QString>
#include <QVector>

struct LogEntry
{
    QString name;
    QString description;
    QString location;
};

// The logs of a program folder: every "*.ini" of any attribute, matched without regard
// to case, except exactly "Kestrilo.ini", sorted by log name without regard to case.
QVector<LogEntry> listLogs(const QString &programFolder);

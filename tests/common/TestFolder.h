#pragma once

#include "storage/FieldDef.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

// A program folder in a temporary directory, laid out with the same code the build uses.
class TestFolder
{
public:
    explicit TestFolder(bool layOut = true);

    // The folder with a trailing separator.
    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + name; }
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

    using Contact = QMap<QString, QString>; // field name -> text (dates yyyy-MM-dd)
    // Creates the log's table (and a settings file when a description is given) and
    // stores the contacts.
    void createLog(const QString &name, const QList<Contact> &contacts = {},
                   const QString &description = QString(), const QString &logName = QString()) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

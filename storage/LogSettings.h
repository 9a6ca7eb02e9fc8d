#pragma once

#include "storage/ProfileFile.h"
#include "storage/ProgramFolder.h"

// A log's settings file "NAME.ini" beside its table "NAME.db"; every key is in section
// "Settings". Each call reads or writes the file.
class LogSettings
{
public:
    LogSettings(const ProgramFolder &folder, const QString &logName);
    // A settings file found in the folder, by its path.
    explicit LogSettings(const QString &path);

    static QString fileName(const QString &logName);
    const QString &path() const { return m_file.path(); }

    QString logName() const;
    QString description() const;
    QString location() const;
    // What log creation records: "Log Name", "Description", "ADIF File", "Location";
    // the other keys are kept.
    void writeCreation(const QString &logName, const QString &description, const QString &adifFile,
                       const QString &location) const;

    // The card and label run settings; "QSOsperLabel" is "1" when missing.
    struct Report
    {
        QString reportName;
        QString reportNameMulti;
        QString qsosPerLabel;
    };
    Report report() const;
    void setReport(const Report &report) const;

private:
    ProfileFile m_file;
};

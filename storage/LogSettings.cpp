/*
 * Maps a log's settings to keys of section "Settings" in a ProfileFile, chosen either by log name
 * inside a program folder or by a given path. Each getter or setter is a single ProfileFile read
 * or write, so every key reopens and reparses the file. writeCreation and setReport therefore
 * rewrite the file once per key.
 */
#include "storage/LogSettings.h"

namespace {
const QString section = QStringLiteral("Settings");
const QString logNameKey = QStringLiteral("Log Name");
const QString descriptionKey = QStringLiteral("Description");
const QString adifFileKey = QStringLiteral("ADIF File");
const QString locationKey = QStringLiteral("Location");
const QString reportNameKey = QStringLiteral("Report Name");
const QString reportNameMultiKey = QStringLiteral("Report Name Multi");
const QString qsosPerLabelKey = QStringLiteral("QSOsperLabel");
// Only QSOsperLabel has a default; the two report names read as empty when missing.
const QString qsosPerLabelDefault = QStringLiteral("1");
} // namespace

LogSettings::LogSettings(const ProgramFolder &folder, const QString &logName) : m_file(folder.file(fileName(logName))) {}

LogSettings::LogSettings(const QString &path) : m_file(path) {}

// The letter case of the name is kept, e.g. "Contest" gives "Contest.ini".
QString LogSettings::fileName(const QString &logName) { return logName + QLatin1String(".ini"); }

QString LogSettings::logName() const { return m_file.readString(section, logNameKey); }
QString LogSettings::description() const { return m_file.readString(section, descriptionKey); }
QString LogSettings::location() const { return m_file.readString(section, locationKey); }

void LogSettings::writeCreation(const QString &logName, const QString &description, const QString &adifFile,
                                const QString &location) const
{
    // Each key is a separate rewrite: a FileError on a later key leaves the earlier ones already
    // written.
    m_file.writeString(section, logNameKey, logName);
    m_file.writeString(section, descriptionKey, description);
    m_file.writeString(section, adifFileKey, adifFile);
    m_file.writeString(section, locationKey, location);
}

LogSettings::Report LogSettings::report() const
{
    return {m_file.readString(section, reportNameKey), m_file.readString(section, reportNameMultiKey),
            m_file.readString(section, qsosPerLabelKey, qsosPerLabelDefault)};
}

void LogSettings::setReport(const Report &report) const
{
    m_file.writeString(section, reportNameKey, report.reportName);
    m_file.writeString(section, reportNameMultiKey, report.reportNameMulti);
    m_file.writeString(section, qsosPerLabelKey, report.qsosPerLabel);
}

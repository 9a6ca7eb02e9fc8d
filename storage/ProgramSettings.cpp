/*
 * Keeps the program settings in sections "Settings", "QRZ" and "LookFeel" of one ProfileFile. Each
 * accessor is a single read or write of that file.
 */
#include "storage/ProgramSettings.h"

namespace {
const QString settings = QStringLiteral("Settings");
const QString activeLogKey = QStringLiteral("Active Log");
// This constant shares its name with the qrz() member, so the members reach it as ::qrz.
const QString qrz = QStringLiteral("QRZ");
const QString userIdKey = QStringLiteral("UserID");
const QString passwordKey = QStringLiteral("Password");
const QString endpointKey = QStringLiteral("Endpoint");
const QString timeoutKey = QStringLiteral("Timeout");
const QString lookFeel = QStringLiteral("LookFeel");
const QString normalKey = QStringLiteral("NormalColor");
const QString normalFontKey = QStringLiteral("NormalFontColor");
const QString highlightKey = QStringLiteral("HighlightColor");
const QString highlightFontKey = QStringLiteral("HighlightFontColor");
// Colour keys that are missing read as these names: clWindow for backgrounds and clWindowText for
// text.
const QString backgroundDefault = QStringLiteral("clWindow");
const QString textDefault = QStringLiteral("clWindowText");
} // namespace

// With OwnerOnly, every write sets owner-only read and write permissions on the file, since it
// holds the callbook password.
ProgramSettings::ProgramSettings(const ProgramFolder &folder) : m_file(folder.file(fileName()), ProfileFile::OwnerOnly) {}

QString ProgramSettings::fileName() { return QStringLiteral("Kestrilo.ini"); }

QString ProgramSettings::activeLog() const { return m_file.readString(settings, activeLogKey); }

void ProgramSettings::setActiveLog(const QString &tableName) const { m_file.writeString(settings, activeLogKey, tableName); }

ProgramSettings::Qrz ProgramSettings::qrz() const
{
    return {m_file.readString(::qrz, userIdKey), m_file.readString(::qrz, passwordKey)};
}

// Endpoint and Timeout are only read here; no setter of this class writes them.
QString ProgramSettings::qrzEndpoint() const { return m_file.readString(::qrz, endpointKey); }

QString ProgramSettings::qrzTimeout() const { return m_file.readString(::qrz, timeoutKey); }

void ProgramSettings::setQrz(const Qrz &values) const
{
    // These are two separate rewrites: if the password write throws, the new user id is already
    // stored.
    m_file.writeString(::qrz, userIdKey, values.userId);
    m_file.writeString(::qrz, passwordKey, values.password);
}

ProgramSettings::Colours ProgramSettings::colours() const
{
    return {m_file.readString(lookFeel, normalKey, backgroundDefault), m_file.readString(lookFeel, normalFontKey, textDefault),
            m_file.readString(lookFeel, highlightKey, backgroundDefault), m_file.readString(lookFeel, highlightFontKey, textDefault)};
}

void ProgramSettings::setColours(const Colours &colours) const
{
    // The order the keys have always been written in, so a new file reads the same.
    m_file.writeString(lookFeel, highlightKey, colours.highlight);
    m_file.writeString(lookFeel, highlightFontKey, colours.highlightFont);
    // In a new file each key is appended after the section's last line, so the keys appear in the
    // order of these calls.
    m_file.writeString(lookFeel, normalKey, colours.normal);
    m_file.writeString(lookFeel, normalFontKey, colours.normalFont);
}

#pragma once

#include "storage/ProfileFile.h"
#include "storage/ProgramFolder.h"

// The program's settings file "Kestrilo.ini". It holds the callbook password, so it is
// always written readable by its owner only. Each call reads or writes the file.
class ProgramSettings
{
public:
    explicit ProgramSettings(const ProgramFolder &folder);

    static QString fileName();
    const QString &path() const { return m_file.path(); }

    // "Settings"/"Active Log": the table name of the log open when the program last closed.
    QString activeLog() const;
    void setActiveLog(const QString &tableName) const;

    struct Qrz
    {
        QString userId;
        QString password;
    };
    Qrz qrz() const;
    void setQrz(const Qrz &qrz) const;
    // Installation values of the callbook service, set by hand: the endpoint URL up to its
    // query, and the request timeout in seconds; empty when not set.
    QString qrzEndpoint() const;
    QString qrzTimeout() const;

    // The field colours of section "LookFeel", as colour text.
    struct Colours
    {
        QString normal;
        QString normalFont;
        QString highlight;
        QString highlightFont;
    };
    Colours colours() const;
    void setColours(const Colours &colours) const;

private:
    ProfileFile m_file;
};

#pragma once

#include "storage/LogSettings.h"
#include "storage/ProgramSettings.h"

#include <QStringList>

// The settings every window reads while the program runs: the current log's, the
// callbook account, the field colours, and the band and mode choices.
struct SharedSettings
{
    // The current log: the name of its table without ".db", and its run settings.
    QString edActiveFile;
    QString edReportName;
    QString edReportNameMulti;
    QString edQSOperLabel;
    QString lnUserid;
    QString lnPassword;
    QString lnNormalColor;
    QString lnNormalFontColor;
    QString lnHighColor;
    QString lnHighFontColor;
    // The lines of band.txt and mode.txt as last read: the editor's Band and Mode choices.
    QStringList bandList;
    QStringList modeList;

    void setReport(const LogSettings::Report &report)
    {
        edReportName = report.reportName;
        edReportNameMulti = report.reportNameMulti;
        edQSOperLabel = report.qsosPerLabel;
    }
    void setColours(const ProgramSettings::Colours &colours)
    {
        lnNormalColor = colours.normal;
        lnNormalFontColor = colours.normalFont;
        lnHighColor = colours.highlight;
        lnHighFontColor = colours.highlightFont;
    }
    ProgramSettings::Colours colours() const { return {lnNormalColor, lnNormalFontColor, lnHighColor, lnHighFontColor}; }
};

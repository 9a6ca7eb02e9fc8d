/*
 * Builds the column lists of three contact grids. Each entry gives a field, its header caption and
 * its width in characters, which DBGrid::columnPixelWidth turns into pixels. Each call returns its
 * own list by value.
 */
#include "widgets/ContactGrids.h"

#include "storage/Layouts.h"

namespace ContactGrids {

// Eleven columns. QSL via is named by its literal field name "Qsl_via", and Name is the widest
// column at 50 characters.
GridColumns mainListColumns()
{
    return {
        {ContactField::Call, QStringLiteral("Call"), 12},
        {ContactField::QsoDate, QStringLiteral("QSO Date"), 10},
        {ContactField::TimeOn, QStringLiteral("Time"), 8},
        {ContactField::Band, QStringLiteral("Band"), 8},
        {ContactField::Freq, QStringLiteral("Freq"), 10},
        {ContactField::Mode, QStringLiteral("Mode"), 10},
        {ContactField::QslSent, QStringLiteral("QSL Sent"), 7},
        {ContactField::QslRcvd, QStringLiteral("QSL Rcvd"), 8},
        {ContactField::Qslsdate, QStringLiteral("Sent Date"), 12},
        {QStringLiteral("Qsl_via"), QStringLiteral("QSL via"), 20},
        {ContactField::Name, QStringLiteral("Name"), 50},
    };
}

// Seven columns; the two RST columns are only three characters wide.
GridColumns selectListColumns()
{
    return {
        {ContactField::Call, QStringLiteral("Call"), 12},
        {ContactField::QsoDate, QStringLiteral("QSO Date"), 15},
        {ContactField::TimeOn, QStringLiteral("Time"), 8},
        {ContactField::Band, QStringLiteral("Band"), 8},
        {ContactField::Freq, QStringLiteral("Freq"), 10},
        {ContactField::RstRcvd, QStringLiteral("RST Rec"), 3},
        {ContactField::RstSent, QStringLiteral("RST Sent"), 3},
    };
}

// Eight columns with the date first, then time and call, unlike the other two lists.
GridColumns mergeListColumns()
{
    return {
        {ContactField::QsoDate, QStringLiteral("Date"), 15},
        {ContactField::TimeOn, QStringLiteral("Time On"), 13},
        {ContactField::Call, QStringLiteral("Call"), 12},
        {ContactField::Band, QStringLiteral("Band"), 8},
        {ContactField::Mode, QStringLiteral("Mode"), 10},
        {ContactField::Freq, QStringLiteral("Freq"), 10},
        {ContactField::QslRcvd, QStringLiteral("QSL Rcvd"), 8},
        {ContactField::QslSent, QStringLiteral("QSL Sent"), 7},
    };
}

} // namespace ContactGrids


#include "widgets/ContactGrids.h"

namespace ContactGrids {

GridColumns mainListColumns()
{
    return {
        {QStringLiteral("Call"), QStringLiteral("Call"), 12},
        {QStringLiteral("Qso_date"), QStringLiteral("QSO Date"), 10},
        {QStringLiteral("Time_on"), QStringLiteral("Time"), 8},
        {QStringLiteral("Band"), QStringLiteral("Band"), 8},
        {QStringLiteral("Freq"), QStringLiteral("Freq"), 10},
        {QStringLiteral("Mode"), QStringLiteral("Mode"), 10},
        {QStringLiteral("Qsl_sent"), QStringLiteral("QSL Sent"), 7},
        {QStringLiteral("Qsl_rcvd"), QStringLiteral("QSL Rcvd"), 8},
        {QStringLiteral("Qslsdate"), QStringLiteral("Sent Date"), 12},
        {QStringLiteral("Qsl_via"), QStringLiteral("QSL via"), 20},
        {QStringLiteral("Name"), QStringLiteral("Name"), 50},
    };
}

GridColumns selectListColumns()
{
    return {
        {QStringLiteral("Call"), QStringLiteral("Call"), 12},
        {QStringLiteral("Qso_date"), QStringLiteral("QSO Date"), 15},
        {QStringLiteral("Time_on"), QStringLiteral("Time"), 8},
        {QStringLiteral("Band"), QStringLiteral("Band"), 8},
        {QStringLiteral("Freq"), QStringLiteral("Freq"), 10},
        {QStringLiteral("Rst_rcvd"), QStringLiteral("RST Rec"), 3},
        {QStringLiteral("Rst_sent"), QStringLiteral("RST Sent"), 3},
    };
}

GridColumns mergeListColumns()
{
    return {
        {QStringLiteral("Qso_date"), QStringLiteral("Date"), 15},
        {QStringLiteral("Time_on"), QStringLiteral("Time On"), 13},
        {QStringLiteral("Call"), QStringLiteral("Call"), 12},
        {QStringLiteral("Band"), QStringLiteral("Band"), 8},
        {QStringLiteral("Mode"), QStringLiteral("Mode"), 10},
        {QStringLiteral("Freq"), QStringLiteral("Freq"), 10},
        {QStringLiteral("Qsl_rcvd"), QStringLiteral("QSL Rcvd"), 8},
        {QStringLiteral("Qsl_sent"), QStringLiteral("QSL Sent"), 7},
    };
}

} // namespace ContactGrids


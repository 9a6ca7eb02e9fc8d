#pragma once

#include "report/Record.h"
#include "report/ReportTemplate.h"

// What a preview is asked to show: a template over the records of a run, with the
// station's own data, from frame startAt of the first sheet.
struct ReportPreview
{
    const ReportTemplate &report;
    const RecordSource &records;
    Record options;
    int startAt = 1;
};

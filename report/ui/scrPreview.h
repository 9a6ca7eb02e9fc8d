#pragma once

#include "report/ReportPreview.h"

class QWidget;

// The print preview of a run: modal and maximised, printing prints, "Save PDF" writes the
// same pages to a file. Returns when the preview is closed.
void showPreview(QWidget *parent, const ReportPreview &preview);

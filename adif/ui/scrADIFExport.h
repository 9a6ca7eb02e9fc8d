#pragma once

#include "adif/AdifExport.h"
#include "app/FormBase.h"

#include <QDate>

class QPushButton;
class QProgressBar;

// Writes the open log to the day's ADIF file in the program folder.
class TfmADIFExport : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmADIFExport(TfmMain &main);

    QPushButton *btnExport = nullptr;
    QPushButton *btnClose = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    void btnExportClick();
    void btnCloseClick();

    // The day whose date names the file; today unless a test sets it.
    QDate exportDay;

private:
    AdifExport m_writer;
};

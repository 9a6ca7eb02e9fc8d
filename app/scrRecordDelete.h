#pragma once

#include "app/FormBase.h"

class QProgressBar;
class QPushButton;

// Erases every contact of the open log after a warning, showing its progress. The erase
// is one transaction: stopped midway (the program killed, the machine off) it leaves
// every contact or none.
class TfmRecordDelete : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmRecordDelete(TfmMain &main);

    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    void btnOKClick();
    void btnCancelClick();
};

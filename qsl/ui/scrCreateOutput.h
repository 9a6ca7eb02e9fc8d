#pragma once

#include "app/FormBase.h"

class QLineEdit;

// Card and label runs.
class TfmCreateOutput : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmCreateOutput(TfmMain &main);

    QLineEdit *edReportName = nullptr;
    QLineEdit *edReportNameMulti = nullptr;
    QLineEdit *edQSOperLabel = nullptr;

protected:
    void FormShow() override;
};

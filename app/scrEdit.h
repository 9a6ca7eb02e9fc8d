#pragma once

#include "app/FormBase.h"

class QComboBox;
class QPushButton;

// The contact editor.
class TfmEdit : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmEdit(TfmMain &main);

    QComboBox *fldBand = nullptr;
    QComboBox *fldMode = nullptr;
    QPushButton *btnGetQrz = nullptr;
};

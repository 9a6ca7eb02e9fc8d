#pragma once

#include "app/FormBase.h"

class QLineEdit;

// The station's options and the online-service credentials.
class TfmOptions : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmOptions(TfmMain &main);

    QLineEdit *lnUserID = nullptr;
    QLineEdit *lnPassword = nullptr;
};

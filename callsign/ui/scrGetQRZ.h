#pragma once

#include "app/FormBase.h"

class TfmGetQRZ : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmGetQRZ(TfmMain &main);
};

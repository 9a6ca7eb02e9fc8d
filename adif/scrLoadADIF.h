/*
 * A Load ADIF form: a TfmForm with only a constructor.
 */
#pragma once

#include "app/FormBase.h"

class TfmLoadADIF : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmLoadADIF(TfmMain &main);
};

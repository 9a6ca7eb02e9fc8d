/*
 * An ADIF Export form: a TfmForm with only a constructor.
 */
#pragma once

#include "app/FormBase.h"

class TfmADIFExport : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmADIFExport(TfmMain &main);
};

#pragma once

#include "app/FormBase.h"

class TfmRecordDelete : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmRecordDelete(TfmMain &main);
};

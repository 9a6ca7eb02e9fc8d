#pragma once

#include "app/FormBase.h"

class TfmMergeContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmMergeContacts(TfmMain &main);
};

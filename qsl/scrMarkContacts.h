#pragma once

#include "app/FormBase.h"

class TfmMarkContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmMarkContacts(TfmMain &main);
};

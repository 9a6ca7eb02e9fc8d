/*
 * Declares that selection form, built only from the main window, with no members.
 */
#pragma once

#include "app/FormBase.h"

class TfmSelectContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmSelectContacts(TfmMain &main);
};

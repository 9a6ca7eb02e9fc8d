#pragma once

#include "app/FormBase.h"

class DBGrid;
class QPushButton;

// A second list of the open log's contacts, in which a double click toggles the print mark.
class TfmSelectContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmSelectContacts(TfmMain &main);

    DBGrid *gdContacts = nullptr;
    QPushButton *btnMarkAll = nullptr;
    QPushButton *btnUnMarkAll = nullptr;
    QPushButton *btnMark = nullptr;
    QPushButton *btnClose = nullptr;

    void btnMarkClick();
    void gdContactsDblClick();
    void btnMarkAllClick();
    void btnUnMarkAllClick();
    void btnCloseClick();
};

#pragma once

#include "app/FormBase.h"

class DBGrid;
class QLabel;
class QPushButton;

// Copies into the open log the contacts of another log that it does not hold yet.
class TfmMergeContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmMergeContacts(TfmMain &main);

    QPushButton *btnOpen = nullptr;
    QPushButton *btnMerge = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLabel *lbRecNo = nullptr;
    DBGrid *wwDBGrid1 = nullptr;

    void btnOpenClick();
    void btnMergeClick();
    void BitBtn1Click() { close(); }

protected:
    void showEvent(QShowEvent *event) override;
};

#pragma once

#include "app/FormBase.h"

class QPushButton;
class QTableWidget;

// Lists the logs of the program folder and opens the one double-clicked.
class TfmOpenLog : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmOpenLog(TfmMain &main);

    QTableWidget *lst = nullptr;
    QPushButton *btnClose = nullptr;

    void FormActivate() override;
    void lstDblClick();
    void btnCloseClick();

private:
    int cellWidth(int row, int column) const;
    void updateToolTips();
};

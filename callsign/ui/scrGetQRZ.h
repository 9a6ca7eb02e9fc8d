#pragma once

#include "app/FormBase.h"
#include "callsign/QrzClient.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Search QRZ": looks the current contact's call up in the callbook and saves the
// station's name, address and country into the contact, or into every contact of it.
class TfmGetQRZ : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmGetQRZ(TfmMain &main);

    QLineEdit *Edit1 = nullptr;
    QPlainTextEdit *memo3 = nullptr;
    QLineEdit *fldName = nullptr;
    QLineEdit *fldEmail = nullptr;
    QLineEdit *fldCountry = nullptr;
    QLineEdit *fldGrid = nullptr;
    QPushButton *btnGetQRZ = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QLabel *lbStatus = nullptr; // what the last lookup came to, errors included

    void btnGetQRZClick();
    void btnSaveClick();
    void btnCloseClick() { close(); }

    // True while a lookup waits for the service.
    bool busy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setBusy(bool busy);
    void userEdited();

    bool m_busy = false;
    bool m_filling = false;
};

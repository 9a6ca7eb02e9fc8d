/*
 * A dialog that shows the current contact's call and looks it up with QrzClient each time it is
 * shown. It fills its fields from the station record and lets the user store name, address and
 * country into the contacts table. m_busy blocks closing, Escape, re-entry and Save while a
 * lookup's event loop runs. m_filling keeps the dialog's own field changes from counting as user
 * edits that enable Save. The lookup and save handlers run through guard.
 */
#include "callsign/ui/scrGetQRZ.h"
#include "app/scrMain.h"

#include "callsign/QrzSave.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfmGetQRZ::TfmGetQRZ(TfmMain &main) : TfmForm(main, QStringLiteral("Search QRZ"))
{
    auto *layout = new QVBoxLayout(this);

    auto *Panel1 = new QLabel(QStringLiteral("QRZ.com"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Box);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFixedSize(240, 60);
    QFont logo = Panel1->font();
    logo.setBold(true);
    logo.setPointSizeF(logo.pointSizeF() * 2);
    Panel1->setFont(logo);
    layout->addWidget(Panel1, 0, Qt::AlignHCenter);

    auto *form = new QFormLayout;
    // Edit1 is read-only but stays focusable; the other read-only fields are left out of tab
    // focus. The compare with Edit1 works because the first call assigns Edit1 before comparing.
    const auto line = [this, form](QLineEdit *&member, const char *name, const char *label, bool readOnly) {
        member = new QLineEdit(this);
        member->setObjectName(QLatin1String(name));
        member->setReadOnly(readOnly);
        if (readOnly && member != Edit1)
            member->setFocusPolicy(Qt::NoFocus);
        form->addRow(QLatin1String(label), member);
    };
    line(Edit1, "Edit1", "Call Sign:", true);
    line(fldName, "fldName", "Name:", false);
    memo3 = new QPlainTextEdit(this);
    memo3->setObjectName(QStringLiteral("memo3"));
    memo3->setTabChangesFocus(true);
    // Four address lines without a scroll bar.
    memo3->setFixedHeight(memo3->fontMetrics().lineSpacing() * 5 + 12);
    memo3->setMinimumWidth(memo3->fontMetrics().averageCharWidth() * 44);
    form->addRow(QStringLiteral("Name/Address"), memo3);
    line(fldCountry, "fldCountry", "Country", true);
    line(fldEmail, "fldEmail", "Email:", false);
    line(fldGrid, "fldGrid", "Grid", true);
    layout->addLayout(form);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);
    lbStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbStatus->setMinimumHeight(lbStatus->fontMetrics().lineSpacing() * 2);
    layout->addWidget(lbStatus);

    auto *buttons = new QHBoxLayout;
    btnGetQRZ = new QPushButton(QStringLiteral("&Get QRZ"), this);
    btnGetQRZ->setObjectName(QStringLiteral("btnGetQRZ"));
    // The button is hidden because showing the window starts the lookup, but its handler stays
    // connected.
    btnGetQRZ->setVisible(false);
    btnSave = new QPushButton(QStringLiteral("Save QRZ"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Turning auto-default off keeps Enter in a field from pressing a button.
    for (QPushButton *b : {btnGetQRZ, btnSave, btnClose})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnGetQRZ);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    connect(btnGetQRZ, &QPushButton::clicked, this, [this] { guard([this] { btnGetQRZClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { guard([this] { btnSaveClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(fldName, &QLineEdit::textEdited, this, [this] { userEdited(); });
    connect(fldEmail, &QLineEdit::textEdited, this, [this] { userEdited(); });
    // textChanged also fires on setPlainText and clear, unlike textEdited; m_filling screens those
    // out in userEdited.
    connect(memo3, &QPlainTextEdit::textChanged, this, [this] { userEdited(); });
}

void TfmGetQRZ::showEvent(QShowEvent *event)
{
    TfmForm::showEvent(event);
    // Each showing looks the current contact up, once the window has painted.
    lbStatus->clear();
    Table &contacts = fmMain().tbContacts;
    Edit1->setText(contacts.isOpen() && contacts.recNo() > 0 ? contacts.text(QStringLiteral("Call")) : QString());
    // A zero-length timer runs the lookup after showEvent returns. The check skips it if the
    // window was hidden or a lookup started in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !m_busy)
            guard([this] { btnGetQRZClick(); });
    });
}

void TfmGetQRZ::closeEvent(QCloseEvent *event)
{
    // The lookup's wait runs in this window; it ends by its timeout, not by closing.
    if (m_busy)
        event->ignore();
    else
        TfmForm::closeEvent(event);
}

// Escape comes through here, so it is held back like closing while busy.
void TfmGetQRZ::reject()
{
    if (!m_busy)
        TfmForm::reject();
}

void TfmGetQRZ::setBusy(bool busy)
{
    m_busy = busy;
    btnGetQRZ->setEnabled(!busy);
    btnClose->setEnabled(!busy);
    // Save is disabled on entering busy but not re-enabled on leaving it; only a successful lookup
    // or a user edit enables it.
    if (busy)
        btnSave->setEnabled(false);
}

void TfmGetQRZ::userEdited()
{
    if (!m_filling && !m_busy)
        btnSave->setEnabled(true);
}

void TfmGetQRZ::btnGetQRZClick()
{
    if (m_busy)
        return;
    const QString call = Edit1->text().trimmed();
    {
        // Clearing memo3 emits textChanged, which without the flag would enable Save.
        m_filling = true;
        for (QLineEdit *box : {fldName, fldCountry, fldGrid, fldEmail})
            box->clear();
        memo3->clear();
        m_filling = false;
    }
    btnSave->setEnabled(false);
    if (call.isEmpty()) {
        lbStatus->setText(QStringLiteral("There is no call sign to look up."));
        return;
    }
    lbStatus->setText(QStringLiteral("Looking up %1 ...").arg(call));
    setBusy(true);
    QrzResult result;
    try {
        // A new client is built for each lookup, so it reads the settings file fresh every time.
        QrzClient client(fmMain().programFolder().path());
        client.setCredentials(fmMain().lnUserid, fmMain().lnPassword);
        result = client.lookup(call);
    } catch (...) {
        // Busy is reset before rethrowing; otherwise the window could never close again.
        setBusy(false);
        lbStatus->clear();
        throw;
    }
    setBusy(false);
    if (!result.found) {
        lbStatus->setText(result.error.isEmpty() ? QStringLiteral("%1 was not found.").arg(call) : result.error);
        return;
    }
    const QrzStation &s = result.station;
    m_filling = true;
    memo3->setPlainText(s.address());
    fldEmail->setText(s.email);
    // Only the first name goes here; the last name reaches the contact only inside the address
    // memo.
    fldName->setText(s.fname);
    fldCountry->setText(s.country);
    m_filling = false;
    // Reports the call as the service spelled it, or the typed call when the record has none.
    lbStatus->setText(QStringLiteral("Found %1.").arg(s.call.isEmpty() ? call : s.call));
    btnSave->setEnabled(true);
}

void TfmGetQRZ::btnSaveClick()
{
    Table &contacts = fmMain().tbContacts;
    const QrzContactValues values{fldName->text(), memo3->toPlainText(), fldCountry->text()};
    // This throws when there is no current contact, so the question and the close are skipped. The
    // later call uses the current contact's Call, which the single save does not change.
    saveToCurrentContact(contacts, values);
    if (fmMain().prompts().question(this, QStringLiteral("Do you want to update all contacts for this call sign using this same address?")))
        saveToContactsOfCall(contacts, contacts.text(QStringLiteral("Call")), values);
    close();
}

#include "app/scrOptions.h"

#include <QFormLayout>
#include <QLineEdit>

TfmOptions::TfmOptions(TfmMain &main) : TfmForm(main, QStringLiteral("Options"))
{
    auto *form = new QFormLayout(this);
    lnUserID = new QLineEdit(this);
    lnUserID->setObjectName(QStringLiteral("lnUserID"));
    lnPassword = new QLineEdit(this);
    lnPassword->setObjectName(QStringLiteral("lnPassword"));
    lnPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("QRZ User ID"), lnUserID);
    form->addRow(QStringLiteral("QRZ Password"), lnPassword);
}

#include "app/scrEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>

TfmEdit::TfmEdit(TfmMain &main) : TfmForm(main, QStringLiteral("Edit Contacts"))
{
    auto *form = new QFormLayout(this);
    fldBand = new QComboBox(this);
    fldBand->setEditable(true);
    fldBand->setObjectName(QStringLiteral("fldBand"));
    fldMode = new QComboBox(this);
    fldMode->setEditable(true);
    fldMode->setObjectName(QStringLiteral("fldMode"));
    form->addRow(QStringLiteral("Band"), fldBand);
    form->addRow(QStringLiteral("Mode"), fldMode);
    btnGetQrz = new QPushButton(QStringLiteral("Get QRZ"), this);
    btnGetQrz->setObjectName(QStringLiteral("btnGetQrz"));
    btnGetQrz->setVisible(false);
    form->addRow(btnGetQrz);
}

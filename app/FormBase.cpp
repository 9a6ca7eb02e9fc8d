#include "app/FormBase.h"

#include <QEvent>
#include <QPushButton>

TfmForm::TfmForm(TfmMain &main, const QString &caption, QWidget *parent)
    : QDialog(parent ? parent : &main), m_main(main)
{
    setWindowTitle(caption);
    setObjectName(QString::fromLatin1(metaObject()->className()));
}

void TfmForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guard([this] { FormActivate(); });
}

void TfmForm::showEvent(QShowEvent *event)
{
    // Enter in a box must not run whichever button a dialog would make the default (a
    // bulk command, often); only a button the window names as its default answers Enter.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (!button->isDefault())
            button->setAutoDefault(false);
    QDialog::showEvent(event);
}

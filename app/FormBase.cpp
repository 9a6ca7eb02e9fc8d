#include "app/FormBase.h"

#include <QEvent>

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

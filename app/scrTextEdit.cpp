#include "app/scrTextEdit.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TfmTextEdit::TfmTextEdit(TfmMain &main) : TfmForm(main, QString())
{
    auto *layout = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    layout->addWidget(Memo1);
}

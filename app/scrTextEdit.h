#pragma once

#include "app/FormBase.h"

class QPlainTextEdit;

// Edits one lookup list; its caption is set when it is opened.
class TfmTextEdit : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmTextEdit(TfmMain &main);

    QPlainTextEdit *Memo1 = nullptr;
};

#pragma once

#include "app/FormBase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Edits one lookup list ("band.txt", "mode.txt"); its caption is set when it is opened.
class TfmTextEdit : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmTextEdit(TfmMain &main);

    QPlainTextEdit *reText = nullptr;
    QLineEdit *edFileName = nullptr; // invisible: the file being edited
    QPushButton *BitBtn1 = nullptr;  // Save
    QPushButton *BitBtn2 = nullptr;  // Cancel

    // Loads the list into the editor and sets the caption; throws FileError when the
    // file cannot be read, and the editor is then not to be shown.
    void loadList(const QString &fileName, const QString &caption);
    void BitBtn1Click();
    void BitBtn2Click();
};

/*
 * Declares the window that builds a log from an ADIF file, with its file, log name, description,
 * contest and call fields, a progress bar, a Create button and their handlers. It filters events
 * on its own boxes and keeps the log name whose overwrite the user confirmed, plus an importing
 * flag.
 */
#pragma once

#include "app/FormBase.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolBar;
class TCallParser;

// Creates a log from an ADIF file and makes it the open log.
class TfmLoadADIF : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmLoadADIF(TfmMain &main);
    // Defined out of line so that the unique_ptr to TCallParser is destroyed where that type is
    // complete; here it is only forward-declared.
    ~TfmLoadADIF() override;

    QToolBar *ToolBar = nullptr;
    QAction *ToolbarButton972 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLineEdit *edContest = nullptr;
    QCheckBox *cbForceContest = nullptr;
    QLineEdit *edCallUsed = nullptr;
    QLineEdit *edLocation = nullptr;
    QLineEdit *fldADIFFile = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QLineEdit *fldLogName = nullptr;
    QLineEdit *fldLogDesc = nullptr;
    QPushButton *btnCreate = nullptr;

    std::unique_ptr<TCallParser> callParser;

    void BitBtn1Click();
    void fldLogNameExit();
    void btnCreateClick();
    void ToolbarButton972Click();

    static const QString OverwriteQuestion;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setFocusColours(QLineEdit *box, bool focused);

    QString m_confirmedName; // the log name whose overwrite the user confirmed
    bool m_importing = false;
};

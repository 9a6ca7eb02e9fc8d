#pragma once

#include "app/FormBase.h"
#include "qsl/PrintRuns.h"

#include <QComboBox>

class QCheckBox;
class QProgressBar;
class QPushButton;

// A drop-down box that also takes typed text, read and set as one text like an edit box.
class TextComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TextComboBox(QWidget *parent = nullptr) : QComboBox(parent) { setEditable(true); }
    QString text() const { return currentText(); }
    void setText(const QString &text) { setEditText(text); }
};

// The card run ("Build") and the label run ("Create Labels"), with the log's choice of
// templates and of contacts per label.
class TfmCreateOutput : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmCreateOutput(TfmMain &main);

    TextComboBox *edReportName = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QProgressBar *qProgress = nullptr;
    TextComboBox *edReportNameMulti = nullptr;
    TextComboBox *edQSOperLabel = nullptr;
    QCheckBox *cbMarkContacts = nullptr;
    QPushButton *btnCreateLabels = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormShow();
    void FormCloseQuery();
    void BitBtn1Click();
    void btnCreateLabelsClick();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void searchBoxOff();
    void searchBoxBack();
    void preview(const ReportTemplate &t);
    Table &items();
};

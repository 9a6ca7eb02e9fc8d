/*
 * Lays out the Create Output window as one form with line edits for the card report name, the
 * label report name and the QSOs per label.
 */
#include "qsl/scrCreateOutput.h"

#include <QFormLayout>
#include <QLineEdit>

TfmCreateOutput::TfmCreateOutput(TfmMain &main) : TfmForm(main, QStringLiteral("Create Output"))
{
    auto *form = new QFormLayout(this);
    edReportName = new QLineEdit(this);
    edReportNameMulti = new QLineEdit(this);
    edQSOperLabel = new QLineEdit(this);
    form->addRow(QStringLiteral("Report"), edReportName);
    form->addRow(QStringLiteral("Label report"), edReportNameMulti);
    form->addRow(QStringLiteral("QSOs per label"), edQSOperLabel);
}

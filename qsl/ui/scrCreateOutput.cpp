#include "qsl/ui/scrCreateOutput.h"

#include "app/SharedSettings.h"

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

void TfmCreateOutput::FormShow()
{
    // The current log's run settings, as they stand when the window opens.
    edReportName->setText(settings().edReportName);
    edReportNameMulti->setText(settings().edReportNameMulti);
    edQSOperLabel->setText(settings().edQSOperLabel);
}

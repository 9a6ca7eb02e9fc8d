/*
 * A non-modal window with a progress bar and Export and Close buttons. Export runs a LogExport
 * over the open contact table into the day's ADIF file in the program folder. The bar is updated,
 * and pending events are handled, on each report, and the window closes at the end.
 */
#include "adif/ui/scrADIFExport.h"

#include "adif/LogExport.h"
#include "app/ProgramTables.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmADIFExport::TfmADIFExport(TfmMain &main) : TfmForm(main, QStringLiteral("ADIF Export"))
{
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setMinimumWidth(320);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    btnExport = new QPushButton(QStringLiteral("&Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // The window is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
    connect(btnExport, &QPushButton::clicked, this, [this] { guard([this] { btnExportClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guard([this] { btnCloseClick(); }); });
}

void TfmADIFExport::btnExportClick()
{
    LogExport exporter(m_writer);
    exporter.setProgress([this](const QString &caption, int position, int maximum) {
        // With an empty log the maximum is 0. Qt would then show a busy bar, so at least 1 is
        // used, which shows 0%.
        ProgressBar1->setMaximum(std::max(maximum, 1));
        ProgressBar1->setValue(position);
        // Qt replaces %p% with the percentage, giving for example "Building ADIF 40%".
        ProgressBar1->setFormat(caption + QStringLiteral("%p%"));
        QCoreApplication::processEvents();
    });
    const QDate day = exportDay.isValid() ? exportDay : QDate::currentDate();
    exporter.run(tables().tbContacts, programFolder().file(LogExport::defaultFileName(day)));
    // This is reached only when run() returns; an error thrown by run() leaves the window open.
    close();
}

void TfmADIFExport::btnCloseClick() { close(); }

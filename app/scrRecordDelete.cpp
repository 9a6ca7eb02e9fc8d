/*
 * Shows a warning and, on confirmation, deletes every contact of the open log one record at a time
 * inside a single bulk transaction while advancing a progress bar. Each button runs its handler
 * under guard and then closes the window with its result. A declined warning, an empty log or an
 * error therefore still ends the dialog.
 */
#include "app/scrRecordDelete.h"

#include "app/Prompts.h"
#include "app/scrMain.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmRecordDelete::TfmRecordDelete(TfmMain &main) : TfmForm(main, QStringLiteral("Erase Contact Data"))
{
    resize(447, 124);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *upper = new QFrame(this);
    upper->setFrameShape(QFrame::StyledPanel);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(16, 8, 16, 8);
    upperLayout->addWidget(new QLabel(QStringLiteral("Erases every contact of the open log."), upper));
    ProgressBar = new QProgressBar(upper);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    upperLayout->addWidget(ProgressBar);
    layout->addWidget(upper, 1);

    auto *lower = new QFrame(this);
    lower->setFixedHeight(41);
    auto *lowerLayout = new QHBoxLayout(lower);
    lowerLayout->setContentsMargins(8, 4, 8, 4);
    // Plain buttons, not a button box: a button box makes OK the default, and Enter would
    // start erasing the log.
    btnOK = new QPushButton(QStringLiteral("OK"), lower);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), lower);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lowerLayout->addStretch(1);
    lowerLayout->addWidget(btnOK);
    lowerLayout->addWidget(btnCancel);
    lowerLayout->addStretch(1);
    layout->addWidget(lower);

    // done runs even when the handler returned early or guard reported an exception.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        guard([this] { btnOKClick(); });
        done(QDialog::Accepted);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        guard([this] { btnCancelClick(); });
        done(QDialog::Rejected);
    });
}

void TfmRecordDelete::btnOKClick()
{
    const QString warning = QStringLiteral("You are about to delete all of the  \n\r"
                                           "Contact records\n\r"
                                           "\n\r"
                                           "Once this has been completed you WILL NOT\n\r"
                                           "be able to recover the data.");
    if (!fmMain().prompts().confirm(this, QStringLiteral("Warning"), warning, true))
        return;
    Table &contacts = fmMain().tbContacts;
    contacts.first(); // with no log open, the store's error stops the erase here
    // Counted after first(), so the loop below runs exactly this many deletions.
    const int count = contacts.recordCount();
    if (count == 0)
        return;
    // The range follows the record count, so the bar's value is the number of records already
    // deleted.
    ProgressBar->setRange(0, count);
    BulkTransaction transaction(contacts);
    // Both are held until the function returns. commit comes only after the last delete, so an
    // exception in the loop skips it.
    ControlsDisabled quiet(contacts);
    for (int v = 0; v < count; ++v) {
        ProgressBar->setValue(v);
        // Repainting for every contact would cost more than the deletion on a big log.
        if (v % 256 == 0)
            ProgressBar->repaint();
        // Each pass deletes the record the table is positioned on.
        contacts.deleteRecord();
    }
    transaction.commit();
}

// Nothing to undo here; the Cancel connection closes the window with Rejected.
void TfmRecordDelete::btnCancelClick()
{
}

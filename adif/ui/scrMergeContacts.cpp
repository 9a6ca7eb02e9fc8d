/*
 * Builds the non-modal Merge Contacts window: a row of Open, Merge and Close buttons with a
 * progress label, above a read-only grid on the main window's contacts data source. Open picks a
 * .db file from the program folder and opens it as tbFromContacts. Merge then runs LogMerge from
 * tbFromContacts into tbContacts and updates the label as records go by. Merge is switched off
 * each time the window is shown and at each new Open, until a source has opened.
 */
#include "adif/ui/scrMergeContacts.h"
#include "app/scrMain.h"

#include "adif/LogMerge.h"
#include "widgets/ContactGrids.h"
#include "widgets/DBGrid.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmMergeContacts::TfmMergeContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Merge Contacts"))
{
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // Makes one top-row button; auto-default off keeps Enter in the window from pressing it.
    const auto button = [this, top](QPushButton *&member, const char *name, const QString &caption) {
        member = new QPushButton(caption, this);
        member->setObjectName(QLatin1String(name));
        member->setAutoDefault(false);
        top->addWidget(member);
    };
    button(btnOpen, "btnOpen", QStringLiteral("Open"));
    button(btnMerge, "btnMerge", QStringLiteral("Merge"));
    button(BitBtn1, "BitBtn1", QStringLiteral("Close"));
    top->addSpacing(12);
    lbRecNo = new QLabel(this);
    lbRecNo->setObjectName(QStringLiteral("lbRecNo"));
    // Room for the longest progress text, so the label never pushes the buttons.
    lbRecNo->setMinimumWidth(lbRecNo->fontMetrics().horizontalAdvance(LogMerge::progressText(9999999, 9999999)) + 8);
    top->addWidget(lbRecNo, 1);
    layout->addLayout(top);

    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setColumns(ContactGrids::mergeListColumns());
    wwDBGrid1->setReadOnly(true);
    wwDBGrid1->setDataSource(main.dsContacts);
    layout->addWidget(wwDBGrid1, 1);
    resize(840, 460); // every column without a scroll bar

    // Open and Merge run under guard, so an error they raise is shown and the handler stops there;
    // Close has nothing to guard.
    connect(btnOpen, &QPushButton::clicked, this, [this] { guard([this] { btnOpenClick(); }); });
    connect(btnMerge, &QPushButton::clicked, this, [this] { guard([this] { btnMergeClick(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfmMergeContacts::showEvent(QShowEvent *event)
{
    TfmForm::showEvent(event);
    // Each showing starts with Merge off, so only a successful Open in this showing turns it on.
    btnMerge->setEnabled(false);
}

void TfmMergeContacts::btnOpenClick()
{
    const QString file = fmMain().prompts().openFileName(this, QStringLiteral("Open"), fmMain().programFolder().path(),
                                                         QStringLiteral("Logbook Files (*.db)"));
    if (file.isEmpty())
        return;
    btnMerge->setEnabled(false);
    // A file that is not a log is refused here with the store's reason, and Merge stays off.
    LogMerge::openSource(fmMain().tbFromContacts, QFileInfo(file).absoluteFilePath());
    btnMerge->setEnabled(true);
}

void TfmMergeContacts::btnMergeClick()
{
    LogMerge merge;
    merge.setProgress([this](int recNo, int count) {
        lbRecNo->setText(LogMerge::progressText(recNo, count));
        // repaint paints the label at once rather than scheduling it, so each count shows while
        // run is still working.
        lbRecNo->repaint();
    });
    merge.run(fmMain().tbFromContacts, fmMain().tbContacts);
}

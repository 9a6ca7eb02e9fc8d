/*
 * Builds the output window, which has a card run with a progress bar, a label run with a
 * contacts-per-label count and a mark-as-sent choice, and Close. On show, both template choosers
 * are refilled from the template table and the last choices are taken from the main window. On
 * close, the choices are written to the active log's ini file and back to the main window. Each
 * run first disables the main search box and resets its Call filter, then runs through PrintRuns
 * with hooks for progress, warnings, previews and the printed question. A refusal is shown as a
 * warning, and afterwards the search box is restored.
 */
#include "qsl/ui/scrCreateOutput.h"

#include "app/Prompts.h"
#include "report/ReportPreview.h"
#include "report/TemplateStore.h"
#include "storage/ProfileFile.h"
#include "widgets/DBGrid.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The ini section under which FormCloseQuery stores the three choices.
const QString settingsSection = QStringLiteral("Settings");
}

TfmCreateOutput::TfmCreateOutput(TfmMain &main) : TfmForm(main, QStringLiteral("Create Output"))
{
    resize(367, 460);
    auto *layout = new QVBoxLayout(this);

    auto *reports = new QGroupBox(QStringLiteral(" Create Reports"), this);
    reports->setObjectName(QStringLiteral("GroupBox1"));
    auto *reportsLayout = new QVBoxLayout(reports);
    reportsLayout->addWidget(new QLabel(QStringLiteral("Select a Report"), reports));
    edReportName = new TextComboBox(reports);
    edReportName->setObjectName(QStringLiteral("edReportName"));
    reportsLayout->addWidget(edReportName);
    BitBtn1 = new QPushButton(QStringLiteral("Build"), reports);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    reportsLayout->addWidget(BitBtn1);
    qProgress = new QProgressBar(reports);
    qProgress->setObjectName(QStringLiteral("qProgress"));
    // Starts at 0 to 100; the card run's progress hook replaces the range with the run's own
    // maximum.
    qProgress->setRange(0, 100);
    qProgress->setValue(0);
    qProgress->setTextVisible(false);
    qProgress->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: 1px solid gray; }"
                                            "QProgressBar::chunk { background: lime; }"));
    reportsLayout->addWidget(qProgress);
    layout->addWidget(reports);

    auto *labels = new QGroupBox(QStringLiteral("Multiple Q's per label "), this);
    labels->setObjectName(QStringLiteral("GroupBox2"));
    auto *labelsLayout = new QVBoxLayout(labels);
    labelsLayout->addWidget(new QLabel(QStringLiteral("QSL Cards, or Labels:"), labels));
    edReportNameMulti = new TextComboBox(labels);
    edReportNameMulti->setObjectName(QStringLiteral("edReportNameMulti"));
    labelsLayout->addWidget(edReportNameMulti);
    auto *perLabel = new QHBoxLayout;
    perLabel->addWidget(new QLabel(QStringLiteral("QSO's per Label:"), labels));
    edQSOperLabel = new TextComboBox(labels);
    edQSOperLabel->setObjectName(QStringLiteral("edQSOperLabel"));
    // Offers 1 to 9, but the box is editable, so other text can still be typed and is passed on as
    // it stands.
    for (int n = 1; n <= 9; ++n)
        edQSOperLabel->addItem(QString::number(n));
    perLabel->addWidget(edQSOperLabel);
    perLabel->addStretch();
    labelsLayout->addLayout(perLabel);
    cbMarkContacts = new QCheckBox(QStringLiteral("Mark Contacts as being Sent"), labels);
    cbMarkContacts->setObjectName(QStringLiteral("cbMarkContacts"));
    labelsLayout->addWidget(cbMarkContacts);
    btnCreateLabels = new QPushButton(QStringLiteral("Create Labels"), labels);
    btnCreateLabels->setObjectName(QStringLiteral("btnCreateLabels"));
    labelsLayout->addWidget(btnCreateLabels);
    layout->addWidget(labels);

    BitBtn2 = new QPushButton(QStringLiteral("Close"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    layout->addWidget(BitBtn2);
    // Centres the window on the primary screen's available area; the move is skipped when no
    // primary screen is reported.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Every button runs its handler inside guard, as show and close handling also do.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(btnCreateLabels, &QPushButton::clicked, this, [this] { guard([this] { btnCreateLabelsClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

void TfmCreateOutput::showEvent(QShowEvent *event)
{
    // Base show handling comes first, then FormShow fills the controls.
    TfmForm::showEvent(event);
    guard([this] { FormShow(); });
}

// The close box, Escape and "Close" all end here (a dialog's close is a reject): the
// window always closes, its values kept first.
void TfmCreateOutput::reject()
{
    // The texts are stored while the controls still hold them, before the base reject closes the
    // window.
    guard([this] { FormCloseQuery(); });
    TfmForm::reject();
}

void TfmCreateOutput::FormShow()
{
    TfmMain &m = fmMain();
    // The choosers list what is stored now.
    const QStringList names = TemplateStore::names(items());
    for (TextComboBox *box : {edReportName, edReportNameMulti}) {
        // Blocking signals keeps the clear and refill from raising the box's change signals.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
    }
    // setText sets the edit text, so a stored name that is no longer in the list still shows as
    // typed.
    edReportName->setText(m.edReportName);
    edReportNameMulti->setText(m.edReportNameMulti);
    edQSOperLabel->setText(m.edQSOperLabel);
    // The mark box is checked again on every show, whatever it held at the last close.
    cbMarkContacts->setChecked(true);
}

Table &TfmCreateOutput::items()
{
    // The template table is opened by the first window that needs it.
    Table &t = fmMain().tblItem;
    // Only the first call opens the table, using the program folder as its database name; later
    // calls return the same open table.
    if (!t.isOpen()) {
        t.setDatabaseName(fmMain().programFolder());
        t.open();
    }
    return t;
}

void TfmCreateOutput::FormCloseQuery()
{
    TfmMain &m = fmMain();
    // The path is the program folder, the active file name and ".ini" joined as they are, with no
    // separator added between them.
    const ProfileFile log(m.programFolder() + m.edActiveFile + QStringLiteral(".ini"));
    log.writeString(settingsSection, QStringLiteral("Report Name"), edReportName->text());
    log.writeString(settingsSection, QStringLiteral("Report Name Multi"), edReportNameMulti->text());
    log.writeString(settingsSection, QStringLiteral("QSOsperLabel"), edQSOperLabel->text());
    // The main window keeps the same values, and FormShow reads them back on the next show.
    m.edReportName = edReportName->text();
    m.edReportNameMulti = edReportNameMulti->text();
    m.edQSOperLabel = edQSOperLabel->text();
}

void TfmCreateOutput::BitBtn2Click()
{
    close();
}

void TfmCreateOutput::searchBoxOff()
{
    TfmMain &m = fmMain();
    // Disables the main filter edit and sets the contacts table's Call filter to an empty text
    // while a run walks the table.
    m.DynFilterEdit1->setEnabled(false);
    if (m.tbContacts.isOpen())
        m.tbContacts.setContainsFilter(QStringLiteral("Call"), QString());
}

void TfmCreateOutput::searchBoxBack()
{
    TfmMain &m = fmMain();
    // Re-enables the grid and the filter edit, empties the edit and repaints it at once.
    m.dbgContacts->setEnabled(true);
    m.DynFilterEdit1->setEnabled(true);
    m.DynFilterEdit1->clear();
    m.DynFilterEdit1->repaint();
    // Empty text: the restriction is attached and on, and shows every contact.
    if (m.tbContacts.isOpen())
        m.tbContacts.setContainsFilter(QStringLiteral("Call"), m.DynFilterEdit1->text(), Qt::CaseInsensitive);
}

void TfmCreateOutput::preview(const ReportTemplate &t)
{
    TfmMain &m = fmMain();
    // PrintRuns::queueOf picks the card queue or the label queue to match the template. The
    // options come from the options table only when it is open; otherwise they are an empty
    // record. The preview starts at frame 1.
    const PrintRuns::TableRecords records(PrintRuns::queueOf(t, m.tbPrintQue, m.tbPrintQueMulti));
    const Record options = m.tbOptions.isOpen() ? PrintRuns::optionsRecord(m.tbOptions) : Record();
    m.prompts().previewReport(this, ReportPreview{t, records, options, 1});
}

void TfmCreateOutput::BitBtn1Click()
{
    TfmMain &m = fmMain();
    searchBoxOff();
    PrintRuns::CardRunHooks hooks;
    hooks.progress = [this](int position, int maximum) {
        // The bar's range follows the run's maximum, clamped to at least 1 so that a zero maximum
        // still gives a usable range; repaint draws each step at once.
        if (qProgress->maximum() != maximum)
            qProgress->setRange(0, std::max(maximum, 1));
        qProgress->setValue(position);
        qProgress->repaint();
    };
    // These hooks capture m by reference and are only called during the run below.
    hooks.noContacts = [&] { m.prompts().warning(this, PrintRuns::noContactsText()); };
    hooks.preview = [this](const ReportTemplate &t) { preview(t); };
    hooks.printedCorrectly = [&] { return m.prompts().question(this, PrintRuns::cardsPrintedQuestion()); };
    // Only RunRefused is caught here, and its message is shown as a warning; searchBoxBack follows
    // either way out of that catch.
    try {
        // The card run takes the contacts, the card queue, the template table, the chosen template
        // name, the hooks and today's date.
        PrintRuns::cardRun(m.tbContacts, m.tbPrintQue, items(), edReportName->text(), hooks, QDate::currentDate());
    } catch (const PrintRuns::RunRefused &e) {
        m.prompts().warning(this, e.message());
    }
    searchBoxBack();
}

void TfmCreateOutput::btnCreateLabelsClick()
{
    TfmMain &m = fmMain();
    searchBoxOff();
    PrintRuns::LabelRunHooks hooks;
    hooks.noContacts = [&] { m.prompts().warning(this, PrintRuns::noContactsText()); };
    hooks.preview = [this](const ReportTemplate &t) { preview(t); };
    try {
        // The label run also takes the contacts-per-label text as typed and whether to mark the
        // contacts as sent.
        PrintRuns::labelRun(m.tbContacts, m.tbPrintQueMulti, items(), edReportNameMulti->text(), edQSOperLabel->text(),
                            cbMarkContacts->isChecked(), hooks, QDate::currentDate());
    } catch (const PrintRuns::RunRefused &e) {
        m.prompts().warning(this, e.message());
    }
    searchBoxBack();
}

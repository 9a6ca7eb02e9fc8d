/*
 * Builds the main window: a read-only, multi-select grid of the open log's contacts with a
 * toolbar, menus, a popup menu and a status line, plus the tables and data sources the other
 * windows reach through it. The constructor names the tables and builds the widgets, then
 * FormCreate reads the program and log settings, points the five data tables at the program folder
 * and opens them. createWindows makes the child windows that most commands open, so it must run
 * before those commands. Every toolbar and menu command runs inside guard; activation re-reads the
 * band and mode lists, and closing saves the active log name and quits.
 */
#include "app/scrMain.h"

#include "adif/ui/scrADIFExport.h"
#include "adif/ui/scrLoadADIF.h"
#include "adif/ui/scrMergeContacts.h"
#include "app/LogOpening.h"
#include "app/Prompts.h"
#include "app/scrAbout.h"
#include "app/scrEdit.h"
#include "app/scrOpenLog.h"
#include "app/scrOptions.h"
#include "app/scrRecordDelete.h"
#include "app/scrTextEdit.h"
#include "callsign/CallParser.h"
#include "callsign/CountryUpdate.h"
#include "callsign/ui/scrGetQRZ.h"
#include "qsl/QslColours.h"
#include "qsl/QslMarking.h"
#include "qsl/ui/scrCreateOutput.h"
#include "qsl/ui/scrMarkContacts.h"
#include "qsl/ui/scrSelectContacts.h"
#include "report/ui/scrReportExplorer.h"
#include "storage/Layouts.h"
#include "storage/LookupList.h"
#include "storage/LogSettings.h"
#include "storage/ProgramSettings.h"
#include "storage/TableNames.h"
#include "widgets/ContactGrids.h"
#include "widgets/DBGrid.h"
#include "widgets/DataSource.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

TfmMain::TfmMain(Prompts &prompts, const QString &programFolder, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Kestrilo"));
    tbContacts.setObjectName(QStringLiteral("tbContacts"));
    // Both contact tables get the same field objects, so a table opened from another log has the
    // same columns as the main one.
    tbContacts.setFieldDefs(Layouts::contactFieldObjects());
    tbFromContacts.setFieldDefs(Layouts::contactFieldObjects());
    // These tables have fixed file names; only the contacts table takes its name from the
    // settings, in FormCreate.
    tbOptions.setTableName(QStringLiteral("Options.db"));
    tbPrintQue.setTableName(QStringLiteral("PrintQue.DB"));
    tbPrintQueMulti.setTableName(QStringLiteral("PrintQueMulti.DB"));
    tblFolder.setTableName(QStringLiteral("rbFolder.db"));
    tblItem.setTableName(QStringLiteral("rbItem.DB"));
    tblTable.setTableName(QStringLiteral("rbTable.db"));
    tblField.setTableName(QStringLiteral("rbField.db"));
    tbJoin.setTableName(QStringLiteral("rbJoin.DB"));
    // The widgets must exist before FormCreate, which fills wwKeyCombo1 through fillOrderSelector.
    buildWindow();
    FormCreate();
}

TfmMain::~TfmMain() = default;

// ---- layout ----

void TfmMain::buildWindow()
{
    move(261, 179);
    resize(847, 525);

    ToolBar = new QToolBar(QStringLiteral("ToolBar"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setFixedHeight(44);
    addToolBar(ToolBar);
    struct Button
    {
        const char *name;
        const char *hint;
        QStyle::StandardPixmap icon;
        void (TfmMain::*handler)();
    };
    // Each entry gives object name, tool tip, standard icon and handler; the order here is the
    // order on the toolbar.
    const Button buttons[] = {
        {"ToolbarButton971", "Close and exit program", QStyle::SP_DialogCloseButton, &TfmMain::ToolbarButton971Click},
        {"btnOptions", "Edit system options", QStyle::SP_FileDialogDetailedView, &TfmMain::btnOptionsClick},
        {"btnEdit", "Edit current contact", QStyle::SP_FileDialogContentsView, &TfmMain::btnEditClick},
        {"btnImport", "Import ADIF data", QStyle::SP_DialogOpenButton, &TfmMain::btnImportClick},
        {"btnSelect", "Select Contacts for printing", QStyle::SP_DialogApplyButton, &TfmMain::btnSelectClick},
        {"btnReportManager", "Report Manager", QStyle::SP_FileDialogListView, &TfmMain::btnReportManagerClick},
        {"btnHelp", "", QStyle::SP_DialogHelpButton, &TfmMain::btnHelpClick},
    };
    for (const Button &b : buttons) {
        // The buttons carry icons only; the hint text goes in the tool tip.
        QAction *a = ToolBar->addAction(style()->standardIcon(b.icon), QString());
        a->setObjectName(QString::fromLatin1(b.name));
        a->setToolTip(QString::fromLatin1(b.hint));
        if (QWidget *w = ToolBar->widgetForAction(a))
            w->setFixedSize(40, 40);
        // The member pointer is copied into the lambda, because b does not outlive the loop.
        const auto handler = b.handler;
        connect(a, &QAction::triggered, this, [this, handler] { guard([&] { (this->*handler)(); }); });
    }
    auto space = [this](int width) {
        auto *spacer = new QWidget(ToolBar);
        spacer->setFixedWidth(width);
        ToolBar->addWidget(spacer);
    };
    // Spacers are plain fixed-width widgets, 80 pixels here and 27 between the two labelled
    // controls.
    space(80);

    auto labelled = [this](const QString &caption, QWidget *control) {
        auto *box = new QWidget(ToolBar);
        // The box is sized from the control's width plus the 4-pixel margins on each side, so the
        // control's fixed width must be set before this call.
        box->setFixedWidth(control->width() + 8);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(0);
        layout->addWidget(new QLabel(caption, box));
        layout->addWidget(control);
        ToolBar->addWidget(box);
    };
    DynFilterEdit1 = new QLineEdit(this);
    DynFilterEdit1->setObjectName(QStringLiteral("DynFilterEdit1"));
    DynFilterEdit1->setFixedWidth(77);
    labelled(QStringLiteral("Search:"), DynFilterEdit1);
    space(27);
    wwKeyCombo1 = new QComboBox(this);
    wwKeyCombo1->setObjectName(QStringLiteral("wwKeyCombo1"));
    wwKeyCombo1->setFixedWidth(121);
    wwKeyCombo1->setMaxVisibleItems(8);
    labelled(QStringLiteral("Index (order);"), wwKeyCombo1);

    // textEdited fires only on user edits, not on setText, so the upper-casing cannot call itself
    // again.
    connect(DynFilterEdit1, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Letters become capitals as they are typed.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText puts the cursor at the end, so the position is saved and restored to keep
            // typing in place.
            const int pos = DynFilterEdit1->cursorPosition();
            DynFilterEdit1->setText(upper);
            DynFilterEdit1->setCursorPosition(pos);
        }
    });
    // textChanged also fires for the upper-cased text, so the filter is applied again with
    // capitals; it ignores case, so the result is the same.
    connect(DynFilterEdit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        guard([&] { DynFilterEdit1Change(text); });
    });
    // activated fires only on a user choice, not when fillOrderSelector changes the selection.
    connect(wwKeyCombo1, &QComboBox::activated, this, [this](int index) { guard([&] { wwKeyCombo1Change(index); }); });

    dsContacts = new DataSource(&tbContacts, this);
    dsFromContacts = new DataSource(&tbFromContacts, this);
    dsOptions = new DataSource(&tbOptions, this);
    dsPrintQue = new DataSource(&tbPrintQue, this);
    dsPrintQueMulti = new DataSource(&tbPrintQueMulti, this);
    // Errors from any of the five data sources are shown through the shared prompts with this
    // window as parent.
    for (DataSource *ds : {dsContacts, dsFromContacts, dsOptions, dsPrintQue, dsPrintQueMulti})
        connect(ds, &DataSource::errorOccurred, this, [this](const QString &message) { m_prompts.showError(this, message); });

    dbgContacts = new DBGrid(this);
    dbgContacts->setObjectName(QStringLiteral("dbgContacts"));
    dbgContacts->setColumns(ContactGrids::mainListColumns());
    dbgContacts->setReadOnly(true);
    dbgContacts->setMultiSelect(true);
    // The row colour comes from the contact's PrintQsl and QslSent values.
    dbgContacts->setRowColour([](const GridRow &row) {
        return QslColours::mainList(row.value(ContactField::PrintQsl), row.value(ContactField::QslSent));
    });
    dbgContacts->setDataSource(dsContacts);
    connect(dbgContacts, &QAbstractItemView::doubleClicked, this, [this] { guard([this] { dbgContactsDblClick(); }); });
    setCentralWidget(dbgContacts);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar1->addWidget(StatusPanel, 1);
    setStatusBar(StatusBar1);

    buildMenus();
    // Whenever the contacts table resets its layout, the order selector is rebuilt from its
    // indexes.
    connect(&tbContacts, &Table::layoutReset, this, &TfmMain::fillOrderSelector);
}

void TfmMain::buildMenus()
{
    // The helper returns the action so callers can keep it, as the hidden menu item and the popup
    // entries are kept.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, void (TfmMain::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, handler] { guard([&] { (this->*handler)(); }); });
        return a;
    };
    QMenu *file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    item(file, "OpenLogFile2", QStringLiteral("Open Log File"), &TfmMain::OpenLogFile2Click);
    item(file, "ImportADIFFile1", QStringLiteral("Import ADIF File"), &TfmMain::ImportADIFFile1Click);
    item(file, "mnMregeContacts", QStringLiteral("Merge Contacts"), &TfmMain::mnMregeContactsClick);
    file->addSeparator();
    item(file, "ExporttoADIF1", QStringLiteral("Export to ADIF"), &TfmMain::ExporttoADIF1Click);
    item(file, "mnConfiguration", QStringLiteral("Configuration"), &TfmMain::mnConfigurationClick);
    QMenu *lookup = file->addMenu(QStringLiteral("Update Lookup Tables"));
    lookup->setObjectName(QStringLiteral("UpdateLookupTables1"));
    item(lookup, "BandTable1", QStringLiteral("Band Table"), &TfmMain::BandTable1Click);
    item(lookup, "ModeTable1", QStringLiteral("Mode Table"), &TfmMain::ModeTable1Click);
    item(file, "Indexcurrenttable1", QStringLiteral("Index current table"), &TfmMain::Indexcurrenttable1Click);
    item(file, "mnEraseContacts", QStringLiteral("Erase All Contacts..."), &TfmMain::mnEraseContactsClick);
    file->addSeparator();
    item(file, "mnClose", QStringLiteral("Close"), &TfmMain::mnCloseClick);
    OpenLogFile1 = item(file, "OpenLogFile1", QStringLiteral("Old Not Used Open Log File"), &TfmMain::OpenLogFile1Click);
    // Hidden and disabled, so the menu never offers it.
    OpenLogFile1->setVisible(false);
    OpenLogFile1->setEnabled(false);
    item(file, "UpdateCountry1", QStringLiteral("Update Country"), &TfmMain::UpdateCountry1Click);
    item(file, "Fixer1", QStringLiteral("Fixer"), &TfmMain::Fixer1Click);

    QMenu *view = menuBar()->addMenu(QStringLiteral("View"));
    view->setObjectName(QStringLiteral("View1"));
    item(view, "mnEditRecord", QStringLiteral("Edit Record"), &TfmMain::mnEditRecordClick);
    item(view, "MarkContacts1", QStringLiteral("Mark Contacts"), &TfmMain::MarkContacts1Click);

    QMenu *reports = menuBar()->addMenu(QStringLiteral("Reports"));
    reports->setObjectName(QStringLiteral("Reports1"));
    item(reports, "CreateOutput1", QStringLiteral("Create Output"), &TfmMain::CreateOutput1Click);
    item(reports, "ReportManager1", QStringLiteral("Report Manager"), &TfmMain::ReportManager1Click);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help1"));
    item(help, "ViewRUVOradoviManual1", QStringLiteral("View Pellarin Manual"), &TfmMain::ViewRUVOradoviManual1Click);
    item(help, "ReportBuilderUsersGuideakaReportManager1", QStringLiteral("Report Builder Users Guide (aka Report Manager)"),
         &TfmMain::ReportBuilderUsersGuideakaReportManager1Click);
    help->addSeparator();
    item(help, "About1", QStringLiteral("About"), &TfmMain::About1Click);

    // The popup menu belongs to the whole window; its keys work wherever the focus is.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    mnMarkContact = item(PopupMenu1, "MarkContact1", QStringLiteral("Mark Contact"), &TfmMain::MarkContact1Click);
    mnMarkBureau = item(PopupMenu1, "MarkasSenttoBureau1", QStringLiteral("Mark as sent to Bureau"), &TfmMain::MarkasSenttoBureau1Click);
    mnMarkNotSent = item(PopupMenu1, "MarkasnotSent1", QStringLiteral("Mark as not Sent"), &TfmMain::MarkasnotSent1Click);
    Search1 = item(PopupMenu1, "Search1", QStringLiteral("Search"), &TfmMain::Search1Click);
    // F4, F5, F6 and F3 drive the popup's four commands.
    const std::pair<QAction *, Qt::Key> keys[] = {
        {mnMarkContact, Qt::Key_F4}, {mnMarkBureau, Qt::Key_F5}, {mnMarkNotSent, Qt::Key_F6}, {Search1, Qt::Key_F3}};
    for (const auto &[action, key] : keys) {
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the actions to the window with WindowShortcut makes the keys work without the
        // popup ever being shown.
        addAction(action);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A request from the window gives a position in window coordinates.
        PopupMenu1->popup(mapToGlobal(pos));
    });
    dbgContacts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(dbgContacts, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A request from the grid gives a position in its viewport, so it is mapped from there.
        PopupMenu1->popup(dbgContacts->viewport()->mapToGlobal(pos));
    });
}

void TfmMain::createWindows()
{
    // Each child window takes this window; commands that open them need these pointers set.
    fmEdit = new TfmEdit(*this);
    fmRecordDelete = new TfmRecordDelete(*this);
    fmOptions = new TfmOptions(*this);
    fmLoadADIF = new TfmLoadADIF(*this);
    fmSelectContacts = new TfmSelectContacts(*this);
    fmMarkContacts = new TfmMarkContacts(*this);
    fmCreateOutput = new TfmCreateOutput(*this);
    fmAbout = new TfmAbout(*this);
    fmMergeContacts = new TfmMergeContacts(*this);
    fmGetQRZ = new TfmGetQRZ(*this);
    fmOpenLog = new TfmOpenLog(*this);
    fmTextEdit = new TfmTextEdit(*this);
    fmADIFExport = new TfmADIFExport(*this);
}

// ---- life cycle ----

void TfmMain::bindTableToFolder(Table &table)
{
    // The table's database name is the program folder, so table names resolve there.
    table.setDatabaseName(m_programFolder.path());
}

void TfmMain::openAtStart(Table &table, bool exclusive)
{
    // A table that fails to open is reported and stays closed; the rest of the start goes on.
    guard([&] {
        // Only the print queue is opened exclusively.
        if (exclusive)
            table.openExclusive();
        else
            table.open();
    });
}

void TfmMain::FormCreate()
{
    // The program settings give the active log's table name, the callbook user and password, and
    // the colours.
    const ProgramSettings ini(m_programFolder);
    tbContacts.setTableName(ini.activeLog());
    const ProgramSettings::Qrz qrz = ini.qrz();
    lnUserid = qrz.userId;
    lnPassword = qrz.password;
    setColours(ini.colours());

    // The log name is derived from the table name and selects that log's own settings.
    edActiveFile = TableNames::logNameOfTable(tbContacts.tableName());
    const LogSettings log(m_programFolder, edActiveFile);
    const QString description = log.description();
    // An empty log description falls back to the log name.
    setStatusText(description.isEmpty() ? log.logName() : description);
    setReport(log.report());

    // All five tables are closed before their folder is set and they are opened again.
    for (Table *t : {&tbContacts, &tbFromContacts, &tbOptions, &tbPrintQue, &tbPrintQueMulti})
        t->close();
    for (Table *t : {&tbContacts, &tbFromContacts, &tbOptions, &tbPrintQue, &tbPrintQueMulti})
        bindTableToFolder(*t);

    // The contacts table opens only when a name is set and its file exists; otherwise it stays
    // closed and the list is empty.
    if (!tbContacts.tableName().isEmpty() && tbContacts.exists())
        guard([this] { openCurrentLog(*this); });
    openAtStart(tbPrintQue, true);
    openAtStart(tbPrintQueMulti, false);
    openAtStart(tbOptions, false);
    // The call parser works from the program folder and reads prefix.lst.
    callParser = std::make_unique<TCallParser>(m_programFolder.path());
    callParser->setPrefixFile(QStringLiteral("prefix.lst"));
    // Runs last so the selector reflects whether the log opened.
    fillOrderSelector();
}

void TfmMain::FormActivate()
{
    // The version in the title comes from programversion.
    setWindowTitle(QStringLiteral("Kestrilo - Version ") + programversion);
    // Bare names: the program runs in its program folder. The editor shows them when opened.
    bandList = readLookupList(QStringLiteral("band.txt"));
    modeList = readLookupList(QStringLiteral("mode.txt"));
}

void TfmMain::FormCloseQuery()
{
    // Stores the contacts table name as the log to open at the next start.
    ProgramSettings(m_programFolder).setActiveLog(tbContacts.tableName());
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // The close is always allowed; a settings file that cannot be written is reported first.
    guard([this] { FormCloseQuery(); });
    event->accept();
    QMainWindow::closeEvent(event);
    // Closing this window quits the whole application, whatever other windows are open.
    qApp->quit();
}

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (!isActiveWindow()) {
            // Leaving for another program: coming back from there is no activation of ours.
            m_cameFromOtherProgram = QApplication::activeWindow() == nullptr;
            return;
        }
        // FormActivate therefore runs only when the activation comes back from another window of
        // this program, such as a closed dialog.
        if (m_cameFromOtherProgram) {
            m_cameFromOtherProgram = false;
            return;
        }
        guard([this] { FormActivate(); });
    }
}

// ---- the list ----

void TfmMain::fillOrderSelector()
{
    // The blocker keeps clearing and refilling the combo from emitting its signals.
    const QSignalBlocker block(wwKeyCombo1);
    wwKeyCombo1->clear();
    // With the table closed the selector is left empty.
    if (!tbContacts.isOpen())
        return;
    QStringList names;
    QString current;
    const QString order = tbContacts.indexName();
    // Each index adds its first field once, compared without case, and an index with no fields is
    // skipped; two indexes that both start with Call give a single Call entry.
    for (const IndexDef &d : tbContacts.indexDefs()) {
        if (d.fields.isEmpty())
            continue;
        const QString first = d.fields.first();
        if (!names.contains(first, Qt::CaseInsensitive))
            names << first;
        // An empty index name means the primary index is in use, so the primary one supplies the
        // current entry; otherwise it is the index with that name.
        if ((order.isEmpty() && d.primary) || (!order.isEmpty() && d.name.compare(order, Qt::CaseInsensitive) == 0))
            current = first;
    }
    wwKeyCombo1->addItems(names);
    // With no matching index nothing is selected.
    wwKeyCombo1->setCurrentIndex(current.isEmpty() ? -1 : wwKeyCombo1->findText(current, Qt::MatchFixedString));
}

void TfmMain::wwKeyCombo1Change(int index)
{
    const QString field = wwKeyCombo1->itemText(index);
    // The first index whose first field matches is used, so of two indexes sharing a first field
    // only the earlier one is ever chosen.
    for (const IndexDef &d : tbContacts.indexDefs()) {
        if (!d.fields.isEmpty() && d.fields.first().compare(field, Qt::CaseInsensitive) == 0) {
            // The primary index is chosen with an empty name rather than its own.
            tbContacts.setIndexName(d.primary ? QString() : d.name);
            return;
        }
    }
}

void TfmMain::DynFilterEdit1Change(const QString &text)
{
    if (!tbContacts.isOpen())
        return;
    // The list keeps the contacts whose call contains the text, ignoring case.
    tbContacts.setContainsFilter(ContactField::Call, text, Qt::CaseInsensitive);
}

QList<Table::Bookmark> TfmMain::selectedBookmarks() const
{
    // The grid allows several selected rows, so the mark commands act on all of them.
    return dbgContacts->selectedBookmarks();
}

// ---- commands ----

void TfmMain::mnCloseClick() { close(); }
void TfmMain::ToolbarButton971Click() { close(); }
void TfmMain::About1Click() { fmAbout->show(); }
void TfmMain::OpenLogFile2Click() { fmOpenLog->show(); }

void TfmMain::OpenLogFile1Click()
{
    // Never reachable: the menu item is invisible and disabled.
}

void TfmMain::Indexcurrenttable1Click() { indexCurrentTable(*this); }
// The delete-all window runs modally.
void TfmMain::mnEraseContactsClick() { fmRecordDelete->exec(); }
void TfmMain::btnImportClick() { fmLoadADIF->exec(); }
void TfmMain::mnMregeContactsClick() { fmMergeContacts->show(); }
void TfmMain::ExporttoADIF1Click() { fmADIFExport->show(); }

void TfmMain::btnOptionsClick() { fmOptions->exec(); }

void TfmMain::BandTable1Click()
{
    // The same text editor serves both lists; it is loaded with the file name and a caption before
    // each run.
    fmTextEdit->loadList(QStringLiteral("band.txt"), QStringLiteral("Updating Band.txt"));
    fmTextEdit->exec();
}

void TfmMain::ModeTable1Click()
{
    fmTextEdit->loadList(QStringLiteral("mode.txt"), QStringLiteral("Updating Mode.txt"));
    fmTextEdit->exec();
}

void TfmMain::UpdateCountry1Click()
{
    // Nothing happens when no log is open.
    if (!tbContacts.isOpen())
        return;
    // The country update works through the call parser made in FormCreate.
    CountryUpdate(*callParser).run(tbContacts);
}

void TfmMain::Fixer1Click() { QslMarking::fixer(tbContacts); }

void TfmMain::btnEditClick() { fmEdit->exec(); }

void TfmMain::btnSelectClick() { fmSelectContacts->show(); }

void TfmMain::CreateOutput1Click()
{
    // The search box keeps its text, but the list is no longer narrowed by it.
    if (tbContacts.isOpen())
        tbContacts.setContainsFilter(ContactField::Call, QString());
    fmCreateOutput->show();
}

void TfmMain::btnReportManagerClick()
{
    // The explorer is made for each use from the report item table and the program folder, and is
    // destroyed when its modal run ends.
    TfmReportExplorer explorer(tblItem, m_programFolder.path(), this);
    explorer.exec();
}

void TfmMain::openDocument(const QString &name)
{
    // The outcome is not checked: a missing document or no viewer reports nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(name)));
}

void TfmMain::btnHelpClick() { openDocument(QStringLiteral("kestrilo.pdf")); }
void TfmMain::ReportBuilderUsersGuideakaReportManager1Click() { openDocument(QStringLiteral("ReportManager.pdf")); }

void TfmMain::Search1Click()
{
    // F3 only moves the focus to the search box; typing there filters the list.
    DynFilterEdit1->setFocus(Qt::ShortcutFocusReason);
}

// The toggle is the one the select window's hidden btnMark carries, applied to the targets.
void TfmMain::MarkContact1Click() { QslMarking::toggleMarkOfTargets(tbContacts, selectedBookmarks()); }
// Both mark commands act on the rows selected in the grid.
void TfmMain::MarkasSenttoBureau1Click() { QslMarking::markTargetsSentToBureau(tbContacts, selectedBookmarks()); }
void TfmMain::MarkasnotSent1Click() { QslMarking::markTargetsNotSent(tbContacts, selectedBookmarks()); }

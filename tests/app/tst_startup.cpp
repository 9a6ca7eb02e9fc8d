/*
 * Drives the main window of the logging program through start-up, activation, log opening and
 * shutdown inside a scratch folder, and checks the table states, settings file contents, window
 * lists and prompts that result. Each test fills a TestFolder with settings files, band and mode
 * lists or log tables, then builds a Program, which makes that folder the working directory and
 * creates the main window with scripted prompts, so dialogs are recorded in prompts.shown instead
 * of blocking. Assertions read the main window's public tables, fields and child widgets directly,
 * and shutdown checks read the settings file back through ProfileFile. Each data-driven slot pairs
 * a _data method that adds rows with a test method that fetches them.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "app/FormBase.h"
#include "app/scrAbout.h"
#include "app/scrEdit.h"
#include "app/scrMain.h"
#include "app/scrOptions.h"
#include "app/scrOpenLog.h"
#include "widgets/DBGrid.h"
#include "qsl/ui/scrCreateOutput.h"
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

using Contact = TestFolder::Contact;

// Owns one main window for one test. Because each test declares it after its TestFolder, it is
// destroyed first, and the destructor moves the working directory out of the folder before the
// folder itself goes away.
struct Program
{
    explicit Program(TestFolder &folder)
    {
        // Any relative path the program opens, during construction or later, resolves inside the
        // test folder.
        QDir::setCurrent(folder.path());
        // prompts is declared before main, so it is already constructed when passed here and is
        // destroyed after the window.
        main = std::make_unique<TfmMain>(prompts, folder.path());
        // Child windows such as fmEdit, fmAbout and fmOpenLog are used by the tests only after
        // this second step.
        main->createWindows();
    }
    // The destructor body runs before the members are destroyed, so the window is torn down with
    // the temp directory already current.
    ~Program() { QDir::setCurrent(QDir::tempPath()); }

    // Copies a combo box's texts in index order so a whole list can be compared in one QCOMPARE;
    // an empty box gives an empty list.
    QStringList comboItems(QComboBox *box) const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;
};

// Builds a minimal contact. Every contact made here has the same date and time, so records differ
// only by call.
Contact qso(const QString &call)
{
    return {{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), QStringLiteral("2020-01-02")}, {QStringLiteral("Time_on"), QStringLiteral("12:00")}};
}

// Reads Active Log under Settings from the program's settings file. The <missing> default lets a
// test tell an empty stored value from a missing key.
QString activeLog(const TestFolder &folder)
{
    return ProfileFile(folder.file(QStringLiteral("Kestrilo.ini"))).readString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QStringLiteral("<missing>"));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noSettingsFile();
    void activeLogWithCapitals_data();
    void activeLogWithCapitals();
    void activeLogWithoutTable();
    void bandAndModeLists();
    void missingBandList();
    void damagedOrLockedTableAtStart_data();
    void damagedOrLockedTableAtStart();
    void everyWayOfClosingStoresActiveLog_data();
    void everyWayOfClosingStoresActiveLog();
    void unwritableSettingsAtShutDown();
    void windowsInTheirOrder();
    void enterFiresNoImplicitButton();
    void openLogWindow();
    void openLogFailureKeepsPreviousLog();
    void indexCurrentTable();
    void orderFallsBackWhenTheOpenedLogLacksIt();
    void openLogListTitlesOrderAndWholeNames();
    void screenshot();
};

// With an empty folder, the program starts with no log and with the default colors and label
// count. The print-queue and options tables are open, the print queue exclusively, and no prompt
// appears. On close, a settings file is written.
void TestStartup::noSettingsFile()
{
    TestFolder folder;
    Program p(folder);
    TfmMain &m = *p.main;
    QVERIFY(!m.tbContacts.isOpen());
    QCOMPARE(m.statusText(), QString());
    QCOMPARE(m.lnUserid, QString());
    QCOMPARE(m.lnPassword, QString());
    QCOMPARE(m.lnNormalColor, QStringLiteral("clWindow"));
    QCOMPARE(m.lnNormalFontColor, QStringLiteral("clWindowText"));
    QCOMPARE(m.lnHighColor, QStringLiteral("clWindow"));
    QCOMPARE(m.lnHighFontColor, QStringLiteral("clWindowText"));
    QCOMPARE(m.edQSOperLabel, QStringLiteral("1"));
    QVERIFY(m.tbPrintQue.isOpen() && m.tbPrintQue.isExclusive());
    QVERIFY(m.tbPrintQueMulti.isOpen() && m.tbOptions.isOpen());
    QVERIFY(!m.tbFromContacts.isOpen());
    QCOMPARE(m.wwKeyCombo1->count(), 0);
    QCOMPARE(p.prompts.shown.size(), 0);
    m.close();
    // Byte-exact comparison. The file written on close uses CRLF line ends and holds only the
    // Settings section with an empty Active Log, because no log was open.
    QCOMPARE(folder.read(QStringLiteral("Kestrilo.ini")), QByteArray("[Settings]\r\nActive Log=\r\n"));
}

// Rows vary the log's own ini file. The status line shows Description when it is non-empty,
// otherwise Log Name, and nothing when the log has no ini; for example, "empty description" yields
// Home.
void TestStartup::activeLogWithCapitals_data()
{
    QTest::addColumn<QByteArray>("logIni");
    QTest::addColumn<QString>("status");
    QTest::newRow("description") << QByteArray("[Settings]\nLog Name=Home\nDescription=Home station 2020\nQSOsperLabel=4\nReport Name=Card\n")
                                 << QStringLiteral("Home station 2020");
    QTest::newRow("empty description") << QByteArray("[Settings]\nLog Name=Home\nDescription=\n") << QStringLiteral("Home");
    QTest::newRow("no description") << QByteArray("[Settings]\nLog Name=Home\n") << QStringLiteral("Home");
    QTest::newRow("no settings file") << QByteArray() << QString();
}

void TestStartup::activeLogWithCapitals()
{
    QFETCH(QByteArray, logIni);
    QFETCH(QString, status);
    TestFolder folder;
    folder.createLog(QStringLiteral("MyLog"), {qso(QStringLiteral("K1ABC")), qso(QStringLiteral("G4XYZ"))});
    if (!logIni.isEmpty())
        folder.write(QStringLiteral("MyLog.ini"), logIni);
    // Section and key names are lower case and the log's extension is upper case, so reading must
    // ignore case. The LookFeel entry overrides only the normal color.
    folder.write(QStringLiteral("Kestrilo.ini"), "[settings]\nactive log=MyLog.DB\n[QRZ]\nUserID=k1abc\nPassword=secret\n[LookFeel]\nNormalColor=clRed\n");
    Program p(folder);
    TfmMain &m = *p.main;
    QVERIFY(m.tbContacts.isOpen());
    QCOMPARE(m.tbContacts.recordCount(), 2);
    // edActiveFile holds the log name without its extension.
    QCOMPARE(m.edActiveFile, QStringLiteral("MyLog"));
    QCOMPARE(m.statusText(), status);
    QCOMPARE(m.lnUserid, QStringLiteral("k1abc"));
    QCOMPARE(m.lnPassword, QStringLiteral("secret"));
    QCOMPARE(m.lnNormalColor, QStringLiteral("clRed"));
    // QSOsperLabel defaults to 1 and Report Name to empty when the log's ini lacks them.
    QCOMPARE(m.edQSOperLabel, logIni.contains("QSOsperLabel") ? QStringLiteral("4") : QStringLiteral("1"));
    QCOMPARE(m.edReportName, logIni.contains("Report Name") ? QStringLiteral("Card") : QString());
    // The order selector lists Call and Qso_date for this log and starts on Call.
    QCOMPARE(p.comboItems(m.wwKeyCombo1), (QStringList{QStringLiteral("Call"), QStringLiteral("Qso_date")}));
    QCOMPARE(m.wwKeyCombo1->currentText(), QStringLiteral("Call"));
    m.close();
    // The stored value keeps the MyLog.DB spelling from the settings file.
    QCOMPARE(activeLog(folder), QStringLiteral("MyLog.DB"));
}

// The settings name a log whose ini exists but whose table file does not. Start-up stays silent,
// leaves the contacts table closed and still shows the log name, and the name is kept in the
// settings on close.
void TestStartup::activeLogWithoutTable()
{
    TestFolder folder;
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Gone.db\r\n");
    folder.write(QStringLiteral("Gone.ini"), "[Settings]\r\nLog Name=Gone\r\n");
    Program p(folder);
    QVERIFY(!p.main->tbContacts.isOpen());
    QCOMPARE(p.prompts.shown.size(), 0);
    QCOMPARE(p.main->statusText(), QStringLiteral("Gone"));
    p.main->close();
    QCOMPARE(activeLog(folder), QStringLiteral("Gone.db"));
}

// Band and mode lists are read from text files on activation. The title gains its version suffix
// only once the window is activated. Repeated activations, including a return from About, must not
// add entries, and a changed band file is read again on the next activation.
void TestStartup::bandAndModeLists()
{
    TestFolder folder;
    folder.write(QStringLiteral("band.txt"), "20M\r\n40M\r\n80M\r\n");
    folder.write(QStringLiteral("mode.txt"), "");
    Program p(folder);
    TfmMain &m = *p.main;
    QCOMPARE(m.windowTitle(), QStringLiteral("Kestrilo"));
    m.show();
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    // Before this activation the title was the bare program name.
    QCOMPARE(m.windowTitle(), QStringLiteral("Kestrilo - Version 2.09"));
    // Five extra activations in a row; the band list must still come out with three entries.
    for (int i = 0; i < 5; ++i)
        m.FormActivate();
    // Coming back from another window of the program is an activation too.
    m.fmAbout->show();
    m.fmAbout->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m.fmAbout));
    m.fmAbout->OKButton->click();
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    QCOMPARE(p.comboItems(m.fmEdit->fldBand), (QStringList{QStringLiteral("20M"), QStringLiteral("40M"), QStringLiteral("80M")}));
    // An empty mode.txt yields one empty item, not an empty combo.
    QCOMPARE(p.comboItems(m.fmEdit->fldMode), QStringList{QString()});
    folder.write(QStringLiteral("band.txt"), "2M\r\n");
    m.FormActivate();
    // The rewritten band.txt replaces the list, not extends it.
    QCOMPARE(p.comboItems(m.fmEdit->fldBand), QStringList{QStringLiteral("2M")});
    QCOMPARE(p.prompts.shown.size(), 0);
}

// Takes the mode list loaded from the fresh folder, then removes band.txt and rewrites mode.txt.
// Both later activations must fail, each with its own error naming band.txt.
void TestStartup::missingBandList()
{
    TestFolder folder;
    Program p(folder);
    TfmMain &m = *p.main;
    m.FormActivate();
    const QStringList modes = p.comboItems(m.fmEdit->fldMode);
    QVERIFY(modes.contains(QStringLiteral("CW")));
    QFile::remove(folder.file(QStringLiteral("band.txt")));
    folder.write(QStringLiteral("mode.txt"), "CW\r\n");
    for (int i = 0; i < 2; ++i)
        QVERIFY(!m.guard([&] { m.FormActivate(); }));
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 2);
    QVERIFY(p.prompts.texts(QStringLiteral("error")).first().contains(QLatin1String("band.txt")));
    QCOMPARE(p.comboItems(m.fmEdit->fldMode), modes); // neither list changed
    // The versioned title set by the first, successful FormActivate stays after the failed ones.
    QCOMPARE(m.windowTitle(), QStringLiteral("Kestrilo - Version 2.09"));
}

// Each row breaks one table before start-up: it fills the file with garbage, deletes it, holds it
// open exclusively, or rebuilds it with the contact layout minus Name. The single error must
// contain both the row's text and the file name.
void TestStartup::damagedOrLockedTableAtStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::newRow("print queue of garbage") << QStringLiteral("PrintQue.DB") << QStringLiteral("garbage") << QStringLiteral("not a table");
    QTest::newRow("print queue in use") << QStringLiteral("PrintQue.DB") << QStringLiteral("locked") << QStringLiteral("in use by another program");
    QTest::newRow("options missing") << QStringLiteral("Options.db") << QStringLiteral("missing") << QStringLiteral("Table does not exist");
    QTest::newRow("log of garbage") << QStringLiteral("MyLog.db") << QStringLiteral("garbage") << QStringLiteral("not a table");
    QTest::newRow("log lacking a field") << QStringLiteral("MyLog.db") << QStringLiteral("lacks Name") << QStringLiteral("Field 'Name' not found");
}

void TestStartup::damagedOrLockedTableAtStart()
{
    QFETCH(QString, file);
    QFETCH(QString, how);
    QFETCH(QString, text);
    TestFolder folder;
    folder.createLog(QStringLiteral("MyLog"), {qso(QStringLiteral("K1ABC"))});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=MyLog.db\r\n");
    // Declared outside the branches so that, in the locked row, its exclusive hold lasts through
    // the program's start-up; in other rows it is never opened.
    Table holder(file);
    if (how == QLatin1String("garbage")) {
        // 2048 copies of one byte, so the file exists but is not a readable table.
        folder.write(file, QByteArray(2048, '\x07'));
    } else if (how == QLatin1String("missing")) {
        QFile::remove(folder.file(file));
    } else if (how == QLatin1String("locked")) {
        holder.setDatabaseName(folder.path());
        holder.openExclusive();
    } else {
        // Only the log row reaches this branch: the log is rebuilt with the same indexes but
        // without the Name field.
        FieldDefs defs = Layouts::contacts();
        defs.removeIf([](const FieldDef &d) { return d.name == QLatin1String("Name"); });
        Table t(file);
        t.setDatabaseName(folder.path());
        t.createTable(defs, Layouts::contactIndexes());
    }
    Program p(folder);
    TfmMain &m = *p.main;
    const QStringList errors = p.prompts.texts(QStringLiteral("error"));
    // Exactly one error: the broken table must not cause errors for the others.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(text), qPrintable(errors.first()));
    QVERIFY2(errors.first().contains(file), qPrintable(errors.first()));
    // Maps the row's file to the table it backs; any other file is the log.
    Table *failing = file == QLatin1String("PrintQue.DB") ? &m.tbPrintQue : file == QLatin1String("Options.db") ? &m.tbOptions : &m.tbContacts;
    QVERIFY(!failing->isOpen());
    // Every other table must still be open, so start-up continues past the failure.
    for (Table *t : {&m.tbContacts, &m.tbPrintQue, &m.tbPrintQueMulti, &m.tbOptions})
        if (t != failing)
            QVERIFY2(t->isOpen(), qPrintable(t->tableName()));
    // The window must still appear with one table closed.
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
}

// Three ways of closing the main window: the window's own close, the File Close action and a
// toolbar action, the last two found by object name.
void TestStartup::everyWayOfClosingStoresActiveLog_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("close box") << QStringLiteral("close");
    QTest::newRow("File Close") << QStringLiteral("mnClose");
    QTest::newRow("toolbar button") << QStringLiteral("ToolbarButton971");
}

void TestStartup::everyWayOfClosingStoresActiveLog()
{
    QFETCH(QString, way);
    TestFolder folder;
    folder.createLog(QStringLiteral("MyLog"));
    // The settings file has only a QRZ section; the user id in it must survive the rewrite done on
    // close.
    folder.write(QStringLiteral("Kestrilo.ini"), "[QRZ]\r\nUserID=k1abc\r\n");
    Program p(folder);
    TfmMain &m = *p.main;
    // Only the table name is set, without opening the table; that name alone is what close writes
    // as Active Log.
    m.tbContacts.setTableName(QStringLiteral("MyLog.db"));
    m.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    if (way == QLatin1String("close"))
        m.close();
    else
        m.findChild<QAction *>(way)->trigger();
    // Every way must hide the window, not just store the setting.
    QVERIFY(!m.isVisible());
    QCOMPARE(activeLog(folder), QStringLiteral("MyLog.db"));
    QCOMPARE(ProfileFile(folder.file(QStringLiteral("Kestrilo.ini"))).readString(QStringLiteral("QRZ"), QStringLiteral("UserID")), QStringLiteral("k1abc"));
}

// A directory is made at the settings file's path so that writing the file fails. Close must
// report exactly one error naming that path and still hide the window.
void TestStartup::unwritableSettingsAtShutDown()
{
    TestFolder folder;
    Program p(folder);
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("Kestrilo.ini"))));
    p.main->show();
    p.main->close();
    QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList{QStringLiteral("Unable to write to %1").arg(folder.file(QStringLiteral("Kestrilo.ini")))});
    QVERIFY(!p.main->isVisible());
}

// The child windows must appear in this order among the main window's children, one of them with
// an empty caption. The listed actions must exist by object name, OpenLogFile1 must be hidden and
// disabled, and the mark-contact action must use F4.
void TestStartup::windowsInTheirOrder()
{
    TestFolder folder;
    Program p(folder);
    QStringList captions;
    // children() keeps insertion order, so this checks the order in which the windows are created.
    for (QObject *child : p.main->children())
        if (auto *w = qobject_cast<TfmForm *>(child))
            captions << w->windowTitle();
    QCOMPARE(captions, (QStringList{"Edit Contacts", "Erase Contact Data", "Options", "Load ADIF", "Select Contacts for Print",
                                    "Mark Contacts", "Create Output", "About", "Merge Contacts", "Search QRZ", "Open Log", "",
                                    "ADIF Export"}));
    // Object names are used as they stand; the loop only checks that each one exists.
    for (const char *name : {"OpenLogFile2", "ImportADIFFile1", "mnMregeContacts", "ExporttoADIF1", "mnConfiguration", "BandTable1",
                             "ModeTable1", "Indexcurrenttable1", "mnClose", "UpdateCountry1", "Fixer1", "mnEditRecord", "MarkContacts1",
                             "CreateOutput1", "ReportManager1", "ViewRUVOradoviManual1", "ReportBuilderUsersGuideakaReportManager1",
                             "About1", "MarkContact1", "MarkasSenttoBureau1", "MarkasnotSent1", "Search1"})
        QVERIFY2(p.main->findChild<QAction *>(QLatin1String(name)), name);
    QVERIFY(!p.main->OpenLogFile1->isVisible() && !p.main->OpenLogFile1->isEnabled());
    QCOMPARE(p.main->mnMarkContact->shortcut(), QKeySequence(Qt::Key_F4));
    QCOMPARE(p.main->findChild<QAction *>(QStringLiteral("btnImport"))->toolTip(), QStringLiteral("Import ADIF data"));
}

// A dialog makes its first button answer Enter unless told otherwise; in these windows
// that would be a bulk command (mark all, un-mark all, import, merge, print) fired from
// a text box. Only a button a window names as its default may answer Enter.
void TestStartup::enterFiresNoImplicitButton()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC"))});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    Program p(folder);
    // Direct children only; 13 is the number of captions listed in windowsInTheirOrder.
    const QList<TfmForm *> windows = p.main->findChildren<TfmForm *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(windows.size(), 13);
    for (TfmForm *w : windows) {
        // Each window is shown before its buttons are checked, so any default a window assigns
        // when shown is caught.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            // About's OK and the Options window's OK are standard OK buttons, which answer Enter.
            const bool named = (w == p.main->fmAbout && b->objectName() == QLatin1String("OKButton"))
                || (w == p.main->fmOptions && b->objectName() == QLatin1String("BitBtn1"));
            // On failure, the message names the window class and the button's object name and
            // text.
            QVERIFY2(named || (!b->isDefault() && !b->autoDefault()),
                     qPrintable(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + b->objectName() + QLatin1Char(' ') + b->text()));
        }
        w->hide();
    }
    // Showing every window must not raise an error.
    QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList());
}

// The Open Log window lists both logs, and activating it again does not add rows. Double-clicking
// Field hides the window and loads its two contacts, with name, status, report name and label
// count taken from Field.ini; report name and label count are also passed to the Create Output
// window. The new name is saved on close.
void TestStartup::openLogWindow()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC"))}, QStringLiteral("Home station"), QStringLiteral("Home log"));
    folder.createLog(QStringLiteral("Field"), {qso(QStringLiteral("G4XYZ")), qso(QStringLiteral("W1AW"))});
    folder.write(QStringLiteral("Field.ini"), "[Settings]\r\nLog Name=Field day\r\nReport Name=Card\r\n");
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    Program p(folder);
    TfmMain &m = *p.main;
    TfmOpenLog &w = *m.fmOpenLog;
    m.OpenLogFile2Click();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Two logs, Home and Field, give two rows.
    QCOMPARE(w.lst->rowCount(), 2);
    m.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(w.lst->rowCount(), 2);
    // The description column is 300 pixels wide.
    QCOMPARE(w.lst->columnWidth(1), 300);
    // The row order is not assumed, so the Field row is found by its first cell.
    int fieldRow = w.lst->item(0, 0)->text() == QLatin1String("Field") ? 0 : 1;
    w.lst->setCurrentCell(fieldRow, 1);
    w.lstDblClick();
    QCOMPARE(p.prompts.shown.size(), 0);
    QVERIFY(!w.isVisible());
    QCOMPARE(m.tbContacts.recordCount(), 2);
    QCOMPARE(m.edActiveFile, QStringLiteral("Field"));
    // A log opened from the list shows an "Open Database: " prefix, unlike the bare description
    // shown at start-up.
    QCOMPARE(m.statusText(), QStringLiteral("Open Database: Field day"));
    QCOMPARE(m.edReportName, QStringLiteral("Card"));
    // Field.ini has no QSOsperLabel, so the value falls back to 1.
    QCOMPARE(m.edQSOperLabel, QStringLiteral("1"));
    QCOMPARE(m.fmCreateOutput->edQSOperLabel->text(), QStringLiteral("1"));
    QCOMPARE(m.fmCreateOutput->edReportName->text(), QStringLiteral("Card"));
    m.close();
    QCOMPARE(activeLog(folder), QStringLiteral("Field.db"));
}

// A log with an ini file but no table is double-clicked. One error naming NoTable.db appears and
// the Open Log window stays up. The contacts table is left closed under the failed name, while the
// status and active name still show Home.
void TestStartup::openLogFailureKeepsPreviousLog()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC"))}, QStringLiteral("Home station"));
    folder.write(QStringLiteral("NoTable.ini"), "[Settings]\r\nLog Name=No table\r\n");
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QFile::remove(folder.file(QStringLiteral("Home.ini")));
    // Home.ini is replaced so that it holds only a name and a description.
    folder.write(QStringLiteral("Home.ini"), "[Settings]\r\nLog Name=Home\r\nDescription=Home station\r\n");
    Program p(folder);
    TfmMain &m = *p.main;
    TfmOpenLog &w = *m.fmOpenLog;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.FormActivate();
    // The row order is not assumed; the NoTable row is located by its first cell.
    const int row = w.lst->item(0, 0)->text() == QLatin1String("NoTable") ? 0 : 1;
    w.lst->setCurrentCell(row, 0);
    // The signal is emitted directly, so the path through the list's double-click connection is
    // exercised.
    Q_EMIT w.lst->cellDoubleClicked(row, 0);
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(p.prompts.texts(QStringLiteral("error")).first().contains(QLatin1String("NoTable.db")));
    QVERIFY(w.isVisible());
    QVERIFY(!m.tbContacts.isOpen());
    QCOMPARE(m.tbContacts.tableName(), QStringLiteral("NoTable.db"));
    QCOMPARE(m.statusText(), QStringLiteral("Home station"));
    QCOMPARE(m.edActiveFile, QStringLiteral("Home"));
}

// Index current table must run without prompts and leave the table ordered by call, with the order
// selector on Call. With no open table and a missing table named, it must report one error and
// leave the table closed.
void TestStartup::indexCurrentTable()
{
    TestFolder folder;
    // Two contacts with one station: the index over Call must still build.
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC")), qso(QStringLiteral("A1A")),
                                              {{QStringLiteral("Call"), QStringLiteral("K1ABC")}, {QStringLiteral("Qso_date"), QStringLiteral("2019-01-01")}}});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    Program p(folder);
    TfmMain &m = *p.main;
    m.findChild<QAction *>(QStringLiteral("Indexcurrenttable1"))->trigger();
    QCOMPARE(p.prompts.shown.size(), 0);
    QVERIFY(m.tbContacts.isOpen());
    QCOMPARE(m.tbContacts.indexName(), QStringLiteral("call"));
    // After indexing, the cursor is on the first record in call order: A1A sorts before K1ABC.
    QCOMPARE(m.tbContacts.text(QStringLiteral("Call")), QStringLiteral("A1A"));
    QCOMPARE(m.wwKeyCombo1->currentText(), QStringLiteral("Call"));
    // No log open: the error is reported and the list stays empty.
    m.tbContacts.close();
    m.tbContacts.setTableName(QStringLiteral("Missing.db"));
    m.findChild<QAction *>(QStringLiteral("Indexcurrenttable1"))->trigger();
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(!m.tbContacts.isOpen());
}

// The order chosen for one log stays in force for the next when that log has its index;
// a log without it opens in primary-key order, and the order selector says so.
void TestStartup::orderFallsBackWhenTheOpenedLogLacksIt()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC")), qso(QStringLiteral("A1A"))}, QStringLiteral("Home station"));
    folder.createLog(QStringLiteral("Field"), {qso(QStringLiteral("W1AW")), qso(QStringLiteral("G4XYZ")), qso(QStringLiteral("DL1K"))});
    folder.write(QStringLiteral("Field.ini"), "[Settings]\r\nLog Name=Field day\r\n");
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    Program p(folder);
    TfmMain &m = *p.main;
    TfmOpenLog &w = *m.fmOpenLog;
    // Opens a log the way a user would: open the window, fill the list, then double-click the row
    // whose first cell matches. QFAIL returns from the lambda only, but QtTest still records the
    // failure for the test.
    const auto open = [&](const QString &log) {
        m.OpenLogFile2Click();
        w.FormActivate();
        for (int row = 0; row < w.lst->rowCount(); ++row)
            if (w.lst->item(row, 0)->text() == log) {
                w.lst->setCurrentCell(row, 0);
                Q_EMIT w.lst->cellDoubleClicked(row, 0);
                return;
            }
        QFAIL("log not listed");
    };

    // Sets call order on Home first, so the order's effect on the next log can be checked.
    m.findChild<QAction *>(QStringLiteral("Indexcurrenttable1"))->trigger();
    QCOMPARE(m.tbContacts.indexName(), QStringLiteral("call"));
    open(QStringLiteral("Field"));
    QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList());
    QVERIFY(m.tbContacts.isOpen());
    QVERIFY(!w.isVisible());
    // An empty index name means the table falls back to no named index for Field, while the
    // selector still reads Call.
    QCOMPARE(m.tbContacts.indexName(), QString());
    QCOMPARE(m.wwKeyCombo1->currentText(), QStringLiteral("Call"));
    QCOMPARE(m.dbgContacts->gridModel()->rowCount(), 3);
    // The grid's first row is DL1K, alphabetically the first of the three calls.
    QCOMPARE(m.dbgContacts->gridModel()->data(m.dbgContacts->gridModel()->index(0, 0)).toString(), QStringLiteral("DL1K"));
    QCOMPARE(m.edActiveFile, QStringLiteral("Field"));
    QCOMPARE(m.statusText(), QStringLiteral("Open Database: Field day"));

    // Every log has the date index: that order carries over to the next log opened.
    const int dateEntry = m.wwKeyCombo1->findText(QStringLiteral("Qso_date"));
    QVERIFY(dateEntry >= 0);
    m.wwKeyCombo1->setCurrentIndex(dateEntry);
    // setCurrentIndex alone does not emit activated, so the signal is emitted here to stand for a
    // user's choice.
    Q_EMIT m.wwKeyCombo1->activated(dateEntry);
    // Choosing Qso_date selects the index named DateTime.
    QCOMPARE(m.tbContacts.indexName(), QStringLiteral("DateTime"));
    open(QStringLiteral("Home"));
    QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList());
    QCOMPARE(m.tbContacts.indexName(), QStringLiteral("DateTime"));
    QCOMPARE(m.wwKeyCombo1->currentText(), QStringLiteral("Qso_date"));
    QCOMPARE(m.dbgContacts->gridModel()->rowCount(), 2);
    QCOMPARE(m.edActiveFile, QStringLiteral("Home"));
}

// The Open Log list has visible headers Log, Description and Location, with rows sorted by name
// regardless of case. A name too wide for its column gets a tool-tip with the whole name, and its
// description gets one too; names that fit get none.
void TestStartup::openLogListTitlesOrderAndWholeNames()
{
    TestFolder folder;
    const QString longName = QStringLiteral("Contest station of the radio club, all bands 2024");
    // "Expedition " followed by twenty copies of "and more ", which is far wider than the column.
    const QString overlong = QStringLiteral("Expedition ") + QString(QStringLiteral("and more ")).repeated(20);
    for (const QString &name : {QStringLiteral("zeta"), QStringLiteral("Alpha"), longName, QStringLiteral("beta"), overlong})
        folder.write(name + QStringLiteral(".ini"), "[Settings]\r\nDescription=" + name.toUtf8() + " log\r\n");
    Program p(folder);
    TfmOpenLog &w = *p.main->fmOpenLog;
    p.main->OpenLogFile2Click();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.FormActivate();

    QVERIFY(!w.lst->horizontalHeader()->isHidden());
    QStringList titles;
    for (int c = 0; c < w.lst->columnCount(); ++c)
        titles << w.lst->horizontalHeaderItem(c)->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("Log"), QStringLiteral("Description"), QStringLiteral("Location")}));

    QStringList names;
    for (int r = 0; r < w.lst->rowCount(); ++r)
        names << w.lst->item(r, 0)->text();
    // The sort ignores case: Alpha, beta, Contest, Expedition, zeta.
    QCOMPARE(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), longName, overlong, QStringLiteral("zeta")}));

    // A name that fits in half the window is shown whole; a longer one is cut and whole in
    // its tool-tip.
    const QFontMetrics metrics(w.lst->font());
    QVERIFY(w.lst->columnWidth(0) > metrics.horizontalAdvance(longName));
    QVERIFY(w.lst->columnWidth(0) < metrics.horizontalAdvance(overlong));
    // The long name still fits, so it has no tool-tip.
    QCOMPARE(w.lst->item(2, 0)->toolTip(), QString());
    QCOMPARE(w.lst->item(3, 0)->toolTip(), overlong);
    QCOMPARE(w.lst->item(3, 1)->toolTip(), overlong + QStringLiteral(" log"));
    // Alpha's short description fits, so it has no tool-tip either.
    QCOMPARE(w.lst->item(0, 1)->toolTip(), QString());
    // Widening the column by hand shows the name whole: no tool-tip is needed any more.
    w.lst->setColumnWidth(0, metrics.horizontalAdvance(overlong) + 40);
    // The tool-tip is decided from the column's current width, not fixed when the row is filled.
    QCOMPARE(w.lst->item(3, 0)->toolTip(), QString());
}

// Saves images of the main, About, Open Log and splash windows into the folder named by the
// environment variable, and is skipped when that variable is unset. The only checks are that each
// window is exposed and each image saves.
void TestStartup::screenshot()
{
    const QString dir = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("set KESTRILO_SCREENSHOTS to a folder to save the main window");
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC")), qso(QStringLiteral("G4XYZ"))}, QStringLiteral("Home station 2020"));
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    Program p(folder);
    p.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    QVERIFY(p.main->grab().save(dir + QStringLiteral("/main.png")));
    p.main->fmAbout->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main->fmAbout));
    QVERIFY(p.main->fmAbout->grab().save(dir + QStringLiteral("/about.png")));
    // Two more ini files are added after start-up; the FormActivate call below lists them.
    folder.write(QStringLiteral("field day.ini"), "[Settings]\r\nDescription=Field day 2024, portable\r\nLocation=JN58 hilltop\r\n");
    folder.write(QStringLiteral("Contest station of the radio club, all bands.ini"), "[Settings]\r\nDescription=CQ WW\r\n");
    p.main->OpenLogFile2Click();
    QVERIFY(QTest::qWaitForWindowExposed(p.main->fmOpenLog));
    p.main->fmOpenLog->FormActivate();
    QVERIFY(p.main->fmOpenLog->grab().save(dir + QStringLiteral("/openlog.png")));
    TfmSplashScreen splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(splash.grab().save(dir + QStringLiteral("/splash.png")));
}

// Creates the application object that widget tests need and runs every private slot in declaration
// order.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

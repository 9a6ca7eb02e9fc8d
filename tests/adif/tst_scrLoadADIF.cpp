/*
 * Tests the ADIF import window of the main program. Program builds the main window in a test
 * folder, and choose() feeds a file through the scripted Open dialog, then fills the log name and
 * description as a user would. After Create, each test inspects the main window's contact table,
 * the per-log ini and the dialogs ScriptedPrompts recorded. Further cases cover overwrite
 * questions, refused files and names that must leave the open log alone, and LogLock locks shared
 * with another program.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "adif/ui/scrLoadADIF.h"
#include "app/scrMain.h"
#include "storage/LogLock.h"
#include "storage/ProfileFile.h"
#include "storage/StoreError.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The first record has a lower-case call and band, a 4-digit time, its own COUNTRY and no contest.
// The second has a 6-digit time and a CONTEST_ID.
const QByteArray twoContacts =
    "Exported by some logger\r\n<EOH>\r\n"
    "<CALL:5>k1abc<QSO_DATE:8>20200102<TIME_ON:4>1234<BAND:3>20m<COUNTRY:3>xyz<MODE:3>SSB<EOR>\r\n"
    "<CALL:5>G4XYZ<QSO_DATE:8>20200103<TIME_ON:6>123456<BAND:3>40M<CONTEST_ID:4>CQWW<EOR>\r\n";

// prompts is declared before main, so main is destroyed first and never outlives the prompts it
// was given.
struct Program
{
    explicit Program(TestFolder &folder) : folder(folder)
    {
        // The current folder is set before TfmMain is built, since the program reads its files
        // from there.
        QDir::setCurrent(folder.path());
        main = std::make_unique<TfmMain>(prompts, folder.path());
        main->createWindows();
        main->show();
        w = main->fmLoadADIF;
        w->show();
    }

    // Chooses the file through "Open ADIF" and leaves the log name box with the name.
    void choose(const QString &file, const QString &logName, const QString &description = QString())
    {
        // The queued path is what the scripted file dialog returns when BitBtn1 opens it.
        prompts.files.enqueue(folder.file(file));
        w->BitBtn1->click();
        w->fldLogName->setText(logName);
        w->fldLogDesc->setText(description);
        // Called directly, as if focus had left the name box, which is where the first overwrite
        // question can come.
        w->fldLogNameExit();
    }

    TestFolder &folder;
    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;
    TfmLoadADIF *w = nullptr;
};

} // namespace

class TestScrLoadADIF : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsTheLogAndMakesItCurrent();
    void aTypedPathCanBeImported();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void failures_data();
    void failures();
    void openLogIsHeldAgainstOtherPrograms();
};

void TestScrLoadADIF::createsTheLogAndMakesItCurrent()
{
    TestFolder folder;
    folder.write(QStringLiteral("in.adi"), twoContacts);
    Program p(folder);
    // The name box stays disabled until an ADIF file is chosen.
    QVERIFY(!p.w->fldLogName->isEnabled());
    p.w->edContest->setText(QStringLiteral("TEST"));
    p.w->edCallUsed->setText(QStringLiteral("W1AW"));
    p.w->edLocation->setText(QStringLiteral("FN31"));
    p.choose(QStringLiteral("in.adi"), QStringLiteral("My.Log/2020"), QStringLiteral("Contest weekend"));
    QVERIFY(p.w->fldLogName->isEnabled() && p.w->fldLogDesc->isEnabled());
    QCOMPARE(p.w->fldADIFFile->text(), folder.file(QStringLiteral("in.adi")));
    // The "." and "/" in the typed name become spaces, so "My.Log/2020" gives "My Log 2020".
    QCOMPARE(p.w->fldLogName->text(), QStringLiteral("My Log 2020"));
    p.w->btnCreate->click();
    QCOMPARE(p.prompts.shown.size(), 1); // the file choice only
    QVERIFY(!p.w->isVisible());

    TfmMain &m = *p.main;
    QVERIFY(m.tbContacts.isOpen());
    QCOMPARE(m.tbContacts.tableName(), QStringLiteral("My Log 2020.db"));
    QCOMPARE(m.edActiveFile, QStringLiteral("My Log 2020"));
    QCOMPARE(m.statusText(), QStringLiteral("Contest weekend"));
    QCOMPARE(m.edQSOperLabel, QStringLiteral("1"));
    QCOMPARE(m.tbContacts.recordCount(), 2);
    // In key order G4XYZ comes before K1ABC.
    m.tbContacts.first();
    QCOMPARE(m.tbContacts.text(QStringLiteral("Call")), QStringLiteral("G4XYZ"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("Contest_id")), QStringLiteral("CQWW"));
    // The stored country is not the file's own COUNTRY value: k1abc's "xyz" is replaced by "United
    // States".
    QCOMPARE(m.tbContacts.text(QStringLiteral("Country")), QStringLiteral("England"));
    m.tbContacts.next();
    QCOMPARE(m.tbContacts.text(QStringLiteral("Call")), QStringLiteral("K1ABC"));
    // 1234 is stored as 12:34, and the call and band are stored in upper case.
    QCOMPARE(m.tbContacts.text(QStringLiteral("Time_on")), QStringLiteral("12:34"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("Band")), QStringLiteral("20M"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("Country")), QStringLiteral("United States"));
    // The window's contest is used when a record has none; G4XYZ keeps its own CQWW.
    QCOMPARE(m.tbContacts.text(QStringLiteral("Contest_id")), QStringLiteral("TEST"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("QSO_date_Raw")), QStringLiteral("20200102"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("CallUsed")), QStringLiteral("W1AW"));
    QCOMPARE(m.tbContacts.text(QStringLiteral("Location")), QStringLiteral("FN31"));
    // Each log gets its own ini, named after the log.
    const ProfileFile ini(folder.file(QStringLiteral("My Log 2020.ini")));
    QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Log Name")), QStringLiteral("My Log 2020"));
    QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Location")), QStringLiteral("FN31"));
    QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("ADIF File")), folder.file(QStringLiteral("in.adi")));
    QVERIFY(!m.tbContacts.controlsDisabled());
    m.close();
    // The active log is written to the program's ini when the main window closes.
    QCOMPARE(ProfileFile(folder.file(QStringLiteral("Kestrilo.ini"))).readString(QStringLiteral("Settings"), QStringLiteral("Active Log")),
             QStringLiteral("My Log 2020.db"));
}

// The path may be typed instead of chosen; the name boxes then open as they do for a choice.
void TestScrLoadADIF::aTypedPathCanBeImported()
{
    TestFolder folder;
    folder.write(QStringLiteral("in.adi"), twoContacts);
    Program p(folder);
    // Spaces alone do not count as a path, so the name boxes stay closed.
    QTest::keyClicks(p.w->fldADIFFile, QStringLiteral("  "));
    QVERIFY(!p.w->fldLogName->isEnabled());
    QTest::keyClicks(p.w->fldADIFFile, folder.file(QStringLiteral("in.adi")));
    QVERIFY(p.w->fldLogName->isEnabled() && p.w->fldLogDesc->isEnabled());
    QTest::keyClicks(p.w->fldLogName, QStringLiteral("Typed"));
    p.w->btnCreate->click();
    // Nothing may be shown, not even a file dialog, because the path was typed.
    QVERIFY2(p.prompts.shown.isEmpty(), qPrintable(p.prompts.shown.value(0).text));
    QCOMPARE(p.main->tbContacts.tableName(), QStringLiteral("Typed.db"));
    QCOMPARE(p.main->tbContacts.recordCount(), 2);
}

void TestScrLoadADIF::overwriteQuestion_data()
{
    QTest::addColumn<QList<bool>>("answers"); // on leaving the box, then at Create
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes on leaving") << QList<bool>{true} << 1 << true;
    QTest::newRow("no on leaving, yes at Create") << QList<bool>{false, true} << 2 << true;
    // Home holds one contact, OLD1, before the import, so the expected count is 2 when it is
    // replaced and 1 when it is not.
    QTest::newRow("no on leaving, no at Create") << QList<bool>{false, false} << 2 << false;
}

void TestScrLoadADIF::overwriteQuestion()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, questions);
    QFETCH(bool, replaced);
    TestFolder folder;
    // Home already exists, so importing under that name asks whether to overwrite it.
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("OLD1")}}}, QStringLiteral("Old log"));
    folder.write(QStringLiteral("in.adi"), twoContacts);
    Program p(folder);
    for (bool a : answers)
        p.prompts.answers.enqueue(a);
    p.choose(QStringLiteral("in.adi"), QStringLiteral("Home"));
    p.w->btnCreate->click();
    const QStringList asked = p.prompts.texts(QStringLiteral("question"));
    QCOMPARE(asked.size(), questions);
    QCOMPARE(asked.first(), QStringLiteral("This file currestly exists.\r\nDo you want to overwrite the current file?"));
    QVERIFY(!p.prompts.unanswered);
    Table t(QStringLiteral("Home"));
    t.setDatabaseName(folder.path());
    t.open();
    QCOMPARE(t.recordCount(), replaced ? 2 : 1);
    // A replaced log closes the window; a refusal at Create leaves it open.
    QCOMPARE(p.w->isVisible(), !replaced);
}

void TestScrLoadADIF::failures_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("logName");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("current"); // the open log afterwards
    QTest::addColumn<int>("stored");
    // A refused file or name changes nothing: the open log stays open and shown.
    for (const QString &name : {QStringLiteral("New"), QStringLiteral("Home")}) {
        const char *over = name == QLatin1String("Home") ? ", over the open log" : "";
        QTest::addRow("missing file%s", over) << QByteArray() << name << QStringLiteral("File not found") << "Home" << 1;
        QTest::addRow("header only%s", over) << QByteArray("<ADIF_VER:5>3.1.4<EOH>\r\n") << name
                                            << QStringLiteral("holds no ADIF record") << "Home" << 1;
    }
    // The third record has month 13 and day 99. The two earlier records are stored, so the "New"
    // log is open with 2 contacts.
    QTest::newRow("invalid date") << (twoContacts + "<CALL:4>W1AW<QSO_DATE:8>20201399<TIME_ON:4>1200<EOR>\r\n")
                                  << QStringLiteral("New") << QStringLiteral("'13/99/2020' is not a valid date") << "New" << 2;
    QTest::newRow("empty name") << twoContacts << QString() << QStringLiteral("A log needs a name.") << "Home" << 1;
    // PrintQue is the name of one of the program's own tables, the one checked as tbPrintQue
    // below.
    QTest::newRow("a name of the program's own") << twoContacts << QStringLiteral("PrintQue")
                                                 << QStringLiteral("the name of one of the program's own files") << "Home" << 1;
}

void TestScrLoadADIF::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, logName);
    QFETCH(QString, error);
    QFETCH(QString, current);
    QFETCH(int, stored);
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("OLD1")}}}, QStringLiteral("Old log"));
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    // An empty entry writes no file, so choose() points at a missing in.adi.
    if (!file.isEmpty())
        folder.write(QStringLiteral("in.adi"), file);
    Program p(folder);
    QVERIFY(p.main->tbContacts.isOpen());
    const QString statusBefore = p.main->statusText();
    // This answer is queued for the rows named Home, where the overwrite question comes before the
    // refusal.
    p.prompts.answers.enqueue(true); // yes to replacing an existing log
    p.choose(QStringLiteral("in.adi"), logName);
    p.w->btnCreate->click();
    const QStringList errors = p.prompts.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(error), qPrintable(errors.first()));
    QVERIFY(p.w->isVisible());
    QVERIFY(p.w->btnCreate->isEnabled());
    QVERIFY(!p.main->tbContacts.controlsDisabled());
    QVERIFY(p.main->tbContacts.isOpen());
    QCOMPARE(p.main->edActiveFile, current);
    QCOMPARE(p.main->tbContacts.recordCount(), stored);
    // When Home stays current, its contact, status text and ini description must be as before, and
    // no New files may be left behind.
    if (current == QLatin1String("Home")) {
        QCOMPARE(p.main->tbContacts.text(QStringLiteral("Call")), QStringLiteral("OLD1"));
        QCOMPARE(p.main->statusText(), statusBefore);
        QCOMPARE(ProfileFile(folder.file(QStringLiteral("Home.ini"))).readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                 QStringLiteral("Old log"));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("New.db"))));
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("New.ini"))));
    }
    // The program's own tables are untouched.
    QVERIFY(p.main->tbPrintQue.isOpen());
}

void TestScrLoadADIF::openLogIsHeldAgainstOtherPrograms()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("OLD1")}}}, QStringLiteral("Old log"));
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    folder.write(QStringLiteral("in.adi"), twoContacts);
    Program p(folder);
    QVERIFY(p.main->tbContacts.isOpen());
    // Another program cannot replace the log open here, and its readers go on.
    QVERIFY_THROWS_EXCEPTION(StoreError, LogLock(folder.path(), QStringLiteral("Home"), LogLock::Mode::Replace));
    // A Read lock on Home succeeds alongside this program's hold.
    const LogLock reader(folder.path(), QStringLiteral("Home"), LogLock::Mode::Read);

    // While another program replaces a log, this one neither opens nor replaces it.
    {
        // The Replace lock lasts until the end of this block.
        LogLock replacing(folder.path(), QStringLiteral("Away"), LogLock::Mode::Replace);
        p.choose(QStringLiteral("in.adi"), QStringLiteral("Away"));
        p.w->btnCreate->click();
        const QStringList errors = p.prompts.texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QLatin1String("The log is in use by another program")), qPrintable(errors.first()));
        QCOMPARE(p.main->edActiveFile, QStringLiteral("Home")); // opened again, as it was
        QCOMPARE(p.main->tbContacts.recordCount(), 1);
        QVERIFY(!QFile::exists(folder.file(QStringLiteral("Away.db"))));
    }
    // The lock on Away was released at the end of the block, so the same file and name now import.
    p.w->btnCreate->click();
    QCOMPARE(p.main->edActiveFile, QStringLiteral("Away"));
    QCOMPARE(p.main->tbContacts.recordCount(), 2);
    // The log left is free again; the new one is held.
    QCoreApplication::processEvents();
    const LogLock replaceLeft(folder.path(), QStringLiteral("Home"), LogLock::Mode::Replace);
    // Away is now held here, so another program's Replace lock fails.
    QVERIFY_THROWS_EXCEPTION(StoreError, LogLock(folder.path(), QStringLiteral("Away"), LogLock::Mode::Replace));
}

QTEST_MAIN(TestScrLoadADIF)
#include "tst_scrLoadADIF.moc"

/*
 * Drives the main window and its "Create Output" window through a scripted set of prompts, and
 * checks what each button shows, stores and records in the log. Each test builds a fresh folder
 * through Program. Program starts the main window with a search typed in and opens the output
 * window. After a button is clicked, the test compares the ordered list of prompts and previews
 * that ScriptedPrompts collected with the expected list. It also checks the PrintQSL marks left in
 * the log, and that the search box works again afterwards.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "app/scrMain.h"
#include "qsl/QslMarking.h"
#include "qsl/ui/scrCreateOutput.h"
#include "report/DefaultTemplates.h"
#include "report/ui/scrReportExplorer.h"
#include "storage/ProfileFile.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

using Contact = TestFolder::Contact;

// Builds one contact row with the call, date, time and PrintQSL value given, plus a fixed band and
// report, so that only the fields that matter vary between contacts.
Contact qso(const QString &call, const QString &date, const QString &time, const QString &printQsl)
{
    return Contact{{QStringLiteral("Call"), call},         {QStringLiteral("Qso_date"), date},
                   {QStringLiteral("Time_on"), time},      {QStringLiteral("PrintQSL"), printQsl},
                   {QStringLiteral("Band"), QStringLiteral("20M")}, {QStringLiteral("Rst_rcvd"), QStringLiteral("57")}};
}

// The program on a folder whose log "Home" has five contacts: three of DL1ABC and one of
// G4XYZ marked, K1ABC not; W1AW marked with a small y.
struct Program
{
    // The settings files are written before TfmMain is constructed so that the main window finds
    // the active log and the log's report settings when it starts. The working directory is also
    // set to the folder, so relative paths resolve there.
    explicit Program(TestFolder &folder)
    {
        // Key order puts the three DL1ABC contacts first, then G4XYZ, K1ABC and W1AW. That is why
        // marks() yields strings like "YYYY_y" on a fresh log: four capital marks, one empty and
        // one small y.
        folder.createLog(QStringLiteral("Home"),
                         {qso(QStringLiteral("DL1ABC"), QStringLiteral("2024-03-01"), QStringLiteral("10:00"), QStringLiteral("Y")),
                          qso(QStringLiteral("DL1ABC"), QStringLiteral("2024-03-02"), QStringLiteral("11:00"), QStringLiteral("Y")),
                          qso(QStringLiteral("DL1ABC"), QStringLiteral("2024-03-03"), QStringLiteral("12:00"), QStringLiteral("Y")),
                          qso(QStringLiteral("G4XYZ"), QStringLiteral("2024-03-04"), QStringLiteral("13:00"), QStringLiteral("Y")),
                          qso(QStringLiteral("K1ABC"), QStringLiteral("2024-03-05"), QStringLiteral("14:00"), QString()),
                          qso(QStringLiteral("W1AW"), QStringLiteral("2024-03-06"), QStringLiteral("15:00"), QStringLiteral("y"))},
                         QStringLiteral("Home station"));
        // Lines end in CRLF, and "Report Name" carries blanks on both sides, which the showing
        // test expects to see trimmed.
        folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
        folder.write(QStringLiteral("Home.ini"),
                     "[Settings]\r\nReport Name= QSL Card \r\nReport Name Multi=Multi-QSO Labels\r\nQSOsperLabel=2\r\n");
        QDir::setCurrent(folder.path());
        // The scripted prompts stand in for every dialog, preview and question, so no test blocks
        // waiting on a modal window.
        main = std::make_unique<TfmMain>(prompts, folder.path());
        main->createWindows();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // A search in force before "Create Output".
        QTest::keyClicks(main->DynFilterEdit1, QStringLiteral("DL"));
        // The output window is opened through the menu action with the "DL" search still in force,
        // so each test starts from the state in which the search has just been lifted.
        main->findChild<QAction *>(QStringLiteral("CreateOutput1"))->trigger();
        window = main->fmCreateOutput;
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // The contacts table shared by the main list, the walks and the output window.
    Table &log() { return main->tbContacts; }
    // PrintQSL of each contact in key order, "_" for empty.
    QString marks()
    {
        QString out;
        // The column is looked up by field name once, and each row is then read by that index.
        const int column = log().fieldByName(QStringLiteral("PrintQSL")).index();
        for (int r = 0; r < log().recordCount(); ++r) {
            const QString v = log().readRow(r).at(column);
            // For the fresh log this gives "YYYY_y". An empty PrintQSL becomes "_" so that every
            // contact takes exactly one character and positions stay aligned with key order.
            out += v.isEmpty() ? QStringLiteral("_") : v;
        }
        return out;
    }
    // The search box back in service: enabled, empty, the whole log listed.
    void checkSearchBoxBack()
    {
        QVERIFY(main->DynFilterEdit1->isEnabled());
        QCOMPARE(main->DynFilterEdit1->text(), QString());
        // Six records and an empty filter show that the search restriction was removed completely,
        // not just that the box was cleared.
        QCOMPARE(log().recordCount(), 6);
        QCOMPARE(log().filter(), QString());
        QVERIFY(main->dbgContacts->isEnabled());
        // And it narrows the list again.
        QTest::keyClicks(main->DynFilterEdit1, QStringLiteral("G4"));
        QCOMPARE(log().recordCount(), 1);
        main->DynFilterEdit1->clear();
    }

    // Holds queued answers and files, and records every warning, question and preview shown, in
    // order.
    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;
    // Set once the output window exists; the tests use it to reach its fields, buttons and
    // progress bar.
    TfmCreateOutput *window = nullptr;
};

} // namespace

// Qt Test slots, each run on its own TestFolder and Program so that no marks or settings carry
// over between tests.
class TestScrCreateOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "Create Output" takes the search off the list and keeps its text; the window shows
    // the log's values, the stored templates and the tick.
    void showing()
    {
        TestFolder folder;
        Program p(folder);
        // The search text stays in the box while the list behind it is back to all six contacts.
        QCOMPARE(p.main->DynFilterEdit1->text(), QStringLiteral("DL"));
        QCOMPARE(p.log().recordCount(), 6);
        QCOMPARE(p.window->windowTitle(), QStringLiteral("Create Output"));
        QCOMPARE(p.window->edReportName->text(), QStringLiteral("QSL Card")); // the settings file trims values
        QCOMPARE(p.window->edReportNameMulti->text(), QStringLiteral("Multi-QSO Labels"));
        QCOMPARE(p.window->edQSOperLabel->text(), QStringLiteral("2"));
        // The per-label selector offers nine entries, while the createLabels rows show that only 1
        // to 8 is accepted when labels are built.
        QCOMPARE(p.window->edQSOperLabel->count(), 9);
        QVERIFY(p.window->cbMarkContacts->isChecked());
        // Four stored templates, the same count the Report Explorer lists in reportManager.
        QCOMPARE(p.window->edReportName->count(), 4);
        QVERIFY(p.window->edReportNameMulti->findText(DefaultTemplates::multiLabelsName()) >= 0);

        // Another choice, kept in the log's settings at close and shown again.
        p.window->edReportName->setText(DefaultTemplates::cardsA4Name());
        // Each value is set and then read back after BitBtn2 closes the window, to prove it went
        // through the log's settings file and main's edReportName.
        p.window->edQSOperLabel->setText(QStringLiteral("5"));
        p.window->cbMarkContacts->setChecked(false);
        // BitBtn2 closes the window and writes the choices into Home.ini.
        QTest::mouseClick(p.window->BitBtn2, Qt::LeftButton);
        QVERIFY(!p.window->isVisible());
        const ProfileFile ini(folder.file(QStringLiteral("Home.ini")));
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Report Name")), DefaultTemplates::cardsA4Name());
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("QSOsperLabel")), QStringLiteral("5"));
        QCOMPARE(p.main->edReportName, DefaultTemplates::cardsA4Name());
        // Reopening reads the stored values back, except for the tick, which is shown set again
        // even though it was cleared before closing.
        p.main->findChild<QAction *>(QStringLiteral("CreateOutput1"))->trigger();
        QCOMPARE(p.window->edReportName->text(), DefaultTemplates::cardsA4Name());
        QCOMPARE(p.window->edQSOperLabel->text(), QStringLiteral("5"));
        QVERIFY(p.window->cbMarkContacts->isChecked());
        // The close box keeps the values too.
        p.window->edReportNameMulti->setText(QStringLiteral("Mine"));
        // Closing by the window's close box goes through the same save path; the same ProfileFile
        // object reads back the new multi-label name.
        p.window->close();
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("Report Name Multi")), QStringLiteral("Mine"));
    }

    void build_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<bool>("markedAny");
        // The answer is queued only when a question is expected, so an unexpected question finds
        // no answer in the queue.
        QTest::addColumn<int>("answer"); // 1 yes, 0 no, -1 not asked
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("marksAfter");
        const QString question = QStringLiteral("question:Where your cards printed correctly?");
        // The preview still names "QSL Card", so the blanks around the single-card template name
        // are trimmed before lookup. A yes turns the four marked contacts to N and leaves K1ABC
        // and W1AW as they were.
        QTest::newRow("yes") << " QSL Card " << true << 1 << QStringList{"preview:QSL Card", question} << "NNNN_y";
        // Answering no leaves the marks untouched, so the print run can be repeated.
        QTest::newRow("no") << "QSL Card" << true << 0 << QStringList{"preview:QSL Card", question} << "YYYY_y";
        // Every capital mark is removed, so the only contact left with a mark has a small y. That
        // is reported as nothing to print, with no preview and no question.
        QTest::newRow("no marked contact") << "QSL Card" << false << -1
            << QStringList{"warning:There were no contacts to print"} << "_____y";
        QTest::newRow("no such template") << "Nothing" << true << -1
            << QStringList{"warning:There is no report template named \"Nothing\"."} << "YYYY_y";
        // An empty name is reported like any other unknown template name, with empty quotes.
        QTest::newRow("empty choice") << "" << true << -1
            << QStringList{"warning:There is no report template named \"\"."} << "YYYY_y";
    }
    void build()
    {
        QFETCH(QString, reportName);
        QFETCH(bool, markedAny);
        QFETCH(int, answer);
        QFETCH(QStringList, shown);
        QFETCH(QString, marksAfter);
        TestFolder folder;
        Program p(folder);
        // For the no-marked-contact row, every mark is cleared and then W1AW gets its small y
        // back, so the test shows that a small y alone produces nothing to print.
        if (!markedAny) {
            QslMarking::unmarkAll(p.log());
            // W1AW keeps its small y: it does not count as marked.
            p.log().last();
            p.log().edit();
            p.log().setText(QStringLiteral("PrintQSL"), QStringLiteral("y"));
            p.log().post();
        }
        // answer==1 becomes true for yes and false for no.
        if (answer >= 0)
            p.prompts.answers.enqueue(answer == 1);
        bool looked = false;
        // The preview callback runs while the output window is in the middle of its run, so it can
        // see the temporary state of the list and of the progress bar.
        p.prompts.onPreview = [&](const ReportPreview &) {
            // While the preview is open the list shows only the marked contacts and the
            // search box is off; the progress bar stands at the end of the fill.
            QCOMPARE(p.log().recordCount(), 4);
            QVERIFY(!p.main->DynFilterEdit1->isEnabled());
            // Four marked contacts fill the bar to four of four.
            QCOMPARE(p.window->qProgress->value(), 4);
            QCOMPARE(p.window->qProgress->maximum(), 4);
            looked = true;
        };
        p.window->edReportName->setText(reportName);
        // BitBtn1 runs the single-card output: it checks the template, collects the marked
        // contacts, previews them and then asks the question.
        QTest::mouseClick(p.window->BitBtn1, Qt::LeftButton);

        // Each prompt is flattened to "kind:text" so that the whole ordered sequence is compared
        // in one step.
        QStringList seen;
        for (const ScriptedPrompts::Shown &s : p.prompts.shown)
            seen << s.kind + QLatin1Char(':') + s.text;
        QCOMPARE(seen, shown);
        // The callback must have run exactly when the first prompt shown was a preview.
        QCOMPARE(looked, shown.first().startsWith(QLatin1String("preview")));
        if (looked) {
            QCOMPARE(p.prompts.previews.size(), 1);
            // One card page for each of the four marked contacts, in key order.
            QCOMPARE(p.prompts.previews[0].calls, QStringList({"DL1ABC", "DL1ABC", "DL1ABC", "G4XYZ"}));
            QCOMPARE(p.prompts.previews[0].pages, 4);
        }
        QCOMPARE(p.marks(), marksAfter);
        if (answer == 1) {
            const int date = p.log().fieldByName(QStringLiteral("Qslsdate")).index();
            // After a yes, the first contact in key order has its sent date set to today in ISO
            // form.
            QCOMPARE(p.log().readRow(0).at(date), QDate::currentDate().toString(Qt::ISODate));
            QCOMPARE(p.window->qProgress->value(), 4);
        }
        // Every row, whatever its result, must hand back a working search box and the whole list.
        p.checkSearchBoxBack();
    }

    void createLabels_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<QString>("perLabel");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("labelCalls");
        QTest::addColumn<QString>("marksAfter");
        // With two contacts to a label, the three DL1ABC contacts fill two labels (2 and 1) and
        // G4XYZ fills a third, so the calls come out as DL1ABC, DL1ABC, G4XYZ.
        QTest::newRow("two a label, ticked") << "Multi-QSO Labels" << "2" << true
            << QStringList{"preview:Multi-QSO Labels"} << QStringList{"DL1ABC", "DL1ABC", "G4XYZ"} << "NNNN_y";
        // With eight to a label, each call fits on one label, giving two labels. An unticked box
        // records nothing, so the marks stay "YYYY_y".
        QTest::newRow("not ticked") << "Multi-QSO Labels" << "8" << false << QStringList{"preview:Multi-QSO Labels"}
            << QStringList{"DL1ABC", "G4XYZ"} << "YYYY_y";
        // Nine is outside 1 to 8 and is refused with a warning before any preview is shown.
        QTest::newRow("nine a label") << "Multi-QSO Labels" << "9" << true
            << QStringList{"warning:QSO's per Label must be a whole number from 1 to 8, not \"9\"."} << QStringList{}
            << "YYYY_y";
        QTest::newRow("not a number") << "Multi-QSO Labels" << "" << true
            << QStringList{"warning:QSO's per Label must be a whole number from 1 to 8, not \"\"."} << QStringList{}
            << "YYYY_y";
        // Unlike the single-card name, the multi-label name is not trimmed, so a leading blank
        // makes it a different, unknown name.
        QTest::newRow("name with blanks is another name") << " Multi-QSO Labels" << "2" << true
            << QStringList{"warning:There is no report template named \" Multi-QSO Labels\"."} << QStringList{}
            << "YYYY_y";
    }
    void createLabels()
    {
        QFETCH(QString, reportName);
        QFETCH(QString, perLabel);
        QFETCH(bool, tick);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, labelCalls);
        QFETCH(QString, marksAfter);
        TestFolder folder;
        Program p(folder);
        // In contrast to build, during the label preview the marks are already recorded when
        // ticked and all six contacts are listed again.
        p.prompts.onPreview = [&](const ReportPreview &) {
            // Recorded before the preview when ticked; the whole list is shown again.
            QCOMPARE(p.marks(), marksAfter);
            QCOMPARE(p.log().recordCount(), 6);
        };
        p.window->edReportNameMulti->setText(reportName);
        p.window->edQSOperLabel->setText(perLabel);
        p.window->cbMarkContacts->setChecked(tick);
        // btnCreateLabels reads the multi-label template, the per-label count and the tick, and
        // runs the label output.
        QTest::mouseClick(p.window->btnCreateLabels, Qt::LeftButton);
        QStringList seen;
        for (const ScriptedPrompts::Shown &s : p.prompts.shown)
            seen << s.kind + QLatin1Char(':') + s.text;
        QCOMPARE(seen, shown);
        // Only rows that reach a preview have label calls to compare; value(0) gives an empty
        // preview when the list is empty.
        if (!labelCalls.isEmpty())
            QCOMPARE(p.prompts.previews.value(0).calls, labelCalls);
        QCOMPARE(p.marks(), marksAfter);
        p.checkSearchBoxBack();
    }

    void noMarkedContactForLabels()
    {
        TestFolder folder;
        Program p(folder);
        // With every mark cleared, the label path must stop at the same warning the card path
        // gives.
        QslMarking::unmarkAll(p.log());
        QTest::mouseClick(p.window->btnCreateLabels, Qt::LeftButton);
        QCOMPARE(p.prompts.texts(QStringLiteral("warning")), QStringList{QStringLiteral("There were no contacts to print")});
        // No preview was recorded, so nothing was built.
        QVERIFY(p.prompts.previews.isEmpty());
        p.checkSearchBoxBack();
    }

    // KESTRILO_SCREENSHOTS=folder: pictures of the window and the Report Manager to look at.
    void screenshot()
    {
        const QString shots = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
        // The test is skipped unless a folder for the pictures is named in the environment.
        if (shots.isEmpty())
            QSKIP("set KESTRILO_SCREENSHOTS (a folder) to look at the window");
        TestFolder folder;
        Program p(folder);
        // The short wait lets the window finish painting before it is grabbed.
        QTest::qWait(100);
        p.window->grab().save(shots + QStringLiteral("/createoutput.png"));
        // The Report Explorer is built on main's tblItem with the folder as its path and the main
        // window as parent.
        TfmReportExplorer explorer(p.main->tblItem, folder.path(), p.main.get());
        explorer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&explorer));
        explorer.grab().save(shots + QStringLiteral("/reportmanager.png"));
    }

    // "Report Manager" lists the stored templates.
    void reportManager()
    {
        TestFolder folder;
        Program p(folder);
        TfmReportExplorer explorer(p.main->tblItem, folder.path(), p.main.get());
        QCOMPARE(explorer.windowTitle(), QStringLiteral("Report Explorer"));
        // Four stored templates, one list item each.
        QCOMPARE(explorer.lstItems->count(), 4);
        // The item at index 2 carries the default card template's name, and its text also includes
        // the label size shown.
        QVERIFY(explorer.lstItems->item(2)->text().startsWith(DefaultTemplates::cardName()));
        QVERIFY(explorer.lstItems->item(2)->text().contains(QLatin1String("Kestrilo QSL-140x90")));
    }
};

QTEST_MAIN(TestScrCreateOutput)
#include "tst_scrCreateOutput.moc"

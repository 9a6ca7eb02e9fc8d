/*
 * Checks how contacts get their QSL print mark, sent flag and route ("Qsl_Via") from the main
 * list, the Select Contacts window, the Mark Contacts window and the Fixer command. Each test
 * builds a five-contact log through Program and drives the widgets with keys, clicks or signals.
 * It then reads the result back through states(), which maps each call to
 * "PrintQSL/Qsl_sent/Qsl_Via". Because the main list and both windows work on the same contacts
 * table, a change made in one is read straight from the log. The keyboard and picker tests also
 * check where focus moves and that no button takes Enter as a default.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "adif/scrLoadADIF.h"
#include "app/scrMain.h"
#include "qsl/QslMarking.h"
#include "qsl/scrMarkContacts.h"
#include "qsl/scrSelectContacts.h"
#include "widgets/DBGrid.h"
#include "widgets/DBGridModel.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

using Contact = TestFolder::Contact;

// Builds one contact with a fixed time. QSO_date_Raw is the date without dashes, so "2021-05-01"
// becomes "20210501". The three QSL fields are always inserted, empty when not given.
Contact qso(const QString &call, const QString &date, const QString &printQsl = QString(), const QString &sent = QString(),
            const QString &via = QString())
{
    // QString(date) makes a copy because remove() changes the string in place and date is const.
    Contact c{{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), date}, {QStringLiteral("Time_on"), QStringLiteral("12:00")},
              {QStringLiteral("QSO_date_Raw"), QString(date).remove(QLatin1Char('-'))}};
    c.insert(QStringLiteral("PrintQSL"), printQsl);
    c.insert(QStringLiteral("Qsl_sent"), sent);
    c.insert(QStringLiteral("Qsl_Via"), via);
    return c;
}

struct Program
{
    explicit Program(TestFolder &folder)
    {
        // The five contacts cover each state: K1ABC unmarked; G4XYZ marked but not sent; W1AW
        // marked and sent; DL1K with small-letter mark and sent; VK2K1 unmarked with the Bureau
        // route. By call, the key order is DL1K, G4XYZ, K1ABC, VK2K1, W1AW, and the earliest date
        // is VK2K1's.
        folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2021-05-01")),
                                                  qso(QStringLiteral("G4XYZ"), QStringLiteral("2020-01-02"), QStringLiteral("Y")),
                                                  qso(QStringLiteral("W1AW"), QStringLiteral("2019-03-04"), QStringLiteral("Y"), QStringLiteral("Y")),
                                                  qso(QStringLiteral("DL1K"), QStringLiteral("2022-07-08"), QStringLiteral("y"), QStringLiteral("y")),
                                                  qso(QStringLiteral("VK2K1"), QStringLiteral("2015-07-31"), QString(), QString(), QStringLiteral("Bureau"))},
                         QStringLiteral("Home station"));
        // The main window finds its active log through this settings file. Unlike the output
        // tests, no log settings or search are set up here.
        folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
        QDir::setCurrent(folder.path());
        main = std::make_unique<TfmMain>(prompts, folder.path());
        main->createWindows();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    Table &log() { return main->tbContacts; }
    // Row values of the log in its walk order: call -> "PrintQSL/Qsl_sent/Qsl_Via".
    QMap<QString, QString> states()
    {
        // Because this is a QMap keyed by call, the result is sorted by call whatever the table's
        // order. Two snapshots can therefore be compared directly, as markWindowKeyboard does.
        QMap<QString, QString> out;
        for (int r = 0; r < log().recordCount(); ++r) {
            const QVector<QString> v = log().readRow(r);
            // Looks up each field by name in the row just read, so a change in column order does
            // not shift the values.
            const auto f = [&](const char *name) { return v.at(log().fieldByName(QLatin1String(name)).index()); };
            out.insert(f("Call"), f("PrintQSL") + QLatin1Char('/') + f("Qsl_sent") + QLatin1Char('/') + f("Qsl_Via"));
        }
        return out;
    }
    // Returns the 0-based row whose first column equals the call, or -1. Callers add 1 when
    // passing it to setRecNo, which counts from 1.
    int rowOf(const QString &call)
    {
        for (int r = 0; r < log().recordCount(); ++r)
            if (log().readRow(r).at(0) == call)
                return r;
        return -1;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;
};

} // namespace

class TestScrMarking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowColours();
    void searchBoxNarrowsTheWalks();
    void orderSelector();
    void functionKeysFromListAndSearchBox();
    void functionKeysOnASelection();
    void selectWindow();
    void markWindow();
    void markWindowKeyboard_data();
    void markWindowKeyboard();
    void markWindowPickersStartAtToday();
    void typedDates_data();
    void typedDates();
    void enterInTheSelectListRunsNoCommand();
    void fixer();
    void noLogOpen();
    void screenshot();
};

void TestScrMarking::rowColours()
{
    TestFolder folder;
    Program p(folder);
    DBGridModel *model = p.main->dbgContacts->gridModel();
    // The main list has 11 columns, and column 9 is headed "QSL via".
    QCOMPARE(model->columnCount(), 11);
    QCOMPARE(model->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("QSL via"));
    const auto colour = [&](const QString &call) {
        return model->data(model->index(p.rowOf(call), 0), Qt::BackgroundRole).value<QBrush>().color();
    };
    // An unmarked contact gets the pale background, a marked one the red, and a contact both
    // marked and sent the green.
    QCOMPARE(colour(QStringLiteral("K1ABC")), QColor(255, 255, 192));
    QCOMPARE(colour(QStringLiteral("G4XYZ")), QColor(255, 128, 128));
    QCOMPARE(colour(QStringLiteral("W1AW")), QColor(0, 128, 0));
    QCOMPARE(colour(QStringLiteral("DL1K")), QColor(255, 255, 192)); // small letters do not count
    // The select window's list: only the print mark counts.
    const DBGridModel *select = p.main->fmSelectContacts->gdContacts->gridModel();
    // W1AW is marked and sent, yet in the select list it shows the marked colour, not the green it
    // has in the main list.
    QCOMPARE(select->data(select->index(p.rowOf(QStringLiteral("W1AW")), 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 128, 128));
    QCOMPARE(select->columnCount(), 7);
}

void TestScrMarking::searchBoxNarrowsTheWalks()
{
    TestFolder folder;
    Program p(folder);
    QTest::keyClicks(p.main->DynFilterEdit1, QStringLiteral("k1"));
    // The typed "k1" appears as "K1", so the search box upper-cases input.
    QCOMPARE(p.main->DynFilterEdit1->text(), QStringLiteral("K1"));
    // Both calls contain "K1", one at the start and one in the middle, so the search matches
    // anywhere in the call.
    QCOMPARE(p.log().recordCount(), 2); // K1ABC and VK2K1: at the start and in the middle
    QCOMPARE(p.main->dbgContacts->gridModel()->rowCount(), 2);
    // A walk sees only the listed contacts.
    QslMarking::markAll(p.log());
    // markAll runs with only the two listed contacts in view; K1ABC gains the mark.
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//"));
    QTest::keyClick(p.main->DynFilterEdit1, Qt::Key_Backspace);
    QTest::keyClick(p.main->DynFilterEdit1, Qt::Key_Backspace);
    // Two backspaces empty the box, and the full list of five returns.
    QCOMPARE(p.log().recordCount(), 5);
    // W1AW was outside the search and keeps its sent flag.
    QCOMPARE(p.states().value(QStringLiteral("W1AW")), QStringLiteral("Y/Y/"));
    QCOMPARE(p.states().value(QStringLiteral("G4XYZ")), QStringLiteral("Y//"));
    // Create Output takes the restriction off.
    QTest::keyClicks(p.main->DynFilterEdit1, QStringLiteral("W1"));
    QCOMPARE(p.log().recordCount(), 1);
    // The search narrows the list to one contact; triggering "Create Output" restores all five.
    p.main->findChild<QAction *>(QStringLiteral("CreateOutput1"))->trigger();
    QCOMPARE(p.log().recordCount(), 5);
}

void TestScrMarking::orderSelector()
{
    TestFolder folder;
    Program p(folder);
    QComboBox *order = p.main->wwKeyCombo1;
    // The order selector has two entries; entry 0 is the call order and entry 1 the date-and-time
    // order.
    QCOMPARE(order->count(), 2);
    order->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to run the main window's handler.
    Q_EMIT order->activated(1);
    QCOMPARE(p.log().indexName(), QStringLiteral("DateTime"));
    // VK2K1 has the earliest date, so it comes first in date order, both in the table and in the
    // grid's first row.
    QCOMPARE(p.log().readRow(0).at(0), QStringLiteral("VK2K1"));
    QCOMPARE(p.main->dbgContacts->gridModel()->data(p.main->dbgContacts->gridModel()->index(0, 0)).toString(), QStringLiteral("VK2K1"));
    order->setCurrentIndex(0);
    Q_EMIT order->activated(0);
    // Entry 0 clears the index name, and the call order puts DL1K first again.
    QCOMPARE(p.log().indexName(), QString());
    QCOMPARE(p.log().readRow(0).at(0), QStringLiteral("DL1K"));
}

void TestScrMarking::functionKeysFromListAndSearchBox()
{
    TestFolder folder;
    Program p(folder);
    DBGrid *grid = p.main->dbgContacts;
    grid->setFocus();
    p.log().setRecNo(p.rowOf(QStringLiteral("K1ABC")) + 1);
    // F4 on the list toggles the print mark and sets the route to Direct.
    QTest::keyClick(grid, Qt::Key_F4);
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//Direct"));
    // F3 moves focus to the search box; the function keys still act on the current contact from
    // there.
    QTest::keyClick(grid, Qt::Key_F3);
    QVERIFY(p.main->DynFilterEdit1->hasFocus());
    // F5 keeps the mark and changes the route to Bureau.
    QTest::keyClick(p.main->DynFilterEdit1, Qt::Key_F5);
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//Bureau"));
    // A second F4 toggles the mark off.
    QTest::keyClick(p.main->DynFilterEdit1, Qt::Key_F4);
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("//")); // a double toggle clears the route
    p.log().setRecNo(p.rowOf(QStringLiteral("W1AW")) + 1);
    // F6 clears both the print mark and the sent flag of W1AW.
    QTest::keyClick(grid, Qt::Key_F6);
    QCOMPARE(p.states().value(QStringLiteral("W1AW")), QStringLiteral("//"));
    // None of these keys shows a prompt.
    QCOMPARE(p.prompts.shown.size(), 0);
}

void TestScrMarking::functionKeysOnASelection()
{
    TestFolder folder;
    Program p(folder);
    DBGrid *grid = p.main->dbgContacts;
    const auto bookmark = [&](const QString &call) { return p.log().rowBookmark(p.rowOf(call)); };
    // The selection mixes an unmarked contact, a marked one and one that already has a route, to
    // show that F4 toggles each selected contact on its own.
    grid->setSelectedBookmarks({bookmark(QStringLiteral("K1ABC")), bookmark(QStringLiteral("G4XYZ")), bookmark(QStringLiteral("VK2K1"))});
    QTest::keyClick(grid, Qt::Key_F4);
    const QMap<QString, QString> s = p.states();
    QCOMPARE(s.value(QStringLiteral("K1ABC")), QStringLiteral("Y//Direct"));
    // G4XYZ was marked, so toggling removes its mark and leaves no route.
    QCOMPARE(s.value(QStringLiteral("G4XYZ")), QStringLiteral("//"));
    // VK2K1's Bureau route is replaced by Direct when the contact is marked.
    QCOMPARE(s.value(QStringLiteral("VK2K1")), QStringLiteral("Y//Direct"));
    // W1AW is not selected and is left as it was.
    QCOMPARE(s.value(QStringLiteral("W1AW")), QStringLiteral("Y/Y/"));
    QCOMPARE(p.log().text(QStringLiteral("Call")), QStringLiteral("VK2K1")); // the last one stays current
    QCOMPARE(grid->selectedBookmarks().size(), 3);
    // Clicking a row plainly clears the selection; the commands then act on the current contact.
    const QRect cell = grid->visualRect(grid->gridModel()->index(p.rowOf(QStringLiteral("W1AW")), 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // A plain click leaves at most the clicked row selected, so the next command acts only on
    // W1AW.
    QVERIFY(grid->selectedBookmarks().size() <= 1);
    QCOMPARE(p.log().text(QStringLiteral("Call")), QStringLiteral("W1AW"));
    QTest::keyClick(grid, Qt::Key_F5);
    // F5 sets Bureau on W1AW and keeps its mark and sent flag, while K1ABC keeps what F4 gave it
    // earlier.
    QCOMPARE(p.states().value(QStringLiteral("W1AW")), QStringLiteral("Y/Y/Bureau"));
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//Direct"));
}

void TestScrMarking::selectWindow()
{
    TestFolder folder;
    Program p(folder);
    // The btnSelect action opens the Select Contacts window as a modeless window with its mark
    // button hidden.
    p.main->findChild<QAction *>(QStringLiteral("btnSelect"))->trigger();
    TfmSelectContacts &w = *p.main->fmSelectContacts;
    QVERIFY(w.isVisible() && !w.isModal());
    QVERIFY(!w.btnMark->isVisible());
    p.log().setRecNo(p.rowOf(QStringLiteral("K1ABC")) + 1);
    // The double-click is sent as a signal on the grid's current row; it toggles the mark just as
    // F4 does in the main list.
    Q_EMIT w.gdContacts->doubleClicked(w.gdContacts->gridModel()->index(p.log().currentRow(), 0));
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//Direct"));
    // The main list shows the change at once: it is the same table.
    DBGridModel *model = p.main->dbgContacts->gridModel();
    QCOMPARE(model->data(model->index(p.rowOf(QStringLiteral("K1ABC")), 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 128, 128));
    // Unmark All clears every print mark, including W1AW's sent contact, but keeps sent flags and
    // routes. It then leaves the table on its first record.
    w.btnUnMarkAll->click();
    for (const QString &state : p.states())
        QVERIFY2(state.startsWith(QLatin1Char('/')), qPrintable(state));
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("//Direct")); // the route stays
    QCOMPARE(p.log().recNo(), 1);
    w.btnClose->click();
    QVERIFY(!w.isVisible());
}

void TestScrMarking::markWindow()
{
    TestFolder folder;
    Program p(folder);
    TfmMarkContacts &w = *p.main->fmMarkContacts;
    // FormActivate runs as when the window opens and clears both pickers, including this date set
    // just before.
    w.edStartDate->setDate(QDate(2020, 1, 1));
    w.FormActivate();
    QVERIFY(w.edStartDate->isEmpty() && w.edEndDate->isEmpty());
    // With both pickers empty, only Mark All is enabled.
    QVERIFY(!w.btnMarkDate->isEnabled());
    QVERIFY(w.btnMarkAll->isEnabled());
    // A start date alone enables the range button.
    w.edStartDate->setDate(QDate(2015, 7, 31));
    QVERIFY(w.btnMarkDate->isEnabled());
    w.edEndDate->setDate(QDate(2015, 7, 31));
    // A range from 2015-07-31 to 2015-07-31 includes only VK2K1's contact day; VK2K1 gains the
    // mark and keeps its Bureau route.
    w.btnMarkDate->click();
    QCOMPARE(p.states().value(QStringLiteral("VK2K1")), QStringLiteral("Y//Bureau"));
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("//"));
    // Emptying a picker again keeps the range enabled; only a start means from then on.
    w.edEndDate->clear();
    QVERIFY(w.btnMarkDate->isEnabled());
    w.edStartDate->setDate(QDate(2021, 5, 1));
    // K1ABC's date is 2021-05-01, so the start day is included.
    w.btnMarkDate->click();
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("Y//"));
    QCOMPARE(p.states().value(QStringLiteral("G4XYZ")), QStringLiteral("Y//")); // a range never takes a mark off
    // Mark All sets the capital mark on every contact. DL1K's small-y mark becomes a capital Y
    // while its small-y sent flag stays as it was.
    w.btnMarkAll->click();
    QCOMPARE(p.states().value(QStringLiteral("W1AW")), QStringLiteral("Y/Y/"));
    QCOMPARE(p.states().value(QStringLiteral("DL1K")), QStringLiteral("Y/y/"));
    QCOMPARE(p.prompts.shown.size(), 0);
}

void TestScrMarking::markWindowKeyboard_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("startDate");
    QTest::addColumn<QDate>("endDate");
    // Calls that already had a capital mark and fall inside the range do not change, so they are
    // not listed.
    QTest::addColumn<QStringList>("marked"); // calls marked afterwards that were not before
    QTest::newRow("start only") << QStringLiteral("2021-05-01") << QString() << QDate(2021, 5, 1) << QDate()
                                << QStringList{QStringLiteral("K1ABC"), QStringLiteral("DL1K")};
    QTest::newRow("both dates") << QStringLiteral("2015-07-31") << QStringLiteral("2015-07-31") << QDate(2015, 7, 31)
                                << QDate(2015, 7, 31) << QStringList{QStringLiteral("VK2K1")};
    // Two-digit years are read as 2015 and 2021. W1AW and G4XYZ also fall in the range but are
    // already marked.
    QTest::newRow("two-digit years") << QStringLiteral("15-01-01") << QStringLiteral("21-12-31") << QDate(2015, 1, 1)
                                     << QDate(2021, 12, 31) << QStringList{QStringLiteral("K1ABC"), QStringLiteral("VK2K1")};
    // An end date alone marks everything up to that day; only VK2K1 (2015) is early enough.
    QTest::newRow("end only") << QString() << QStringLiteral("2016-01-01") << QDate() << QDate(2016, 1, 1)
                              << QStringList{QStringLiteral("VK2K1")};
    QTest::newRow("no date: nothing runs") << QString() << QString() << QDate() << QDate() << QStringList();
}

// Enter in a date box never runs "Mark All Contacts": in the start box it moves on to the
// end box, in the end box it runs the range the two boxes hold.
void TestScrMarking::markWindowKeyboard()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDate, startDate);
    QFETCH(QDate, endDate);
    QFETCH(QStringList, marked);
    TestFolder folder;
    Program p(folder);
    const QMap<QString, QString> before = p.states();
    TfmMarkContacts &w = *p.main->fmMarkContacts;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // The keys go where the user's keys go: to the widget that has the focus.
    w.edStartDate->setFocus();
    // The date picker's focus sits in its inner line edit, so keys are sent to whatever widget has
    // focus, not to the picker itself.
    QCOMPARE(QApplication::focusWidget(), w.edStartDate->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), start);
    // Return in the start box only takes the date and moves focus to the end box; nothing is
    // marked yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(w.edStartDate->pickedDate(), startDate);
    QCOMPARE(QApplication::focusWidget(), w.edEndDate->lineEdit());
    QCOMPARE(p.states(), before);
    QTest::keyClicks(QApplication::focusWidget(), end);
    // Enter, the keypad key, in the end box runs the range. The window stays open for another
    // range.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QCOMPARE(w.edStartDate->pickedDate(), startDate);
    QCOMPARE(w.edEndDate->pickedDate(), endDate);
    QVERIFY(w.isVisible());

    const QMap<QString, QString> after = p.states();
    QStringList newlyMarked;
    // Every contact whose state changed must now begin with the capital mark, so a range can only
    // add marks.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != before.value(it.key())) {
            QVERIFY2(it.value().startsWith(QLatin1String("Y/")), qPrintable(it.key() + QLatin1Char(' ') + it.value()));
            newlyMarked << it.key();
        }
    }
    newlyMarked.sort();
    marked.sort();
    QCOMPARE(newlyMarked, marked);
    QCOMPARE(p.prompts.shown.size(), 0);
    // No button may be the default, so Enter in a date box cannot fall through to Mark All.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault(), qPrintable(b->text()));
    w.close();
}

// An empty picker shows blank, but stepping it or opening its calendar starts at today.
void TestScrMarking::markWindowPickersStartAtToday()
{
    TestFolder folder;
    Program p(folder);
    TfmMarkContacts &w = *p.main->fmMarkContacts;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Called with the window shown, so the pickers start empty.
    w.FormActivate();
    QVERIFY(w.edStartDate->isEmpty());
    QVERIFY(!w.btnMarkDate->isEnabled());

    // The calendar opens on today's month, and opening it picks nothing.
    const QDate today = QDate::currentDate();
    // The calendar is opened by its button and checked only once it is visible, since it may
    // appear after a delay.
    QTest::mouseClick(w.edEndDate->calendarButton(), Qt::LeftButton);
    QCalendarWidget *calendar = w.edEndDate->calendarWidget();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), today.year());
    QCOMPARE(calendar->monthShown(), today.month());
    // Opening and then escaping the calendar leaves the picker empty and the range button
    // disabled.
    QVERIFY(w.edEndDate->isEmpty());
    QVERIFY(!w.btnMarkDate->isEnabled());
    QTest::keyClick(calendar->window(), Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QVERIFY(w.edEndDate->isEmpty());

    // Stepping an empty picker up starts at today.
    w.edStartDate->setFocus();
    // Up on an empty picker sets it to today, which enables the range button.
    QTest::keyClick(w.edStartDate->lineEdit(), Qt::Key_Up);
    QCOMPARE(w.edStartDate->pickedDate(), today);
    QVERIFY(w.btnMarkDate->isEnabled());
    w.close();
}

void TestScrMarking::typedDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date, the date in force stays
    QTest::newRow("four-digit year") << QStringLiteral("2021-05-01") << QDate(2021, 5, 1);
    // Blanks around the text are ignored.
    QTest::newRow("spaces around") << QStringLiteral(" 2021-05-01 ") << QDate(2021, 5, 1);
    // Month and day may have one digit.
    QTest::newRow("short month and day") << QStringLiteral("2021-5-1") << QDate(2021, 5, 1);
    // Two-digit years 49 and below are read as 20xx, and 50 and above as 19xx.
    QTest::newRow("two digits, 2049") << QStringLiteral("49-12-31") << QDate(2049, 12, 31);
    QTest::newRow("two digits, 1950") << QStringLiteral("50-01-01") << QDate(1950, 1, 1);
    // An impossible day, a three-digit year, slashes and words all parse to an invalid date.
    QTest::newRow("no such day") << QStringLiteral("2021-02-30") << QDate();
    QTest::newRow("three-digit year") << QStringLiteral("202-01-01") << QDate();
    QTest::newRow("slashes") << QStringLiteral("2021/05/01") << QDate();
    QTest::newRow("words") << QStringLiteral("yesterday") << QDate();
}

// A typed date is taken when the box is left; a text that is no date gives way to the
// date that was in force.
void TestScrMarking::typedDates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // The parser is checked on its own first; the same text is then typed into the window.
    QCOMPARE(DatePicker::parse(text), date);
    TestFolder folder;
    Program p(folder);
    TfmMarkContacts &w = *p.main->fmMarkContacts;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The date already set in the box, which an invalid text must give way to.
    const QDate before(2019, 3, 4);
    w.edEndDate->setDate(before);
    w.edEndDate->setFocus();
    // Select all first so the typed text replaces the date shown rather than adding to it.
    w.edEndDate->lineEdit()->selectAll();
    QTest::keyClicks(w.edEndDate->lineEdit(), text);
    w.edStartDate->setFocus(); // leaving the box takes the text
    QCOMPARE(w.edEndDate->pickedDate(), date.isValid() ? date : before);
    // Whatever was typed, the box then shows the picked date in ISO form, so " 2021-5-1" becomes
    // "2021-05-01".
    QCOMPARE(w.edEndDate->lineEdit()->text(), w.edEndDate->pickedDate().toString(Qt::ISODate));
    w.close();
}

// Enter in the Select Contacts list neither opens the Mark Contacts window nor takes the
// marks off.
void TestScrMarking::enterInTheSelectListRunsNoCommand()
{
    TestFolder folder;
    Program p(folder);
    const QMap<QString, QString> before = p.states();
    TfmSelectContacts &w = *p.main->fmSelectContacts;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.gdContacts->setFocus();
    // Were Enter to open the modal Mark Contacts window, this closes it again.
    bool markWindowOpened = false;
    // The timer is needed because a modal window opened by the key would run its own event loop
    // and block keyClick. The timer keeps firing inside that loop and rejects the window, so the
    // test can go on.
    QTimer closer;
    connect(&closer, &QTimer::timeout, &w, [&] {
        if (p.main->fmMarkContacts->isVisible()) {
            markWindowOpened = true;
            p.main->fmMarkContacts->reject();
        }
    });
    closer.start(10);
    QTest::keyClick(w.gdContacts, Qt::Key_Return);
    QTest::keyClick(w.gdContacts, Qt::Key_Enter);
    // The wait lets the timer fire at least once after the keys.
    QTest::qWait(20);
    QVERIFY(!markWindowOpened);
    QCOMPARE(p.states(), before);
    // No button in the Select window may be the default, so Enter in the list triggers none of
    // them.
    for (QPushButton *b : w.findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
}

void TestScrMarking::fixer()
{
    TestFolder folder;
    Program p(folder);
    Table &log = p.log();
    log.setRecNo(p.rowOf(QStringLiteral("W1AW")) + 1);
    log.edit();
    // W1AW is given a sent date and an N mark before Fixer runs.
    log.fieldByName(QStringLiteral("Qslsdate")).setAsDate(QDate(2015, 7, 31));
    log.setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
    log.post();
    // Fixer is run twice; the checks below hold after the second run.
    for (int i = 0; i < 2; ++i)
        p.main->findChild<QAction *>(QStringLiteral("Fixer1"))->trigger();
    // W1AW's N becomes a capital Y and its sent flag is cleared, while its sent date stays as set.
    // K1ABC is left with no mark.
    QCOMPARE(p.states().value(QStringLiteral("W1AW")), QStringLiteral("Y//"));
    log.setRecNo(p.rowOf(QStringLiteral("W1AW")) + 1);
    QCOMPARE(log.text(QStringLiteral("Qslsdate")), QStringLiteral("2015-07-31"));
    QCOMPARE(p.states().value(QStringLiteral("K1ABC")), QStringLiteral("//"));
}

void TestScrMarking::noLogOpen()
{
    TestFolder folder;
    Program p(folder);
    // With the table closed, each command should report an error instead of acting.
    p.log().close();
    p.main->findChild<QAction *>(QStringLiteral("MarkContact1"))->trigger();
    p.main->fmMarkContacts->btnMarkAll->click();
    // One error comes from opening Mark Contacts and one from Mark All.
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 2);
    QCOMPARE(p.main->dbgContacts->gridModel()->rowCount(), 0);
}

void TestScrMarking::screenshot()
{
    const QString dir = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
    const QString adif = qEnvironmentVariable("KESTRILO_SCREENSHOT_ADIF");
    // Both environment variables are needed: a folder for the pictures and an ADIF file to load.
    if (dir.isEmpty() || adif.isEmpty())
        QSKIP("set KESTRILO_SCREENSHOTS (a folder) and KESTRILO_SCREENSHOT_ADIF (a file) to look at the lists");
    TestFolder folder;
    Program p(folder);
    TfmLoadADIF &load = *p.main->fmLoadADIF;
    // The queued file is the answer the file dialog gets when BitBtn1 asks for the ADIF file to
    // load.
    p.prompts.files.enqueue(adif);
    load.show();
    load.BitBtn1->click();
    load.fldLogName->setText(QStringLiteral("Home 2024"));
    load.fldLogDesc->setText(QStringLiteral("Home station 2024"));
    // Creates a new log from the ADIF file; no error may be shown.
    load.btnCreate->click();
    QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList());
    Table &log = p.log();
    // Some marked with F4, some recorded as sent as a print run would.
    DBGrid *grid = p.main->dbgContacts;
    // Rows 1, 2, 5 and 8 are selected and marked together through the menu action.
    grid->setSelectedBookmarks({log.rowBookmark(1), log.rowBookmark(2), log.rowBookmark(5), log.rowBookmark(8)});
    p.main->mnMarkContact->trigger();
    // Rows 3, 4 and 8 are recorded as sent with a sent date, so row 8 ends up both marked and
    // sent.
    for (int row : {3, 4, 8}) {
        log.setRecNo(row + 1);
        log.edit();
        log.setText(QStringLiteral("Qsl_sent"), QStringLiteral("Y"));
        log.fieldByName(QStringLiteral("Qslsdate")).setAsDate(QDate(2024, 12, 1));
        log.post();
    }
    // A selection over marked (2), sent (3, 4) and plain (6, 7) rows.
    grid->setSelectedBookmarks({log.rowBookmark(2), log.rowBookmark(3), log.rowBookmark(4), log.rowBookmark(6), log.rowBookmark(7)});
    // setRecNo counts from 1, so this makes row 7 current.
    log.setRecNo(8);
    // Pending events are processed so the grid repaints the new state before the picture is taken.
    QCoreApplication::processEvents();
    QVERIFY(p.main->grab().save(dir + QStringLiteral("/mainlist.png")));
    p.main->fmSelectContacts->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main->fmSelectContacts));
    QVERIFY(p.main->fmSelectContacts->grab().save(dir + QStringLiteral("/select.png")));
    p.main->fmMarkContacts->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.main->fmMarkContacts));
    QVERIFY(p.main->fmMarkContacts->grab().save(dir + QStringLiteral("/mark.png")));
}

QTEST_MAIN(TestScrMarking)
#include "tst_scrMarking.moc"

/*
 * Tests data-aware controls (DBEdit, DBMemo, DBComboBox, DBDateEdit and DBNavigator) that are tied
 * through a DataSource to a Table of contacts built by ContactLogFixture. Each test makes its own
 * Bound fixture in a fresh temporary directory, so no table state carries from one test to the
 * next. The controls show the table's current record, typing puts the table into Edit and writes
 * the field buffer at once, and the change reaches the file only on post or on moving. stored()
 * reopens the log to see what was really saved, and errors sent through DataSource::errorOccurred
 * are gathered in Bound::errors.
 */
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/DBNavigator.h"
#include "widgets/DateText.h"

#include "../common/ContactLogFixture.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace ContactLogFixture;

namespace {

// Three contacts A, B, C in key order, the first current, and a data source on them,
// with the errors the controls report collected.
struct Bound
{
    // All three contacts share date and time, so the call alone tells them apart in the key that
    // stored() looks up. Qslrdate feeds the typed-date tests and the CRLF Address feeds the memo
    // test. first() makes A1A current before the source is attached. The error lambda captures
    // this and uses the window as its context, so the connection ends when the window goes.
    Bound()
    {
        log = createLog(dir.path());
        for (const char *call : {"A1A", "B1B", "C1C"})
            addContact(*log, {{QStringLiteral("Call"), QLatin1String(call)},
                              {QStringLiteral("Qso_date"), QStringLiteral("2021-05-01")},
                              {QStringLiteral("Time_on"), QStringLiteral("12:00")},
                              {QStringLiteral("Qslrdate"), QStringLiteral("2022-03-04")},
                              {QStringLiteral("Address"), QStringLiteral("1 Main St\r\nSpringfield")},
                              {QStringLiteral("Band"), QStringLiteral("20M")}});
        log->first();
        source = new DataSource(log.get(), &window);
        QObject::connect(source, &DataSource::errorOccurred, &window, [this](const QString &m) { errors << m; });
        // A second focusable widget, so leave() has somewhere to move the focus and the control
        // gets its focus-out.
        other = new QLineEdit(&window);
    }
    // Moves the focus into the control and out again, as a user leaving it would.
    void leave(QWidget *control)
    {
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        other->setFocus(Qt::TabFocusReason);
    }
    // Opens a second Table on the same directory, so the result is what was written to disk and
    // not the edit buffer of log.
    QString stored(const QString &field, const QString &call)
    {
        auto check = openLog(dir.path());
        check->findKey({call, QStringLiteral("2021-05-01"), QStringLiteral("12:00")});
        return check->text(field);
    }

    // Members are destroyed in reverse order, so the window and the DataSource it owns go before
    // log, and the directory is removed last, after the table is closed.
    QTemporaryDir dir;
    std::unique_ptr<Table> log;
    QWidget window;
    DataSource *source = nullptr;
    QLineEdit *other = nullptr;
    QStringList errors;
};

} // namespace

class TestDbControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editFollowsAndWrites();
    void editCutsToFieldWidth();
    void editTypedDate_data();
    void editTypedDate();
    void controlsWithoutOpenTable();
    void memoKeepsLineEnds();
    void comboOffersListAndTakesTypedText();
    void datePicker_data();
    void datePicker();
    void datePickerCalendar();
    void navigatorEnabling_data();
    void navigatorEnabling();
    void navigatorActions();
    void navigatorRefusedPostStaysInEditing();
    void navigatorLooks();
};

// Three keystrokes give three written signals, one per character. B1B still reads 20M on disk
// until next() stores it. After the move the control shows C1C's 20M, and prior() brings back the
// saved 40m.
void TestDbControls::editFollowsAndWrites()
{
    Bound b;
    auto *call = new DBEdit(&b.window);
    call->setDataSource(b.source);
    call->setDataField(QStringLiteral("Call"));
    auto *band = new DBEdit(&b.window);
    band->setDataSource(b.source);
    band->setDataField(QStringLiteral("Band"));
    QCOMPARE(call->text(), QStringLiteral("A1A"));
    b.log->next();
    QCOMPARE(call->text(), QStringLiteral("B1B"));

    QSignalSpy written(band->link(), &FieldLink::written);
    band->setFocus();
    band->selectAll();
    QTest::keyClicks(band, QStringLiteral("40m"));
    QCOMPARE(band->text(), QStringLiteral("40m")); // what is typed stays while the record goes into editing
    QCOMPARE(b.log->state(), Table::State::Edit);
    QCOMPARE(b.log->text(QStringLiteral("Band")), QStringLiteral("40m"));
    QCOMPARE(written.size(), 3);
    QCOMPARE(b.stored(QStringLiteral("Band"), QStringLiteral("B1B")), QStringLiteral("20M"));
    b.log->next(); // a move stores
    QCOMPARE(b.stored(QStringLiteral("Band"), QStringLiteral("B1B")), QStringLiteral("40m"));
    QCOMPARE(band->text(), QStringLiteral("20M"));
    b.log->prior();
    QCOMPARE(band->text(), QStringLiteral("40m"));
    QVERIFY(b.errors.isEmpty());
}

// maxLength comes from the Call field's width of 12. Of the 16 letters typed, only the first 12
// reach the buffer.
void TestDbControls::editCutsToFieldWidth()
{
    Bound b;
    auto *call = new DBEdit(&b.window);
    call->setDataSource(b.source);
    call->setDataField(QStringLiteral("Call"));
    QCOMPARE(call->maxLength(), 12);
    call->selectAll();
    QTest::keyClicks(call, QStringLiteral("ABCDEFGHIJKLMNOP"));
    QCOMPARE(b.log->text(QStringLiteral("Call")), QStringLiteral("ABCDEFGHIJKL"));
}

// Rows are typed in DateText's short format and stored as yyyy-MM-dd. Two-digit years 49 and below
// go to the 2000s and 50 and above to the 1900s, so 49 gives 2049 and 50 gives 1950. Text that is
// not a date keeps the earlier 2022-03-04 and reports one error.
void TestDbControls::editTypedDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("error");
    const QDate d(2023, 11, 9);
    const QString f = DateText::shortFormat();
    QTest::newRow("four-digit year") << d.toString(f) << QStringLiteral("2023-11-09") << false;
    QString two = f;
    two.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    QTest::newRow("two-digit year 49") << QDate(1949, 2, 3).toString(two) << QStringLiteral("2049-02-03") << false;
    QTest::newRow("two-digit year 50") << QDate(1950, 2, 3).toString(two) << QStringLiteral("1950-02-03") << false;
    QTest::newRow("emptied") << QString() << QString() << false;
    QTest::newRow("not a date") << QStringLiteral("soon") << QStringLiteral("2022-03-04") << true;
}

// The typed text is checked only when focus leaves the control, which is why the test calls
// leave() before reading the buffer. Until then the table is just in Edit.
void TestDbControls::editTypedDate()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, error);
    Bound b;
    auto *date = new DBEdit(&b.window);
    date->setDataSource(b.source);
    date->setDataField(QStringLiteral("Qslrdate"));
    QCOMPARE(date->text(), QDate(2022, 3, 4).toString(DateText::shortFormat()));
    b.window.show();
    date->setFocus(Qt::TabFocusReason);
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, typed);
    QCOMPARE(b.log->state(), Table::State::Edit);
    b.leave(date);
    QCOMPARE(b.log->text(QStringLiteral("Qslrdate")), stored);
    QCOMPARE(b.errors.size(), error ? 1 : 0);
    if (error)
        QCOMPARE(b.errors.first(), QStringLiteral("'soon' is not a valid date"));
}

// On a closed table both controls stay empty and read-only. Opening the table fills them from the
// current record, A1A, and makes them writable again.
void TestDbControls::controlsWithoutOpenTable()
{
    Bound b;
    b.log->close();
    auto *edit = new DBEdit(&b.window);
    edit->setDataSource(b.source);
    edit->setDataField(QStringLiteral("Call"));
    auto *memo = new DBMemo(&b.window);
    memo->setDataSource(b.source);
    memo->setDataField(QStringLiteral("Address"));
    QVERIFY(edit->text().isEmpty() && edit->isReadOnly());
    QVERIFY(memo->toPlainText().isEmpty() && memo->isReadOnly());
    b.log->open();
    QCOMPARE(edit->text(), QStringLiteral("A1A"));
    QVERIFY(!edit->isReadOnly());
    QVERIFY(!memo->isReadOnly());
}

// The stored CRLF is shown as a single newline. A typed Return is written back as CRLF, so the
// whole text keeps CRLF line ends through post().
void TestDbControls::memoKeepsLineEnds()
{
    Bound b;
    auto *memo = new DBMemo(&b.window);
    memo->setDataSource(b.source);
    memo->setDataField(QStringLiteral("Address"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("1 Main St\nSpringfield"));
    QCOMPARE(b.log->state(), Table::State::Browse); // showing a record changes nothing
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, QStringLiteral("USA"));
    QCOMPARE(b.log->text(QStringLiteral("Address")), QStringLiteral("1 Main St\r\nSpringfield\r\nUSA"));
    b.log->post();
    QCOMPARE(b.stored(QStringLiteral("Address"), QStringLiteral("A1A")), QStringLiteral("1 Main St\r\nSpringfield\r\nUSA"));
}

// Clearing and refilling the list, empty entry included, must not change the shown value or start
// editing. setCurrentIndex does not emit activated, so the test emits it itself. The field is
// eight wide, so 2200M1234 is cut to 2200M123. After the move, C1C's 20M is shown even though it
// is not in the list, and the list keeps its four entries.
void TestDbControls::comboOffersListAndTakesTypedText()
{
    Bound b;
    auto *band = new DBComboBox(&b.window);
    band->setDataSource(b.source);
    band->setDataField(QStringLiteral("Band"));
    QCOMPARE(band->maxVisibleItems(), 8);
    QCOMPARE(band->currentText(), QStringLiteral("20M"));
    // Refilling the list, as the main window does at each activation, keeps the value.
    for (int i = 0; i < 2; ++i) {
        band->clear();
        band->addItems({QStringLiteral("160M"), QStringLiteral("80M"), QString(), QStringLiteral("40M")});
        QCOMPARE(band->currentText(), QStringLiteral("20M"));
    }
    QCOMPARE(b.log->state(), Table::State::Browse);
    band->setCurrentIndex(3);
    Q_EMIT band->activated(3);
    QCOMPARE(b.log->text(QStringLiteral("Band")), QStringLiteral("40M"));
    band->lineEdit()->selectAll();
    QTest::keyClicks(band->lineEdit(), QStringLiteral("2200M1234"));
    QCOMPARE(b.log->text(QStringLiteral("Band")), QStringLiteral("2200M123")); // eight characters wide
    b.log->post();
    b.log->next();
    QCOMPARE(band->currentText(), QStringLiteral("20M"));
    QCOMPARE(band->count(), 4);
}

// Two-digit years use the same split as DBEdit, so 00 gives 2000, 49 gives 2049, 50 gives 1950 and
// 99 gives 1999. 00-02-29 is valid because 2000 is a leap year. 2021-02-30 does not exist, so it
// keeps 2021-05-01 and counts one error.
void TestDbControls::datePicker_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("full date") << QStringLiteral("2019-07-31") << QStringLiteral("2019-07-31");
    QTest::newRow("yy 21") << QStringLiteral("21-05-02") << QStringLiteral("2021-05-02");
    QTest::newRow("yy 49") << QStringLiteral("49-12-31") << QStringLiteral("2049-12-31");
    QTest::newRow("yy 50") << QStringLiteral("50-01-01") << QStringLiteral("1950-01-01");
    QTest::newRow("yy 99") << QStringLiteral("99-06-15") << QStringLiteral("1999-06-15");
    QTest::newRow("yy 00") << QStringLiteral("00-02-29") << QStringLiteral("2000-02-29");
    QTest::newRow("emptied") << QString() << QString();
    QTest::newRow("no such day") << QStringLiteral("2021-02-30") << QStringLiteral("2021-05-01");
}

// Unlike DBEdit, this control commits on Return without any focus change. The control's text must
// then show the stored value too, or the old one after a refused date.
void TestDbControls::datePicker()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Bound b;
    auto *date = new DBDateEdit(&b.window);
    date->setDataSource(b.source);
    date->setDataField(QStringLiteral("Qso_date"));
    QCOMPARE(date->text(), QStringLiteral("2021-05-01"));
    b.window.show();
    date->setFocus(Qt::TabFocusReason);
    date->selectAll();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, typed);
    QTest::keyClick(date, Qt::Key_Return);
    QCOMPARE(b.log->text(QStringLiteral("Qso_date")), stored);
    QCOMPARE(date->text(), stored);
    QCOMPARE(b.errors.size(), typed == QLatin1String("2021-02-30") ? 1 : 0);
}

// Opening the drop-down selects the stored date. The test emits clicked directly to stand for a
// user's pick, which must hide the calendar, put the table into Edit and write the ISO date.
void TestDbControls::datePickerCalendar()
{
    Bound b;
    auto *date = new DBDateEdit(&b.window);
    date->setDataSource(b.source);
    date->setDataField(QStringLiteral("Qso_date"));
    b.window.show();
    date->dropDownButton()->click();
    QVERIFY(date->calendar()->isVisible());
    QCOMPARE(date->calendar()->selectedDate(), QDate(2021, 5, 1));
    Q_EMIT date->calendar()->clicked(QDate(2021, 5, 17));
    QVERIFY(!date->calendar()->isVisible());
    QCOMPARE(b.log->state(), Table::State::Edit);
    QCOMPARE(b.log->text(QStringLiteral("Qso_date")), QStringLiteral("2021-05-17"));
    QCOMPARE(date->text(), QStringLiteral("2021-05-17"));
}

// Reading "editing the last" 11001101101 in that order: First and Prior are on, Next and Last off,
// Insert and Delete on, Edit off, Post and Cancel on, Refresh off and Close on.
void TestDbControls::navigatorEnabling_data()
{
    QTest::addColumn<QString>("situation");
    // Enabled buttons in order First Prior Next Last Insert Delete Edit Post Cancel Refresh Close.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("at the first") << "first" << "00111110011";
    QTest::newRow("in the middle") << "middle" << "11111110011";
    QTest::newRow("at the last") << "last" << "11001110011";
    QTest::newRow("editing the last") << "editing" << "11001101101";
    QTest::newRow("new record pending") << "inserting" << "11111101101";
    QTest::newRow("empty table") << "empty" << "00001010011";
    QTest::newRow("table closed") << "closed" << "00000000001";
}

// The loop builds the string by casting 0 to ButtonCount-1 to Button, so the enum order must match
// the order of the expected strings. The empty case deletes records until isEmpty() holds.
void TestDbControls::navigatorEnabling()
{
    QFETCH(QString, situation);
    QFETCH(QString, enabled);
    Bound b;
    auto *nav = new DBNavigator(&b.window);
    nav->setDataSource(b.source);
    if (situation == QLatin1String("middle"))
        b.log->next();
    else if (situation == QLatin1String("last"))
        b.log->last();
    else if (situation == QLatin1String("editing")) {
        b.log->last();
        b.log->edit();
    } else if (situation == QLatin1String("inserting"))
        b.log->append();
    else if (situation == QLatin1String("empty")) {
        while (!b.log->isEmpty())
            b.log->deleteRecord();
    } else if (situation == QLatin1String("closed"))
        b.log->close();
    QString now;
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        now += nav->button(DBNavigator::Button(i))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(now, enabled);
}

// First followed by Next lands on B1B. Cancel throws away the typed 6M, and Insert then Post adds
// D1D, whose call no existing record has, for four records. The confirm callback is read on each
// Delete, so changing answer changes the outcome. The Close click must be the last buttonClicked.
void TestDbControls::navigatorActions()
{
    Bound b;
    auto *nav = new DBNavigator(&b.window);
    nav->setDataSource(b.source);
    QSignalSpy clicked(nav, &DBNavigator::buttonClicked);
    const auto call = [&] { return b.log->text(QStringLiteral("Call")); };
    nav->click(DBNavigator::Last);
    QCOMPARE(call(), QStringLiteral("C1C"));
    nav->click(DBNavigator::Prior);
    QCOMPARE(call(), QStringLiteral("B1B"));
    nav->click(DBNavigator::First);
    nav->click(DBNavigator::Next);
    QCOMPARE(call(), QStringLiteral("B1B"));
    nav->click(DBNavigator::Edit);
    QCOMPARE(b.log->state(), Table::State::Edit);
    b.log->setText(QStringLiteral("Band"), QStringLiteral("6M"));
    nav->click(DBNavigator::Cancel);
    QCOMPARE(b.log->text(QStringLiteral("Band")), QStringLiteral("20M"));
    nav->click(DBNavigator::Insert);
    QCOMPARE(b.log->state(), Table::State::Insert);
    b.log->setText(QStringLiteral("Call"), QStringLiteral("D1D"));
    nav->click(DBNavigator::Post);
    QCOMPARE(b.log->recordCount(), 4);
    // Delete asks first; a no keeps the record.
    bool answer = false;
    nav->setConfirmDelete([&] { return answer; });
    nav->click(DBNavigator::Delete);
    QCOMPARE(b.log->recordCount(), 4);
    answer = true;
    nav->click(DBNavigator::Delete);
    QCOMPARE(b.log->recordCount(), 3);
    nav->click(DBNavigator::Close);
    QCOMPARE(clicked.last().at(0).value<DBNavigator::Button>(), DBNavigator::Close);
    QVERIFY(b.errors.isEmpty());
}

// The new record repeats B1B's call, date and time, so Post fails with one key violation error.
// The table stays in Insert with Cancel enabled, and Cancel drops the record, leaving three.
void TestDbControls::navigatorRefusedPostStaysInEditing()
{
    Bound b;
    auto *nav = new DBNavigator(&b.window);
    nav->setDataSource(b.source);
    nav->click(DBNavigator::Insert);
    b.log->setText(QStringLiteral("Call"), QStringLiteral("B1B"));
    b.log->setText(QStringLiteral("Qso_date"), QStringLiteral("2021-05-01"));
    b.log->setText(QStringLiteral("Time_on"), QStringLiteral("12:00"));
    nav->click(DBNavigator::Post);
    QCOMPARE(b.errors.size(), 1);
    QVERIFY2(b.errors.first().contains(QStringLiteral("Key violation"), Qt::CaseInsensitive), qPrintable(b.errors.first()));
    QCOMPARE(b.log->state(), Table::State::Insert);
    QVERIFY(nav->button(DBNavigator::Cancel)->isEnabled());
    nav->click(DBNavigator::Cancel);
    QCOMPARE(b.log->recordCount(), 3);
}

// An unbound navigator is 25 pixels high and its tooltips follow the Button order. Only Prior and
// Next repeat, after 500 ms and then every 100 ms.
void TestDbControls::navigatorLooks()
{
    DBNavigator nav;
    QCOMPARE(nav.height(), 25);
    const QStringList hints{"Move to first record", "Move to prior record", "Move to next record", "Move to last record",
                            "Insert new record", "Delete current record", "Edit current record",
                            "Post changes of current record", "Cancel changes made to current record",
                            "Refresh the contents of the dataset", "Close"};
    for (int i = 0; i < DBNavigator::ButtonCount; ++i)
        QCOMPARE(nav.button(DBNavigator::Button(i))->toolTip(), hints.at(i));
    for (DBNavigator::Button repeating : {DBNavigator::Prior, DBNavigator::Next}) {
        QToolButton *button = nav.button(repeating);
        QVERIFY(button->autoRepeat());
        QCOMPARE(button->autoRepeatDelay(), 500);
        QCOMPARE(button->autoRepeatInterval(), 100);
    }
}

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"

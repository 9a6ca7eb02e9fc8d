/*
 * Exercises Table, the store's cursor over a log file, in the order a program drives it: set the
 * folder, table name, field layout, index and filter, then open, move, edit or append, post or
 * cancel, and close. Each test builds its log with TestFolder::createLog from Contact maps made by
 * qso and opens it with openLog. The tests check record counts, positions (recNo counts from 1,
 * rows and bookmarks from 0), stored text and the errors raised. Several follow how the filter and
 * the order react to a post, a bulk transaction or suspended controls, and two fork a child
 * process to check locking between programs.
 */
#include "TestFolder.h"

#include "storage/Layouts.h"
#include "storage/Table.h"

#include <QSignalSpy>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using Contact = TestFolder::Contact;

namespace {

// Builds a contact from the three key fields. PrintQSL goes into the map only when printQsl is not
// null, so the default leaves that key out altogether.
Contact qso(const QString &call, const QString &date, const QString &time, const QString &printQsl = QString())
{
    Contact c{{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), date}, {QStringLiteral("Time_on"), time}};
    if (!printQsl.isNull())
        c.insert(QStringLiteral("PrintQSL"), printQsl);
    return c;
}

// Opens with the full contact field layout. The name defaults to log, and the error checks expect
// that table in the file log.db in the folder.
void openLog(Table &t, const TestFolder &folder, const QString &name = QStringLiteral("log"))
{
    t.setDatabaseName(folder.path());
    t.setTableName(name);
    t.setFieldDefs(Layouts::contactFieldObjects());
    t.open();
}

// Walks from the first record to eof in the current order and filter, giving one "Call date time"
// string per record and leaving the cursor at eof. A blank date gives two blanks in a row, as in
// "W1AW  10:00".
QStringList walkCalls(Table &t)
{
    QStringList calls;
    for (t.first(); !t.eof(); t.next())
        calls << t.text(QStringLiteral("Call")) + QLatin1Char(' ') + t.text(QStringLiteral("Qso_date")) + QLatin1Char(' ') + t.text(QStringLiteral("Time_on"));
    return calls;
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openRefusesWhatIsNotALog_data();
    void openRefusesWhatIsNotALog();
    void namesAddressOneTable_data();
    void namesAddressOneTable();
    void textIsCutToDeclaredWidth_data();
    void textIsCutToDeclaredWidth();
    void dates();
    void primaryKeyIsExactAndUnique_data();
    void primaryKeyIsExactAndUnique();
    void failedPostLeavesRecordPending();
    void runOfAppendsStaysLinearAndPlaced();
    void walkOrders_data();
    void walkOrders();
    void postTakingRecordOutOfFilterMovesOn_data();
    void postTakingRecordOutOfFilterMovesOn();
    void containsFilter_data();
    void containsFilter();
    void editPostKeepsPositionAndOrder();
    void emptyKeepsStructure();
    void keyedLookup_data();
    void keyedLookup();
    void bookmarks();
    void cancelAndDelete();
    void suspendedControlsRefreshOnce();
    void exclusiveOpenRefusedToAnotherProcess();
    void transactionKeepsWhatWasChangedBeforeAnError();
    void copyFieldsByName();
    void addIndexAndChooseOrder();
    void reopenWithFewerFieldsKeepsFilter();
};

void TestTable::openRefusesWhatIsNotALog_data()
{
    QTest::addColumn<QByteArray>("content");   // raw file content, or empty for a special case
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("expected");      // part of the error text

    // Nothing is written for this row, because its content is empty and its special is not
    // "empty".
    QTest::newRow("missing") << QByteArray() << QStringLiteral("missing") << QStringLiteral("Table does not exist");
    // 4096 bytes of one repeated value is a file that is not a table.
    QTest::newRow("garbage") << QByteArray(4096, '\x5a') << QString() << QStringLiteral("not a table");
    QTest::newRow("empty file") << QByteArray() << QStringLiteral("empty") << QStringLiteral("holds no table");
    // This row and the next build a real table whose layout differs from Layouts::contacts in one
    // field.
    QTest::newRow("lacks a field") << QByteArray() << QStringLiteral("lacks Country") << QStringLiteral("Field 'Country' not found");
    QTest::newRow("field of another type") << QByteArray() << QStringLiteral("Qso_date text") << QStringLiteral("Field 'Qso_date' is of type Text, expected Date");
}

void TestTable::openRefusesWhatIsNotALog()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, special);
    QFETCH(QString, expected);
    TestFolder folder;
    // The "empty" row writes a file of zero bytes, and any other non-empty content is written as
    // it stands.
    if (special == QLatin1String("empty") || !content.isEmpty())
        folder.write(QStringLiteral("log.db"), content);
    if (special == QLatin1String("lacks Country") || special == QLatin1String("Qso_date text")) {
        FieldDefs defs = Layouts::contacts();
        for (qsizetype i = 0; i < defs.size(); ++i) {
            // After removeAt, i-- steps back so that the loop's ++i lands on the element that
            // moved into the removed slot.
            if (special == QLatin1String("lacks Country") && defs[i].name == QLatin1String("Country"))
                defs.removeAt(i--);
            else if (special == QLatin1String("Qso_date text") && defs[i].name == QLatin1String("Qso_date"))
                defs[i] = {QStringLiteral("Qso_date"), FieldType::Text, 10};
        }
        // The table is created with the altered layout and no indexes, so only the field check can
        // refuse it.
        Table t(QStringLiteral("log"));
        t.setDatabaseName(folder.path());
        t.createTable(defs, {});
    }
    Table t;
    try {
        openLog(t, folder);
        QFAIL("opened");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        // Besides the cause, the message must name the full path of log.db.
        QVERIFY2(e.message().contains(folder.file(QStringLiteral("log.db"))), qPrintable(e.message()));
    }
    // A refused open leaves the table closed and Inactive, not half open.
    QVERIFY(!t.isOpen());
    QCOMPARE(t.state(), Table::State::Inactive);
}

void TestTable::namesAddressOneTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bare") << QStringLiteral("MyLog");
    QTest::newRow("with .db") << QStringLiteral("MyLog.db");
    QTest::newRow("capitals") << QStringLiteral("MYLOG.DB");
    // The full-path row puts the folder path in front of the name when the test runs.
    QTest::newRow("full path") << QStringLiteral("%1MyLog.db");
}

void TestTable::namesAddressOneTable()
{
    QFETCH(QString, name);
    TestFolder folder;
    folder.createLog(QStringLiteral("MyLog"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00"))});
    Table t;
    t.setDatabaseName(folder.path());
    t.setTableName(name.contains(QLatin1String("%1")) ? name.arg(folder.path()) : name);
    t.setFieldDefs(Layouts::contactFieldObjects());
    // exists() can be asked before open and finds the file under any of the four spellings.
    QVERIFY(t.exists());
    t.open();
    QCOMPARE(t.recordCount(), 1);
    // Field names are matched without regard to case, so call finds Call.
    QCOMPARE(t.text(QStringLiteral("call")), QStringLiteral("K1ABC"));
}

void TestTable::textIsCutToDeclaredWidth_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // Call is cut to 12 characters, so the 13th letter is lost.
    QTest::newRow("call of 13") << QStringLiteral("Call") << QStringLiteral("ABCDEFGHIJKLM") << QStringLiteral("ABCDEFGHIJKL");
    QTest::newRow("time of 9 through the field object") << QStringLiteral("Time_on") << QStringLiteral("12:34:56Z") << QStringLiteral("12:34:56");
    QTest::newRow("state of 2 keeps 2") << QStringLiteral("State") << QStringLiteral("CT") << QStringLiteral("CT");
    // The cut counts characters, not UTF-8 bytes, so two umlauts survive although each takes two
    // bytes.
    QTest::newRow("non-ASCII cut at a character") << QStringLiteral("State") << QStringLiteral("ÄÖÜ") << QStringLiteral("ÄÖ");
    // The emoji takes two UTF-16 units. Cutting to a width of 2 would keep A and the first half of
    // the pair, and the test expects that half dropped, leaving A.
    QTest::newRow("no half of a surrogate pair") << QStringLiteral("State") << QStringLiteral("A\U0001F600B") << QStringLiteral("A");
    // A memo field such as Address is not cut, and its CRLF comes back unchanged.
    QTest::newRow("memo keeps lines") << QStringLiteral("Address") << QStringLiteral("1 Main St\r\nTown") << QStringLiteral("1 Main St\r\nTown");
}

void TestTable::textIsCutToDeclaredWidth()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TestFolder folder;
    folder.createLog(QStringLiteral("log"));
    Table t;
    openLog(t, folder);
    t.append();
    t.setText(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    t.setText(field, value);
    t.post();
    // Closing and reopening makes the check read from the file, not from the edit buffer.
    t.close();
    t.open();
    QCOMPARE(t.text(field), stored);
}

void TestTable::dates()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QString(), QStringLiteral("1200"))});
    Table t;
    openLog(t, folder);
    // A blank date reads as QDate(1899, 12, 30) through asDate, but as empty text.
    QCOMPARE(t.fieldByName(QStringLiteral("Qso_date")).asDate(), QDate(1899, 12, 30));
    QCOMPARE(t.text(QStringLiteral("Qso_date")), QString());
    t.edit();
    // 29 February is accepted because 2024 is a leap year, while 30 February is refused with
    // ConvertError.
    t.fieldByName(QStringLiteral("Qslsdate")).setAsDate(QDate(2024, 2, 29));
    QVERIFY_THROWS_EXCEPTION(ConvertError, t.setText(QStringLiteral("Qslrdate"), QStringLiteral("2024-02-30")));
    t.post();
    QCOMPARE(t.text(QStringLiteral("Qslsdate")), QStringLiteral("2024-02-29"));
    // After post the table is browsing, and setText outside edit or insert throws StoreError.
    QVERIFY_THROWS_EXCEPTION(StoreError, t.setText(QStringLiteral("Call"), QStringLiteral("X")));
}

void TestTable::primaryKeyIsExactAndUnique_data()
{
    QTest::addColumn<Contact>("second");
    QTest::addColumn<bool>("stored");
    const Contact first = qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00"));
    // The primary key is Call, Qso_date and Time_on compared exactly. Only an identical triple is
    // refused, and any difference in case makes a new key.
    QTest::newRow("same three values") << first << false;
    QTest::newRow("call differs in case") << qso(QStringLiteral("k1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00")) << true;
    QTest::newRow("time differs in case") << qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00z")) << true;
    QTest::newRow("other date") << qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-03"), QStringLiteral("12:00")) << true;
}

void TestTable::primaryKeyIsExactAndUnique()
{
    QFETCH(Contact, second);
    QFETCH(bool, stored);
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00"))});
    Table t;
    openLog(t, folder);
    t.append();
    for (auto it = second.begin(); it != second.end(); ++it)
        t.setText(it.key(), it.value());
    bool posted = true;
    try {
        t.post();
    } catch (const StoreError &e) {
        posted = false;
        // The key-violation message also names the file the table lives in.
        QVERIFY2(e.message().startsWith(QLatin1String("Key violation")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QLatin1String("log.db")));
    }
    QCOMPARE(posted, stored);
    // Cancel leaves only what was posted, so the count is 2 when the second key was new and 1 when
    // it was refused.
    t.cancel();
    QCOMPARE(t.recordCount(), stored ? 2 : 1);
}

void TestTable::failedPostLeavesRecordPending()
{
    TestFolder folder;
    // Blank dates repeat as NULL; they must still be refused as the same key.
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QString(), QStringLiteral("12:00"))});
    Table t;
    openLog(t, folder);
    t.append();
    t.setText(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    t.setText(QStringLiteral("Time_on"), QStringLiteral("12:00"));
    t.setText(QStringLiteral("Name"), QStringLiteral("Bob"));
    // KeyViolation is caught here as its own type, and is expected to hold even though the
    // repeated date is blank.
    QVERIFY_THROWS_EXCEPTION(KeyViolation, t.post());
    // A failed post leaves the record in Insert with its values kept, so the caller can correct
    // the key and post again.
    QCOMPARE(t.state(), Table::State::Insert);
    QCOMPARE(t.text(QStringLiteral("Name")), QStringLiteral("Bob"));
    t.setText(QStringLiteral("Time_on"), QStringLiteral("12:01"));
    t.post();
    QCOMPARE(t.state(), Table::State::Browse);
    QCOMPARE(t.recordCount(), 2);
}

void TestTable::runOfAppendsStaysLinearAndPlaced()
{
    TestFolder folder;
    // Only A1A and C1C are marked Y at the start.
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1"), QStringLiteral("Y")),
                                             qso(QStringLiteral("C1C"), QStringLiteral("2020-01-01"), QStringLiteral("1"), QStringLiteral("Y"))});
    Table t;
    openLog(t, folder);
    // The field name in the filter is written in lower case and still matches PrintQSL.
    t.setFilter(QStringLiteral("printQsl = 'Y'"));
    QElapsedTimer timer;
    timer.start();
    {
        BulkTransaction transaction(t);
        for (int i = 0; i < 20000; ++i) {
            t.append();
            // Calls are zero-padded to five digits, so 7 gives B00007, and every B call sorts
            // between A1A and C1C. None of them sets PrintQSL, so each falls outside the filter as
            // it is posted.
            t.setText(QStringLiteral("Call"), QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')));
            t.post();
        }
        transaction.commit();
    }
    // Re-reading the walk at every append made this quadratic (tens of seconds).
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));

    // The last record posted is outside the filter; while a new one is pending, the
    // current record is still placed where it sorts (before C1C), not where the pending
    // one would.
    QSignalSpy current(&t, &Table::currentChanged);
    t.disableControls();
    t.append();
    t.setText(QStringLiteral("Call"), QStringLiteral("0AA"));
    // Re-enabling controls emits currentChanged once, with row 1, the place between A1A at row 0
    // and C1C.
    t.enableControls();
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.first().first().toInt(), 1);
    t.cancel();
    QCOMPARE(t.recordCount(), 2);
    // After the cancel the filtered walk shows two records, and the cursor is on the second, C1C.
    QCOMPARE(t.recNo(), 2);
    t.setFilter(QString());
    // Without the filter the 20000 appended records are all there: 2 + 20000 = 20002.
    QCOMPARE(t.recordCount(), 20002);
}

void TestTable::walkOrders_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QStringList>("expected");
    // The key order goes by call and then date, so K1ABC of 2020 precedes K1ABC of 2021, and W1AW
    // sorts last by its call despite its blank date.
    QTest::newRow("primary key") << QString()
                                 << QStringList{QStringLiteral("G4XYZ 2019-05-01 08:00"), QStringLiteral("K1ABC 2020-01-02 12:00"),
                                                QStringLiteral("K1ABC 2021-03-04 09:30"), QStringLiteral("W1AW  10:00")};
    // The DateTime order puts the record with the blank date before every dated one.
    QTest::newRow("DateTime") << QStringLiteral("DateTime")
                              << QStringList{QStringLiteral("W1AW  10:00"), QStringLiteral("G4XYZ 2019-05-01 08:00"),
                                             QStringLiteral("K1ABC 2020-01-02 12:00"), QStringLiteral("K1ABC 2021-03-04 09:30")};
}

void TestTable::walkOrders()
{
    QFETCH(QString, index);
    QFETCH(QStringList, expected);
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2021-03-04"), QStringLiteral("09:30")),
                                             qso(QStringLiteral("W1AW"), QString(), QStringLiteral("10:00")),
                                             qso(QStringLiteral("G4XYZ"), QStringLiteral("2019-05-01"), QStringLiteral("08:00")),
                                             qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00"))});
    Table t;
    // The index is chosen before open, so the first walk already uses it.
    t.setIndexName(index);
    openLog(t, folder);
    QCOMPARE(walkCalls(t), expected);
    QCOMPARE(t.recordCount(), 4);
    t.first();
    QVERIFY(t.bof());
    QCOMPARE(t.recNo(), 1);
    t.next();
    t.next();
    QCOMPARE(t.recNo(), 3);
    t.last();
    // After last() eof is already true while the cursor stands on the last record, recNo 4.
    QVERIFY(t.eof());
    QCOMPARE(t.recNo(), 4);
    t.prior();
    QCOMPARE(t.recNo(), 3);
    // setRecNo counts from 1, so record 2 is expected.at(1).
    t.setRecNo(2);
    QCOMPARE(t.text(QStringLiteral("Call")) + QLatin1Char(' ') + t.text(QStringLiteral("Qso_date")) + QLatin1Char(' ') + t.text(QStringLiteral("Time_on")), expected.at(1));
}

void TestTable::postTakingRecordOutOfFilterMovesOn_data()
{
    QTest::addColumn<QString>("marks"); // PrintQSL of A..E in key order
    QTest::newRow("all marked") << QStringLiteral("YYYYY");
    QTest::newRow("some marked") << QStringLiteral("Y-YY-");
    QTest::newRow("last only") << QStringLiteral("----Y");
}

void TestTable::postTakingRecordOutOfFilterMovesOn()
{
    QFETCH(QString, marks);
    TestFolder folder;
    QList<Contact> contacts;
    // Calls run A1AA, B1AA and onward, and an unmarked contact gets a null PrintQSL.
    for (int i = 0; i < marks.size(); ++i)
        contacts << qso(QString(QChar('A' + i)) + QStringLiteral("1AA"), QStringLiteral("2020-01-01"), QStringLiteral("12:00"),
                        marks[i] == QLatin1Char('Y') ? QStringLiteral("Y") : QString());
    folder.createLog(QStringLiteral("log"), contacts);
    Table t;
    openLog(t, folder);
    t.setFilter(QStringLiteral("printQsl = 'Y'"));
    const int marked = int(marks.count(QLatin1Char('Y')));
    QCOMPARE(t.recordCount(), marked);
    // Recording each marked contact as sent, each exactly once.
    QStringList visited;
    t.first();
    // post returns false when the edit takes the record out of the filter, and the cursor has then
    // already moved on to the next match, so calling next would skip one. With Y-YY-, posting A
    // moves to C, then C moves to D, and D leaves eof.
    while (!t.eof()) {
        visited << t.text(QStringLiteral("Call"));
        t.edit();
        t.setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
        if (t.post())
            t.next();
    }
    QCOMPARE(visited.size(), marked);
    // Equal sizes of the list and the set show that no contact was visited twice.
    QCOMPARE(QSet<QString>(visited.begin(), visited.end()).size(), marked);
    QCOMPARE(t.recordCount(), 0);
    t.setFilter(QString());
    QCOMPARE(t.recordCount(), int(marks.size()));
    for (t.first(); !t.eof(); t.next())
        QVERIFY(t.text(QStringLiteral("PrintQSL")) != QLatin1String("Y"));
}

void TestTable::containsFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cs");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("start") << QStringLiteral("K1") << int(Qt::CaseSensitive) << QStringList{QStringLiteral("K1ABC"), QStringLiteral("K1XYZ/P")};
    QTest::newRow("middle") << QStringLiteral("XY") << int(Qt::CaseSensitive) << QStringList{QStringLiteral("G4XYZ"), QStringLiteral("K1XYZ/P")};
    QTest::newRow("after slash at end") << QStringLiteral("/P") << int(Qt::CaseSensitive) << QStringList{QStringLiteral("K1XYZ/P")};
    // A case-sensitive search for small letters matches none of the upper-case calls.
    QTest::newRow("small letters, exact") << QStringLiteral("xyz") << int(Qt::CaseSensitive) << QStringList{};
    QTest::newRow("small letters, in capitals") << QStringLiteral("xyz") << int(Qt::CaseInsensitive) << QStringList{QStringLiteral("G4XYZ"), QStringLiteral("K1XYZ/P")};
    // An empty search removes the filter and walks every call in key order.
    QTest::newRow("empty shows all") << QString() << int(Qt::CaseSensitive)
                                     << QStringList{QStringLiteral("G4XYZ"), QStringLiteral("K1ABC"), QStringLiteral("K1XYZ/P"), QStringLiteral("W1AW")};
}

void TestTable::containsFilter()
{
    QFETCH(QString, text);
    QFETCH(int, cs);
    QFETCH(QStringList, calls);
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("G4XYZ"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("K1XYZ/P"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("W1AW"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    openLog(t, folder);
    t.setContainsFilter(QStringLiteral("Call"), text, Qt::CaseSensitivity(cs));
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.text(QStringLiteral("Call"));
    QCOMPARE(seen, calls);
    QCOMPARE(t.recordCount(), int(calls.size()));
    // An edit that takes a record out of the search drops it from the walk too.
    if (!text.isEmpty() && calls.size() > 1) {
        t.first();
        t.edit();
        t.setText(QStringLiteral("Call"), QStringLiteral("ZZ9ZZ"));
        QVERIFY(!t.post());
        QCOMPARE(t.recordCount(), int(calls.size()) - 1);
        // The cursor moves on to the match after the edited record.
        QCOMPARE(t.text(QStringLiteral("Call")), calls.at(1));
    }
}

void TestTable::editPostKeepsPositionAndOrder()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("B1B"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("C1C"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    openLog(t, folder);
    t.setRecNo(2);
    t.edit();
    t.setText(QStringLiteral("Name"), QStringLiteral("Bob"));
    // Name is not a key field, so posting keeps the record at recNo 2.
    QVERIFY(t.post());
    QCOMPARE(t.recNo(), 2);
    // Changing a key field moves the record to where it now sorts.
    t.edit();
    // D1D sorts after C1C, so the record moves from position 2 to position 3 and keeps its Name.
    t.setText(QStringLiteral("Call"), QStringLiteral("D1D"));
    QVERIFY(t.post());
    QCOMPARE(t.text(QStringLiteral("Name")), QStringLiteral("Bob"));
    QCOMPARE(t.recNo(), 3);
    QCOMPARE(walkCalls(t).join(QLatin1Char(',')), QStringLiteral("A1A 2020-01-01 1,C1C 2020-01-01 1,D1D 2020-01-01 1"));
    // Moving away from a changed record stores it.
    t.first();
    t.edit();
    t.setText(QStringLiteral("Name"), QStringLiteral("Ann"));
    // Moving with next while editing posts the change before the move.
    t.next();
    t.first();
    QCOMPARE(t.text(QStringLiteral("Name")), QStringLiteral("Ann"));
}

void TestTable::emptyKeepsStructure()
{
    TestFolder folder;
    // No field layout is set here, yet the opened table has as many fields as Layouts::printQue().
    Table q(QStringLiteral("PrintQue.DB"));
    q.setDatabaseName(folder.path());
    q.openExclusive();
    for (int i = 0; i < 3; ++i) {
        q.append();
        q.setText(QStringLiteral("Call"), QStringLiteral("K%1").arg(i));
        q.post();
    }
    QCOMPARE(q.recordCount(), 3);
    // emptyTable removes every record but keeps the fields, so the cursor is at eof and a new
    // record can be appended straight away.
    q.emptyTable();
    QCOMPARE(q.recordCount(), 0);
    QVERIFY(q.eof());
    QCOMPARE(q.fieldCount(), Layouts::printQue().size());
    q.append();
    // In this table Qso_date reads back exactly as it was written, 02/01/2020.
    q.setText(QStringLiteral("Qso_date"), QStringLiteral("02/01/2020"));
    q.post();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.text(QStringLiteral("Qso_date")), QStringLiteral("02/01/2020"));
}

void TestTable::keyedLookup_data()
{
    QTest::addColumn<QStringList>("key");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << QStringList{QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00")} << true;
    QTest::newRow("blank date") << QStringList{QStringLiteral("W1AW"), QString(), QStringLiteral("10:00")} << true;
    QTest::newRow("case differs") << QStringList{QStringLiteral("k1abc"), QStringLiteral("2020-01-02"), QStringLiteral("12:00")} << false;
    QTest::newRow("other time") << QStringList{QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:01")} << false;
}

void TestTable::keyedLookup()
{
    QFETCH(QStringList, key);
    QFETCH(bool, found);
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02"), QStringLiteral("12:00")),
                                             qso(QStringLiteral("W1AW"), QString(), QStringLiteral("10:00")),
                                             qso(QStringLiteral("A1A"), QStringLiteral("2020-01-02"), QStringLiteral("12:00"))});
    Table t;
    openLog(t, folder);
    // findKey takes the three key values in key order and compares them exactly.
    QCOMPARE(t.findKey(key), found);
    if (found) {
        QCOMPARE(t.text(QStringLiteral("Call")), key.at(0));
        // In key order the records are A1A, K1ABC and W1AW, so a match lands on recNo 2 or 3.
        QCOMPARE(t.recNo(), key.at(0) == QLatin1String("W1AW") ? 3 : 2);
    } else {
        // A failed lookup leaves the cursor on the first record.
        QCOMPARE(t.recNo(), 1);
    }
}

void TestTable::bookmarks()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("B1B"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("C1C"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    openLog(t, folder);
    t.setRecNo(3);
    const Table::Bookmark c = t.bookmark();
    t.first();
    const Table::Bookmark a = t.bookmark();
    QVERIFY(t.gotoBookmark(c));
    QCOMPARE(t.text(QStringLiteral("Call")), QStringLiteral("C1C"));
    // Bookmark rows count from 0, so the first record is row 0.
    QCOMPARE(t.rowOfBookmark(a), 0);
    // Only C1C contains C, so bookmark a points at a record the walk no longer holds.
    t.setContainsFilter(QStringLiteral("Call"), QStringLiteral("C"));
    QVERIFY(!t.bookmarkValid(a));
    QVERIFY(!t.gotoBookmark(a));
    // Bookmark c stays usable because its record still passes the search.
    QVERIFY(t.gotoBookmark(c));
}

void TestTable::cancelAndDelete()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("B1B"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    openLog(t, folder);
    t.edit();
    t.setText(QStringLiteral("Name"), QStringLiteral("X"));
    // Cancelling an edit puts back the stored value, so Name is empty again.
    t.cancel();
    QCOMPARE(t.text(QStringLiteral("Name")), QString());
    t.append();
    t.setText(QStringLiteral("Call"), QStringLiteral("Z1Z"));
    // Cancelling an append adds nothing and returns the cursor to A1A.
    t.cancel();
    QCOMPARE(t.recordCount(), 2);
    QCOMPARE(t.text(QStringLiteral("Call")), QStringLiteral("A1A"));
    // Deleting moves the cursor to the following record.
    t.deleteRecord();
    QCOMPARE(t.recordCount(), 1);
    QCOMPARE(t.text(QStringLiteral("Call")), QStringLiteral("B1B"));
    t.deleteRecord();
    QVERIFY(t.isEmpty());
    // With no records left, eof and bof are both true.
    QVERIFY(t.eof() && t.bof());
    // Editing an empty table starts a new record.
    t.edit();
    QCOMPARE(t.state(), Table::State::Insert);
}

void TestTable::suspendedControlsRefreshOnce()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("B1B"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    openLog(t, folder);
    QSignalSpy resets(&t, &Table::layoutReset);
    QSignalSpy rows(&t, &Table::rowChanged);
    QSignalSpy current(&t, &Table::currentChanged);
    {
        // While the ControlsDisabled object lives, no layoutReset, rowChanged or currentChanged is
        // emitted, however many records are posted.
        ControlsDisabled off(t);
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.setText(QStringLiteral("PrintQSL"), QStringLiteral("Y"));
            t.post();
        }
        QCOMPARE(resets.count() + rows.count() + current.count(), 0);
    }
    // Leaving the scope brings one layoutReset and one currentChanged in place of a signal per
    // change.
    QCOMPARE(resets.count(), 1);
    QCOMPARE(current.count(), 1);
    t.first();
    t.edit();
    t.setText(QStringLiteral("PrintQSL"), QString());
    t.post();
    // With controls enabled, a single post gives one rowChanged carrying row 0.
    QCOMPARE(rows.count(), 1);
    QCOMPARE(rows.first().first().toInt(), 0);
}

void TestTable::exclusiveOpenRefusedToAnotherProcess()
{
    TestFolder folder;
    Table q(QStringLiteral("PrintQue.DB"));
    q.setDatabaseName(folder.path());
    // The parent holds the exclusive open for as long as the child runs.
    q.openExclusive();
    const QByteArray path = folder.path().toUtf8();
    const pid_t child = fork();
    if (child == 0) {
        // The other process: both opening kinds must be refused.
        int refused = 0;
        // The child tries a shared open and then an exclusive one, and exits 0 only when both are
        // refused as in use by another program.
        for (bool exclusive : {false, true}) {
            Table other(QStringLiteral("PrintQue.DB"));
            other.setDatabaseName(QString::fromUtf8(path));
            try {
                exclusive ? other.openExclusive() : other.open();
            } catch (const StoreError &e) {
                if (e.message().contains(QLatin1String("in use by another program")))
                    ++refused;
            }
        }
        // _exit ends the child without running atexit handlers or flushing stdio buffers it shares
        // with the parent.
        _exit(refused == 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    q.close();
    Table again(QStringLiteral("PrintQue.DB"));
    again.setDatabaseName(folder.path());
    // After the parent closes, another open of the same table succeeds.
    again.open();
    QVERIFY(again.isOpen());
}

void TestTable::transactionKeepsWhatWasChangedBeforeAnError()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("A1A"), QStringLiteral("2020-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("B1B"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    {
        Table t;
        openLog(t, folder);
        bool stopped = false;
        try {
            // bulkWalk lets the StoreError from the duplicate B1B key pass out to the caller.
            bulkWalk(t, [&] {
                t.first();
                t.edit();
                t.setText(QStringLiteral("PrintQSL"), QStringLiteral("Y"));
                t.post();
                t.append();
                t.setText(QStringLiteral("Call"), QStringLiteral("B1B"));
                t.setText(QStringLiteral("Qso_date"), QStringLiteral("2020-01-01"));
                t.setText(QStringLiteral("Time_on"), QStringLiteral("1"));
                t.post(); // key violation stops the walk
            });
        } catch (const StoreError &) {
            stopped = true;
        }
        QVERIFY2(stopped, "posted a duplicate");
        // The refused record is still pending and is cancelled before the table goes out of scope.
        t.cancel();
    }
    Table check;
    openLog(check, folder);
    // The edit made before the error remains: still two records, and A1A now marked Y.
    QCOMPARE(check.recordCount(), 2);
    QCOMPARE(check.text(QStringLiteral("PrintQSL")), QStringLiteral("Y"));
}

void TestTable::copyFieldsByName()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {Contact{{QStringLiteral("Call"), QStringLiteral("K1ABC")},
                                                     {QStringLiteral("Qso_date"), QStringLiteral("2020-01-02")},
                                                     {QStringLiteral("Time_on"), QStringLiteral("12:00")},
                                                     {QStringLiteral("Country"), QStringLiteral("United States of America")},
                                                     {QStringLiteral("Address"), QStringLiteral("1 Main St\nTown")}}});
    Table from;
    openLog(from, folder);
    Table q(QStringLiteral("PrintQue.DB"));
    q.setDatabaseName(folder.path());
    q.open();
    q.append();
    // copyFieldsFrom matches fields by name. A field only the queue has, such as Cnty, stays
    // empty, and the newline in Address is copied as it is.
    q.copyFieldsFrom(from);
    q.post();
    // The queue shows the copied date in the same yyyy-MM-dd form as the log.
    QCOMPARE(q.text(QStringLiteral("Qso_date")), QStringLiteral("2020-01-02"));
    QCOMPARE(q.text(QStringLiteral("Country")), QStringLiteral("United States of America"));
    QCOMPARE(q.text(QStringLiteral("Address")), QStringLiteral("1 Main St\nTown"));
    QCOMPARE(q.text(QStringLiteral("Cnty")), QString());
}

void TestTable::addIndexAndChooseOrder()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2021-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("A1A"), QStringLiteral("2022-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    t.setDatabaseName(folder.path());
    t.setTableName(QStringLiteral("log.db"));
    t.setFieldDefs(Layouts::contactFieldObjects());
    // An index added before open is used by that open. Its name and field are given in lower case.
    t.addIndex(QStringLiteral("call"), {QStringLiteral("call")});
    t.setIndexName(QStringLiteral("call"));
    t.open();
    // After one index is added, the opened table lists three index definitions.
    QCOMPARE(t.indexDefs().size(), 3);
    // The index field comes back with the layout's spelling, Call.
    QCOMPARE(t.indexFieldNames(), QStringList{QStringLiteral("Call")});
    QCOMPARE(t.text(QStringLiteral("Call")), QStringLiteral("A1A"));
    t.setIndexName(QStringLiteral("DateTime"));
    // A1A has the latest date, 2022, so in DateTime order it stays current at recNo 3.
    QCOMPARE(t.text(QStringLiteral("Call")), QStringLiteral("A1A")); // the current record stays current
    QCOMPARE(t.recNo(), 3);
    t.first();
    QCOMPARE(t.text(QStringLiteral("Qso_date")), QStringLiteral("2020-01-01"));
    // An unknown index name throws and leaves the previous order in force.
    QVERIFY_THROWS_EXCEPTION(StoreError, t.setIndexName(QStringLiteral("nope")));
    QCOMPARE(t.indexName(), QStringLiteral("DateTime"));
}

// A table reopened with fewer declared fields must not use the order of its last opening,
// which may name a field it no longer shows, before it has chosen its order again.
void TestTable::reopenWithFewerFieldsKeepsFilter()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("log"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2021-01-01"), QStringLiteral("2")),
                                             qso(QStringLiteral("A1A"), QStringLiteral("2022-01-01"), QStringLiteral("1")),
                                             qso(QStringLiteral("K1ABC"), QStringLiteral("2020-01-01"), QStringLiteral("1"))});
    Table t;
    t.setDatabaseName(folder.path());
    t.setTableName(QStringLiteral("log"));
    t.setFieldDefs(Layouts::contactFieldObjects());
    t.addIndex(QStringLiteral("location"), {QStringLiteral("Location")});
    t.setIndexName(QStringLiteral("location"));
    // The filter is kept across close and reopen, so both openings see only the two K1ABC records.
    t.setFilter(QStringLiteral("Call = 'K1ABC'"));
    t.open();
    QCOMPARE(t.recordCount(), 2);
    t.close();
    QCOMPARE(t.indexFieldNames(), QStringList()); // a closed table shows no fields

    // The new layout lacks Location, which the location index was built on.
    t.setFieldDefs({{QStringLiteral("Call"), FieldType::Text, 12}, {QStringLiteral("Qso_date"), FieldType::Date, 0},
                    {QStringLiteral("Time_on"), FieldType::Text, 8}});
    // An empty index name chooses the primary key, whose three fields are all still declared.
    t.setIndexName(QString());
    t.open();
    QCOMPARE(t.fieldCount(), 3);
    QCOMPARE(t.indexFieldNames(), (QStringList{QStringLiteral("Call"), QStringLiteral("Qso_date"), QStringLiteral("Time_on")}));
    // The filter still holds, and the primary key puts K1ABC of 2020 before K1ABC of 2021.
    QCOMPARE(walkCalls(t), (QStringList{QStringLiteral("K1ABC 2020-01-01 1"), QStringLiteral("K1ABC 2021-01-01 2")}));
    t.close();

    // A filter on a field the layout lacks refuses the opening.
    t.setFilter(QStringLiteral("Band = '20M'"));
    try {
        t.open();
        QFAIL("opened with a filter on a field it does not show");
    } catch (const StoreError &e) {
        // The message gives the field's name, then the table's on a new line.
        QVERIFY2(e.message().startsWith(QStringLiteral("Field 'Band' not found.\nTable: ")), qPrintable(e.message()));
    }
    // A refused open leaves the table closed, and clearing the filter lets the next open show all
    // three records.
    QVERIFY(!t.isOpen());
    t.setFilter(QString());
    t.open();
    QCOMPARE(t.recordCount(), 3);
}

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"

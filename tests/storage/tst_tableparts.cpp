/*
 * Tests each part of the table store against SQLite itself, so the in-memory logic and the SQL it
 * stands beside are shown to agree. PartsFile creates a three-field table through Table in a
 * temporary folder, reopens it with SqliteDb, inserts rows and reads the schema back. Its selected
 * and records helpers give the SQL side of each comparison. storeError runs a block and turns any
 * StoreError into its message. The tests cover error texts, TableFilter conditions against passes,
 * TableOrder against ORDER BY, TableHeldPosts grouping and limits, and TableRowIds lookups after
 * erasures.
 */
#include "storage/SqliteDb.h"
#include "storage/StoreError.h"
#include "storage/Table.h"
#include "storage/TableFilter.h"
#include "storage/TableHeldPosts.h"
#include "storage/TableOrder.h"
#include "storage/TableRowIds.h"
#include "storage/TableSchema.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

// A table file with a text, a date and a memo field, filled from rows of (Call, Qsl_date,
// Notes); a null text stores NULL.
struct PartsFile
{
    // Declared before db, so it is destroyed after db, because members are destroyed in reverse
    // order; the connection closes before the temporary folder is removed.
    QTemporaryDir dir;
    QString path;
    SqliteDb db;
    TableSchema schema;

    explicit PartsFile(const QList<QStringList> &rows)
    {
        Table t(QStringLiteral("Parts"));
        t.setDatabaseName(dir.path());
        t.createTable({{QStringLiteral("Call"), FieldType::Text, 20},
                       {QStringLiteral("Qsl_date"), FieldType::Date, 0},
                       {QStringLiteral("Notes"), FieldType::Memo, 0}},
                      {});
        path = t.fileName();
        // The file only exists once createTable has run, so the connection is opened after it.
        db.open(path, SQLITE_OPEN_READWRITE);
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO Parts (Call, Qsl_date, Notes) VALUES (?, ?, ?)"));
        for (const QStringList &row : rows) {
            // Resetting lets the one prepared insert be stepped again for each row; the next binds
            // replace the old values.
            insert.reset();
            for (int i = 0; i < 3; ++i)
                insert.bindText(i + 1, row.value(i));
            if (insert.step() != SQLITE_DONE)
                db.fail(QString());
        }
        schema.read(db, QStringLiteral("parts"), {});
    }

    // The rowids the store selects under the filter, in rowid order.
    QList<qint64> selected(const TableFilter &filter)
    {
        // The where list starts with "1", so joining always gives a valid clause; a filter that
        // adds nothing yields "WHERE 1" and selects every row.
        QStringList where{QStringLiteral("1")};
        QVector<QString> binds;
        filter.conditions(schema, where, binds);
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT rowid FROM Parts WHERE ") + where.join(QLatin1String(" AND "))
                                          + QLatin1String(" ORDER BY rowid"));
        // Placeholders are numbered from 1, in the same order in which conditions appended their
        // values.
        for (int b = 0; b < binds.size(); ++b)
            stmt.bindText(b + 1, binds[b]);
        QList<qint64> ids;
        while (stmt.step() == SQLITE_ROW)
            ids << stmt.columnInt64(0);
        return ids;
    }

    // Every record: rowid and values, in rowid order.
    QList<std::pair<qint64, QVector<QString>>> records()
    {
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT rowid, Call, Qsl_date, Notes FROM Parts ORDER BY rowid"));
        QList<std::pair<qint64, QVector<QString>>> all;
        while (stmt.step() == SQLITE_ROW)
            all.append({stmt.columnInt64(0), {stmt.columnText(1), stmt.columnText(2), stmt.columnText(3)}});
        return all;
    }
};

// Any other exception type passes through; when the block finishes without a StoreError, the "no
// error" text makes the caller's comparison fail visibly.
QString storeError(const std::function<void()> &work)
{
    try {
        work();
    } catch (const StoreError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace

// The parts the table store is made of, each where it has rules of its own.
class TestTableParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot supplies the rows for the test slot of the same name, which reads them with
    // QFETCH.
    void storeErrorsNameCauseAndFile_data();
    void storeErrorsNameCauseAndFile();
    void filterAgreesWithStore_data();
    void filterAgreesWithStore();
    void filterRefusesWhatIsNotAnExpression_data();
    void filterRefusesWhatIsNotAnExpression();
    void orderAgreesWithStore();
    void heldPostsGroupEqualChanges();
    void heldPostsAskToBeWrittenAtTheirLimits();
    void rowIdsFindEachRowAfterRemovals_data();
    void rowIdsFindEachRowAfterRemovals();
};

void TestTableParts::storeErrorsNameCauseAndFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("text");
    // "what" selects the situation built in the test body; "text" is the expected cause, before
    // the table path is added.
    QTest::newRow("not a table file") << "garbage" << "File is not a table or is damaged";
    QTest::newRow("locked by another connection") << "busy" << "Table is in use by another program";
    QTest::newRow("opened for reading only") << "readonly" << "Cannot open or write the table file";
    QTest::newRow("folder missing") << "cantopen" << "Cannot open or write the table file";
    QTest::newRow("disk full") << "full" << "The disk is full";
    QTest::newRow("anything else: the store's text") << "syntax" << "near \"SELEC\": syntax error";
    QTest::newRow("our own text") << "own" << "Index 'x' does not exist";
}

// A user reads the cause in words and the file it concerns.
void TestTableParts::storeErrorsNameCauseAndFile()
{
    QFETCH(QString, what);
    QFETCH(QString, text);
    PartsFile file({{QStringLiteral("K1ABC")}});
    // Copied because the garbage and cantopen cases point the error at a different file.
    QString path = file.path;
    const QString message = storeError([&] {
        SqliteDb db;
        if (what == QLatin1String("garbage")) {
            // A 4096-byte file of 'x' has no valid SQLite header; open alone may not read the
            // file, so preparing a query against sqlite_master forces the read.
            path = file.dir.filePath(QStringLiteral("garbage.db"));
            QFile f(path);
            // A failing QVERIFY here only returns from the lambda; the message then stays "no
            // error" and the final compare fails.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
            f.close();
            db.open(path, SQLITE_OPEN_READWRITE);
            db.prepare(QStringLiteral("SELECT * FROM sqlite_master"));
        } else if (what == QLatin1String("busy")) {
            // The fixture's own connection takes an exclusive lock, so the second connection's
            // DELETE cannot get in and is refused as busy.
            file.db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            db.open(path, SQLITE_OPEN_READWRITE);
            db.exec(QStringLiteral("DELETE FROM Parts"));
        } else if (what == QLatin1String("readonly")) {
            db.open(path, SQLITE_OPEN_READONLY);
            db.exec(QStringLiteral("DELETE FROM Parts"));
        } else if (what == QLatin1String("cantopen")) {
            // The subfolders do not exist, so the open fails even with SQLITE_OPEN_CREATE.
            path = file.dir.filePath(QStringLiteral("no/such/folder.db"));
            db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        } else if (what == QLatin1String("full")) {
            db.open(path, SQLITE_OPEN_READWRITE);
            // Caps the file at eight pages, too few for the 100,000-byte blob at SQLite's default
            // page size, so the insert fails for lack of room.
            db.exec(QStringLiteral("PRAGMA max_page_count=8"));
            db.exec(QStringLiteral("INSERT INTO Parts (Notes) VALUES (zeroblob(100000))"));
        } else if (what == QLatin1String("syntax")) {
            db.open(path, SQLITE_OPEN_READWRITE);
            // The misspelled keyword yields SQLite's own syntax message, which is expected
            // unchanged.
            db.prepare(QStringLiteral("SELEC 1"));
        } else {
            db.open(path, SQLITE_OPEN_READWRITE);
            // The schema has no index named x, so the error comes from the store's own code rather
            // than from SQLite.
            file.schema.orderFields(db, QStringLiteral("x"));
        }
    });
    // Every message is the cause, a period, a newline, "Table: " and the path with native
    // separators, e.g. backslashes on Windows.
    QCOMPARE(message, text + QLatin1String(".\nTable: ") + QDir::toNativeSeparators(path));
}

void TestTableParts::filterAgreesWithStore_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("containsField");
    QTest::addColumn<QString>("containsText");
    QTest::addColumn<bool>("anyCase");
    QTest::addColumn<QList<qint64>>("rows");
    // Rows 1..9: see the fixture in filterAgreesWithStore().
    QTest::newRow("none") << "" << "" << "" << false << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("text exactly") << "Call = 'DL1ABC'" << "" << "" << false << QList<qint64>{1};
    // Only row 5 holds an empty Call; row 3's Call is NULL and does not match a blank.
    QTest::newRow("blank text is not a null one") << "Call = ''" << "" << "" << false << QList<qint64>{5};
    // For a date field a blank means null, so every row but row 1 matches.
    QTest::newRow("blank date is null") << "Qsl_date = ''" << "" << "" << false << QList<qint64>{2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("date") << "Qsl_date = '2024-05-01'" << "" << "" << false << QList<qint64>{1};
    // A lowercase field name and keyword are accepted; row 1 has a date, so nothing matches.
    QTest::newRow("two terms, any case of and") << "call = 'dl1abc' AND Qsl_date = ''" << "" << "" << false << QList<qint64>{};
    // A doubled quote inside the literal stands for one quote, matching row 4's O'Brien.
    QTest::newRow("quote in the text") << "Notes = 'O''Brien'" << "" << "" << false << QList<qint64>{4};
    QTest::newRow("contains, case kept") << "" << "Call" << "abc" << false << QList<qint64>{2};
    QTest::newRow("contains, any case") << "" << "call" << "abc" << true << QList<qint64>{1, 2};
    QTest::newRow("contains, only ASCII letters fold") << "" << "Call" << "\u00e4B" << true << QList<qint64>{7};
    QTest::newRow("contains percent literally") << "" << "Call" << "50%" << true << QList<qint64>{8};
    // If _ were a wildcard, "A_C" would also match DL1ABC; only row 9 holds it literally.
    QTest::newRow("contains underscore literally") << "" << "Call" << "A_C" << true << QList<qint64>{9};
    QTest::newRow("contains backslash literally") << "" << "Notes" << "a\\b" << true << QList<qint64>{6};
    QTest::newRow("contains backslash, case kept") << "" << "Notes" << "a\\b" << false << QList<qint64>{6};
    // Rows 2 to 9 have no date; of these, only K1abc and A_C contain an a in any case.
    QTest::newRow("term and contains") << "Qsl_date = ''" << "Call" << "A" << true << QList<qint64>{2, 9};
    // resolve raises nothing for an unknown contains field, and the contains part then restricts
    // nothing.
    QTest::newRow("contains on a field not shown") << "" << "Band" << "A" << true << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9};
}

// The store's SQL and the test in memory select the same records.
void TestTableParts::filterAgreesWithStore()
{
    QFETCH(QString, expression);
    QFETCH(QString, containsField);
    QFETCH(QString, containsText);
    QFETCH(bool, anyCase);
    QFETCH(QList<qint64>, rows);
    // A null QString stores NULL, unlike QStringLiteral(""), which stores a blank text.
    const QString null;
    PartsFile file({{QStringLiteral("DL1ABC"), QStringLiteral("2024-05-01"), QStringLiteral("")},
                    {QStringLiteral("K1abc"), null, QStringLiteral("")},
                    {null, null, QStringLiteral("")},
                    {QStringLiteral("G4X"), null, QStringLiteral("O'Brien")},
                    {QStringLiteral(""), null, QStringLiteral("")},
                    {QStringLiteral("\u00c4B"), null, QStringLiteral("a\\b")},
                    {QStringLiteral("\u00e4b"), null, QStringLiteral("")},
                    {QStringLiteral("50%"), null, QStringLiteral("")},
                    {QStringLiteral("A_C"), null, QStringLiteral("ABC")}});
    TableFilter filter;
    filter.setExpression(expression, TableFilter::parse(expression));
    filter.setContains(containsField, containsText, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // resolve gives an empty string when every field is found in the schema.
    QCOMPARE(filter.resolve(file.schema), QString());
    QCOMPARE(file.selected(filter), rows);

    QList<qint64> passing;
    // records gives values in Call, Qsl_date, Notes order, the table's field order, so passes
    // judges the same columns the SQL did.
    for (const auto &[rowid, values] : file.records())
        if (filter.passes(values))
            passing << rowid;
    QCOMPARE(passing, rows);
}

void TestTableParts::filterRefusesWhatIsNotAnExpression_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("error");
    QTest::newRow("text without quotes") << "Call = K1ABC" << "Invalid filter expression: Call = K1ABC";
    QTest::newRow("comparison") << "Call == 'K1ABC'" << "Invalid filter expression: Call == 'K1ABC'";
    QTest::newRow("or") << "Call = 'A' or Call = 'B'" << "Invalid filter expression: Call = 'A' or Call = 'B'";
    QTest::newRow("dangling and") << "Call = 'A' and" << "Invalid filter expression: Call = 'A' and";
    QTest::newRow("unclosed quote") << "Call = 'A''" << "Invalid filter expression: Call = 'A''";
    // An unknown field is not a parse error; the test throws resolve's result, which is just the
    // field name.
    QTest::newRow("field not in the table") << "Band = '20M'" << "Band";
}

void TestTableParts::filterRefusesWhatIsNotAnExpression()
{
    QFETCH(QString, expression);
    QFETCH(QString, error);
    // No rows are needed, only the schema that resolve checks against.
    PartsFile file({});
    const QString message = storeError([&] {
        TableFilter filter;
        filter.setExpression(expression, TableFilter::parse(expression));
        // A field the layout lacks is named back to the table, which reports it.
        if (const QString missing = filter.resolve(file.schema); !missing.isEmpty())
            throw StoreError(missing);
    });
    QCOMPARE(message, error);
}

// Where a record would sort is found in memory; it must be where the store sorts it,
// characters beyond U+FFFF and blanks included.
void TestTableParts::orderAgreesWithStore()
{
    const QString null;
    // U+1F600 is stored as the surrogates D83D DE00, which sort before U+E000 and U+FF21 as UTF-16
    // units but after them by code point. Duplicate "b" values and two nulls check ties.
    const QStringList calls{QStringLiteral("b"), null, QStringLiteral("B"), QStringLiteral(""),
                            QStringLiteral("\U0001F600"), QStringLiteral("\uFF21"), QStringLiteral("\uE000x"),
                            QStringLiteral("\u00e9"), QStringLiteral("b"), null, QStringLiteral("\U0001F600a"),
                            QStringLiteral("ab"), QStringLiteral("a")};
    QList<QStringList> rows;
    for (const QString &c : calls)
        rows << QStringList{c};
    PartsFile file(rows);

    QList<qint64> stored;
    // SQLite puts NULLs first, and equal Calls fall back to rowid; compare must reproduce both.
    SqliteStatement stmt = file.db.prepare(QStringLiteral("SELECT rowid FROM Parts ORDER BY Call, rowid"));
    while (stmt.step() == SQLITE_ROW)
        stored << stmt.columnInt64(0);

    TableOrder order;
    // Orders by field index 0, Call.
    order.setFields({0});
    auto records = file.records();
    std::sort(records.begin(), records.end(), [&](const auto &a, const auto &b) {
        // compare takes each record's values and rowid; a negative result puts a first.
        return order.compare(a.second, a.first, b.second, b.first) < 0;
    });
    QList<qint64> sorted;
    for (const auto &r : records)
        sorted << r.first;
    QCOMPARE(sorted, stored);

    // Only field 0 is compared, so a difference in field 1 still counts as the same.
    QVERIFY(order.sameValues({QStringLiteral("a"), null}, {QStringLiteral("a"), QStringLiteral("x")}));
    // In field 0, null and blank are different values.
    QVERIFY(!order.sameValues({null, null}, {QStringLiteral(""), null}));
}

// A walk's posts wait in blocks of records given the same change; a record read meanwhile
// shows what waits for it, and no two different changes share a block.
void TestTableParts::heldPostsGroupEqualChanges()
{
    const QString null;
    TableHeldPosts held;
    const QVector<QString> marked{QStringLiteral("K1ABC"), QStringLiteral("Y"), QStringLiteral("")};
    // hold returns true only when the held posts should be written; the record is given in full,
    // and the listed fields say which of its values are posted.
    QVERIFY(!held.hold(5, {1}, marked));
    // Field 1 is "Y" as for id 5, so 3 joins its block even though Call and Notes differ.
    QVERIFY(!held.hold(3, {1}, {QStringLiteral("W1AW"), QStringLiteral("Y"), QStringLiteral("x")}));
    QVERIFY(!held.hold(7, {1}, {null, QStringLiteral(""), null}));  // blank, not null
    QVERIFY(!held.hold(8, {1}, {null, null, null}));                // null
    QVERIFY(!held.hold(9, {1}, marked));
    // The same values over a different field list open their own block.
    QVERIFY(!held.hold(4, {1, 2}, marked));                          // more fields

    // Texts of 65,535 characters that would spell the same change as a null and a text
    // in a key that marked a null field by its length.
    const QString tail = QStringLiteral("z").repeated(65532);
    const QString first = QString(QChar(1)) + QChar(0xffff) + QChar(0) + tail;
    const QString second = tail + QChar(1) + QChar(0) + QChar(0);
    QCOMPARE(first.size(), 65535);
    // The two records differ (null then text, text then blank), so ids 10 and 11 must land in
    // separate blocks.
    QVERIFY(!held.hold(10, {0, 1}, {null, second, null}));
    QVERIFY(!held.hold(11, {0, 1}, {first, QStringLiteral(""), null}));

    QVERIFY(held.holds(3) && held.holds(11) && !held.holds(6));
    QVector<QString> record{QStringLiteral("stored"), QStringLiteral("stored"), QStringLiteral("stored")};
    QVector<QString> values = record;
    // An id that is not held leaves the values as they were.
    held.applyTo(6, values);
    QCOMPARE(values, record);
    held.applyTo(7, values);
    QCOMPARE(values, (QVector<QString>{QStringLiteral("stored"), QStringLiteral(""), QStringLiteral("stored")}));
    QVERIFY(!values[1].isNull());
    values = record;
    held.applyTo(8, values);
    QVERIFY(values[1].isNull());
    values = record;
    // Id 11's block sets fields 0 and 1 only; field 2 keeps what was stored.
    held.applyTo(11, values);
    QCOMPARE(values, (QVector<QString>{first, QStringLiteral(""), QStringLiteral("stored")}));

    // take hands over the blocks in the order in which each was opened and leaves the holder
    // empty: {1}:Y, {1}:blank, {1}:null, {1,2}, then ids 10 and 11.
    const std::vector<TableHeldPosts::Block> blocks = held.take();
    QVERIFY(held.isEmpty() && !held.holds(5));
    QCOMPARE(blocks.size(), size_t(6));
    QCOMPARE(blocks[0].ids, (std::vector<qint64>{5, 3, 9}));
    // The ids are rendered as a JSON array without spaces.
    QCOMPARE(blocks[0].idsJson(), QByteArray("[5,3,9]"));
    QCOMPARE(blocks[0].values, QVector<QString>{QStringLiteral("Y")});
    QCOMPARE(blocks[3].fields, (QVector<int>{1, 2}));
    QCOMPARE(blocks[3].values, (QVector<QString>{QStringLiteral("Y"), QStringLiteral("")}));
    QCOMPARE(blocks[5].ids, std::vector<qint64>{11});
}

// So much held that it should be written: more blocks than one write should take, or as
// many records as a block's list of ids should hold.
void TestTableParts::heldPostsAskToBeWrittenAtTheirLimits()
{
    TableHeldPosts blocks;
    // Each distinct value opens a new block, up to MaxBlocks blocks.
    for (int i = 0; i < TableHeldPosts::MaxBlocks; ++i)
        QVERIFY(!blocks.hold(i, {0}, {QString::number(i)}));
    // "0" equals the value of the block opened for i = 0, so no new block is needed.
    QVERIFY(!blocks.hold(1000, {0}, {QStringLiteral("0")})); // joins a block
    // A new value would exceed MaxBlocks, so hold asks to be written.
    QVERIFY(blocks.hold(1001, {0}, {QStringLiteral("new")}));

    TableHeldPosts rows;
    const QVector<QString> record{QStringLiteral("Y")};
    // Ids 1 to MaxRows-1 fill one block without a request.
    for (int i = 1; i < TableHeldPosts::MaxRows; ++i)
        QVERIFY(!rows.hold(i, {0}, record));
    QVERIFY(rows.hold(TableHeldPosts::MaxRows, {0}, record));
    // The record that reached the limit was held too, so the block has exactly MaxRows ids.
    QCOMPARE(rows.take().front().ids.size(), size_t(TableHeldPosts::MaxRows));
}

void TestTableParts::rowIdsFindEachRowAfterRemovals_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("short: scanned") << 300;
    // The two counts fall on either side of ScanLimit, so lookups are tried both below and above
    // it.
    QTest::newRow("long: mapped") << int(TableRowIds::ScanLimit) + 1000;
}

// Ids removed here and there (as posts take records out of a view) and looked up in
// between, against a plain list.
void TestTableParts::rowIdsFindEachRowAfterRemovals()
{
    QFETCH(int, count);
    // A fixed seed makes every run erase and probe the same positions.
    QRandomGenerator random(11);
    std::vector<qint64> ids(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ids[size_t(i)] = qint64(i) * 7919 % 100003 + 1;
    TableRowIds rows;
    rows.assign(ids);
    QList<qint64> plain(ids.begin(), ids.end());

    for (int round = 0; round < 60; ++round) {
        // Runs of removals at one place, as a walk leaves, then somewhere else.
        size_t at = random.bounded(quint32(rows.size()));
        for (int k = 0; k < 5 && at < rows.size(); ++k) {
            // With at starting at a, the five erases remove original positions a, a+1, a+3, a+4
            // and a+6, keeping a+2 and a+5.
            rows.erase(at);
            plain.removeAt(qsizetype(at));
            if (k % 2)
                ++at;
        }
        QCOMPARE(rows.size(), size_t(plain.size()));
        for (int k = 0; k < 10; ++k) {
            const qsizetype r = random.bounded(int(plain.size()));
            QCOMPARE(rows.at(size_t(r)), plain[r]);
            // indexOf must give the current position, which shifts after every erase.
            QCOMPARE(rows.indexOf(plain[r]), int(r));
        }
        // The first id is 1, so this asks for 100004, above any generated id; it must not be
        // found.
        QCOMPARE(rows.indexOf(ids.front() + 100003), -1);
    }
    for (qsizetype r = 0; r < plain.size(); ++r)
        QCOMPARE(rows.indexOf(plain[r]), int(r));
    // Every erased id must have left the lookup, not just the list.
    for (qint64 gone : ids)
        if (!plain.contains(gone))
            QCOMPARE(rows.indexOf(gone), -1);
}

// Runs the tests under QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTableParts)
#include "tst_tableparts.moc"

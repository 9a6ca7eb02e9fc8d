/*
 * Checks that a table's in-memory search over one text field picks the same records, in the same
 * order, as an equivalent SQL query run on the store. SearchLog writes the records straight into a
 * new file through raw SQL, then opens a Table on it. Each step sets the table's contains-filter,
 * walks the table's rows by bookmark, and compares them with the rowids that stored() selects. The
 * tests replay typed and deleted texts under both orders and filters, after many kinds of record
 * changes, and over 3000 random records.
 */
#include "storage/SqliteDb.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Records of (Nr, Call, Band), Nr the primary key. They are stored out of Nr order, so
// the key's order, the call's order and the rowids differ.
const QList<QStringList> &searchRecords()
{
    // A default-constructed QString, unlike the "" given to record 012, so the records hold a null
    // call and an empty call side by side.
    const QString null;
    // A function-local static: built on the first call and shared by every test that uses it.
    static const QList<QStringList> records = {
        {"017", "CD", "20M"},         {"001", "DL1ABC", "20M"},   {"002", "dl1abd", "40M"},
        {"003", "K1ABC", "20M"},      {"016", "AB", "20M"},       {"004", "k1xyz", "20M"},
        {"005", "\u00c4b", "20M"},    {"006", "\u00e4B", "40M"},  {"007", "\u00c4B", "20M"},
        {"008", "50%", "20M"},        {"009", "A_C", "20M"},      {"010", "ABC", "20M"},
        {"011", "a\\b", "20M"},       {"012", "", "20M"},         {"013", null, "20M"},
        {"014", "DL 1", "40M"},       {"015", "W1AW/DL", "20M"},  {"018", "dl1abc", "20M"},
        {"019", "\u00f6DL", "20M"},   {"020", "EA8/DL1ABC", "20M"},
    };
    return records;
}

struct SearchLog
{
    // Declared first, so it exists before the constructor uses its path and is destroyed last,
    // after table has gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Table> table;

    // Writes the records through a raw connection of its own, bypassing Table, then opens a second
    // Table on the finished file for the tests to search.
    explicit SearchLog(const QList<QStringList> &records)
    {
        Table t(QStringLiteral("Srch"));
        t.setDatabaseName(dir.path());
        // Nr carries the unnamed unique index; ByCall is the non-unique index on Call that
        // setIndexName switches to.
        t.createTable({{QStringLiteral("Nr"), FieldType::Text, 6},
                       {QStringLiteral("Call"), FieldType::Text, 20},
                       {QStringLiteral("Qso_date"), FieldType::Date, 0},
                       {QStringLiteral("Band"), FieldType::Text, 10}},
                      {{QString(), {QStringLiteral("Nr")}, true}, {QStringLiteral("ByCall"), {QStringLiteral("Call")}, false}});
        path = t.fileName();
        {
            SqliteDb db;
            db.open(path, SQLITE_OPEN_READWRITE);
            // One transaction for all inserts, so the 3000-record test does not commit each row on
            // its own.
            db.exec(QStringLiteral("BEGIN"));
            SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO Srch (Nr, Call, Band) VALUES (?, ?, ?)"));
            for (const QStringList &r : records) {
                // The one prepared statement is reused for every record, so it is reset before new
                // values are bound.
                insert.reset();
                for (int i = 0; i < 3; ++i)
                    insert.bindText(i + 1, r.value(i));
                if (insert.step() != SQLITE_DONE)
                    db.fail(QString());
            }
            db.exec(QStringLiteral("COMMIT"));
        }
        table = std::make_unique<Table>(QStringLiteral("Srch"));
        table->setDatabaseName(dir.path());
        table->open();
    }

    // What the store selects for the walk, asked on a connection of its own.
    QList<qint64> stored(const QString &text, bool anyCase) const
    {
        // An always-true first term, so the joined WHERE clause is valid even with no filter and
        // no text.
        QStringList where{QStringLiteral("1")};
        QVector<QString> binds;
        // Each filter term is compared with IS and a bound text, so the store's filter matches the
        // table's own.
        for (const TableFilter::Term &term : TableFilter::parse(table->filter())) {
            where << term.name + QLatin1String(" IS ?");
            binds << term.text;
        }
        // SQLite's LIKE folds only ASCII letters, which is the folding the case-insensitive search
        // must match. A null Call makes LIKE and instr yield NULL, so such records drop out unless
        // the text is empty.
        if (!text.isEmpty() && anyCase) {
            QString pattern = text;
            // Backslashes are escaped first; escaping them after % and _ would double the
            // backslashes those two steps add. For example, "50%" becomes "%50\%%" and "a\b"
            // becomes "%a\\b%".
            pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
            pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
            where << QStringLiteral("Call LIKE ? ESCAPE '\\'");
            binds << QLatin1Char('%') + pattern + QLatin1Char('%');
        } else if (!text.isEmpty()) {
            where << QStringLiteral("instr(Call, ?) > 0");
            binds << text;
        }
        // rowid breaks ties between equal calls, such as the many empty or null calls in the large
        // test, in insertion order.
        const QString order = table->indexName().isEmpty() ? QStringLiteral("Nr") : QStringLiteral("Call");
        SqliteDb db;
        db.open(path, SQLITE_OPEN_READONLY);
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT rowid FROM Srch WHERE ") + where.join(QLatin1String(" AND "))
                                          + QLatin1String(" ORDER BY ") + order + QLatin1String(", rowid"));
        for (int b = 0; b < binds.size(); ++b)
            stmt.bindText(b + 1, binds[b]);
        QList<qint64> ids;
        while (stmt.step() == SQLITE_ROW)
            ids << stmt.columnInt64(0);
        return ids;
    }

    QList<qint64> walk() const
    {
        QList<qint64> ids;
        // recordCount() is read on each pass; the list holds the bookmark of every row of the
        // current view in row order.
        for (int r = 0; r < table->recordCount(); ++r)
            ids << table->rowBookmark(r);
        return ids;
    }

    // Types a step: its first letter 'i' searches without regard to case, 's' with it.
    bool typeAndCompare(const QString &step)
    {
        // A step of just "i" or "s" has empty text, which clears the search; "idl1", for example,
        // searches "dl1" ignoring case.
        const bool anyCase = step.startsWith(QLatin1Char('i'));
        const QString text = step.mid(1);
        table->setContainsFilter(QStringLiteral("Call"), text, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
        // Computed after the search is set, so the store query uses the table's current filter and
        // index.
        const QList<qint64> expected = stored(text, anyCase);
        const QList<qint64> actual = walk();
        if (actual != expected)
            qWarning() << "step" << step << "walk" << actual << "store" << expected;
        // A bool rather than a test macro, so the caller's QVERIFY2 can label a failure with the
        // order, filter and step.
        return actual == expected;
    }

    void edit(const QString &nr, const QString &field, const QString &value)
    {
        // QVERIFY returns only from this helper on failure: the test is marked failed, but the
        // caller goes on.
        QVERIFY(table->findKey({nr}));
        table->edit();
        table->setText(field, value);
        table->post();
    }
};

} // namespace

// The search box's walk is re-filtered in memory; it always selects what the store's
// SQL selects, in the same order.
class TestTableSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searchAgreesWithStore_data();
    void searchAgreesWithStore();
    void searchFollowsChanges_data();
    void searchFollowsChanges();
    void searchAgreesWithStoreOnManyRecords();
};

void TestTableSearch::searchAgreesWithStore_data()
{
    QTest::addColumn<QStringList>("steps");
    // Each step is compared with the store in turn, so the list tests narrowing, widening and
    // clearing the search in one run.
    QTest::newRow("typing and deleting, any case")
        << QStringList{"id", "idl", "idl1", "idl1a", "idl1", "idl", "id", "i", "ik", "ik1", "i"};
    QTest::newRow("case kept") << QStringList{"sD", "sDL", "sDL1", "sdl1", "sDL", "sd"};
    // Records 005 to 007 differ only in the case of a non-ASCII letter, so "iä" must not match
    // "Äb".
    QTest::newRow("only ASCII letters fold")
        << QStringList{"i\u00e4", "i\u00e4b", "i\u00c4", "i\u00c4B", "s\u00c4b", "s\u00e4", "i\u00f6dl", "i\u00d6DL"};
    // "i%%" matches nothing, since no call holds two percent signs in a row.
    QTest::newRow("wildcards and escape taken literally")
        << QStringList{"i%", "i50%", "i_", "iA_C", "i\\", "ia\\b", "sa\\b", "s%", "i%%"};
    // In Nr order, "AB" (016) and "CD" (017) are neighbours; no single call holds "BCD", so joined
    // neighbours must yield no hit.
    QTest::newRow("no match across two values") << QStringList{"iBC", "sBC", "iCD", "iBCD", "iABCD"};
    // "i  " with two blanks matches nothing, since "DL 1" holds a single blank.
    QTest::newRow("blanks") << QStringList{"i ", "iDL 1", "s ", "iL 1", "i  "};
    QTest::newRow("changing the case rule") << QStringList{"idl", "sdl", "sDL", "idl1", "sDL1", "sdl1a", "idl1a"};
    // From "iABCD" on, no call matches, then the text shrinks back, and "s" ends with the search
    // cleared.
    QTest::newRow("growing past every value") << QStringList{"iA", "iAB", "iABC", "iABCD", "iABCDE", "iABC", "s"};
}

void TestTableSearch::searchAgreesWithStore()
{
    QFETCH(QStringList, steps);
    SearchLog log(searchRecords());
    // Four combinations: key or call order, each with no filter and with the Band filter.
    for (const QString &order : {QString(), QStringLiteral("ByCall")}) {
        for (const QString &filter : {QString(), QStringLiteral("Band = '20M'")}) {
            // Clears the search before the order and filter change, so each combination starts
            // from an unsearched walk.
            log.table->setContainsFilter(QStringLiteral("Call"), QString());
            log.table->setIndexName(order);
            log.table->setFilter(filter);
            for (const QString &step : steps)
                QVERIFY2(log.typeAndCompare(step), qPrintable(order + QLatin1Char('/') + filter + QLatin1Char('/') + step));
        }
    }
}

void TestTableSearch::searchFollowsChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("order");
    // 18 changes under two orders give 36 rows; *order is false for "", so only call-order rows
    // get the suffix.
    for (const char *order : {"", "ByCall"}) {
        for (const char *change : {"call to a hit", "call away", "call longer, small letters", "other field",
                                   "out of the filter", "into the filter", "insert", "insert at the end",
                                   "insert, blank call", "insert from bytes", "delete", "held posts",
                                   "rollback", "empty", "another connection", "own SQL", "order", "filter"}) {
            QTest::addRow("%s%s", change, *order ? ", call order" : "") << QString::fromLatin1(change)
                                                                      << QString::fromLatin1(order);
        }
    }
}

void TestTableSearch::searchFollowsChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, order);
    SearchLog log(searchRecords());
    Table &t = *log.table;
    t.setIndexName(order);
    t.setFilter(QStringLiteral("Band = '20M'"));
    // The search holds hits that a later, longer text would narrow. The records changed
    // below are in its walk, as the search box's user finds them.
    QVERIFY(log.typeAndCompare(QStringLiteral("i1")));
    QVERIFY(log.typeAndCompare(QStringLiteral("i")));
    QVERIFY(log.typeAndCompare(QStringLiteral("id")));

    if (change == QLatin1String("call to a hit")) {
        // The call "öDL" already holds "dl"; "DL1ZZ" also makes it a hit for "dl1", which it was
        // not before.
        log.edit(QStringLiteral("019"), QStringLiteral("Call"), QStringLiteral("DL1ZZ"));
    } else if (change == QLatin1String("call away")) {
        log.edit(QStringLiteral("001"), QStringLiteral("Call"), QStringLiteral("G4X"));
    } else if (change == QLatin1String("call longer, small letters")) {
        log.edit(QStringLiteral("001"), QStringLiteral("Call"), QStringLiteral("dl1\u00e4bcdefgh"));
    } else if (change == QLatin1String("other field")) {
        log.edit(QStringLiteral("001"), QStringLiteral("Qso_date"), QStringLiteral("2024-05-01"));
    } else if (change == QLatin1String("out of the filter")) {
        // 40M takes the record out of the Band = '20M' filter.
        log.edit(QStringLiteral("001"), QStringLiteral("Band"), QStringLiteral("40M"));
    } else if (change == QLatin1String("into the filter")) {
        // A record outside the walk is edited into it: the new record stays current.
        t.append();
        t.setText(QStringLiteral("Nr"), QStringLiteral("021"));
        t.setText(QStringLiteral("Call"), QStringLiteral("DL2NEW"));
        t.setText(QStringLiteral("Band"), QStringLiteral("80M"));
        // Post returns false here because the 80M record falls outside the filter.
        QVERIFY(!t.post());
        QVERIFY(t.recordCount() > 0); // the walk, and the search's copy, are read again
        t.edit();
        t.setText(QStringLiteral("Band"), QStringLiteral("20M"));
        t.post();
    } else if (change == QLatin1String("insert")) {
        t.append();
        // "000" sorts before every other key, so the new record goes first in key order.
        t.setText(QStringLiteral("Nr"), QStringLiteral("000"));
        t.setText(QStringLiteral("Call"), QStringLiteral("DL1NEW"));
        t.setText(QStringLiteral("Band"), QStringLiteral("20M"));
        t.post();
    } else if (change == QLatin1String("insert at the end") || change == QLatin1String("insert, blank call")) {
        const bool blank = change.endsWith(QLatin1String("blank call"));
        t.append();
        t.setText(QStringLiteral("Nr"), QStringLiteral("099"));
        t.setText(QStringLiteral("Call"), blank ? QString() : QStringLiteral("ZZ9DL"));
        t.setText(QStringLiteral("Band"), QStringLiteral("20M"));
        t.post();
    } else if (change == QLatin1String("insert from bytes")) {
        // As the import stores a contact.
        std::vector<QByteArrayView> values(size_t(t.fieldCount()));
        values[size_t(t.fieldByName(QStringLiteral("Nr")).index())] = "005a";
        values[size_t(t.fieldByName(QStringLiteral("Call")).index())] = "DL1BYTES";
        values[size_t(t.fieldByName(QStringLiteral("Band")).index())] = "20M";
        t.insertRecord(values.data());
    } else if (change == QLatin1String("delete")) {
        QVERIFY(t.findKey({QStringLiteral("001")}));
        t.deleteRecord();
    } else if (change == QLatin1String("held posts")) {
        // Posts that change no key wait for a block write inside a transaction.
        t.beginTransaction();
        // Two call changes and one band change that leaves the filter, all held until the commit.
        log.edit(QStringLiteral("015"), QStringLiteral("Call"), QStringLiteral("K1Z"));
        log.edit(QStringLiteral("018"), QStringLiteral("Call"), QStringLiteral("G0DL"));
        log.edit(QStringLiteral("020"), QStringLiteral("Band"), QStringLiteral("40M"));
        log.edit(QStringLiteral("001"), QStringLiteral("Call"), QStringLiteral("dl7q"));
        t.commitTransaction();
    } else if (change == QLatin1String("rollback")) {
        // The rollback undoes the edit, the insert and the delete, so later steps must find the
        // records as before.
        t.beginTransaction();
        log.edit(QStringLiteral("001"), QStringLiteral("Call"), QStringLiteral("ZZ1"));
        t.append();
        t.setText(QStringLiteral("Nr"), QStringLiteral("030"));
        t.setText(QStringLiteral("Call"), QStringLiteral("DL3NEW"));
        t.setText(QStringLiteral("Band"), QStringLiteral("20M"));
        t.post();
        QVERIFY(t.findKey({QStringLiteral("020")}));
        t.deleteRecord();
        t.rollbackTransaction();
    } else if (change == QLatin1String("empty")) {
        t.emptyTable();
    } else if (change == QLatin1String("another connection")) {
        // Writes that the Table is not told of; each exec commits on its own, and the connection
        // closes at the end of this block.
        SqliteDb db;
        db.open(log.path, SQLITE_OPEN_READWRITE);
        db.exec(QStringLiteral("UPDATE Srch SET Call = 'DL5OTHER' WHERE Nr = '003'"));
        db.exec(QStringLiteral("INSERT INTO Srch (Nr, Call, Band) VALUES ('040', 'DL6NEW', '20M')"));
    } else if (change == QLatin1String("own SQL")) {
        // Runs raw SQL on the Table's own connection, bypassing its edit and post.
        QCOMPARE(sqlite3_exec(t.handle(), "UPDATE Srch SET Call = 'DL7OWN' WHERE Nr = '010'", nullptr, nullptr, nullptr),
                 SQLITE_OK);
    } else if (change == QLatin1String("order")) {
        t.setIndexName(order.isEmpty() ? QStringLiteral("ByCall") : QString());
    } else if (change == QLatin1String("filter")) {
        t.setFilter(QStringLiteral("Band = '40M'"));
    } else {
        QFAIL("unknown change");
    }

    // Ends with "s1", "sDL" and "sdl1", so case-sensitive search is checked after the change as
    // well.
    for (const char *step : {"idl", "idl1", "id", "i", "ik", "i\u00e4", "s1", "sDL", "sdl1"})
        QVERIFY2(log.typeAndCompare(QString::fromUtf8(step)), step);
}

// Many records, random texts typed and deleted: hits near and far apart, at the start
// and end of values, of every length.
void TestTableSearch::searchAgreesWithStoreOnManyRecords()
{
    // A fixed seed, so every run builds the same records and texts.
    QRandomGenerator random(20240501);
    const QString letters = QStringLiteral("ABDKLW019/a\u00e4\u00c4 ");
    const auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += letters.at(random.bounded(letters.size()));
        return s;
    };
    QList<QStringList> records;
    // Nr is zero-padded to five digits, so text order equals number order. Every 97th record (31
    // in all) gets a null call, and a drawn length of 0 gives an empty but non-null call.
    for (int i = 0; i < 3000; ++i)
        records.append({QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')),
                        i % 97 == 0 ? QString() : randomText(random.bounded(0, 12)),
                        i % 3 ? QStringLiteral("20M") : QStringLiteral("40M")});
    SearchLog log(records);
    for (const QString &order : {QString(), QStringLiteral("ByCall")}) {
        log.table->setIndexName(order);
        for (int word = 0; word < 30; ++word) {
            // Texts of 1 to 4 letters; one word in three is searched with case kept.
            const QString text = randomText(random.bounded(1, 5));
            const QChar rule = word % 3 ? QLatin1Char('i') : QLatin1Char('s');
            for (int n = 1; n <= text.size(); ++n)
                QVERIFY2(log.typeAndCompare(rule + text.left(n)), qPrintable(text.left(n)));
            // Deletes back down to n == 0, whose empty text clears the search; for example "aL"
            // runs "ia", "iaL", "ia", "i".
            for (int n = text.size() - 1; n >= 0; --n)
                QVERIFY2(log.typeAndCompare(rule + text.left(n)), qPrintable(text.left(n)));
        }
    }
}

// Builds main() on a QCoreApplication, since no widgets are needed.
QTEST_GUILESS_MAIN(TestTableSearch)
#include "tst_tablesearch.moc"

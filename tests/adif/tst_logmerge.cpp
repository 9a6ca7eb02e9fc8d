/*
 * Tests LogMerge by building contact logs in a temporary folder, opening a source file with
 * LogMerge::openSource and running LogMerge::run into an open target Table. Each test then reads
 * the target back from its file with stored() and compares the committed contacts. The helpers
 * turn a compact "CALL DATE TIME BAND" text into Values rows, so a data row reads as a
 * before-and-after pair of logs. The cases cover the key of Call, Qso_date and Time_on (band does
 * not count), copying between layouts, progress callbacks, files that are not logs, an insert
 * refused by the store, and a target whose search hides contacts.
 */
#include "adif/LogMerge.h"

#include "storage/Layouts.h"

#include "../common/ContactLogFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace ContactLogFixture;

namespace {

// Contacts written "CALL DATE TIME BAND", separated by ";".
QList<Values> contactsOf(const QString &text)
{
    QList<Values> list;
    // Empty pieces are dropped, so "" gives an empty list and an empty log. p.value returns an
    // empty string for a missing word, so "K1ABC 2024-01-01" gets a blank time and band.
    for (const QString &c : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Trimming removes the space that follows each ";". A double space inside one contact
        // would yield an empty word and shift every later field by one.
        const QStringList p = c.trimmed().split(QLatin1Char(' '));
        list << Values{{QStringLiteral("Call"), p.value(0)}, {QStringLiteral("Qso_date"), p.value(1)},
                       {QStringLiteral("Time_on"), p.value(2)}, {QStringLiteral("Band"), p.value(3)}};
    }
    return list;
}

// Every contact of a log as committed, "CALL DATE TIME BAND" in key order.
QString stored(const QString &folder, const QString &name)
{
    // The log is opened afresh from its file, not through the Table the merge used, so the result
    // reflects what reached the store.
    auto t = openLog(folder, name);
    QStringList out;
    for (t->first(); !t->eof(); t->next())
        out << QStringList{t->text(QStringLiteral("Call")), t->text(QStringLiteral("Qso_date")),
                           t->text(QStringLiteral("Time_on")), t->text(QStringLiteral("Band"))}
                   .join(QLatin1Char(' '));
    // The join uses "; ", the same format contactsOf reads, so one string in merge_data can serve
    // as both input and expected output.
    return out.join(QLatin1String("; "));
}

// Creates folder/name as a log, adds the contacts and leaves the cursor on the first record. The
// returned Table stays open; callers that discard it use only the file it left behind.
std::unique_ptr<Table> logWith(const QString &folder, const QString &name, const QString &contacts)
{
    auto t = createLog(folder, name);
    for (const Values &v : contactsOf(contacts))
        addContact(*t, v);
    t->first();
    return t;
}

// A table of any layout, stored as folder/name.db, with the given contacts.
void createTableFile(const QString &folder, const QString &name, const FieldDefs &fields,
                     const QList<Values> &rows)
{
    Table t;
    t.setDatabaseName(folder);
    t.setTableName(name);
    // An unnamed index over Call, Qso_date and Time_on, the three values the tests later pass to
    // findKey. The fields may be of any layout, but they must include those three names.
    t.createTable(fields, {IndexDef{QString(), {QStringLiteral("Call"), QStringLiteral("Qso_date"), QStringLiteral("Time_on")}, true}});
    // The table is opened only after it is created, and rows go in through the same addContact
    // used for logs.
    t.open();
    for (const Values &v : rows)
        addContact(t, v);
}

// Runs raw SQL on the table's sqlite3 handle, outside the Table API, so a test can add or drop a
// trigger on the live log.
void exec(Table &t, const char *sql)
{
    char *message = nullptr;
    // sqlite3_exec allocates the error text. It is copied into a QString and freed before QFAIL,
    // because QFAIL returns at once. QFAIL returns from exec only, so the calling test runs on
    // after it.
    if (sqlite3_exec(t.handle(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        QFAIL(qPrintable(text));
    }
}

} // namespace

// QtTest runs each private slot as a test. A slot with the _data suffix supplies rows to the slot
// of the same name, which then runs once per row.
class TestLogMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void merge_data();
    void merge();
    void intoItself();
    void copiesEveryFieldAndTheRawDate();
    void progressTexts();
    void sourceLayouts();
    void notALog_data();
    void notALog();
    void refusedPostLeavesLogAsItWas();
    void contactHiddenBySearchIsNotCopied();
};

void TestLogMerge::merge_data()
{
    // target and source are contact texts for contactsOf. order is an index name set on the target
    // before the merge, with "" for none. added is the expected count of new contacts, and after
    // is the target as stored in key order.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("added");
    QTest::addColumn<QString>("after");

    QTest::newRow("new contacts are added")
        << "K1ABC 2024-01-01 10:00 20M" << "DL1XYZ 2024-01-02 11:00 40M; G4ABC 2024-01-03 12:00 80M" << "" << 2
        << "DL1XYZ 2024-01-02 11:00 40M; G4ABC 2024-01-03 12:00 80M; K1ABC 2024-01-01 10:00 20M";
    // The key is call, date and time only, so a source contact on another band counts as present,
    // and the target's 20M record is kept unchanged.
    QTest::newRow("same key, other band: skipped, target kept")
        << "K1ABC 2024-01-01 10:00 20M" << "K1ABC 2024-01-01 10:00 40M" << "" << 0
        << "K1ABC 2024-01-01 10:00 20M";
    // Call matching is case-sensitive: k1abc is a different key from K1ABC and is copied next to
    // it.
    QTest::newRow("call differs in case only: copied")
        << "K1ABC 2024-01-01 10:00 20M" << "k1abc 2024-01-01 10:00 40M" << "" << 1
        << "K1ABC 2024-01-01 10:00 20M; k1abc 2024-01-01 10:00 40M";
    QTest::newRow("other time or date: copied")
        << "K1ABC 2024-01-01 10:00 20M" << "K1ABC 2024-01-01 10:01 20M; K1ABC 2024-01-02 10:00 20M" << "" << 2
        << "K1ABC 2024-01-01 10:00 20M; K1ABC 2024-01-01 10:01 20M; K1ABC 2024-01-02 10:00 20M";
    // With the target listed by the "DateTime" index, the lookup must still find both A1A and
    // W1AW. Only B2B is new, so added is 1.
    QTest::newRow("the list's order does not hide a key")
        << "W1AW 2020-05-05 05:05 20M; A1A 2024-01-01 10:00 20M" << "A1A 2024-01-01 10:00 40M; W1AW 2020-05-05 05:05 40M; B2B 2021-01-01 00:00 6M"
        << "DateTime" << 1 << "A1A 2024-01-01 10:00 20M; B2B 2021-01-01 00:00 6M; W1AW 2020-05-05 05:05 20M";
    QTest::newRow("empty source") << "K1ABC 2024-01-01 10:00 20M" << "" << "" << 0
                                  << "K1ABC 2024-01-01 10:00 20M";
    QTest::newRow("empty target") << "" << "K1ABC 2024-01-01 10:00 20M" << "" << 1
                                  << "K1ABC 2024-01-01 10:00 20M";
}

void TestLogMerge::merge()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QString, order);
    QFETCH(int, added);
    QFETCH(QString, after);

    QTemporaryDir dir;
    // The trailing slash is needed because paths are built by plain concatenation, as in folder +
    // "Source.db" below.
    const QString folder = dir.path() + QLatin1Char('/');
    auto into = logWith(folder, QStringLiteral("Target"), target);
    into->setIndexName(order);
    // The returned Table is dropped; only the Source.db file is used, and it is reopened through
    // openSource.
    logWith(folder, QStringLiteral("Source"), source);

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Source.db"));
    int progressCalls = 0;
    LogMerge merge;
    // The callback is counted rather than checked, because the test expects exactly one call per
    // source record, skipped ones included.
    merge.setProgress([&](int, int) { ++progressCalls; });
    const LogMerge::Result result = merge.run(from, *into);

    QCOMPARE(result.records, int(contactsOf(source).size()));
    QCOMPARE(progressCalls, result.records);
    QCOMPARE(result.added, added);
    QCOMPARE(stored(folder, QStringLiteral("Target")), after);
    // After a merge the target sits on its first record, or on record 0 when it is still empty, as
    // in the "empty source" row whose target has one record.
    QCOMPARE(into->recNo(), into->isEmpty() ? 0 : 1);
    // Browse means no insert or edit was left pending on the target.
    QCOMPARE(into->state(), Table::State::Browse);

    // A second merge of the same source finds everything present.
    QCOMPARE(merge.run(from, *into).added, 0);
    QCOMPARE(stored(folder, QStringLiteral("Target")), after);
}

// Merging a log's own file into its open Table reads both records and adds none, because each key
// is already present.
void TestLogMerge::intoItself()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString contacts = QStringLiteral("K1ABC 2024-01-01 10:00 20M; DL1XYZ 2024-01-02 11:00 40M");
    auto log = logWith(folder, QStringLiteral("Log"), contacts);
    const QString before = stored(folder, QStringLiteral("Log"));

    Table from;
    // A second Table is opened on Log.db while the log itself stays open.
    LogMerge::openSource(from, folder + QStringLiteral("Log.db"));
    const LogMerge::Result result = LogMerge().run(from, *log);
    QCOMPARE(result.records, 2);
    QCOMPARE(result.added, 0);
    QCOMPARE(stored(folder, QStringLiteral("Log")), before);
}

void TestLogMerge::copiesEveryFieldAndTheRawDate()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto into = createLog(folder, QStringLiteral("Target"));
    auto source = createLog(folder, QStringLiteral("Source"));
    Values v;
    for (const FieldDef &f : Layouts::contacts()) {
        // A date field gets "2023-07-0N", where N is v.size() % 9 + 1 and v.size() counts the
        // fields filled so far. A date after 3 filled fields gives 2023-07-04, and N always stays
        // between 1 and 9, so the day keeps one digit.
        if (f.type == FieldType::Date)
            v.insert(f.name, QStringLiteral("2023-07-0%1").arg(v.size() % 9 + 1));
        else if (f.type == FieldType::Memo)
            v.insert(f.name, f.name + QStringLiteral(" line one\nline two\n"));
        else
            v.insert(f.name, f.name.left(f.width));
    }
    v[QStringLiteral("Qso_date")] = QStringLiteral("2023-07-04");
    v[QStringLiteral("QSO_date_Raw")] = QStringLiteral("19990101"); // stale: replaced
    v[QStringLiteral("PrintQSL")] = QStringLiteral("N");
    v[QStringLiteral("Qsl_sent")] = QStringLiteral("Y");
    v[QStringLiteral("Qsl_Via")] = QStringLiteral("Bureau");
    v[QStringLiteral("Qslrdate")] = QString(); // a blank date stays blank
    addContact(*source, v);

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Source.db"));
    QCOMPARE(LogMerge().run(from, *into).added, 1);

    auto t = openLog(folder, QStringLiteral("Target"));
    QCOMPARE(t->recordCount(), 1);
    // The expected raw date is Qso_date without its dashes: 2023-07-04 becomes 20230704, which
    // replaces the stale 19990101 from the source.
    v[QStringLiteral("QSO_date_Raw")] = QStringLiteral("20230704");
    // The expected Location is cut to the width the target's Location field reports.
    v[QStringLiteral("Location")] = v[QStringLiteral("Location")].left(t->fieldByName(QStringLiteral("Location")).width());
    for (const FieldDef &f : Layouts::contacts())
        QCOMPARE(qPrintable(f.name + QLatin1Char('=') + t->text(f.name)), qPrintable(f.name + QLatin1Char('=') + v.value(f.name)));
    // A blank source date is stored as null, not as empty text.
    QVERIFY(t->fieldByName(QStringLiteral("Qslrdate")).isNull());
}

void TestLogMerge::progressTexts()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The target already holds B2B, so of the three source records only A1A and C3C are added.
    auto into = logWith(folder, QStringLiteral("Target"), QStringLiteral("B2B 2021-01-01 00:00 6M"));
    logWith(folder, QStringLiteral("Source"), QStringLiteral("A1A 2024-01-01 10:00 20M; B2B 2021-01-01 00:00 6M; C3C 2022-02-02 02:02 2M"));

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Source.db"));
    QStringList texts;
    LogMerge merge;
    merge.setProgress([&](int recNo, int count) { texts << LogMerge::progressText(recNo, count); });
    QCOMPARE(merge.run(from, *into).added, 2);
    // Progress is reported for every source record, the skipped B2B too, with a 1-based record
    // number and the total of 3.
    QCOMPARE(texts, (QStringList{QStringLiteral("Processing record number: 1 of 3"),
                                 QStringLiteral("Processing record number: 2 of 3"),
                                 QStringLiteral("Processing record number: 3 of 3")}));
}

// A source of another layout: a field the log lacks is skipped, a field the source lacks
// stays blank, and names match without regard to case.
void TestLogMerge::sourceLayouts()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto into = logWith(folder, QStringLiteral("Target"), QStringLiteral("K1ABC 2024-01-01 10:00 20M"));
    // The names differ from the log's in case. Extra has no place in a log, and there is no Band
    // field.
    const FieldDefs fields = {{QStringLiteral("CALL"), FieldType::Text, 12},
                              {QStringLiteral("qso_date"), FieldType::Date, 0},
                              {QStringLiteral("TIME_ON"), FieldType::Text, 10},
                              {QStringLiteral("Extra"), FieldType::Text, 20},
                              {QStringLiteral("mode"), FieldType::Text, 10}};
    createTableFile(folder, QStringLiteral("Other"), fields,
                    {Values{{QStringLiteral("CALL"), QStringLiteral("G4XYZ")}, {QStringLiteral("qso_date"), QStringLiteral("2024-03-03")},
                            {QStringLiteral("TIME_ON"), QStringLiteral("03:03")}, {QStringLiteral("Extra"), QStringLiteral("not in a log")},
                            {QStringLiteral("mode"), QStringLiteral("FT8")}},
                     Values{{QStringLiteral("CALL"), QStringLiteral("K1ABC")}, {QStringLiteral("qso_date"), QStringLiteral("2024-01-01")},
                            {QStringLiteral("TIME_ON"), QStringLiteral("10:00")}, {QStringLiteral("mode"), QStringLiteral("CW")}}});

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Other.db"));
    const LogMerge::Result result = LogMerge().run(from, *into);
    QCOMPARE(result.records, 2);
    QCOMPARE(result.added, 1);

    auto t = openLog(folder, QStringLiteral("Target"));
    // findKey moves the cursor, so the text() checks after it read the found contact.
    QVERIFY(t->findKey({QStringLiteral("G4XYZ"), QStringLiteral("2024-03-03"), QStringLiteral("03:03")}));
    QCOMPARE(t->text(QStringLiteral("Mode")), QStringLiteral("FT8"));
    QCOMPARE(t->text(QStringLiteral("Band")), QString());
    // The raw date is derived from qso_date, since this source has no raw field: 2024-03-03 gives
    // 20240303.
    QCOMPARE(t->text(QStringLiteral("QSO_date_Raw")), QStringLiteral("20240303"));
    QVERIFY(t->findKey({QStringLiteral("K1ABC"), QStringLiteral("2024-01-01"), QStringLiteral("10:00")}));
    // The target's own K1ABC keeps its blank Mode; the source's CW is not copied over a held
    // contact.
    QCOMPARE(t->text(QStringLiteral("Mode")), QString());
}

void TestLogMerge::notALog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("missing file") << "missing";
    QTest::newRow("table without Time_on") << "noTime";
    QTest::newRow("Qso_date as text") << "textDate";
}

void TestLogMerge::notALog()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString file = folder + QStringLiteral("Bad.db");
    // Both kinds write Bad.db. The "empty" file is opened and closed with nothing in it.
    if (kind == QLatin1String("text") || kind == QLatin1String("empty")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            f.write("<ADIF_VER:5>3.1.0 <EOH> this is no table at all\n");
    } else if (kind == QLatin1String("noTime")) {
        // A real table, but with only Call and Qso_date.
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(QStringLiteral("Bad"));
        t.createTable({{QStringLiteral("Call"), FieldType::Text, 12}, {QStringLiteral("Qso_date"), FieldType::Date, 0}},
                      {IndexDef{QString(), {QStringLiteral("Call")}, true}});
    } else if (kind == QLatin1String("textDate")) {
        // Qso_date is declared Text instead of Date, and the table has no rows.
        createTableFile(folder, QStringLiteral("Bad"),
                        {{QStringLiteral("Call"), FieldType::Text, 12}, {QStringLiteral("Qso_date"), FieldType::Text, 10},
                         {QStringLiteral("Time_on"), FieldType::Text, 8}}, {});
    }

    Table from;
    try {
        // In the "missing" row nothing was written, so this names a file that does not exist.
        LogMerge::openSource(from, file);
        // This is reached only when openSource returns without throwing.
        QFAIL("a file that is not a log was opened");
    } catch (const StoreError &e) {
        // The message must start with the path in native separators, so on each platform it shows
        // the path the user would recognise.
        QVERIFY2(e.message().startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" is not a contact log")),
                 qPrintable(e.message()));
    }
    // A refused source must leave the Table closed, not half opened.
    QVERIFY(!from.isOpen());
}

void TestLogMerge::refusedPostLeavesLogAsItWas()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto into = logWith(folder, QStringLiteral("Target"), QStringLiteral("K1ABC 2024-01-01 10:00 20M"));
    // The trigger aborts any insert whose Call is BAD and lets every other insert through.
    exec(*into, "CREATE TRIGGER refuse BEFORE INSERT ON Target WHEN NEW.Call = 'BAD' "
                "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END");
    // In key order the source reads A1A, BAD, C3C, so A1A comes before the refused contact.
    logWith(folder, QStringLiteral("Source"), QStringLiteral("A1A 2024-01-01 10:00 20M; BAD 2024-01-01 10:00 20M; C3C 2022-02-02 02:02 2M"));
    const QString before = stored(folder, QStringLiteral("Target"));

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Source.db"));
    QVERIFY_THROWS_EXCEPTION(StoreError, LogMerge().run(from, *into));
    // The file must match its state before the merge, so the A1A insert that preceded the refusal
    // is expected to be undone too.
    QCOMPARE(stored(folder, QStringLiteral("Target")), before);
    QCOMPARE(into->state(), Table::State::Browse);
    QCOMPARE(into->recordCount(), 1);
    // The in-memory target is back in Browse with its one record, and the cursor is on K1ABC.
    QCOMPARE(into->text(QStringLiteral("Call")), QStringLiteral("K1ABC"));

    // The log works on: the next merge without the refused contact goes through.
    exec(*into, "DROP TRIGGER refuse");
    // All 3 are added, which confirms that none of the first attempt's contacts remained in the
    // log.
    QCOMPARE(LogMerge().run(from, *into).added, 3);
}

// The main list's search hides contacts from the lookup; the store's key still knows
// them, so such a contact is held, not copied twice and not an error.
void TestLogMerge::contactHiddenBySearchIsNotCopied()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto into = logWith(folder, QStringLiteral("Target"), QStringLiteral("K1ABC 2024-01-01 10:00 20M; DL1XYZ 2024-01-02 11:00 40M"));
    // A contains-filter of "DL" on Call leaves only DL1XYZ visible and hides K1ABC.
    into->setContainsFilter(QStringLiteral("Call"), QStringLiteral("DL"));
    // The source's K1ABC shares the hidden contact's key but is on another band; W1AW is new, so
    // added is 1.
    logWith(folder, QStringLiteral("Source"), QStringLiteral("K1ABC 2024-01-01 10:00 6M; W1AW 2024-01-05 05:00 20M"));

    Table from;
    LogMerge::openSource(from, folder + QStringLiteral("Source.db"));
    const LogMerge::Result result = LogMerge().run(from, *into);
    QCOMPARE(result.added, 1);
    QCOMPARE(stored(folder, QStringLiteral("Target")),
             QStringLiteral("DL1XYZ 2024-01-02 11:00 40M; K1ABC 2024-01-01 10:00 20M; W1AW 2024-01-05 05:00 20M"));

    // The lookup follows the search as it changes, and a shorter key looks up by its start.
    const QStringList key = {QStringLiteral("K1ABC"), QStringLiteral("2024-01-01"), QStringLiteral("10:00")};
    // With the filter still set, findKey cannot reach K1ABC even though the store holds it.
    QVERIFY(!into->findKey(key));
    into->setContainsFilter(QStringLiteral("Call"), QString());
    QVERIFY(into->findKey(key));
    // A one-value key matches by its start, so {"W1AW"} lands on W1AW 2024-01-05 05:00.
    QVERIFY(into->findKey({QStringLiteral("W1AW")}));
    QCOMPARE(into->text(QStringLiteral("Call")), QStringLiteral("W1AW"));
    QVERIFY(into->findKey(key));
    QCOMPARE(into->text(QStringLiteral("Call")), QStringLiteral("K1ABC"));
}

// The GUI-less main runs the tests without a widget application, since no test here needs one.
QTEST_GUILESS_MAIN(TestLogMerge)
#include "tst_logmerge.moc"

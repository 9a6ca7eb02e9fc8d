#include "storage/Table.h"

#include "../common/ContactLogFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace ContactLogFixture;

namespace {

// Makes the store refuse the Comment "bad", as a full disk would refuse a write.
void refuseBadComment(Table &log)
{
    const char *sql = "CREATE TRIGGER refuse BEFORE UPDATE OF Comment ON Log WHEN NEW.Comment = 'bad' "
                      "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END";
    QCOMPARE(sqlite3_exec(log.handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    log.refresh();
}

int countOf(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return n;
}

void postComment(Table &log, const QString &comment)
{
    log.edit();
    log.setText(QStringLiteral("Comment"), comment);
    log.post();
}

} // namespace

// Walks over many records inside one transaction, where the store reads records ahead of
// the cursor, and posts that write only what changed.
class TestTableWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkSeesItsOwnChanges();
    void walkThroughFilterThatPostsEmpty_data();
    void walkThroughFilterThatPostsEmpty();
    void walkStoresWhatItPosted_data();
    void walkStoresWhatItPosted();
    void fieldWrittenBeforeItIsRead();
    void refusedBlockWriteIsReported();
    void refusedHeldPostLeavesNoFalseValue();
    void heldPostsOutliveOtherWriterAndUnreadableRecord_data();
    void heldPostsOutliveOtherWriterAndUnreadableRecord();
    void findKeySeesHeldPostThatLeftFilter();
    void rowsOfBookmarksAfterManyLookupsAndRemovals();
    void postKeepsAnotherProgramsChangeToOtherFields();
    void postStoresChangedValue_data();
    void postStoresChangedValue();
    void searchInCapitalsTakesTextLiterally_data();
    void searchInCapitalsTakesTextLiterally();
};

// Records read ahead must show what was posted, deleted or written by SQL since.
void TestTableWalk::walkSeesItsOwnChanges()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 300);
    BulkTransaction transaction(*log);
    log->first();
    for (int i = 0; i < 5; ++i)
        log->next();

    log->setRecNo(21);
    log->edit();
    log->setText(QStringLiteral("Comment"), QStringLiteral("posted"));
    log->post();
    log->setRecNo(20);
    log->next();
    QCOMPARE(log->recNo(), 21);
    QCOMPARE(log->text(QStringLiteral("Comment")), QStringLiteral("posted"));

    // The store gives the highest rowid again to the next new record: read ahead while
    // it belonged to the deleted one, it must not show the old values.
    const Table::Bookmark highest = 300;
    const int row = log->rowOfBookmark(highest);
    QVERIFY(row > 1);
    log->setRecNo(row - 1);
    log->next();
    log->setRecNo(row + 1);
    QCOMPARE(log->bookmark(), highest);
    log->deleteRecord();
    const Table::Bookmark added = addContact(*log, {{QStringLiteral("Call"), QStringLiteral("ZZ9ZZ")}});
    QCOMPARE(added, highest);
    log->setRecNo(log->recordCount() - 1);
    log->next();
    QCOMPARE(log->bookmark(), added);
    QCOMPARE(log->text(QStringLiteral("Call")), QStringLiteral("ZZ9ZZ"));
    QCOMPARE(log->text(QStringLiteral("Band")), QString());

    // Ahead of the cursor again, then changed by SQL of its own.
    log->setRecNo(36);
    log->next();
    const QByteArray sql = "UPDATE Log SET Comment = 'by SQL' WHERE rowid = " + QByteArray::number(log->rowBookmark(40));
    QCOMPARE(sqlite3_exec(log->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    while (log->recNo() < 41)
        log->next();
    QCOMPARE(log->text(QStringLiteral("Comment")), QStringLiteral("by SQL"));

    // Every record the walk reads is the record at that row.
    int n = 0;
    for (log->first(); !log->eof(); log->next(), ++n)
        QCOMPARE(log->text(QStringLiteral("Call")), log->readRow(n).at(0));
    QCOMPARE(n, 300);
}

void TestTableWalk::walkThroughFilterThatPostsEmpty_data()
{
    QTest::addColumn<bool>("readsFirst");
    QTest::newRow("reads the field, then writes it") << true;
    QTest::newRow("writes the field unread") << false;
}

// Each post takes its record out of the filter; the walk goes on with the next one,
// across the blocks it reads ahead.
void TestTableWalk::walkThroughFilterThatPostsEmpty()
{
    QFETCH(bool, readsFirst);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 250);
    {
        const QByteArray sql = "UPDATE Log SET PrintQSL = 'Y' WHERE rowid % 5 <> 0";
        QCOMPARE(sqlite3_exec(log->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    log->setFilter(QStringLiteral("printQsl = 'Y'"));
    QCOMPARE(log->recordCount(), 200);
    int posts = 0;
    {
        BulkTransaction transaction(*log);
        log->first();
        while (!log->eof()) {
            if (readsFirst)
                QCOMPARE(log->text(QStringLiteral("PrintQSL")), QStringLiteral("Y"));
            log->edit();
            log->setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
            ++posts;
            if (!log->post())
                continue;
            log->next();
        }
        transaction.commit();
    }
    QCOMPARE(posts, 200);
    QCOMPARE(log->recordCount(), 0);
    log->setFilter(QStringLiteral("printQsl = 'N'"));
    QCOMPARE(log->recordCount(), 200);
}

void TestTableWalk::walkStoresWhatItPosted_data()
{
    QTest::addColumn<QString>("walk");
    QTest::newRow("one value for all, unread") << "same";
    QTest::newRow("value from an order field") << "from call";
    QTest::newRow("more different values than one block write holds") << "many values";
    QTest::newRow("blank date, unread") << "clear date";
    QTest::newRow("empty text, unread") << "clear text";
    QTest::newRow("a field read on some records only") << "read some";
    QTest::newRow("every record posted twice") << "twice";
    QTest::newRow("a key field with the others") << "key too";
}

// Inside a transaction posts may wait to be written in blocks and records are read in
// part. Whatever the walk did, what it posted is what it reads back, what SQL of its
// own sees, and what is stored after the commit.
void TestTableWalk::walkStoresWhatItPosted()
{
    QFETCH(QString, walk);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 300);
    {
        const QByteArray sql = "UPDATE Log SET Qslsdate = '2015-07-31', Qsl_Via = 'Bureau', Comment = 'old'";
        QCOMPARE(sqlite3_exec(log->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    log->refresh();
    const QString field = walk == QLatin1String("clear date") ? QStringLiteral("Qslsdate")
                        : walk == QLatin1String("clear text") ? QStringLiteral("Qsl_Via")
                                                                : QStringLiteral("Comment");
    QHash<Table::Bookmark, QString> posted;
    QHash<Table::Bookmark, QString> times;
    BulkTransaction transaction(*log);
    for (int pass = walk == QLatin1String("twice") ? 2 : 1, n = 0; pass > 0; --pass) {
        for (log->first(); !log->eof(); log->next(), ++n) {
            const Table::Bookmark b = log->bookmark();
            QString value = QStringLiteral("all");
            if (walk == QLatin1String("from call"))
                value = log->text(QStringLiteral("Call")) + QLatin1Char('!');
            else if (walk == QLatin1String("many values"))
                value = QString::number(n % 97);
            else if (walk.startsWith(QLatin1String("clear")))
                value = QString();
            else if (walk == QLatin1String("read some") && n % 7 == 3)
                value = log->text(QStringLiteral("Name"));
            else if (walk == QLatin1String("twice"))
                value = pass == 2 ? QStringLiteral("first") : QStringLiteral("second");
            log->edit();
            log->setText(field, value);
            if (walk == QLatin1String("key too") && n % 10 == 0) {
                times[b] = QStringLiteral("23:5%1").arg(n % 3);
                log->setText(QStringLiteral("Time_on"), times[b]);
            }
            QVERIFY(log->post());
            posted[b] = value;
        }
    }
    QCOMPARE(posted.size(), 300);

    const auto storedAsPosted = [&](Table &t, const char *seen) {
        int n = 0;
        for (t.first(); !t.eof(); t.next(), ++n) {
            const Table::Bookmark b = t.bookmark();
            QVERIFY2(posted.contains(b), seen);
            QVERIFY2(t.text(field) == posted[b], qPrintable(QStringLiteral("%1: record %2 holds '%3', posted '%4'")
                                                           .arg(QLatin1String(seen)).arg(b).arg(t.text(field), posted[b])));
            QCOMPARE(t.readRow(n).at(t.fieldByName(field).index()), posted[b]);
            if (times.contains(b))
                QCOMPARE(t.text(QStringLiteral("Time_on")), times[b]);
        }
        QCOMPARE(n, 300);
    };
    storedAsPosted(*log, "read back in the walk's transaction");
    {
        const QByteArray sql = "SELECT count(*) FROM Log WHERE " + field.toUtf8() + " IS 'old' OR " + field.toUtf8()
                             + " IS 'Bureau' OR " + field.toUtf8() + " IS '2015-07-31'";
        sqlite3_stmt *stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(log->handle(), sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        QCOMPARE(sqlite3_column_int(stmt, 0), 0);
        sqlite3_finalize(stmt);
    }
    transaction.commit();
    auto check = openLog(dir.path());
    storedAsPosted(*check, "stored");
    if (walk == QLatin1String("clear date")) {
        check->first();
        QVERIFY(check->readRow(0).at(check->fieldByName(field).index()).isNull());
    }
}

// A field written before it is read reads back as written, goes back to what is stored
// on cancel, and leaving the record stores it even when it looks unchanged in memory.
void TestTableWalk::fieldWrittenBeforeItIsRead()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 200);
    {
        const QByteArray sql = "UPDATE Log SET Qslsdate = '2015-07-31', Comment = 'stored'";
        QCOMPARE(sqlite3_exec(log->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    log->refresh();
    BulkTransaction transaction(*log);
    log->first();
    log->next(); // read ahead, in part
    log->edit();
    log->setText(QStringLiteral("Comment"), QStringLiteral("written"));
    QCOMPARE(log->text(QStringLiteral("Comment")), QStringLiteral("written"));
    log->cancel();
    QCOMPARE(log->text(QStringLiteral("Comment")), QStringLiteral("stored"));

    log->next();
    const Table::Bookmark cleared = log->bookmark();
    log->edit();
    log->fieldByName(QStringLiteral("Qslsdate")).clear();
    log->next(); // stores the pending change
    log->next();
    log->edit();
    log->setText(QStringLiteral("Comment"), QStringLiteral("last"));
    const Table::Bookmark last = log->bookmark();
    transaction.commit(); // a pending change is not stored by the commit
    log->post();

    auto check = openLog(dir.path());
    QVERIFY(check->gotoBookmark(cleared));
    QVERIFY(check->fieldByName(QStringLiteral("Qslsdate")).isNull());
    QCOMPARE(check->text(QStringLiteral("Comment")), QStringLiteral("stored"));
    QVERIFY(check->gotoBookmark(last));
    QCOMPARE(check->text(QStringLiteral("Comment")), QStringLiteral("last"));
}

// A block write the store refuses reaches the caller; the walk's other posts are stored.
void TestTableWalk::refusedBlockWriteIsReported()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 150);
    refuseBadComment(*log);
    QSet<Table::Bookmark> bad;
    QString error;
    try {
        BulkTransaction transaction(*log);
        // A duplicate key is refused at its post, not when the walk ends.
        log->first();
        const QString call = log->text(QStringLiteral("Call"));
        const QString date = log->text(QStringLiteral("Qso_date"));
        const QString time = log->text(QStringLiteral("Time_on"));
        log->next();
        log->edit();
        log->setText(QStringLiteral("Call"), call);
        log->setText(QStringLiteral("Qso_date"), date);
        log->setText(QStringLiteral("Time_on"), time);
        QVERIFY_THROWS_EXCEPTION(KeyViolation, log->post());
        log->cancel();
        int n = 0;
        for (log->first(); !log->eof(); log->next(), ++n) {
            log->edit();
            if (n % 40 == 0) {
                bad << log->bookmark();
                log->setText(QStringLiteral("Comment"), QStringLiteral("bad"));
            } else {
                log->setText(QStringLiteral("Comment"), n % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
            }
            log->post();
        }
        transaction.commit();
        QFAIL("the refused write was not reported");
    } catch (const StoreError &e) {
        error = e.message();
    }
    QVERIFY2(error.contains(QLatin1String("refused by the store")), qPrintable(error));
    QCOMPARE(bad.size(), 4);

    auto check = openLog(dir.path());
    int n = 0;
    for (check->first(); !check->eof(); check->next(), ++n) {
        const QString comment = check->text(QStringLiteral("Comment"));
        if (bad.contains(check->bookmark()))
            QCOMPARE(comment, QString());
        else
            QVERIFY2(comment == QLatin1String("odd") || comment == QLatin1String("even"), qPrintable(comment));
    }
    QCOMPARE(n, 150);
    // The walk's table shows what is stored.
    QVERIFY(log->gotoBookmark(*bad.begin()));
    QCOMPARE(log->text(QStringLiteral("Comment")), QString());
}

// A held post the store refuses later shows its stored value afterwards, whether the
// record is being edited again then or the table is closing.
void TestTableWalk::refusedHeldPostLeavesNoFalseValue()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 50);
    refuseBadComment(*log);
    {
        BulkTransaction transaction(*log);
        log->first();
        postComment(*log, QStringLiteral("fine")); // the first post of a walk is written at once
        log->next();
        postComment(*log, QStringLiteral("bad"));
        log->edit();
        log->setText(QStringLiteral("Name"), QStringLiteral("changed"));
        QVERIFY_THROWS_EXCEPTION(StoreError, log->post());
        QCOMPARE(log->text(QStringLiteral("Name")), QStringLiteral("changed"));
        log->cancel();
        QCOMPARE(log->text(QStringLiteral("Comment")), QString());
        transaction.commit();
    }
    // Closing with the walk's transaction open reports the refusal too.
    log->beginTransaction();
    log->first();
    postComment(*log, QStringLiteral("fine again"));
    log->next();
    postComment(*log, QStringLiteral("bad"));
    QVERIFY_THROWS_EXCEPTION(StoreError, log->close());
    QVERIFY(!log->isOpen());
    auto check = openLog(dir.path());
    QCOMPARE(countOf(check->handle(), "SELECT count(*) FROM Log WHERE Comment = 'fine again'"), 1);
    QCOMPARE(countOf(check->handle(), "SELECT count(*) FROM Log WHERE Comment = 'bad'"), 0);
}

void TestTableWalk::heldPostsOutliveOtherWriterAndUnreadableRecord_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("another program writes the log") << "other writer";
    QTest::newRow("the current record is gone at the commit") << "current deleted";
}

// Ten posts of a walk are held; what happens before the commit must not cost them.
void TestTableWalk::heldPostsOutliveOtherWriterAndUnreadableRecord()
{
    QFETCH(QString, meanwhile);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 50);
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(log->fileName().toUtf8().constData(), &other), SQLITE_OK);
    sqlite3 *mine = log->handle();
    try {
        BulkTransaction transaction(*log);
        log->first();
        for (int i = 0; i < 10; ++i) {
            postComment(*log, QStringLiteral("walk"));
            log->next();
        }
        if (meanwhile == QLatin1String("other writer")) {
            // The walk holds the log for writing from its first post on.
            QVERIFY(sqlite3_exec(other, "UPDATE Log SET Name = 'other' WHERE rowid = 50", nullptr, nullptr, nullptr) != SQLITE_OK);
        } else {
            const QByteArray sql = "DELETE FROM Log WHERE rowid = " + QByteArray::number(log->bookmark());
            QCOMPARE(sqlite3_exec(mine, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        transaction.commit();
    } catch (const StoreError &) {
        // Reading the deleted current record fails; that is reported, and only that.
        QCOMPARE(meanwhile, QStringLiteral("current deleted"));
    }
    QCOMPARE(countOf(other, "SELECT count(*) FROM Log WHERE Comment = 'walk'"), 10);
    sqlite3_close(other);
}

// The keyed lookup judges the filter by what was posted, held or not.
void TestTableWalk::findKeySeesHeldPostThatLeftFilter()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 50);
    QCOMPARE(sqlite3_exec(log->handle(), "UPDATE Log SET PrintQSL = 'Y'", nullptr, nullptr, nullptr), SQLITE_OK);
    log->setFilter(QStringLiteral("PrintQSL = 'Y'"));
    BulkTransaction transaction(*log);
    log->first();
    postComment(*log, QStringLiteral("first"));
    log->next();
    const QStringList key{log->text(QStringLiteral("Call")), log->text(QStringLiteral("Qso_date")),
                          log->text(QStringLiteral("Time_on"))};
    log->edit();
    log->setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
    QVERIFY(!log->post());
    QCOMPARE(log->recordCount(), 49);
    QVERIFY(!log->findKey(key));
    transaction.commit();
}

// Going to many selected records finds their rows from a map of positions; records
// taken out of the view meanwhile must leave every other row where it is.
void TestTableWalk::rowsOfBookmarksAfterManyLookupsAndRemovals()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 6000);
    QCOMPARE(sqlite3_exec(log->handle(), "UPDATE Log SET PrintQSL = 'Y'", nullptr, nullptr, nullptr), SQLITE_OK);
    log->setFilter(QStringLiteral("PrintQSL = 'Y'"));
    QList<Table::Bookmark> selected;
    for (int k = 0; k < 160; ++k) // back and forth across the log
        selected << log->rowBookmark((k * 1009) % 6000);
    QSet<Table::Bookmark> removed;
    {
        BulkTransaction transaction(*log);
        for (int k = 0; k < selected.size(); ++k) {
            QVERIFY(log->gotoBookmark(selected[k]));
            QCOMPARE(log->bookmark(), selected[k]);
            if (k % 3 == 0) {
                log->edit();
                log->setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
                QVERIFY(!log->post());
                removed << selected[k];
            }
        }
        transaction.commit();
    }
    QCOMPARE(log->recordCount(), 6000 - int(removed.size()));
    for (const Table::Bookmark b : std::as_const(removed)) {
        QCOMPARE(log->rowOfBookmark(b), -1);
        QVERIFY(!log->gotoBookmark(b));
    }
    for (int r = 0; r < log->recordCount(); ++r)
        QCOMPARE(log->rowOfBookmark(log->rowBookmark(r)), r);
    // The walk's own view agrees with the store's.
    auto check = openLog(dir.path());
    check->setFilter(QStringLiteral("PrintQSL = 'Y'"));
    QCOMPARE(check->recordCount(), log->recordCount());
    for (int r = 0; r < log->recordCount(); r += 101)
        QCOMPARE(check->rowBookmark(r), log->rowBookmark(r));
}

// A post writes the fields that were changed, so a change another program made to other
// fields of the record meanwhile is not overwritten.
void TestTableWalk::postKeepsAnotherProgramsChangeToOtherFields()
{
    QTemporaryDir dir;
    auto mine = createLog(dir.path());
    addContact(*mine, {{QStringLiteral("Call"), QStringLiteral("K1ABC")}, {QStringLiteral("Name"), QStringLiteral("Old")}});
    auto other = openLog(dir.path());
    other->edit();
    other->setText(QStringLiteral("Name"), QStringLiteral("New"));
    other->post();

    mine->edit();
    mine->setText(QStringLiteral("Comment"), QStringLiteral("mine"));
    mine->post();

    auto check = openLog(dir.path());
    QCOMPARE(check->text(QStringLiteral("Name")), QStringLiteral("New"));
    QCOMPARE(check->text(QStringLiteral("Comment")), QStringLiteral("mine"));
}

void TestTableWalk::postStoresChangedValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("storedNull");

    QTest::newRow("text to empty") << "Qsl_Via" << "Bureau" << "" << false;
    QTest::newRow("empty to text") << "PrintQSL" << "" << "Y" << false;
    QTest::newRow("date to blank") << "Qslsdate" << "2015-07-31" << "" << true;
    QTest::newRow("blank to date") << "Qslsdate" << "" << "2015-07-31" << false;
    QTest::newRow("unchanged") << "Name" << "Same" << "Same" << false;
    QTest::newRow("key part") << "Time_on" << "12:00" << "12:01" << false;
}

void TestTableWalk::postStoresChangedValue()
{
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, storedNull);

    QTemporaryDir dir;
    auto log = createLog(dir.path());
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("A1")}, {QStringLiteral("Time_on"), QStringLiteral("11:00")}});
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K1ABC")}, {QStringLiteral("Time_on"), QStringLiteral("12:00")},
                      {QStringLiteral("Name"), QStringLiteral("Same")}, {field, before}});
    QCOMPARE(log->recNo(), 2);
    log->edit();
    log->setText(field, after);
    QVERIFY(log->post());

    auto check = openLog(dir.path());
    QVERIFY(check->findKey({QStringLiteral("K1ABC"), QString(), field == QLatin1String("Time_on") ? after : QStringLiteral("12:00")}));
    QCOMPARE(check->text(field), after);
    QCOMPARE(check->fieldByName(field).isNull(), after.isEmpty());
    QCOMPARE(check->readRow(check->recNo() - 1).at(check->fieldByName(field).index()).isNull(), storedNull);
    QCOMPARE(check->text(QStringLiteral("Name")), QStringLiteral("Same"));
}

void TestTableWalk::searchInCapitalsTakesTextLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("underscore is no wildcard") << "1_a" << QStringList{"K1_AB"};
    QTest::newRow("percent is no wildcard") << "0%" << QStringList{"50%OFF"};
    QTest::newRow("backslash") << "a\\b" << QStringList{"A\\B"};
    QTest::newRow("ASCII letters in capitals") << "k1" << QStringList{"K1XAB", "K1_AB", "\u00E9k1x"};
    QTest::newRow("other letters exactly") << "\u00C9" << QStringList{};
    QTest::newRow("other letters exactly, same case") << "\u00E9K" << QStringList{"\u00E9k1x"};
}

void TestTableWalk::searchInCapitalsTakesTextLiterally()
{
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    const QStringList all = {"50%OFF", "A\\B", "K1XAB", "K1_AB", "\u00E9k1x"};
    for (const QString &c : all)
        addContact(*log, {{QStringLiteral("Call"), c}});
    log->setContainsFilter(QStringLiteral("Call"), text, Qt::CaseInsensitive);
    QStringList seen;
    for (log->first(); !log->eof(); log->next())
        seen << log->text(QStringLiteral("Call"));
    QCOMPARE(seen, calls);
    // The keyed lookup honours the same restriction.
    for (const QString &c : all)
        QCOMPARE(log->findKey({c, QString(), QStringLiteral("")}), calls.contains(c));
}

QTEST_GUILESS_MAIN(TestTableWalk)
#include "tst_tablewalk.moc"

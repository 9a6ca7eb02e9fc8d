#include "storage/Table.h"

#include "../common/ContactLogFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace ContactLogFixture;

// Walks over many records inside one transaction, where the store reads records ahead of
// the cursor, and posts that write only what changed.
class TestTableWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void walkSeesItsOwnChanges();
    void walkThroughFilterThatPostsEmpty();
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

// Each post takes its record out of the filter; the walk goes on with the next one,
// across the blocks it reads ahead.
void TestTableWalk::walkThroughFilterThatPostsEmpty()
{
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
            QCOMPARE(log->text(QStringLiteral("PrintQSL")), QStringLiteral("Y"));
            log->edit();
            log->setText(QStringLiteral("PrintQSL"), QStringLiteral("N"));
            ++posts;
            if (!log->post())
                continue;
            log->next();
        }
    }
    QCOMPARE(posts, 200);
    QCOMPARE(log->recordCount(), 0);
    log->setFilter(QStringLiteral("printQsl = 'N'"));
    QCOMPARE(log->recordCount(), 200);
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

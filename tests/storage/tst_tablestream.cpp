#include "storage/Table.h"

#include "../common/ContactLogFixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace ContactLogFixture;

namespace {

// Every record readWalk() yields: its fields as text, a null view as a null string.
QList<QStringList> streamed(Table &log, const QVector<int> &fields)
{
    QList<QStringList> rows;
    log.readWalk(fields, [&](const QByteArrayView *values) {
        QStringList row;
        for (qsizetype i = 0; i < fields.size(); ++i)
            row << (values[i].isNull() ? QString() : QString::fromUtf8(values[i]));
        rows << row;
    });
    return rows;
}

// The same records as the cursor-free row access reads them.
QList<QStringList> rowsOf(const Table &log, const QVector<int> &fields)
{
    QList<QStringList> rows;
    for (int r = 0; r < log.recordCount(); ++r) {
        const QVector<QString> values = log.readRow(r);
        QStringList row;
        for (int f : fields)
            row << values.at(f);
        rows << row;
    }
    return rows;
}

} // namespace

// The one-statement read of a whole walk that list and export write their bytes from.
class TestTableStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void yieldsTheWalk_data();
    void yieldsTheWalk();
    void blankDateIsNullAndEmptyTextIsNot();
    void bytesThatAreNoUtf8ReadAsTheirText();
    void pendingAndHeldPostsAreRead();
    void insertedBytesAreStoredAsTheFieldsStoreThem();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Table> m_log;
    QVector<int> m_fields;
};

void TestTableStream::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_log = createLog(m_dir->path());
    addContact(*m_log, {{"Call", "W1AW"}, {"Qso_date", "2015-07-01"}, {"Time_on", "10:00"}, {"PrintQSL", "Y"}, {"Name", "Zoë"}});
    addContact(*m_log, {{"Call", "K1ABC"}, {"Qso_date", "2015-07-03"}, {"Time_on", "10:00"}, {"Comment", "a\tb\\c"}});
    addContact(*m_log, {{"Call", "DL1XYZ"}, {"Qso_date", "2015-07-02"}, {"Time_on", "09:00"}, {"PrintQSL", "Y"}});
    addContact(*m_log, {{"Call", "DL1XYZ"}, {"Qso_date", "2015-07-02"}, {"Time_on", "08:00"}});
    fillContacts(*m_log, 300);
    m_fields = {m_log->fieldByName(QStringLiteral("Call")).index(), m_log->fieldByName(QStringLiteral("Qso_date")).index(),
                m_log->fieldByName(QStringLiteral("Time_on")).index(), m_log->fieldByName(QStringLiteral("Name")).index(),
                m_log->fieldByName(QStringLiteral("Comment")).index()};
}

void TestTableStream::yieldsTheWalk_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<int>("cs");

    QTest::newRow("key order") << "" << "" << "" << int(Qt::CaseSensitive);
    QTest::newRow("date order") << "DateTime" << "" << "" << int(Qt::CaseSensitive);
    QTest::newRow("filter") << "" << "PrintQSL = 'Y'" << "" << int(Qt::CaseSensitive);
    QTest::newRow("search in capitals, date order") << "DateTime" << "" << "dl1" << int(Qt::CaseInsensitive);
    QTest::newRow("filter and search") << "" << "PrintQSL = 'Y'" << "1A" << int(Qt::CaseSensitive);
    QTest::newRow("nothing passes") << "" << "" << "ZZZZ" << int(Qt::CaseSensitive);
}

void TestTableStream::yieldsTheWalk()
{
    QFETCH(QString, index);
    QFETCH(QString, filter);
    QFETCH(QString, contains);
    QFETCH(int, cs);

    m_log->setIndexName(index);
    m_log->setFilter(filter);
    m_log->setContainsFilter(QStringLiteral("Call"), contains, Qt::CaseSensitivity(cs));
    m_log->first();
    m_log->next();
    const Table::Bookmark place = m_log->bookmark();

    const QList<QStringList> rows = streamed(*m_log, m_fields);
    QCOMPARE(rows, rowsOf(*m_log, m_fields));
    QCOMPARE(rows.size(), m_log->recordCount());
    // The cursor does not move.
    QCOMPARE(m_log->bookmark(), place);

    // Every field at once, and no field: each record is still visited.
    QVector<int> all(m_log->fieldCount());
    for (int i = 0; i < all.size(); ++i)
        all[i] = i;
    QCOMPARE(streamed(*m_log, all), rowsOf(*m_log, all));
    QCOMPARE(streamed(*m_log, {}).size(), m_log->recordCount());
}

void TestTableStream::blankDateIsNullAndEmptyTextIsNot()
{
    addContact(*m_log, {{"Call", "A1A"}, {"Time_on", "09:00"}});
    m_log->setFilter(QStringLiteral("Call = 'A1A'"));
    const int date = m_log->fieldByName(QStringLiteral("Qso_date")).index();
    const int name = m_log->fieldByName(QStringLiteral("Name")).index();
    QCOMPARE(m_log->recordCount(), 1);
    const QVector<QString> row = m_log->readRow(0);
    int seen = 0;
    m_log->readWalk({date, name}, [&](const QByteArrayView *values) {
        ++seen;
        QVERIFY(values[0].isEmpty());
        QCOMPARE(values[0].isNull(), row.at(date).isNull());
        QVERIFY(!values[1].isNull());
        QCOMPARE(values[1].size(), 0);
    });
    QCOMPARE(seen, 1);
}

void TestTableStream::bytesThatAreNoUtf8ReadAsTheirText()
{
    // Written by another program: a cut-off two-byte letter and a Latin-1 byte.
    QCOMPARE(sqlite3_exec(m_log->handle(), "UPDATE Log SET Name = CAST(X'4AC3' AS TEXT), Comment = CAST(X'E97465' AS TEXT) "
                                           "WHERE Call = 'K1ABC'",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    m_log->refresh();
    m_log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    const QList<QStringList> rows = streamed(*m_log, m_fields);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows, rowsOf(*m_log, m_fields));
    QCOMPARE(rows.at(0).at(3), QStringLiteral("J\uFFFD"));
}

void TestTableStream::pendingAndHeldPostsAreRead()
{
    m_log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("DL1XYZ"));
    BulkTransaction transaction(*m_log);
    // A post inside a transaction that changes no key field is held for a block write.
    m_log->first();
    m_log->edit();
    m_log->setText(QStringLiteral("Comment"), QStringLiteral("held"));
    m_log->post();
    // And one still pending when the read starts is posted by it.
    m_log->next();
    m_log->edit();
    m_log->setText(QStringLiteral("Name"), QStringLiteral("pending"));
    const QList<QStringList> rows = streamed(*m_log, m_fields);
    QCOMPARE(m_log->state(), Table::State::Browse);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).at(4), QStringLiteral("held"));
    QCOMPARE(rows.at(1).at(3), QStringLiteral("pending"));
    transaction.commit();
}

void TestTableStream::insertedBytesAreStoredAsTheFieldsStoreThem()
{
    auto index = [&](const char *name) { return size_t(m_log->fieldByName(QLatin1String(name)).index()); };
    // Blank as a new record's fields are: an empty text, a null date.
    std::vector<QByteArrayView> values;
    for (int i = 0; i < m_log->fieldCount(); ++i)
        values.push_back(m_log->field(i).type() == FieldType::Date ? QByteArrayView() : QByteArrayView("", 0));
    values[index("Call")] = "ZZ9ZZ";
    values[index("Time_on")] = "10:00";
    values[index("Name")] = "Zo\xC3\xAB";
    values[index("Qslsdate")] = "2015-07-04";
    // A Latin-1 byte deep in a long value and one early in another.
    values[index("Comment")] = "abcdefghijklmnopq\xE9rs";
    values[index("Qth")] = "M\xFCnchen, Bavaria";
    const int before = m_log->recordCount();
    m_log->insertRecord(values.data());
    QCOMPARE(m_log->recordCount(), before + 1);

    // The new record is the current one, its fields read from the store when asked for.
    QCOMPARE(m_log->text(QStringLiteral("Call")), QStringLiteral("ZZ9ZZ"));
    QVERIFY(m_log->fieldByName(QStringLiteral("Qso_date")).isNull());
    QCOMPARE(m_log->fieldByName(QStringLiteral("Qslsdate")).asDate(), QDate(2015, 7, 4));
    QCOMPARE(m_log->text(QStringLiteral("Name")), QString::fromUtf8("Zo\xC3\xAB"));

    // Stored as a record appended through its fields is: the same nulls and blanks.
    addContact(*m_log, {{"Call", "ZZ9ZY"}, {"Time_on", "10:00"}, {"Name", "Zo\xC3\xAB"}, {"Qslsdate", "2015-07-04"}});
    m_log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("ZZ9Z"));
    QCOMPARE(m_log->recordCount(), 2);
    QVector<QString> appended = m_log->readRow(0);
    QVector<QString> inserted = m_log->readRow(1);
    QCOMPARE(inserted.at(int(index("Call"))), QStringLiteral("ZZ9ZZ"));
    for (const char *field : {"Call", "Comment", "Qth"})
        inserted[int(index(field))] = appended[int(index(field))];
    for (int i = 0; i < appended.size(); ++i) {
        QCOMPARE(inserted.at(i), appended.at(i));
        QVERIFY2(inserted.at(i).isNull() == appended.at(i).isNull(), qPrintable(m_log->field(i).name()));
    }

    // Bytes that are no UTF-8 read as their text wherever they stand.
    m_log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("ZZ9ZZ"));
    const QList<QStringList> rows = streamed(*m_log, {int(index("Comment")), int(index("Qth"))});
    QCOMPARE(rows, rowsOf(*m_log, {int(index("Comment")), int(index("Qth"))}));
    QCOMPARE(rows.value(0).value(0), QStringLiteral("abcdefghijklmnopq\uFFFDrs"));
    QCOMPARE(rows.value(0).value(1), QStringLiteral("M\uFFFDnchen, Bavaria"));

    // A second record with the same key is refused whole.
    m_log->setContainsFilter(QStringLiteral("Call"), QString());
    const int count = m_log->recordCount();
    const Table::Bookmark place = m_log->bookmark();
    QVERIFY_THROWS_EXCEPTION(KeyViolation, m_log->insertRecord(values.data()));
    QCOMPARE(m_log->recordCount(), count);
    QCOMPARE(m_log->bookmark(), place);
}

QTEST_GUILESS_MAIN(TestTableStream)
#include "tst_tablestream.moc"

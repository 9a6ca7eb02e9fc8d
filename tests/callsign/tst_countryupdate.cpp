/*
 * These tests check CountryUpdate: it re-parses the call of each contact the log lists, and writes
 * the first hit's entry name into the Country field. They also check countryOfCall, the rule that
 * the import shares with the update. A temporary folder holds a prefix table built from the rules
 * data and the contact logs. The ContactLogFixture helpers create a log, add contacts and reopen
 * it to read what was stored. The checks cover the count that run() returns, the order the
 * progress callback sees, and that a country stays when the parser gives no name.
 */
#include "callsign/CallParser.h"
#include "callsign/CountryUpdate.h"

#include "../common/ContactLogFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ContactLogFixture;

namespace {

// The rules' prefix table without Antarctica (so "/ANT" names no entry) and with an
// entity whose name is longer than the Country field.
void writePrefixFile(const QString &path)
{
    // Adjacent literals join the data folder and the file name. QVERIFY only returns from this
    // void function, so a failure shows up later when the parser is built.
    QFile rules(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst"));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    QByteArray out;
    for (const QByteArray &line : rules.readAll().split('\n'))
        if (!line.contains("|Antarctica|"))
            out += line + '\n';
    // The appended entity's name is longer than 25 characters, which lets the tests check that the
    // Country value is cut to 25.
    out += "0100|1|1|Republic of the Long Named Islands|OC|1|1||ZL9|604||||ZL9\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(out);
}

} // namespace

class TestCountryUpdate : public QObject
{
    Q_OBJECT

private:
    // The temporary folder lives as long as the test object. The table and logs therefore last
    // across all the test functions.
    QTemporaryDir m_dir;
    QString m_folder;
    // The parser is created in initTestCase, once the folder path is known.
    std::unique_ptr<TCallParser> m_parser;

private Q_SLOTS:
    void initTestCase()
    {
        m_folder = m_dir.path() + QLatin1Char('/');
        writePrefixFile(m_folder + QStringLiteral("prefix.lst"));
        m_parser = std::make_unique<TCallParser>(m_folder);
        m_parser->setPrefixFile(QStringLiteral("prefix.lst"));
        QVERIFY(m_parser->prefixList().count() > 0);
    }

    void oneContact_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("placed call") << "K4NAB" << "" << "United States";
        QTest::newRow("outdated country replaced") << "VP2EAB" << "Leeward Islands" << "Anguilla";
        QTest::newRow("empty call keeps its country") << "" << "Somewhere" << "Somewhere";
        QTest::newRow("maritime mobile keeps its country") << "K9XYZ/MM" << "International Waters" << "International Waters";
        QTest::newRow("unplaceable call keeps its country") << "Y8ABC" << "Kept" << "Kept";
        // The entity-code path always yields one record; with no entry of that code its
        // name is empty, and a known country is not blanked by it.
        QTest::newRow("entity code without an entry keeps its country") << "K9XYZ/ANT" << "Antarctica" << "Antarctica";
        QTest::newRow("entity code without an entry, no country") << "K9XYZ/ANT" << "" << "";
        QTest::newRow("several matches: the later entry") << "KH6ABC" << "" << "Hawaii";
        QTest::newRow("several matches: kind 6 entry") << "K7ABC" << "" << "Nested Six";
        // The name is cut to its first 25 characters, which is "Republic of the Long Name".
        QTest::newRow("long name cut to 25") << "ZL9AA" << "" << "Republic of the Long Name";
    }

    void oneContact()
    {
        QFETCH(QString, call);
        QFETCH(QString, before);
        QFETCH(QString, after);
        auto log = createLog(m_folder);
        addContact(*log, {{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), QStringLiteral("2024-01-01")},
                          {QStringLiteral("Time_on"), QStringLiteral("10:00")}, {QStringLiteral("Country"), before},
                          {QStringLiteral("Band"), QStringLiteral("20M")}});
        CountryUpdate update(*m_parser);
        // run() returns the number of contacts visited, here 1.
        QCOMPARE(update.run(*log), 1);

        auto stored = openLog(m_folder);
        QCOMPARE(stored->text(QStringLiteral("Country")), after);
        QCOMPARE(stored->text(QStringLiteral("Band")), QStringLiteral("20M"));

        // A second run gives the same.
        QCOMPARE(update.run(*log), 1);
        stored = openLog(m_folder);
        QCOMPARE(stored->text(QStringLiteral("Country")), after);
    }

    // Every listed contact in the list's order; under a search text only the listed ones.
    void walksTheListedContacts_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("countries");

        // The reopened log reads back in call order. That is why the countries, unlike the visit
        // order, follow KH6ABC, VP2EAB, W4ABC, W4ABC.
        const QStringList all = {"Hawaii", "Anguilla", "United States", "United States"};
        QTest::newRow("key order") << "" << "" << QStringList{"KH6ABC", "VP2EAB", "W4ABC", "W4ABC"} << all;
        // In date order, the visits go 2020, 2021, 2022, 2023: W4ABC, KH6ABC, VP2EAB, W4ABC.
        QTest::newRow("date order") << "DateTime" << "" << QStringList{"W4ABC", "KH6ABC", "VP2EAB", "W4ABC"} << all;
        // Under the search text only the two W4ABC contacts are visited, so the other two keep
        // "Old".
        QTest::newRow("under a search text") << "" << "W4" << QStringList{"W4ABC", "W4ABC"}
                                             << QStringList{"Old", "Old", "United States", "United States"};
    }

    void walksTheListedContacts()
    {
        QFETCH(QString, index);
        QFETCH(QString, search);
        QFETCH(QStringList, order);
        QFETCH(QStringList, countries);

        auto log = createLog(m_folder);
        const auto add = [&](const char *call, const char *date) {
            addContact(*log, {{QStringLiteral("Call"), QLatin1String(call)}, {QStringLiteral("Qso_date"), QLatin1String(date)},
                              {QStringLiteral("Time_on"), QStringLiteral("10:00")}, {QStringLiteral("Country"), QStringLiteral("Old")}});
        };
        add("W4ABC", "2020-01-01");
        add("VP2EAB", "2022-01-01");
        add("KH6ABC", "2021-01-01");
        add("W4ABC", "2023-01-01");
        log->setIndexName(index);
        log->setContainsFilter(QStringLiteral("Call"), search);

        QStringList visited;
        CountryUpdate update(*m_parser);
        // The callback receives done counting from 1, along with the total, and the log's current
        // record is the contact just handled.
        update.setProgress([&](int done, int count) {
            QCOMPARE(count, int(order.size()));
            QCOMPARE(done, int(visited.size()) + 1);
            visited << log->text(QStringLiteral("Call"));
        });
        QCOMPARE(update.run(*log), int(order.size()));
        QCOMPARE(visited, order);
        // After run() the log is back in Browse, with no edit left open.
        QCOMPARE(log->state(), Table::State::Browse);

        auto stored = openLog(m_folder);
        QStringList result;
        for (stored->first(); !stored->eof(); stored->next())
            result << stored->text(QStringLiteral("Country"));
        QCOMPARE(result, countries);
    }

    void emptyLogAndMissingPrefixFile()
    {
        auto log = createLog(m_folder);
        CountryUpdate update(*m_parser);
        QCOMPARE(update.run(*log), 0);

        addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K4NAB")}, {QStringLiteral("Qso_date"), QStringLiteral("2024-01-01")},
                          {QStringLiteral("Time_on"), QStringLiteral("10:00")}, {QStringLiteral("Country"), QStringLiteral("Kept")}});
        TCallParser noTable(m_folder);
        noTable.setPrefixFile(QStringLiteral("missing.lst"));
        // A table that cannot be found leaves the parser with no hits, so the contact is still
        // visited and counted, but its country is not blanked.
        QCOMPARE(CountryUpdate(noTable).run(*log), 1);
        QCOMPARE(openLog(m_folder)->text(QStringLiteral("Country")), QStringLiteral("Kept"));
    }

    // The import keeps a file's COUNTRY where the parser gives no name, as the update does.
    void sharedRule()
    {
        // A null result means no name at all, as distinct from an empty name. QCOMPARE alone would
        // accept either, so isNull checks the difference.
        QCOMPARE(countryOfCall(*m_parser, QStringLiteral("K9XYZ/ANT")), QString());
        QVERIFY(countryOfCall(*m_parser, QStringLiteral("K9XYZ/ANT")).isNull());
        QVERIFY(countryOfCall(*m_parser, QString()).isNull());
        QCOMPARE(countryOfCall(*m_parser, QStringLiteral("KH6ABC")), QStringLiteral("Hawaii"));
    }
};

QTEST_GUILESS_MAIN(TestCountryUpdate)
#include "tst_countryupdate.moc"

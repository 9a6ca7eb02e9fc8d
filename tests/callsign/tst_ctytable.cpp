// The generated prefix table against the country files it is made from, over the calls
// of MASTER.SCP.

#include "callsign/CallParser.h"
#include "tests/callsign/CtyReference.h"
#include "tools/CtyConverter.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Builds a prefix table from the country-file CSV into a temporary folder once, then checks it
// through TCallParser against what the country files say. initTestCase has to run first: it writes
// prefix.lst into m_dir and loads m_reference, and each later test builds its own parser on that
// folder. The checks cover the header's column descriptions, hand-picked calls with entity, code,
// continent and zones, one position, every entity reached by its code, and agreement over every
// MASTER.SCP call. masterCalls supplies that call list and leaves out blank and '#' lines.
QStringList masterCalls()
{
    QStringList calls;
    QFile f(QStringLiteral(KESTRILO_MASTER_SCP));
    // An unreadable file gives an empty list instead of failing here; the agreement test then
    // fails on its size check.
    if (!f.open(QIODevice::ReadOnly))
        return calls;
    while (!f.atEnd()) {
        // Latin-1 maps each byte to one character, so no line is lost to bad encoding; trimmed
        // also strips the line end, so a line of only blanks counts as empty.
        const QString line = QString::fromLatin1(f.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            calls.append(line);
    }
    return calls;
}

} // namespace

class TestCtyTable : public QObject
{
    Q_OBJECT

private:
    // Holds prefix.lst for the whole run, so it must outlive every test; as a member it lives as
    // long as the test object.
    QTemporaryDir m_dir;
    // A separate reading of the same CSV, loaded once; only the agreement test asks it for
    // entities and exact calls.
    CtyReference m_reference;

private Q_SLOTS:
    // If writing the table or loading the reference fails, QVERIFY2 stops here with the
    // converter's message, and QtTest then skips every other test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(writePrefixListFromCty(QStringLiteral(KESTRILO_CTY_CSV), m_dir.filePath(QStringLiteral("prefix.lst")), &error),
                 qPrintable(error));
        QVERIFY(m_reference.load(QStringLiteral(KESTRILO_CTY_CSV)));
    }

    // Reads only the first two lines: the first must name cty.csv and the second must describe the
    // columns by number; columns not listed are not checked.
    void headerSaysWhatColumnsHold()
    {
        QFile f(m_dir.filePath(QStringLiteral("prefix.lst")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readLine();
        const QByteArray columns = f.readLine();
        QVERIFY(first.contains("cty.csv"));
        for (const char *what : {"1 longitude", "2 latitude", "3 entity name", "4 continent", "5 CQ zone",
                                 "6 ITU zone", "7 UTC offset", "9 ADIF entity code", "13 masks"})
            QVERIFY2(columns.contains(what), what);
    }

    // Zones and codes are compared as text because the hit's attributes are strings. The rows pin
    // single cases: for example K0ABC must give zones 4 and 7 instead of the 5 and 8 of W1AW, so a
    // zone override on a prefix has to survive the conversion.
    void knownCalls_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("adif");
        QTest::addColumn<QString>("continent");
        QTest::addColumn<QString>("cq");
        QTest::addColumn<QString>("itu");

        QTest::newRow("plain US call") << "W1AW" << "United States" << "291" << "NA" << "5" << "8";
        QTest::newRow("zone override of a prefix") << "K0ABC" << "United States" << "291" << "NA" << "4" << "7";
        QTest::newRow("longer prefix of another entity") << "KH6ABC" << "Hawaii" << "110" << "OC" << "31" << "61";
        QTest::newRow("area digit keeps the entity") << "W1XYZ/4" << "United States" << "291" << "NA" << "5" << "8";
        QTest::newRow("area digit into a bare prefix") << "KH6ABC/6" << "Hawaii" << "110" << "OC" << "31" << "61";
        QTest::newRow("portable prefix in front") << "KH6/W1AW" << "Hawaii" << "110" << "OC" << "31" << "61";
        QTest::newRow("portable P") << "DL1ABC/P" << "Fed. Rep. of Germany" << "230" << "EU" << "14" << "28";
        QTest::newRow("exact call beats its prefix") << "DX0JP" << "Spratly Islands" << "247" << "AS" << "26" << "50";
        QTest::newRow("exact call with portable part") << "3D2AG/P" << "Rotuma Island" << "460" << "OC" << "32" << "56";
        QTest::newRow("WAE entity") << "IT9ABC" << "Sicily" << "248" << "EU" << "15" << "28";
        QTest::newRow("entity code") << "ADIF291" << "United States" << "291" << "NA" << "5" << "8";
        // The code 248 must give the entity Italy, not Sicily, which the WAE row shows with the
        // same code.
        QTest::newRow("entity code finds the DXCC entity") << "ADIF248" << "Italy" << "248" << "EU" << "15" << "28";
        QTest::newRow("Antarctica") << "KC4ABC/ANT" << "Antarctica" << "13" << "SA" << "13" << "74";
    }

    // A new parser per row keeps one row from affecting the next; only the first hit is checked,
    // and it must also carry a position.
    void knownCalls()
    {
        QFETCH(QString, call);
        TCallParser parser(m_dir.path());
        // The name is relative and resolves in the folder given to the constructor.
        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        parser.parse(call);
        QVERIFY(!parser.hitList().isEmpty());
        const TPrefixData &d = parser.hitList().first();
        QTEST(d.EntryName, "entity");
        QTEST(d.AdifCode, "adif");
        QTEST(d.Attr4, "continent");
        QTEST(d.Attr5, "cq");
        QTEST(d.Attr6, "itu");
        QVERIFY(d.hasPosition());
    }

    // Pins units and signs: 35.88 N must become Y = 3588 and 14.42 E must become X = 1442, so
    // positions are whole hundredths with north and east positive.
    void positionsAreHundredthsEastAndNorth()
    {
        TCallParser parser(m_dir.path());
        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        parser.parse(QStringLiteral("9H1AA")); // Malta: 35.88 N, 14.42 E
        QVERIFY(!parser.hitList().isEmpty());
        const TPrefixData &d = parser.hitList().first();
        QCOMPARE(d.EntryName, QStringLiteral("Malta"));
        QCOMPARE(d.Y, 3588);
        QCOMPARE(d.X, 1442);
        QCOMPARE(d.Attr7, QStringLiteral("1.0"));
    }

    // Walks the CSV itself: each line with at least ten comma fields whose first field does not
    // start with '*' must give, for ADIF plus field 2, exactly one hit named as field 1.
    void everyDxccEntityByItsCode()
    {
        TCallParser parser(m_dir.path());
        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        QFile f(QStringLiteral(KESTRILO_CTY_CSV));
        QVERIFY(f.open(QIODevice::ReadOnly));
        int checked = 0;
        while (!f.atEnd()) {
            const QStringList fields = QString::fromUtf8(f.readLine()).split(QLatin1Char(','));
            if (fields.size() < 10 || fields[0].startsWith(QLatin1Char('*')))
                continue;
            parser.parse(QStringLiteral("ADIF") + fields[2]);
            QCOMPARE(parser.hitList().size(), 1);
            QCOMPARE(parser.hitList().first().EntryName, fields[1]);
            ++checked;
        }
        // More than 300 checked lines keep an empty or misread CSV from passing without checking
        // anything.
        QVERIFY(checked > 300);
    }

    // Each disagreement is filed under the first matching cause, then counts and up to six
    // examples per cause are printed, and at least 99.5% of calls must agree.
    void masterCallsAgreeWithTheCountryFiles()
    {
        const QStringList calls = masterCalls();
        QVERIFY2(calls.size() > 10000, "MASTER.SCP is missing or short");
        TCallParser parser(m_dir.path());
        parser.setPrefixFile(QStringLiteral("prefix.lst"));

        qsizetype agree = 0;
        QMap<QString, int> causes;
        QMap<QString, QStringList> examples;
        for (const QString &call : calls) {
            parser.parse(call);
            // No hit counts as an empty name, so it agrees with an empty answer from the
            // reference.
            const QString got = parser.hitList().isEmpty() ? QString() : parser.hitList().first().EntryName;
            const QString want = m_reference.entityOf(call);
            if (got == want) {
                ++agree;
                continue;
            }
            QString cause;
            // Order matters: a rejected call also has no hit, so the null lookup string must be
            // tested before the empty result, and exact calls before the generic slash case.
            if (parser.currentCall().isNull())
                cause = QStringLiteral("the parser rejects the call");
            else if (got.isEmpty())
                cause = QStringLiteral("no prefix covers the lookup string ") + QStringLiteral("(portable part)");
            else if (m_reference.isExactCall(call))
                cause = QStringLiteral("exact call in a form the parser rewrites");
            else if (call.contains(QLatin1Char('/')))
                cause = QStringLiteral("the parser takes the prefix from the portable part");
            else
                cause = QStringLiteral("other");
            ++causes[cause];
            if (examples[cause].size() < 6)
                examples[cause].append(QStringLiteral("%1 -> %2 (lookup %3; country files: %4)")
                                           .arg(call, got.isEmpty() ? QStringLiteral("nothing") : got,
                                                parser.currentCall().isNull() ? QStringLiteral("none") : parser.currentCall(),
                                                want.isEmpty() ? QStringLiteral("nothing") : want));
        }
        // The size check above guarantees more than 10000 calls, so the division never sees zero.
        const double share = double(agree) / double(calls.size());
        qInfo("agreement over %lld MASTER.SCP calls: %lld (%.3f%%)", qlonglong(calls.size()), qlonglong(agree), share * 100.0);
        // QMap walks its keys sorted, so the causes print in alphabetical order each run.
        for (auto it = causes.cbegin(); it != causes.cend(); ++it) {
            qInfo("  %d: %s", it.value(), qPrintable(it.key()));
            for (const QString &e : examples.value(it.key()))
                qInfo("      %s", qPrintable(e));
        }
        // With 20000 calls, for example, up to 100 may disagree.
        QVERIFY2(share >= 0.995, qPrintable(QStringLiteral("agreement %1%").arg(share * 100.0)));
    }
};

QTEST_GUILESS_MAIN(TestCtyTable)
#include "tst_ctytable.moc"

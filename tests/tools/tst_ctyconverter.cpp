// Making the prefix table from a small country file: precedence, exact calls, overrides,
// and what a broken country file does.

#include "callsign/CallParser.h"
#include "tools/CtyConverter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Alpha's prefixes A and ABC enclose Beta's AB, so no single order of the two entities
// gives the longest prefix; Gamma, a WAE entity, lists Alpha's exact call AB1XY again.
const QByteArray sample =
    "AA,Alpha Land,1,EU,14,28,10.00,-20.00,-1.0,A ABC =AB1XY =AB9ZZ/P(5)[9] =QQ1Q/MM;\n"
    "AB,Beta Land,2,AS,20,39,-5.50,30.25,5.5,AB AB5(21)[40]<1.5/-2.25>{OC}~-3.0~;\n"
    "*AC,Gamma WAE,3,EU,15,28,1.00,1.00,0.0,ABX =AB1XY =AB1CD/1;\n"
    "AD,Delta, Land,4,NA,5,8,40.00,75.00,5.0,D;\n";

// True only when the file opens and every byte is written; a short write counts as failure.
bool write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Gives an empty array when the file cannot be opened, so a comparison with expected content fails
// instead of reading nothing silently.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The sample file is converted once in initTestCase, and the resulting table is read by one parser
// shared by all tests. Each test calls parse before reading hitList, so no test relies on the hits
// of another.
class TestCtyConverter : public QObject
{
    Q_OBJECT

private:
    // Holds both the sample country file and the converted table for the whole run.
    QTemporaryDir m_dir;
    TCallParser *m_parser = nullptr;

private Q_SLOTS:
    // Conversion must succeed before the parser exists. The parser gets the temporary directory
    // and then only the file name. A non-empty prefix list shows the written table was read.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(write(m_dir.filePath(QStringLiteral("cty.csv")), sample));
        QString error;
        QVERIFY2(writePrefixListFromCty(m_dir.filePath(QStringLiteral("cty.csv")), m_dir.filePath(QStringLiteral("prefix.lst")), &error),
                 qPrintable(error));
        m_parser = new TCallParser(m_dir.path());
        m_parser->setPrefixFile(QStringLiteral("prefix.lst"));
        QVERIFY(m_parser->prefixList().count() > 0);
    }

    void cleanupTestCase() { delete m_parser; }

    void firstResult_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QString>("cq");
        QTest::addColumn<QString>("itu");

        // ABC is Alpha's and longer than Beta's AB, so ABCD12 goes to Alpha even though AB lies
        // inside it.
        QTest::newRow("longest prefix, outer entity") << "ABCD12" << "Alpha Land" << "14" << "28";
        // ABD1 matches A and AB; the longer AB belongs to Beta.
        QTest::newRow("longest prefix, inner entity") << "ABD1" << "Beta Land" << "20" << "39";
        QTest::newRow("shortest prefix") << "AZ1" << "Alpha Land" << "14" << "28";
        QTest::newRow("WAE entity listing an exact call again") << "AB1XY" << "Gamma WAE" << "15" << "28";
        // Only the call with /P matches the exact entry, which carries the overrides (5) and [9].
        QTest::newRow("exact call with its portable part and zones") << "AB9ZZ/P" << "Alpha Land" << "5" << "9";
        // Without /P the exact entry does not match, so the prefix AB gives Beta's own zones.
        QTest::newRow("same call without the part") << "AB9ZZ" << "Beta Land" << "20" << "39";
        // The AB5 entry's (21)[40] replaces Beta's zones 20 and 39.
        QTest::newRow("prefix zone override") << "AB5XX" << "Beta Land" << "21" << "40";
        QTest::newRow("WAE prefix") << "ABX1" << "Gamma WAE" << "15" << "28";
        // A bare prefix is a shorter start of the exact call AB1XY; that gives no result
        // of its own.
        QTest::newRow("bare prefix from an area digit") << "AB7CD/1" << "Beta Land" << "20" << "39";
        // The name field itself contains a comma, and the whole name must come through.
        QTest::newRow("name with a comma") << "D1AA" << "Delta, Land" << "5" << "8";
        // ADIF followed by an entity code finds that entity, here Beta with code 2, ahead of
        // Alpha's prefix A.
        QTest::newRow("entity code") << "ADIF2" << "Beta Land" << "20" << "39";
    }

    // Only the first hit is checked, and every tested entry must carry a position.
    void firstResult()
    {
        QFETCH(QString, call);
        m_parser->parse(call);
        QVERIFY(!m_parser->hitList().isEmpty());
        const TPrefixData &d = m_parser->hitList().first();
        QTEST(d.EntryName, "entity");
        QTEST(d.Attr5, "cq");
        QTEST(d.Attr6, "itu");
        QVERIFY(d.hasPosition());
    }

    // Positions are stored times 100 with the longitude sign flipped: -20.00 becomes X 2000 and
    // latitude 10.00 becomes Y 1000. The UTC offset also flips, so -1.0 becomes 1.0. The override
    // <1.5/-2.25> gives Y 150 and X 225, and ~-3.0~ gives 3.0.
    void columnsHoldTheCountryData()
    {
        m_parser->parse(QStringLiteral("AZ1"));
        const TPrefixData &alpha = m_parser->hitList().first();
        QCOMPARE(alpha.X, 2000); // 20.00 E, written 20.00 west-negative
        QCOMPARE(alpha.Y, 1000);
        QCOMPARE(alpha.Attr4, QStringLiteral("EU"));
        QCOMPARE(alpha.Attr7, QStringLiteral("1.0"));
        QCOMPARE(alpha.Attr8, QStringLiteral("AA"));
        QCOMPARE(alpha.AdifCode, QStringLiteral("1"));
        QCOMPARE(alpha.Attr10, QStringLiteral("DXCC"));
        QVERIFY(alpha.SubArea.isEmpty() && alpha.AreaPath.isEmpty());

        // Every override of a prefix: zones, position, continent, UTC offset.
        m_parser->parse(QStringLiteral("AB5XX"));
        const TPrefixData &b5 = m_parser->hitList().first();
        QCOMPARE(b5.Y, 150);
        QCOMPARE(b5.X, 225);
        QCOMPARE(b5.Attr4, QStringLiteral("OC"));
        QCOMPARE(b5.Attr7, QStringLiteral("3.0"));

        m_parser->parse(QStringLiteral("ABX1"));
        QCOMPARE(m_parser->hitList().first().Attr10, QStringLiteral("WAE"));
        QCOMPARE(m_parser->hitList().first().Attr8, QStringLiteral("AC"));
        QCOMPARE(m_parser->hitList().first().Attr7, QStringLiteral("0.0"));
    }

    // Gamma is marked with an asterisk, so its code 3 gives exactly one hit, with an empty entity
    // name.
    void waeEntityHasNoEntityCode()
    {
        m_parser->parse(QStringLiteral("ADIF3"));
        QCOMPARE(m_parser->hitList().size(), 1);
        QVERIFY(m_parser->hitList().first().EntryName.isEmpty());
    }

    // Prefixes are A, ABC, AB, AB5, ABX and D, which makes six. Of the four exact calls, AB1XY and
    // AB9ZZ/P are kept, and QQ1Q/MM and AB1CD/1 are left out. Alpha's repeat of AB1XY is counted
    // in neither.
    void headerNamesColumnsAndCounts()
    {
        const QList<QByteArray> lines = read(m_dir.filePath(QStringLiteral("prefix.lst"))).split('\n');
        QVERIFY(lines.size() > 4);
        QVERIFY(lines[1].contains("9 ADIF entity code"));
        // Alpha's AB1XY is Gamma's; QQ1Q/MM and AB1CD/1 cannot be looked up as written.
        QVERIFY2(lines[2].contains("4 entities, 6 prefixes, 2 exact calls; 2 exact calls left out"), lines[2].constData());
    }

    // The message column holds a piece of text the error must contain.
    void brokenCountryFiles_data()
    {
        QTest::addColumn<QByteArray>("cty");
        QTest::addColumn<QString>("message");

        QTest::newRow("empty") << QByteArray() << "no entities";
        QTest::newRow("too few fields") << QByteArray("AA,Alpha,1,EU,14,28,10.00,-20.00;\n") << "line 1";
        QTest::newRow("position not a number") << QByteArray("AA,Alpha,1,EU,14,28,north,-20.00,-1.0,A;\n") << "latitude";
        QTest::newRow("unclosed override") << QByteArray("AA,Alpha,1,EU,14,28,1,2,0,A(14;\n") << "unclosed";
        QTest::newRow("bad override position") << QByteArray("AA,Alpha,1,EU,14,28,1,2,0,A<1>;\n") << "position";
    }

    // An older table is written first, so the test can show that a failed conversion leaves it as
    // it was.
    void brokenCountryFiles()
    {
        QFETCH(QByteArray, cty);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("cty.csv"));
        const QString out = dir.filePath(QStringLiteral("prefix.lst"));
        QVERIFY(write(in, cty));
        QVERIFY(write(out, "the table before"));
        QString error;
        QVERIFY(!writePrefixListFromCty(in, out, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        // The table that was there stays whole.
        QCOMPARE(read(out), QByteArray("the table before"));
    }

    // A missing input must name the file in the error and create no output. An output path in a
    // directory that does not exist must fail with some message too.
    void missingCountryFile()
    {
        QString error;
        QVERIFY(!writePrefixListFromCty(m_dir.filePath(QStringLiteral("none.csv")), m_dir.filePath(QStringLiteral("x.lst")), &error));
        QVERIFY(error.contains(QStringLiteral("none.csv")));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("x.lst"))));
        QVERIFY(!writePrefixListFromCty(m_dir.filePath(QStringLiteral("cty.csv")), m_dir.filePath(QStringLiteral("no/such/dir.lst")), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCtyConverter)
#include "tst_ctyconverter.moc"

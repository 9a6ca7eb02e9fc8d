// The call parser: rewriting a call into its lookup string, matching it against the
// hand-written prefix table, composing results; the call list, file names, bad input and
// the JSON lines of "kestrilo-cli parse".

#include "callsign/CallParser.h"
#include "callsign/ParseJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The test data folder comes from the KESTRILO_TEST_DATA macro at build time. A parser resolves
// relative file names against its folder, and most tests here give it this one.
const QString dataDir = QStringLiteral(KESTRILO_TEST_DATA);

} // namespace

class TestCallParser : public QObject
{
    Q_OBJECT

private:
    // Most tests share this parser, and each parse() replaces currentCall() and hitList(). Every
    // test therefore reads those results right after its own parse, never relying on an earlier
    // one.
    TCallParser m_parser{dataDir};

private Q_SLOTS:
    // This runs once before the other slots. It loads the table that every test using m_parser
    // expects. A table that cannot be found fails silently and leaves the list empty, so the count
    // check is what stops the run when the data file is missing.
    void initTestCase()
    {
        m_parser.setPrefixFile(QStringLiteral("prefix_rules.lst"));
        QVERIFY(m_parser.prefixList().count() > 0);
    }

    void lookupString_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("lookup"); // null: rejected

        // A default-constructed QString is null, not merely empty. Rows use it to mean the call is
        // rejected.
        const QString rejected;
        QTest::newRow("lower case") << "k9xyz" << "K9XYZ";
        QTest::newRow("blanks around and inside") << "  K9 XYZ " << "K9XYZ";
        QTest::newRow("control characters around") << "\tK9XYZ\r\n" << "K9XYZ";
        QTest::newRow("control character inside") << "K9\tXYZ" << rejected;
        QTest::newRow("maritime mobile") << "K9XYZ/MM" << rejected;
        // The suffix tests look at the part as typed, before upper-casing. "/MM" rejects the call,
        // but "/mm", or "MM" followed by a blank, is dropped like any other suffix word.
        QTest::newRow("mm in lower case is a suffix word") << "K9XYZ/mm" << "K9XYZ";
        QTest::newRow("MM before a blank is a suffix word") << "K9XYZ/MM " << "K9XYZ";
        // "/ANT" turns the whole call into the entity-code lookup "ADIF013" rather than a prefix.
        // Written as "ant", it is an ordinary part and becomes the lookup itself.
        QTest::newRow("Antarctica") << "K9XYZ/ANT" << "ADIF013";
        QTest::newRow("Antarctica after a lower-case call") << "k9xyz/ANT" << "ADIF013";
        QTest::newRow("ant in lower case is a part") << "K9XYZ/ant" << "ANT";
        // A lone digit part replaces the district digit after the call's prefix: K9XYZ/4 gives
        // prefix K plus 4, "K4". S59XY/2 keeps "S5" and replaces the 9, giving "S52".
        QTest::newRow("area digit, one-letter prefix") << "K9XYZ/4" << "K4";
        QTest::newRow("area digit, two-letter prefix") << "DL9XYZ/3" << "DL3";
        QTest::newRow("area digit after a digit") << "S59XY/2" << "S52";
        QTest::newRow("area digit, third-character prefix") << "3DA0XY/1" << "3DA1";
        QTest::newRow("area digit, no digit to replace") << "F9XYZ/3" << rejected;
        QTest::newRow("area digit then P") << "K9XYZ/4/P" << "K4/P";
        QTest::newRow("area digit then a digit") << "K9XYZ/4/5" << rejected;
        // A one-letter part, in front or behind, becomes that letter plus "0". The exceptions are
        // P and M, which stay as portable suffixes, and R alone, which keeps the whole call.
        QTest::newRow("one-letter prefix in front") << "F/K9XYZ" << "F0";
        QTest::newRow("one-letter prefix behind") << "K9XYZ/F" << "F0";
        QTest::newRow("portable P") << "K9XYZ/P" << "K9XYZ/P";
        QTest::newRow("portable M") << "K9XYZ/M" << "K9XYZ/M";
        // Suffix words are dropped only after the base call. "QRP" in front is taken as a prefix
        // part.
        QTest::newRow("QRP behind") << "K9XYZ/QRP" << "K9XYZ";
        QTest::newRow("QRP in front stays") << "QRP/K9XYZ" << "QRP";
        QTest::newRow("several suffix words") << "K9XYZ/P/QRP/LH" << "K9XYZ/P";
        QTest::newRow("B is a suffix word") << "K9XYZ/B" << "K9XYZ";
        // A prefix part shorter than the base call wins, whichever side it is on. With equal
        // lengths the first part wins, so AB/CD gives "AB".
        QTest::newRow("prefix in front") << "VP2E/K9XYZ" << "VP2E";
        QTest::newRow("prefix behind") << "K9XYZ/VP2E" << "VP2E";
        QTest::newRow("short prefix in front") << "DL/K9XYZ" << "DL";
        QTest::newRow("equal lengths take the first") << "AB/CD" << "AB";
        // These pairs are kept whole because the table has masks that include the portable part. A
        // third part after them is ignored.
        QTest::newRow("San Andres pair") << "HK9XYZ/0M" << "HK9XYZ/0M";
        QTest::newRow("San Andres pair ignores a third part") << "HK9XYZ/0M/P" << "HK9XYZ/0M";
        QTest::newRow("Glorioso pair") << "FR5AB/G" << "FR5AB/G";
        // With a one-letter second part and a third part, the letter becomes a zero district and
        // the third part is kept, as in "R0/P". When the second letter is itself a portable
        // suffix, the call is rejected.
        QTest::newRow("zero rule with a third part") << "K9XYZ/R/P" << "R0/P";
        QTest::newRow("R alone is no zero district") << "K9XYZ/R" << "K9XYZ/R";
        QTest::newRow("M with a third part") << "K9XYZ/M/P" << "M0/P";
        QTest::newRow("U alone") << "K9XYZ/U" << "U0";
        QTest::newRow("one letter then a third part") << "K9XYZ/P/M" << rejected;
        QTest::newRow("long second part, one-letter third") << "K9XYZ/AB/C" << "AB/C";
        QTest::newRow("long third part") << "K9XYZ/ABC/DE" << rejected;
        QTest::newRow("four parts") << "K1/K2/K3/K4" << rejected;
        // A leading slash or a double slash rejects the call, while a single trailing slash is
        // simply dropped.
        QTest::newRow("leading slash") << "/K9XYZ" << rejected;
        QTest::newRow("double slash") << "K9XYZ//P" << rejected;
        QTest::newRow("one character") << "K" << rejected;
        QTest::newRow("dot") << "K9.XYZ" << rejected;
        QTest::newRow("trailing slash") << "K9XYZ/" << "K9XYZ";
        QTest::newRow("one letter and a slash") << "F/" << "F0";
        QTest::newRow("one-letter base") << "A/K9XYZ" << rejected;
        QTest::newRow("empty") << "" << rejected;
        QTest::newRow("only slashes") << "////" << rejected;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("\xc3\x84" "9XYZ") << rejected;
        // Two characters is the shortest call accepted; a single character is rejected.
        QTest::newRow("two characters") << "K9" << "K9";
    }

    // The static lookupString() needs no table, so it is checked first. parse() on the shared
    // parser must then store the same string as currentCall(). For a rejected call, it must also
    // clear the hits left by the previous row.
    void lookupString()
    {
        QFETCH(QString, call);
        QFETCH(QString, lookup);
        const QString got = TCallParser::lookupString(call);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is compared on its own
        // first.
        QCOMPARE(got.isNull(), lookup.isNull());
        QCOMPARE(got, lookup);

        // parse() keeps the same lookup string, or none for a rejected call.
        m_parser.parse(call);
        QCOMPARE(m_parser.currentCall(), lookup);
        if (lookup.isNull())
            QVERIFY(m_parser.hitList().isEmpty());
    }

    // The expected entries come from prefix_rules.lst. The text columns describe only the first
    // hit, while records counts every hit.
    void lookup_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("entry"); // first EntryName
        QTest::addColumn<QString>("areaPath");
        QTest::addColumn<QString>("subArea");
        QTest::addColumn<QStringList>("moreNames");
        QTest::addColumn<int>("records");

        const QStringList none;
        QTest::newRow("top level only") << "K1ABC" << "United States" << "" << "" << none << 1;
        QTest::newRow("dropped line's mask unused") << "K5ABC" << "United States" << "" << "" << none << 1;
        // AreaPath joins the area names from the outermost in, separated by ", ". SubArea is the
        // deepest matched sub-area that has a position. MoreNames collects the names of matched
        // sub-areas that have none.
        QTest::newRow("two area levels and a sub-area")
            << "K4BCD" << "United States" << "Southeast, Carolinas" << "Charlotte" << QStringList{"Carolinas"} << 1;
        QTest::newRow("one area level") << "K4NAB" << "United States" << "Southeast" << "" << none << 1;
        QTest::newRow("sub-area without position is only a name")
            << "K4TAB" << "United States" << "Southeast" << "" << QStringList{"Tidewater"} << 1;
        // Names of sub-areas without a position come last hit first.
        QTest::newRow("kind 3 with a position names the sub-area")
            << "K4KWA" << "United States" << "Southeast" << "Key West" << QStringList{"Keys", "Carolinas"} << 1;
        QTest::newRow("kind 3 without a position does not")
            << "K4KAB" << "United States" << "Southeast" << "" << QStringList{"Keys", "Carolinas"} << 1;
        // A bare prefix such as "K4" matches only masks it covers completely, so the deeper
        // sub-areas under Southeast are not reached.
        QTest::newRow("bare prefix matches no deeper sub-area") << "K9XYZ/4" << "United States" << "Southeast" << "" << none << 1;
        // Each matched sub-area with a position gives its own record. The later one in the file
        // comes first.
        QTest::newRow("two sub-areas with positions, last first") << "K2UAB" << "United States" << "" << "Upstate" << none << 2;
        QTest::newRow("one sub-area with a position") << "K2ABC" << "United States" << "" << "New York City" << none << 1;
        QTest::newRow("kind 6 child is no sub-area but a top-level entry") << "K7ABC" << "Nested Six" << "" << "" << none << 2;
        // When several top-level entries match, the one later in the file comes first. Here Hawaii
        // is first and United States second.
        QTest::newRow("later top-level entry first") << "KH6ABC" << "Hawaii" << "" << "" << none << 2;
        // An entry without a position gives no record of its own. One of its matched sub-areas
        // that has a position still gives one, as GH1AB shows.
        QTest::newRow("entry without position gives nothing") << "GH5AB" << "" << "" << "" << none << 0;
        QTest::newRow("its sub-area with a position gives the record") << "GH1AB" << "Ghost Land" << "" << "Ghost Town" << none << 1;
        QTest::newRow("no position, no sub-areas") << "YP1AB" << "" << "" << "" << none << 0;
        QTest::newRow("bare prefix shorter than the mask") << "K9XYZ/VP2" << "Anguilla" << "" << "" << none << 1;
        QTest::newRow("shorter prefix matches whatever follows") << "K9XYZ/VP2/P" << "Anguilla" << "" << "" << none << 1;
        QTest::newRow("portable prefix in front") << "VP2E/K9XYZ" << "Anguilla" << "" << "" << none << 1;
        // A mask that is a whole call matches only that exact call, ahead of the general entry.
        // One character more falls back to the prefix rules alone.
        QTest::newRow("exact call") << "K1XYZ" << "Exact Isle" << "" << "" << none << 2;
        QTest::newRow("longer than the exact call") << "K1XYZA" << "United States" << "" << "" << none << 1;
        QTest::newRow("exact call with its portable part") << "K1AB/P" << "Exact Isle" << "" << "" << none << 2;
        QTest::newRow("exact portable mask needs the part") << "K1AB" << "United States" << "" << "" << none << 1;
        QTest::newRow("start of an exact call ending in a digit") << "K9ZZ/1" << "Exact Isle" << "" << "" << none << 2;
        QTest::newRow("start of an exact call ending in a letter") << "K1X" << "United States" << "" << "" << none << 1;
        QTest::newRow("portable part equal to the mask's") << "HK3ABC/0M" << "Malpelo" << "" << "" << none << 1;
        QTest::newRow("no portable part for a portable mask") << "HK3ABC" << "Colombia" << "" << "" << none << 1;
        QTest::newRow("other portable part") << "HK3ABC/P" << "Colombia" << "" << "" << none << 1;
        QTest::newRow("one-class mask with a portable part") << "E5ABC/P" << "Slash Land" << "" << "" << none << 1;
        QTest::newRow("its portable part is needed") << "E5ABC" << "" << "" << "" << none << 0;
        QTest::newRow("unknown one-letter portable part") << "K9XYZ/R" << "" << "" << "" << none << 0;
        QTest::newRow("portable M") << "K9XYZ/M" << "United States" << "" << "" << none << 1;
        QTest::newRow("maritime mobile") << "K9XYZ/MM" << "" << "" << "" << none << 0;
        QTest::newRow("Antarctica by its code") << "KC4AAA/ANT" << "Antarctica" << "" << "" << none << 1;
        QTest::newRow("Antarctica by its prefix") << "CE9AA" << "Antarctica" << "" << "" << none << 1;
        // Lookup strings starting with "ADIF" search by entity code instead of by mask. "ADIF0" is
        // treated as an ordinary call and matches nothing.
        QTest::newRow("entity code, first in file") << "ADIF291" << "United States" << "" << "" << none << 1;
        QTest::newRow("entity code of an entry without position") << "ADIF602" << "No Position Land" << "" << "" << none << 1;
        QTest::newRow("kind 6 has no entity code") << "ADIF777" << "" << "" << "" << none << 1;
        QTest::newRow("header lines are no entries") << "ADIF901" << "" << "" << "" << none << 1;
        QTest::newRow("entity code 0 is a call") << "ADIF0" << "" << "" << "" << none << 0;
        QTest::newRow("header masks unused") << "H1ABC" << "" << "" << "" << none << 0;
        // Brackets in a mask hold a range of characters. A descending range matches only its two
        // end characters.
        QTest::newRow("bracket range") << "B7ABC" << "Range Land" << "" << "" << none << 1;
        QTest::newRow("outside the range") << "D7ABC" << "" << "" << "" << none << 0;
        QTest::newRow("bracket with a trailing dash") << "Q9ABC" << "Dash Land" << "" << "" << none << 1;
        QTest::newRow("descending range holds its ends") << "X8ABC" << "Dash Land" << "" << "" << none << 1;
        QTest::newRow("descending range holds nothing between") << "Y8ABC" << "" << "" << "" << none << 0;
    }

    // The record count is checked first, so an empty hit list never reaches first(). QTEST reads
    // each expected value from the column of that name.
    void lookup()
    {
        QFETCH(QString, call);
        QFETCH(int, records);
        m_parser.parse(call);
        const QVector<TPrefixData> &hits = m_parser.hitList();
        QCOMPARE(hits.size(), qsizetype(records));
        if (records == 0)
            return;
        QTEST(hits.first().EntryName, "entry");
        QTEST(hits.first().AreaPath, "areaPath");
        QTEST(hits.first().SubArea, "subArea");
        QTEST(hits.first().MoreNames, "moreNames");
    }

    // One record merges its chain. The position comes from the deepest entry that has one, and
    // each text field comes from the nearest entry up the chain with a position that has that
    // field.
    void recordTakesTheDeepestPositionAndTexts()
    {
        m_parser.parse(QStringLiteral("K4BCD"));
        QCOMPARE(m_parser.hitList().size(), 1);
        const TPrefixData &d = m_parser.hitList().first();
        // Charlotte's position; the texts it lacks come from the United States, the
        // nearest entry up the chain with a position that has them.
        QCOMPARE(d.X, -8000);
        QCOMPARE(d.Y, 3500);
        QCOMPARE(d.XText, QStringLiteral("-8000"));
        QCOMPARE(d.Attr4, QStringLiteral("NA"));
        QCOMPARE(d.Attr8, QStringLiteral("K"));
        QCOMPARE(d.AdifCode, QStringLiteral("291"));
        QCOMPARE(d.Attr10, QStringLiteral("us-text"));

        // Two sub-areas with positions give two records. The later one in the file (-7800) comes
        // first, and the earlier one, New York City, second.
        m_parser.parse(QStringLiteral("K2UAB"));
        QCOMPARE(m_parser.hitList().size(), 2);
        QCOMPARE(m_parser.hitList()[0].X, -7800);
        QCOMPARE(m_parser.hitList()[1].SubArea, QStringLiteral("New York City"));
        QCOMPARE(m_parser.hitList()[1].X, -7400);

        m_parser.parse(QStringLiteral("KH6ABC"));
        QCOMPARE(m_parser.hitList()[1].EntryName, QStringLiteral("United States"));
    }

    // An entity-code lookup always yields exactly one record, filled from the entry with that
    // code.
    void entityCodeRecords()
    {
        m_parser.parse(QStringLiteral("ADIF110"));
        QCOMPARE(m_parser.hitList().size(), 1);
        const TPrefixData &hawaii = m_parser.hitList().first();
        QCOMPARE(hawaii.EntryName, QStringLiteral("Hawaii"));
        QCOMPARE(hawaii.X, -15700);
        QCOMPARE(hawaii.Attr4, QStringLiteral("OC"));

        // No entry has the code: one record with nothing in it.
        m_parser.parse(QStringLiteral("ADIF4242"));
        QCOMPARE(m_parser.hitList().size(), 1);
        const TPrefixData &empty = m_parser.hitList().first();
        QCOMPARE(empty.X, 0);
        QCOMPARE(empty.Y, 0);
        QVERIFY(empty.EntryName.isEmpty() && empty.AdifCode.isEmpty() && empty.XText.isEmpty());
        QVERIFY(empty.MoreNames.isEmpty());
    }

    // The call file maps whole calls to replacement lookup strings. Its value is used instead of
    // the rules' rewriting, and a value starting with "ADIF" searches by entity code.
    void callList_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("records");

        QTest::newRow("entity code value") << "K9ABC" << "ADIF291" << "United States" << 1;
        // The listed call is found after the same trimming and upper-casing the rules apply.
        QTest::newRow("entity code value, lower-case call") << " k9abc " << "ADIF291" << "United States" << 1;
        QTest::newRow("replacement lookup") << "W1XYZ" << "KH6" << "Hawaii" << 2;
        QTest::newRow("name in lower case") << "K2LOW" << "VP2E" << "Anguilla" << 1;
        QTest::newRow("first line empty: the rules apply") << "K7EMPTY" << "K7EMPTY" << "Nested Six" << 2;
        // A one-character value is accepted from the list as it stands, even though the rules
        // would reject it, and then matches nothing.
        QTest::newRow("one-character value") << "VK0X" << "Q" << "" << 0;
        QTest::newRow("value used unchanged") << "K3ABC" << "HK3ABC/0M" << "Malpelo" << 1;
        QTest::newRow("not in the list") << "K1ABC" << "K1ABC" << "United States" << 1;
        // K8SEA/MM would be rejected by the rules, but it is listed, so the list's value wins.
        QTest::newRow("the list comes before the rules") << "K8SEA/MM" << "ADIF291" << "United States" << 1;
        QTest::newRow("a call it does not name follows the rules") << "K9ABC/MM" << QString() << "" << 0;
    }

    // This uses its own parser so the call list never reaches the shared m_parser. The size check
    // pins how many entries are read from calls_rules.txt.
    void callList()
    {
        QFETCH(QString, call);
        QFETCH(QString, entry);
        QFETCH(int, records);
        TCallParser parser(dataDir);
        parser.setPrefixFile(QStringLiteral("prefix_rules.lst"));
        parser.setCallFile(QStringLiteral("calls_rules.txt"));
        QCOMPARE(parser.callFile(), QStringLiteral("calls_rules.txt"));
        QCOMPARE(parser.callList().size(), 9);
        parser.parse(call);
        QTEST(parser.currentCall(), "lookup");
        QCOMPARE(parser.hitList().size(), qsizetype(records));
        if (records)
            QCOMPARE(parser.hitList().first().EntryName, entry);
    }

    // resolve() puts the parser's folder in front of a relative name and collapses repeated
    // slashes. An absolute name only has its slashes collapsed.
    void filesResolveAndFailQuietly()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(dataDir + QStringLiteral("/prefix_rules.lst"), dir.filePath(QStringLiteral("prefix.lst"))));
        QVERIFY(QFile::copy(dataDir + QStringLiteral("/calls_rules.txt"), dir.filePath(QStringLiteral("calls.txt"))));

        TCallParser parser(dir.path());
        QCOMPARE(parser.resolve(QStringLiteral("prefix.lst")), dir.path() + QStringLiteral("/prefix.lst"));
        QCOMPARE(parser.resolve(QStringLiteral("/a//b///c")), QStringLiteral("/a/b/c"));
        QCOMPARE(parser.resolve(QStringLiteral("sub//x.lst")), dir.path() + QStringLiteral("/sub/x.lst"));

        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        QCOMPARE(parser.prefixFile(), QStringLiteral("prefix.lst"));
        parser.parse(QStringLiteral("K1ABC"));
        QCOMPARE(parser.hitList().size(), 1);

        // A full path is used as it is.
        TCallParser elsewhere(QStringLiteral("/nonexistent"));
        elsewhere.setPrefixFile(dir.filePath(QStringLiteral("prefix.lst")));
        elsewhere.parse(QStringLiteral("K1ABC"));
        QCOMPARE(elsewhere.hitList().size(), 1);

        // A missing table empties the list, silently.
        parser.setPrefixFile(QStringLiteral("missing.lst"));
        QCOMPARE(parser.prefixList().count(), 0);
        parser.parse(QStringLiteral("K1ABC"));
        QVERIFY(parser.hitList().isEmpty());
        QCOMPARE(parser.currentCall(), QStringLiteral("K1ABC"));
        // An empty name also leaves the list empty.
        parser.setPrefixFile(QString());
        QCOMPARE(parser.prefixList().count(), 0);

        // A call list that cannot be read keeps the one loaded before.
        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        parser.setCallFile(QStringLiteral("calls.txt"));
        // A failed load still records the new name in callFile(), but the old list stays active.
        // That is why K9ABC still maps to ADIF291.
        parser.setCallFile(QStringLiteral("missing.txt"));
        QCOMPARE(parser.callFile(), QStringLiteral("missing.txt"));
        parser.parse(QStringLiteral("K9ABC"));
        QCOMPARE(parser.currentCall(), QStringLiteral("ADIF291"));
    }

    // The default constructor takes the application's folder with a trailing slash. This depends
    // on the QCoreApplication that QTEST_GUILESS_MAIN creates.
    void defaultFolderIsTheProgramFolder()
    {
        TCallParser parser;
        QCOMPARE(parser.programFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }

    // The fixed seed repeats the same random calls on each run. The fixed list first covers
    // extreme inputs: very long runs, lone surrogates, a character outside the basic plane, and
    // NUL.
    void anyCallIsSafe()
    {
        // Whatever comes in, the lookup string is a well-formed call or nothing.
        const QRegularExpression wellFormed(QStringLiteral("^(ADIF013|[0-9A-Z]{2,}(/[0-9A-Z]+)?)$"));
        QRandomGenerator rng(4711);
        QStringList calls{QString(100000, QLatin1Char('K')), QString(100000, QLatin1Char('/')),
                          QStringLiteral("K9XYZ") + QString(50000, QLatin1Char(' ')) + QStringLiteral("/P"),
                          QString(QChar(0xD800)) + QStringLiteral("K1ABC"), QStringLiteral("K1ABC") + QChar(0xDC00),
                          QString::fromUtf8("\xf0\x9f\x93\xbb/K1ABC"), QString(QChar(0)) + QStringLiteral("K1ABC")};
        for (int i = 0; i < 20000; ++i) {
            QString s;
            const int n = int(rng.bounded(12));
            for (int k = 0; k < n; ++k) {
                // Half the characters come from a small set of call characters, and the rest are
                // random 16-bit or Latin-1 code units. This keeps many inputs close enough to a
                // call to reach the deeper rules.
                const int pick = int(rng.bounded(4));
                s += pick == 0 ? QChar(char16_t(rng.bounded(0x10000)))
                    : pick == 1 ? QChar(char16_t(rng.bounded(256)))
                                : QChar("K9/PMA0HFRtxy "[rng.bounded(14)]);
            }
            calls.append(s);
        }
        for (const QString &call : std::as_const(calls)) {
            m_parser.parse(call);
            const QString lookup = m_parser.currentCall();
            if (lookup.isNull()) {
                QVERIFY(m_parser.hitList().isEmpty());
                continue;
            }
            QVERIFY2(wellFormed.match(lookup).hasMatch(), qPrintable(lookup.left(40)));
            for (const TPrefixData &d : m_parser.hitList())
                QVERIFY(!d.EntryName.isEmpty() || lookup.startsWith(QLatin1String("ADIF")));
        }
    }

    void hostileCallsParseInLinearTime()
    {
        // Suffix words between kept parts: dropping them one by one would shift the rest
        // of the parts each time.
        const auto hostile = [](int repeats) {
            QString call = QStringLiteral("K1");
            // Reserving the space up front keeps the timing about parsing, not about building the
            // string.
            call.reserve(2 + 4 * repeats);
            for (int i = 0; i < repeats; ++i)
                call += QLatin1String("/X/A");
            return call;
        };
        const auto medianNs = [this](const QString &call) {
            QList<qint64> runs;
            for (int i = 0; i < 5; ++i) {
                QElapsedTimer t;
                t.start();
                m_parser.parse(call);
                runs.append(t.nsecsElapsed());
            }
            std::sort(runs.begin(), runs.end());
            // runs[2] is the median of the five sorted times, which dampens one-off delays.
            return runs[2];
        };
        // 10000 repeats give 20001 parts and 160000 give 320001, sixteen times as many.
        const QString small = hostile(10000);
        const QString large = hostile(160000);
        const qint64 smallNs = medianNs(small);
        const qint64 largeNs = medianNs(large);
        // A call this long is rejected. These checks read the result of the last, large parse.
        QVERIFY(m_parser.currentCall().isNull());
        QVERIFY(m_parser.hitList().isEmpty());
        const double ratio = double(largeNs) / double(smallNs);
        qInfo("%lld parts: %.2f ms, %lld parts: %.2f ms, ratio %.1f", qlonglong(small.count(QLatin1Char('/')) + 1),
              smallNs / 1e6, qlonglong(large.count(QLatin1Char('/')) + 1), largeNs / 1e6, ratio);
        // Sixteen times the parts: sixteen times the time, up to a few times more once the
        // long call no longer fits the processor's caches (40 to 60 seen on a busy machine);
        // dropping words one by one would take 256 times.
        QVERIFY2(ratio < 128, qPrintable(QStringLiteral("ratio %1").arg(ratio)));

        // Suffix words after the kept parts still go.
        m_parser.parse(QStringLiteral("K9XYZ/QRP/4/A/P/LH"));
        QCOMPARE(m_parser.currentCall(), QStringLiteral("K4/P"));
    }

    void bigPrefixTableParses()
    {
        // Every line an entry in one bucket, with a long chain of sub-areas: a lookup is a
        // walk over them, not worse.
        QByteArray data = "h\nh\nh\n0100|1|1|Top||||||||||K\n";
        for (int i = 1; i <= 255; ++i)
            data += "09" + QByteArray::number(i, 16).rightJustified(2, '0') + "|1|1|L" + QByteArray::number(i)
                + "||||||||||K" + "\n";
        for (int i = 0; i < 50000; ++i)
            data += "0901|1|1|W" + QByteArray::number(i) + "||||||||||K1[A-Z]#\n";
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("big.lst")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        TCallParser parser(dir.path());
        parser.setPrefixFile(QStringLiteral("big.lst"));
        parser.parse(QStringLiteral("K1A1"));
        // K1A1 matches all 50000 W lines plus one more record. The last W line in the file comes
        // first.
        QCOMPARE(parser.hitList().size(), 50001);
        QCOMPARE(parser.hitList().first().SubArea, QStringLiteral("W49999"));
        // K2AB fits none of the W masks, so only the chain matches, and it gives one record.
        parser.parse(QStringLiteral("K2AB"));
        QCOMPARE(parser.hitList().size(), 1);
        // The outermost sub-area of the chain names it.
        QCOMPARE(parser.hitList().first().SubArea, QStringLiteral("L1"));
    }

    // Each result must be a single JSON line, so the CLI prints one object per call.
    void jsonLine()
    {
        m_parser.parse(QStringLiteral("K4KWA"));
        const QString line = parseResultJson(QStringLiteral("K4KWA"), m_parser);
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value(QLatin1String("call")).toString(), QStringLiteral("K4KWA"));
        QCOMPARE(o.value(QLatin1String("lookup")).toString(), QStringLiteral("K4KWA"));
        const QJsonArray hits = o.value(QLatin1String("hits")).toArray();
        QCOMPARE(hits.size(), 1);
        const QJsonObject h = hits[0].toObject();
        // Each hit carries 15 keys.
        QCOMPARE(h.keys().size(), 15);
        QCOMPARE(h.value(QLatin1String("EntryName")).toString(), QStringLiteral("United States"));
        QCOMPARE(h.value(QLatin1String("SubArea")).toString(), QStringLiteral("Key West"));
        QCOMPARE(h.value(QLatin1String("AreaPath")).toString(), QStringLiteral("Southeast"));
        QCOMPARE(h.value(QLatin1String("X")).toInt(), -8100);
        QCOMPARE(h.value(QLatin1String("Y")).toInt(), 2450);
        QCOMPARE(h.value(QLatin1String("XText")).toString(), QStringLiteral("-8100"));
        QCOMPARE(h.value(QLatin1String("AdifCode")).toString(), QStringLiteral("291"));
        QCOMPARE(h.value(QLatin1String("MoreNames")).toArray(), QJsonArray({QStringLiteral("Keys"), QStringLiteral("Carolinas")}));
        // Fields in record order.
        QVERIFY(line.indexOf(QLatin1String("\"YText\"")) < line.indexOf(QLatin1String("\"XText\"")));
        QVERIFY(line.indexOf(QLatin1String("\"Attr10\"")) < line.indexOf(QLatin1String("\"MoreNames\"")));

        // A rejected call: lookup null, no hits; the call text comes back exactly.
        const QString odd = QStringLiteral("K\"1\\A\tB\x01") + QChar(0x00E9) + QChar(0xD800);
        m_parser.parse(odd);
        const QJsonObject r = QJsonDocument::fromJson(parseResultJson(odd, m_parser).toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(r.value(QLatin1String("lookup")).isNull());
        QVERIFY(r.value(QLatin1String("hits")).toArray().isEmpty());
        QCOMPARE(r.value(QLatin1String("call")).toString(), odd);
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath() needs.
QTEST_GUILESS_MAIN(TestCallParser)
#include "tst_callparser.moc"

// Loading the prefix table: lines, columns, kinds, links, the two-character index and the
// mask classes; and what damaged or huge files do.

#include "callsign/PrefLst.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tests TPrefixList's text loader and its static helpers directly, with no parser. The fixture's
// loaded entries follow the index enum in file order; its header, short and kind-4 lines must not
// load. Most tests load it and check fields, parent and child links by level, and the
// two-character buckets that candidates returns. Data-driven tests feed small hand-made files to
// pin the kind-and-level code, line endings, column counts, mask class syntax and mask splitting.
// The last tests feed random, cut, garbage and very large inputs, and require that a failed load
// leaves count 0 with every bucket empty and that a million lines load in about linear time.
const QString fixture = QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst");
const QByteArray header = "h1\nh2\nh3\n";

// Indices of the fixture's entries.
enum {
    // Must match the fixture's loaded entries in file order, since each value indexes entries()
    // and equals SelfIndex; FixtureCount is their number.
    UnitedStates, Southeast, Carolinas, Charlotte, Tidewater, Keys, KeyWest, NewYorkCity, Upstate,
    NestedSix, Hawaii, GhostLand, GhostTown, Anguilla, ExactIsle, Malpelo, Colombia, Antarctica,
    RangeLand, DashLand, NoPositionLand, Second291, SlashLand, FixtureCount
};

QByteArray readFixture()
{
    QFile f(fixture);
    // Empty on failure; damagedFiles checks for that before cutting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The buckets (as "c1c2") that hold the entry at index.
QStringList bucketsOf(const TPrefixList &list, int index)
{
    // Scans every pair of Alphabet characters with the first character in the outer loop, so the
    // result is ordered by first character, then second.
    QStringList out;
    for (QChar c1 : TPrefixList::Alphabet)
        for (QChar c2 : TPrefixList::Alphabet)
            for (const TPrefixEntry *e : list.candidates(c1, c2))
                if (e->SelfIndex == index)
                    out.append(QString(c1) + c2);
    return out;
}

bool allBucketsEmpty(const TPrefixList &list)
{
    // Used after failed loads to show that no bucket still points at old entries.
    for (QChar c1 : TPrefixList::Alphabet)
        for (QChar c2 : TPrefixList::Alphabet)
            if (!list.candidates(c1, c2).isEmpty())
                return false;
    return true;
}

} // namespace

class TestPrefixList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fixtureEntriesAndFields()
    {
        TPrefixList list;
        QVERIFY(list.loadFromFile(fixture));
        QCOMPARE(list.count(), qint32(FixtureCount));
        QCOMPARE(list.entries().size(), size_t(FixtureCount));
        QStringList names;
        for (const TPrefixEntry &e : list.entries())
            names.append(e.Data.EntryName);
        // The header lines, the short lines and the kind-4 line are no entries.
        QVERIFY(!names.contains(QStringLiteral("Header One")));
        QVERIFY(!names.contains(QStringLiteral("Dropped Kind Four")));

        const TPrefixEntry &us = list.entries()[UnitedStates];
        // The first loaded entry, so SelfIndex 0; XText and YText keep the column text while X and
        // Y hold its integer value.
        QCOMPARE(us.SelfIndex, 0);
        QCOMPARE(int(us.Kind), 1);
        QCOMPARE(us.Level, 0);
        QCOMPARE(us.Data.XText, QStringLiteral("-9000"));
        QCOMPARE(us.Data.X, -9000);
        QCOMPARE(us.Data.YText, QStringLiteral("3900"));
        QCOMPARE(us.Data.Y, 3900);
        QCOMPARE(us.Data.EntryName, QStringLiteral("United States"));
        QCOMPARE(QStringList({us.Data.Attr4, us.Data.Attr5, us.Data.Attr6, us.Data.Attr7, us.Data.Attr8}),
                 QStringList({"NA", "5", "8", "-5", "K"}));
        QCOMPARE(us.Data.AdifCode, QStringLiteral("291"));
        QCOMPARE(us.Data.Attr10, QStringLiteral("us-text"));
        QCOMPARE(us.Masks, QStringLiteral("K,N,W"));
        QVERIFY(us.Data.AreaPath.isEmpty() && us.Data.SubArea.isEmpty() && us.Data.MoreNames.isEmpty());

        const TPrefixEntry &np = list.entries()[NoPositionLand];
        // A position that is not a whole number keeps its text, but the entry gets NoPosition for
        // both X and Y.
        QCOMPARE(np.Data.XText, QStringLiteral("12.5"));
        QCOMPARE(np.Data.X, TPrefixData::NoPosition);
        QCOMPARE(np.Data.Y, TPrefixData::NoPosition);
        QCOMPARE(int(list.entries()[Hawaii].Kind), 1); // "L" marker
        QCOMPARE(int(list.entries()[NewYorkCity].Kind), 9); // "M" marker
        QCOMPARE(list.entries()[Charlotte].Level, 3);
    }

    // Parent must be the closest earlier kept entry of lower level, or -1 if none; for example
    // Tidewater reaches back past Charlotte and Carolinas to Southeast. Children lists direct
    // children in file order.
    void linksFollowLevels()
    {
        TPrefixList list;
        QVERIFY(list.loadFromFile(fixture));
        const TPrefixArray &e = list.entries();
        // The dropped level-0 line between the United States and Southeast is not a parent.
        QCOMPARE(e[Southeast].Parent, qint32(UnitedStates));
        QCOMPARE(e[Carolinas].Parent, qint32(Southeast));
        QCOMPARE(e[Charlotte].Parent, qint32(Carolinas));
        QCOMPARE(e[Tidewater].Parent, qint32(Southeast));
        QCOMPARE(e[KeyWest].Parent, qint32(Keys));
        QCOMPARE(e[NestedSix].Parent, qint32(UnitedStates));
        QCOMPARE(e[Hawaii].Parent, -1);
        QCOMPARE(e[GhostTown].Parent, qint32(GhostLand));
        QCOMPARE(e[UnitedStates].Children, QVector<qint32>({Southeast, NewYorkCity, Upstate, NestedSix}));
        QCOMPARE(e[Southeast].Children, QVector<qint32>({Carolinas, Tidewater, Keys}));
        QCOMPARE(e[Charlotte].Children, QVector<qint32>());
    }

    void bucketsFromTheFirstTwoClasses()
    {
        TPrefixList list;
        QVERIFY(list.loadFromFile(fixture));
        QStringList us;
        for (QChar first : QStringLiteral("KNW"))
            for (QChar second : TPrefixList::Alphabet)
                us.append(QString(first) + second);
        // A one-character mask leaves the second class open, so each of K, N and W is paired with
        // every Alphabet character: 3 × 36 = 108 buckets.
        QCOMPARE(bucketsOf(list, UnitedStates), us);

        QStringList range;
        for (QChar first : QStringLiteral("ABC"))
            for (QChar digit : QStringLiteral("0123456789"))
                range.append(QString(first) + digit);
        // A class of three letters followed by a digit class gives 3 × 10 = 30 buckets.
        QCOMPARE(bucketsOf(list, RangeLand), range);

        // "[Q-]9" and "Q9" share one bucket; "[Z-X]" is Z and X only.
        QCOMPARE(bucketsOf(list, DashLand), QStringList({"Q9", "X8", "Z8"}));
        // An entry goes into a bucket once even when two of its masks lead there.
        QCOMPARE(list.candidates(QLatin1Char('Q'), QLatin1Char('9')).size(), 1);
        // The portable part of a mask does not decide its buckets.
        QCOMPARE(bucketsOf(list, Malpelo), QStringList({"HK"}));
        QStringList slash;
        for (QChar second : TPrefixList::Alphabet)
            slash.append(QLatin1Char('E') + second);
        QCOMPARE(bucketsOf(list, SlashLand), slash);
        QCOMPARE(bucketsOf(list, NestedSix), QStringList({"K7"}));

        // Sub-areas are reached through their parents only.
        for (int i : {Southeast, Carolinas, Charlotte, Tidewater, Keys, KeyWest, NewYorkCity, Upstate, GhostTown})
            QVERIFY2(bucketsOf(list, i).isEmpty(), qPrintable(list.entries()[i].Data.EntryName));

        // Bucket order is file order.
        const PPrefixArray &k7 = list.candidates(QLatin1Char('K'), QLatin1Char('7'));
        QCOMPARE(k7.size(), 2);
        QCOMPARE(k7[0]->SelfIndex, qint32(UnitedStates));
        QCOMPARE(k7[1]->SelfIndex, qint32(NestedSix));

        // Pairs outside Alphabet, lower-case and non-ASCII included, must give an empty list
        // rather than fail.
        QVERIFY(list.candidates(QLatin1Char('/'), QLatin1Char('K')).isEmpty());
        QVERIFY(list.candidates(QLatin1Char('K'), QLatin1Char('/')).isEmpty());
        QVERIFY(list.candidates(QLatin1Char('k'), QLatin1Char('1')).isEmpty());
        QVERIFY(list.candidates(QChar(0x00C4), QLatin1Char('1')).isEmpty());
        // The header's masks never come in.
        QVERIFY(list.candidates(QLatin1Char('H'), QLatin1Char('1')).isEmpty());
    }

    // After an optional single '-', 'L' or 'M', the next two characters are the kind in hex and up
    // to two more are the level in hex; a level that is not hex gives 0. For example M031F gives
    // kind 3, level 0x1F = 31. Kinds 4 and 10, a kind that is not hex, and any other or doubled
    // marker drop the line.
    void kindAndLevelCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("level");

        QTest::newRow("plain") << "0100" << true << 1 << 0;
        QTest::newRow("dash marker") << "-0100" << true << 1 << 0;
        QTest::newRow("L marker") << "L0902" << true << 9 << 2;
        QTest::newRow("M marker, hex level") << "M031F" << true << 3 << 31;
        QTest::newRow("lower-case hex level") << "060a" << true << 6 << 10;
        QTest::newRow("kind only") << "02" << true << 2 << 0;
        QTest::newRow("one digit") << "1" << true << 1 << 0;
        QTest::newRow("level not hex") << "090G" << true << 9 << 0;
        QTest::newRow("one level digit") << "093" << true << 9 << 3;
        QTest::newRow("kind 10") << "0a00" << false << 0 << 0;
        QTest::newRow("kind 4") << "0400" << false << 0 << 0;
        QTest::newRow("kind not hex") << "X100" << false << 0 << 0;
        QTest::newRow("marker only") << "-" << false << 0 << 0;
        QTest::newRow("empty") << "" << false << 0 << 0;
        QTest::newRow("two markers") << "--0100" << false << 0 << 0;
        QTest::newRow("other marker") << "Q0100" << false << 0 << 0;
    }

    void kindAndLevelCode()
    {
        QFETCH(QString, code);
        QFETCH(bool, kept);
        TPrefixList list;
        // Three header lines come first, so the single line under test is the only possible entry.
        QVERIFY(list.loadFromData(header + code.toLatin1() + "|1|2|Name||||||||||K\n"));
        QCOMPARE(list.count(), kept ? 1 : 0);
        if (kept) {
            QTEST(int(list.entries()[0].Kind), "kind");
            QTEST(list.entries()[0].Level, "level");
        }
    }

    // LF, CR LF and CR alone all end lines, and empty lines still count toward the header.
    // Counting the code as column 0, the masks are column 13, so a kept line needs 14 columns: a
    // single trailing '|' adds none, while '||' adds an empty masks column. Lines with fewer than
    // four columns are skipped, and a dropped kind may be short.
    void linesAndColumns_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("count");

        const QByteArray entry = "0100|1|2|N||||||||||K";
        QTest::newRow("empty file") << QByteArray() << true << 0;
        QTest::newRow("three entry lines are the header") << entry + "\n" + entry + "\n" + entry + "\n" << true << 0;
        QTest::newRow("fourth line is the first entry") << entry + "\n" + entry + "\n" + entry + "\n" + entry << true << 1;
        QTest::newRow("CR LF") << "a\r\nb\r\nc\r\n" + entry + "\r\n" + entry + "\r\n" << true << 2;
        QTest::newRow("CR") << "a\rb\rc\r" + entry + "\r" + entry << true << 2;
        QTest::newRow("empty lines count as lines") << "\n\n\n" + entry + "\n" << true << 1;
        QTest::newRow("fewer than 4 columns skipped") << header + "0100|1|2\n" + entry << true << 1;
        const QByteArray thirteen = "0100|1|2|N|4|5|6|7|8|9|10|11|12";
        QTest::newRow("kept line of 13 columns fails") << header + entry + "\n" + thirteen + "\n" << false << 0;
        QTest::newRow("final | does not make a column") << header + thirteen + "|\n" << false << 0;
        QTest::newRow("empty masks column kept") << header + thirteen + "||\n" << true << 1;
        QTest::newRow("columns after 13 ignored") << header + entry + "|x|y|z\n" << true << 1;
        QTest::newRow("dropped kind may be short") << header + "0400|1|2|N\n" + entry << true << 1;
    }

    void linesAndColumns()
    {
        QFETCH(QByteArray, data);
        TPrefixList list;
        QTEST(list.loadFromData(data), "loads");
        QTEST(list.count(), "count");
    }

    // A list that held the whole fixture must be cleared both by a missing file, which must also
    // set the error text, and by a bad line.
    void failedLoadLeavesTheListEmpty()
    {
        TPrefixList list;
        QVERIFY(list.loadFromFile(fixture));
        QVERIFY(!list.candidates(QLatin1Char('K'), QLatin1Char('1')).isEmpty());

        QString error;
        QVERIFY(!list.loadFromFile(fixture + QStringLiteral(".missing"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(list.count(), 0);
        QVERIFY(allBucketsEmpty(list));

        QVERIFY(list.loadFromFile(fixture));
        QVERIFY(!list.loadFromData(header + "0100|1|2|N||||||||||K\n0901|1|2|short\n"));
        QCOMPARE(list.count(), 0);
        QVERIFY(allBucketsEmpty(list));
    }

    // expandClass returns the first class's characters and removes it from the front of the
    // string. '#' means digits, '@' letters, '?' the whole Alphabet, and any other character
    // stands for itself. In brackets a dash between characters fills an ascending range, a
    // descending pair such as [C-A] keeps only its two ends, a dash at either edge is literal, an
    // empty bracket matches nothing, and an unclosed bracket takes the rest of the mask.
    void expandClass_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("rest");

        QTest::newRow("digit") << "#AB" << "0123456789" << "AB";
        QTest::newRow("letter or digit") << "?X" << TPrefixList::Alphabet.toString() << "X";
        QTest::newRow("letter") << "@" << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << "";
        QTest::newRow("literal") << "K9" << "K" << "9";
        QTest::newRow("dot") << ".X" << "." << "X";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("range") << "[A-C]#" << "ABC" << "#";
        QTest::newRow("trailing dash") << "[A-]1" << "A-" << "1";
        QTest::newRow("leading dash") << "[-A]" << "-A" << "";
        QTest::newRow("descending range") << "[C-A]" << "CA" << "";
        QTest::newRow("adjacent range") << "[A-B]" << "AB" << "";
        QTest::newRow("two ranges") << "[A-CX-Z]9" << "ABCXYZ" << "9";
        QTest::newRow("chained ranges") << "[A-C-E]" << "ABCDE" << "";
        QTest::newRow("range ending in a dash") << "[A--C]" << "A./0123456789:;<=>?@ABC" << "";
        QTest::newRow("list and range") << "[0KM-O]" << "0KMNO" << "";
        QTest::newRow("empty bracket") << "[]X" << "" << "X";
        QTest::newRow("unclosed bracket") << "[AB" << "" << "";
        QTest::newRow("bracket holds [") << "[[]A" << "[" << "A";
    }

    void expandClass()
    {
        QFETCH(QString, mask);
        QFETCH(QString, set);
        QString rest = mask;
        QCOMPARE(TPrefixList::expandClass(rest), set);
        QTEST(rest, "rest");

        // The matcher walks the same classes without building them.
        if (mask.isEmpty())
            return;
        // The probes cover each Alphabet character plus '-', '.', '/', '[' and lower-case 'a', so
        // both members and non-members are tried; matchClass must agree with the built set and
        // leave pos just past the same class.
        const QString probes = TPrefixList::Alphabet.toString() + QStringLiteral("-./[a");
        for (QChar ch : probes) {
            qsizetype pos = 0;
            QCOMPARE(PrefixMask::matchClass(mask, pos, ch), set.contains(ch));
            QCOMPARE(QStringView(mask).sliced(pos), QStringView(rest));
        }
    }

    // Commas and blanks, tabs included, end items, and empty items vanish; double quotes keep
    // commas inside, a doubled quote inside quotes is one quote, and an unclosed quote runs to the
    // end.
    void maskList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("masks");

        QTest::newRow("commas") << "K,N,W" << QStringList{"K", "N", "W"};
        QTest::newRow("blanks end items") << " K N\tW " << QStringList{"K", "N", "W"};
        QTest::newRow("empty items") << ",K,,N," << QStringList{"K", "N"};
        QTest::newRow("quoted comma") << "\"K,1\",N" << QStringList{"K,1", "N"};
        QTest::newRow("doubled quote") << "\"A\"\"B\"" << QStringList{"A\"B"};
        QTest::newRow("unclosed quote") << "K,\"VP2" << QStringList{"K", "VP2"};
        QTest::newRow("nothing") << "" << QStringList{};
    }

    void maskList()
    {
        QFETCH(QString, text);
        QTEST(TPrefixList::splitMasks(text), "masks");
    }

    void damagedFiles()
    {
        // Any bytes: the load either works or leaves nothing behind.
        QRandomGenerator rng(20240501);
        // A fixed seed repeats the same 50 rounds; odd rounds scatter the table's own syntax
        // characters through the noise so that more lines get past the column checks.
        for (int round = 0; round < 50; ++round) {
            QByteArray junk(4096 + int(rng.bounded(60000)), Qt::Uninitialized);
            for (char &c : junk)
                c = char(rng.bounded(256));
            if (round % 2)
                for (int i = 0; i < junk.size(); i += 1 + int(rng.bounded(40)))
                    junk[i] = "|\n0[-]#?@,\""[rng.bounded(11)];
            TPrefixList list;
            if (!list.loadFromData(junk)) {
                QCOMPARE(list.count(), 0);
                QVERIFY(allBucketsEmpty(list));
            }
        }

        // The fixture cut anywhere: a kept line cut before its masks column fails the load.
        const QByteArray full = readFixture();
        QVERIFY(!full.isEmpty());
        // Every cut length is tried; a cut load may succeed or fail, but a failure must leave
        // nothing.
        for (qsizetype cut = 0; cut < full.size(); ++cut) {
            TPrefixList list;
            if (!list.loadFromData(full.left(cut))) {
                QCOMPARE(list.count(), 0);
                QVERIFY(allBucketsEmpty(list));
            }
        }
        // Cutting right after "Southeast|" leaves a kept line without its masks column, so the
        // load fails; cutting right after "K4" ends inside a masks column and still loads two
        // entries.
        const qsizetype inSoutheast = full.indexOf("Southeast|") + 10;
        TPrefixList cutList;
        QVERIFY(!cutList.loadFromData(full.left(inSoutheast)));
        QVERIFY(cutList.loadFromData(full.left(full.indexOf("K4,N4") + 2)));
        QCOMPARE(cutList.count(), 2);
    }

    void garbageColumnsAndMasks()
    {
        // Control bytes, bytes above 0x7F and non-numbers stay as text, as Latin-1; an unclosed
        // class gives no bucket, and a backwards range keeps its two ends. A huge X gives
        // NoPosition while Y holds the lowest qint32, and a class tens of thousands of characters
        // wide still gives just the 36 buckets.
        const QByteArray lines = header
            + "0100|x|y|Garbage|\x01\x02|\xff\xfe||||9z9|||||||\n"
              "0100|1|2|Unclosed||||||||||[AB,K[\n"
              "0100|1|2|Backwards||||||||||[Z-A]1\n"
              "0100|99999999999|-2147483648|Huge||||||||||X1\n"
              "0100|1|2|Wide||||||||||[" + QByteArray("!-\xff").repeated(20000) + "]Y\n";
        TPrefixList list;
        QVERIFY(list.loadFromData(lines));
        QCOMPARE(list.count(), 5);
        QCOMPARE(list.entries()[0].Data.Attr4, QStringLiteral("\x01\x02"));
        QCOMPARE(list.entries()[0].Data.Attr5, QString::fromLatin1("\xff\xfe"));
        QCOMPARE(list.entries()[0].Data.X, TPrefixData::NoPosition);
        QVERIFY(bucketsOf(list, 1).isEmpty());
        QCOMPARE(bucketsOf(list, 2), QStringList({"A1", "Z1"}));
        QCOMPARE(list.entries()[3].Data.X, TPrefixData::NoPosition);
        QCOMPARE(list.entries()[3].Data.Y, qint32(INT_MIN));
        QCOMPARE(bucketsOf(list, 4).size(), 36);
    }

    void millionLinesLoadInLinearTime()
    {
        // Orphan sub-areas that have no smaller level anywhere before them would make a
        // backward search for parents quadratic; the top-level entries spread over buckets.
        const auto make = [](int lines) {
            QByteArray data = header;
            data.reserve(lines * 40);
            for (int i = 0; i < lines; ++i) {
                const int kind = i % 3 == 0 ? 1 : 9;
                // The first half is all level 2, so none has a lower level before it; the second
                // half repeats one level-0 entry of kind 1 followed by two level-1 entries of kind
                // 9.
                const int level = i < lines / 2 ? 2 : (kind == 1 ? 0 : 1);
                const char a = TPrefixList::Alphabet[i % 36].toLatin1();
                const char b = TPrefixList::Alphabet[(i / 36) % 36].toLatin1();
                // The code is kind × 256 + level in four hex digits: kind 9 at level 2 gives
                // 0x902, written 0902. Masks of two Alphabet characters and a digit spread the
                // entries over buckets.
                data += QByteArray::number(kind * 256 + level, 16).rightJustified(4, '0') + "|" + QByteArray::number(i)
                    + "|1|E" + QByteArray::number(i) + "||||||||||" + a + b + "#\n";
            }
            return data;
        };
        const QByteArray small = make(250000);
        const QByteArray large = make(1000000);
        TPrefixList list;
        QElapsedTimer t;
        t.start();
        QVERIFY(list.loadFromData(small));
        const qint64 smallNs = t.nsecsElapsed();
        t.restart();
        QVERIFY(list.loadFromData(large));
        const qint64 largeNs = t.nsecsElapsed();
        QCOMPARE(list.count(), 1000000);
        qInfo("250000 lines: %.3f s, 1000000 lines: %.3f s", smallNs / 1e9, largeNs / 1e9);
        QVERIFY2(largeNs < 60 * qint64(1000000000), "a million lines take more than a minute");
        // Four times the lines: about four times the time; a quadratic load would take 16.
        QVERIFY2(largeNs < 9 * smallNs, qPrintable(QStringLiteral("ratio %1").arg(double(largeNs) / smallNs)));
        // Entry 1 has only entry 0 before it, of the same level 2, so no parent; 999998 is level 1
        // and its parent is the level-0 entry 999996, not the level-1 entry 999997; 999999 is
        // level 0.
        QCOMPARE(list.entries()[1].Parent, -1);
        QCOMPARE(list.entries()[999998].Parent, 999996);
        QCOMPARE(list.entries()[999999].Parent, -1);
    }
};

QTEST_GUILESS_MAIN(TestPrefixList)
#include "tst_prefixlist.moc"

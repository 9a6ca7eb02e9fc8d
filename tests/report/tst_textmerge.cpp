/*
 * Tests mergeText, which fills ${...} placeholders in a text item from a record and an options
 * record. A name matches a field in any case, and an Options. prefix reads from the options record
 * instead. Names separated by | are tried in turn, and the first one with a value is used. $$
 * gives a single $, and a placeholder that is unclosed, empty or not a valid name is kept as
 * written. A merged value is not scanned again. Each row merges one text against the same record
 * and options set up in merge().
 */
#include "report/TextMerge.h"

#include <QTest>

// The grammar of the substitutions in a text item.
class TestTextMerge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void merge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain text") << "PSE/TNX QSL" << "PSE/TNX QSL";
        QTest::newRow("one field") << "${Call}" << "DL1ABC";
        QTest::newRow("field in text") << "To Radio ${Call}!" << "To Radio DL1ABC!";
        // CALL and call both find the field set as Call.
        QTest::newRow("any case") << "${CALL} ${call}" << "DL1ABC DL1ABC";
        QTest::newRow("two fields") << "${Band} ${Mode}" << "20M SSB";
        QTest::newRow("unknown field is empty") << "[${Nothing}]" << "[]";
        QTest::newRow("options field") << "${Options.Call}" << "G4XYZ";
        QTest::newRow("options prefix any case") << "${options.call}" << "G4XYZ";
        // The same name gives the record's value bare and the options value with the prefix.
        QTest::newRow("record and options with one name") << "${Name}/${Options.Name}" << "Hans/Tom";
        QTest::newRow("first not empty") << "${Empty|Band}" << "20M";
        QTest::newRow("first of two set") << "${Band|Freq}" << "20M";
        QTest::newRow("alternatives all empty") << "${Empty|Nothing}" << "";
        QTest::newRow("alternative from options") << "${Empty|Options.Grid}" << "IO91";
        QTest::newRow("blanks around names") << "${ Call }" << "DL1ABC";
        // $$ gives one $, and the ${Call} right after it is still merged.
        QTest::newRow("dollar dollar") << "$$${Call}" << "$DL1ABC";
        QTest::newRow("lone dollar") << "5 $ fee" << "5 $ fee";
        QTest::newRow("dollar at the end") << "fee $" << "fee $";
        QTest::newRow("no closing brace") << "${Call" << "${Call";
        // The unclosed ${Call is kept, and scanning goes on to merge the ${Band} after it.
        QTest::newRow("no closing brace, then a field") << "${Call ${Band}" << "${Call 20M";
        QTest::newRow("empty name stays") << "${}" << "${}";
        // A hyphen makes the name invalid, so the placeholder is kept as written.
        QTest::newRow("invalid name stays") << "${Call-Sign}" << "${Call-Sign}";
        // An empty name among the alternatives keeps the whole placeholder, even though Call has a
        // value.
        QTest::newRow("empty alternative stays") << "${Call|}" << "${Call|}";
        // Msg holds the text ${Call}, and it comes out as it is rather than as DL1ABC.
        QTest::newRow("value with a dollar is not merged again") << "${Msg}" << "${Call}";
        QTest::newRow("multi-line value") << "${Address}" << "Street 1\nTown";
        QTest::newRow("non-ASCII value") << "${Qth}" << "Zürich";
    }
    void merge()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Record r;
        r.set(QStringLiteral("Call"), QStringLiteral("DL1ABC"));
        r.set(QStringLiteral("Band"), QStringLiteral("20M"));
        r.set(QStringLiteral("Freq"), QStringLiteral("14.200"));
        r.set(QStringLiteral("Mode"), QStringLiteral("SSB"));
        r.set(QStringLiteral("Name"), QStringLiteral("Hans"));
        // A null string counts as empty, which the alternative rows depend on.
        r.set(QStringLiteral("Empty"), QString());
        r.set(QStringLiteral("Msg"), QStringLiteral("${Call}"));
        r.set(QStringLiteral("Address"), QStringLiteral("Street 1\nTown"));
        r.set(QStringLiteral("Qth"), QStringLiteral("Zürich"));
        Record options;
        options.set(QStringLiteral("Call"), QStringLiteral("G4XYZ"));
        options.set(QStringLiteral("Name"), QStringLiteral("Tom"));
        options.set(QStringLiteral("Grid"), QStringLiteral("IO91"));
        QCOMPARE(mergeText(text, r, options), expected);
    }
};

QTEST_MAIN(TestTextMerge)
#include "tst_textmerge.moc"

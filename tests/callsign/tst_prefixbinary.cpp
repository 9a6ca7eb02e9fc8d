// The prefix table's binary form: it loads exactly what the text loads, it is used only
// while it was made from the table's present bytes, and anything else about it (missing,
// damaged, stale, of another format, unwritable) falls back to the text and mends it.

#include "callsign/CallParser.h"
#include "callsign/ParseJson.h"
#include "callsign/PrefLst.h"
#include "tools/CtyConverter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the binary cache kept beside the prefix table: bytes from toBinary must load into a list
// that dumps identically to the text load, and both must parse every MASTER.SCP call alike. Folder
// is a temporary program folder whose load goes through setPrefixFile and reports a Source: Text,
// TextBinaryWritten or Binary, telling whether the cache was skipped, rebuilt or used. Several
// tests rely on call order: the first load of a fresh folder writes prefix.bin and the next reads
// it. Damage names the ways a good cache is spoiled, and dump flattens a whole list into strings
// so one QCOMPARE compares everything a load filled.
const QString fixture = QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst");
// Three placeholder lines, since the loader takes the first three lines as header whatever they
// hold.
const QByteArray header = "h1\nh2\nh3\n";

QByteArray readFile(const QString &name)
{
    QFile f(name);
    // A missing file gives empty bytes, so callers compare against empty content instead of
    // failing here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &name, const QByteArray &data)
{
    QFile f(name);
    // True only when every byte was written; Truncate keeps a shorter damaged file from keeping
    // old trailing bytes.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QString shown(const QString &s)
{
    // Keeps null apart from empty, so the dump shows if a load lost that difference: null prints
    // <null>, empty prints two quotes.
    return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('"') + s + QLatin1Char('"');
}

// Everything a load fills, one line per entry and per non-empty bucket; a mask that does
// not point into its entry's MaskText shows as such.
QStringList dump(const TPrefixList &list)
{
    QStringList out;
    for (const TPrefixEntry &e : list.entries()) {
        const TPrefixData &d = e.Data;
        // Fields are joined in a fixed order, so any difference in index, kind, level, parent or
        // position gives a differing line.
        QStringList f{QString::number(e.SelfIndex), QString::number(e.Kind), QString::number(e.Level),
                      QString::number(e.Parent), QString::number(d.X), QString::number(d.Y)};
        for (const QString *s : {&d.YText, &d.XText, &d.EntryName, &d.Attr4, &d.Attr5, &d.Attr6, &d.Attr7, &d.Attr8,
                                 &d.AdifCode, &d.Attr10, &d.AreaPath, &d.SubArea, &e.Masks, &e.MaskText})
            f.append(shown(*s));
        // MoreNames is compared by count only.
        f.append(QString::number(d.MoreNames.size()));
        QStringList children;
        for (qint32 c : e.Children)
            children.append(QString::number(c));
        f.append(QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']'));
        for (const TPrefixMask &m : e.MaskList) {
            // Compares addresses: a mask view that does not lie within its own entry's MaskText is
            // flagged, so a move or binary load that leaves views on other memory shows in the
            // dump.
            const bool inside = m.Text.data() >= e.MaskText.constData()
                && m.Text.data() + m.Text.size() <= e.MaskText.constData() + e.MaskText.size();
            f.append(QStringLiteral("mask %1 %2 %3%4")
                         .arg(m.Text.toString())
                         .arg(m.ClassEnd)
                         .arg(m.Literal)
                         .arg(inside ? QString() : QStringLiteral(" outside its text")));
        }
        out.append(f.join(QLatin1Char('|')));
    }
    // Every pair of Alphabet characters is asked for; empty buckets are left out, so only filled
    // buckets and their entry order are compared.
    for (QChar c1 : TPrefixList::Alphabet)
        for (QChar c2 : TPrefixList::Alphabet) {
            QStringList refs;
            for (const TPrefixEntry *e : list.candidates(c1, c2))
                refs.append(QString::number(e->SelfIndex));
            if (!refs.isEmpty())
                out.append(QStringLiteral("bucket ") + c1 + c2 + QLatin1Char(' ') + refs.join(QLatin1Char(' ')));
        }
    return out;
}

// A copy of the rules fixture as the program folder's own table.
struct Folder
{
    QTemporaryDir dir;
    QString table() const { return dir.filePath(QStringLiteral("prefix.lst")); }
    // The name binaryFileName gives for prefix.lst, as the binaryFileName rows show.
    QString binary() const { return dir.filePath(QStringLiteral("prefix.bin")); }

    // Loads the folder's table the way the program does; the source it came from.
    TPrefixList::Source load(TCallParser &parser) const
    {
        // The name resolves in the folder given to the parser's constructor.
        parser.setPrefixFile(QStringLiteral("prefix.lst"));
        return parser.prefixSource();
    }
};

// Ways to spoil a good prefix.bin, each applied by one row of aBadBinaryFormIsMadeAnew.
enum Damage { CutShort, HeaderOnly, Empty, PayloadByte, HeaderByte, OtherVersion, OtherTable, NotBinary };

} // namespace

// Lets Damage serve as a QTest data column.
Q_DECLARE_METATYPE(Damage)

class TestPrefixBinary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows range from the rules fixture and the full country-file table to odd cases: the third
    // row puts the same mask text on three entries and raw bytes and non-numbers in columns, so
    // the binary form must keep repeated masks per entry and odd text exactly as the text load
    // kept it.
    void binaryLoadsWhatTheTextLoads_data()
    {
        QTest::addColumn<QByteArray>("text");

        QTest::newRow("rules fixture") << readFile(fixture);
        QString error;
        const QByteArray cty = prefixListFromCty(readFile(QStringLiteral(KESTRILO_CTY_CSV)), QStringLiteral("cty.csv"), &error);
        // An empty result fails the data function with the converter's message.
        QVERIFY2(!cty.isEmpty(), qPrintable(error));
        QTest::newRow("country files") << cty;
        QTest::newRow("quoted, repeated and odd masks")
            << header
                + "0100|1|2|Quoted||||||||||\"K,1\",\"A\"\"B\",N/P\n"
                  "0901|1|2|Same masks||||||||||\"K,1\",\"A\"\"B\",N/P\n"
                  "0100|x|y|Bytes|\xe9\xff|||||9z9||||[A-C]#,?@, \"\" ,W/\n"
                  "0102|1|2|No masks||||||||||,, ,|\n"
                  "0600|-5|7|Same again||||||||||\"K,1\",\"A\"\"B\",N/P\n"
                  "0203|1|2|Orphan||||||||||[Z-A]1,K.\n";
        QTest::newRow("header only") << header;
        QTest::newRow("empty") << QByteArray();
    }

    // Both toBinary and loadFromBinary take the table's text; passing the same text to both models
    // a cache that belongs to its table.
    void binaryLoadsWhatTheTextLoads()
    {
        QFETCH(QByteArray, text);
        TPrefixList fromText;
        QVERIFY(fromText.loadFromData(text));
        const QByteArray binary = fromText.toBinary(text);
        // Non-null bytes even for the empty and header-only rows, so even an empty table has a
        // valid cache.
        QVERIFY(!binary.isNull());

        TPrefixList fromBinary;
        QVERIFY(fromBinary.loadFromBinary(binary, text));
        const QStringList expected = dump(fromText);
        // The text load itself must keep masks inside their texts, or both sides could be equally
        // wrong and still compare equal.
        QVERIFY(!expected.join(QString()).contains(QLatin1String("outside its text")));
        QCOMPARE(dump(fromBinary), expected);
        // The same content makes the same bytes again.
        QCOMPARE(fromBinary.toBinary(text), binary);

        // A list moved elsewhere keeps its masks and buckets.
        const TPrefixList moved(std::move(fromBinary));
        QCOMPARE(dump(moved), expected);
    }

    void parseResultsAreTheSame()
    {
        // The country files' table over the calls of MASTER.SCP, once read as text from a
        // file of another name and once through the binary form of the folder's own table.
        Folder own;
        QTemporaryDir other;
        QString error;
        QVERIFY2(writePrefixListFromCty(QStringLiteral(KESTRILO_CTY_CSV), own.table(), &error), qPrintable(error));
        // The copy under another name is expected to load as plain Text, so it is the reference
        // with no cache involved.
        QVERIFY(QFile::copy(own.table(), other.filePath(QStringLiteral("countries.lst"))));

        TCallParser text(other.path());
        text.setPrefixFile(QStringLiteral("countries.lst"));
        QCOMPARE(text.prefixSource(), TPrefixList::Source::Text);
        {
            // The first parser writes prefix.bin and is destroyed before the second, which must
            // then read the binary form.
            TCallParser first(own.dir.path());
            QCOMPARE(own.load(first), TPrefixList::Source::TextBinaryWritten);
        }
        TCallParser binary(own.dir.path());
        QCOMPARE(own.load(binary), TPrefixList::Source::Binary);
        QVERIFY(text.prefixList().count() > 1000);
        QCOMPARE(binary.prefixList().count(), text.prefixList().count());

        // Lines are split on '\n' only and not filtered beyond '#', so empty strings or stray '\r'
        // reach both parsers alike; only equality between the two is checked.
        QStringList calls = QString::fromLatin1(readFile(QStringLiteral(KESTRILO_MASTER_SCP))).split(QLatin1Char('\n'));
        // Adds portable, area-digit, /ANT, /MM and code forms so that they are compared whatever
        // MASTER.SCP holds.
        calls += {QStringLiteral("VP2E/K9XYZ"), QStringLiteral("K1ABC/4"), QStringLiteral("HK0/W1AW"), QStringLiteral("FR/G"),
                  QStringLiteral("W1AW/ANT"), QStringLiteral("K1ABC/MM"), QStringLiteral("ADIF291")};
        QVERIFY(calls.size() > 10000);
        int differences = 0;
        for (const QString &call : std::as_const(calls)) {
            if (call.startsWith(QLatin1Char('#')))
                continue;
            text.parse(call);
            binary.parse(call);
            // Comparing the whole JSON means any field that differs counts as a difference.
            const QString a = parseResultJson(call, text);
            const QString b = parseResultJson(call, binary);
            // Only the first three differences are printed, but every one is counted.
            if (a != b && ++differences <= 3)
                qWarning("%s\n  text:   %s\n  binary: %s", qPrintable(call), qPrintable(a), qPrintable(b));
        }
        QCOMPARE(differences, 0);
    }

    void anEditTakesEffectAtTheNextLoad()
    {
        Folder f;
        QVERIFY(QFile::copy(fixture, f.table()));
        {
            TCallParser parser(f.dir.path());
            QCOMPARE(f.load(parser), TPrefixList::Source::TextBinaryWritten);
            QVERIFY(QFileInfo::exists(f.binary()));
            // A second load on the same parser, with nothing changed, must be served from the
            // cache.
            QCOMPARE(f.load(parser), TPrefixList::Source::Binary);
            parser.parse(QStringLiteral("VP2E/K9XYZ"));
            QCOMPARE(parser.hitList().value(0).EntryName, QStringLiteral("Anguilla"));
        }

        // A hand edit of the same size, with a time older than the binary form's: the
        // bytes, not the times, tell that the table changed.
        QByteArray table = readFile(f.table());
        QVERIFY(table.contains("|Anguilla|"));
        table.replace("|Anguilla|", "|Angullia|");
        QVERIFY(writeFile(f.table(), table));
        {
            QFile file(f.table());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QFileInfo(f.binary()).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        TCallParser parser(f.dir.path());
        // The edited table must be read from text again with the cache rewritten, and the next
        // load must give the new name from that rewritten cache.
        QCOMPARE(f.load(parser), TPrefixList::Source::TextBinaryWritten);
        parser.parse(QStringLiteral("VP2E/K9XYZ"));
        QCOMPARE(parser.hitList().value(0).EntryName, QStringLiteral("Angullia"));
        QCOMPARE(f.load(parser), TPrefixList::Source::Binary);
        parser.parse(QStringLiteral("VP2E/K9XYZ"));
        QCOMPARE(parser.hitList().value(0).EntryName, QStringLiteral("Angullia"));
    }

    void aBadBinaryFormIsMadeAnew_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("cut short") << CutShort;
        QTest::newRow("cut to its header") << HeaderOnly;
        QTest::newRow("empty") << Empty;
        QTest::newRow("a payload byte changed") << PayloadByte;
        QTest::newRow("a header byte changed") << HeaderByte;
        QTest::newRow("another format version") << OtherVersion;
        QTest::newRow("made from another table") << OtherTable;
        QTest::newRow("not a binary form") << NotBinary;
    }

    void aBadBinaryFormIsMadeAnew()
    {
        QFETCH(Damage, damage);
        Folder f;
        QVERIFY(QFile::copy(fixture, f.table()));
        TPrefixList expected;
        // Loaded straight from the text, with no parser or cache, as the reference for every
        // damage.
        QVERIFY(expected.loadFromFile(f.table()));
        {
            TCallParser parser(f.dir.path());
            QCOMPARE(f.load(parser), TPrefixList::Source::TextBinaryWritten);
        }
        const QByteArray good = readFile(f.binary());
        // A good cache larger than the fixed offsets and lengths used below, so each damage lands
        // inside the file.
        QVERIFY(good.size() > 100);

        QByteArray bad = good;
        switch (damage) {
        case CutShort: bad.chop(5); break;
        case HeaderOnly: bad.truncate(40); break;
        case Empty: bad.clear(); break;
        // Flips one bit of the middle byte, for example byte 200 of a 400-byte file.
        case PayloadByte: bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x10); break;
        case HeaderByte: bad[9] = char(bad[9] ^ 0x01); break;
        case OtherVersion: bad[4] = char(bad[4] + 1); break;
        case OtherTable: {
            QByteArray otherText = readFile(fixture);
            otherText.replace("|Anguilla|", "|Angullia|");
            TPrefixList other;
            QVERIFY(other.loadFromData(otherText));
            // A well-formed cache of a slightly different table: only its tie to the present
            // table's bytes can reject it.
            bad = other.toBinary(otherText);
            break;
        }
        // The table's own text put where the cache belongs.
        case NotBinary: bad = readFile(fixture); break;
        }
        QVERIFY(writeFile(f.binary(), bad));

        TCallParser parser(f.dir.path());
        QCOMPARE(f.load(parser), TPrefixList::Source::TextBinaryWritten);
        QCOMPARE(dump(parser.prefixList()), dump(expected));
        // The rewritten cache must equal the first good one byte for byte, so building it gives
        // the same bytes for the same table.
        QCOMPARE(readFile(f.binary()), good);
        QCOMPARE(f.load(parser), TPrefixList::Source::Binary);
        QCOMPARE(dump(parser.prefixList()), dump(expected));
    }

    void damagedBytesNeverLoad()
    {
        // Every cut and a changed byte at every step: each is refused, and leaves nothing.
        const QByteArray text = readFile(fixture);
        TPrefixList list;
        QVERIFY(list.loadFromData(text));
        const QByteArray good = list.toBinary(text);
        // At every seventh offset, one bit flipped must be refused and leave count 0, and the same
        // offset used as a length (starting at 0 bytes) must be refused too.
        for (qsizetype at = 0; at < good.size(); at += 7) {
            QByteArray changed = good;
            changed[at] = char(changed[at] ^ 0x40);
            QVERIFY2(!list.loadFromBinary(changed, text), qPrintable(QString::number(at)));
            // The list held the fixture from the text load, so a refused binary load must also
            // drop what was there.
            QCOMPARE(list.count(), 0);
            QVERIFY(!list.loadFromBinary(good.left(at), text));
        }
        // Good bytes with text one byte shorter are refused as well, since the cache belongs to
        // the exact table bytes.
        QVERIFY(!list.loadFromBinary(good, text.left(text.size() - 1)));
        // The untouched pair still loads, so each refusal above came from the damage and not from
        // the list's state.
        QVERIFY(list.loadFromBinary(good, text));
    }

    void withoutItsTableTheBinaryFormIsNothing()
    {
        Folder f;
        QVERIFY(QFile::copy(fixture, f.table()));
        {
            TCallParser parser(f.dir.path());
            QCOMPARE(f.load(parser), TPrefixList::Source::TextBinaryWritten);
        }
        // The cache stays on disk, yet with its table gone the next load must leave the list
        // empty.
        QVERIFY(QFile::remove(f.table()));
        TCallParser parser(f.dir.path());
        f.load(parser);
        QCOMPARE(parser.prefixList().count(), 0);
        QVERIFY(parser.prefixList().candidates(QLatin1Char('K'), QLatin1Char('1')).isEmpty());

        // A table that no longer loads does not come back through its old binary form.
        QVERIFY(writeFile(f.table(), header + "0100|1|2|N||||||||||K\n0901|1|2|short\n"));
        f.load(parser);
        QCOMPARE(parser.prefixList().count(), 0);
    }

    // Only the last suffix of the file name is replaced by .bin, and a dot in a folder name is
    // ignored; with no suffix, or a table already ending in .bin, .bin is appended, so the cache
    // never takes the table's own name.
    void binaryFileName_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("binary");
        QTest::newRow("bare name") << "prefix.lst" << "prefix.bin";
        QTest::newRow("in a folder") << "/opt/Kestrilo/prefix.lst" << "/opt/Kestrilo/prefix.bin";
        QTest::newRow("dotted folder, no suffix") << "/a/b.c/table" << "/a/b.c/table.bin";
        QTest::newRow("two suffixes") << "rules.v2.lst" << "rules.v2.bin";
        QTest::newRow("never the table itself") << "/a/table.bin" << "/a/table.bin.bin";
    }

    void binaryFileName()
    {
        QFETCH(QString, table);
        QTEST(TPrefixList::binaryFileName(table), "binary");
    }

    void unwritableOrForeignPlacesAreOnlyRead()
    {
        // A binary form that cannot be written only costs the speed.
        Folder f;
        QVERIFY(QFile::copy(fixture, f.table()));
        // A directory named prefix.bin cannot be written as a file, so the load must fall back to
        // plain Text and leave the directory in place.
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("prefix.bin")));
        TCallParser parser(f.dir.path());
        QCOMPARE(f.load(parser), TPrefixList::Source::Text);
        QVERIFY(parser.prefixList().count() > 0);
        QVERIFY(QFileInfo(f.binary()).isDir());

        // A table from outside the program folder, even one called prefix.lst, gets no
        // file written beside it.
        QTemporaryDir elsewhere;
        const QString table = elsewhere.filePath(QStringLiteral("prefix.lst"));
        QVERIFY(QFile::copy(fixture, table));
        TCallParser other(f.dir.path());
        // An absolute path outside the parser's folder.
        other.setPrefixFile(table);
        QCOMPARE(other.prefixSource(), TPrefixList::Source::Text);
        QVERIFY(other.prefixList().count() > 0);
        // Listing hidden files too catches a cache written beside the table under any name.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("prefix.lst")});
    }
};

QTEST_GUILESS_MAIN(TestPrefixBinary)
#include "tst_prefixbinary.moc"

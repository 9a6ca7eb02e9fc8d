/*
 * Tests the ADIF writer. The tests cover the tag table, the exact bytes of one record under field
 * sets, line limits and UTF-8 lengths, each field's capacity cut, and whether a contact given as
 * stored UTF-8 bytes writes the same as one given as text. They also check the file layout of a
 * header and records across two exports, and large exports that flush to disk, where a failed
 * write leaves the earlier file untouched. Small helpers turn strings such as "BAND CALL" and
 * "CALL=K1ABC|NAME=Bob" into field sets and filled records.
 */
#include "adif/AdifExport.h"
#include "adif/LogExport.h"

#include "storage/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

AdifField fieldOfTag(const QString &tag)
{
    // A linear search over the table; an unknown tag aborts the whole run through qFatal.
    for (AdifField f : AdifFields::all())
        if (AdifFields::tagName(f) == tag)
            return f;
    qFatal("unknown tag %s", qPrintable(tag));
}

// "BAND CALL" -> the set of those fields.
AdifFieldSet setOf(const QString &tags)
{
    AdifFieldSet set;
    // SkipEmptyParts makes an empty string the empty set, which the "empty set" row uses.
    for (const QString &tag : tags.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        set.insert(fieldOfTag(tag));
    return set;
}

// Values as "TAG=value" items separated by "|"; a line list's lines separated by "\n",
// a Boolean's value is the byte it holds.
void fill(AdifRecord &record, const QString &values)
{
    for (const QString &item : values.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Only the first '=' splits, so a value may itself hold '='.
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const AdifField f = fieldOfTag(item.left(eq));
        const QString value = item.mid(eq + 1);
        switch (AdifFields::kind(f)) {
        case AdifFieldKind::Text: record.setText(f, value); break;
        case AdifFieldKind::Boolean: record.setFlag(f, (unsigned char)value.toInt()); break;
        case AdifFieldKind::Lines: record.lines(f) = value.split(QLatin1Char('\n')); break;
        }
    }
}

QByteArray crlf(const char *lines)
{
    // Expectations are written with "\n", and each one becomes CR LF, the writer's line end.
    return QByteArray(lines).replace('\n', "\r\n");
}

} // namespace

class TestAdifExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tagNames();
    void record_data();
    void record();
    void capacity_data();
    void capacity();
    void bytesWriteAsText_data();
    void bytesWriteAsText();
    void fileLayout();
    void largeExport_data();
    void largeExport();
};

void TestAdifExport::tagNames()
{
    // The tag names are what a receiving program reads; spot-check the table's alignment.
    QCOMPARE(AdifFields::tagName(AdifField::Address), QLatin1StringView("ADDRESS"));
    QCOMPARE(AdifFields::tagName(AdifField::MyState), QLatin1StringView("MY_STATE"));
    QCOMPARE(AdifFields::tagName(AdifField::State), QLatin1StringView("STATE"));
    QCOMPARE(AdifFields::tagName(AdifField::Swl), QLatin1StringView("SWL"));
    QCOMPARE(AdifFields::tagName(AdifField::VeProv), QLatin1StringView("VE_PROV"));
    // The counts pin the table's size, so any added or removed field shows up here.
    QCOMPARE(AdifFieldCount, 83);
    int booleans = 0, lists = 0;
    for (AdifField f : AdifFields::all()) {
        booleans += AdifFields::kind(f) == AdifFieldKind::Boolean;
        lists += AdifFields::kind(f) == AdifFieldKind::Lines;
    }
    QCOMPARE(booleans, 3);
    QCOMPARE(lists, 4);
}

void TestAdifExport::record_data()
{
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("values");
    QTest::addColumn<int>("maxLineLength");
    QTest::addColumn<QByteArray>("expected"); // the whole output after beginExport, no header

    const QString x58(58, QLatin1Char('x'));

    QTest::newRow("band and call packed")
        << "BAND CALL" << "BAND=20M|CALL=K1ABC" << 80
        << crlf("<BAND:3>20M<CALL:5>K1ABC\n<EOR>\n\n\n");
    // AGE is in the set but has no value, so it is written with length 0.
    QTest::newRow("empty value has length 0")
        << "AGE CALL" << "CALL=K1ABC" << 80
        << crlf("<AGE:0><CALL:5>K1ABC\n<EOR>\n\n\n");
    QTest::newRow("fields outside the set are skipped")
        << "CALL" << "CALL=K1ABC|NAME=Bob|ADDRESS=Main St" << 80
        << crlf("<CALL:5>K1ABC\n<EOR>\n\n\n");
    // Trimming removes the blanks and controls at both ends and keeps the inner space: "hi there"
    // is 8 bytes.
    QTest::newRow("blanks and controls trimmed")
        << "COMMENT" << "COMMENT= \t hi there \r\n" << 80
        << crlf("<COMMENT:8>hi there\n<EOR>\n\n\n");
    // The output order matches neither the set nor the values, so it comes from the writer's own
    // field order.
    QTest::newRow("MY_STATE after MY_CNTY, STATE after SRX_STRING")
        << "TIME_ON STATE SRX_STRING SRX MY_COUNTRY MY_STATE MY_CNTY AGE"
        << "TIME_ON=1234|STATE=CT|SRX_STRING=A|SRX=1|MY_COUNTRY=X|MY_STATE=NY|MY_CNTY=C|AGE=40" << 200
        << crlf("<AGE:2>40<MY_CNTY:1>C<MY_STATE:2>NY<MY_COUNTRY:1>X<SRX:1>1<SRX_STRING:1>A"
                "<STATE:2>CT<TIME_ON:4>1234\n<EOR>\n\n\n");
    // SWL=2 is written as F, and so is QSO_RANDOM, which is in the set but unset.
    QTest::newRow("booleans: 1 is T, 0 and 2 are F")
        << "SWL QSO_RANDOM FORCE_INIT" << "SWL=2|FORCE_INIT=1" << 80
        << crlf("<FORCE_INIT:1>T<QSO_RANDOM:1>F<SWL:1>F\n<EOR>\n\n\n");
    // 70 bytes on the line, then a tag of 10 (fits exactly) or 11 (does not).
    QTest::newRow("packed at exactly 80")
        << "COMMENT CONT" << QString("COMMENT=" + x58 + "|CONT=EU") << 80
        << QByteArray("<COMMENT:58>" + x58.toLatin1() + crlf("<CONT:2>EU\n<EOR>\n\n\n"));
    QTest::newRow("new line at 81")
        << "COMMENT CONT" << QString("COMMENT=" + x58 + "|CONT=EUR") << 80
        << QByteArray("<COMMENT:58>" + x58.toLatin1() + crlf("\n<CONT:3>EUR\n<EOR>\n\n\n"));
    // With a limit of 12, "<BAND:3>20M" (11 bytes) fits, while "<CALL:9>K1ABCDEFG" (17 bytes) and
    // the GRIDSQUARE item exceed the limit and each go on a line of their own.
    QTest::newRow("overlong tag after empty and non-empty line")
        << "BAND CALL GRIDSQUARE" << "BAND=20M|CALL=K1ABCDEFG|GRIDSQUARE=FN31PR" << 12
        << crlf("<BAND:3>20M\n<CALL:9>K1ABCDEFG\n<GRIDSQUARE:6>FN31PR\n<EOR>\n\n\n");
    // Even with nothing before it, an overlong item is preceded by a line break.
    QTest::newRow("overlong tag leaves the empty line")
        << "CALL" << "CALL=K1ABCDEFG" << 12
        << crlf("\n<CALL:9>K1ABCDEFG\n<EOR>\n\n\n");
    // A list's length counts each line with its CR LF: "a" plus CR LF, then "bc" plus CR LF, make
    // 7.
    QTest::newRow("address of two lines")
        << "ADDRESS" << "ADDRESS=a\nbc" << 80
        << crlf("\n<ADDRESS:7>\na\nbc\n<EOR>\n\n\n");
    // NOTES is in the set without lines and is written as length 0 with no line after it; RIG's 9
    // is "IC-7300" plus CR LF.
    QTest::newRow("line lists after the tags, in their order")
        << "RIG QSLMSG NOTES ADDRESS CALL" << "CALL=K1ABC|RIG=IC-7300|QSLMSG=TNX|ADDRESS=x" << 80
        << crlf("<CALL:5>K1ABC\n<ADDRESS:3>\nx\n<NOTES:0>\n<QSLMSG:5>\nTNX\n<RIG:9>\nIC-7300\n"
                "<EOR>\n\n\n");
    // Values alone write nothing; only the set decides what appears.
    QTest::newRow("empty set writes the end of record only")
        << "" << "CALL=K1ABC|SWL=1|ADDRESS=x" << 80
        << crlf("\n<EOR>\n\n\n");
    // Lengths count UTF-8 bytes: a reader honouring them must land on the next "<".
    QTest::newRow("utf-8 length in bytes")
        << "NAME QTH" << QString::fromUtf8("NAME=J\u00f6rg|QTH=\u6771\u4eac") << 80
        << QByteArray("<NAME:5>J\xc3\xb6rg<QTH:6>\xe6\x9d\xb1\xe4\xba\xac\r\n<EOR>\r\n\r\n\r\n");
    QTest::newRow("utf-8 address length in bytes")
        << "ADDRESS" << QString::fromUtf8("ADDRESS=Stra\u00dfe 1\n\u00c5s") << 80
        << QByteArray("\r\n<ADDRESS:16>\r\nStra\xc3\x9f" "e 1\r\n\xc3\x85s\r\n<EOR>\r\n\r\n\r\n");
    // 14 characters but 17 bytes: the line limit counts bytes too.
    QTest::newRow("utf-8 packing counts bytes")
        << "COMMENT" << QString::fromUtf8("COMMENT=\u00e9\u00e9\u00e9") << 16
        << QByteArray("\r\n<COMMENT:6>\xc3\xa9\xc3\xa9\xc3\xa9\r\n<EOR>\r\n\r\n\r\n");
}

void TestAdifExport::record()
{
    QFETCH(QString, set);
    QFETCH(QString, values);
    QFETCH(int, maxLineLength);
    QFETCH(QByteArray, expected);

    AdifExport writer;
    writer.setMaxLineLength(maxLineLength);
    writer.beginExport();
    AdifRecord &record = writer.record();
    fill(record, values);
    writer.fieldSet() = setOf(set);
    // Snapshots taken so that the checks after the write can show that writeRecord leaves the set
    // and the text fields unchanged.
    const AdifFieldSet before = writer.fieldSet();
    QVector<QString> texts;
    for (AdifField f : AdifFields::all())
        texts << record.text(f);

    writer.writeRecord(writer.fieldSet(), record);
    QCOMPARE(writer.text(), expected);

    // The set and the texts stay for the next contact; the line lists are emptied.
    QCOMPARE(writer.fieldSet(), before);
    for (AdifField f : AdifFields::all()) {
        QCOMPARE(record.text(f), texts[int(f)]);
        // Line lists are emptied by the write, while the texts and flags stay.
        QVERIFY(record.lines(f).isEmpty());
    }
}

void TestAdifExport::capacity_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("kept");

    const QString smile = QString::fromUtf8("\U0001F600");
    // setText cuts each value to its field's capacity.
    QTest::newRow("AGE keeps 5") << "AGE" << "123456" << "12345";
    QTest::newRow("CALL keeps 20") << "CALL" << QString(25, 'K') << QString(20, 'K');
    // As wide as the log's fields, which are wider than the classic ADIF limits.
    QTest::newRow("NAME keeps 50") << "NAME" << QString(60, 'n') << QString(50, 'n');
    QTest::newRow("QTH keeps 50") << "QTH" << QString(51, 'q') << QString(50, 'q');
    QTest::newRow("COUNTRY keeps 25") << "COUNTRY" << QString(30, 'c') << QString(25, 'c');
    QTest::newRow("SAT_NAME keeps 40") << "SAT_NAME" << QString(41, 's') << QString(40, 's');
    QTest::newRow("COMMENT keeps 100") << "COMMENT" << QString(101, 'm') << QString(100, 'm');
    QTest::newRow("CONT keeps 50") << "CONT" << QString(51, 'e') << QString(50, 'e');
    // A character outside the BMP counts once and is never split.
    QTest::newRow("surrogate pair counts one")
        << "AGE" << QString("123" + smile + "45") << QString("123" + smile + "4");
    QTest::newRow("surrogate pair not split")
        << "AGE" << QString("1234" + smile) << QString("1234" + smile);
    QTest::newRow("surrogate pair at the cut")
        << "AGE" << "12345" + smile << "12345";
}

void TestAdifExport::capacity()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QFETCH(QString, kept);

    AdifRecord record;
    record.setText(fieldOfTag(tag), value);
    QCOMPARE(record.text(fieldOfTag(tag)), kept);
}

// A contact handed over as stored UTF-8 is written exactly as the same contact put into
// a record: cut, trimmed, memos split, packed alike.
void TestAdifExport::bytesWriteAsText_data()
{
    // All of record()'s rows are reused here; the added rows leave expected empty, since only the
    // two outputs are compared.
    record_data();
    const QString smile = QString::fromUtf8("\U0001F600");
    QTest::newRow("cut after multi-byte letters")
        << "AGE CALL" << QString::fromUtf8("AGE=\u00e9\u00e9\u6771" + smile.toUtf8() + "xyz|CALL=\u00c5") << 80 << QByteArray();
    QTest::newRow("a character outside the BMP at the cut")
        << "AGE" << QString("AGE=1234" + smile + "5") << 80 << QByteArray();
    QTest::newRow("C1 controls and DEL trimmed, letters after C2 and C4 kept")
        << "COMMENT NAME QTH" << QString::fromUtf8("COMMENT=\u0085\x7f x \u009f\u0080|NAME=\u00a0Bo\u00a0|QTH=\u0100") << 80
        << QByteArray();
    QTest::newRow("only blanks and controls")
        << "COMMENT" << QString::fromUtf8("COMMENT= \u0085\t\u009f ") << 80 << QByteArray();
    QTest::newRow("memos split at CR LF, LF and CR, a final break adds no line")
        << "ADDRESS NOTES QSLMSG" << QString::fromUtf8("ADDRESS=a\r\nb\rc\n\nd\r\n|NOTES=\r|QSLMSG=\u00fc\r\r") << 80
        << QByteArray();
}

void TestAdifExport::bytesWriteAsText()
{
    QFETCH(QString, set);
    QFETCH(QString, values);
    QFETCH(int, maxLineLength);

    AdifExport asText;
    AdifExport asBytes;
    std::array<QByteArrayView, AdifFieldCount> bytes{};
    // Reserving keeps the held arrays in place, so the views in bytes stay valid while more values
    // are added.
    std::vector<QByteArray> held;
    held.reserve(AdifFieldCount);
    AdifRecord &record = asText.record();
    for (AdifExport *writer : {&asText, &asBytes}) {
        writer->setMaxLineLength(maxLineLength);
        writer->beginExport();
    }
    for (const QString &item : values.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const AdifField f = fieldOfTag(item.left(eq));
        const QString value = item.mid(eq + 1);
        switch (AdifFields::kind(f)) {
        case AdifFieldKind::Text: record.setText(f, value); break;
        case AdifFieldKind::Boolean: record.setFlag(f, (unsigned char)value.toInt()); break;
        // memoLines splits the text form the way the writer splits stored bytes, unlike fill()'s
        // split at "\n" only.
        case AdifFieldKind::Lines: record.lines(f) = LogExport::memoLines(value); break;
        }
        // A flag's stored form is "T" for 1 and empty otherwise, which should write the same as
        // setFlag's value.
        held.push_back(AdifFields::kind(f) == AdifFieldKind::Boolean ? QByteArray(value == QLatin1String("1") ? "T" : "")
                                                                      : value.toUtf8());
        bytes[size_t(f)] = held.back();
    }
    asText.writeRecord(setOf(set), record);
    // The same set is given in both forms, so any difference in the bytes comes from the input
    // path.
    asBytes.writeRecord(setOf(set), bytes);
    QCOMPARE(asBytes.text(), asText.text());
}

void TestAdifExport::fileLayout()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.adi"));

    AdifExport writer;
    writer.beginExport();
    writer.setOutputFileName(path);
    // The second header line carries a non-ASCII letter, which appears as its UTF-8 bytes in the
    // file.
    writer.headerLines() << QStringLiteral("Line A") << QString::fromUtf8("L\u00efne B");
    writer.writeHeader(writer.headerLines());
    writer.fieldSet() = {AdifField::Call};
    writer.record().setText(AdifField::Call, QStringLiteral("K1ABC"));
    writer.writeRecord(writer.fieldSet(), writer.record());
    writer.record().setText(AdifField::Call, QStringLiteral("W1AW"));
    writer.writeRecord(writer.fieldSet(), writer.record());
    writer.finishExport();
    QVERIFY(!writer.isActive());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Layout: an empty line, the header lines, an empty line, "<EOH>", an empty line, then each
    // record followed by an empty line, and one more line at the end.
    QCOMPARE(file.readAll(),
             crlf("\nLine A\nL\xc3\xafne B\n\n<EOH>\n\n<CALL:5>K1ABC\n<EOR>\n\n<CALL:4>W1AW\n"
                  "<EOR>\n\n\n"));
    file.close();

    // A second export starts clean and replaces the file; the header-only file of an
    // empty export is the header and its two empty lines.
    writer.beginExport();
    QVERIFY(writer.fieldSet().isEmpty());
    QVERIFY(writer.headerLines().isEmpty());
    writer.writeHeader({QStringLiteral("H")});
    writer.finishExport();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), crlf("\nH\n\n<EOH>\n\n\n"));
}

// Output larger than what the writer keeps in memory is written out as it grows; the
// file still appears whole at the end, or not at all when a write fails on the way.
void TestAdifExport::largeExport_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("written whole") << false;
    QTest::newRow("disk full on the way") << true;
}

void TestAdifExport::largeExport()
{
    QFETCH(bool, diskFull);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("big.adi"));
    const QByteArray old("an older export\r\n");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    // Each record is "<CALL:6>K00000" with CR LF, then "<EOR>" with CR LF, then CR LF, which is 25
    // bytes, so the output totals three flushes.
    const int records = 3 * int(AdifExport::FlushSize) / 25;
    QByteArray expected;
    AdifExport writer;
    writer.beginExport();
    writer.setOutputFileName(path);
    writer.fieldSet() = {AdifField::Call};

    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Ignoring SIGXFSZ turns a write past the size limit into a write error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (diskFull) {
        rlimit small = saved;
        // The limit lets the first flush and a little more through, so a later flush fails.
        small.rlim_cur = AdifExport::FlushSize + 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    for (int i = 0; i < records; ++i) {
        const QString call = QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
        writer.record().setText(AdifField::Call, call);
        writer.writeRecord(writer.fieldSet(), writer.record());
        expected += "<CALL:" + QByteArray::number(call.size()) + ">" + call.toLatin1() + "\r\n<EOR>\r\n\r\n";
    }
    expected += "\r\n";
    // What the writer holds stays below one flush plus a record, showing that earlier output went
    // to disk.
    QVERIFY(writer.text().size() < AdifExport::FlushSize + 100);
    QString error;
    try {
        writer.finishExport();
    } catch (const FileError &e) {
        error = e.message();
    }
    // The limit and handler are restored before the file is read, so the rest of the run is
    // unaffected.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (diskFull) {
        QVERIFY2(error.contains(QLatin1String("File too large")), qPrintable(error));
        QCOMPARE(file.readAll(), old);
    } else {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(file.readAll(), expected);
    }
    // Hidden files are listed too, so no partial or temporary file may remain beside the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.adi"});
}

QTEST_GUILESS_MAIN(TestAdifExport)
#include "tst_adifexport.moc"

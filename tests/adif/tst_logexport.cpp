/*
 * Tests the ADIF export of a contact log: the file name, memo splitting, the exact bytes of header
 * and record, how each field maps to its tag, the order and filters the export follows, and what
 * failures leave on disk. init gives each test a fresh empty log in its own temporary folder, and
 * cleanup removes both. Tests fill the log with addContact and export through exportToFile or
 * their own AdifExport and LogExport pair. StrictAdif then reads the output by the announced
 * lengths, so any byte miscount in the writer fails the read instead of staying hidden.
 */
#include "adif/LogExport.h"

#include "storage/Layouts.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include "../common/ContactLogFixture.h"
#include "../common/ProcessLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Values = QList<QPair<QString, QString>>;

// A reader that trusts the lengths: a value is exactly the bytes its tag announces, and
// only line breaks may stand between tags, so a miscounted length breaks the read.
struct StrictAdif
{
    // Empty after a full read; otherwise it names the first problem, and records holds only what
    // was read before it.
    QString error;
    // One list per <EOR>, each holding tag and value pairs in file order, with duplicates kept.
    QList<QList<QPair<QString, QString>>> records;

    explicit StrictAdif(const QByteArray &bytes)
    {
        // Only the search is case-insensitive; the offset still fits the original bytes because
        // upper-casing bytes keeps the length. Without a header nothing is read.
        const qsizetype eoh = bytes.toUpper().indexOf("<EOH>");
        if (eoh < 0) {
            error = QStringLiteral("no <EOH>");
            return;
        }
        QList<QPair<QString, QString>> current;
        // Skips the five bytes of "<EOH>".
        qsizetype pos = eoh + 5;
        for (;;) {
            // Line breaks are the only filler allowed between tags; any other byte outside a tag
            // is an error.
            while (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n'))
                ++pos;
            if (pos >= bytes.size())
                break;
            if (bytes[pos] != '<') {
                error = QStringLiteral("text between tags at byte %1").arg(pos);
                return;
            }
            const qsizetype gt = bytes.indexOf('>', pos);
            const QByteArray spec = bytes.mid(pos + 1, gt - pos - 1);
            // Only an upper-case EOR closes a record, and it closes one even when it is empty.
            if (spec == "EOR") {
                records << current;
                current.clear();
                pos = gt + 1;
                continue;
            }
            const QList<QByteArray> parts = spec.split(':');
            bool ok = false;
            const int length = parts.value(1).toInt(&ok);
            // A tag needs exactly a name and a length, so a type part as in "NAME:3:S" counts as
            // bad. A length running past the end of the buffer is refused before anything is read.
            if (parts.size() != 2 || !ok || gt + 1 + length > bytes.size()) {
                error = QStringLiteral("bad tag <%1>").arg(QString::fromUtf8(spec));
                return;
            }
            // Names are read as Latin-1 and values as UTF-8 of exactly length bytes. A length
            // counted in characters instead of bytes therefore cuts a multibyte value short or
            // leaves its tail as text between tags: "Jörg" needs 5, not 4.
            current << qMakePair(QString::fromLatin1(parts[0]), QString::fromUtf8(bytes.mid(gt + 1, length)));
            pos = gt + 1 + length;
        }
        // Pairs left after the last <EOR> mean a record was never closed.
        if (!current.isEmpty())
            error = QStringLiteral("record without <EOR>");
    }

    // record must be a valid index; the names come in file order, ready to compare with
    // exportedTags.
    QStringList tags(int record) const
    {
        QStringList t;
        for (const auto &p : records.at(record))
            t << p.first;
        return t;
    }
    // Returns the first match; "<missing>" for an absent tag keeps it from ever equalling an
    // expected empty value.
    QString value(int record, const QString &tag) const
    {
        for (const auto &p : records.at(record))
            if (p.first == tag)
                return p.second;
        return QStringLiteral("<missing>");
    }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A failed open yields a marker instead of empty bytes, so comparing with expected contents
    // fails rather than matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the open succeeded and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The 42 exported tags in the writer's order: the texts, then the three memos.
const QStringList exportedTags = QStringLiteral(
    "AGE ARRL_SECT BAND CALL COMMENT CONT CONTEST_ID COUNTRY CQZ DXCC FREQ GRIDSQUARE IOTA ITUZ "
    "MODE NAME OPERATOR PFX PROP_MODE QSLRDATE QSLSDATE QSL_RCVD QSL_SENT QSL_VIA QSO_DATE QTH "
    "RST_RCVD RST_SENT RX_PWR SAT_MODE SAT_NAME SRX STATE STX TEN_TEN TIME_OFF TIME_ON TX_PWR "
    "VE_PROV ADDRESS NOTES QSLMSG").split(QLatin1Char(' '));

// A fixed write time makes the header's creation line comparable byte for byte.
const QDateTime writtenAt(QDate(2015, 7, 31), QTime(14, 5, 9), Qt::UTC);

} // namespace

class TestLogExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void fileName_data();
    void fileName();
    void memoLines_data();
    void memoLines();
    void oneContactExactBytes();
    void emptyLogHeaderOnly();
    void mapping_data();
    void mapping();
    void roundTripLosesNothing();
    void orderFilterAndPlace();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void exportOverALogIsRefused_data();
    void exportOverALogIsRefused();

private:
    void addContact(const Values &values);
    QString exportToFile();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Table> m_log;
};

void TestLogExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString folder = m_dir->path() + QLatin1Char('/');
    {
        Table create;
        create.setDatabaseName(folder);
        create.setTableName(QStringLiteral("Test.db"));
        create.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    m_log = std::make_unique<Table>();
    m_log->setDatabaseName(folder);
    m_log->setTableName(QStringLiteral("Test.db"));
    m_log->setFieldDefs(Layouts::contactFieldObjects());
    m_log->open();
}

void TestLogExport::cleanup()
{
    // The log is released before the folder, so the table is closed before its files are deleted.
    m_log.reset();
    m_dir.reset();
}

void TestLogExport::addContact(const Values &values)
{
    // Each pair sets a field by its layout name on the new record, and post stores the record.
    m_log->append();
    for (const auto &v : values)
        m_log->setText(v.first, v.second);
    m_log->post();
}

QString TestLogExport::exportToFile()
{
    // Every call overwrites out.adi in the test's folder and returns its path.
    const QString path = m_dir->filePath(QStringLiteral("out.adi"));
    AdifExport writer;
    LogExport exporter(writer);
    exporter.setWrittenAt(writtenAt);
    exporter.run(*m_log, path);
    return path;
}

void TestLogExport::fileName_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // The name stays month-day-year with Latin digits whatever the default locale, including a
    // locale with its own digits.
    QTest::newRow("31 July 2015") << QDate(2015, 7, 31) << "en_US" << "ADIF_07-31-2015.adi";
    QTest::newRow("German machine") << QDate(2015, 7, 31) << "de_DE" << "ADIF_07-31-2015.adi";
    QTest::newRow("Arabic digits machine") << QDate(2001, 1, 5) << "ar_EG" << "ADIF_01-05-2001.adi";
}

void TestLogExport::fileName()
{
    QFETCH(QDate, day);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    const QString name = LogExport::defaultFileName(day);
    // The previous default is put back before comparing, because a failing QCOMPARE returns at
    // once and would leave the locale changed for later tests.
    QLocale::setDefault(before);
    QCOMPARE(name, expected);
}

void TestLogExport::memoLines_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one line") << "Main St" << QStringList{"Main St"};
    // Each of the three break forms ends a line.
    QTest::newRow("CR LF, LF and CR") << "a\r\nb\nc\rd" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("final break adds no line") << "a\r\nbc\r\n" << QStringList{"a", "bc"};
    QTest::newRow("inner empty line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
}

void TestLogExport::memoLines()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, lines);
    QCOMPARE(LogExport::memoLines(memo), lines);
}

void TestLogExport::oneContactExactBytes()
{
    // The last four values belong to fields outside the export list and must not appear anywhere
    // in the file.
    addContact({{"Call", "K1ABC"}, {"Qso_date", "2015-07-31"}, {"Time_on", "12:34:56"},
                {"Band", "20M"}, {"Mode", "SSB"}, {"Name", "Bob"}, {"Qsl_sent", "Y"},
                {"Qslsdate", "2015-08-02"}, {"Rst_sent", "59"}, {"Address", "1 Main St\r\nTown"},
                // Not exported.
                {"QSO_date_Raw", "20150731"}, {"PrintQSL", "N"}, {"CallUsed", "W1AW"}, {"Location", "Home"}});

    AdifExport writer;
    LogExport exporter(writer);
    exporter.setWrittenAt(writtenAt);
    QList<std::tuple<QString, int, int>> progress;
    exporter.setProgress([&](const QString &caption, int position, int maximum) {
        progress << std::make_tuple(caption, position, maximum);
    });
    const QString path = m_dir->filePath(QStringLiteral("out.adi"));
    QCOMPARE(exporter.run(*m_log, path), 1);

    // Every empty field is still written with length 0, and records break after PROP_MODE, TEN_TEN
    // and VE_PROV, with each memo on lines of its own. ADDRESS's 17 is 2 for the CR LF after the
    // tag, 9 for "1 Main St", 2 for CR LF and 4 for "Town", so the break after "Town" lies outside
    // the value.
    const QByteArray expected =
        "\r\n"
        "ADIF Export from Kestrilo 1\r\n"
        "Written by Kestrilo 2.09 <PROGRAMID:8>Kestrilo <PROGRAMVERSION:4>2.09\r\n"
        "Created 2015-07-31 14:05:09 UTC <CREATED_TIMESTAMP:15>20150731 140509\r\n"
        "\r\n"
        "<EOH>\r\n"
        "\r\n"
        "<AGE:0><ARRL_SECT:0><BAND:3>20M<CALL:5>K1ABC<COMMENT:0><CONT:0><CONTEST_ID:0><COUNTRY:0>"
        "<CQZ:0><DXCC:0><FREQ:0><GRIDSQUARE:0><IOTA:0><ITUZ:0><MODE:3>SSB<NAME:3>Bob<OPERATOR:0>"
        "<PFX:0><PROP_MODE:0>\r\n"
        "<QSLRDATE:0><QSLSDATE:8>20150802<QSL_RCVD:0><QSL_SENT:1>Y<QSL_VIA:0><QSO_DATE:8>20150731"
        "<QTH:0><RST_RCVD:0><RST_SENT:2>59<RX_PWR:0><SAT_MODE:0><SAT_NAME:0><SRX:0><STATE:0><STX:0>"
        "<TEN_TEN:0>\r\n"
        "<TIME_OFF:0><TIME_ON:6>123456<TX_PWR:0><VE_PROV:0>\r\n"
        "<ADDRESS:17>\r\n"
        "1 Main St\r\n"
        "Town\r\n"
        "<NOTES:0>\r\n"
        "<QSLMSG:0>\r\n"
        "<EOR>\r\n"
        "\r\n"
        "\r\n";
    QCOMPARE(readFile(path), expected);
    // The longest line is pinned, so any change in where the writer breaks lines shows up here.
    QCOMPARE(writer.maxLineLength(), 200);

    using P = std::tuple<QString, int, int>;
    // One contact gives position 0 of 1 while building the structure and the ADIF text, 1 of 1
    // once the contact is written, and then the done step. The trailing spaces in the captions are
    // part of the expected text.
    const QList<P> expectedProgress{P{"Building Structure", 0, 1}, P{"Building ADIF ", 0, 1},
                                    P{"Building ADIF ", 1, 1}, P{"Done ", 1, 1}};
    QCOMPARE(progress, expectedProgress);
}

void TestLogExport::emptyLogHeaderOnly()
{
    const QByteArray bytes = readFile(exportToFile());
    QVERIFY(bytes.startsWith("\r\nADIF Export from Kestrilo 1\r\n"));
    // The header alone accounts for six CR LF up to and including <EOH>; two more follow, eight in
    // all, and the strict reader finds no record.
    QVERIFY(bytes.endsWith("\r\n\r\n<EOH>\r\n\r\n\r\n"));
    QCOMPARE(bytes.count("\r\n"), 8);
    const StrictAdif adif(bytes);
    QVERIFY2(adif.error.isEmpty(), qPrintable(adif.error));
    QVERIFY(adif.records.isEmpty());
}

void TestLogExport::mapping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("written");

    QTest::newRow("time with seconds") << "Time_on" << "12:34:56" << "TIME_ON" << "123456";
    QTest::newRow("time without seconds") << "Time_on" << "12:34" << "TIME_ON" << "1234";
    QTest::newRow("contact date") << "Qso_date" << "2015-07-31" << "QSO_DATE" << "20150731";
    QTest::newRow("blank received date") << "Qslrdate" << "" << "QSLRDATE" << "";
    QTest::newRow("sent date") << "Qslsdate" << "1999-12-31" << "QSLSDATE" << "19991231";
    // Values at the layout widths must come out uncut.
    QTest::newRow("Name of 50 whole") << "Name" << QString(50, 'N') << "NAME" << QString(50, 'N');
    QTest::newRow("Comment of 100 whole") << "Comment" << QString(100, 'c') << "COMMENT" << QString(100, 'c');
    QTest::newRow("Cont EU") << "Cont" << "EU" << "CONT" << "EU";
    QTest::newRow("Cont longer than 2 whole") << "Cont" << "Europe" << "CONT" << "Europe";
    // Spaces and tabs at both ends are removed.
    QTest::newRow("Comment trimmed") << "Comment" << "  nice QSO \t" << "COMMENT" << "nice QSO";
    QTest::newRow("Qsl_Via") << "Qsl_Via" << "Bureau" << "QSL_VIA" << "Bureau";
    // Time_off keeps its colon, unlike Time_on, whose colons are removed.
    QTest::newRow("Time_off as stored") << "Time_off" << "12:40" << "TIME_OFF" << "12:40";
    // A line list's value starts right after its tag, with the break that ends the tag's
    // line, and its length covers the lines, each followed by CR LF.
    QTest::newRow("address lines") << "Address" << "a\r\nbc" << "ADDRESS" << "\r\na\r\nbc";
    QTest::newRow("notes with LF") << "Notes" << "one\ntwo" << "NOTES" << "\r\none\r\ntwo";
    QTest::newRow("empty memo") << "Qslmsg" << "" << "QSLMSG" << "";
    QTest::newRow("utf-8 name") << "Name" << QString::fromUtf8("J\u00f6rg \u0141ukasz") << "NAME"
                                << QString::fromUtf8("J\u00f6rg \u0141ukasz");
}

void TestLogExport::mapping()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, tag);
    QFETCH(QString, written);

    // Call, date and start time are always given. The row's field replaces one of them or is
    // added, so each export holds exactly one contact.
    Values values{{"Call", "K1ABC"}, {"Qso_date", "2015-07-31"}, {"Time_on", "10:00"}};
    bool replaced = false;
    for (auto &v : values)
        if (v.first == field) {
            v.second = stored;
            replaced = true;
        }
    if (!replaced)
        values << qMakePair(field, stored);
    addContact(values);

    const StrictAdif adif(readFile(exportToFile()));
    QVERIFY2(adif.error.isEmpty(), qPrintable(adif.error));
    QCOMPARE(adif.records.size(), 1);
    // Every record carries all exported tags in the fixed order, even when only one field is set.
    QCOMPARE(adif.tags(0), exportedTags);
    QCOMPARE(adif.value(0, tag), written);
}

void TestLogExport::roundTripLosesNothing()
{
    // Every text filled to its log field's width, with characters of two, three and four
    // bytes in UTF-8, so a capacity or a length that falls short shows here.
    const QStringList pieces{QString::fromUtf8("\u00e9"), QStringLiteral("A"), QString::fromUtf8("\u6771"),
                             QStringLiteral("b"), QString::fromUtf8("\U0001F600")};
    // Repeats pieces from seed until width UTF-16 units are filled, and a piece that would pass
    // the width is replaced by "x". With width 3 and seed 4, the emoji takes two units and then
    // "é" the third, giving exactly 3.
    auto fillTo = [&](int width, int seed) {
        QString s;
        for (int i = seed; s.size() < width; ++i) {
            const QString &piece = pieces.at(i % pieces.size());
            s += s.size() + piece.size() <= width ? piece : QStringLiteral("x");
        }
        return s;
    };
    const FieldDefs defs = Layouts::contactFieldObjects();
    for (int n = 0; n < 3; ++n) {
        Values values;
        for (const FieldDef &d : defs) {
            // Each record gets its own month, memos hold an inner empty line and Time_on stays a
            // valid time; every other field is filled to its width.
            if (d.type == FieldType::Date)
                values << qMakePair(d.name, QDate(2020, 1 + n, 9).toString(Qt::ISODate));
            else if (d.type == FieldType::Memo)
                values << qMakePair(d.name, QString::fromUtf8("Stra\u00dfe %1\r\n\u00c5lesund\r\n\r\nlast").arg(n));
            else if (d.name == QLatin1String("Time_on"))
                values << qMakePair(d.name, QStringLiteral("12:3%1:56").arg(n));
            else
                values << qMakePair(d.name, fillTo(d.width, n));
        }
        addContact(values);
    }
    QCOMPARE(m_log->recordCount(), 3);

    const StrictAdif adif(readFile(exportToFile()));
    QVERIFY2(adif.error.isEmpty(), qPrintable(adif.error));
    QCOMPARE(adif.records.size(), 3);

    const QHash<QString, QString> tagOfField{
        {"Qsl_Via", "QSL_VIA"}, {"Qso_date", "QSO_DATE"}, {"Time_on", "TIME_ON"}};
    // The log is walked in its own order, which the export follows, so record r matches the r-th
    // contact.
    m_log->first();
    for (int r = 0; r < 3; ++r, m_log->next()) {
        QCOMPARE(adif.tags(r), exportedTags);
        for (const FieldDef &d : defs) {
            const QString tag = tagOfField.value(d.name, d.name.toUpper());
            // Fields that have no exported tag are skipped.
            if (!exportedTags.contains(tag))
                continue;
            const QString stored = m_log->text(d.name);
            QString expected = stored;
            if (d.type == FieldType::Date)
                expected = QDate::fromString(stored, Qt::ISODate).toString(QStringLiteral("yyyyMMdd"));
            else if (d.name == QLatin1String("Time_on"))
                expected.remove(QLatin1Char(':'));
            else if (d.type == FieldType::Memo)
                expected = QLatin1String("\r\n") + LogExport::memoLines(stored).join(QLatin1String("\r\n"));
            QCOMPARE(adif.value(r, tag), expected);
            // Text fields other than Time_on must come back at their full width, so no character
            // was dropped on the way.
            if (d.type == FieldType::Text && d.name != QLatin1String("Time_on"))
                QCOMPARE(expected.size(), d.width);
        }
    }
}

void TestLogExport::orderFilterAndPlace()
{
    addContact({{"Call", "W1AW"}, {"Qso_date", "2015-07-01"}, {"Time_on", "10:00"}, {"PrintQSL", "Y"}});
    addContact({{"Call", "K1ABC"}, {"Qso_date", "2015-07-03"}, {"Time_on", "10:00"}});
    addContact({{"Call", "DL1XYZ"}, {"Qso_date", "2015-07-02"}, {"Time_on", "09:00"}, {"PrintQSL", "Y"}});
    auto calls = [this] {
        const StrictAdif adif(readFile(exportToFile()));
        QStringList c;
        for (int r = 0; r < adif.records.size(); ++r)
            c << adif.value(r, QStringLiteral("CALL"));
        return c;
    };

    // With the log's starting order the calls come alphabetically.
    QCOMPARE(calls(), (QStringList{"DL1XYZ", "K1ABC", "W1AW"}));
    m_log->setIndexName(QStringLiteral("DateTime"));
    // The DateTime index puts them in contact date order.
    QCOMPARE(calls(), (QStringList{"W1AW", "DL1XYZ", "K1ABC"}));
    // The SQL-style filter keeps the two contacts marked "Y", in the same date order.
    m_log->setFilter(QStringLiteral("printQsl = 'Y'"));
    QCOMPARE(calls(), (QStringList{"W1AW", "DL1XYZ"}));
    m_log->setFilter(QString());
    // The contains filter drops DL1XYZ because its call lacks "1A".
    m_log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("1A"));
    QCOMPARE(calls(), (QStringList{"W1AW", "K1ABC"}));
    m_log->setContainsFilter(QStringLiteral("Call"), QString());

    // The main list's current contact is still current afterwards.
    m_log->first();
    // Under the DateTime index the second contact is DL1XYZ, and the export must neither move off
    // it nor reach the end of the log.
    m_log->next();
    QCOMPARE(m_log->text(QStringLiteral("Call")), QStringLiteral("DL1XYZ"));
    calls();
    QCOMPARE(m_log->text(QStringLiteral("Call")), QStringLiteral("DL1XYZ"));
    QVERIFY(!m_log->eof());
}

void TestLogExport::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("disk full") << "disk full";
    QTest::newRow("read-only folder") << "read-only folder";
}

void TestLogExport::failedWriteKeepsOldFile()
{
    QFETCH(QString, failure);
    // Twenty contacts with 100-character comments make the export larger than 4096 bytes, so the
    // size limit is reached partway through the write.
    for (int n = 0; n < 20; ++n)
        addContact({{"Call", QStringLiteral("K%1ABC").arg(n)}, {"Qso_date", "2015-07-31"},
                    {"Time_on", "12:00"}, {"Comment", QString(100, 'c')}});

    const QString folder = m_dir->filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QLatin1String("/ADIF_07-31-2015.adi");
    const QByteArray old("\r\nan older export\r\n<EOH>\r\n");
    QVERIFY(writeFile(path, old));

    rlimit savedLimit{};
    getrlimit(RLIMIT_FSIZE, &savedLimit);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (failure == QLatin1String("disk full")) {
        // Writes past this size fail as on a full disk.
        rlimit small = savedLimit;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    } else {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // A user such as root can write despite the missing permission bit; that case cannot make
        // the write fail, so permissions are restored and the row is skipped.
        if (::access(folder.toLocal8Bit().constData(), W_OK) == 0) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user can write into a read-only folder");
        }
    }

    AdifExport writer;
    LogExport exporter(writer);
    QString message;
    try {
        exporter.run(*m_log, path);
    } catch (const FileError &e) {
        message = e.message();
    }
    // Limit, handler and permissions are restored before any check, since a failing check returns
    // at once and would leave the whole process limited.
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    std::signal(SIGXFSZ, oldHandler);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY2(!message.isEmpty(), "no FileError");
    QVERIFY2(message.contains(path), qPrintable(message));
    // "ermission" matches both "Permission" and "permission".
    QVERIFY2(message.contains(failure == QLatin1String("disk full") ? QLatin1String("too large")
                                                                     : QLatin1String("ermission")),
             qPrintable(message));
    QCOMPARE(readFile(path), old);
    // Hidden files are listed too, so a temporary file left beside the old export fails the test.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"ADIF_07-31-2015.adi"});
    QVERIFY(!writer.isActive());

    // The same export succeeds once the file can be written.
    QCOMPARE(exporter.run(*m_log, path), 20);
    QCOMPARE(StrictAdif(readFile(path)).records.size(), 20);
}

void TestLogExport::exportOverALogIsRefused_data()
{
    QTest::addColumn<bool>("itself");
    QTest::newRow("the log being exported") << true;
    QTest::newRow("another log") << false;
}

// A log's file given as the export's name by mistake: writing the export in its place
// would lose the log, and even opening the open one would drop its locks.
void TestLogExport::exportOverALogIsRefused()
{
    QFETCH(bool, itself);
    addContact({{"Call", "K1ABC"}, {"Qso_date", "2015-07-31"}, {"Time_on", "12:00"}});
    // The export target is either the open log's own file or a newly created second log file.
    QString path = m_log->fileName();
    if (!itself) {
        path = m_dir->filePath(QStringLiteral("Other.db"));
        Table other;
        other.setTableName(path);
        other.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    // Only the other log is read here: reading the open one would drop its locks.
    const QByteArray before = itself ? QByteArray() : readFile(path);
    const QFileInfo was(path);

    AdifExport writer;
    LogExport exporter(writer);
    QString message;
    try {
        exporter.run(*m_log, path);
    } catch (const FileError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QLatin1String("is a log or table of Kestrilo")), qPrintable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    const QFileInfo now(path);
    // Unchanged size and modification time show the file was neither rewritten nor replaced.
    QCOMPARE(now.size(), was.size());
    QCOMPARE(now.lastModified(), was.lastModified());
    if (!itself)
        QCOMPARE(readFile(path), before);
    // The open log still holds its lock, and reopening the folder's Test log finds the one
    // contact.
    QVERIFY(holdsLock(m_log->fileName()));
    QCOMPARE(ContactLogFixture::openLog(m_dir->path() + QLatin1Char('/'), QStringLiteral("Test"))->recordCount(), 1);
}

QTEST_GUILESS_MAIN(TestLogExport)
#include "tst_logexport.moc"

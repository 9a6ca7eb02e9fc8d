/*
 * Tests the ADIF import end to end. Each case writes or picks an ADIF file, creates a fresh log
 * table in a temporary program folder, runs AdifImport into it with the country lookup of a real
 * call parser, and compares the stored contacts field by field. importFile and importBytes gather
 * everything a case checks into an Outcome: the error text, the importer's marker, record and
 * stored counts, the table state and the rows. Table-driven cases cover tags, lengths, headers,
 * character widths, encodings, duplicates, options and date checks. Other cases time huge and
 * hostile inputs, follow progress reports, and drive LogCreation to check that a refused or
 * failing import leaves an existing log, its settings and the folder as they were. initTestCase
 * must run first, because the helpers rely on the folder and the parser it sets up.
 */
#include "adif/AdifExport.h"
#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "adif/LogCreation.h"
#include "adif/LogExport.h"
#include "callsign/CallParser.h"
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"
#include "tools/ProgramFolder.h"

#include "../common/ProcessLocks.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

#include <sys/stat.h>

using Row = QHash<QString, QString>;

// One import into a fresh log of a temporary program folder, with the real call parser.
struct Outcome
{
    // When allRows is false, only the first and last rows are kept. This stops the 200,000-record
    // case from building a list of every contact.
    QList<Row> rows; // in primary-key order (or only the first and the last)
    int count = 0;   // contacts in the log
    // These three counters are copied from the importer after run returns or throws, so a case can
    // see how far an import got before an error. The data rows show that stored can fall below
    // records when a duplicate, or an empty record between two markers, is dropped.
    qint64 markers = 0;
    qint64 records = 0;
    qint64 stored = 0;
    QString error;   // text of the error that stopped the import
    // importFile always overwrites this default. Every case expects Browse, even after an error,
    // so an import leaves no insert or edit pending on the table.
    Table::State stateAfter = Table::State::Inactive;
};

// Qt Test object: private slots ending in _data supply the rows that the slot of the same name
// without that suffix runs once each.
class TestAdifImport : public QObject
{
    Q_OBJECT

private:
    // Removed with the test object, so every log, settings file and input written by the cases
    // disappears afterwards. Cases that need an empty folder of their own make a separate
    // QTemporaryDir.
    QTemporaryDir m_dir;
    // Ends with '/', so file names such as "input.adi" or "Test.ini" are appended to it directly.
    QString m_folder;
    // Built once in initTestCase after the folder is set up, because it reads the prefix list from
    // that folder. Shared by every case that passes countryLookupOf(*m_parser) to an importer.
    std::unique_ptr<TCallParser> m_parser;

    QString writeFile(const QByteArray &bytes)
    {
        // The same file name serves every case, so each call overwrites the previous input.
        const QString path = m_folder + QStringLiteral("input.adi");
        QFile f(path);
        // A short write aborts the whole run with qFatal rather than failing one case, since a
        // truncated input would make every later comparison meaningless.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

    // Only the folder and the log name are set; description, location, ADIF file, call and contest
    // stay empty unless a case fills them.
    LogCreation::NewLog newLog(const QString &name = QStringLiteral("Test"))
    {
        LogCreation::NewLog log;
        log.programFolder = m_folder;
        log.logName = name;
        return log;
    }

    void openLog(Table &contacts, const QString &name = QStringLiteral("Test"))
    {
        // The table lives in the program folder under the log name plus ".db", which is the same
        // file that createLogTable made for that name.
        contacts.setDatabaseName(m_folder);
        contacts.setTableName(name + QStringLiteral(".db"));
        // The contact field definitions are set before open, so setText, text and readRow work by
        // the contact layout's names.
        contacts.setFieldDefs(Layouts::contactFieldObjects());
        contacts.open();
    }

    static Row rowOf(const Table &contacts, int r)
    {
        // Names and values are paired by position, so this relies on readRow returning one value
        // per contact field in the order of contactFieldNames.
        const QStringList names = Layouts::contactFieldNames();
        const QVector<QString> values = contacts.readRow(r);
        Row row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names[i], values[i]);
        return row;
    }

    static QList<Row> rowsOf(const Table &contacts)
    {
        QList<Row> rows;
        // Rows come in the table's own order. compareRows treats that order as primary-key order,
        // so expected strings list contacts sorted by key, not by file order.
        for (int r = 0; r < contacts.recordCount(); ++r)
            rows << rowOf(contacts, r);
        return rows;
    }

    Outcome importFile(const QString &path, const AdifImportOptions &options = {}, bool allRows = true)
    {
        // Each call creates the "Test" log table afresh before opening it. This is why the cases
        // compare stored with the number of rows read back.
        LogCreation::createLogTable(newLog());
        Table contacts;
        openLog(contacts);
        AdifImport import;
        import.setOptions(options);
        import.setCountryLookup(countryLookupOf(*m_parser));
        Outcome out;
        try {
            import.run(contacts, path);
        } catch (const KestriloError &e) {
            out.error = e.message();
        }
        // These counters are read after the try, so they hold partial progress when run stopped on
        // an error.
        out.markers = import.markerCount();
        out.records = import.recordCount();
        out.stored = import.storedCount();
        out.stateAfter = contacts.state();
        out.count = contacts.recordCount();
        // With no contacts, rows stays empty. With one contact, the first and last entries are the
        // same row twice.
        if (allRows)
            out.rows = rowsOf(contacts);
        else if (out.count > 0)
            out.rows = {rowOf(contacts, 0), rowOf(contacts, out.count - 1)};
        return out;
    }

    Outcome importBytes(const QByteArray &bytes, const AdifImportOptions &options = {}, bool allRows = true)
    {
        // Writes the bytes to the shared input file in the temporary folder and imports that file,
        // so every byte-level case also goes through the file-reading path.
        return importFile(writeFile(bytes), options, allRows);
    }

    // "Field=Value;Field=Value" for each contact, contacts joined by "|", in key order.
    static void compareRows(const QList<Row> &rows, const QString &expected)
    {
        // An empty expectation means zero contacts. Each pair is split at its first '=', so a
        // value may hold '=' but never ';' or '|'. Only the named fields are checked, and "Field="
        // demands that the field exists and is empty.
        const QStringList contacts = expected.isEmpty() ? QStringList() : expected.split(QLatin1Char('|'));
        QCOMPARE(rows.size(), contacts.size());
        for (qsizetype c = 0; c < contacts.size(); ++c) {
            for (const QString &pair : contacts[c].split(QLatin1Char(';'))) {
                const qsizetype eq = pair.indexOf(QLatin1Char('='));
                const QString field = pair.left(eq);
                // Checking the name first turns a misspelt field into a failure that names it,
                // instead of an empty value compared with the expected text.
                QVERIFY2(rows[c].contains(field), qPrintable(field));
                QCOMPARE(rows[c].value(field), pair.mid(eq + 1));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The program folder is the temporary directory with a trailing '/'. setUpProgramFolder
        // fills it from the country table named at build time, which the call parser then reads.
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        setUpProgramFolder(m_folder, QStringLiteral(KESTRILO_CTY_CSV));
        m_parser = std::make_unique<TCallParser>(m_folder);
        m_parser->setPrefixFile(m_folder + QStringLiteral("prefix.lst"));
    }

    void records_data()
    {
        // adif: the bytes imported. contest/force: the contest options. records: how many records
        // and end markers the importer must count. expected: the compareRows string.
        QTest::addColumn<QByteArray>("adif");
        QTest::addColumn<QString>("contest");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("expected");

        // A minimal header; rows that build their own bytes without it test headerless or unusual
        // headers.
        const QByteArray head = "<ADIF_VER:5>3.1.4\n<EOH>\n";
        // Worked example: "k1abc" becomes "K1ABC", "20990101" becomes "2099-01-01" while
        // QSO_date_Raw keeps the digits, "1234" becomes "12:34" and "20m" becomes "20M". The QSL
        // flags stay empty.
        QTest::newRow("normalised key fields")
            << head + "<CALL:5>k1abc<QSO_DATE:8>20990101<TIME_ON:4>1234<BAND:3>20m<eor>" << QString() << false << 1
            << "Call=K1ABC;Qso_date=2099-01-01;Time_on=12:34;Band=20M;QSO_date_Raw=20990101;Qsl_sent=;PrintQSL=";
        // The expected times show the shapes. Six digits give "12:34:56", four characters "12:34"
        // stay "12:34", five digits give "12:34:5", an empty value gives "::", and nine digits are
        // cut to the six-digit form.
        QTest::newRow("time forms")
            << head + "<CALL:2>A1<TIME_ON:6>123456<eor><CALL:2>A2<TIME_ON:5>12:34<eor><CALL:2>A3<TIME_ON:5>12345<eor>"
                      "<CALL:2>A4<TIME_ON:0><eor><CALL:2>A5<TIME_ON:9>123456789<eor>"
            << QString() << false << 5
            << "Call=A1;Time_on=12:34:56|Call=A2;Time_on=12:34|Call=A3;Time_on=12:34:5|Call=A4;Time_on=::|Call=A5;Time_on=12:34:56";
        // Lengths left empty read to the next tag, and each value is trimmed before the time is
        // formatted. So " 1234" and its CR LF still give "12:34".
        QTest::newRow("time from the trimmed value, one field a line")
            << head + "<CALL:>B1\r\n<TIME_ON:>12345\r\n<eor>\r\n<CALL:>B2\r\n<TIME_ON:>\r\n<eor>\r\n<CALL:>B3\r\n<TIME_ON:> 1234\r\n<eor>\r\n"
            << QString() << false << 3 << "Call=B1;Time_on=12:34:5|Call=B2;Time_on=::|Call=B3;Time_on=12:34";
        // A length that is right, too long, too big for any integer, not a number, or empty all
        // end at the next tag. Each record therefore keeps exactly "Bob".
        QTest::newRow("lengths short, long, past the end, no number, none")
            << head + "<CALL:2>C1<NAME:3>Bob<eor><CALL:2>C2<NAME:10>Bob<eor><CALL:2>C3<NAME:99999999999999999999999>Bob<eor>"
                      "<CALL:2>C4<NAME:x>Bob<eor><CALL:2>C5<NAME:>Bob<eor>"
            << QString() << false << 5 << "Name=Bob|Name=Bob|Name=Bob|Name=Bob|Name=Bob";
        // Without a header, the declared length of 500 runs past the rest of the input. The value
        // stops at the following <eor>, which still ends the record.
        QTest::newRow("a length running past the end of the file")
            << QByteArray("<CALL:2>C6<NAME:3>Ann<COMMENT:500>short<eor>") << QString() << false << 1
            << "Call=C6;Name=Ann;Comment=short";
        // Bare '<' and '>' surrounded by blanks do not start a tag, so the comment keeps them and
        // the NAME tag after it is still read.
        QTest::newRow("'<' and '>' inside a value with its length")
            << head + "<CALL:2>D1<COMMENT:40>His power was > 10 Watts & < 100 Watts.<NAME:3>Ann<eor>" << QString() << false << 1
            << "Comment=His power was > 10 Watts & < 100 Watts.;Name=Ann";
        // Here "<b>" does look like a tag, so the comment is cut there and trimmed to "see". The
        // NAME after the stray tags is still found.
        QTest::newRow("'<' starting a tag inside a value: the value ends there")
            << head + "<CALL:2>D2<COMMENT:20>see <b>here</b> now<NAME:3>Ann<eor>" << QString() << false << 1
            << "Comment=see;Name=Ann";
        QTest::newRow("'<' inside a value without a length")
            << head + "<CALL:2>D3<COMMENT:>10 < 20 and 5 > 2<NAME:>Ann<eor>" << QString() << false << 1
            << "Comment=10 < 20 and 5 > 2;Name=Ann";
        // Blanks and a tab between '<' and the name, and around the name, are ignored. Tag names
        // are matched without regard to case, including "< eor>".
        QTest::newRow("blanks between '<' and the name")
            << head + "< CALL:5>k1abc<  qso_date :8>20200101<\tTIME_ON:4>1234< eor>" << QString() << false << 1
            << "Call=K1ABC;Qso_date=2020-01-01;Time_on=12:34";
        // Whether a value has a length or not, '<' followed by a blank or a symbol stays part of
        // the text.
        QTest::newRow("'<' and blanks beginning no tag stay in the value")
            << head + "<CALL:2>D4<COMMENT:>pwr < 100 W, < & >, < 5<NOTES:10>ant < 3 el<NAME:>Ann<eor>" << QString() << false << 1
            << "Comment=pwr < 100 W, < & >, < 5;Notes=ant < 3 el;Name=Ann";
        // Text after a value's declared length and before the next tag is dropped. "Bob  // name"
        // with length 4 gives "Bob " trimmed to "Bob".
        QTest::newRow("comments between fields are not stored")
            << head + "<CALL:2>E1 // the call\n<STATE:2>CT // Connecticut\n<NAME:4>Bob  // name\n<eor> // end" << QString() << false << 1
            << "Call=E1;State=CT;Name=Bob";
        // Lengths count characters, not bytes. "Jürgen" is 6 characters in 7 UTF-8 bytes and is
        // read whole. "Bö  " is 4 characters, trimmed to "Bö".
        QTest::newRow("lengths counted in characters")
            << head + "<CALL:2>E2<NAME:6>Jürgen <QTH:6>Zürich\n<COMMENT:4>Bö  <eor>" << QString() << false << 1
            << "Name=Jürgen;Qth=Zürich;Comment=Bö";
        QTest::newRow("no header")
            << QByteArray("<CALL:2>F1<NAME:3>Ann<eor>\n<CALL:2>F2<eor>\n") << QString() << false << 2 << "Call=F1;Name=Ann|Call=F2";
        // Everything before the header end is skipped, including free text, PROGRAMID and a CALL.
        // "<eOh>" ends the header like "<EOH>".
        QTest::newRow("header end in another case, with header fields")
            << QByteArray("Log <PROGRAMID:3>XYZ <CALL:2>no\n<eOh>\n<CALL:2>F3<eor>") << QString() << false << 1 << "Call=F3";
        // The input is cut at its last header end only as far as the header goes. F4, which comes
        // before the second header, is still imported.
        QTest::newRow("joined files: records before a second header are kept")
            << QByteArray("<CALL:2>F4<eor>\n<ADIF_VER:5>3.1.4<EOH>\n<CALL:2>F5<eor>\n") << QString() << false << 2
            << "Call=F4|Call=F5";
        // A "<EOR>" written inside header text is not counted. records and markers both stay at 1.
        QTest::newRow("header text naming the end marker is still cut")
            << QByteArray("<ADIF_VER:5>3.1.0 records end with <EOR> <PROGRAMID:3>XYZ <EOH>\n<CALL:2>F6<eor>") << QString()
            << false << 1 << "Call=F6";
        // G2 has no end marker, so it is neither counted nor stored, and its bad date raises no
        // error.
        QTest::newRow("text after the last end marker")
            << head + "<CALL:2>G1<eor>\n<CALL:2>G2<QSO_DATE:3>bad<NAME:3>Ann" << QString() << false << 1 << "Call=G1";
        // The second H1 repeats call, date and time and is dropped. Its NAME and QTH must not
        // carry into H2, which the empty Name and Qth of H2 prove.
        QTest::newRow("duplicate dropped, next record starts blank")
            << head + "<CALL:2>H1<QSO_DATE:8>20200101<TIME_ON:4>1200<eor>"
                      "<CALL:2>H1<QSO_DATE:8>20200101<TIME_ON:4>1200<NAME:3>Dup<QTH:3>Far<eor>"
                      "<CALL:2>H2<QSO_DATE:8>20200101<TIME_ON:4>1200<eor>"
            << QString() << false << 3 << "Call=H1;Name=;Qth=|Call=H2;Name=;Qth=";
        // Keys differing only in case are both kept. Rows come in key order, and 'A' (0x41) sorts
        // before 'a' (0x61), so "12:3A" is listed first.
        QTest::newRow("same key in another case of letters is no duplicate")
            << head + "<CALL:2>H3<TIME_ON:5>12:3a<eor><CALL:2>H3<TIME_ON:5>12:3A<eor>" << QString() << false << 2
            << "Time_on=12:3A|Time_on=12:3a";
        // J1 has no contest id. J2 has "CQ-WW" followed by two blanks, seven characters, which
        // trimming reduces to "CQ-WW".
        const QByteArray contest = head + "<CALL:2>J1<eor><CALL:2>J2<CONTEST_ID:7>CQ-WW  <eor>";
        // Without force, the option only fills empty ids. With force, it overwrites every id, even
        // with an empty option, which clears J2's "CQ-WW".
        QTest::newRow("contest id fills the empty ones") << contest << "TEST" << false << 2
                                                          << "Contest_id=TEST|Contest_id=CQ-WW";
        QTest::newRow("contest id forced") << contest << "TEST" << true << 2 << "Contest_id=TEST|Contest_id=TEST";
        QTest::newRow("contest id forced empty") << contest << QString() << true << 2 << "Contest_id=|Contest_id=";
        QTest::newRow("no contest id") << contest << QString() << false << 2 << "Contest_id=|Contest_id=CQ-WW";
        // The parser's country for the call replaces the file's COUNTRY except when COUNTRY is the
        // last field tag of the record, or when there is no call to look up.
        QTest::newRow("country followed by more field tags")
            << head + "<CALL:6>DL1ABC<COUNTRY:3>Foo<BAND:3>20m<eor>" << QString() << false << 1
            << "Country=Fed. Rep. of Germany";
        QTest::newRow("country as the last field tag")
            << head + "<CALL:6>DL1ABC<BAND:3>20m<COUNTRY:3>Foo<eor>" << QString() << false << 1 << "Country=Foo";
        QTest::newRow("country before the call")
            << head + "<COUNTRY:3>Foo<CALL:5>K1ABC<eor>" << QString() << false << 1 << "Country=United States";
        QTest::newRow("country the parser cannot give")
            << head + "<COUNTRY:3>Foo<BAND:3>20m<eor>" << QString() << false << 1 << "Call=;Country=Foo";
        // Calls are cut to 12 characters, so the 13-character call loses its final "L". Grid
        // squares are cut to 6 characters.
        QTest::newRow("widths: eight-character grid, long call")
            << head + "<CALL:13>AB1CDEFGHIJKL<GRIDSQUARE:8>FN31pr12<eor>" << QString() << false << 1
            << "Call=AB1CDEFGHIJK;Gridsquare=FN31pr";
        // The cut respects character boundaries. Sixty two-byte characters in Name and sixty
        // three-byte characters in Qth keep 50 each. The call of one ASCII letter and ten
        // four-byte characters keeps the letter, upper-cased, and five of them. This row sorts
        // first because 'A' is below 'W'.
        QTest::newRow("widths in characters of one to four bytes")
            << head + "<CALL:2>W1<NAME:120>" + QByteArray("\xC3\xBC").repeated(60) + "<QTH:180>" + QByteArray("\xE6\x97\xA5").repeated(60)
                   + "<eor><CALL:41>a" + QByteArray("\xF0\x9F\x98\x80").repeated(10) + "<COMMENT:10>ok \xF0\x9F\x98\x80 ok<eor>"
            << QString() << false << 2
            << QString::fromUtf8("Call=A" + QByteArray("\xF0\x9F\x98\x80").repeated(5) + ";Comment=ok \xF0\x9F\x98\x80 ok|Call=W1;Name="
                                 + QByteArray("\xC3\xBC").repeated(50) + ";Qth=" + QByteArray("\xE6\x97\xA5").repeated(50));
        // A byte that cannot be UTF-8 makes its whole value read as Latin-1, one character per
        // byte. The QTH's trailing partial sequence turns its valid pair into two characters as
        // well. The 101-character comment is cut to 100: the high byte plus 99 'x'.
        QTest::newRow("bytes that are no UTF-8 read as Latin-1, cut in characters")
            << head + "<CALL:8>dl\xE9" "1abc <NAME:4>J\xF6rg<QTH:3>\xC3\xA9\xC3<COMMENT:101>\xE9" + QByteArray(100, 'x') + "<eor>"
            << QString() << false << 1
            << QString::fromUtf8("Call=DL\xC3\xA9" "1ABC;Name=J\xC3\xB6rg;Qth=\xC3\x83\xC2\xA9\xC3\x83;Comment=\xC3\xA9" + QByteArray(99, 'x'));
        // Dates take their digits by position and drop what follows: "20210101" plus a letter is
        // still valid. A seven-digit QSL date gives "2020-11-01", and one starting with a letter
        // is left empty. Times place every character by position, letters included.
        QTest::newRow("dates and times with letters past their digits")
            << head + "<CALL:2>X1<QSO_DATE:10>20210101\xC3\xA9<TIME_ON:6>12\xC3\xA9" "34<QSLRDATE:7>2020111<QSLSDATE:9>\xC3\xA9" "2020010<eor>"
                      "<CALL:2>X2<QSO_DATE:11> 20220303  <TIME_ON:8>1234\xC3\xA9\xC3\xA9<eor>"
            << QString() << false << 2
            << QString::fromUtf8("Call=X1;Qso_date=2021-01-01;Time_on=12:\xC3\xA9" "3:4;Qslrdate=2020-11-01;Qslsdate=;QSO_date_Raw=20210101"
                                 "|Call=X2;Qso_date=2022-03-03;Time_on=12:34:\xC3\xA9\xC3\xA9;QSO_date_Raw=20220303");
        // The second <eor> closes an empty record. It is counted, so records is 3, but nothing is
        // stored for it.
        QTest::newRow("two end markers in a row")
            << head + "<CALL:2>K1<eor><eor>\n<CALL:2>K2<EOR>" << QString() << false << 3 << "Call=K1|Call=K2";
        // "<EOR:0>", "<eor >" and a marker split by CR LF all end a record. L2 must not inherit
        // L1's Name.
        QTest::newRow("end markers with a length or blanks")
            << head + "<CALL:2>L1<NAME:3>Ann<EOR:0><CALL:2>L2<eor ><CALL:2>L3<Eor\r\n>" << QString() << false << 3
            << "Call=L1;Name=Ann|Call=L2;Name=|Call=L3";
        // "<NAME:3" never closes before the next '<', so NAME is lost, but the <eor> it runs into
        // still ends M1.
        QTest::newRow("a tag without '>' does not swallow the marker")
            << head + "<CALL:2>M1<NAME:3 Ann <eor><CALL:2>M2<eor>" << QString() << false << 2 << "Call=M1;Name=|Call=M2";
        // Type indicators after the length, such as ":D" and ":T", are accepted and ignored.
        QTest::newRow("tag names in any case, blanks, type indicators")
            << head + "<call :2>n1<Qso_Date:8:D>20200304<time_on :4:T>0102<eor>" << QString() << false << 1
            << "Call=N1;Qso_date=2020-03-04;Time_on=01:02";
        // Unlike QSO_DATE, a QSL date that is too short or has month 13 is stored empty and does
        // not stop the import.
        QTest::newRow("QSL dates, continent and serial sent are read")
            << head + "<CALL:2>P1<QSLRDATE:8>20200105<QSLSDATE:0><CONT:2>NA<STX:3>001<eor>"
                      "<CALL:2>P2<QSLSDATE:4>2020<QSLRDATE:8>20201301<eor>"
            << QString() << false << 2 << "Qslrdate=2020-01-05;Qslsdate=;Cont=NA;Stx=001|Qslrdate=;Qslsdate=";
        // Fields outside the contact layout, and tags with no ':' such as "<br>" and "<NAME>", are
        // skipped. Name therefore stays empty.
        QTest::newRow("unknown tags and tags without ':' are skipped")
            << head + "<CALL:2>Q1<APP_X_Y:3>abc<MY_GRIDSQUARE:4>JO31<br><NAME>Bob<eor>" << QString() << false << 1
            << "Call=Q1;Name=";
        // Values are trimmed at both ends only. The CR LF pairs inside the address survive.
        QTest::newRow("values trimmed; memo lines kept inside")
            << head + "<CALL:4> q2 <NAME:7>  Ann  <ADDRESS:16>\r\nline 1\r\nline 2\r\n<eor>" << QString() << false << 1
            << "Call=Q2;Name=Ann;Address=line 1\r\nline 2";
        // Inputs with no complete record produce no error, no records and an empty log.
        QTest::newRow("empty file") << QByteArray() << QString() << false << 0 << QString();
        QTest::newRow("a lone '<'") << QByteArray("<") << QString() << false << 0 << QString();
        QTest::newRow("a tag with no '>'") << QByteArray("<CALL:5K1ABC") << QString() << false << 0 << QString();
        QTest::newRow("a record without a marker") << QByteArray("<CALL:5>K1ABC<NAME:3>Ann") << QString() << false << 0 << QString();
        // NUL bytes are ordinary characters: they stay inside R1's name, and the ones between tags
        // are ignored.
        QTest::newRow("NUL bytes")
            << QByteArray("<CALL:2>R1<NAME:5>A_n_n<eor>_<CALL:2>R2__<eor>").replace('_', '\0') << QString() << false << 2
            << QString::fromLatin1("Call=R1;Name=A_n_n|Call=R2").replace(QLatin1Char('_'), QChar(0));
    }

    void records()
    {
        QFETCH(QByteArray, adif);
        QFETCH(QString, contest);
        QFETCH(bool, force);
        QFETCH(int, records);
        QFETCH(QString, expected);
        AdifImportOptions options;
        options.contestId = contest;
        options.forceContest = force;
        const Outcome out = importBytes(adif, options);
        // Every row must import without error and count as many end markers as records. stored
        // equals the number of rows, because the log was created empty.
        QCOMPARE(out.error, QString());
        QCOMPARE(out.records, qint64(records));
        QCOMPARE(out.markers, qint64(records));
        QCOMPARE(out.stored, qint64(out.rows.size()));
        QCOMPARE(out.stateAfter, Table::State::Browse);
        compareRows(out.rows, expected);
    }

    // Files from the test data folder, whose expected rows follow their contents.
    void fixtureFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Logbook of the World report")
            << "lotw_report.adi"
            << "Call=K1ABC;Qso_date=2020-01-01;Time_on=10:15:00;Band=20M;State=CT;Qsl_rcvd=Y;Qslrdate=2020-01-10;"
               "Country=United States;Cqz=05;Dxcc=291"
               "|Call=W1AW;Qso_date=2020-01-02;Time_on=22:00;State=CT;Qslrdate=2020-01-11;Country=UNITED STATES OF AMERICA";
        QTest::newRow("this program's export")
            << "exported.adi"
            << "Call=DL1ABC;Age=45;Comment=tnx fer QSO;Cont=EU;Qslrdate=2021-03-05;Qslsdate=2021-03-01;Qsl_rcvd=Y;"
               "Qsl_sent=Y;Qsl_Via=Bureau;Qso_date=2021-02-14;Stx=042;Time_off=1210;Time_on=12:05;"
               "Address=Hans Muster\r\nHauptstr. 1;Notes="
               "|Call=G4XYZ;Band=40M;Qso_date=2021-02-15;Time_on=08:00;Address=";
        QTest::newRow("Latin-1 names, CR line ends")
            << "latin1_cr.adi" << "Call=DL2ABC;Name=Jürgen;Qth=München|Call=F5ABC;Name=François";
        QTest::newRow("UTF-8 names, LF line ends")
            << "utf8_lf.adi" << "Call=DL2ABC;Name=Jürgen;Qth=Kraków|Call=F5ABC;Name=François;Qth=Zürich";
    }

    void fixtureFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        // KESTRILO_TEST_DATA is the test data folder, given as a macro at build time.
        const Outcome out = importFile(QStringLiteral(KESTRILO_TEST_DATA "/adif/") + file);
        QCOMPARE(out.error, QString());
        compareRows(out.rows, expected);
    }

    // A contact with a value in each of the ADIF fields below goes through this program's exporter
    // and back through the importer. Every value must return unchanged, including seconds in
    // Time_on, leading zeros in Srx and Stx, CR LF inside memos, and '<', '>' and "//" inside the
    // comment.
    void exportedLogReadsBackWhole()
    {
        // Every ADIF field of a contact, through this program's own writer and back.
        const Row written{
            {"Call", "K1ABC"}, {"Qso_date", "2021-02-14"}, {"Time_on", "12:05:30"},
            {"Address", "Jürgen Muster\r\nMain St. 1\r\nHartford, CT"}, {"Age", "45"}, {"Arrl_sect", "CT"},
            {"Band", "20M"}, {"Country", "United States"}, {"Comment", "pwr < 100 W & ant > 3 el // 73"},
            {"Cont", "NA"}, {"Contest_id", "CQ-WW-SSB"}, {"Cqz", "5"}, {"Dxcc", "291"}, {"Freq", "14.205"},
            {"Gridsquare", "FN31pr"}, {"Iota", "NA-001"}, {"Ituz", "8"}, {"Mode", "SSB"}, {"Name", "Jürgen"},
            {"Notes", "first line\r\nsecond line"}, {"Operator", "DL0ABC"}, {"Pfx", "K1"}, {"Prop_mode", "ES"},
            {"Qslmsg", "Thanks for the QSO"}, {"Qslrdate", "2021-03-05"}, {"Qslsdate", "2021-03-01"},
            {"Qsl_rcvd", "Y"}, {"Qsl_sent", "Y"}, {"Qsl_Via", "Bureau"}, {"Qth", "Hartford"}, {"Rst_rcvd", "57"},
            {"Rst_sent", "59"}, {"Rx_pwr", "100"}, {"Sat_mode", "U/V"}, {"Sat_name", "AO-91"}, {"Srx", "0042"},
            {"State", "CT"}, {"Stx", "0017"}, {"Ten_ten", "12345"}, {"Time_off", "1210"}, {"Tx_pwr", "750"},
            {"Ve_prov", "ON"}};
        // A separate "Source" log keeps the exported contact apart from the "Test" log that
        // importFile creates.
        LogCreation::createLogTable(newLog(QStringLiteral("Source")));
        Table source;
        openLog(source, QStringLiteral("Source"));
        source.append();
        for (auto it = written.begin(); it != written.end(); ++it)
            source.setText(it.key(), it.value());
        // post stores the appended row; without it, the exporter would find an empty table.
        source.post();
        AdifExport writer;
        // LogExport drives the AdifExport writer over every row of the source table into the file
        // that is then imported.
        LogExport(writer).run(source, m_folder + QStringLiteral("roundtrip.adi"));

        const Outcome out = importFile(m_folder + QStringLiteral("roundtrip.adi"));
        QCOMPARE(out.error, QString());
        QCOMPARE(out.rows.size(), 1);
        for (auto it = written.begin(); it != written.end(); ++it)
            QCOMPARE(out.rows.first().value(it.key()), it.value());
    }

    void stampsAndRawDate()
    {
        // The stamp options go onto every record. The expected rows show the call upper-cased and
        // the location copied as given.
        AdifImportOptions options;
        options.callUsed = QStringLiteral("dl0abc/p");
        options.location = QStringLiteral("Field Day site");
        const Outcome out = importBytes("<CALL:2>S1<QSO_DATE:8>20211231<eor><CALL:2>S2<eor>", options);
        // S2 has no QSO_DATE, so its QSO_date_Raw stays empty while the stamps still apply. Both
        // rows are in key order, S1 before S2.
        compareRows(out.rows, QStringLiteral("CallUsed=DL0ABC/P;Location=Field Day site;QSO_date_Raw=20211231"
                                             "|CallUsed=DL0ABC/P;Location=Field Day site;QSO_date_Raw="));
    }

    void invalidDateStops_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QString>("message");
        // The message puts the characters in month/day/year positions. "2020-01-02" gives "-0" and
        // "1-" from positions 5-6 and 7-8, before "2020". An empty date gives "//".
        QTest::newRow("month 13") << QByteArray("<QSO_DATE:8>20201301") << "'13/01/2020' is not a valid date";
        QTest::newRow("empty") << QByteArray("<QSO_DATE:0>") << "'//' is not a valid date";
        QTest::newRow("dashes") << QByteArray("<QSO_DATE:10>2020-01-02") << "'-0/1-/2020' is not a valid date";
        QTest::newRow("30 February") << QByteArray("<QSO_DATE:8>20210230") << "'02/30/2021' is not a valid date";
    }

    void invalidDateStops()
    {
        QFETCH(QByteArray, date);
        QFETCH(QString, message);
        // T1 is valid, T2 carries the date under test, and T3 comes after it.
        const Outcome out = importBytes("<CALL:2>T1<QSO_DATE:8>20200101<eor>\n<CALL:2>T2<NAME:3>Ann" + date
                                        + "<BAND:3>20m<eor>\n<CALL:2>T3<eor>\n");
        // An invalid QSO_DATE stops the whole import with a message. T1 stays stored, while T2 and
        // T3 are not.
        QCOMPARE(out.error, message);
        QCOMPARE(out.stored, qint64(1));
        QCOMPARE(out.stateAfter, Table::State::Browse);
        compareRows(out.rows, QStringLiteral("Call=T1;Qso_date=2020-01-01"));
    }

    void progressAndResponsiveness()
    {
        // The second U1 record is a duplicate of the first, so three markers lead to two stored
        // contacts.
        const QString path = writeFile("<EOH><CALL:2>U1<eor><CALL:2>U1<eor>\n<CALL:2>U2<eor>\n");
        LogCreation::createLogTable(newLog());
        Table contacts;
        openLog(contacts);
        AdifImport import;
        QList<QList<qint64>> calls;
        int responsive = 0;
        bool suspendedDuringRead = true;
        import.setProgress([&](AdifImport::Phase phase, qint64 position, qint64 maximum) {
            calls << QList<qint64>{qint64(phase), position, maximum};
            if (phase == AdifImport::Phase::Read && position > 0)
                suspendedDuringRead = suspendedDuringRead && contacts.controlsDisabled();
        });
        import.setKeepResponsive([&] { ++responsive; });
        import.run(contacts, path);
        const qint64 scan = qint64(AdifImport::Phase::Scan);
        const qint64 read = qint64(AdifImport::Phase::Read);
        // The buffer is cut to "<CALL:2>U1<eor> ... <CALL:2>U2<eor>" (46 bytes).
        const QList<QList<qint64>> expected{{scan, 15, 46}, {scan, 30, 46}, {scan, 46, 46},
                                            {read, 0, 3}, {read, 1, 3}, {read, 2, 3}, {read, 3, 3}};
        // Worked example: each record "<CALL:2>U1<eor>" is 15 bytes, so the scan reports 15, then
        // 30, then 46 after the newline and the last record. The trailing newline is not part of
        // the buffer. Reading then reports 0 to 3 out of the three markers.
        QCOMPARE(calls, expected);
        // Six responsiveness calls for these three records. A change to how often the importer
        // yields shows up here.
        QCOMPARE(responsive, 6);
        QVERIFY(suspendedDuringRead);
        // The import re-enables the table's controls when it ends.
        QVERIFY(!contacts.controlsDisabled());
        QCOMPARE(import.storedCount(), qint64(2));
    }

    void readIsOneTransactionCommittedOnError()
    {
        // What was stored before the error is committed: a second connection sees it
        // while the first is still open.
        const QString path = writeFile("<CALL:2>V1<eor><CALL:2>V2<eor><CALL:2>V3<QSO_DATE:1>x<eor>");
        LogCreation::createLogTable(newLog());
        Table contacts;
        openLog(contacts);
        AdifImport import;
        // V3's one-character date is invalid, so run throws ConvertError after V1 and V2 were
        // stored.
        QVERIFY_THROWS_EXCEPTION(ConvertError, import.run(contacts, path));
        QCOMPARE(import.storedCount(), qint64(2));
        Table other;
        openLog(other);
        // A second Table on the same file counts two rows while the first is still open, so the
        // stored rows are committed, not held in an open transaction.
        QCOMPARE(other.recordCount(), 2);
        QCOMPARE(contacts.state(), Table::State::Browse);
    }

    void missingFile()
    {
        const Outcome out = importFile(m_folder + QStringLiteral("no such file.adi"));
        // The message only has to begin with "File not found". The rest, such as the path, is left
        // free.
        QVERIFY2(out.error.startsWith(QLatin1String("File not found")), qPrintable(out.error));
        QCOMPARE(out.rows.size(), 0);
    }

    void binaryFile()
    {
        // One MiB of reproducible noise: the fixed seed 42 makes every run read the same bytes.
        QByteArray bytes(1 << 20, Qt::Uninitialized);
        QRandomGenerator rng(42);
        for (char &c : bytes)
            c = char(rng.bounded(256));
        // Sprinkle tag-like pieces so the walk has something to bite on.
        const QByteArray pieces[] = {"<CALL:3>", "<eor>", "<NAME:", "<", ">", "<TIME_ON>", "<EOH>"};
        // Pieces are written at offsets below size minus 16. The longest piece, "<TIME_ON>", is 9
        // bytes, so every piece fits.
        for (int i = 0; i < 5000; ++i) {
            const QByteArray &p = pieces[rng.bounded(int(std::size(pieces)))];
            bytes.replace(rng.bounded(bytes.size() - 16), p.size(), p);
        }
        // Noise must not raise an error or leave the table in an edit state. Records and markers
        // must agree, and at least one record must be stored.
        const Outcome out = importBytes(bytes);
        QCOMPARE(out.error, QString());
        QVERIFY(out.records > 0);
        QCOMPARE(out.records, out.markers);
        QCOMPARE(out.stored, qint64(out.rows.size()));
        QVERIFY(out.stored > 0);
        QCOMPARE(out.stateAfter, Table::State::Browse);
    }

    void hugeValue_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with its length") << true;
        QTest::newRow("without a length") << false;
    }

    void hugeValue()
    {
        QFETCH(bool, withLength);
        // 50 MiB of 'x', with a leading 'a' so the stored comment shows it was read from the
        // value's start.
        const qsizetype size = 50 * 1024 * 1024;
        QByteArray value(size, 'x');
        value[0] = 'a';
        QByteArray bytes = "<CALL:2>W1<COMMENT:" + (withLength ? QByteArray::number(size) : QByteArray()) + '>';
        bytes += value;
        // W2 puts the same huge value into an unknown tag, which must be skipped without storing
        // anything but the call.
        bytes += "<NAME:3>Ann<eor><CALL:2>W2<APP_BIG:" + QByteArray::number(size) + '>' + value + "<eor>";
        // Frees this 50 MiB copy before the import, since bytes already holds two copies of it.
        value = QByteArray();
        QElapsedTimer timer;
        timer.start();
        const Outcome out = importBytes(bytes);
        // A 20-second bound for over 100 MiB of input, to catch parsing that rescans the value.
        QVERIFY2(timer.elapsed() < 20000, "a huge value is read in one pass");
        QCOMPARE(out.error, QString());
        // The comment is cut to 100 characters, 'a' plus 99 'x', whether or not the tag gave a
        // length.
        compareRows(out.rows, QStringLiteral("Call=W1;Name=Ann;Comment=a") + QString(99, QLatin1Char('x')) + QStringLiteral("|Call=W2"));
    }

    void manyRecordsWithoutHeader()
    {
        const int count = 200000;
        QByteArray bytes;
        bytes.reserve(count * 70);
        for (int i = 0; i < count; ++i) {
            // One record per minute: i / 1440 picks the day and i % 1440 the minute, so every date
            // and time pair, and thus every key, is unique.
            const int day = i / 1440;
            const int minute = i % 1440;
            // Worked example: minute 61 gives 1 * 100 + 1 = 101, padded to "0101". The last
            // record, i = 199999, is day 138, minute 1279, time "2119".
            bytes += "<CALL:5>K1ABC<QSO_DATE:8>" + QDate(2000, 1, 1).addDays(day).toString(QStringLiteral("yyyyMMdd")).toLatin1()
                + "<TIME_ON:4>" + QByteArray::number(minute / 60 * 100 + minute % 60).rightJustified(4, '0') + "<EOR>\n";
        }
        QElapsedTimer timer;
        timer.start();
        // Only the first and last rows are read back, which keeps this case from building 200,000
        // row hashes.
        const Outcome out = importBytes(bytes, {}, false);
        qInfo("200,000 records imported in %lld ms", static_cast<long long>(timer.elapsed()));
        QCOMPARE(out.error, QString());
        QCOMPARE(out.records, qint64(count));
        QCOMPARE(out.stored, qint64(count));
        QCOMPARE(out.count, count);
        // The first record, i = 0, has time "0000", which is stored as "00:00".
        QCOMPARE(out.rows.first().value(QStringLiteral("Time_on")), QStringLiteral("00:00"));
        QCOMPARE(out.rows.last().value(QStringLiteral("Qso_date")),
                 QDate(2000, 1, 1).addDays((count - 1) / 1440).toString(Qt::ISODate));
        // Every record's call is K1ABC, so the parser's country lookup must still answer for the
        // last of them.
        QCOMPARE(out.rows.last().value(QStringLiteral("Country")), QStringLiteral("United States"));
    }

    void hostileInputTakesLinearTime_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("tail");
        // Each unit opens a tag whose '>' appears only at the very end. A parser that searches
        // ahead from every '<' would turn quadratic here.
        QTest::newRow("tags whose '>' lies beyond the next tag") << QByteArray("<A:") << QByteArray(">");
        QTest::newRow("end markers without '>'") << QByteArray("<EOR:") << QByteArray();
    }

    void hostileInputTakesLinearTime()
    {
        // Four times the input may take at most eight times as long; the best of a few
        // runs, since the machine is shared.
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, tail);
        LogCreation::createLogTable(newLog());
        Table contacts;
        openLog(contacts);
        // Times only setBuffer, preScan and read, leaving file reading out of the measurement. The
        // same open table is reused for every run.
        auto timeOnce = [&](const QByteArray &buffer) {
            AdifImport import;
            QElapsedTimer timer;
            timer.start();
            import.setBuffer(buffer);
            import.preScan();
            import.read(contacts);
            const qint64 elapsed = timer.nsecsElapsed();
            // Any stored contact returns -1. The inputs hold no record, and the check that follows
            // fails on it.
            return import.storedCount() != 0 || contacts.recordCount() != 0 ? qint64(-1) : elapsed;
        };
        // 2 << 20 is 2 MiB and 8 << 20 is 8 MiB, so the large input holds four times as many
        // units, plus the same tail.
        const QByteArray smallInput = unit.repeated((2 << 20) / unit.size()) + tail;
        const QByteArray largeInput = unit.repeated((8 << 20) / unit.size()) + tail;
        // The two sizes take turns, so a burst of load on the machine meets both alike.
        qint64 small = std::numeric_limits<qint64>::max();
        qint64 large = std::numeric_limits<qint64>::max();
        // Keeps the best time of up to seven rounds for each size. A round that already meets the
        // bound stops the loop early.
        for (int round = 0; round < 7; ++round) {
            const qint64 s = timeOnce(smallInput);
            const qint64 l = timeOnce(largeInput);
            QVERIFY(s >= 0 && l >= 0);
            small = std::min(small, s);
            large = std::min(large, l);
            if (large < 8 * small)
                break;
        }
        qInfo("2 MiB: %.1f ms, 8 MiB: %.1f ms", small / 1e6, large / 1e6);
        // A linear parser takes about four times as long on the large input and a quadratic one
        // about sixteen times, so eight times separates them with room for noise.
        QVERIFY2(large < 8 * small, "time grows faster than the input");
    }

    void logNameCleaning_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<bool>("usable");
        // '.', '/' and '\\' become blanks. Other characters are kept as typed.
        QTest::newRow("dots and slashes") << "My.Log/2020" << "My Log 2020" << true;
        QTest::newRow("backslash") << "a\\b" << "a b" << true;
        QTest::newRow("plain") << "Contest 2021" << "Contest 2021" << true;
        QTest::newRow("non-ASCII") << "Ärger" << "Ärger" << true;
        QTest::newRow("empty") << "" << "" << false;
        // Cleaning leaves two blanks, which logNameProblem rejects like the empty name.
        QTest::newRow("only dots") << ".." << "  " << false;
        // A colon, a question mark or a tab survive cleaning but make the name unusable.
        QTest::newRow("colon") << "a:b" << "a:b" << false;
        QTest::newRow("question mark") << "why?" << "why?" << false;
        QTest::newRow("tab") << "a\tb" << "a\tb" << false;
        // Names of the program's own tables and settings are refused whatever their case, as
        // "printque" shows.
        QTest::newRow("a table of the program") << "rbItem" << "rbItem" << false;
        QTest::newRow("another, other case") << "printque" << "printque" << false;
        QTest::newRow("the global settings") << "Kestrilo" << "Kestrilo" << false;
    }

    void logNameCleaning()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QFETCH(bool, usable);
        QCOMPARE(LogCreation::cleanLogName(typed), cleaned);
        // logNameProblem returns an empty text for a name it accepts.
        QCOMPARE(LogCreation::logNameProblem(cleaned).isEmpty(), usable);
    }

    void createLogFromAdif()
    {
        const QString adif = writeFile("<CALL:5>K1ABC<QSO_DATE:8>20200101<TIME_ON:4>1234<eor>");
        const QString ini = m_folder + QStringLiteral("Created.ini");
        QFile::remove(ini);
        // The settings file already holds a report name and an old description. The import must
        // overwrite the description and keep the report name.
        ProfileFile settings(ini);
        settings.writeString(QStringLiteral("Settings"), QStringLiteral("Report Name"), QStringLiteral("Card A"));
        settings.writeString(QStringLiteral("Settings"), QStringLiteral("Description"), QStringLiteral("old"));

        LogCreation::NewLog log = newLog(QStringLiteral("Created"));
        log.description = QStringLiteral("Field day");
        log.location = QStringLiteral("Hilltop");
        log.adifFile = adif;
        log.callUsed = QStringLiteral("dl0xyz");
        log.contestId = QStringLiteral("FD");
        Table contacts;
        int madeCurrent = 0;
        bool tableReady = true;
        AdifImport import;
        import.setCountryLookup(countryLookupOf(*m_parser));
        // The second pass runs the same creation over the log the first pass made.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass replaces the log: its contacts start again from nothing.
            LogCreation::createLogFromAdif(log, import, {}, [&] {
                ++madeCurrent;
                // The table and its settings exist when the log is made current.
                tableReady = tableReady && LogCreation::logTableExists(m_folder, QStringLiteral("Created"))
                    && QFile::exists(ini);
                openLog(contacts, QStringLiteral("Created"));
            });
            // One contact after each pass: the second import replaces the log instead of adding to
            // it.
            QCOMPARE(import.storedCount(), qint64(1));
            QCOMPARE(contacts.recordCount(), 1);
            // Closed so the next pass starts with no open handle on the log it replaces. The
            // callback reopens it.
            contacts.close();
        }
        QCOMPARE(madeCurrent, 2);
        QVERIFY(tableReady);
        // After creation, Log Name, Description, ADIF File and Location come from the NewLog.
        // Report Name keeps its earlier value.
        QCOMPARE(settings.readString(QStringLiteral("Settings"), QStringLiteral("Log Name")), QStringLiteral("Created"));
        QCOMPARE(settings.readString(QStringLiteral("Settings"), QStringLiteral("Description")), QStringLiteral("Field day"));
        QCOMPARE(settings.readString(QStringLiteral("Settings"), QStringLiteral("ADIF File")), adif);
        QCOMPARE(settings.readString(QStringLiteral("Settings"), QStringLiteral("Location")), QStringLiteral("Hilltop"));
        QCOMPARE(settings.readString(QStringLiteral("Settings"), QStringLiteral("Report Name")), QStringLiteral("Card A"));
        openLog(contacts, QStringLiteral("Created"));
        // The stored contact carries the contest id and the upper-cased call from the options.
        compareRows(rowsOf(contacts), QStringLiteral("Call=K1ABC;Contest_id=FD;CallUsed=DL0XYZ;Location=Hilltop"));
        // The created log table has two index definitions.
        QCOMPARE(contacts.indexDefs().size(), 2);
    }

    void createLogRefusesReservedName()
    {
        Table items;
        items.setDatabaseName(m_folder);
        // The program's own item table, opened only to record how many fields it has before the
        // attempt.
        items.setTableName(QStringLiteral("rbItem.DB"));
        items.open();
        const int before = items.fieldCount();
        items.close();
        // Differs from that table's name only in case, and must still be refused.
        LogCreation::NewLog log = newLog(QStringLiteral("RBITEM"));
        log.adifFile = writeFile("<CALL:2>X1<eor>");
        AdifImport import;
        bool called = false;
        // createLogFromAdif must throw StoreError before calling either callback.
        QVERIFY_THROWS_EXCEPTION(StoreError, LogCreation::createLogFromAdif(log, import, [&] { called = true; }, [&] {
            called = true;
        }));
        QVERIFY(!called);
        items.open();
        // The reserved table keeps its field count, and no settings file appears for the refused
        // name, so nothing was created or replaced.
        QCOMPARE(items.fieldCount(), before);
        QVERIFY(!QFile::exists(m_folder + QStringLiteral("RBITEM.ini")));
    }

    // A file that cannot be imported is refused before anything changes: an existing log
    // keeps its contacts and settings, and no log appears where there was none.
    void refusedFileChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("error");
        // Each kind of input with the text its error message must contain.
        const struct
        {
            const char *kind;
            const char *error;
        } kinds[] = {
            {"missing", "File not found"},
            {"folder", "is a folder, not an ADIF file"},
            {"pipe", "is a pipe (FIFO), not an ADIF file"},
            {"device", "is a device, not an ADIF file"},
            {"empty", "holds no ADIF record"},
            {"binary", "holds no ADIF record"},
            {"header only", "holds no ADIF record"},
            {"open log", "is a log or table of Kestrilo, not an ADIF file"},
            {"closed log", "is a log or table of Kestrilo, not an ADIF file"},
        };
        // Every kind runs twice, over an existing log and for a new one, which makes eighteen
        // rows.
        for (const auto &k : kinds)
            for (const bool existing : {false, true})
                QTest::addRow("%s, %s", k.kind, existing ? "over a log" : "new log")
                    << QString::fromLatin1(k.kind) << existing << QString::fromLatin1(k.error);
    }

    void refusedFileChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, existing);
        QFETCH(QString, error);
        // A folder of its own, so the final check for leftover ".import-*" entries sees only what
        // this case made.
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QString path = folder + QStringLiteral("input.adi");
        auto write = [&](const QByteArray &bytes) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (kind == QLatin1String("folder")) {
            // A folder with the input's name, so the path exists but is no file.
            QVERIFY(QDir(folder).mkdir(QStringLiteral("input.adi")));
        } else if (kind == QLatin1String("pipe")) {
            // mkfifo returns 0 on success. Opening a FIFO for reading can block until a writer
            // appears, so the import must refuse it by its type.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        } else if (kind == QLatin1String("empty")) {
            write(QByteArray());
        } else if (kind == QLatin1String("binary")) {
            QByteArray bytes(1 << 16, Qt::Uninitialized);
            QRandomGenerator rng(7);
            for (char &c : bytes)
                c = char(rng.bounded(256));
            // Turning every '<' into '>' leaves no tag, so the noise cannot hold an end-of-record
            // marker.
            bytes.replace('<', '>'); // no tag at all, so surely no end-of-record marker
            write(bytes);
        } else if (kind == QLatin1String("header only")) {
            write("Exported by a logger\n<ADIF_VER:5>3.1.4 <PROGRAMID:4>Test <EOH>\n");
        }
        // Another log chosen by mistake. Reading the one this program has open would drop
        // the locks that tell other programs it is in use.
        std::unique_ptr<Table> openLog;
        if (kind.endsWith(QLatin1String(" log"))) {
            // The input points at another contact table in the folder.
            path = folder + QStringLiteral("Other.db");
            openLog = std::make_unique<Table>();
            openLog->setDatabaseName(folder);
            openLog->setTableName(path);
            openLog->createTable(Layouts::contacts(), Layouts::contactIndexes());
            openLog->open();
            // For "closed log", the table is created, then closed again by dropping the object.
            if (kind == QLatin1String("closed log"))
                openLog.reset();
        }

        LogCreation::NewLog log;
        log.programFolder = folder;
        log.logName = QStringLiteral("Kept");
        log.description = QStringLiteral("new description");
        log.adifFile = path;
        if (existing) {
            // An existing log holds one contact, K1OLD, and an old description. Both must outlast
            // the refused import.
            LogCreation::createLogTable(log);
            Table old;
            old.setDatabaseName(folder);
            old.setTableName(QStringLiteral("Kept.db"));
            old.open();
            old.append();
            old.setText(QStringLiteral("Call"), QStringLiteral("K1OLD"));
            old.post();
            ProfileFile(folder + QStringLiteral("Kept.ini")).writeString(QStringLiteral("Settings"), QStringLiteral("Description"),
                                                                         QStringLiteral("old description"));
        }

        AdifImport import;
        bool changed = false;
        try {
            // Both callbacks set the flag. Neither may run when the file is refused.
            LogCreation::createLogFromAdif(log, import, [&] { changed = true; }, [&] { changed = true; });
            QFAIL("the file was imported");
        } catch (const FileError &e) {
            // The message must name the reason and the path of the refused file.
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
        QVERIFY(!changed);
        // The still-open table must keep its lock on the file after the import refused it.
        if (openLog)
            QVERIFY(holdsLock(path));
        // logExists must report the log only where one existed before.
        QCOMPARE(LogCreation::logExists(folder, QStringLiteral("Kept")), existing);
        if (existing) {
            Table old;
            old.setDatabaseName(folder);
            old.setTableName(QStringLiteral("Kept.db"));
            old.open();
            QCOMPARE(old.recordCount(), 1);
            QCOMPARE(old.text(QStringLiteral("Call")), QStringLiteral("K1OLD"));
            QCOMPARE(ProfileFile(folder + QStringLiteral("Kept.ini")).readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                     QStringLiteral("old description"));
        }
        // Hidden ".import-*" entries in the folder must not survive the refused import.
        QCOMPARE(QDir(folder).entryList(QStringList{QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden).size(), 0);
    }

    // A replacing import that fails on the way leaves the old log whole; one that ends
    // puts the new table in its place.
    void replacingImportTakesPlaceOnlyAtTheEnd()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        LogCreation::NewLog log;
        log.programFolder = folder;
        log.logName = QStringLiteral("Swap");
        log.adifFile = folder + QStringLiteral("in.adi");
        QFile f(log.adifFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<CALL:4>K1AA<QSO_DATE:8>20200101<TIME_ON:4>1200<eor><CALL:4>K1BB<QSO_DATE:8>20200101<TIME_ON:4>1201<eor>");
        f.close();
        // Counts contacts through a fresh Table each time, so it reads what is on disk, not what
        // an earlier handle holds.
        auto count = [&] {
            Table t;
            t.setDatabaseName(folder);
            t.setTableName(QStringLiteral("Swap.db"));
            t.open();
            return t.recordCount();
        };

        AdifImport first;
        // The first import creates "Swap" with the two contacts and no callbacks.
        LogCreation::createLogFromAdif(log, first, {}, {});
        QCOMPARE(count(), 2);

        // The store refuses the second contact's lookup: the error stops the import.
        AdifImport failing;
        int lookups = 0;
        // Answers the first lookup with nothing and throws on the second, so the import fails
        // after one contact was read.
        failing.setCountryLookup([&](const QString &) -> QString {
            if (++lookups > 1)
                throw StoreError(QStringLiteral("lookup refused"));
            return QString();
        });
        // If the failed import wrote settings, this description would appear in Swap.ini.
        log.description = QStringLiteral("not written");
        bool current = false;
        // A StoreError during reading leaves the old log current. The callback never runs, both
        // old contacts remain, the description stays unwritten, and no ".import-*" entry is left.
        QVERIFY_THROWS_EXCEPTION(StoreError, LogCreation::createLogFromAdif(log, failing, {}, [&] { current = true; }));
        QVERIFY(!current);
        QCOMPARE(count(), 2);
        QCOMPARE(ProfileFile(folder + QStringLiteral("Swap.ini")).readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                 QString());
        QCOMPARE(QDir(folder).entryList(QStringList{QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden).size(), 0);

        // An invalid date ends the reading: the contacts before it replace the old log.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // K1DD's date "2020x101" is invalid and stops the reading after K1CC.
        f.write("<CALL:4>K1CC<QSO_DATE:8>20200101<TIME_ON:4>1200<eor><CALL:4>K1DD<QSO_DATE:8>2020x101<eor>");
        f.close();
        AdifImport stopped;
        // Unlike the StoreError above, a ConvertError still puts the new table in place. The
        // callback runs, the log holds only K1CC, and the importer reports one stored contact.
        QVERIFY_THROWS_EXCEPTION(ConvertError, LogCreation::createLogFromAdif(log, stopped, {}, [&] { current = true; }));
        QVERIFY(current);
        QCOMPARE(count(), 1);
        QCOMPARE(stopped.storedCount(), qint64(1));
    }
};

// Runs the test object without creating a GUI application, so the cases need no display.
QTEST_GUILESS_MAIN(TestAdifImport)
#include "tst_adifimport.moc"

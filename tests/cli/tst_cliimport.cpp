/*
 * Checks the `import` command, which reads an ADIF file into a new or replaced contact log, and
 * how a later `logs` and `list` show the result. `initTestCase` prepares a program folder with the
 * country data from `KESTRILO_CTY_CSV` and writes one ADIF file whose name contains a space. It
 * holds three records, two of them for the same call, date and time. Qt runs the test slots in
 * declaration order on that one shared folder, so the logs made by earlier tests are still present
 * when `errors` runs. The `cli` helper prefixes every call with `--folder`, and `activeLog` reads
 * the active log straight from Kestrilo.ini so tests can check whether it changed.
 */
#include "storage/ProfileFile.h"
#include "tools/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

class TestCliImport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_adif;

    // A run that does not finish within a minute aborts the whole test program instead of letting
    // later checks read a half-finished folder.
    Run cli(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(KESTRILO_CLI), QStringList{QStringLiteral("--folder"), m_folder} + args);
        if (!p.waitForFinished(60000))
            qFatal("kestrilo-cli did not finish");
        // A crash yields -1, which no expected exit code matches.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QString activeLog() const
    {
        return ProfileFile(m_folder + QStringLiteral("Kestrilo.ini")).readString(QStringLiteral("Settings"), QStringLiteral("Active Log"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        setUpProgramFolder(m_folder, QStringLiteral(KESTRILO_CTY_CSV));
        // The space in the file name checks that a path is passed as one argument and stored
        // whole.
        m_adif = m_dir.path() + QStringLiteral("/in put.adi");
        QFile f(m_adif);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first two records share call, date and time and differ only in extra fields, so only
        // one of them is stored; calls are lower case, the band is lower case, and the comment
        // holds a tab and a backslash.
        f.write("<ADIF_VER:5>3.1.4 <EOH>\n"
                "<CALL:5>k1abc<QSO_DATE:8>20200101<TIME_ON:4>1234<BAND:3>20m<NAME:6>Jürgen<COMMENT:6>a\tb\\c <eor>\n"
                "<CALL:5>k1abc<QSO_DATE:8>20200101<TIME_ON:4>1234<eor>\n"
                "<CALL:6>DL1ABC<QSO_DATE:8>20200102<TIME_ON:6>080910<CONTEST_ID:5>CQ-WW<eor>\n");
    }

    void importListsAndActivates()
    {
        // Every optional setting is given here so each one can be found again in the list output
        // below.
        const Run run = cli({QStringLiteral("import"), m_adif, QStringLiteral("--log"), QStringLiteral("Field Day 2020"),
                             QStringLiteral("--description"), QStringLiteral("Field day"), QStringLiteral("--location"),
                             QStringLiteral("Hill"), QStringLiteral("--callsign-used"), QStringLiteral("dl0abc"),
                             QStringLiteral("--contest"), QStringLiteral("FD")});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // Three records read, two stored, because the repeated call, date and time is stored only
        // once.
        QCOMPARE(run.out, QStringLiteral("records 3 stored 2\n"));
        // A successful import makes the new log active, under its `.db` file name.
        QCOMPARE(activeLog(), QStringLiteral("Field Day 2020.db"));
        // The new log's own ini file records which ADIF file it came from, with the full path.
        QCOMPARE(ProfileFile(m_folder + QStringLiteral("Field Day 2020.ini")).readString(QStringLiteral("Settings"), QStringLiteral("ADIF File")),
                 m_adif);

        const Run logs = cli({QStringLiteral("logs")});
        QCOMPARE(logs.exitCode, 0);
        // The description and location given on the command line become the log's entries in the
        // `logs` output.
        QCOMPARE(logs.out, QStringLiteral("Field Day 2020\tField day\tHill\n"));

        const Run list = cli({QStringLiteral("list")});
        QCOMPARE(list.exitCode, 0);
        // Blank parts are skipped, so three lines are the header plus two contacts.
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QStringList header = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(header.size(), 46);
        // Finds a cell by header name, so the checks do not depend on column positions; `value`
        // gives an empty string for a missing column.
        auto cell = [&](int line, const char *field) { return lines[line].split(QLatin1Char('\t')).value(header.indexOf(QLatin1String(field))); };
        // Rows are in key order: DL1ABC sorts before K1ABC.
        QCOMPARE(cell(1, "Call"), QStringLiteral("DL1ABC"));
        // A six-digit ADIF time becomes hours, minutes and seconds separated by colons.
        QCOMPARE(cell(1, "Time_on"), QStringLiteral("08:09:10"));
        // A contest already in the record is kept; `--contest` does not override it without
        // `--force-contest`.
        QCOMPARE(cell(1, "Contest_id"), QStringLiteral("CQ-WW"));
        // The country is filled in from the country data set up in `initTestCase`.
        QCOMPARE(cell(1, "Country"), QStringLiteral("Fed. Rep. of Germany"));
        // Calls are stored in upper case.
        QCOMPARE(cell(2, "Call"), QStringLiteral("K1ABC"));
        QCOMPARE(cell(2, "Qso_date"), QStringLiteral("2020-01-01"));
        QCOMPARE(cell(2, "Band"), QStringLiteral("20M"));
        QCOMPARE(cell(2, "Name"), QStringLiteral("Jürgen"));
        // The tab and backslash from the ADIF comment are escaped as `\t` and `\\` in the
        // tab-separated list.
        QCOMPARE(cell(2, "Comment"), QStringLiteral("a\\tb\\\\c"));
        QCOMPARE(cell(2, "Country"), QStringLiteral("United States"));
        // A record without a contest takes the one given with `--contest`.
        QCOMPARE(cell(2, "Contest_id"), QStringLiteral("FD"));
        // The date as it appeared in the file is also kept unchanged.
        QCOMPARE(cell(2, "QSO_date_Raw"), QStringLiteral("20200101"));
        // The callsign used is stored in upper case, and the location is applied to every contact.
        QCOMPARE(cell(2, "CallUsed"), QStringLiteral("DL0ABC"));
        QCOMPARE(cell(2, "Location"), QStringLiteral("Hill"));
    }

    void existingLogNeedsReplace()
    {
        const QStringList args{QStringLiteral("import"), m_adif, QStringLiteral("--log"), QStringLiteral("Again")};
        QCOMPARE(cli(args).exitCode, 0);
        // Importing into a log that already exists is refused with exit code 1, and the message
        // points to `--replace`.
        const Run refused = cli(args);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.out, QString());
        QVERIFY2(refused.err.contains(QLatin1String("--replace")), qPrintable(refused.err));

        const Run replaced = cli(args + QStringList{QStringLiteral("--replace"), QStringLiteral("--force-contest"),
                                                    QStringLiteral("--contest"), QStringLiteral("X")});
        QCOMPARE(replaced.exitCode, 0);
        QCOMPARE(replaced.out, QStringLiteral("records 3 stored 2\n"));
        const Run list = cli({QStringLiteral("list"), QStringLiteral("--log"), QStringLiteral("Again")});
        QCOMPARE(list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 3); // replaced, not added to
        // With `--force-contest` both contacts get the contest X, including DL1ABC whose file gave
        // CQ-WW.
        QCOMPARE(list.out.count(QStringLiteral("\tX\t")), 2);
    }

    void invalidDateStopsKeepingStoredContacts()
    {
        const QString adif = m_dir.path() + QStringLiteral("/bad date.adi");
        QFile f(adif);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The third record has month 13; the records before it are valid, and so is the one after
        // it.
        f.write("<EOH>\n<CALL:5>K1ABC<QSO_DATE:8>20200101<TIME_ON:4>1234<eor>\n"
                "<CALL:5>W1AW<QSO_DATE:8>20200102<TIME_ON:4>0800<eor>\n"
                "<CALL:6>DL1ABC<QSO_DATE:8>20201301<TIME_ON:4>0900<eor>\n"
                "<CALL:5>G4XYZ<QSO_DATE:8>20200103<TIME_ON:4>1000<eor>\n");
        f.close();
        const Run run = cli({QStringLiteral("import"), adif, QStringLiteral("--log"), QStringLiteral("Bad")});
        QCOMPARE(run.exitCode, 1);
        // The message shows the bad date as month/day/year, taken from 20201301, and nothing goes
        // to standard output.
        QCOMPARE(run.err, QStringLiteral("'13/01/2020' is not a valid date\n"));
        QCOMPARE(run.out, QString());

        const Run list = cli({QStringLiteral("list"), QStringLiteral("--log"), QStringLiteral("Bad")});
        QCOMPARE(list.exitCode, 0);
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Header plus the two contacts read before the bad record: those stay stored, and G4XYZ
        // after it is never stored.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith(QLatin1String("K1ABC\t")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QLatin1String("W1AW\t")), qPrintable(lines[2]));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errStart");
        // A missing `--log`, a missing file argument or an unknown option exit with 2 and start
        // with the import usage text.
        QTest::newRow("no log name") << QStringList{QStringLiteral("import"), QStringLiteral("x.adi")} << 2 << "usage: kestrilo-cli import";
        QTest::newRow("no file") << QStringList{QStringLiteral("import"), QStringLiteral("--log"), QStringLiteral("A")} << 2
                                 << "usage: kestrilo-cli import";
        QTest::newRow("unknown option") << QStringList{QStringLiteral("import"), QStringLiteral("x.adi"), QStringLiteral("--log"),
                                                       QStringLiteral("A"), QStringLiteral("--force")}
                                        << 2 << "usage: kestrilo-cli import";
        // A file that does not exist is a run error with code 1.
        QTest::newRow("missing file") << QStringList{QStringLiteral("import"), QStringLiteral("/no/such.adi"), QStringLiteral("--log"),
                                                     QStringLiteral("Missing")}
                                      << 1 << "File not found";
        // A name the log name box would change is refused, not silently turned into another.
        for (const char *name : {"a/b", "../x", ".hidden", "back\\slash", "dotted.name", " lead"})
            QTest::addRow("log name '%s'", name) << QStringList{QStringLiteral("import"), m_adif, QStringLiteral("--log"), QString::fromUtf8(name)}
                                                 << 1 << QStringLiteral("'%1' cannot be a log name: a log name holds letters, digits").arg(QString::fromUtf8(name));
        // A log name that matches one of the program's own table names is refused, even before the
        // file is opened.
        QTest::newRow("a program table's name") << QStringList{QStringLiteral("import"), QStringLiteral("x.adi"), QStringLiteral("--log"),
                                                               QStringLiteral("Options")}
                                                << 1 << "'Options' is the name of one of the program's own files";
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, errStart);
        // Errors must not change which log is active, so the value is taken before the run.
        const QString before = activeLog();
        const Run run = cli(args);
        QCOMPARE(run.exitCode, exitCode);
        // The expected text must be at the start of standard error, not just somewhere in it.
        QVERIFY2(run.err.startsWith(errStart), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(activeLog(), before);
        // Nothing was created: no log, no stray file of a cleaned name.
        const QStringList logs = QDir(m_folder).entryList(QStringList{QStringLiteral("*.db"), QStringLiteral("*.ini")}, QDir::Files);
        for (const QString &f : logs)
            QVERIFY2(!f.startsWith(QLatin1String("a b")) && !f.startsWith(QLatin1String("   x")) && !f.startsWith(QLatin1String("Missing")),
                     qPrintable(f));
    }
};

QTEST_GUILESS_MAIN(TestCliImport)
#include "tst_cliimport.moc"

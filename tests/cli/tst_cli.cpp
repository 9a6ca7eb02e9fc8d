/*
 * Runs the built command-line program as a child process against throwaway program folders and
 * checks the `init`, `logs` and `list` commands and the error and usage cases. The
 * anonymous-namespace `cli` helper starts the program, feeds optional standard input, waits, and
 * returns the exit code with both output streams decoded as UTF-8. Each test builds its folder
 * with `TestFolder`, writes the settings or log files a command reads, then compares the exact
 * text the program prints. Exit code 0 means success, 1 a failure while doing the work, and 2 a
 * usage error, and every error case expects nothing on standard output.
 */
#include "TestFolder.h"

#include "storage/Layouts.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// Result of one program run; the code stays -1 unless the process exited normally.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// The program path comes from the `KESTRILO_CLI` macro; closing the write channel after the input
// lets a command reading standard input see end of file even when the input is empty.
Run cli(const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.start(QStringLiteral(KESTRILO_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    // A crash reports -1 instead of a leftover exit code, so it can never match an expected 0, 1
    // or 2.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initCreatesWhatIsMissingAndNeverOverwrites();
    void logsListsTheFolder();
    void listWritesTsv();
    void errorsAndUsage_data();
    void errorsAndUsage();
};

void TestCli::initCreatesWhatIsMissingAndNeverOverwrites()
{
    // With `false` the folder starts without the program's tables, so the first `init` must report
    // every fixed table as created.
    TestFolder folder(false);
    Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("init")});
    QCOMPARE(r.code, 0);
    for (const Layouts::FixedTable &t : Layouts::fixedTables())
        QVERIFY2(r.out.contains(QStringLiteral("created ") + t.fileName), qPrintable(t.fileName));
    QVERIFY(r.out.contains(QLatin1String("created band.txt")));
    // The prefix table comes with the binary form the program loads it through.
    QVERIFY(r.out.contains(QLatin1String("created prefix.lst")));
    QVERIFY(r.out.contains(QLatin1String("created prefix.bin")));
    // The second run must leave the hand-written band table alone and must not report it, while
    // the deleted rbJoin.DB is the only file reported as created.
    folder.write(QStringLiteral("band.txt"), "20M\r\n");
    QFile::remove(folder.file(QStringLiteral("rbJoin.DB")));
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("init")});
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QLatin1String("created rbJoin.DB")));
    QVERIFY(!r.out.contains(QLatin1String("band.txt")));
    // Neither prefix file is mentioned, because both already exist and the table has not changed.
    QVERIFY(!r.out.contains(QLatin1String("prefix")));
    QCOMPARE(folder.read(QStringLiteral("band.txt")), QByteArray("20M\r\n"));

    // A table edited by hand keeps the edit; only its binary form is made anew.
    const QByteArray table = folder.read(QStringLiteral("prefix.lst")) + "0100|1|2|Hand Made||||||||||XX9\n";
    folder.write(QStringLiteral("prefix.lst"), table);
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("init")});
    QCOMPARE(r.code, 0);
    // The whole output is exactly one line, so no other file is touched on this run.
    QCOMPARE(r.out, QStringLiteral("created prefix.bin\n"));
    QCOMPARE(folder.read(QStringLiteral("prefix.lst")), table);
}

void TestCli::logsListsTheFolder()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {}, QStringLiteral("Home\tstation"));
    folder.write(QStringLiteral("Home.ini"), "[Settings]\r\nDescription=Home\\station\r\nLocation=FN31\r\n");
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    const Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("logs")});
    QCOMPARE(r.code, 0);
    // Columns are log name, description and location, tab-separated; the backslash in the
    // Description is printed doubled, so a literal backslash can be told apart from an escape
    // sequence.
    QCOMPARE(r.out, QStringLiteral("Home\tHome\\\\station\tFN31\n"));
}

void TestCli::listWritesTsv()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("K1ABC")},
                                               {QStringLiteral("Qso_date"), QStringLiteral("2020-01-02")},
                                               {QStringLiteral("Time_on"), QStringLiteral("12:00")},
                                               {QStringLiteral("Name"), QStringLiteral("Zoë")},
                                               {QStringLiteral("Address"), QStringLiteral("1 Main St\r\nTown\tX")}},
                                              {{QStringLiteral("Call"), QStringLiteral("A1A")}, {QStringLiteral("Time_on"), QStringLiteral("0900")}}});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    const Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // Four parts, because the trailing newline leaves an empty last element after the header and
    // the two rows.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), Layouts::contactFieldNames().join(QLatin1Char('\t')));
    const QStringList a = lines.at(1).split(QLatin1Char('\t'));
    // One cell per contact field, matching the header's 46 names.
    QCOMPARE(a.size(), 46);
    // Rows come out in key order, so A1A sorts before K1ABC even though it was created second.
    QCOMPARE(a.at(0), QStringLiteral("A1A"));
    QCOMPARE(a.at(1), QString()); // a blank date is an empty cell
    const QStringList k = lines.at(2).split(QLatin1Char('\t'));
    QCOMPARE(k.at(1), QStringLiteral("2020-01-02"));
    // Carriage return, line feed and tab in a value are written as `\r`, `\n` and `\t`, so each
    // contact stays on one line and in its own column.
    QCOMPARE(k.at(3), QStringLiteral("1 Main St\\r\\nTown\\tX"));
    // Column 18 is Name; non-ASCII text comes through unchanged as UTF-8.
    QCOMPARE(k.at(18), QStringLiteral("Zoë"));
    // Naming the log with `--log` gives the same output as using the active log from Kestrilo.ini.
    QCOMPARE(cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("list"), QStringLiteral("--log"), QStringLiteral("Home")}).out, r.out);
}

void TestCli::errorsAndUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("err");
    // Usage errors exit with 2 and print the usage text; an unknown option prints the usage line
    // of the command it was given to.
    QTest::newRow("no command") << QStringList{} << 2 << QStringLiteral("usage: kestrilo-cli");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")} << 2 << QStringLiteral("usage: kestrilo-cli");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("logs"), QStringLiteral("--x")} << 2 << QStringLiteral("usage: kestrilo-cli logs");
    // Errors found while doing the work exit with 1 and print the program's message on standard
    // error.
    QTest::newRow("log without table") << QStringList{QStringLiteral("list"), QStringLiteral("--log"), QStringLiteral("Nope")} << 1
                                       << QStringLiteral("Table does not exist");
    QTest::newRow("no active log") << QStringList{QStringLiteral("list")} << 1 << QStringLiteral("No log is active");
}

void TestCli::errorsAndUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, err);
    TestFolder folder;
    // Every row runs against a fresh folder, so "no active log" holds because no Kestrilo.ini has
    // been written.
    const Run r = cli(QStringList{QStringLiteral("--folder"), folder.path()} + args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"

/*
 * Checks kestrilo-cli where a user's data is at stake. Imports of unusable files and imports that
 * fail on a full disk must leave the old log, the active log and the folder unchanged. The full
 * disk comes from an RLIMIT_FSIZE set only in the child, or, as root, from a small tmpfs. LogLock
 * and Table stand in for a running program that holds a log, and the CLI must refuse to replace
 * it. The helpers build synthetic ADIF text with contacts() and read state back through list,
 * Kestrilo.ini and the folder's entries, so each test can compare before and after.
 */
#include "TestFolder.h"

#include "storage/LogLock.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// kestrilo-cli where a user's data is at stake: files that cannot be imported, a full
// disk, two programs on one log, outputs that are not regular files.
namespace {

// Like the print tests' result, but rawOut keeps the undecoded bytes so that ADIF output can be
// counted byte for byte.
struct Run
{
    int code = -1;
    QString out;
    QString err;
    QByteArray rawOut;
};

// Runs the command; with a file-size limit (bytes) the command meets a full disk.
Run cli(const QString &folder, const QStringList &args, qint64 fileSizeLimit = -1)
{
    QProcess p;
    // The default of -1 leaves the child's limits untouched.
    if (fileSizeLimit >= 0) {
        // The modifier runs in the child after fork and before exec, so only the CLI gets the
        // limit, not the test process.
        p.setChildProcessModifier([fileSizeLimit] {
            // Past the limit a write fails as on a full disk instead of killing the process.
            ::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limits are set to the same value, so the child cannot raise the soft
            // limit past it.
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    p.start(QStringLiteral(KESTRILO_CLI), QStringList{QStringLiteral("--folder"), folder} + args);
    // A hang past 120 s stops the whole test run instead of failing one case.
    if (!p.waitForFinished(120000))
        qFatal("kestrilo-cli did not finish");
    Run r;
    // A killed or crashed child gives -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.rawOut = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.rawOut);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Builds an ADIF header and count records. Each call is the prefix plus a five-digit index; month
// and day cycle within 1 to 12 and 1 to 28, so every 2021 date exists. For example, i = 13 with
// "K1" gives K100013, 20210214, time 0013 and "Operator 013".
QByteArray contacts(int count, const char *prefix)
{
    QByteArray bytes = "<ADIF_VER:5>3.1.4<EOH>\n";
    for (int i = 0; i < count; ++i)
        bytes += QStringLiteral("<CALL:7>%1%2<QSO_DATE:8>2021%3%4<TIME_ON:4>%5<BAND:3>20M<MODE:3>SSB<NAME:12>Operator %6<EOR>\n")
                     .arg(QLatin1String(prefix))
                     .arg(i, 5, 10, QLatin1Char('0'))
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(i % 2400, 4, 10, QLatin1Char('0'))
                     .arg(i % 1000, 3, 10, QLatin1Char('0'))
                     .toLatin1();
    return bytes;
}

// Counts the lines of list output minus the header. A failed list returns -1, so it never equals
// an expected count.
int listedContacts(const QString &folder, const QString &log)
{
    const Run r = cli(folder, {QStringLiteral("list"), QStringLiteral("--log"), log});
    if (r.code != 0)
        return -1;
    return int(r.out.count(QLatin1Char('\n'))) - 1;
}

// The active log lives in Kestrilo.ini under Settings. Tests compare it before and after a refused
// run.
QString activeLog(const QString &folder)
{
    return ProfileFile(folder + QStringLiteral("Kestrilo.ini")).readString(QStringLiteral("Settings"), QStringLiteral("Active Log"));
}

// Names starting with ".import-" are hidden, so QDir::Hidden is needed to see them. Every test
// expects none to be left.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList(QStringList{QStringLiteral(".import-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class TestCliSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void fullDiskImportReportsAndKeepsTheOldLog_data();
    void fullDiskImportReportsAndKeepsTheOldLog();
    void fullDiskReadersStillWork();
    void logOpenInARunningProgramIsNotReplaced();
    void logBeingReplacedIsRefusedToWriters();
    void killedImportLeavesTheOldLog();
    void helpAndMissingFolder();
    void exportIntoPipeAndStdout();
};

// Each failure kind runs twice: as a new log and as --replace of an existing one.
void TestCliSafety::refusedFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("error");
    const struct
    {
        const char *kind;
        const char *error;
    } kinds[] = {
        {"missing", "File not found"},
        {"folder", "is a folder, not an ADIF file"},
        {"pipe", "is a pipe (FIFO), not an ADIF file"},
        {"device", "/dev/null is a device, not an ADIF file"},
        {"empty", "holds no ADIF record"},
        {"binary", "holds no ADIF record"},
        {"header only", "holds no ADIF record"},
    };
    // Seven kinds times two modes give 14 rows.
    for (const auto &k : kinds)
        for (const bool existing : {false, true})
            QTest::addRow("%s, %s", k.kind, existing ? "--replace of a log" : "new log")
                << QString::fromLatin1(k.kind) << existing << QString::fromLatin1(k.error);
}

void TestCliSafety::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, existing);
    QFETCH(QString, error);
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("old.adi"), contacts(3, "K1"));
    // Importing into "Other" first gives the folder a log, so there is an active log whose value
    // must survive the refused import.
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("old.adi")), QStringLiteral("--log"), QStringLiteral("Other")}).code, 0);
    if (existing) {
        // In the replace case, jtdx exists with three contacts and the description "Kept", and
        // both must survive.
        QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("old.adi")), QStringLiteral("--log"), QStringLiteral("jtdx"),
                         QStringLiteral("--description"), QStringLiteral("Kept")})
                     .code,
                 0);
    }
    const QString active = activeLog(f);

    // For "missing" nothing is created at this path; for "device" the path is replaced below.
    QString path = folder.file(QStringLiteral("in.adi"));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(f).mkdir(QStringLiteral("in.adi")));
    } else if (kind == QLatin1String("pipe")) {
        // Nothing ever writes into this FIFO, so the case can only pass if the CLI reports it
        // without waiting for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/null");
    } else if (kind == QLatin1String("empty")) {
        folder.write(QStringLiteral("in.adi"), QByteArray());
    } else if (kind == QLatin1String("binary")) {
        // 64 KiB from a fixed seed, so the bytes are the same on every run.
        QByteArray bytes(1 << 16, Qt::Uninitialized);
        QRandomGenerator rng(11);
        for (char &c : bytes)
            c = char(rng.bounded(256));
        // Turning every '<' into '>' means no ADIF tag can start, so the data can hold no record.
        bytes.replace('<', '>');
        folder.write(QStringLiteral("in.adi"), bytes);
    } else if (kind == QLatin1String("header only")) {
        // A valid header followed by no record.
        folder.write(QStringLiteral("in.adi"), "<ADIF_VER:5>3.1.4 <PROGRAMID:6>Logger <EOH>\r\n");
    }

    QStringList args{QStringLiteral("import"), path, QStringLiteral("--log"), QStringLiteral("jtdx"),
                     QStringLiteral("--description"), QStringLiteral("New")};
    if (existing)
        args << QStringLiteral("--replace");
    const Run r = cli(f, args);
    // Exit 1 with nothing on stdout, and the message has to name both the reason and the path.
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(error), qPrintable(r.err));
    QVERIFY2(r.err.contains(path), qPrintable(r.err));

    QCOMPARE(activeLog(f), active);
    // The log files exist only when they existed before, so a refused new log leaves no files
    // behind.
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("jtdx.db"))), existing);
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("jtdx.ini"))), existing);
    if (existing) {
        QCOMPARE(listedContacts(f, QStringLiteral("jtdx")), 3);
        QCOMPARE(ProfileFile(folder.file(QStringLiteral("jtdx.ini"))).readString(QStringLiteral("Settings"), QStringLiteral("Description")),
                 QStringLiteral("Kept"));
    }
    // No temporary import entry may survive a refused import.
    QCOMPARE(leftovers(f), QStringList());
}

void TestCliSafety::fullDiskImportReportsAndKeepsTheOldLog_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new log") << false;
    QTest::newRow("--replace of a log") << true;
}

// Imports 20000 contacts under a file-size limit, first as a new log and then as a replacement for
// a 40-contact log.
void TestCliSafety::fullDiskImportReportsAndKeepsTheOldLog()
{
    QFETCH(bool, existing);
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("old.adi"), contacts(40, "G4"));
    folder.write(QStringLiteral("big.adi"), contacts(20000, "W1"));
    if (existing)
        QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("old.adi")), QStringLiteral("--log"), QStringLiteral("big")}).code, 0);
    const QString active = activeLog(f);

    QStringList args{QStringLiteral("import"), folder.file(QStringLiteral("big.adi")), QStringLiteral("--log"), QStringLiteral("big")};
    if (existing)
        args << QStringLiteral("--replace");
    // 512 * 1024 bytes caps every file the child writes. The earlier 40-contact import ran with no
    // cap.
    const Run r = cli(f, args, 512 * 1024);
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString()); // no "records R stored S" for contacts never written
    QVERIFY2(r.err.startsWith(QLatin1String("The disk is full")), qPrintable(r.err));

    QCOMPARE(activeLog(f), active);
    QCOMPARE(QFile::exists(folder.file(QStringLiteral("big.db"))), existing); // no empty log blocks the name
    if (existing)
        QCOMPARE(listedContacts(f, QStringLiteral("big")), 40);
    // The failed import leaves no temporary entry behind.
    QCOMPARE(leftovers(f), QStringList());

    // With room again the same import goes through.
    const Run again = cli(f, args);
    QCOMPARE(again.err, QString());
    QCOMPARE(again.out, QStringLiteral("records 20000 stored 20000\n"));
    QCOMPARE(listedContacts(f, QStringLiteral("big")), 20000);
}

// A real full file system, where a reader must still work and writers must report it.
void TestCliSafety::fullDiskReadersStillWork()
{
    // A truly full file system: a small tmpfs, which only root may mount.
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root; the file-size limit cases cover the writes");
    QTemporaryDir mountPoint;
    const QByteArray point = QFile::encodeName(mountPoint.path());
    // Mounts a 2 MB tmpfs on the temporary directory; if that fails the test is skipped.
    if (::mount("tmpfs", point.constData(), "tmpfs", 0, "size=2m") != 0)
        QSKIP("this system does not let the test mount a tmpfs");
    // Declared after mountPoint, so the lazy unmount runs before the directory is removed.
    const auto unmount = qScopeGuard([&] { ::umount2(point.constData(), MNT_DETACH); });
    const QString f = mountPoint.path() + QLatin1Char('/');
    QCOMPARE(cli(f, {QStringLiteral("init")}).code, 0);
    TestFolder source;
    source.write(QStringLiteral("log.adi"), contacts(50, "DL"));
    QCOMPARE(cli(f, {QStringLiteral("import"), source.file(QStringLiteral("log.adi")), QStringLiteral("--log"), QStringLiteral("jtdx")}).code, 0);
    QCOMPARE(cli(f, {QStringLiteral("list"), QStringLiteral("--log"), QStringLiteral("jtdx")}).code, 0);

    // Fill the disk to the last block.
    {
        QFile fill(f + QStringLiteral("fill"));
        // Unbuffered, so each write reaches the file system and the loop sees the first short or
        // failed write.
        QVERIFY(fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // The loop stops once a write returns less than 4096 bytes or -1. The file is kept, so the
        // disk stays full.
        while (fill.write(block) == block.size()) {
        }
    }
    QCOMPARE(listedContacts(f, QStringLiteral("jtdx")), 50);
    // Output to /dev/stdout goes into the pipe rather than the full disk, so the export succeeds
    // with all 50 records.
    const Run toStdout = cli(f, {QStringLiteral("export"), QStringLiteral("--log"), QStringLiteral("jtdx"), QStringLiteral("--output"),
                                 QStringLiteral("/dev/stdout")});
    QCOMPARE(toStdout.code, 0);
    QCOMPARE(toStdout.rawOut.count("<EOR>"), 50);
    // Without --output the export fails on the full file system with exit 1.
    const Run toDisk = cli(f, {QStringLiteral("export"), QStringLiteral("--log"), QStringLiteral("jtdx")});
    QCOMPARE(toDisk.code, 1);
    QVERIFY2(toDisk.err.contains(QLatin1String("The disk is full")), qPrintable(toDisk.err));
    // A replacing import is refused, and the 50 contacts remain.
    const Run import = cli(f, {QStringLiteral("import"), source.file(QStringLiteral("log.adi")), QStringLiteral("--log"), QStringLiteral("jtdx"),
                               QStringLiteral("--replace")});
    QCOMPARE(import.code, 1);
    QVERIFY2(import.err.contains(QLatin1String("The disk is full")), qPrintable(import.err));
    QCOMPARE(listedContacts(f, QStringLiteral("jtdx")), 50);
}

// A Write lock plus an open Table on Home.db hold the log the way a running program would.
void TestCliSafety::logOpenInARunningProgramIsNotReplaced()
{
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("a.adi"), contacts(5, "K1"));
    folder.write(QStringLiteral("b.adi"), contacts(7, "K2"));
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("a.adi")), QStringLiteral("--log"), QStringLiteral("Home")}).code, 0);

    {
        // The running program holds its open log so (this test stands in for it).
        const LogLock running(f, QStringLiteral("Home"), LogLock::Mode::Write);
        Table open;
        open.setDatabaseName(f);
        open.setTableName(QStringLiteral("Home.db"));
        open.open();
        // The name is given as "home", so the refused replace shows that the lock matches the log
        // regardless of this case difference.
        const Run r = cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("b.adi")), QStringLiteral("--log"), QStringLiteral("home"),
                              QStringLiteral("--replace")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("The log is in use by another program")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Readers and the program's own writes go on meanwhile.
        QCOMPARE(listedContacts(f, QStringLiteral("Home")), 5);
        // The holder's own insert goes through while the CLI is refused, and list sees the count
        // go from 5 to 6.
        open.append();
        open.setText(QStringLiteral("Call"), QStringLiteral("N0NEW"));
        open.post();
        QCOMPARE(listedContacts(f, QStringLiteral("Home")), 6);
    }
    // Once the scope has released the lock and the table, the same replace succeeds with b.adi's 7
    // contacts.
    const Run replaced = cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("b.adi")), QStringLiteral("--log"), QStringLiteral("Home"),
                                 QStringLiteral("--replace")});
    QCOMPARE(replaced.err, QString());
    QCOMPARE(listedContacts(f, QStringLiteral("Home")), 7);
}

void TestCliSafety::logBeingReplacedIsRefusedToWriters()
{
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("a.adi"), contacts(5, "K1"));
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("a.adi")), QStringLiteral("--log"), QStringLiteral("Home")}).code, 0);
    // The test holds a Replace lock on Home for the rest of the function.
    LogLock replacing(f, QStringLiteral("Home"), LogLock::Mode::Replace);
    // A second replacing import and any writer are refused; a reader sees the old log.
    for (const QString &name : {QStringLiteral("Home"), QStringLiteral("HOME")}) {
        const Run r = cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("a.adi")), QStringLiteral("--log"), name,
                              QStringLiteral("--replace")});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QLatin1String("The log is in use by another program")), qPrintable(r.err));
    }
    // A Write lock cannot be taken while a Replace lock is held; the attempt throws StoreError.
    QVERIFY_THROWS_EXCEPTION(StoreError, LogLock(f, QStringLiteral("Home"), LogLock::Mode::Write));
    QCOMPARE(listedContacts(f, QStringLiteral("Home")), 5);
    // A new log of another name is not held up.
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("a.adi")), QStringLiteral("--log"), QStringLiteral("Away")}).code, 0);

    // The swap waits for readers to finish, and refuses when they stay.
    {
        const LogLock reader(f, QStringLiteral("Home"), LogLock::Mode::Read);
        // With a Read lock held, lockForSwap throws StoreError.
        QVERIFY_THROWS_EXCEPTION(StoreError, replacing.lockForSwap(100));
    }
    // After the reader's scope has ended, the same call returns normally.
    replacing.lockForSwap(100);
}

// The 99999-contact file keeps calls at seven characters (W1 plus up to 99998).
void TestCliSafety::killedImportLeavesTheOldLog()
{
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("old.adi"), contacts(25, "G4"));
    folder.write(QStringLiteral("big.adi"), contacts(99999, "W1"));
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("old.adi")), QStringLiteral("--log"), QStringLiteral("jtdx")}).code, 0);
    // Killed at a few moments of its run: the old log stays whole every time.
    for (const int afterMs : {50, 300, 800}) {
        QProcess p;
        p.start(QStringLiteral(KESTRILO_CLI), {QStringLiteral("--folder"), f, QStringLiteral("import"), folder.file(QStringLiteral("big.adi")),
                                               QStringLiteral("--log"), QStringLiteral("jtdx"), QStringLiteral("--replace")});
        QVERIFY(p.waitForStarted());
        QTest::qWait(afterMs);
        if (p.state() != QProcess::Running)
            continue; // done before the kill: nothing to see at this moment
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(30000));
        // After each kill, list still sees the 25 original contacts.
        QCOMPARE(listedContacts(f, QStringLiteral("jtdx")), 25);
    }
    // The next import of the log clears what the killed ones left.
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("old.adi")), QStringLiteral("--log"), QStringLiteral("jtdx"),
                     QStringLiteral("--replace")})
                 .code,
             0);
    // The successful replace has removed every temporary entry the killed runs left.
    QCOMPARE(leftovers(f), QStringList());
}

void TestCliSafety::helpAndMissingFolder()
{
    // Both forms must exit 0, list each command on its own line indented by two spaces, and print
    // nothing on stderr.
    for (const char *help : {"--help", "-h"}) {
        QProcess p;
        p.start(QStringLiteral(KESTRILO_CLI), {QString::fromLatin1(help)});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *command : {"init", "logs", "list [--log NAME]", "import FILE --log NAME", "export [--log NAME]", "parse"})
            QVERIFY2(out.contains(QLatin1String("\n  ") + QLatin1String(command)), command);
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }
    TestFolder folder;
    // A folder that does not exist exits 1, with the reason on stderr and nothing on stdout.
    const Run r = cli(folder.file(QStringLiteral("no such folder")), {QStringLiteral("logs")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(QLatin1String("does not exist")), qPrintable(r.err));
    // An empty folder has no logs, and says so with empty output.
    QCOMPARE(cli(folder.path(), {QStringLiteral("logs")}).code, 0);
}

// Export to /dev/stdout, to a FIFO and over an existing regular file, from a folder whose only log
// is "Home" with 9 contacts.
void TestCliSafety::exportIntoPipeAndStdout()
{
    TestFolder folder;
    const QString f = folder.path();
    folder.write(QStringLiteral("a.adi"), contacts(9, "K1"));
    QCOMPARE(cli(f, {QStringLiteral("import"), folder.file(QStringLiteral("a.adi")), QStringLiteral("--log"), QStringLiteral("Home")}).code, 0);

    // Standard output: the ADIF alone, the summary on stderr.
    const Run out = cli(f, {QStringLiteral("export"), QStringLiteral("--output"), QStringLiteral("/dev/stdout")});
    QCOMPARE(out.code, 0);
    QCOMPARE(out.rawOut.count("<EOR>"), 9);
    // Only whitespace may follow the last <EOR>, so no summary landed on stdout. On failure the
    // last 40 bytes are shown.
    QVERIFY2(out.rawOut.mid(out.rawOut.lastIndexOf("<EOR>") + 5).trimmed().isEmpty(), out.rawOut.right(40).constData());
    QCOMPARE(out.err, QStringLiteral("records 9 file /dev/stdout\n"));

    // A FIFO is written into and stays a FIFO.
    const QString fifo = folder.file(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // cat is started first, so the FIFO has a reader to drain what the export writes.
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    QVERIFY(reader.waitForStarted());
    const Run piped = cli(f, {QStringLiteral("export"), QStringLiteral("--output"), fifo});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(piped.code, 0);
    // When the output is not stdout, the summary goes to stdout.
    QCOMPARE(piped.out, QStringLiteral("records 9 file %1\n").arg(fifo));
    QCOMPARE(reader.readAllStandardOutput().count("<EOR>"), 9);
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // The path is still a FIFO afterwards, so the export wrote into it instead of putting a
    // regular file in its place.
    QVERIFY(S_ISFIFO(st.st_mode));

    // A regular file is still replaced whole.
    folder.write(QStringLiteral("out.adi"), QByteArray(100000, 'x'));
    QCOMPARE(cli(f, {QStringLiteral("export"), QStringLiteral("--output"), folder.file(QStringLiteral("out.adi"))}).code, 0);
    const QByteArray written = folder.read(QStringLiteral("out.adi"));
    QCOMPARE(written.count("<EOR>"), 9);
    QVERIFY(!written.contains("xxx"));
}

QTEST_GUILESS_MAIN(TestCliSafety)
#include "tst_clisafety.moc"

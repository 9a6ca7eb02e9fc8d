#include "TestFolder.h"

#include "storage/Layouts.h"
#include "storage/LogLock.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(LogLock::Mode)

// Locks between programs on one log, and what the store says when the disk is full.
class TestLogLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modesMeet_data();
    void modesMeet();
    void locksGoWithTheirHolder();
    void bulkWalkReportsAFailedCommit();
};

void TestLogLock::modesMeet_data()
{
    QTest::addColumn<LogLock::Mode>("held");
    QTest::addColumn<LogLock::Mode>("wanted");
    QTest::addColumn<bool>("granted");
    using M = LogLock::Mode;
    QTest::newRow("reader beside reader") << M::Read << M::Read << true;
    QTest::newRow("writer beside reader") << M::Read << M::Write << true;
    QTest::newRow("replacing beside a reader (its swap waits)") << M::Read << M::Replace << true;
    QTest::newRow("reader beside writer") << M::Write << M::Read << true;
    QTest::newRow("writer beside writer") << M::Write << M::Write << true;
    QTest::newRow("replacing a log open for writing") << M::Write << M::Replace << false;
    QTest::newRow("reader of a log being replaced") << M::Replace << M::Read << true;
    QTest::newRow("writer of a log being replaced") << M::Replace << M::Write << false;
    QTest::newRow("two replacing") << M::Replace << M::Replace << false;
}

void TestLogLock::modesMeet()
{
    QFETCH(LogLock::Mode, held);
    QFETCH(LogLock::Mode, wanted);
    QFETCH(bool, granted);
    TestFolder folder(false);
    const LogLock first(folder.path(), QStringLiteral("Home"), held);
    // The locks are the kernel's per open file, so a second one here meets the first as
    // another program's would; letter case names the same log.
    try {
        const LogLock second(folder.path(), QStringLiteral("HOME"), wanted);
        QVERIFY(granted);
    } catch (const StoreError &e) {
        QVERIFY2(!granted, qPrintable(e.message()));
        QVERIFY2(e.message().startsWith(QLatin1String("The log is in use by another program")), qPrintable(e.message()));
    }
    // Another log is never held up.
    const LogLock other(folder.path(), QStringLiteral("Away"), LogLock::Mode::Replace);
}

void TestLogLock::locksGoWithTheirHolder()
{
    TestFolder folder(false);
    {
        LogLock replacing(folder.path(), QStringLiteral("Home"), LogLock::Mode::Replace);
        QVERIFY_THROWS_EXCEPTION(StoreError, LogLock(folder.path(), QStringLiteral("Home"), LogLock::Mode::Write));
        replacing.release();
        const LogLock writer(folder.path(), QStringLiteral("Home"), LogLock::Mode::Write);
    }
    // A killed holder leaves nothing locked.
    const pid_t child = ::fork();
    if (child == 0) {
        const LogLock held(folder.path(), QStringLiteral("Home"), LogLock::Mode::Replace);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    const LogLock writer(folder.path(), QStringLiteral("Home"), LogLock::Mode::Replace);
}

void TestLogLock::bulkWalkReportsAFailedCommit()
{
    TestFolder folder(false);
    {
        Table t;
        t.setDatabaseName(folder.path());
        t.setTableName(QStringLiteral("Big.db"));
        t.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    // A child meets a full disk: a file-size limit, with the signal that would kill it
    // ignored, so the writes fail as on a full disk.
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 2; // the walk went through
        try {
            Table t;
            t.setDatabaseName(folder.path());
            t.setTableName(QStringLiteral("Big.db"));
            t.setFieldDefs(Layouts::contactFieldObjects());
            t.open();
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // The walk's rows stay in the cache until its commit, which the disk refuses.
            bulkWalk(t, [&] {
                for (int i = 0; i < 5000; ++i) {
                    t.append();
                    t.setText(QStringLiteral("Call"), QStringLiteral("K%1").arg(i));
                    t.setText(QStringLiteral("Comment"), QString(200, QLatin1Char('c')));
                    t.post();
                }
            });
        } catch (const StoreError &e) {
            code = e.message().startsWith(QLatin1String("The disk is full")) ? 0 : 3;
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // 2: a failed commit was taken for success
    Table t;
    t.setDatabaseName(folder.path());
    t.setTableName(QStringLiteral("Big.db"));
    t.open();
    QCOMPARE(t.recordCount(), 0);
}

QTEST_GUILESS_MAIN(TestLogLock)
#include "tst_loglock.moc"

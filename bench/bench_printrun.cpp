// A card run over 100,000 marked contacts answered Yes (queue fill and recording, no PDF)
// against the plain SQL of the same work on copies of the same files: ATTACH the log to
// the queue, one INSERT INTO PrintQue ... SELECT of the marked contacts, one UPDATE
// recording them. Both leave the same queue rows and contact states (checked).
// BENCH_RUNS sets the number of runs (default 3).

#include "bench/BenchSupport.h"
#include "qsl/PrintRuns.h"
#include "report/DefaultTemplates.h"
#include "report/TemplateStore.h"
#include "storage/Layouts.h"
#include "storage/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Contacts = 100000;
const int Runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;
const QDate today(2025, 6, 1);

// The master files: a log whose contacts are all marked, the fixed tables and the default
// templates. Every run works on fresh copies.
void makeMaster(const QString &folder)
{
    for (const Layouts::FixedTable &t : Layouts::fixedTables()) {
        Table table(t.fileName);
        table.setDatabaseName(folder);
        table.createTable(t.fields, t.indexes);
    }
    TemplateStore::installDefaults(folder);
    {
        Table create;
        create.setDatabaseName(folder);
        create.setTableName(QStringLiteral("Log.db"));
        create.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("Log.db")).toUtf8().constData(), &db);
    const QByteArray sql = QByteArrayLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ") + QByteArray::number(Contacts) +
        QByteArrayLiteral(") INSERT INTO Log (Call, Qso_date, Time_on, Band, Freq, Mode, Rst_rcvd, Rst_sent, Country, Qslmsg, "
                          "Name, PrintQSL, Qsl_Via) "
                          "SELECT (CASE i % 4 WHEN 0 THEN 'K' WHEN 1 THEN 'DL' WHEN 2 THEN 'G' ELSE 'JA' END) "
                          "  || (i % 10) || char(65 + (i / 10) % 26, 65 + (i / 260) % 26, 65 + (i / 6760) % 26), "
                          "  date('2000-01-01', '+' || (i % 7000) || ' days'), printf('%02d:%02d', i % 24, i % 60), "
                          "  '20M', '14.025', 'CW', '579', '599', 'Germany', 'TNX', 'Op', 'Y', 'Direct' FROM n");
    execSql(db, "BEGIN");
    execSql(db, sql);
    execSql(db, "COMMIT");
    sqlite3_close(db);
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + f);
        QFile::copy(from + f, to + f);
    }
}

std::vector<double> fillSeconds;

double ours(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    Table contacts, queue, items;
    contacts.setDatabaseName(folder);
    contacts.setTableName(QStringLiteral("Log.db"));
    contacts.setFieldDefs(Layouts::contactFieldObjects());
    contacts.open();
    queue.setDatabaseName(folder);
    queue.setTableName(QStringLiteral("PrintQue.DB"));
    queue.openExclusive();
    items.setDatabaseName(folder);
    items.setTableName(QStringLiteral("rbItem.DB"));
    items.open();
    PrintRuns::CardRunHooks hooks;
    hooks.printedCorrectly = [] { return true; };
    int shown = 0;
    hooks.progress = [&](int, int) { ++shown; }; // the window repaints a bar here
    // The preview comes between the queue fill and the recording.
    hooks.preview = [&](const ReportTemplate &) { fillSeconds.push_back(timer.elapsed() / 1000.0); };
    const PrintRuns::CardRunResult r = PrintRuns::cardRun(contacts, queue, items, DefaultTemplates::cardName(), hooks, today);
    if (r.queued != Contacts || r.sent != Contacts)
        qFatal("run queued %d sent %d", r.queued, r.sent);
    return timer.elapsed() / 1000.0;
}

double plainSql(const QString &folder)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("PrintQue.DB")).toUtf8().constData(), &db);
    execSql(db, "PRAGMA journal_mode=WAL");
    const QByteArray attach = "ATTACH DATABASE '" + (folder + QLatin1String("Log.db")).toUtf8() + "' AS log";
    execSql(db, attach);
    execSql(db, "BEGIN");
    execSql(db, "DELETE FROM PrintQue");
    // The queue's date is the machine's short date; strftime stands in for it here.
    execSql(db, "INSERT INTO PrintQue (Call, Qso_date, Time_on, Band, Freq, Mode, Rst_rcvd, Rst_sent, Country, Qslmsg) "
             "SELECT Call, strftime('%d %m %Y', Qso_date), Time_on, Band, Freq, Mode, Rst_rcvd, Rst_sent, Country, Qslmsg "
             "FROM log.Log WHERE PrintQSL = 'Y' ORDER BY Call, Qso_date, Time_on");
    execSql(db, "COMMIT");
    execSql(db, "BEGIN");
    execSql(db, "UPDATE log.Log SET Qslsdate = '2025-06-01', Qsl_sent = 'Y', PrintQSL = 'N' WHERE PrintQSL = 'Y'");
    execSql(db, "COMMIT");
    sqlite3_close(db);
    return timer.elapsed() / 1000.0;
}

// Rows of the queue and the contacts' QSL states, to show both did the same work.
QByteArray digest(const QString &folder)
{
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("PrintQue.DB")).toUtf8().constData(), &db);
    const QByteArray attach = "ATTACH DATABASE '" + (folder + QLatin1String("Log.db")).toUtf8() + "' AS log";
    execSql(db, attach);
    QByteArray out;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM PrintQue), (SELECT group_concat(Call, ',') FROM "
                           "(SELECT Call FROM PrintQue ORDER BY rowid LIMIT 20)), "
                           "(SELECT count(*) FROM log.Log WHERE PrintQSL = 'N' AND Qsl_sent = 'Y' AND Qslsdate = '2025-06-01')",
                       -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW)
        for (int c = 0; c < 3; ++c)
            out += QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, c))) + '|';
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString master = dir.path() + QStringLiteral("/master/");
    QDir().mkpath(master);
    makeMaster(master);
    std::vector<double> a, b;
    QByteArray digestOurs, digestPlain;
    for (int run = 0; run < Runs; ++run) {
        const QString x = dir.path() + QStringLiteral("/ours/"), y = dir.path() + QStringLiteral("/plain/");
        copyFolder(master, x);
        copyFolder(master, y);
        a.push_back(ours(x));
        b.push_back(plainSql(y));
        digestOurs = digest(x);
        digestPlain = digest(y);
    }
    const bool same = digestOurs == digestPlain;
    std::printf("card run, %d marked contacts answered Yes: run %.2f s (queue fill %.2f s), plain SQL %.2f s, "
                "ratio %.2fx (limit 3x; medians of %d)  %s\n",
                Contacts, median(a), median(fillSeconds), median(b), median(a) / median(b), Runs,
                same ? "same result" : "RESULTS DIFFER");
    if (!same)
        std::printf("  ours:  %s\n  plain: %s\n", digestOurs.constData(), digestPlain.constData());
    return same ? 0 : 1;
}

// The main list and the marking walks on a 200,000-contact log (--count N for another
// size), each against plain SQLite doing the same work in the same run.

#include "bench/BenchSupport.h"
#include "qsl/QslMarking.h"
#include "storage/Layouts.h"
#include "storage/Table.h"
#include "widgets/ContactGrids.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

int contactCount = 200000;
int runs = 5;
constexpr int visibleRows = 30;

void fill(sqlite3 *db, int count)
{
    // Calls of eight prefixes, a permutation spreading dates so that the call order and
    // the date order differ.
    const QByteArray sql = QByteArrayLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ") + QByteArray::number(count) +
        QByteArrayLiteral("), p(i, k) AS (SELECT i, (i * 7919) % ") + QByteArray::number(count) + QByteArrayLiteral(" FROM n) "
        "INSERT INTO Log (Call, Qso_date, Time_on, Band, Freq, Mode, Name, QSO_date_Raw, Rst_rcvd, Rst_sent, Country) "
        "SELECT (CASE i % 8 WHEN 0 THEN 'K' WHEN 1 THEN 'W' WHEN 2 THEN 'DL' WHEN 3 THEN 'G' "
        "  WHEN 4 THEN 'JA' WHEN 5 THEN 'VK' WHEN 6 THEN 'N' ELSE 'EA' END) "
        "  || ((i / 8) % 10) || char(65 + (i / 80) % 26, 65 + (i / 2080) % 26, 65 + (i / 54080) % 26), "
        "  date('1995-01-01', '+' || (k / 96) || ' days'), printf('%02d:%02d', (k % 96) / 4, (k % 4) * 15), "
        "  '20M', '14.025', 'CW', 'Operator ' || i, "
        "  strftime('%Y%m%d', date('1995-01-01', '+' || (k / 96) || ' days')), '599', '579', 'United States' "
        "FROM p");
    execSql(db, "BEGIN");
    execSql(db, sql);
    execSql(db, "COMMIT");
}

// The walk a baseline list would do: the ordered ids of the restriction, in memory.
std::vector<qint64> baselineIds(sqlite3 *db, const QByteArray &order, const QString &text)
{
    QByteArray sql = "SELECT rowid FROM Log";
    if (!text.isEmpty())
        sql += " WHERE instr(Call, ?1) > 0";
    sql += " ORDER BY " + order;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const QByteArray utf8 = text.toUtf8();
    if (!text.isEmpty())
        sqlite3_bind_text(stmt, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    std::vector<qint64> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return ids;
}

// The process's resident memory.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Reads what the list shows: the visible rows through the grid model.
int readVisible(DBGridModel &model)
{
    int chars = 0;
    const int rows = std::min(visibleRows, model.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += int(model.data(model.index(r, c)).toString().size());
    return chars;
}

struct Figure
{
    const char *name;
    double ours;
    double baseline;
    double ratioLimit;
    double absoluteLimit; // ms, 0 for none
};

bool report(const Figure &f)
{
    const double ratio = f.baseline > 0 ? f.ours / f.baseline : 0;
    const bool ok = ratio <= f.ratioLimit && (f.absoluteLimit <= 0 || f.ours < f.absoluteLimit);
    std::printf("%-48s ours %9.2f ms  baseline %9.2f ms  ratio %5.2f  (limit %.0fx", f.name, f.ours, f.baseline,
                ratio, f.ratioLimit);
    if (f.absoluteLimit > 0)
        std::printf(", < %.0f ms", f.absoluteLimit);
    std::printf(")  %s\n", ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // --count N, --runs N, --only search|order|markall|walk|shown|selection (for profiling one part)
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--count"))
            contactCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }
    const auto wanted = [&](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    QTemporaryDir dir;

    Table log;
    log.setDatabaseName(dir.path());
    log.setTableName(QStringLiteral("Log"));
    log.createTable(Layouts::contacts(), Layouts::contactIndexes());
    {
        sqlite3 *db = nullptr;
        sqlite3_open((dir.path() + QStringLiteral("/Log.db")).toUtf8().constData(), &db);
        fill(db, contactCount);
        sqlite3_close(db);
    }
    log.setFieldDefs(Layouts::contactFieldObjects());
    log.open();
    // The baseline works on its own connection to the same file, with the page cache the
    // store gives its bulk walks.
    sqlite3 *db = nullptr;
    sqlite3_open((dir.path() + QStringLiteral("/Log.db")).toUtf8().constData(), &db);
    execSql(db, "PRAGMA cache_size=-32768");
    std::printf("log of %d contacts, %d runs each, medians\n", log.recordCount(), runs);

    DataSource source(&log);
    DBGridModel model(&source);
    model.setColumns(ContactGrids::mainListColumns());
    bool allOk = true;

    // ---- Search box: one re-filter per keystroke, typing and deleting.
    const QStringList keystrokes = {"D", "DL", "DL1", "DL1A", "DL1", "DL", "D", "", "K", "K7", "K", ""};
    const QByteArray keyOrder = "Call, Qso_date, Time_on, rowid";
    if (wanted("search")) {
        // The list's search compares in capitals; the baseline is the plain restriction.
        // The first keystroke on the log reads the search's copy of the walk; the
        // others re-filter it.
        const double residentBefore = residentMb();
        const double first = timeMs([&] {
            log.setContainsFilter(QStringLiteral("Call"), keystrokes.front(), Qt::CaseSensitive);
            readVisible(model);
        });
        const double residentAfter = residentMb();
        const double firstBase = timeMs([&] { (void)baselineIds(db, keyOrder, keystrokes.front()); });
        log.setContainsFilter(QStringLiteral("Call"), QString());
        std::printf("%-48s ours %9.2f ms  baseline %9.2f ms\n", "first keystroke on the log", first, firstBase);
        std::printf("%-48s ours %9.1f MB\n", "  resident memory it added", residentAfter - residentBefore);
        // Every keystroke within one frame (16 ms), the slowest of a run within 25 ms.
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            std::vector<double> ours, base, worst, worstBase;
            for (int r = 0; r < runs; ++r) {
                double maxOurs = 0;
                double maxBase = 0;
                for (const QString &text : keystrokes) {
                    const double t = timeMs([&] {
                        log.setContainsFilter(QStringLiteral("Call"), text, cs);
                        readVisible(model);
                    });
                    ours.push_back(t);
                    maxOurs = std::max(maxOurs, t);
                    base.push_back(timeMs([&] { (void)baselineIds(db, keyOrder, text); }));
                    maxBase = std::max(maxBase, base.back());
                }
                worst.push_back(maxOurs);
                worstBase.push_back(maxBase);
            }
            allOk &= report({cs == Qt::CaseSensitive ? "search re-filter, per keystroke"
                                                     : "search re-filter in capitals, per keystroke",
                             median(ours), median(base), 2, 16});
            allOk &= report({"  slowest keystroke of a run (median)", median(worst), median(worstBase), 2, 25});
        }
        log.setContainsFilter(QStringLiteral("Call"), QString());
    }

    // ---- Order selector: to "DateTime" and back, each a re-sort of the whole log.
    if (wanted("order")) {
        std::vector<double> toDate, toKey, baseDate, baseKey;
        for (int r = 0; r < runs; ++r) {
            toDate.push_back(timeMs([&] {
                log.setIndexName(QStringLiteral("DateTime"));
                readVisible(model);
            }));
            baseDate.push_back(timeMs([&] { (void)baselineIds(db, "Qso_date, Time_on, rowid", QString()); }));
            toKey.push_back(timeMs([&] {
                log.setIndexName(QString());
                readVisible(model);
            }));
            baseKey.push_back(timeMs([&] { (void)baselineIds(db, keyOrder, QString()); }));
        }
        allOk &= report({"order change to DateTime", median(toDate), median(baseDate), 2, 300});
        allOk &= report({"order change back to the key", median(toKey), median(baseKey), 2, 300});
    }

    // ---- Mark All Contacts against one UPDATE of PrintQSL; every run starts unmarked.
    if (wanted("markall")) {
        std::vector<double> ours, base;
        for (int r = 0; r < runs; ++r) {
            execSql(db, "UPDATE Log SET PrintQSL = ''");
            log.refresh();
            ours.push_back(timeMs([&] { QslMarking::markAll(log); }));
            execSql(db, "UPDATE Log SET PrintQSL = ''");
            base.push_back(timeMs([&] { execSql(db, "UPDATE Log SET PrintQSL = 'Y'"); }));
        }
        allOk &= report({"Mark All Contacts", median(ours), median(base), 3, 0});

        // Where a record-by-record walk's time goes: plain SQLite doing only its reads, or
        // only its writes, one statement per record in the walk's order.
        std::vector<qint64> ids = baselineIds(db, keyOrder, QString());
        const auto perRecord = [&](const char *sql, int columns) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
            execSql(db, "BEGIN");
            qint64 bytes = 0;
            for (const qint64 id : ids) {
                sqlite3_bind_int64(stmt, 1, id);
                sqlite3_step(stmt);
                for (int c = 0; c < columns; ++c)
                    bytes += sqlite3_column_bytes(stmt, c);
                sqlite3_reset(stmt);
            }
            execSql(db, "COMMIT");
            sqlite3_finalize(stmt);
            return bytes;
        };
        std::vector<double> reads, writes;
        for (int r = 0; r < runs; ++r) {
            reads.push_back(timeMs([&] { perRecord("SELECT * FROM Log WHERE rowid = ?", 46); }));
            writes.push_back(timeMs([&] { perRecord(r % 2 ? "UPDATE Log SET PrintQSL = 'Y' WHERE rowid = ?"
                                                          : "UPDATE Log SET PrintQSL = '' WHERE rowid = ?", 0); }));
        }
        std::printf("%-48s sql  %9.2f ms  ratio to the UPDATE %5.2f\n", "  per-record SELECT of all fields, walk order",
                    median(reads), median(reads) / median(base));
        std::printf("%-48s sql  %9.2f ms  ratio to the UPDATE %5.2f\n", "  per-record UPDATE of PrintQSL, walk order",
                    median(writes), median(writes) / median(base));
    }

    // ---- An edit-and-post walk of one column against one UPDATE of it, one transaction.
    if (wanted("walk")) {
        std::vector<double> ours, base;
        for (int r = 0; r < runs; ++r) {
            const QString value = QStringLiteral("walk %1").arg(r);
            log.refresh();
            ours.push_back(timeMs([&] {
                BulkTransaction transaction(log);
                Field comment = log.fieldByName(QStringLiteral("Comment"));
                for (log.first(); !log.eof(); log.next()) {
                    log.edit();
                    comment.setAsString(value);
                    log.post();
                }
                transaction.commit();
            }));
            const QByteArray sql = "UPDATE Log SET Comment = 'base " + QByteArray::number(r) + "'";
            base.push_back(timeMs([&] {
                execSql(db, "BEGIN");
                execSql(db, sql);
                execSql(db, "COMMIT");
            }));
        }
        allOk &= report({"edit-and-post walk", median(ours), median(base), 3, 0});
    }

    // ---- What the user waits for with the list shown: the grid follows the walk.
    if (wanted("shown")) {
        DBGrid grid;
        grid.setDataSource(&source);
        grid.setColumns(ContactGrids::mainListColumns());
        grid.resize(840, 480);
        grid.show();
        QCoreApplication::processEvents();
        std::vector<double> ours;
        for (int r = 0; r < runs; ++r) {
            execSql(db, "UPDATE Log SET PrintQSL = ''");
            log.refresh();
            QCoreApplication::processEvents();
            ours.push_back(timeMs([&] {
                QslMarking::markAll(log);
                QCoreApplication::processEvents();
            }));
        }
        std::printf("%-48s ours %9.2f ms\n", "Mark All Contacts with the list shown", median(ours));
    }

    // ---- F4 on a big selection: every fifth contact, each gone to by its bookmark.
    if (wanted("selection")) {
        QList<Table::Bookmark> selected;
        for (int r = 0; r < log.recordCount(); r += 5)
            selected << log.rowBookmark(r);
        std::vector<double> ours;
        for (int r = 0; r < runs; ++r)
            ours.push_back(timeMs([&] { QslMarking::toggleMarkOfTargets(log, selected); }));
        std::printf("%-48s ours %9.2f ms  (%lld contacts)\n", "toggle of a selection", median(ours),
                    static_cast<long long>(selected.size()));
    }

    sqlite3_close(db);
    std::printf("%s\n", allOk ? "all figures within their limits" : "some figures MISSED their limits");
    return allOk ? 0 : 1;
}

// ADIF export of a 200,000-contact log against a baseline that reads the same rows with
// one SELECT and formats the same 42 tags with plain appends into a buffer written out
// every megabyte. Both write the same bytes (checked), so the ratio is the cost of the
// table walk, the record and the writer over the least work that yields this file.
// BENCH_RUNS sets the number of runs (default 5), BENCH_CONTACTS the log's size; with
// BENCH_KEEP=DIR the log is made there as the log "Bench" and kept, for timing the CLI.

#include "adif/LogExport.h"
#include "storage/Layouts.h"
#include "storage/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Contacts = qEnvironmentVariableIntValue("BENCH_CONTACTS") > 0 ? qEnvironmentVariableIntValue("BENCH_CONTACTS") : 200000;
const int Runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
const QDateTime writtenAt(QDate(2015, 7, 31), QTime(14, 5, 9), Qt::UTC);

// The log is filled with plain INSERTs: the set-up is not what is measured.
void createLog(const QString &folder)
{
    {
        Table create;
        create.setDatabaseName(folder);
        create.setTableName(QStringLiteral("Bench.db"));
        create.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("Bench.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const char *columns[] = {"Call", "Qso_date", "Time_on", "Band", "Mode", "Freq", "Rst_sent",
                             "Rst_rcvd", "Country", "Name", "Qth", "Qsl_sent", "Qslsdate",
                             "Qsl_Via", "Comment", "Address"};
    const int n = int(std::size(columns));
    QByteArray sql = "INSERT INTO \"Bench\" (";
    for (int c = 0; c < n; ++c)
        sql += QByteArray(c ? ",\"" : "\"") + columns[c] + '"';
    sql += ") VALUES (" + QByteArray("?,").repeated(n - 1) + "?)";
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    const char *bands[] = {"160M", "80M", "40M", "20M", "15M", "10M"};
    const char *modes[] = {"SSB", "CW", "FT8", "RTTY"};
    for (int i = 0; i < Contacts; ++i) {
        const QStringList values{
            QStringLiteral("K%1ABC").arg(i),
            QDate(2000, 1, 1).addDays(i % 7000).toString(Qt::ISODate),
            QStringLiteral("%1:%2:%3").arg(i % 24, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))
                .arg(i % 59, 2, 10, QLatin1Char('0')),
            QLatin1String(bands[i % 6]), QLatin1String(modes[i % 4]), QStringLiteral("14.%1").arg(i % 350),
            QStringLiteral("59"), QStringLiteral("57"), QStringLiteral("United States"),
            i % 3 ? QStringLiteral("Bob") : QString::fromUtf8("J\u00f6rg"), QStringLiteral("Newington"),
            QStringLiteral("Y"), QStringLiteral("2015-08-02"), QStringLiteral("Bureau"),
            i % 4 ? QString() : QStringLiteral("Nice contact, good signal"),
            i % 5 ? QString() : QStringLiteral("225 Main St\r\nNewington, CT 06111"),
        };
        for (int c = 0; c < n; ++c) {
            if (values[c].isNull()) {
                sqlite3_bind_null(insert, c + 1);
            } else {
                const QByteArray utf8 = values[c].toUtf8();
                sqlite3_bind_text(insert, c + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// ---- baseline: one SELECT, plain appends ----

struct Column
{
    const char *column;
    const char *tag;
    char drop; // character dropped from the value ('-' of dates, ':' of times), or 0
};

// In the writer's order: the texts, then the memos.
const Column textColumns[] = {
    {"Age", "AGE", 0}, {"Arrl_sect", "ARRL_SECT", 0}, {"Band", "BAND", 0}, {"Call", "CALL", 0},
    {"Comment", "COMMENT", 0}, {"Cont", "CONT", 0}, {"Contest_id", "CONTEST_ID", 0},
    {"Country", "COUNTRY", 0}, {"Cqz", "CQZ", 0}, {"Dxcc", "DXCC", 0}, {"Freq", "FREQ", 0},
    {"Gridsquare", "GRIDSQUARE", 0}, {"Iota", "IOTA", 0}, {"Ituz", "ITUZ", 0}, {"Mode", "MODE", 0},
    {"Name", "NAME", 0}, {"Operator", "OPERATOR", 0}, {"Pfx", "PFX", 0}, {"Prop_mode", "PROP_MODE", 0},
    {"Qslrdate", "QSLRDATE", '-'}, {"Qslsdate", "QSLSDATE", '-'}, {"Qsl_rcvd", "QSL_RCVD", 0},
    {"Qsl_sent", "QSL_SENT", 0}, {"Qsl_Via", "QSL_VIA", 0}, {"Qso_date", "QSO_DATE", '-'},
    {"Qth", "QTH", 0}, {"Rst_rcvd", "RST_RCVD", 0}, {"Rst_sent", "RST_SENT", 0},
    {"Rx_pwr", "RX_PWR", 0}, {"Sat_mode", "SAT_MODE", 0}, {"Sat_name", "SAT_NAME", 0},
    {"Srx", "SRX", 0}, {"State", "STATE", 0}, {"Stx", "STX", 0}, {"Ten_ten", "TEN_TEN", 0},
    {"Time_off", "TIME_OFF", 0}, {"Time_on", "TIME_ON", ':'}, {"Tx_pwr", "TX_PWR", 0},
    {"Ve_prov", "VE_PROV", 0},
};
const Column memoColumns[] = {{"Address", "ADDRESS", 0}, {"Notes", "NOTES", 0}, {"Qslmsg", "QSLMSG", 0}};

qint64 baseline(const QString &folder, const QString &outFile)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3 *db = nullptr;
    sqlite3_open_v2((folder + QLatin1String("Bench.db")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QByteArray sql = "SELECT ";
    for (const Column &c : textColumns)
        sql += QByteArray("\"") + c.column + "\",";
    for (const Column &c : memoColumns)
        sql += QByteArray("\"") + c.column + "\",";
    sql.chop(1);
    sql += " FROM \"Bench\" ORDER BY \"Call\",\"Qso_date\",\"Time_on\"";
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);

    // Written out a megabyte at a time, as the writer does, so both pay the same I/O.
    QFile file(outFile);
    file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QByteArray out;
    qsizetype lastLine = 0;
    auto newLine = [&] {
        out += "\r\n";
        lastLine = out.size();
    };
    for (const QString &line : LogExport::headerLines(writtenAt)) {
        newLine();
        out += line.toUtf8();
    }
    out += "\r\n\r\n<EOH>\r\n\r\n";
    lastLine = out.size();

    QByteArray tag;
    const int nText = int(std::size(textColumns));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < nText; ++i) {
            const char *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            int n = sqlite3_column_bytes(stmt, i);
            QByteArray value(v ? v : "", n);
            if (textColumns[i].drop)
                value.replace(textColumns[i].drop, "");
            tag = "<";
            tag += textColumns[i].tag;
            tag += ':';
            tag += QByteArray::number(value.size());
            tag += '>';
            tag += value;
            if (out.size() - lastLine + tag.size() > 200)
                newLine();
            out += tag;
        }
        for (int m = 0; m < 3; ++m) {
            const char *v = reinterpret_cast<const char *>(sqlite3_column_text(stmt, nText + m));
            QByteArray memo(v ? v : "", sqlite3_column_bytes(stmt, nText + m));
            memo.replace("\r\n", "\n");
            memo.replace('\r', '\n');
            QList<QByteArray> lines = memo.split('\n');
            if (memo.isEmpty() || memo.endsWith('\n'))
                lines.removeLast();
            qsizetype length = 0;
            for (const QByteArray &l : lines)
                length += l.size() + 2;
            newLine();
            out += QByteArray("<") + memoColumns[m].tag + ':' + QByteArray::number(length) + '>';
            for (const QByteArray &l : lines) {
                newLine();
                out += l;
            }
        }
        out += "\r\n<EOR>\r\n\r\n";
        lastLine = out.size();
        if (lastLine >= (1 << 20)) {
            file.write(out);
            out.truncate(0);
            lastLine = 0;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    out += "\r\n";
    file.write(out);
    file.close();
    return timer.nsecsElapsed();
}

qint64 exportLog(const QString &folder, const QString &outFile, int *records)
{
    QElapsedTimer timer;
    timer.start();
    Table log;
    log.setDatabaseName(folder);
    log.setTableName(QStringLiteral("Bench.db"));
    log.setFieldDefs(Layouts::contactFieldObjects());
    log.open();
    AdifExport writer;
    LogExport exporter(writer);
    exporter.setWrittenAt(writtenAt);
    *records = exporter.run(log, outFile);
    return timer.nsecsElapsed();
}

double median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return double(v[v.size() / 2]) / 1e6;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("BENCH_KEEP");
    const QString folder = (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/');

    QElapsedTimer setup;
    setup.start();
    createLog(folder);
    std::printf("log of %d contacts created in %.0f ms\n", Contacts, double(setup.elapsed()));

    std::vector<qint64> exportTimes, baselineTimes;
    int records = 0;
    for (int run = 0; run < Runs; ++run) {
        baselineTimes.push_back(baseline(folder, folder + QLatin1String("baseline.adi")));
        exportTimes.push_back(exportLog(folder, folder + QLatin1String("export.adi"), &records));
    }
    const QByteArray exported = fileBytes(folder + QLatin1String("export.adi"));
    const QByteArray base = fileBytes(folder + QLatin1String("baseline.adi"));
    const bool same = exported == base;
    if (!same) {
        qsizetype at = 0;
        while (at < exported.size() && at < base.size() && exported[at] == base[at])
            ++at;
        std::printf("files differ at byte %lld:\n export:   %s\n baseline: %s\n", qlonglong(at),
                    exported.mid(std::max<qsizetype>(0, at - 60), 120).toPercentEncoding(" <>:").constData(),
                    base.mid(std::max<qsizetype>(0, at - 60), 120).toPercentEncoding(" <>:").constData());
    }

    const double e = median(exportTimes);
    const double b = median(baselineTimes);
    std::printf("export:   %d contacts, %.1f MB, median %.0f ms of %d runs\n", records,
                double(exported.size()) / 1e6, e, Runs);
    std::printf("baseline: one SELECT + plain appends, median %.0f ms of %d runs\n", b, Runs);
    std::printf("same bytes: %s\n", same ? "yes" : "NO");
    std::printf("ratio export/baseline: %.2f (must be within 2.00)\n", e / b);
    return same && records == Contacts ? 0 : 1;
}

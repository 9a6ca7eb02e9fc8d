// ADIF export of a 200,000-contact log against a floor that reads the same rows with one
// SELECT and writes the same 42 tags with memcpy appends into one buffer written out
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
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The floor's output: one buffer of plain memcpy appends, written out a megabyte at a
// time as the writer does, so both pay the same I/O.
class Out
{
public:
    explicit Out(int fd) : m_fd(fd), m_buf(Chunk * 2) {}
    // Room for size more bytes.
    char *room(size_t size)
    {
        if (m_n + size > m_buf.size())
            m_buf.resize(std::max(m_buf.size() * 2, m_n + size));
        return m_buf.data() + m_n;
    }
    void put(const char *data, size_t size)
    {
        std::memcpy(room(size), data, size);
        m_n += size;
    }
    void newLine()
    {
        put("\r\n", 2);
        m_lastLine = m_n;
    }
    size_t lineLength() const { return m_n - m_lastLine; }
    void putNumber(size_t value)
    {
        char digits[24];
        int d = 0;
        do {
            digits[d++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        char *p = room(size_t(d));
        for (int k = 0; k < d; ++k)
            p[k] = digits[d - 1 - k];
        m_n += size_t(d);
    }
    // After a record: the complete lines are written out once they pass a megabyte.
    void endRecord()
    {
        put("\r\n<EOR>\r\n", 9);
        newLine();
        if (m_n >= Chunk)
            flush();
    }
    void flush()
    {
        for (size_t done = 0; done < m_n;) {
            const ssize_t w = ::write(m_fd, m_buf.data() + done, m_n - done);
            if (w <= 0)
                std::exit(1);
            done += size_t(w);
        }
        m_n = m_lastLine = 0;
    }

private:
    static constexpr size_t Chunk = 1 << 20;
    int m_fd;
    std::vector<char> m_buf;
    size_t m_n = 0;
    size_t m_lastLine = 0;
};

// The least work that yields the export's file: one SELECT of the 42 columns in the
// log's order, every value taken as SQLite's bytes (the stored values are already
// trimmed and within their widths), tags packed onto lines as the writer packs them.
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

    const int fd = ::open(QFile::encodeName(outFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Out out(fd);
    for (const QString &line : LogExport::headerLines(writtenAt)) {
        out.newLine();
        const QByteArray utf8 = line.toUtf8();
        out.put(utf8.constData(), size_t(utf8.size()));
    }
    out.put("\r\n\r\n<EOH>\r\n", 11);
    out.newLine();

    // "<NAME:" of each tag, ready to copy.
    struct Head
    {
        char text[24];
        size_t size;
    };
    const int nText = int(std::size(textColumns));
    const int nMemo = int(std::size(memoColumns));
    std::vector<Head> heads(size_t(nText + nMemo));
    for (int i = 0; i < nText + nMemo; ++i) {
        const char *tag = i < nText ? textColumns[i].tag : memoColumns[i - nText].tag;
        Head &h = heads[size_t(i)];
        h.size = size_t(std::snprintf(h.text, sizeof h.text, "<%s:", tag));
    }

    char squeezed[24];
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < nText; ++i) {
            const char *v = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            size_t n = size_t(sqlite3_column_bytes(stmt, i));
            if (const char drop = textColumns[i].drop) {
                // Dates and times lose their separators: eight digits at most are left.
                size_t k = 0;
                for (size_t j = 0; j < n && k < sizeof squeezed; ++j)
                    if (v[j] != drop)
                        squeezed[k++] = v[j];
                v = squeezed;
                n = k;
            }
            const Head &h = heads[size_t(i)];
            size_t tagSize = h.size + 2 + n;
            for (size_t rest = n; rest >= 10; rest /= 10)
                ++tagSize;
            if (out.lineLength() + tagSize > 200)
                out.newLine();
            out.put(h.text, h.size);
            out.putNumber(n);
            out.put(">", 1);
            out.put(v, n);
        }
        for (int m = 0; m < nMemo; ++m) {
            const char *v = static_cast<const char *>(sqlite3_column_blob(stmt, nText + m));
            const size_t n = size_t(sqlite3_column_bytes(stmt, nText + m));
            // A memo's lines end at CR LF, LF or CR; each is written with CR LF, and a
            // final line break adds no empty line.
            size_t lines = 0, chars = 0;
            for (size_t j = 0; j < n; ++j) {
                if (v[j] == '\r' || v[j] == '\n') {
                    ++lines;
                    if (v[j] == '\r' && j + 1 < n && v[j + 1] == '\n')
                        ++j;
                } else {
                    ++chars;
                    if (j + 1 == n)
                        ++lines;
                }
            }
            out.newLine();
            const Head &h = heads[size_t(nText + m)];
            out.put(h.text, h.size);
            out.putNumber(chars + 2 * lines);
            out.put(">", 1);
            size_t start = 0;
            for (size_t j = 0; j < n; ++j) {
                if (v[j] != '\r' && v[j] != '\n')
                    continue;
                out.newLine();
                out.put(v + start, j - start);
                if (v[j] == '\r' && j + 1 < n && v[j + 1] == '\n')
                    ++j;
                start = j + 1;
            }
            if (start < n) {
                out.newLine();
                out.put(v + start, n - start);
            }
        }
        out.endRecord();
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    out.put("\r\n", 2);
    out.flush();
    ::close(fd);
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
    std::printf("baseline: one SELECT + memcpy appends, median %.0f ms of %d runs\n", b, Runs);
    std::printf("same bytes: %s\n", same ? "yes" : "NO");
    std::printf("ratio export/baseline: %.2f (must be within 1.50)\n", e / b);
    return same && records == Contacts ? 0 : 1;
}

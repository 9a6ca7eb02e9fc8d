// Import of a generated 200,000-record ADIF file (about 20 fields a record) against a
// baseline that inserts the same rows, already parsed, with one prepared statement in
// one transaction. Both run in this process, several times, alternating; medians are
// compared. Peak memory is measured in a child process that does one import alone.
// Run from a build: build/bench/bench_import

#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "callsign/CallParser.h"
#include "storage/Layouts.h"
#include "storage/Table.h"
#include "tools/CtyConverter.h"
#include "tools/ProgramFolder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// BENCH_RECORDS sets the file's size, BENCH_RUNS the number of runs.
const int recordCount = qEnvironmentVariableIntValue("BENCH_RECORDS") > 0 ? qEnvironmentVariableIntValue("BENCH_RECORDS") : 200000;
// Each run does one baseline and then one import. The median takes element size/2 of the sorted
// times, so an odd count gives the true middle; with 4 runs it takes the upper of the two middle
// values.
const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;

// A call is one of these prefixes, a digit and two or three letters, e.g. "DL" + "4" + "XY".
const char *const prefixes[] = {"K", "W", "N", "AA", "KB", "DL", "DK", "G", "M", "F", "I", "EA", "JA", "VE",
                                "VK", "PY", "LU", "ZS", "OH", "SM", "LA", "OK", "SP", "HA", "UA", "YO", "LZ", "9A"};
// Several names and QTHs are non-ASCII, so the ADIF lengths, which count bytes (value.size()),
// differ from their character counts.
const char *const names[] = {"John", "Mike", "Jürgen", "José", "Hans", "Peter", "Akira", "François", "Bob", "Søren",
                             "Maria", "Wolfgang", "Tom", "Ivan", "Luis", "Paul"};
const char *const qths[] = {"Springfield", "München", "London", "Paris", "Tokyo", "Toronto", "Kraków", "Madrid",
                            "São Paulo", "Helsinki", "Oslo", "Praha", "Budapest", "Sofia", "Zagreb"};
// Bands and freqs are paired by the index b, so each record's frequency lies in its band.
const char *const bands[] = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m"};
const char *const freqs[] = {"1.840", "3.573", "7.074", "10.136", "14.205", "18.100", "21.074", "24.915", "28.490", "50.313"};
const char *const modes[] = {"SSB", "CW", "FT8", "RTTY", "FM"};

// One contact: the values as they stand in the file, and as the import stores them.
struct Contact
{
    // Each field is "<TAG:len>value" followed by a space, and the record ends with "<EOR>\n".
    QByteArray adif;            // the record's text
    // Indexed in the order of Layouts::contactFieldNames(), the same order the baseline's INSERT
    // binds them in.
    std::vector<QByteArray> row; // the 46 stored values (null for a blank date)
};

// The country callback is called once per record with the upper-case call. A null answer stores
// "Somewhere", the COUNTRY the file itself carries.
std::vector<Contact> generate(const std::function<QString(const QString &)> &country)
{
    // With a fixed seed, the calls, grids and picks are the same on every run of the program.
    std::mt19937 rng(20240501);
    auto pick = [&](const auto &list) { return list[rng() % std::size(list)]; };
    const QStringList fieldNames = Layouts::contactFieldNames();
    auto col = [&](const char *name) { return int(fieldNames.indexOf(QLatin1String(name))); };
    std::vector<Contact> out;
    out.reserve(recordCount);
    const QDate start(2000, 1, 1);
    for (int i = 0; i < recordCount; ++i) {
        QByteArray call = pick(prefixes);
        call += QByteArray::number(int(rng() % 10));
        // The bound draws a new number on each test, but k only ever stops at 2 or 3, so a call
        // gets two or three letters.
        for (int k = 0; k < 2 + int(rng() % 2); ++k)
            call += char('A' + rng() % 26);
        // Spread over the years, a minute apart, so every key is new.
        const QDate date = start.addDays(i / 600);
        // 600 records fall on each day, each in its own two-minute slot (0 or 1 added), so minutes
        // run 0..1199 without repeats. For example, i=601 is day 1 at minute 2 or 3.
        const int minute = i % 600 * 2 + int(rng() % 2);
        // hour = minute/60 + 1, so times run from 01:00 to 20:59. For example, minute 125 gives
        // 100+200+5 = 305, which becomes "0305" and then "030500".
        const QByteArray timeOn = QByteArray::number(100 + minute / 60 * 100 + minute % 60).rightJustified(4, '0') + "00";
        // Stored as written (no colons), unlike Time_on, which the row holds as "hh:mm:ss".
        const QByteArray timeOff = timeOn.left(4) + "45";
        const int b = int(rng() % std::size(bands));
        // "5" followed by a digit from 3 to 9.
        const QByteArray rst = QByteArray::number(5) + QByteArray::number(3 + int(rng() % 7));
        // A six-character Maidenhead locator: field letters A..R, two digits, then subsquare
        // letters a..x.
        const QByteArray grid = QByteArray(1, char('A' + rng() % 18)) + char('A' + rng() % 18)
            + QByteArray::number(int(rng() % 10)) + QByteArray::number(int(rng() % 10))
            + char('a' + rng() % 24) + char('a' + rng() % 24);
        // The numeric indices used below depend on this order (fields[6] is MODE, 8 RST_RCVD, 9
        // NAME, 16 COMMENT, 19 QSL_VIA); inserting a field shifts them.
        const std::vector<std::pair<const char *, QByteArray>> fields = {
            {"CALL", call.toLower()},
            {"QSO_DATE", date.toString(QStringLiteral("yyyyMMdd")).toLatin1()},
            {"TIME_ON", timeOn},
            {"TIME_OFF", timeOff},
            {"BAND", bands[b]},
            {"FREQ", freqs[b]},
            {"MODE", pick(modes)},
            {"RST_SENT", rst},
            {"RST_RCVD", QByteArray::number(5) + QByteArray::number(5 + int(rng() % 5))},
            {"NAME", pick(names)},
            {"QTH", pick(qths)},
            {"GRIDSQUARE", grid},
            {"CQZ", QByteArray::number(1 + int(rng() % 40))},
            {"ITUZ", QByteArray::number(1 + int(rng() % 75))},
            {"DXCC", QByteArray::number(1 + int(rng() % 500))},
            {"COUNTRY", "Somewhere"},
            {"COMMENT", "tnx fer QSO, 73 " + QByteArray::number(i)},
            {"QSL_SENT", "N"},
            {"QSL_RCVD", rng() % 3 ? "N" : "Y"},
            {"QSL_VIA", rng() % 4 ? "" : "Bureau"},
            {"OPERATOR", "DL0ABC"},
            {"TX_PWR", "100"},
        };
        Contact c;
        for (const auto &[tag, value] : fields)
            c.adif += '<' + QByteArray(tag) + ':' + QByteArray::number(value.size()) + '>' + value + ' ';
        c.adif += "<EOR>\n";

        // Every column starts as an empty but non-null value, which the baseline binds as ''
        // rather than NULL. Only the two QSL dates are set to null below.
        c.row.assign(size_t(fieldNames.size()), QByteArray(""));
        // The call is written lower-case in the file but stored upper-case, and the date goes from
        // yyyyMMdd to ISO form; QSO_date_Raw keeps the file's form.
        auto set = [&](const char *name, const QByteArray &v) { c.row[size_t(col(name))] = v; };
        set("Call", call);
        set("Qso_date", date.toString(Qt::ISODate).toLatin1());
        set("Time_on", timeOn.left(2) + ':' + timeOn.mid(2, 2) + ':' + timeOn.mid(4, 2));
        set("Time_off", timeOff);
        set("Band", QByteArray(bands[b]).toUpper());
        set("Freq", freqs[b]);
        set("Mode", fields[6].second);
        set("Rst_sent", rst);
        set("Rst_rcvd", fields[8].second);
        set("Name", fields[9].second);
        set("Qth", fields[10].second);
        set("Gridsquare", grid);
        set("Cqz", fields[12].second);
        set("Ituz", fields[13].second);
        set("Dxcc", fields[14].second);
        // The lookup sees the upper-case call, as built before toLower().
        const QString land = country(QString::fromLatin1(call));
        set("Country", land.isNull() ? QByteArray("Somewhere") : land.toUtf8());
        set("Comment", fields[16].second);
        set("Qsl_sent", "N");
        set("Qsl_rcvd", fields[18].second);
        set("Qsl_Via", fields[19].second);
        set("Operator", "DL0ABC");
        set("Tx_pwr", "100");
        set("QSO_date_Raw", fields[1].second);
        // Null here makes the baseline bind NULL for these two columns.
        c.row[size_t(col("Qslrdate"))] = QByteArray();
        c.row[size_t(col("Qslsdate"))] = QByteArray();
        out.push_back(std::move(c));
    }
    return out;
}

// Wall and processor time of one run: the machine is shared, so the processor time
// shows the work when the wall time is disturbed by others.
struct Times
{
    qint64 wallNs = 0;
    // Taken from CLOCK_PROCESS_CPUTIME_ID, so it sums every thread of the process.
    qint64 cpuNs = 0;
};

// Nanoseconds since an arbitrary start, e.g. 2 s and 5 ns give 2000000005. Only differences
// between two calls mean anything.
qint64 cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Both clocks start at construction; elapsed() can be read more than once and does not reset them.
class Stopwatch
{
public:
    Stopwatch() : m_cpu(cpuNow()) { m_wall.start(); }
    Times elapsed() const { return {m_wall.nsecsElapsed(), cpuNow() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    qint64 m_cpu;
};

// Each run makes its table before its Stopwatch starts, so the table's creation is not timed.
void createContacts(const QString &folder, const QString &name)
{
    Table t;
    t.setDatabaseName(folder);
    t.setTableName(name);
    t.createTable(Layouts::contacts(), Layouts::contactIndexes());
}

Times importOnce(const QString &folder, const QString &adifFile, qint64 *stored)
{
    createContacts(folder, QStringLiteral("Imported"));
    // The timed part includes building the parser and loading its prefix table, opening the table,
    // the import and the close.
    const Stopwatch timer;
    TCallParser parser(folder);
    parser.setPrefixFile(folder + QStringLiteral("prefix.lst"));
    AdifImport import;
    import.setCountryLookup(countryLookupOf(parser));
    Table contacts;
    contacts.setDatabaseName(folder);
    contacts.setTableName(QStringLiteral("Imported"));
    contacts.setFieldDefs(Layouts::contactFieldObjects());
    contacts.open();
    import.run(contacts, adifFile);
    contacts.close();
    *stored = import.storedCount();
    return timer.elapsed();
}

Times baselineOnce(const QString &folder, const std::vector<Contact> &contacts)
{
    createContacts(folder, QStringLiteral("Baseline"));
    // Only the opening, inserting and commit are timed; the rows were parsed beforehand by
    // generate.
    const Stopwatch timer;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QDir(folder).absoluteFilePath(QStringLiteral("Baseline.db")).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open the baseline table");
    // Commits sync less often than under SQLite's default FULL setting.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    QStringList cols;
    QStringList marks;
    // Columns and placeholders follow contactFieldNames(), so row[i] binds to parameter i+1.
    for (const QString &n : Layouts::contactFieldNames()) {
        cols << QLatin1Char('"') + n + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO \"Baseline\" (%1) VALUES (%2)")
                               .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        qFatal("cannot prepare the baseline insert: %s", sqlite3_errmsg(db));
    for (const Contact &c : contacts) {
        for (size_t i = 0; i < c.row.size(); ++i) {
            // SQLITE_STATIC is valid because the contacts outlive each step, so SQLite does not
            // copy the bytes.
            if (c.row[i].isNull())
                sqlite3_bind_null(stmt, int(i) + 1);
            else
                sqlite3_bind_text(stmt, int(i) + 1, c.row[i].constData(), int(c.row[i].size()), SQLITE_STATIC);
        }
        // Any failed insert ends the program instead of giving a faster, incomplete time.
        if (sqlite3_step(stmt) != SQLITE_DONE)
            qFatal("baseline insert failed: %s", sqlite3_errmsg(db));
        // Reset keeps the bindings, but every column is rebound for each row anyway.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return timer.elapsed();
}

// The member pointer selects wall or processor time, so one function serves both; the result is in
// seconds.
double median(const std::vector<Times> &runs, qint64 Times::*part)
{
    std::vector<qint64> v;
    for (const Times &t : runs)
        v.push_back(t.*part);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2] / 1e9;
}

// The peak resident size of this process's own memory. ru_maxrss would carry the
// parent's peak over the fork and exec; VmHWM starts afresh with the new program.
long peakKb()
{
    // The line reads like "VmHWM:   123456 kB", which yields 123456. If the file or the line is
    // missing, ru_maxrss is used; on Linux it is also in kilobytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    // The child: one import, nothing else in memory, then its peak resident size.
    if (args.size() == 4 && args[1] == QLatin1String("--import-once")) {
        // Prints "stored seconds peakKb" on one line; the parent splits it on spaces.
        qint64 stored = 0;
        const Times t = importOnce(args[2], args[3], &stored);
        std::printf("%lld %.3f %ld\n", static_cast<long long>(stored), t.wallNs / 1e9, peakKb());
        return 0;
    }

    QTemporaryDir dir;
    // The trailing slash matters because the file paths below are appended to it directly.
    const QString folder = dir.path() + QLatin1Char('/');
    setUpProgramFolder(folder, QStringLiteral(KESTRILO_CTY_CSV));
    QString error;
    if (!writePrefixListFromCty(QStringLiteral(KESTRILO_CTY_CSV), folder + QStringLiteral("prefix.lst"), &error))
        qFatal("cannot make prefix.lst from %s: %s", KESTRILO_CTY_CSV, qPrintable(error));

    // The same prefix file the import loads, so the expected Country in each row matches what the
    // import's lookup stores.
    TCallParser parser(folder);
    parser.setPrefixFile(folder + QStringLiteral("prefix.lst"));
    int found = 0;
    const auto lookup = countryLookupOf(parser);
    const std::vector<Contact> contacts = generate([&](const QString &call) {
        const QString c = lookup(call);
        found += c.isNull() ? 0 : 1;
        return c;
    });
    std::printf("prefix table: %lld entries; the parser names a country for %d of %d calls\n",
                static_cast<long long>(parser.prefixList().count()), found, recordCount);
    const QString adifFile = folder + QStringLiteral("bench.adi");
    {
        QFile f(adifFile);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the ADIF file");
        // Text before the first tag is a free header, and <EOH> ends it.
        f.write("Generated for the import benchmark\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>Kestrilo <EOH>\n");
        for (const Contact &c : contacts)
            f.write(c.adif);
    }
    const qint64 fileSize = QFileInfo(adifFile).size();
    std::printf("file: %d records, %.1f MB\n", recordCount, fileSize / 1048576.0);

    QProcess child;
    // Runs before the timed runs, with no timeout. It imports into its own "Imported" table, which
    // importOnce makes afresh.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-once"), folder, adifFile});
    child.waitForFinished(-1);
    const QList<QByteArray> childOut = child.readAllStandardOutput().trimmed().split(' ');
    // The child must print three fields and store every record; otherwise its stderr is shown and
    // the program stops.
    if (childOut.size() != 3 || childOut[0].toLongLong() != recordCount)
        qFatal("the import child failed: %s", child.readAllStandardError().constData());
    const long childPeakKb = childOut[2].toLong();

    std::vector<Times> importTimes;
    std::vector<Times> baselineTimes;
    for (int r = 0; r < runs; ++r) {
        baselineTimes.push_back(baselineOnce(folder, contacts));
        qint64 stored = 0;
        importTimes.push_back(importOnce(folder, adifFile, &stored));
        if (stored != recordCount)
            qFatal("import stored %lld of %d", static_cast<long long>(stored), recordCount);
        std::printf("run %d: baseline %.3f s (cpu %.3f s), import %.3f s (cpu %.3f s)\n", r + 1,
                    baselineTimes.back().wallNs / 1e9, baselineTimes.back().cpuNs / 1e9,
                    importTimes.back().wallNs / 1e9, importTimes.back().cpuNs / 1e9);
    }
    const double imp = median(importTimes, &Times::wallNs);
    const double base = median(baselineTimes, &Times::wallNs);
    const double impCpu = median(importTimes, &Times::cpuNs);
    const double baseCpu = median(baselineTimes, &Times::cpuNs);
    // The limit is the file's size in MiB plus 100, e.g. a 30 MiB file allows 130 MiB.
    const double limitMb = fileSize / 1048576.0 + 100;
    std::printf("median import (read, parse, country lookup, store): %.3f s wall, %.3f s cpu\n", imp, impCpu);
    std::printf("median baseline (prepared insert of parsed rows):   %.3f s wall, %.3f s cpu\n", base, baseCpu);
    // The verdict uses the wall-time ratio only; the processor ratio is printed to show the work
    // when the machine is busy.
    std::printf("ratio import/baseline: %.2f wall, %.2f cpu (target <= 1.30): %s\n", imp / base, impCpu / baseCpu,
                imp / base <= 1.3 ? "met" : "NOT met");
    std::printf("peak memory of one import: %.1f MB (limit file size + 100 MB = %.1f MB): %s\n", childPeakKb / 1024.0,
                limitMb, childPeakKb / 1024.0 <= limitMb ? "met" : "NOT met");
    // The verdicts are printed only; the exit status is 0 whenever the runs complete.
    return 0;
}

// Merge and country update on 200,000-contact logs, each against plain SQLite doing the
// same work on the same files in the same run.

#include "adif/LogMerge.h"
#include "bench/BenchSupport.h"
#include "callsign/CallParser.h"
#include "callsign/CountryUpdate.h"
#include "storage/Layouts.h"
#include "storage/Table.h"
#include "tools/ProgramFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Contacts per log, replaced by --count. The merge's source log holds the same number of contacts,
// shifted by half of it.
int contactCount = 200000;
// Timed repetitions per figure, replaced by --runs; each figure reports the median of its runs.
int runs = 3;

// Opens an existing database file read-write without the create flag, so the file must already
// exist. On failure it prints the path and ends the whole program with status 1.
sqlite3 *openDb(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return db;
}

// Reads the file named by KESTRILO_MASTER_SCP, one call per line, trimmed, skipping blank lines
// and lines starting with '#'. If the file can't be opened or yields nothing, three fixed calls
// are used, so the list is never empty and the modulo in createLog never divides by zero.
QStringList masterCalls()
{
    QStringList calls;
    QFile scp(QStringLiteral(KESTRILO_MASTER_SCP));
    if (scp.open(QIODevice::ReadOnly))
        while (!scp.atEnd()) {
            const QString line = QString::fromLatin1(scp.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                calls << line;
        }
    if (calls.isEmpty())
        calls << QStringLiteral("K1ABC") << QStringLiteral("DL1XYZ") << QStringLiteral("G4ABC");
    return calls;
}

// A log of the contacts numbered from..to-1: contact i always has the same key and
// values, so two logs of overlapping ranges share those contacts.
void createLog(const QString &folder, const QString &name, const QStringList &calls, int from, int to)
{
    {
        // The Table exists only in this block and only creates the schema; the rows are then
        // written through a raw connection.
        Table t;
        t.setDatabaseName(folder);
        t.setTableName(name);
        t.createTable(Layouts::contacts(), Layouts::contactIndexes());
    }
    // folder already ends in '/', so the plain concatenation gives the file's path.
    sqlite3 *db = openDb(folder + name + QStringLiteral(".db"));
    // One transaction around every insert, so the rows are committed once rather than row by row.
    execSql(db, "BEGIN");
    sqlite3_stmt *stmt = nullptr;
    // ?2 is the slot number k: the date is k / 96 days after 1990-01-01, and k % 96 picks a
    // quarter hour. For example, k = 200 gives 1990-01-03 at 02:00.
    const QByteArray insert = "INSERT INTO \"" + name.toUtf8() + "\" (Call, Qso_date, Time_on, Band, Freq, Mode, Name, Qth, "
                       "Rst_rcvd, Rst_sent, Qsl_sent, Qslsdate, PrintQSL, Qsl_Via, Address, Notes, QSO_date_Raw) "
                       "VALUES (?1, date('1990-01-01', '+' || (?2 / 96) || ' days'), printf('%02d:%02d', (?2 % 96) / 4, (?2 % 4) * 15), "
                       "'20M', '14.025', 'CW', ?3, 'Some Town', '599', '579', 'Y', '2020-05-05', 'N', 'Bureau', "
                       "'Street 1' || char(10) || 'Town', 'a note', '')";
    sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr);
    for (int i = from; i < to; ++i) {
        // 7919 is prime to the modulus, so every contact gets its own date and time.
        const qint64 k = (qint64(i) * 7919) % 400000;
        // Calls repeat cyclically, so what tells contacts apart is the date and time.
        const QByteArray call = calls.at(i % calls.size()).toUtf8();
        const QByteArray name = "Operator " + QByteArray::number(i);
        sqlite3_bind_text(stmt, 1, call.constData(), int(call.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, k);
        sqlite3_bind_text(stmt, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        // Any failed insert ends the program, so a log is never timed with missing rows.
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        // Resetting lets the one prepared statement be reused; the next iteration's binds replace
        // these values.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    execSql(db, "COMMIT");
    sqlite3_close(db);
}

// Counts the rows of a table through its own short-lived connection. The table name is spliced
// into the SQL text as given.
int rowCount(const QString &path, const char *table)
{
    sqlite3 *db = openDb(path);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// QFile::copy refuses to overwrite an existing file, so the target is removed first. Its -wal and
// -shm files go too, so SQLite can't pair a leftover journal from an earlier run with the fresh
// copy.
void copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    if (!QFile::copy(from, to)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
        std::exit(1);
    }
}

struct Figure
{
    const char *name;
    double ours;
    double baseline;
    double ratioLimit;
};

// The ratio is ours / baseline, and it is 0 when the baseline is not positive, which always
// passes. For example, 300 ms against 120 ms gives 2.5, within a 3x limit.
bool report(const Figure &f)
{
    const double ratio = f.baseline > 0 ? f.ours / f.baseline : 0;
    const bool ok = ratio <= f.ratioLimit;
    std::printf("%-44s ours %9.2f ms  baseline %9.2f ms  ratio %5.2f  (limit %.0fx)  %s\n", f.name, f.ours, f.baseline,
                ratio, f.ratioLimit, ok ? "ok" : "MISSED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // --count N, --runs N, --only merge|country (for profiling one part)
    QString only;
    const QStringList args = app.arguments();
    // A flag is read only when a value follows it, so a lone flag at the end is ignored. A value
    // that isn't a number becomes 0.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--count"))
            contactCount = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1];
    }

    QTemporaryDir dir;
    // The trailing slash lets every later path be built by plain concatenation.
    const QString folder = dir.path() + QLatin1Char('/');
    const QStringList calls = masterCalls();
    // createLog cycles through the calls, so a log can hold no more distinct calls than the
    // smaller of the list size and the contact count.
    std::printf("contacts: %d per log, %lld distinct calls, median of %d runs\n", contactCount,
                qlonglong(std::min<qsizetype>(calls.size(), contactCount)), runs);
    bool ok = true;

    if (only.isEmpty() || only == QLatin1String("merge")) {
        // Target 0..N-1, source N/2..3N/2-1: half the source is in the target.
        createLog(folder, QStringLiteral("Target"), calls, 0, contactCount);
        // A pristine copy of the target, restored before each side of each run so both merge into
        // the same starting file.
        copyFile(folder + QStringLiteral("Target.db"), folder + QStringLiteral("Target.master"));
        // The source covers contacts N/2 to 3N/2-1, so its first half matches the target's second
        // half contact for contact.
        createLog(folder, QStringLiteral("Source"), calls, contactCount / 2, contactCount + contactCount / 2);
        std::vector<double> ours, base;
        int added = 0;
        for (int r = 0; r < runs; ++r) {
            copyFile(folder + QStringLiteral("Target.master"), folder + QStringLiteral("Target.db"));
            ours.push_back(timeMs([&] {
                Table target;
                target.setDatabaseName(folder);
                target.setTableName(QStringLiteral("Target"));
                target.setFieldDefs(Layouts::contactFieldObjects());
                target.open();
                Table source;
                LogMerge::openSource(source, folder + QStringLiteral("Source.db"));
                // Table, parser and merge setup sit inside the timed block, so opening costs count
                // against ours.
                added = LogMerge().run(source, target).added;
            }));
            // The result is counted before the file is restored for the baseline.
            const int oursRows = rowCount(folder + QStringLiteral("Target.db"), "Target");

            copyFile(folder + QStringLiteral("Target.master"), folder + QStringLiteral("Target.db"));
            base.push_back(timeMs([&] {
                sqlite3 *db = openDb(folder + QStringLiteral("Target.db"));
                execSql(db, "ATTACH '" + (folder + QStringLiteral("Source.db")).toUtf8() + "' AS src");
                execSql(db, "BEGIN");
                // Source rows that violate a constraint of the target are skipped rather than
                // failing the whole statement.
                execSql(db, "INSERT OR IGNORE INTO Target SELECT * FROM src.Source");
                execSql(db, "COMMIT");
                execSql(db, "DETACH src");
                sqlite3_close(db);
            }));
            const int baseRows = rowCount(folder + QStringLiteral("Target.db"), "Target");
            // Both merges must leave the same row count, and ours must report the expected
            // additions. For N = 200,000, added must be 100,000.
            if (oursRows != baseRows || added != contactCount / 2 + contactCount % 2) {
                std::fprintf(stderr, "merge results differ: ours %d rows (%d added), baseline %d rows\n", oursRows, added, baseRows);
                return 1;
            }
        }
        ok &= report({"merge N into N, half overlapping", median(ours), median(base), 3});
    }

    if (only.isEmpty() || only == QLatin1String("country")) {
        setUpProgramFolder(folder, QString());
        createLog(folder, QStringLiteral("Countries"), calls, 0, contactCount);
        const QString path = folder + QStringLiteral("Countries.db");
        std::vector<double> ours, base;
        for (int r = 0; r < runs; ++r) {
            {
                sqlite3 *db = openDb(path);
                // Countries are blanked before each run, so the update has every contact to fill.
                execSql(db, "UPDATE Countries SET Country = ''");
                sqlite3_close(db);
            }
            ours.push_back(timeMs([&] {
                // The parser is built and given its prefix file inside the timer, on both sides,
                // so loading the prefixes counts for each.
                TCallParser parser(folder);
                parser.setPrefixFile(QStringLiteral("prefix.lst"));
                Table contacts;
                contacts.setDatabaseName(folder);
                contacts.setTableName(QStringLiteral("Countries"));
                contacts.setFieldDefs(Layouts::contactFieldObjects());
                contacts.open();
                CountryUpdate(parser).run(contacts);
            }));
            // Our results are keyed by call, date and time, which createLog makes unique per
            // contact, so the baseline's rows can be matched to them after it rewrites the file.
            QHash<QString, QString> oursCountries;
            {
                sqlite3 *db = openDb(path);
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(db, "SELECT Call || '|' || Qso_date || Time_on, Country FROM Countries", -1, &stmt, nullptr);
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    oursCountries.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))),
                                         QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
                sqlite3_finalize(stmt);
                // Blanked again so the baseline starts from the same state as ours.
                execSql(db, "UPDATE Countries SET Country = ''");
                sqlite3_close(db);
            }

            base.push_back(timeMs([&] {
                TCallParser parser(folder);
                parser.setPrefixFile(QStringLiteral("prefix.lst"));
                sqlite3 *db = openDb(path);
                // Row ids grouped by the first hit's name cut to 25 characters, so each country
                // needs only one UPDATE. Contacts with no hit, or a hit with an empty name, are
                // left blank.
                QHash<QString, std::vector<qint64>> byCountry;
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(db, "SELECT rowid, Call FROM Countries", -1, &stmt, nullptr);
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    parser.parse(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))));
                    if (!parser.hitList().isEmpty() && !parser.hitList().first().EntryName.isEmpty())
                        byCountry[parser.hitList().first().EntryName.left(25)].push_back(sqlite3_column_int64(stmt, 0));
                }
                sqlite3_finalize(stmt);
                execSql(db, "BEGIN");
                // json_each turns the bound JSON array into rows, so one statement sets a country
                // on all of its ids.
                sqlite3_prepare_v2(db, "UPDATE Countries SET Country = ?1 WHERE rowid IN (SELECT value FROM json_each(?2))", -1, &stmt, nullptr);
                for (auto it = byCountry.cbegin(); it != byCountry.cend(); ++it) {
                    QByteArray ids = "[";
                    // Builds a list such as [3,17,42] with no comma before the first id.
                    for (size_t k = 0; k < it.value().size(); ++k)
                        ids += (k ? "," : "") + QByteArray::number(it.value()[k]);
                    ids += ']';
                    const QByteArray country = it.key().toUtf8();
                    sqlite3_bind_text(stmt, 1, country.constData(), int(country.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(stmt, 2, ids.constData(), int(ids.size()), SQLITE_TRANSIENT);
                    sqlite3_step(stmt);
                    sqlite3_reset(stmt);
                }
                sqlite3_finalize(stmt);
                execSql(db, "COMMIT");
                sqlite3_close(db);
            }));
            int differ = 0;
            {
                sqlite3 *db = openDb(path);
                sqlite3_stmt *stmt = nullptr;
                sqlite3_prepare_v2(db, "SELECT Call || '|' || Qso_date || Time_on, Country FROM Countries", -1, &stmt, nullptr);
                // value() gives an empty string for a key ours lacked, so such a contact counts as
                // a difference unless the baseline also left it blank.
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    differ += oursCountries.value(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))))
                              != QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
                sqlite3_finalize(stmt);
                sqlite3_close(db);
            }
            // Differing results end the program before any figure is reported.
            if (differ) {
                std::fprintf(stderr, "country update results differ in %d contacts\n", differ);
                return 1;
            }
        }
        ok &= report({"country update of N contacts", median(ours), median(base), 3});
    }
    return ok ? 0 : 1;
}

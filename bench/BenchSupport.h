#pragma once

// Timing and plain-SQLite helpers shared by the benchmarks.

#include <QByteArray>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double timeMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Runs SQL on a baseline's own connection; a failure ends the benchmark.
inline void execSql(sqlite3 *db, const QByteArray &sql)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n%s\n", msg ? msg : "?", sql.constData());
        sqlite3_free(msg);
        std::exit(1);
    }
}

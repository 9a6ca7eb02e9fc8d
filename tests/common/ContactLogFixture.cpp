#include "ContactLogFixture.h"

#include "storage/Layouts.h"

#include <QDir>

#include <sqlite3.h>

namespace ContactLogFixture {

std::unique_ptr<Table> createLog(const QString &folder, const QString &name)
{
    auto t = std::make_unique<Table>();
    t->setDatabaseName(folder);
    t->setTableName(name);
    t->createTable(Layouts::contacts(), Layouts::contactIndexes());
    t->setFieldDefs(Layouts::contactFieldObjects());
    t->open();
    return t;
}

std::unique_ptr<Table> openLog(const QString &folder, const QString &name)
{
    auto t = std::make_unique<Table>();
    t->setDatabaseName(folder);
    t->setTableName(name);
    t->setFieldDefs(Layouts::contactFieldObjects());
    t->open();
    return t;
}

Table::Bookmark addContact(Table &log, const Values &values)
{
    log.append();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        log.setText(it.key(), it.value());
    log.post();
    return log.bookmark();
}

void fillContacts(Table &log, int count)
{
    // A permutation of 0..count-1 spreads dates and times so that the call order and
    // the date order differ.
    const QByteArray sql = QByteArrayLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?1), "
        "p(i, k) AS (SELECT i, (i * 7919) % ?1 FROM n) "
        "INSERT INTO \"") + log.storedName().toUtf8() + QByteArrayLiteral("\" "
        "(Call, Qso_date, Time_on, Band, Freq, Mode, Name, QSO_date_Raw, Rst_rcvd, Rst_sent) "
        "SELECT "
        "  (CASE i % 8 WHEN 0 THEN 'K' WHEN 1 THEN 'W' WHEN 2 THEN 'DL' WHEN 3 THEN 'G' "
        "   WHEN 4 THEN 'JA' WHEN 5 THEN 'VK' WHEN 6 THEN 'N' ELSE 'EA' END) "
        "  || ((i / 8) % 10) || char(65 + (i / 80) % 26, 65 + (i / 2080) % 26, 65 + (i / 54080) % 26), "
        "  date('1995-01-01', '+' || (k / 96) || ' days'), "
        "  printf('%02d:%02d', (k % 96) / 4, (k % 4) * 15), "
        "  '20M', '14.025', 'CW', 'Op ' || i, "
        "  strftime('%Y%m%d', date('1995-01-01', '+' || (k / 96) || ' days')), '599', '579' "
        "FROM p");
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(log.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(log.handle())));
    sqlite3_bind_int(stmt, 1, count);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw StoreError(QString::fromUtf8(sqlite3_errmsg(log.handle())));
    log.refresh();
    log.first();
}

} // namespace ContactLogFixture

#include "app/LogOpening.h"

#include "app/scrMain.h"
#include "storage/LogLock.h"
#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

#include <QTimer>

#include <algorithm>

namespace {

// The open log's lock, kept as long as the log's table stays open: its parent is the
// table, and it goes when the table is found closed or on another log once control is
// back in the event loop (a table closed and opened again at once keeps it).
class OpenLogLock : public QObject
{
public:
    OpenLogLock(Table &table, const QString &programFolder, const QString &logName)
        : QObject(&table), m_lock(programFolder, logName, LogLock::Mode::Write), m_tableName(table.tableName())
    {
        connect(&table, &Table::stateChanged, this, [this, &table] {
            if (table.state() != Table::State::Inactive)
                return;
            QTimer::singleShot(0, this, [this, &table] {
                if (table.state() == Table::State::Inactive || table.tableName() != m_tableName)
                    delete this;
            });
        });
    }

    static void dropAll(Table &table)
    {
        for (OpenLogLock *held : table.findChildren<OpenLogLock *>(Qt::FindDirectChildrenOnly))
            delete held;
    }

private:
    LogLock m_lock;
    QString m_tableName;
};

} // namespace

void makeLogCurrent(TfmMain &main, const QString &logName)
{
    Table &table = main.tbContacts;
    table.close();
    // The lock goes now, not at the next turn of the event loop: this program may be about
    // to replace the log it just closed.
    OpenLogLock::dropAll(table);
    table.setTableName(TableNames::tableOfLog(logName));
    // The order in force carries over only to a log whose table has its index (the index
    // rebuild adds "call" to one log alone); any other log opens in primary-key order.
    const QString order = table.indexName();
    table.setIndexName(QString());
    try {
        openCurrentLog(main);
    } catch (...) {
        table.setIndexName(order);
        throw;
    }
    if (!order.isEmpty()) {
        const IndexDefs indexes = table.indexDefs();
        if (std::any_of(indexes.cbegin(), indexes.cend(), [&](const IndexDef &d) { return d.name.compare(order, Qt::CaseInsensitive) == 0; }))
            table.setIndexName(order);
    }
    main.edActiveFile = logName;
    main.loadLogSettings(logName);
}

void openCurrentLog(TfmMain &main)
{
    // A log another program is replacing is not opened; a log open here is not replaced.
    auto *lock = new OpenLogLock(main.tbContacts, main.programFolder(), TableNames::logNameOfTable(main.tbContacts.tableName()));
    try {
        main.tbContacts.open();
    } catch (...) {
        delete lock;
        throw;
    }
}

void closeOpenLog(TfmMain &main)
{
    main.tbContacts.close();
    OpenLogLock::dropAll(main.tbContacts);
}

void openLog(TfmMain &main, const QString &logName)
{
    makeLogCurrent(main, logName);
    const ProfileFile settings(main.programFolder() + logName + QStringLiteral(".ini"));
    main.setStatusText(QStringLiteral("Open Database: ") + settings.readString(QStringLiteral("Settings"), QStringLiteral("Log Name")));
}

void indexCurrentTable(TfmMain &main)
{
    main.tbContacts.close();
    // A non-unique index: a log holds many contacts with one station, which a unique
    // index over Call alone would refuse.
    main.tbContacts.addIndex(QStringLiteral("call"), {QStringLiteral("call")});
    main.tbContacts.setIndexName(QStringLiteral("call"));
    main.tbContacts.open();
}

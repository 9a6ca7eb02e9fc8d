#include "app/LogOpening.h"

#include "app/scrMain.h"
#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

#include <algorithm>

void makeLogCurrent(TfmMain &main, const QString &logName)
{
    Table &table = main.tbContacts;
    table.close();
    table.setTableName(TableNames::tableOfLog(logName));
    // The order in force carries over only to a log whose table has its index (the index
    // rebuild adds "call" to one log alone); any other log opens in primary-key order.
    const QString order = table.indexName();
    table.setIndexName(QString());
    try {
        table.open();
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

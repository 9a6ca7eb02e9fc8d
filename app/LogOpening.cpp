#include "app/LogOpening.h"

#include "app/scrMain.h"
#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

void openLog(TfmMain &main, const QString &logName)
{
    main.tbContacts.close();
    main.tbContacts.setTableName(TableNames::tableOfLog(logName));
    main.tbContacts.open();
    main.edActiveFile = logName;
    const ProfileFile settings(main.programFolder() + logName + QStringLiteral(".ini"));
    main.setStatusText(QStringLiteral("Open Database: ") + settings.readString(QStringLiteral("Settings"), QStringLiteral("Log Name")));
    main.loadLogSettings(logName);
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

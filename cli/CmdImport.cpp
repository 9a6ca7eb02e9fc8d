#include "cli/Commands.h"

#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "adif/LogCreation.h"
#include "callsign/CallParser.h"
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QFileInfo>

int cmdImport(CliContext &ctx)
{
    const QString usage = QStringLiteral(
        "import FILE --log NAME [--description T] [--location T] [--callsign-used C] [--contest ID] "
        "[--force-contest] [--replace]");
    LogCreation::NewLog log;
    log.programFolder = ctx.folder;
    const QString name = ctx.takeOption(QStringLiteral("--log"));
    log.description = ctx.takeOption(QStringLiteral("--description"));
    log.location = ctx.takeOption(QStringLiteral("--location"));
    log.callUsed = ctx.takeOption(QStringLiteral("--callsign-used")).toUpper();
    log.contestId = ctx.takeOption(QStringLiteral("--contest"));
    log.forceContest = ctx.takeFlag(QStringLiteral("--force-contest"));
    const bool replace = ctx.takeFlag(QStringLiteral("--replace"));
    ctx.rejectUnknownOptions(usage);
    if (name.isNull() || ctx.args.size() != 1)
        throw UsageError(usage);
    log.adifFile = QFileInfo(ctx.args.first()).absoluteFilePath();
    // The log name box is cleaned as it is left.
    log.logName = LogCreation::cleanLogName(name);

    const QString problem = LogCreation::logNameProblem(log.logName);
    if (!problem.isEmpty())
        throw StoreError(problem);
    if (!replace && LogCreation::logExists(ctx.folder, log.logName))
        throw KestriloError(QStringLiteral("The log '%1' exists; give --replace to replace it.").arg(log.logName));

    TCallParser parser(ctx.folder);
    parser.setPrefixFile(ctx.folder + QStringLiteral("prefix.lst"));
    AdifImport import;
    import.setCountryLookup(countryLookupOf(parser));

    Table contacts;
    LogCreation::createLogFromAdif(log, import, [&]() -> Table & {
        contacts.setDatabaseName(ctx.folder);
        contacts.setTableName(TableNames::tableOfLog(log.logName));
        contacts.setFieldDefs(Layouts::contactFieldObjects());
        contacts.open();
        ProfileFile(ctx.folder + QStringLiteral("Kestrilo.ini"))
            .writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), TableNames::tableOfLog(log.logName));
        return contacts;
    });
    ctx.out << "records " << import.recordCount() << " stored " << import.storedCount() << '\n';
    return 0;
}

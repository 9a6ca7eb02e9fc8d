/*
 * Implements import. It builds a LogCreation::NewLog from the options and checks the log name and
 * whether the log already exists. It then creates the log from the ADIF file, with countries
 * looked up through a call parser, and prints the record and stored counts. Making the new log the
 * active one in the settings is passed to createLogFromAdif as a callback.
 */
#include "cli/Commands.h"

#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "adif/LogCreation.h"
#include "callsign/CallParser.h"
#include "storage/ProgramSettings.h"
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
    // The path is made absolute against the working directory, as the other file options are.
    log.adifFile = QFileInfo(ctx.args.first()).absoluteFilePath();
    // A name the log name box would change is refused: a script gets the log it named.
    const QString problem = LogCreation::logNameArgumentProblem(name);
    if (!problem.isEmpty())
        throw StoreError(problem);
    log.logName = name;
    // Without --replace, an existing log stops the command before the ADIF file is read.
    if (!replace && LogCreation::logExists(ctx.folder, log.logName))
        throw KestriloError(QStringLiteral("The log '%1' exists; give --replace to replace it.").arg(log.logName));

    TCallParser parser(ctx.folder);
    // The prefix table is given with its full path in the program folder.
    parser.setPrefixFile(ctx.folder + QStringLiteral("prefix.lst"));
    AdifImport import;
    import.setCountryLookup(countryLookupOf(parser));

    LogCreation::createLogFromAdif(log, import, {}, [&] {
        ProgramSettings(ctx.programFolder()).setActiveLog(TableNames::tableOfLog(log.logName));
    });
    ctx.out << "records " << import.recordCount() << " stored " << import.storedCount() << '\n';
    return 0;
}

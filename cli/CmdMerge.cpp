/*
 * Two commands that open a log's contact table and change it in place. merge adds records from
 * another file through LogMerge and prints how many it read and added. update-country runs
 * CountryUpdate with a call parser over the log and prints how many contacts it visited. The
 * shared openLog sets the folder, the table name and the contact field layout before opening.
 */
#include "cli/Commands.h"

#include "adif/LogMerge.h"
#include "callsign/CallParser.h"
#include "callsign/CountryUpdate.h"
#include "storage/Layouts.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QFileInfo>

namespace {

void openLog(Table &contacts, const CliContext &ctx, const QString &log)
{
    contacts.setDatabaseName(ctx.folder);
    contacts.setTableName(TableNames::tableOfLog(log));
    contacts.setFieldDefs(Layouts::contactFieldObjects());
    contacts.open();
}

} // namespace

int cmdMerge(CliContext &ctx)
{
    const QString usage = QStringLiteral("merge [--log NAME] --from FILE");
    const QString from = ctx.takeOption(QStringLiteral("--from"));
    const QString log = ctx.takeLog();
    ctx.rejectUnknownOptions(usage);
    // An empty --from value is refused just like a missing one.
    if (from.isEmpty() || !ctx.args.isEmpty())
        throw UsageError(usage);

    Table contacts;
    openLog(contacts, ctx, log);
    Table source;
    // The file is taken against the folder the command runs in, as scripts expect.
    LogMerge::openSource(source, QFileInfo(from).absoluteFilePath());
    const LogMerge::Result result = LogMerge().run(source, contacts);
    ctx.out << "records " << result.records << " added " << result.added << '\n';
    return 0;
}

int cmdUpdateCountry(CliContext &ctx)
{
    const QString usage = QStringLiteral("update-country [--log NAME]");
    const QString log = ctx.takeLog();
    ctx.rejectUnknownOptions(usage);
    if (!ctx.args.isEmpty())
        throw UsageError(usage);

    Table contacts;
    openLog(contacts, ctx, log);
    TCallParser parser(ctx.folder);
    // Here the prefix table is named without the folder, unlike in import.
    parser.setPrefixFile(QStringLiteral("prefix.lst"));
    const int visited = CountryUpdate(parser).run(contacts);
    ctx.out << "contacts " << visited << '\n';
    return 0;
}

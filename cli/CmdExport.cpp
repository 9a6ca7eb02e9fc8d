#include "cli/Commands.h"

#include "adif/LogExport.h"
#include "storage/Layouts.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QDir>
#include <QFileInfo>

int cmdExport(CliContext &ctx)
{
    const QString usage = QStringLiteral("export [--log NAME] [--output FILE]");
    const QString log = ctx.takeLog();
    const QString output = ctx.takeOption(QStringLiteral("--output"));
    ctx.rejectUnknownOptions(usage);
    if (!ctx.args.isEmpty())
        throw UsageError(usage);

    Table contacts;
    contacts.setDatabaseName(ctx.folder);
    contacts.setTableName(TableNames::tableOfLog(log));
    contacts.setFieldDefs(Layouts::contactFieldObjects());
    contacts.open();

    // The window's file: today's name in the program folder. --output is taken against
    // the folder the command runs in, as scripts expect.
    const QString fileName = output.isNull()
        ? ctx.folder + LogExport::defaultFileName(QDate::currentDate())
        : QFileInfo(output).absoluteFilePath();
    AdifExport writer;
    const int records = LogExport(writer).run(contacts, fileName);
    ctx.out << "records " << records << " file " << QDir::toNativeSeparators(fileName) << '\n';
    return 0;
}

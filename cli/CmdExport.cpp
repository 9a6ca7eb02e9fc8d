#include "cli/Commands.h"

#include "adif/LogExport.h"
#include "storage/Layouts.h"
#include "storage/LogLock.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool writesToStdout(const QString &fileName)
{
    struct stat file = {};
    struct stat out = {};
    return ::stat(QFile::encodeName(fileName).constData(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0
        && file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

} // namespace

int cmdExport(CliContext &ctx)
{
    const QString usage = QStringLiteral("export [--log NAME] [--output FILE]");
    const QString log = ctx.takeLog();
    const QString output = ctx.takeOption(QStringLiteral("--output"));
    ctx.rejectUnknownOptions(usage);
    if (!ctx.args.isEmpty())
        throw UsageError(usage);

    const LogLock lock(ctx.folder, log, LogLock::Mode::Read);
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
    // Written onto this program's own standard output, the ADIF stays clean of the summary.
    QTextStream &summary = writesToStdout(fileName) ? ctx.err : ctx.out;
    summary << "records " << records << " file " << QDir::toNativeSeparators(fileName) << '\n';
    return 0;
}

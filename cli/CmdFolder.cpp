/*
 * Three commands about the program folder and its logs. init sets the folder up and prints each
 * file it reports as created. logs prints one TSV line per log. list prints a log's contacts as
 * TSV under a header of the contact field names. Each command first takes its options and refuses
 * anything left over, before touching a file. list holds a read lock on the log for the whole walk
 * and writes the rows to the stream's device directly, past the text stream.
 */
#include "cli/Commands.h"

#include "storage/Layouts.h"
#include "storage/LogList.h"
#include "storage/LogLock.h"
#include "storage/Table.h"
#include "storage/TableNames.h"
#include "tools/ProgramFolder.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

int cmdInit(CliContext &ctx)
{
    const QString cty = ctx.takeOption(QStringLiteral("--cty"));
    ctx.rejectUnknownOptions(QStringLiteral("init"));
    if (!ctx.args.isEmpty())
        throw UsageError(QStringLiteral("init"));
    const QStringList created = setUpProgramFolder(ctx.folder, cty.isNull() ? defaultCtyCsvPath() : cty);
    for (const QString &f : created)
        ctx.out << "created " << f << '\n';
    return 0;
}

int cmdLogs(CliContext &ctx)
{
    ctx.rejectUnknownOptions(QStringLiteral("logs"));
    if (!ctx.args.isEmpty())
        throw UsageError(QStringLiteral("logs"));
    // An empty list would read as a folder without logs.
    if (!QFileInfo(ctx.folder).isDir())
        throw FileError(QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(ctx.folder)));
    for (const LogEntry &log : listLogs(ctx.folder))
        ctx.out << tsvEscape(log.name) << '\t' << tsvEscape(log.description) << '\t' << tsvEscape(log.location) << '\n';
    return 0;
}

int cmdList(CliContext &ctx)
{
    const QString log = ctx.takeLog();
    ctx.rejectUnknownOptions(QStringLiteral("list [--log NAME]"));
    if (!ctx.args.isEmpty())
        throw UsageError(QStringLiteral("list [--log NAME]"));
    const LogLock lock(ctx.folder, log, LogLock::Mode::Read);
    Table contacts;
    contacts.setDatabaseName(ctx.folder);
    contacts.setTableName(TableNames::tableOfLog(log));
    contacts.setFieldDefs(Layouts::contactFieldObjects());
    contacts.open();
    const QStringList names = Layouts::contactFieldNames();
    ctx.out << names.join(QLatin1Char('\t')) << '\n';
    // The header must leave the stream's buffer before rows go to the device directly; otherwise
    // it would land after them.
    ctx.out.flush();

    // The rows go out as the stored bytes, a megabyte at a time.
    QIODevice *device = ctx.out.device();
    QByteArray buffer;
    // Sends the buffered rows and empties the buffer; a short write throws FileError. A stream
    // with no device gets the bytes decoded as UTF-8 instead.
    const auto writeOut = [&] {
        if (buffer.isEmpty())
            return;
        if (device) {
            if (device->write(buffer) != buffer.size())
                throw FileError(QStringLiteral("Cannot write the list: %1").arg(device->errorString()));
        } else {
            ctx.out << QString::fromUtf8(buffer);
        }
        buffer.truncate(0);
    };
    QVector<int> fields(contacts.fieldCount());
    for (int i = 0; i < fields.size(); ++i)
        fields[i] = i;
    const qsizetype n = fields.size();
    contacts.readWalk(fields, [&](const QByteArrayView *values) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i)
                buffer.append('\t');
            appendTsvEscaped(buffer, values[i]);
        }
        buffer.append('\n');
        // Writing at 1 << 20 = 1048576 bytes bounds memory on a large log; the row that crosses
        // the mark is still sent whole.
        if (buffer.size() >= (1 << 20))
            writeOut();
    });
    writeOut();
    // A failed flush of a file device is reported, so a full disk fails the command instead of
    // exiting 0.
    if (auto *file = qobject_cast<QFileDevice *>(device); file && !file->flush())
        throw FileError(QStringLiteral("Cannot write the list: %1").arg(file->errorString()));
    return 0;
}

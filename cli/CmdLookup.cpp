#include "cli/Commands.h"

#include "callsign/ParseJson.h"
#include "callsign/QrzClient.h"
#include "callsign/QrzSave.h"
#include "storage/Layouts.h"
#include "storage/ProgramSettings.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

int cmdLookup(CliContext &ctx)
{
    const QString usage = QStringLiteral("lookup CALL [--log NAME] [--save] [--all]");
    const bool all = ctx.takeFlag(QStringLiteral("--all"));
    const bool save = ctx.takeFlag(QStringLiteral("--save")) || all;
    // A log is needed only to store into; without --save a --log is accepted and unused.
    const QString log = save ? ctx.takeLog() : ctx.takeOption(QStringLiteral("--log"));
    ctx.rejectUnknownOptions(usage);
    if (ctx.args.size() != 1 || ctx.args.first().isEmpty())
        throw UsageError(usage);
    const QString call = ctx.args.first();

    // The contacts are found before the service is asked, so a lookup that cannot be
    // stored costs no request.
    Table contacts;
    std::unique_ptr<LogLock> lock;
    if (save) {
        lock = ctx.openLog(contacts, log, LogLock::Mode::Write);
        contacts.setFilter(callFilter(call));
        if (contacts.isEmpty())
            throw KestriloError(QStringLiteral("The log %1 has no contact with the call %2.").arg(log, call));
        // The primary key's order puts the latest contact of the call last.
        contacts.last();
    }

    const ProgramSettings::Qrz credentials = ProgramSettings(ctx.programFolder()).qrz();
    QrzClient client(ctx.folder);
    client.setCredentials(credentials.userId, credentials.password);
    const QrzResult result = client.lookup(call);
    if (!result.found)
        throw KestriloError(result.error);

    const QrzStation &s = result.station;
    if (save) {
        const QrzContactValues values{s.fname, s.address(), s.country};
        if (all)
            saveToContactsOfCall(contacts, call, values);
        else
            saveToCurrentContact(contacts, values);
    }

    QStringList lines;
    for (const QString &line : s.addressLines())
        lines << jsonString(line);
    ctx.out << "{\"call\":" << jsonString(call) << ",\"name\":" << jsonString(s.fname)
            << ",\"address\":[" << lines.join(QLatin1Char(',')) << "],\"country\":" << jsonString(s.country)
            << ",\"email\":" << jsonString(s.email) << "}\n";
    return 0;
}

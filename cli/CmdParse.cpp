#include "cli/Commands.h"

#include "callsign/CallParser.h"
#include "callsign/ParseJson.h"

#include <QFileInfo>

#include <cstdio>

int cmdParse(CliContext &ctx)
{
    const QString usage = QStringLiteral("parse [--prefix-file F] [--call-file F] [CALL ...]");
    const QString prefixFile = ctx.takeOption(QStringLiteral("--prefix-file"));
    const QString callFile = ctx.takeOption(QStringLiteral("--call-file"));
    ctx.rejectUnknownOptions(usage);

    // Files named on the command line are relative to where the command runs; the
    // program's own table is the one in the program folder.
    TCallParser parser(ctx.folder);
    const QString table = prefixFile.isNull() ? QStringLiteral("prefix.lst") : QFileInfo(prefixFile).absoluteFilePath();
    parser.setPrefixFile(table);
    if (!callFile.isNull())
        parser.setCallFile(QFileInfo(callFile).absoluteFilePath());
    // The parser itself stays silent about a missing table; a script should hear of it.
    if (parser.prefixList().count() == 0)
        ctx.err << "warning: no prefix entries in " << parser.resolve(table) << '\n';

    const auto parseOne = [&](const QString &call) {
        parser.parse(call);
        ctx.out << parseResultJson(call, parser) << '\n';
    };
    if (!ctx.args.isEmpty()) {
        for (const QString &call : std::as_const(ctx.args))
            parseOne(call);
        return 0;
    }
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        parseOne(line);
        // A script feeding calls one at a time gets each answer at once.
        ctx.out.flush();
    }
    return 0;
}

/*
 * The entry point of kestrilo-cli. It makes the application object, takes the folder from a
 * leading --folder or else the executable's directory, finds the command by name and runs it with
 * a CliContext. It exits 2 on a usage error or an unknown command, 1 on any other error, or else
 * with the command's own code. It also defines the CliContext parsers. Commands call them in
 * order: first the options and flags, then rejectUnknownOptions, so that only unrecognised '--'
 * arguments are left to refuse.
 */
#include "cli/Commands.h"

#include "adif/LogCreation.h"
#include "storage/ProfileFile.h"
#include "storage/TableNames.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

struct Command
{
    const char *name;
    int (*run)(CliContext &);
    const char *usage;
};

// printUsage lists the commands in this order, and main prints an entry's usage when that command
// throws a UsageError.
const Command commands[] = {
    {"init", cmdInit, "init"},
    {"logs", cmdLogs, "logs"},
    {"list", cmdList, "list [--log NAME]"},
    {"import", cmdImport, "import FILE --log NAME [--description T] [--location T] [--callsign-used C] [--contest ID] [--force-contest] [--replace]"},
    {"export", cmdExport, "export [--log NAME] [--output FILE]"},
    {"parse", cmdParse, "parse [--prefix-file F] [--call-file F] [CALL ...]"},
    {"mark", cmdMark, "mark [--log NAME] (--all | --from yyyy-mm-dd --to yyyy-mm-dd)"},
    {"templates", cmdTemplates, "templates"},
    {"print-cards", cmdPrintCards, "print-cards [--log NAME] [--template NAME] [--pdf FILE] [--answer yes|no] [--start-at N]"},
    {"print-labels", cmdPrintLabels, "print-labels [--log NAME] [--template NAME] [--pdf FILE] [--per-label N] [--no-mark] [--start-at N]"},
    {"merge", cmdMerge, "merge [--log NAME] --from FILE"},
    {"update-country", cmdUpdateCountry, "update-country [--log NAME]"},
    {"lookup", cmdLookup, "lookup CALL [--log NAME] [--save] [--all]"},
};

void printUsage(QTextStream &stream)
{
    stream << "usage: kestrilo-cli [--folder DIR] COMMAND [ARGS]\ncommands:\n";
    for (const Command &c : commands)
        stream << "  " << c.usage << '\n';
}

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("help");
}

// Drawing a PDF needs fonts and so a GUI application; on a machine without a display
// (a cron job) it runs on the offscreen platform.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    bool draws = false;
    // Only the raw argv is searched, before Qt sees it. Any argument spelled --pdf, even an option
    // value, makes a GUI application.
    for (int i = 1; i < argc; ++i)
        draws = draws || qstrcmp(argv[i], "--pdf") == 0 || qstrncmp(argv[i], "--pdf=", 6) == 0;
    if (!draws)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // stderr carries the command's own error texts only; Qt's remarks on the platform
    // would read as errors to a script.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

QString CliContext::takeOption(const QString &name)
{
    // The first match wins, in either form, and a repeat stays in args. Example:
    // ['--log','A','--log','B'] gives 'A' and leaves ['--log','B'], which rejectUnknownOptions
    // then refuses.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            // '--log' as the last argument has no value; this is a usage error, not an absent
            // option.
            if (i + 1 >= args.size())
                throw UsageError(name + QStringLiteral(" needs a value"));
            const QString value = args[i + 1];
            args.remove(i, 2);
            return value;
        }
        if (args[i].startsWith(name + QLatin1Char('='))) {
            const QString value = args[i].mid(name.size() + 1);
            args.removeAt(i);
            return value;
        }
    }
    return QString();
}

bool CliContext::takeFlag(const QString &name)
{
    // Every copy of the flag is removed, so a repeated flag is accepted.
    return args.removeAll(name) > 0;
}

void CliContext::rejectUnknownOptions(const QString &usage) const
{
    for (const QString &a : args)
        if (a.startsWith(QLatin1String("--")))
            throw UsageError(usage);
}

QString CliContext::takeLog()
{
    const QString log = takeOption(QStringLiteral("--log"));
    // A given name is checked as the log name box would check it. Otherwise the active table in
    // Kestrilo.ini is mapped back to a log name, and an empty result means no log is set.
    if (!log.isNull()) {
        const QString problem = LogCreation::logNameArgumentProblem(log);
        if (!problem.isEmpty())
            throw KestriloError(problem);
        return log;
    }
    const QString active = ProfileFile(folder + QStringLiteral("Kestrilo.ini"))
                               .readString(QStringLiteral("Settings"), QStringLiteral("Active Log"));
    const QString name = TableNames::logNameOfTable(active);
    if (name.isEmpty())
        throw KestriloError(QStringLiteral("No log is active: name one with --log NAME"));
    return name;
}

QString tsvEscape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    // Each escape is two characters. Example: 'a', TAB, 'b' becomes 'a', backslash, 't', 'b'.
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\n': out += QLatin1String("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

void appendTsvEscaped(QByteArray &out, QByteArrayView value)
{
    const char *p = value.data();
    const char *const end = p + value.size();
    while (p < end) {
        // Runs without a character to escape are copied whole.
        const char *run = p;
        while (run < end && *run != '\\' && *run != '\t' && *run != '\r' && *run != '\n')
            ++run;
        out.append(p, run - p);
        // With no character to escape left, the rest is already copied. Otherwise run points at
        // one of the four characters.
        if (run == end)
            break;
        // The default case is reached only by '\n'.
        switch (*run) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\r': out.append("\\r", 2); break;
        default: out.append("\\n", 2); break;
        }
        p = run + 1;
    }
}

int main(int argc, char **argv)
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);

    QStringList args = app->arguments().mid(1);
    // Help is checked both before and after --folder, so 'help' and '--folder D help' both print
    // usage on stdout and exit 0.
    if (!args.isEmpty() && isHelp(args.first())) {
        printUsage(out);
        return 0;
    }
    QString folder = QCoreApplication::applicationDirPath();
    // --folder counts only as the first argument. Later it reaches the command and is refused as
    // an unknown option.
    if (!args.isEmpty() && (args.first() == QLatin1String("--folder") || args.first().startsWith(QLatin1String("--folder=")))) {
        if (args.first() == QLatin1String("--folder")) {
            if (args.size() < 2) {
                printUsage(err);
                return 2;
            }
            folder = args.at(1);
            args.remove(0, 2);
        } else {
            // 9 is the length of '--folder='.
            folder = args.first().mid(9);
            args.removeFirst();
        }
    }
    if (!args.isEmpty() && isHelp(args.first())) {
        printUsage(out);
        return 0;
    }
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    // A relative folder is made absolute against the working directory. A trailing '/' is added
    // because commands append file names straight onto it.
    folder = QDir(folder).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    const QString name = args.takeFirst();
    for (const Command &c : commands) {
        if (name != QLatin1String(c.name))
            continue;
        CliContext ctx{folder, args, out, err};
        try {
            const int rc = c.run(ctx);
            // Output is flushed before anything goes to stderr, so text written before a failure
            // comes first.
            out.flush();
            return rc;
        } catch (const UsageError &e) {
            out.flush();
            err << "usage: kestrilo-cli " << c.usage << '\n';
            // Commands often throw their usage text as the message; that text is not printed a
            // second time.
            if (!e.message().isEmpty() && e.message() != QLatin1String(c.usage))
                err << e.message() << '\n';
            return 2;
        } catch (const KestriloError &e) {
            out.flush();
            err << e.message() << '\n';
            return 1;
        } catch (const std::exception &e) {
            out.flush();
            err << e.what() << '\n';
            return 1;
        }
    }
    printUsage(err);
    return 2;
}

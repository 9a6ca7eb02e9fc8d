/*
 * The QSL commands: templates lists the stored report templates, mark flags contacts, and
 * print-cards and print-labels run a print through PrintRuns, optionally writing a PDF. When not
 * given, each print command takes the template name from the log's report settings, and for labels
 * also the contacts per label. Each then takes a write lock on the log and opens the queue tables.
 * PrintRuns drives the run and calls back through hooks, which this file answers from the options.
 * writePdf renders whichever queue the template reads, together with the Options.db record.
 */
#include "cli/Commands.h"

#include "qsl/PrintRuns.h"
#include "qsl/QslMarking.h"
#include "report/Renderer.h"
#include "report/TemplateStore.h"
#include "storage/Layouts.h"
#include "storage/LogSettings.h"
#include "storage/Table.h"
#include "storage/TableNames.h"

#include <QFileInfo>

namespace {

// These tables get no field layout; exclusive is asked for only by print-cards, for PrintQue.DB.
void openTable(Table &table, const CliContext &ctx, const QString &name, bool exclusive = false)
{
    table.setDatabaseName(ctx.folder);
    table.setTableName(name);
    if (exclusive)
        table.openExclusive();
    else
        table.open();
}

LogSettings::Report logReport(const CliContext &ctx, const QString &log)
{
    return LogSettings(ctx.programFolder(), log).report();
}

// Returns 1 when absent; a non-number or a value below 1 is a usage error. Example: '0' and 'x'
// both fail, while '3' gives 3.
int startAtOption(CliContext &ctx, const QString &usage)
{
    const QString text = ctx.takeOption(QStringLiteral("--start-at"));
    if (text.isNull())
        return 1;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1)
        throw UsageError(usage);
    return n;
}

QString pdfOption(CliContext &ctx)
{
    const QString pdf = ctx.takeOption(QStringLiteral("--pdf"));
    // The path is made absolute against the working directory; a null string means no PDF was
    // asked for.
    return pdf.isNull() ? pdf : QFileInfo(pdf).absoluteFilePath();
}

// The PDF of the queue the template reads, with the station's own data.
void writePdf(const CliContext &ctx, const ReportTemplate &t, Table &printQue, Table &printQueMulti,
              const QString &fileName, int startAt)
{
    Table options;
    openTable(options, ctx, QStringLiteral("Options.db"));
    const PrintRuns::TableRecords records(PrintRuns::queueOf(t, printQue, printQueMulti));
    const ReportRenderer renderer(t, records, PrintRuns::optionsRecord(options), startAt);
    QString error;
    if (!renderer.renderPdf(fileName, &error))
        throw FileError(error);
}

} // namespace

int cmdTemplates(CliContext &ctx)
{
    ctx.rejectUnknownOptions(QStringLiteral("templates"));
    if (!ctx.args.isEmpty())
        throw UsageError(QStringLiteral("templates"));
    Table items;
    openTable(items, ctx, QStringLiteral("rbItem.DB"));
    for (const TemplateStore::Listed &t : TemplateStore::list(items))
        ctx.out << tsvEscape(t.name) << '\t' << kindName(t.kind) << '\t' << tsvEscape(t.dataSource) << '\t'
                << tsvEscape(t.stock) << '\n';
    return 0;
}

int cmdMark(CliContext &ctx)
{
    const QString usage = QStringLiteral("mark [--log NAME] (--all | --from yyyy-mm-dd --to yyyy-mm-dd)");
    const QString log = ctx.takeLog();
    const bool all = ctx.takeFlag(QStringLiteral("--all"));
    const QString from = ctx.takeOption(QStringLiteral("--from"));
    const QString to = ctx.takeOption(QStringLiteral("--to"));
    ctx.rejectUnknownOptions(usage);
    // Exactly one of --all and a date range is required. all == (from or to given) holds, and is
    // refused, both for '--all --from 2020-01-01' and for no option at all.
    if (!ctx.args.isEmpty() || all == (!from.isNull() || !to.isNull()))
        throw UsageError(usage);
    // One side of the range may be left open, as an empty date picker leaves it.
    auto date = [&](const QString &text) {
        if (text.isNull())
            return QDate();
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            throw UsageError(QStringLiteral("not a date: %1").arg(text));
        return d;
    };
    const QDate start = date(from);
    const QDate end = date(to);
    Table contacts;
    const auto lock = ctx.openLog(contacts, log, LogLock::Mode::Write);
    const int marked = all ? QslMarking::markAll(contacts) : QslMarking::markDateRange(contacts, start, end);
    ctx.out << "marked " << marked << '\n';
    return 0;
}

int cmdPrintCards(CliContext &ctx)
{
    const QString usage = QStringLiteral(
        "print-cards [--log NAME] [--template NAME] [--pdf FILE] [--answer yes|no] [--start-at N]");
    const QString log = ctx.takeLog();
    QString name = ctx.takeOption(QStringLiteral("--template"));
    const QString pdf = pdfOption(ctx);
    const QString answer = ctx.takeOption(QStringLiteral("--answer"));
    const int startAt = startAtOption(ctx, usage);
    ctx.rejectUnknownOptions(usage);
    if (!ctx.args.isEmpty() || (!answer.isNull() && answer != QLatin1String("yes") && answer != QLatin1String("no")))
        throw UsageError(usage);
    // Without --template, the log's card report name is used; the name is trimmed either way.
    if (name.isNull())
        name = logReport(ctx, log).reportName;
    name = name.trimmed();

    Table contacts, items, printQue, printQueMulti;
    const auto lock = ctx.openLog(contacts, log, LogLock::Mode::Write);
    openTable(items, ctx, QStringLiteral("rbItem.DB"));
    openTable(printQue, ctx, QStringLiteral("PrintQue.DB"), true);
    openTable(printQueMulti, ctx, QStringLiteral("PrintQueMulti.DB"));

    PrintRuns::CardRunHooks hooks;
    hooks.noContacts = [&] { ctx.err << PrintRuns::noContactsText() << '\n'; };
    // The PDF is written only when --pdf is given; otherwise this hook does nothing.
    hooks.preview = [&](const ReportTemplate &t) {
        if (!pdf.isNull())
            writePdf(ctx, t, printQue, printQueMulti, pdf, startAt);
    };
    // Without --answer, or with 'no', the print counts as not done correctly.
    hooks.printedCorrectly = [&] { return answer == QLatin1String("yes"); };
    const PrintRuns::CardRunResult r = PrintRuns::cardRun(contacts, printQue, items, name, hooks, QDate::currentDate());
    ctx.out << "queued " << r.queued << '\n' << "sent " << r.sent << '\n';
    return 0;
}

int cmdPrintLabels(CliContext &ctx)
{
    const QString usage = QStringLiteral(
        "print-labels [--log NAME] [--template NAME] [--pdf FILE] [--per-label N] [--no-mark] [--start-at N]");
    const QString log = ctx.takeLog();
    QString name = ctx.takeOption(QStringLiteral("--template"));
    const QString pdf = pdfOption(ctx);
    QString perLabelText = ctx.takeOption(QStringLiteral("--per-label"));
    const bool noMark = ctx.takeFlag(QStringLiteral("--no-mark"));
    const int startAt = startAtOption(ctx, usage);
    ctx.rejectUnknownOptions(usage);
    if (!ctx.args.isEmpty())
        throw UsageError(usage);
    // The log settings are read only when the template or the per-label count is missing; a given
    // option always wins.
    if (name.isNull() || perLabelText.isNull()) {
        const LogSettings::Report report = logReport(ctx, log);
        if (name.isNull())
            name = report.reportNameMulti;
        if (perLabelText.isNull())
            perLabelText = report.qsosPerLabel;
    }

    Table contacts, items, printQue, printQueMulti;
    const auto lock = ctx.openLog(contacts, log, LogLock::Mode::Write);
    openTable(items, ctx, QStringLiteral("rbItem.DB"));
    openTable(printQueMulti, ctx, QStringLiteral("PrintQueMulti.DB"));

    PrintRuns::LabelRunHooks hooks;
    hooks.noContacts = [&] { ctx.err << PrintRuns::noContactsText() << '\n'; };
    // The file is made before the contacts are recorded, so a PDF that cannot be written
    // leaves them marked.
    hooks.beforeRecording = [&](const ReportTemplate &t) {
        if (pdf.isNull())
            return;
        // PrintQue.DB is opened only when a PDF is asked for and the template reads that queue;
        // the comparison is by table address.
        if (!printQue.isOpen() && &PrintRuns::queueOf(t, printQue, printQueMulti) == &printQue)
            openTable(printQue, ctx, QStringLiteral("PrintQue.DB"));
        writePdf(ctx, t, printQue, printQueMulti, pdf, startAt);
    };
    // Marking is on unless --no-mark is given.
    const PrintRuns::LabelRunResult r = PrintRuns::labelRun(contacts, printQueMulti, items, name, perLabelText,
                                                            !noMark, hooks, QDate::currentDate());
    ctx.out << "labels " << r.labels << " contacts " << r.contacts << '\n' << "sent " << r.sent << '\n';
    return 0;
}

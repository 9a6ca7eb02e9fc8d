/*
 * Runs the two print jobs over the open log. The card run copies each print-marked contact into
 * the single-QSO queue through a prepared SQLite insert. The label run packs consecutive marked
 * contacts of one station into multi-QSO label rows. Both check the template, and the label run
 * also checks the count per label, before any table is changed. Each fills its queue inside a
 * transaction of the queue while reading the log in a transaction of its own. The filter that
 * filterMarked sets is the one recordAsSent later walks, so the fill must come before the
 * recording, and every normal return goes through endRun. TableRecords and optionsRecord hand
 * queue and options rows to the report as name-value records.
 */
#include "qsl/PrintRuns.h"

#include "report/TemplateStore.h"

#include <QDir>
#include <QLocale>

#include <sqlite3.h>

namespace PrintRuns {

namespace {

// Written to Qsl_sent by recordAsSent.
const QString yes = QStringLiteral("Y");
// Means "no label started yet" in the label fill, so the first contact always opens a label
// whatever its call.
const QString marker = QStringLiteral("<><>");

// The rows of a card run go into the queue through one prepared INSERT of the copied
// fields: a queue row is written once and never read back by the run, and a row through
// the table's record buffer costs several times the work of the copy itself.
class QueueInsert
{
public:
    // Builds one INSERT with every column name double-quoted and one "?" per column, prepared once
    // against the queue's own database handle; a failed prepare throws StoreError through fail().
    QueueInsert(Table &queue, const QStringList &columns) : m_queue(queue), m_db(queue.handle())
    {
        QStringList quoted, marks;
        for (const QString &c : columns) {
            quoted << QLatin1Char('"') + c + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(queue.storedName(), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                   .toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            fail();
    }
    ~QueueInsert() { sqlite3_finalize(m_stmt); }
    QueueInsert(const QueueInsert &) = delete;
    QueueInsert &operator=(const QueueInsert &) = delete;

    // The values must come in the order of the constructor's columns; SQLite parameters count from
    // 1, hence i + 1.
    void insert(const QVector<QString> &values)
    {
        // SQLITE_STATIC makes SQLite read the bound bytes in place, so the UTF-8 copies are kept
        // in this vector until the step has run; reserving keeps the vector from regrowing during
        // the binding loop.
        std::vector<QByteArray> utf8;
        utf8.reserve(size_t(values.size()));
        // A failed step throws before the reset below runs, so the statement is reset here too
        // before new values are bound.
        sqlite3_reset(m_stmt);
        for (int i = 0; i < values.size(); ++i) {
            utf8.push_back(values[i].toUtf8());
            sqlite3_bind_text(m_stmt, i + 1, utf8.back().constData(), int(utf8.back().size()), SQLITE_STATIC);
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail();
        sqlite3_reset(m_stmt);
    }

private:
    // The message joins SQLite's last error with the queue's file path in the platform's
    // separators.
    [[noreturn]] void fail() const
    {
        throw StoreError(QStringLiteral("%1\nTable: %2").arg(QString::fromUtf8(sqlite3_errmsg(m_db)),
                                                          QDir::toNativeSeparators(m_queue.fileName())));
    }

    Table &m_queue;
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Compares the data source without regard to case against the two queue names; queueOf uses the
// same two tests.
bool readsQueue(const ReportTemplate &t)
{
    return t.dataSource.compare(QLatin1String("PrintQue"), Qt::CaseInsensitive) == 0
           || t.dataSource.compare(QLatin1String("PrintQueMulti"), Qt::CaseInsensitive) == 0;
}

QString notAQueueText(const ReportTemplate &t)
{
    return QStringLiteral("The report template \"%1\" reads from \"%2\", which is not a print queue.").arg(t.name, t.dataSource);
}

// The filter stays on after this returns, and the cursor is left on the first marked contact;
// endRun takes the filter off.
void filterMarked(Table &contacts)
{
    contacts.first();
    contacts.setFilter(QStringLiteral("printQsl = 'Y'"));
    contacts.first();
}

} // namespace

QString noContactsText() { return QStringLiteral("There were no contacts to print"); }

QString noTemplateText(const QString &name)
{
    return QStringLiteral("There is no report template named \"%1\".").arg(name);
}

QString cardsPrintedQuestion() { return QStringLiteral("Where your cards printed correctly?"); }

ReportTemplate requireTemplate(Table &items, const QString &name)
{
    // The name is looked up as given; cardRun trims it first, labelRun does not.
    std::optional<ReportTemplate> t = TemplateStore::find(items, name);
    if (!t)
        throw RunRefused(noTemplateText(name));
    // A template that could show nothing refuses the run as a missing one does.
    if (!readsQueue(*t))
        throw RunRefused(notAQueueText(*t));
    return *t;
}

// For example " 4 " gives 4, while "0", "9", "4.5" and "" are all refused.
int qsosPerLabel(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // A label row has eight slots: a bigger value would leave contacts on no label.
    if (!ok || n < 1 || n > 8)
        throw RunRefused(QStringLiteral("QSO's per Label must be a whole number from 1 to 8, not \"%1\".").arg(text));
    return n;
}

int fillCardQueue(Table &contacts, Table &queue, const Progress &progress)
{
    // The nine fields are looked up by the same names in both tables; columns and widths follow
    // this list, with Qso_date last, so values[i] always matches columns[i].
    static const char *const copied[] = {"Call", "Time_on", "Band", "Freq", "Mode", "Rst_rcvd", "Rst_sent",
                                         "Country", "Qslmsg"};
    QVector<Field> from;
    QStringList columns;
    QVector<int> widths;
    for (const char *name : copied) {
        from.append(contacts.fieldByName(QLatin1String(name)));
        // The queue's own spelling of the names, and its widths.
        const Field to = queue.fieldByName(QLatin1String(name));
        columns << to.name();
        widths << to.width();
    }
    const Field date = contacts.fieldByName(QStringLiteral("Qso_date"));
    const Field queueDate = queue.fieldByName(QStringLiteral("Qso_date"));
    columns << queueDate.name();
    widths << queueDate.width();
    // Queue dates are written as text in the machine's short date format.
    const QLocale locale = QLocale::system();

    // The queue transaction is opened before the queue is emptied, so the emptying and the new
    // rows are committed together.
    BulkTransaction queueWork(queue);
    queue.emptyTable();
    filterMarked(contacts);
    int count = 0;
    {
        QueueInsert insert(queue, columns);
        // Read-only on the log; the transaction lets the walk read ahead.
        BulkTransaction reading(contacts);
        const int maximum = contacts.recordCount();
        if (progress)
            progress(0, maximum);
        // One buffer reused for every row: nine copied fields, then the date at index 9.
        QVector<QString> values(columns.size());
        // Many contacts share a day: each day is written out once.
        QHash<qint64, QString> dates;
        for (; !contacts.eof(); contacts.next()) {
            ++count;
            if (progress)
                progress(count, maximum);
            for (qsizetype i = 0; i < from.size(); ++i)
                values[i] = cutToWidth(from[i].asString(), widths[i]);
            // A blank date reads as day 0, 30 December 1899, and is printed as such.
            const QDate day = date.asDate();
            // For example, 200 contacts spread over 3 days cost 3 date conversions; every other
            // contact reuses the cached text.
            auto known = dates.constFind(day.toJulianDay());
            if (known == dates.constEnd())
                known = dates.insert(day.toJulianDay(), cutToWidth(locale.toString(day, QLocale::ShortFormat), widths.last()));
            values[from.size()] = *known;
            insert.insert(values);
        }
        // Leaving the block finalizes the INSERT and ends the log's read transaction before the
        // queue's commit.
        reading.commit();
    }
    queueWork.commit();
    // The rows went in through raw SQL, past the table's record buffer, so the table is refreshed
    // before moving to its first row.
    queue.refresh();
    queue.first();
    contacts.first();
    return count;
}

LabelFill fillLabelQueue(Table &contacts, Table &queue, int perLabel)
{
    Q_ASSERT(perLabel >= 1 && perLabel <= 8);
    const Field call = contacts.fieldByName(QStringLiteral("Call"));
    const Field address = contacts.fieldByName(QStringLiteral("Address"));
    const Field country = contacts.fieldByName(QStringLiteral("Country"));
    const Field date = contacts.fieldByName(QStringLiteral("Qso_date"));
    const Field time = contacts.fieldByName(QStringLiteral("Time_on"));
    const Field band = contacts.fieldByName(QStringLiteral("Band"));
    const Field freq = contacts.fieldByName(QStringLiteral("Freq"));
    const Field mode = contacts.fieldByName(QStringLiteral("Mode"));
    const Field rst = contacts.fieldByName(QStringLiteral("Rst_rcvd"));
    // The handles of one label slot's columns (Date1 to RST1, and so on up to 8), looked up once
    // before the walk.
    struct Slot
    {
        Field date, time, band, freq, mode, rst;
    };
    QVector<Slot> slotFields;
    for (int k = 1; k <= 8; ++k) {
        const QString n = QString::number(k);
        slotFields.append({queue.fieldByName(QStringLiteral("Date") + n), queue.fieldByName(QStringLiteral("Time") + n),
                           queue.fieldByName(QStringLiteral("Band") + n), queue.fieldByName(QStringLiteral("Freq") + n),
                           queue.fieldByName(QStringLiteral("Mode") + n), queue.fieldByName(QStringLiteral("RST") + n)});
    }
    const Field labelCall = queue.fieldByName(QStringLiteral("Call"));
    const Field labelAddress = queue.fieldByName(QStringLiteral("Address"));
    const Field labelCountry = queue.fieldByName(QStringLiteral("Country"));
    // Appends a label row and copies call, address and country from the current contact, which is
    // the one that opens the label.
    auto startLabel = [&] {
        queue.append();
        Field(labelCall).setAsString(call.asString());
        Field(labelAddress).setAsString(address.asString());
        Field(labelCountry).setAsString(country.asString());
    };

    LabelFill fill;
    BulkTransaction queueWork(queue);
    queue.emptyTable();
    filterMarked(contacts);
    {
        BulkTransaction reading(contacts);
        QString station = marker;
        // The 1-based slot the next contact goes into; perLabel + 1 means the label is full.
        int slot = 1;
        for (; !contacts.eof(); contacts.next()) {
            const QString thisCall = call.asString();
            if (station == marker) {
                station = thisCall;
                startLabel();
                ++fill.labels;
            }
            // Calls compare exactly: "dl1abc" and "DL1ABC" are two stations.
            if (thisCall != station || slot == perLabel + 1) {
                queue.post();
                startLabel();
                ++fill.labels;
                station = thisCall;
                slot = 1;
            }
            const Slot &s = slotFields[slot - 1];
            Field(s.date).setAsDate(date.asDate());
            Field(s.time).setAsString(time.asString());
            Field(s.band).setAsString(band.asString());
            Field(s.freq).setAsString(freq.asString());
            Field(s.mode).setAsString(mode.asString());
            Field(s.rst).setAsString(rst.asString());
            ++slot;
            ++fill.contacts;
        }
        // The last label has not been posted by the loop, so it is posted here while it is still
        // being inserted.
        if (queue.state() == Table::State::Insert)
            queue.post();
        reading.commit();
    }
    queueWork.commit();
    contacts.first();
    return fill;
}

int recordAsSent(Table &contacts, const QDate &today, const Progress &progress)
{
    Field printQsl = contacts.fieldByName(QStringLiteral("PrintQSL"));
    Field qslSent = contacts.fieldByName(QStringLiteral("Qsl_sent"));
    Field qslsDate = contacts.fieldByName(QStringLiteral("Qslsdate"));
    const int maximum = contacts.recordCount();
    if (progress)
        progress(0, maximum);
    int count = 0;
    BulkTransaction transaction(contacts);
    contacts.first();
    while (!contacts.eof()) {
        ++count;
        if (progress)
            progress(count, maximum);
        // Under the printQsl = 'Y' filter, setting PrintQSL to "N" takes the contact out of the
        // view on post.
        contacts.edit();
        qslsDate.setAsDate(today);
        qslSent.setAsString(yes);
        printQsl.setAsString(QStringLiteral("N"));
        // The post takes the contact out of the filter and leaves the walk on the next.
        if (contacts.post())
            contacts.next();
    }
    transaction.commit();
    return count;
}

void endRun(Table &contacts)
{
    contacts.setFilter(QString());
    contacts.first();
}

CardRunResult cardRun(Table &contacts, Table &queue, Table &items, const QString &templateName,
                      const CardRunHooks &hooks, const QDate &today)
{
    // Nothing is printed without a template, so nothing may be recorded as sent either.
    const ReportTemplate t = requireTemplate(items, templateName.trimmed());
    CardRunResult result;
    result.queued = fillCardQueue(contacts, queue, hooks.progress);
    if (result.queued == 0) {
        if (hooks.noContacts)
            hooks.noContacts();
        endRun(contacts);
        return result;
    }
    // With printedCorrectly unset, nothing is recorded as sent.
    if (hooks.preview)
        hooks.preview(t);
    if (hooks.printedCorrectly && hooks.printedCorrectly())
        result.sent = recordAsSent(contacts, today, hooks.progress);
    endRun(contacts);
    return result;
}

LabelRunResult labelRun(Table &contacts, Table &queue, Table &items, const QString &templateName,
                        const QString &perLabelText, bool markSent, const LabelRunHooks &hooks, const QDate &today)
{
    // The name is not trimmed here, unlike in cardRun.
    const ReportTemplate t = requireTemplate(items, templateName);
    const int perLabel = qsosPerLabel(perLabelText);
    LabelRunResult result;
    const LabelFill fill = fillLabelQueue(contacts, queue, perLabel);
    result.labels = fill.labels;
    result.contacts = fill.contacts;
    if (fill.contacts == 0) {
        if (hooks.noContacts)
            hooks.noContacts();
        endRun(contacts);
        return result;
    }
    // Unlike the card run, the contacts are recorded before the preview, and the preview comes
    // after the filter is off.
    if (hooks.beforeRecording)
        hooks.beforeRecording(t);
    if (markSent)
        result.sent = recordAsSent(contacts, today);
    endRun(contacts);
    if (hooks.preview)
        hooks.preview(t);
    return result;
}

Table &queueOf(const ReportTemplate &t, Table &printQue, Table &printQueMulti)
{
    if (t.dataSource.compare(QLatin1String("PrintQue"), Qt::CaseInsensitive) == 0)
        return printQue;
    if (t.dataSource.compare(QLatin1String("PrintQueMulti"), Qt::CaseInsensitive) == 0)
        return printQueMulti;
    // This throws a KestriloError rather than a RunRefused.
    throw KestriloError(notAQueueText(t));
}

// The field names are read once, in field order; record() pairs them with each row's values by
// position.
TableRecords::TableRecords(const Table &table) : m_table(table)
{
    for (const FieldDef &d : table.fieldDefs())
        m_names << d.name;
}

int TableRecords::count() const { return m_table.recordCount(); }

// Pairs values and names up to the shorter of the two lists, so extra values or names are dropped.
Record TableRecords::record(int index) const
{
    const QVector<QString> values = m_table.readRow(index);
    Record r;
    for (qsizetype i = 0; i < values.size() && i < m_names.size(); ++i)
        r.set(m_names[i], values[i]);
    return r;
}

// Only row 0 is read; an options table with no rows gives an empty record.
Record optionsRecord(Table &options)
{
    Record r;
    if (options.recordCount() == 0)
        return r;
    const QVector<QString> values = options.readRow(0);
    const FieldDefs &defs = options.fieldDefs();
    for (qsizetype i = 0; i < values.size() && i < defs.size(); ++i)
        r.set(defs[i].name, values[i]);
    return r;
}

} // namespace PrintRuns

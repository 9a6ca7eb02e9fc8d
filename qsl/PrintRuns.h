#pragma once

#include "report/Record.h"
#include "report/ReportTemplate.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QDate>
#include <QString>

#include <functional>

// The card run and the label run as plain steps over the tables, in the order the runs
// take them; the Create Output window and kestrilo-cli put them together. The contact
// table is walked in its current order under the print-mark filter the fill sets.
namespace PrintRuns {

// A run refused before it changed anything: no template of that name, or a number per
// label that no label can hold. The windows show it as a warning.
class RunRefused : public KestriloError
{
public:
    using KestriloError::KestriloError;
};

QString noContactsText();                     // "There were no contacts to print"
QString noTemplateText(const QString &name);  // There is no report template named "<name>".
QString cardsPrintedQuestion();               // "Where your cards printed correctly?"

// A position and the maximum of a progress display.
using Progress = std::function<void(int position, int maximum)>;

// The stored report item of exactly that name in folder 0. Throws RunRefused with
// noTemplateText when there is none, TemplateError when it cannot be read. Checked before
// a run changes anything.
ReportTemplate requireTemplate(Table &items, const QString &name);

// The text of "QSO's per Label" as a number: a whole number from 1 to 8 (blanks around
// it allowed); otherwise RunRefused, checked before a run changes anything.
int qsosPerLabel(const QString &text);

// Empties the single-QSO queue and fills one row per marked contact, in one transaction
// of the queue: a stop half-way leaves the queue as it was. Leaves the contact table
// filtered to the marked contacts, on the first. Returns the number of rows.
int fillCardQueue(Table &contacts, Table &queue, const Progress &progress = {});

struct LabelFill
{
    int labels = 0;
    int contacts = 0;
};
// Empties the multi-QSO queue and groups the marked contacts into label rows of at most
// perLabel (1 to 8) contacts of one station, in one transaction of the queue. Leaves the
// contact table filtered to the marked contacts, on the first.
LabelFill fillLabelQueue(Table &contacts, Table &queue, int perLabel);

// Records every contact under the print-mark filter as sent on that day (Qslsdate,
// Qsl_sent "Y", PrintQSL "N"), all in one transaction of the log. Returns the number.
int recordAsSent(Table &contacts, const QDate &today, const Progress &progress = {});

// The end of every run: the filter off, the first contact current.
void endRun(Table &contacts);

// The card run ("Build"): the template of the trimmed name is checked before anything
// changes; the queue is filled from the marked contacts; with none, noContacts is called
// and the run ends; otherwise the preview is shown, and the contacts are recorded as sent
// when printedCorrectly answers yes. The filter is off at every ending.
struct CardRunHooks
{
    std::function<void(const ReportTemplate &)> preview;
    std::function<bool()> printedCorrectly;
    std::function<void()> noContacts;
    Progress progress;
};
struct CardRunResult
{
    int queued = 0;
    int sent = 0;
};
CardRunResult cardRun(Table &contacts, Table &queue, Table &items, const QString &templateName,
                      const CardRunHooks &hooks, const QDate &today);

// The label run ("Create Labels"): the template of exactly that name and the number per
// label are checked before anything changes; the multi-QSO queue is filled; with no
// marked contact noContacts is called and the run ends; otherwise beforeRecording (when
// set) is called, the contacts are recorded as sent when markSent, and then the preview is
// shown with the filter off.
struct LabelRunHooks
{
    std::function<void(const ReportTemplate &)> beforeRecording;
    std::function<void(const ReportTemplate &)> preview;
    std::function<void()> noContacts;
};
struct LabelRunResult
{
    int labels = 0;
    int contacts = 0;
    int sent = 0;
};
LabelRunResult labelRun(Table &contacts, Table &queue, Table &items, const QString &templateName,
                        const QString &perLabel, bool markSent, const LabelRunHooks &hooks, const QDate &today);

// The records a template reads: the rows of the queue its data source names.
// Throws KestriloError for a data source that is neither queue.
Table &queueOf(const ReportTemplate &t, Table &printQue, Table &printQueMulti);

// The rows of an open table as records, read one at a time.
class TableRecords : public RecordSource
{
public:
    explicit TableRecords(const Table &table);
    int count() const override;
    Record record(int index) const override;

private:
    const Table &m_table;
    QStringList m_names;
};

// The station's own data: the first row of the options table (empty when it has none).
Record optionsRecord(Table &options);

} // namespace PrintRuns

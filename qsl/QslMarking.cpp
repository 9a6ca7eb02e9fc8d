/*
 * Changes a contact's QSL fields through the contact table's own edit and post. The single
 * commands act on the current contact, and applyToTargets repeats one of them over selected
 * bookmarks. The walks go through the listed contacts, test each one and change those that pass,
 * counting the changes. The date range is compared as eight-digit text against bounds built from
 * the pickers.
 */
#include "qsl/QslMarking.h"

namespace QslMarking {

namespace {

const QString yes = QStringLiteral("Y");

// The field handles fail with the table's own error when no log is open.
struct QslFields
{
    explicit QslFields(Table &t)
        : printQsl(t.fieldByName(QStringLiteral("PrintQSL"))),
          qslSent(t.fieldByName(QStringLiteral("Qsl_sent"))),
          qslsDate(t.fieldByName(QStringLiteral("Qslsdate"))),
          qslVia(t.fieldByName(QStringLiteral("Qsl_Via")))
    {
    }
    Field printQsl;
    Field qslSent;
    Field qslsDate;
    Field qslVia;
};

// Editing an empty list would start a new blank contact; a command on no contact does
// nothing instead.
bool hasCurrent(const Table &contacts)
{
    return contacts.bookmark() != Table::NoBookmark;
}

// Only an exact "Y" counts as marked; "N", an empty value or anything else is treated as unmarked
// and is set to "Y" with route "Direct".
void toggle(Table &t, QslFields &f)
{
    t.edit();
    if (f.printQsl.asString() != yes) {
        f.printQsl.setAsString(yes);
        f.qslVia.setAsString(QStringLiteral("Direct"));
    } else {
        f.printQsl.clear();
        f.qslVia.clear();
    }
    t.post();
}

void bureau(Table &t, QslFields &f)
{
    t.edit();
    f.qslVia.setAsString(QStringLiteral("Bureau"));
    t.post();
}

void notSent(Table &t, QslFields &f)
{
    t.edit();
    f.qslSent.clear();
    f.printQsl.clear();
    t.post();
}

// First to last in the current order under the active filters; a post that takes the
// record out of the view already leaves the cursor on the one that followed.
template<typename Qualifies, typename Change>
int walk(Table &contacts, Qualifies qualifies, Change change)
{
    // The field handles are fetched once and read the current record, so qualifies and change
    // always see the contact under the cursor.
    QslFields f(contacts);
    int changed = 0;
    bulkWalk(contacts, [&] {
        contacts.first();
        while (!contacts.eof()) {
            if (qualifies(f)) {
                contacts.edit();
                change(f);
                ++changed;
                if (!contacts.post())
                    continue;
            }
            contacts.next();
        }
    });
    contacts.first();
    return changed;
}

} // namespace

void toggleMark(Table &contacts)
{
    // The handles are fetched before the check, so a closed log throws instead of quietly doing
    // nothing.
    QslFields f(contacts);
    if (hasCurrent(contacts))
        toggle(contacts, f);
}

void markSentToBureau(Table &contacts)
{
    QslFields f(contacts);
    if (hasCurrent(contacts))
        bureau(contacts, f);
}

void markNotSent(Table &contacts)
{
    QslFields f(contacts);
    if (hasCurrent(contacts))
        notSent(contacts, f);
}

void applyToTargets(Table &contacts, const QList<Table::Bookmark> &selected,
                    const std::function<void(Table &)> &command)
{
    // With no contact or one contact selected, the command acts on the current contact, whichever
    // that is.
    if (selected.size() < 2) {
        command(contacts);
        return;
    }
    ControlsDisabled suspended(contacts);
    bulkWalk(contacts, [&] {
        for (const Table::Bookmark b : selected)
            if (contacts.gotoBookmark(b))
                command(contacts);
    });
}

void toggleMarkOfTargets(Table &contacts, const QList<Table::Bookmark> &selected)
{
    applyToTargets(contacts, selected, &toggleMark);
}

void markTargetsSentToBureau(Table &contacts, const QList<Table::Bookmark> &selected)
{
    applyToTargets(contacts, selected, &markSentToBureau);
}

void markTargetsNotSent(Table &contacts, const QList<Table::Bookmark> &selected)
{
    applyToTargets(contacts, selected, &markNotSent);
}

int markAll(Table &contacts)
{
    return walk(contacts, [](QslFields &) { return true; },
         [](QslFields &f) { f.printQsl.setAsString(yes); });
}

void unmarkAll(Table &contacts)
{
    walk(contacts, [](QslFields &) { return true; },
         [](QslFields &f) { f.printQsl.clear(); });
}

QString lowerBound(const QDate &start)
{
    // An empty picker, shown as invalid or as the blank date, opens the lower side, so "19000101"
    // accepts every real QSO date.
    if (!start.isValid() || start == QDate(1899, 12, 30))
        return QStringLiteral("19000101");
    return start.toString(QStringLiteral("yyyyMMdd"));
}

QString upperBound(const QDate &end)
{
    if (!end.isValid() || end == QDate(1899, 12, 30))
        return QStringLiteral("20990101");
    return end.toString(QStringLiteral("yyyyMMdd"));
}

bool inDateRange(const QString &rawDate, const QString &lower, const QString &upper)
{
    // For example "20230615" lies between "20230101" and "20231231"; the text order matches the
    // date order only while all three are eight digits.
    return QString::compare(rawDate, lower, Qt::CaseSensitive) >= 0
        && QString::compare(rawDate, upper, Qt::CaseSensitive) <= 0;
}

int markDateRange(Table &contacts, const QDate &start, const QDate &end)
{
    const QString lower = lowerBound(start);
    const QString upper = upperBound(end);
    // Compares the raw stored date text, not a converted date.
    Field raw = contacts.fieldByName(QStringLiteral("QSO_date_Raw"));
    return walk(contacts, [&](QslFields &) { return inDateRange(raw.asString(), lower, upper); },
         [](QslFields &f) { f.printQsl.setAsString(yes); });
}

QDate fixerDate()
{
    return QDate(2015, 7, 31);
}

void fixer(Table &contacts)
{
    // Dates are held as ISO text, so the test needs no conversion and is the same
    // whatever the machine's date format.
    const QString sent = fixerDate().toString(Qt::ISODate);
    walk(contacts, [&](QslFields &f) { return f.qslsDate.asString() == sent; },
         [](QslFields &f) {
             f.qslSent.clear();
             f.printQsl.setAsString(yes);
         });
}

} // namespace QslMarking

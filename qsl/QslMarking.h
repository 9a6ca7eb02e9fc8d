#pragma once

#include "storage/Table.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

// Every change of a contact's QSL state outside a print run: the commands on the
// selected contacts and the walks over the listed contacts of the open log. Each works
// through the contact table itself (edit, set, post), so the bound lists follow.
namespace QslMarking {

// On the contact table's current contact; nothing happens when no contact is listed.
// Marks an unmarked contact for printing with route "Direct", or takes mark and route off.
void toggleMark(Table &contacts);
// Sets the route to "Bureau" only.
void markSentToBureau(Table &contacts);
// Empties the sent mark and the print mark; sent date and route stay.
void markNotSent(Table &contacts);

// The contacts a command of the main list acts on: with two or more selected, each of
// them in selection order, with the bound controls suspended, leaving the last one
// current; otherwise the current contact alone. Selected contacts no longer listed are
// passed over.
void applyToTargets(Table &contacts, const QList<Table::Bookmark> &selected,
                    const std::function<void(Table &)> &command);
void toggleMarkOfTargets(Table &contacts, const QList<Table::Bookmark> &selected);
void markTargetsSentToBureau(Table &contacts, const QList<Table::Bookmark> &selected);
void markTargetsNotSent(Table &contacts, const QList<Table::Bookmark> &selected);

// Walks over the listed contacts (current order, active search), each contact edited
// and posted on its own inside one transaction; the table ends on its first contact.
// The marking walks return the number of contacts they marked.
int markAll(Table &contacts);   // PrintQSL := "Y", "N" included
void unmarkAll(Table &contacts); // PrintQSL := empty
// Marks the contacts whose QSO_date_Raw lies within the bounds of the two picked dates;
// an invalid date or the blank date (30 December 1899) leaves that side open.
int markDateRange(Table &contacts, const QDate &start, const QDate &end);
// Sent on 31 July 2015: marked again for printing, not sent.
void fixer(Table &contacts);

// The range bounds as eight-digit text; an empty picker gives "19000101" / "20990101".
QString lowerBound(const QDate &start);
QString upperBound(const QDate &end);
// Both bounds inclusive, compared as text by character code.
bool inDateRange(const QString &rawDate, const QString &lower, const QString &upper);

// The date "Fixer" repairs.
QDate fixerDate();

} // namespace QslMarking

#pragma once

#include <QString>

class Table;

// What the lookup stores into a contact; the e-mail address is never among it.
struct QrzContactValues
{
    QString name;
    QString address; // memo text, lines joined by line breaks
    QString country;
};

// The filter expression for the contacts of exactly this call; a quote in the call is
// doubled, so it cannot end the text early.
QString callFilter(const QString &call);

// Stores the values into the current contact.
void saveToCurrentContact(Table &contacts, const QrzContactValues &values);

// Stores the values into every contact whose Call is exactly call, in one transaction,
// then puts back the table's filter and goes back to the contact that was current.
// Returns the number of contacts written.
int saveToContactsOfCall(Table &contacts, const QString &call, const QrzContactValues &values);

/*
 * Writes a lookup's name, address and country into contact records of a Table: either into the
 * current record alone, or into every record of one call. In the second case a temporary filter
 * from callFilter narrows the table, and the writes run in a bulk transaction. The caller's filter
 * and position are restored whether the writes succeed or throw.
 */
#include "callsign/QrzSave.h"

#include "storage/Table.h"

namespace {

void setValues(Table &contacts, const QrzContactValues &values)
{
    contacts.fieldByName(QStringLiteral("Name")).setAsString(values.name);
    contacts.fieldByName(QStringLiteral("Address")).setAsString(values.address);
    contacts.fieldByName(QStringLiteral("Country")).setAsString(values.country);
}

} // namespace

QString callFilter(const QString &call)
{
    QString quoted = call;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    // For example, O'Brien gives " call = 'O''Brien'".
    return QStringLiteral(" call = '") + quoted + QLatin1Char('\'');
}

void saveToCurrentContact(Table &contacts, const QrzContactValues &values)
{
    // recNo 0 means the table has no current record, even when it is not empty.
    if (contacts.isEmpty() || contacts.recNo() == 0)
        throw StoreError(QStringLiteral("There is no current contact to store the address in."));
    contacts.edit();
    setValues(contacts, values);
    contacts.post();
}

int saveToContactsOfCall(Table &contacts, const QString &call, const QrzContactValues &values)
{
    const Table::Bookmark current = contacts.bookmark();
    const QString filter = contacts.filter();
    int written = 0;
    {
        ControlsDisabled suspended(contacts);
        contacts.setFilter(callFilter(call));
        try {
            BulkTransaction transaction(contacts);
            contacts.first();
            // written counts every record edited, not just those whose post returned true.
            while (!contacts.eof()) {
                contacts.edit();
                setValues(contacts, values);
                ++written;
                // The cursor advances only when post returns true. Otherwise the loop edits
                // whatever record is now at the cursor.
                if (contacts.post())
                    contacts.next();
            }
            transaction.commit();
        } catch (...) {
            // The pending edit is cancelled and the caller's view restored before the exception
            // goes on to the caller.
            contacts.cancel();
            contacts.setFilter(filter);
            contacts.gotoBookmark(current);
            throw;
        }
        contacts.setFilter(filter);
        contacts.gotoBookmark(current);
    }
    return written;
}

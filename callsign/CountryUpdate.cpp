#include "callsign/CountryUpdate.h"

#include "callsign/CallParser.h"
#include "storage/Table.h"

QString countryOfCall(TCallParser &parser, const QString &call)
{
    parser.parse(call);
    const QVector<TPrefixData> &hits = parser.hitList();
    if (hits.isEmpty() || hits.first().EntryName.isEmpty())
        return QString();
    return hits.first().EntryName;
}

int CountryUpdate::run(Table &contacts)
{
    const Field call = contacts.fieldByName(QStringLiteral("Call"));
    Field country = contacts.fieldByName(QStringLiteral("Country"));
    const int count = contacts.recordCount();
    int visited = 0;

    // The walk is in key or date order, so runs of one call cost one parse.
    QString parsedCall;
    QString parsedCountry;
    bool parsed = false;

    ControlsDisabled suspended(contacts);
    BulkTransaction transaction(contacts);
    contacts.first();
    while (!contacts.eof()) {
        const QString c = call.asString();
        if (!parsed || c != parsedCall) {
            parsedCall = c;
            parsedCountry = countryOfCall(m_parser, c);
            parsed = true;
        }
        contacts.edit();
        if (!parsedCountry.isNull())
            country.setAsString(parsedCountry);
        ++visited;
        const bool stays = contacts.post();
        if (m_progress)
            m_progress(visited, count);
        // A contact that leaves the view has already moved the cursor on.
        if (stays)
            contacts.next();
    }
    transaction.commit();
    return visited;
}

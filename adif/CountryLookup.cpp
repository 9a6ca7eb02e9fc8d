#include "adif/CountryLookup.h"

#include "callsign/CallParser.h"

AdifImport::CountryLookup countryLookupOf(TCallParser &parser)
{
    return [&parser](const QString &call) -> QString {
        parser.parse(call);
        const QVector<TPrefixData> &hits = parser.hitList();
        if (hits.isEmpty())
            return QString();
        const QString &name = hits.first().EntryName;
        return name.isNull() ? QStringLiteral("") : name;
    };
}

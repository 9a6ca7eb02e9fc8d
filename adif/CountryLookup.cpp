/*
 * Wraps a call parser, held by reference, as the import's country lookup.
 */
#include "adif/CountryLookup.h"

#include "callsign/CallParser.h"
#include "callsign/CountryUpdate.h"

AdifImport::CountryLookup countryLookupOf(TCallParser &parser)
{
    return [&parser](const QString &call) { return countryOfCall(parser, call); };
}

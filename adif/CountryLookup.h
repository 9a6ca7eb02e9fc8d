#pragma once

#include "adif/AdifImport.h"

class TCallParser;

// The import's country lookup through a call parser: countryOfCall, so a null string
// (keep the file's COUNTRY) when the parser gives no name. The parser must outlive the
// lookup.
AdifImport::CountryLookup countryLookupOf(TCallParser &parser);

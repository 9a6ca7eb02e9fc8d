#pragma once

#include "adif/AdifImport.h"

class TCallParser;

// The import's country lookup through a call parser: the EntryName of the parser's first
// hit for the call, or a null string when it finds none. The parser must outlive the
// lookup.
AdifImport::CountryLookup countryLookupOf(TCallParser &parser);

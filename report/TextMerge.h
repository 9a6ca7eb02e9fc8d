#pragma once

#include "report/Record.h"

// The substitutions of a text item. The grammar:
//   ${Name}          the value of the record's field Name (any case); empty when absent
//   ${Options.Name}  the value of the station's own field Name (from Options.db)
//   ${A|B|...}       the first of the named fields whose value is not empty
//   $$               a single "$"
// Blanks around a name are ignored. Anything else is kept as written: a "$" not followed
// by "{" or "$", a "${" without its "}", and a "${...}" whose names are not all made of
// letters, digits and "_" (optionally after "Options.").
QString mergeText(const QString &text, const Record &record, const Record &options);
// Whether the text holds a substitution at all (so a plain text is drawn as it is).
bool hasSubstitutions(const QString &text);

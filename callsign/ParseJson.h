#pragma once

#include "callsign/PrefLst.h"

#include <QString>

class TCallParser;

// One line of "kestrilo-cli parse": the call as given, its lookup string (null when the
// call is rejected) and every result record with all its fields, in result order.
QString parseResultJson(const QString &call, const TCallParser &parser);

// A result record as a JSON object, its fields in record order.
QString prefixDataJson(const TPrefixData &data);

// A JSON string literal.
QString jsonString(const QString &text);

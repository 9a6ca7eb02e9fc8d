#pragma once

#include <QByteArray>
#include <QString>

// Makes the prefix table "prefix.lst" from the country files' cty.csv (Debian's
// hamradio-files), so that the call parser's first result names the entity the country
// files assign: an exact call beats every prefix, and the longest matching prefix wins.
//
// The table, after its three header lines:
//   - one "0100" line per DXCC entity, without masks: what an ADIF entity code finds;
//   - then "0600" prefix groups without a position, each followed by a "0901" line with
//     the same masks, the position and the zones. A group is one entity's prefixes of one
//     length (or its exact calls) with the same zones and the same first two characters.
//     Groups come shortest prefix first and exact calls last, so the group that matches
//     last - the longest prefix, or the exact call - gives the first result.
//     A "0600" line matches a bare prefix that is shorter than its masks too; having no
//     position it gives no result of its own, and its "0901" line matches only calls
//     its masks cover.
// Columns: 1 longitude and 2 latitude in hundredths of a degree (east and north
// positive), 3 entity name, 4 continent, 5 CQ zone, 6 ITU zone, 7 UTC offset in hours
// (east positive), 8 the country files' primary prefix, 9 ADIF entity code, 10 "DXCC",
// or "WAE" for an entity the country files list for WAE/CQ only, 13 masks.

// The table for the bytes of a cty.csv; null (and the reason in *error) when the country
// file cannot be read as one. sourceName goes into the header.
QByteArray prefixListFromCty(const QByteArray &ctyCsv, const QString &sourceName, QString *error);

// Converts the file at ctyCsvPath and writes outPath safely (whole or not at all).
bool writePrefixListFromCty(const QString &ctyCsvPath, const QString &outPath, QString *error);

#pragma once

#include <QDate>
#include <QString>

// Dates typed as text. A year typed with two digits is taken in the hundred years from
// 1950 to 2049.
namespace DateText {

// The machine's short date format, with the year written in four digits.
QString shortFormat();
// The date the text names in the format (whose year is "yyyy"), or with a two-digit year;
// an invalid date when it names none.
QDate parse(const QString &text, const QString &format);

} // namespace DateText

/*
 * Parses a length: the leading run of digits, points and signs is the number, and the rest,
 * trimmed and lower-cased, is the unit.
 */
#include "report/Distance.h"

std::optional<Distance> Distance::parse(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    // " 3.5 in " splits into "3.5" and "in"; "1e3mm" stops at the e, leaving unit "e3mm", which
    // yields nothing.
    while (end < t.size() && (t[end].isDigit() || t[end] == QLatin1Char('.') || t[end] == QLatin1Char('-')
                              || t[end] == QLatin1Char('+')))
        ++end;
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    // An empty or malformed number such as "1.2.3" yields nothing.
    if (!ok)
        return std::nullopt;
    const QString unit = t.mid(end).trimmed().toLower();
    if (unit.isEmpty() || unit == QLatin1String("pt"))
        return pt(value);
    if (unit == QLatin1String("mm"))
        return mm(value);
    if (unit == QLatin1String("cm"))
        return mm(value * 10);
    if (unit == QLatin1String("in"))
        return in(value);
    if (unit == QLatin1String("pc"))
        return pt(value * 12);
    return std::nullopt;
}

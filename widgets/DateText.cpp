/*
 * Turns typed text into a QDate in a given format, and gives the machine's short format with a
 * widened year. parse turns the format into a regular expression: each run of one or two d or M
 * becomes one or two digits, a y run becomes four or two digits, and any other text must match
 * literally. A format with three or more d or M letters (day or month names) goes to Qt's own
 * parser instead. For example, "dd.MM.yyyy" and the text "3.7.24" give 3 July 2024.
 */
#include "widgets/DateText.h"

#include <QLocale>
#include <QRegularExpression>

namespace DateText {

QString shortFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    // Any run of y letters becomes "yyyy", so "d/M/yy" turns into "d/M/yyyy".
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

namespace {

// A format with names of days or months, left to the platform's parser.
QDate parseWithNames(const QString &text, const QString &format)
{
    QDate d = QDate::fromString(text, format);
    if (d.isValid())
        return d;
    QString twoDigit = format;
    twoDigit.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    d = QDate::fromString(text, twoDigit); // years 1900 to 1999
    // Qt reads a two-digit year as 1900 to 1999, so years before 1950 move up a century: "01"
    // gives 2001.
    return d.isValid() && d.year() < 1950 ? d.addYears(100) : d;
}

} // namespace

QDate parse(const QString &text, const QString &format)
{
    const QString t = text.trimmed();
    // The format as a pattern of numbers: d, dd, M, MM and a year of two or four digits.
    QString pattern = QStringLiteral("^");
    QList<QChar> order;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype run = 1;
        while (i + run < format.size() && format.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('d') || c == QLatin1Char('M')) {
            if (run > 2)
                return parseWithNames(t, format);
            pattern += QStringLiteral("(\\d{1,2})");
            order << c;
        } else if (c == QLatin1Char('y')) {
            pattern += QStringLiteral("(\\d{4}|\\d{2})");
            order << c;
        } else {
            pattern += QRegularExpression::escape(format.mid(i, run));
        }
        i += run;
    }
    pattern += QLatin1Char('$');
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(t);
    // Without exactly three numeric fields (for example a format with no year), no date is formed.
    if (!m.hasMatch() || order.size() != 3)
        return QDate();
    int day = 0, month = 0, year = 0;
    // The captures come in format order, and order says which part each one is.
    for (int k = 0; k < 3; ++k) {
        const QString part = m.captured(k + 1);
        const int value = part.toInt();
        if (order[k] == QLatin1Char('d'))
            day = value;
        else if (order[k] == QLatin1Char('M'))
            month = value;
        else
            year = part.size() == 2 ? (value < 50 ? 2000 + value : 1900 + value) : value;
    }
    // The pattern does not check ranges; QDate returns an invalid date for values such as month 13
    // or 31 February.
    return QDate(year, month, day);
}

} // namespace DateText

#include "widgets/DateText.h"

#include <QLocale>
#include <QRegularExpression>

namespace DateText {

QString shortFormat()
{
    QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    return format;
}

QDate parse(const QString &text, const QString &format)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, format);
    if (d.isValid())
        return d;
    QString twoDigit = format;
    twoDigit.replace(QStringLiteral("yyyy"), QStringLiteral("yy"));
    d = QDate::fromString(t, twoDigit); // years 1900 to 1999
    if (d.isValid() && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

} // namespace DateText

/*
 * Gives a contact's row a fixed colour from its print and sent flags; in the main list the sent
 * test comes last, so a sent contact shows green even when it is also marked.
 */
#include "qsl/QslColours.h"

namespace QslColours {

QColor unmarked() { return QColor(255, 255, 192); }
QColor marked() { return QColor(255, 128, 128); }
QColor sent() { return QColor(0, 128, 0); }

QColor mainList(const QString &printQsl, const QString &qslSent)
{
    // Later rules win.
    QColor c = unmarked();
    if (printQsl == QLatin1String("Y"))
        c = marked();
    if (qslSent == QLatin1String("Y"))
        c = sent();
    return c;
}

QColor selectList(const QString &printQsl)
{
    return printQsl == QLatin1String("Y") ? marked() : unmarked();
}

} // namespace QslColours

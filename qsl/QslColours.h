#pragma once

#include <QColor>
#include <QString>

// The background of a contact's row in the lists, from its QSL state. Only an exact
// capital "Y" counts.
namespace QslColours {

QColor unmarked();   // light yellow
QColor marked();     // light red: PrintQSL "Y"
QColor sent();       // green: Qsl_sent "Y"

// Main list: light yellow, light red when marked, green when sent (sent wins).
QColor mainList(const QString &printQsl, const QString &qslSent);
// Select Contacts list: light red when marked, else light yellow.
QColor selectList(const QString &printQsl);

} // namespace QslColours

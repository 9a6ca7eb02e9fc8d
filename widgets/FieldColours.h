#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The colours of an input field, from colour texts ("clWindow", "$00FF0000", ...).
namespace FieldColours {

// The colour a value stands for; the system colours are taken from the application's
// palette. Throws ConvertError for a text that is neither a colour name nor a number.
QColor fromText(const QString &text);
QColor fromValue(quint32 value);
// Background and text colour of a field (its own and, for a box with an inner line
// edit, that one's).
void apply(QWidget *field, const QColor &background, const QColor &text);
QColor background(const QWidget *field);
QColor text(const QWidget *field);

} // namespace FieldColours

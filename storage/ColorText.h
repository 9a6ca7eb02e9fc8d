#pragma once

#include <QString>

// Colours stored as text: one of the 42 classic colour names, or a number (decimal, or
// hexadecimal after "$"). 32 bits: red in bits 0-7, green 8-15, blue 16-23; a top byte of
// 0x80 names a system colour by the index in the low byte.
namespace ColorText {

// Throws ConvertError for a text that is neither a name nor a number.
quint32 fromText(const QString &text);
// The name when the value has one, else "$" and eight upper-case hexadecimal digits.
QString toText(quint32 value);
bool isSystemColor(quint32 value);

} // namespace ColorText

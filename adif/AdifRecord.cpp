/*
 * Holds one contact as three arrays indexed by AdifField: texts, one-byte Booleans and line lists.
 * setText passes each text through cut, so no stored text is longer than its field's capacity.
 */
#include "adif/AdifRecord.h"

QString AdifRecord::cut(const QString &value, int capacity)
{
    // Code points never outnumber UTF-16 units, so a short text needs no counting.
    if (value.size() <= capacity)
        return value;
    // Example: capacity 2 on a surrogate pair then "A" moves units 0, 2, 3, keeping both
    // characters.
    qsizetype units = 0;
    for (int chars = 0; chars < capacity && units < value.size(); ++chars)
        units += (value.at(units).isHighSurrogate() && units + 1 < value.size()
                  && value.at(units + 1).isLowSurrogate()) ? 2 : 1;
    return value.left(units);
}

void AdifRecord::setText(AdifField field, const QString &value)
{
    m_text[std::size_t(field)] = cut(value, AdifFields::capacity(field));
}

void AdifRecord::clearLines()
{
    for (QStringList &lines : m_lines)
        lines.clear();
}

void AdifRecord::clear()
{
    for (QString &text : m_text)
        text.clear();
    m_flag.fill(0);
    clearLines();
}

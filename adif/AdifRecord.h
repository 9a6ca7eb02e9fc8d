#pragma once

#include "adif/AdifField.h"

#include <QString>
#include <QStringList>

#include <array>

// One contact in ADIF form, as the writer takes it: the caller puts dates in as yyyymmdd
// and times as digits. A text longer than its field's capacity keeps its first
// characters; a Boolean is a byte whose value 1 means true.
class AdifRecord
{
public:
    const QString &text(AdifField field) const { return m_text[std::size_t(field)]; }
    // Cut to the field's capacity, at a character boundary (never inside a surrogate pair).
    void setText(AdifField field, const QString &value);

    unsigned char flag(AdifField field) const { return m_flag[std::size_t(field)]; }
    void setFlag(AdifField field, unsigned char value) { m_flag[std::size_t(field)] = value; }

    // The lines of ADDRESS, NOTES, QSLMSG or RIG.
    QStringList &lines(AdifField field) { return m_lines[std::size_t(field)]; }
    const QStringList &lines(AdifField field) const { return m_lines[std::size_t(field)]; }
    void clearLines();

    // Every text empty, every Boolean false, every line list empty.
    void clear();

    // The first characters of value, at most capacity of them (a surrogate pair counts one).
    static QString cut(const QString &value, int capacity);

private:
    std::array<QString, AdifFieldCount> m_text;
    std::array<unsigned char, AdifFieldCount> m_flag{};
    std::array<QStringList, AdifFieldCount> m_lines;
};

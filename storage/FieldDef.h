#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

enum class FieldType { Text, Date, Memo };

// One field of a table layout: name, type and (for text) the width in characters.
struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int width = 0;
};

// An index: a name (empty for the primary key), its fields, and whether it is the
// unique primary key.
struct IndexDef
{
    QString name;
    QStringList fields;
    bool primary = false;
};

using FieldDefs = QVector<FieldDef>;

// A text as a field of that width stores it: its first width characters, never half of a
// surrogate pair; width 0 (date, memo) keeps it whole.
QString cutToWidth(const QString &value, int width);
using IndexDefs = QVector<IndexDef>;

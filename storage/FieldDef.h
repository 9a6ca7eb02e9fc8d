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
using IndexDefs = QVector<IndexDef>;

#pragma once

#include "storage/Table.h"

#include <QString>
#include <QVector>

// One row of a grid as a per-row hook sees it: the record's values by field name.
class GridRow
{
public:
    GridRow(Table *table, const QVector<QString> &values) : m_table(table), m_values(values) {}

    // The field's text ("" for a blank or a field the table does not have).
    QString value(const QString &field) const
    {
        const Field f = m_table->findField(field);
        if (!f.isValid() || f.index() >= m_values.size())
            return QString();
        const QString &v = m_values.at(f.index());
        return v.isNull() ? QLatin1String("") : v;
    }
    const QVector<QString> &values() const { return m_values; }

private:
    Table *m_table;
    const QVector<QString> &m_values;
};

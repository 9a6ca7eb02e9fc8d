#pragma once

#include <QString>
#include <QVector>

// The order of a walk: the fields of its index, then the rowid, compared as the store
// sorts them, so that a record can be placed in the walk without asking the store.
class TableOrder
{
public:
    void setFields(QVector<int> fields) { m_fields = std::move(fields); }
    const QVector<int> &fields() const { return m_fields; }
    bool contains(int field) const { return m_fields.contains(field); }

    bool sameValues(const QVector<QString> &a, const QVector<QString> &b) const;
    // <0, 0 or >0 as record a sorts before, with or after record b.
    int compare(const QVector<QString> &a, qint64 rowA, const QVector<QString> &b, qint64 rowB) const;

private:
    QVector<int> m_fields;
};

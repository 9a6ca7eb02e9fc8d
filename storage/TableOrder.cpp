#include "storage/TableOrder.h"

bool TableOrder::sameValues(const QVector<QString> &a, const QVector<QString> &b) const
{
    for (int i : m_fields)
        if (a.at(i) != b.at(i) || a.at(i).isNull() != b.at(i).isNull())
            return false;
    return true;
}

int TableOrder::compare(const QVector<QString> &a, qint64 rowA, const QVector<QString> &b, qint64 rowB) const
{
    for (int i : m_fields) {
        const QString &x = a.at(i);
        const QString &y = b.at(i);
        if (x.isNull() != y.isNull())
            return x.isNull() ? -1 : 1; // blanks sort first, as the store sorts NULL
        const int c = QString::compare(x.toUtf8(), y.toUtf8()); // the store compares bytes
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return rowA < rowB ? -1 : (rowA > rowB ? 1 : 0);
}

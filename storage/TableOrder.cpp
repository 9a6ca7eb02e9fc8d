#include "storage/TableOrder.h"

#include <QByteArray>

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
        // The store compares UTF-8 bytes, that is code points: a character above U+FFFF
        // sorts after U+E000..U+FFFF, where its UTF-16 surrogates would sort before.
        const int c = x.toUtf8().compare(y.toUtf8());
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return rowA < rowB ? -1 : (rowA > rowB ? 1 : 0);
}

#pragma once

#include <QString>
#include <QVector>

// One column of a data-aware grid: the field it shows, its title and its width in
// characters of the field's text.
struct GridColumn
{
    QString field;
    QString title;
    int width = 10;
};

using GridColumns = QVector<GridColumn>;

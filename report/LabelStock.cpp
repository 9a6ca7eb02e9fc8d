#include "report/LabelStock.h"

#include <algorithm>

QString LabelStock::id() const
{
    return part.isEmpty() ? brand : brand + QLatin1Char(' ') + part;
}

QVector<QPointF> LabelStock::origins() const
{
    QVector<QPointF> points;
    for (const StockLayout &l : layouts)
        for (int iy = 0; iy < l.ny; ++iy)
            for (int ix = 0; ix < l.nx; ++ix)
                points.append(QPointF(l.x0.toPt() + ix * l.dx.toPt(), l.y0.toPt() + iy * l.dy.toPt()));
    // Several layouts interleave on one sheet; rows are told apart with a small tolerance
    // so that rounding in a catalogue does not split one row into two.
    std::stable_sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) {
        if (std::abs(a.y() - b.y()) > 0.01)
            return a.y() < b.y();
        return a.x() < b.x();
    });
    return points;
}

int LabelStock::framesPerSheet() const
{
    int n = 0;
    for (const StockLayout &l : layouts)
        n += l.nx * l.ny;
    return n;
}

FramePlace placeOfRecord(int record, int startAt, int framesPerSheet)
{
    const int slot = record + std::max(startAt, 1) - 1;
    const int per = std::max(framesPerSheet, 1);
    return {slot / per, slot % per};
}

int sheetCount(int count, int startAt, int framesPerSheet)
{
    if (count <= 0)
        return 0;
    return placeOfRecord(count - 1, startAt, framesPerSheet).sheet + 1;
}

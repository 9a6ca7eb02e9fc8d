#pragma once

#include "report/Distance.h"

#include <QPointF>
#include <QString>
#include <QVector>

// One grid of equal frames on a sheet: nx by ny frames, the first at (x0, y0), the next
// ones dx to the right and dy further down.
struct StockLayout
{
    int nx = 1;
    int ny = 1;
    Distance x0;
    Distance y0;
    Distance dx;
    Distance dy;
    bool operator==(const StockLayout &) const = default;
};

// A sheet of paper and the frames printed on it: a QSL card stock (one frame the size of
// the page) or a label sheet from a vendor's catalogue.
struct LabelStock
{
    enum class Shape { Rectangle, Round, Ellipse };

    QString brand;
    QString part;
    QString description;
    Distance pageWidth;
    Distance pageHeight;
    Shape shape = Shape::Rectangle;
    Distance width;   // of one frame; a round frame is as wide as high
    Distance height;
    Distance radius;  // corner radius of a rectangle
    QVector<StockLayout> layouts;

    // "Brand part", the name a template stores it under.
    QString id() const;
    // The frames' top-left corners in points, numbered row by row (top to bottom, then left
    // to right), so that "start at label N" is index N - 1.
    QVector<QPointF> origins() const;
    int framesPerSheet() const;
    bool operator==(const LabelStock &) const = default;
};

// Where record number i (from 0) of a run lands when the run starts at frame startAt
// (from 1) of the first sheet.
struct FramePlace
{
    int sheet = 0;
    int frame = 0;
};
FramePlace placeOfRecord(int record, int startAt, int framesPerSheet);
// Sheets needed for count records starting at frame startAt.
int sheetCount(int count, int startAt, int framesPerSheet);

#pragma once

#include "report/Distance.h"
#include "report/LabelStock.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVector>

// One column of a QSO table: its heading and the text of each row's cell, with the
// row's fields substituted (see TextMerge.h).
struct QsoColumn
{
    QString title;
    QString text;
    Distance width;
    bool operator==(const QsoColumn &) const = default;
};

// One thing drawn in every frame, placed relative to the frame's top-left corner.
struct ReportItem
{
    enum class Type { Text, Image, Line, Box, Ellipse, QsoTable };
    enum class Align { Left, Center, Right };

    Type type = Type::Text;
    Distance x;
    Distance y;
    Distance width;   // a line runs from (x, y) to (x + width, y + height)
    Distance height;

    // Text and QSO table.
    QString text;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10; // points
    bool bold = false;
    bool italic = false;
    Align align = Align::Left;
    // A one-line text too wide for its box is drawn smaller rather than cut.
    bool shrinkToFit = false;
    QColor color = Qt::black;

    // Line, box and ellipse; a QSO table's rules.
    double penWidth = 0.5; // points; 0 draws no outline
    QColor fillColor;      // invalid: not filled
    Distance radius;       // corners of a box

    // Image: the picture file's bytes (PNG or JPEG), drawn into the item's box.
    QByteArray image;

    // QSO table: one row per contact. With slotCount 0 the record is the one contact (a card);
    // with slotCount n the rows are the record's filled slots 1 to n, the fields of slot k read
    // by their names without the k ("Date1" as "Date"), empty slots left out (a label).
    QVector<QsoColumn> columns;
    int slotCount = 0;
    Distance rowHeight = Distance::mm(5);

    bool operator==(const ReportItem &) const = default;
};

// A card or label design: the stock it is printed on, where its data comes from and what
// is drawn in each frame.
struct ReportTemplate
{
    enum class Kind { Card, Label };
    static constexpr int FormatVersion = 1;

    QString name;
    Kind kind = Kind::Card;
    // The table the records come from: "PrintQue" (one contact a card) or
    // "PrintQueMulti" (one station a label).
    QString dataSource = QStringLiteral("PrintQue");
    LabelStock stock;
    // Thin outlines around the frames, to cut cards printed several to a sheet.
    bool frameOutlines = false;
    QVector<ReportItem> items;

    bool operator==(const ReportTemplate &) const = default;
};

QString kindName(ReportTemplate::Kind kind); // "card", "label"

/*
 * Builds the stock templates in code. Helpers turn millimetre figures into text, line and
 * QSO-table items, and find each paper stock by its id in the program's own stock catalogue. Both
 * card templates share one face and differ only in their stock and in whether frame outlines are
 * drawn. Both label templates read the multi-contact queue. Fields in ${...} are filled from each
 * queue record, and ${Options.x} fields from the options record.
 */
#include "report/DefaultTemplates.h"

#include "report/StockCatalogue.h"

namespace DefaultTemplates {

namespace {

using Align = ReportItem::Align;

// Positions and sizes are millimetres from the frame's top-left corner; size is the font size in
// points.
ReportItem text(double x, double y, double w, double h, const QString &t, double size, bool bold = false,
                Align align = Align::Left)
{
    ReportItem it;
    it.type = ReportItem::Type::Text;
    it.x = Distance::mm(x);
    it.y = Distance::mm(y);
    it.width = Distance::mm(w);
    it.height = Distance::mm(h);
    it.text = t;
    it.fontSize = size;
    it.bold = bold;
    it.align = align;
    return it;
}

// The renderer draws from (x, y) to (x + w, y + h), so h 0 gives a horizontal rule.
ReportItem line(double x, double y, double w, double h, double pen)
{
    ReportItem it;
    it.type = ReportItem::Type::Line;
    it.x = Distance::mm(x);
    it.y = Distance::mm(y);
    it.width = Distance::mm(w);
    it.height = Distance::mm(h);
    it.penWidth = pen;
    return it;
}

// slotCount 0 makes the record itself the one row; otherwise the rows come from the numbered slots
// 1 to slotCount of a label row.
ReportItem table(double x, double y, double rowHeight, int slotCount, double size,
                 const QVector<std::tuple<const char *, const char *, double>> &columns)
{
    ReportItem it;
    it.type = ReportItem::Type::QsoTable;
    it.x = Distance::mm(x);
    it.y = Distance::mm(y);
    double width = 0;
    // Each tuple holds a heading, a cell text with substitutions, and a width in mm.
    for (const auto &[title, cell, w] : columns) {
        it.columns.append({QString::fromUtf8(title), QString::fromUtf8(cell), Distance::mm(w)});
        width += w;
    }
    // The width is the sum of the columns. The height is a heading row plus slotCount rows, at
    // least one: 6 mm rows with slotCount 0 give 12 mm, and 4.6 mm with 8 give 41.4 mm.
    it.width = Distance::mm(width);
    it.height = Distance::mm(rowHeight * (1 + std::max(slotCount, 1)));
    it.rowHeight = Distance::mm(rowHeight);
    it.slotCount = slotCount;
    it.fontSize = size;
    it.align = Align::Center;
    // Gives thin rules and a light grey heading fill.
    it.penWidth = 0.6;
    it.fillColor = QColor(230, 230, 230);
    return it;
}

LabelStock stock(const QString &id)
{
    const StockCatalogue own = StockCatalogue::ownStocks();
    const LabelStock *s = own.find(id);
    // A missing id fails the assertion in debug builds; otherwise an empty stock comes back, which
    // has no frames, so nothing is drawn on it.
    Q_ASSERT(s);
    return s ? *s : LabelStock();
}

// The face of a 140 x 90 mm card: our station at the top, the worked station large, the
// contact in a table, then the message and the request.
QVector<ReportItem> cardFace()
{
    QVector<ReportItem> items;
    ReportItem own = text(8, 6, 72, 14, QStringLiteral("${Options.Call}"), 30, true);
    // shrinkToFit lets the renderer scale down a single-line text that would overflow its box.
    own.shrinkToFit = true;
    items << own;
    items << text(80, 6, 52, 22, QStringLiteral("${Options.Name}\n${Options.Address}"), 7.5, false, Align::Right);
    items << text(8, 21, 72, 5, QStringLiteral("Grid ${Options.Grid}   ITU ${Options.ITUZone}   CQ ${Options.CQZone}"), 7.5);
    items << line(8, 29, 124, 0, 0.8);
    items << text(8, 32, 40, 5, QStringLiteral("To Radio"), 9);
    ReportItem worked = text(8, 36, 124, 15, QStringLiteral("${Call}"), 32, true, Align::Center);
    worked.shrinkToFit = true;
    items << worked;
    items << text(8, 51.5, 124, 4, QStringLiteral("Confirming our QSO"), 7.5, false, Align::Center);
    // With slotCount 0, the table's one row is the card's own contact.
    items << table(8, 56, 6, 0, 9,
                   {{"Date", "${Qso_date}", 28}, {"UTC", "${Time_on}", 17}, {"Band", "${Band}", 18},
                    {"MHz", "${Freq}", 22}, {"Mode", "${Mode}", 19}, {"RST", "${Rst_sent}", 20}});
    ReportItem message = text(8, 70, 124, 8, QStringLiteral("${Qslmsg}"), 8);
    message.italic = true;
    items << message;
    items << text(8, 80, 60, 6, QStringLiteral("73"), 11, true);
    items << text(72, 80, 60, 6, QStringLiteral("PSE/TNX QSL"), 11, true, Align::Right);
    return items;
}

ReportTemplate card(const QString &name, const QString &stockId, bool outlines)
{
    ReportTemplate t;
    t.name = name;
    t.kind = ReportTemplate::Kind::Card;
    t.dataSource = QStringLiteral("PrintQue");
    t.stock = stock(stockId);
    t.frameOutlines = outlines;
    t.items = cardFace();
    return t;
}

} // namespace

QString cardName() { return QStringLiteral("QSL Card"); }
QString cardsA4Name() { return QStringLiteral("QSL Cards 4 on A4"); }
QString addressLabelsName() { return QStringLiteral("Address Labels"); }
QString multiLabelsName() { return QStringLiteral("Multi-QSO Labels"); }

QVector<ReportTemplate> all()
{
    QVector<ReportTemplate> out;
    // The plain card draws no outlines; the four-up A4 card draws dashed frame outlines.
    out << card(cardName(), QStringLiteral("Kestrilo QSL-140x90"), false);
    out << card(cardsA4Name(), QStringLiteral("Kestrilo QSL-140x90-A4x4"), true);

    // An address label per row of the label queue (one station): call, address, country.
    ReportTemplate address;
    address.name = addressLabelsName();
    address.kind = ReportTemplate::Kind::Label;
    address.dataSource = QStringLiteral("PrintQueMulti");
    address.stock = stock(QStringLiteral("Kestrilo A4-21"));
    ReportItem call = text(5, 3.5, 53.5, 7, QStringLiteral("${Call}"), 13, true);
    call.shrinkToFit = true;
    address.items << call;
    address.items << text(5, 10.5, 53.5, 18, QStringLiteral("${Address}"), 8.5);
    address.items << text(5, 29.5, 53.5, 5, QStringLiteral("${Country}"), 8.5, true);
    out << address;

    // Up to eight contacts with one station, with our own station as the sender.
    ReportTemplate multi;
    multi.name = multiLabelsName();
    multi.kind = ReportTemplate::Kind::Label;
    multi.dataSource = QStringLiteral("PrintQueMulti");
    multi.stock = stock(QStringLiteral("Kestrilo A4-8"));
    multi.items << text(4.5, 3, 30, 4, QStringLiteral("To Radio"), 7);
    ReportItem to = text(4.5, 6, 50, 8, QStringLiteral("${Call}"), 18, true);
    to.shrinkToFit = true;
    multi.items << to;
    multi.items << text(55, 3, 39.5, 4, QStringLiteral("From"), 7, false, Align::Right);
    ReportItem from = text(55, 6, 39.5, 8, QStringLiteral("${Options.Call}"), 12, true, Align::Right);
    from.shrinkToFit = true;
    multi.items << from;
    // These columns read Date, Time, RST and so on, which the renderer takes from slot k's
    // numbered fields such as Date3, one row per filled slot.
    multi.items << table(4.5, 15, 4.6, 8, 7.5,
                         {{"Date", "${Date}", 20}, {"UTC", "${Time}", 12}, {"Band", "${Band}", 14},
                          {"MHz", "${Freq}", 15}, {"Mode", "${Mode}", 13}, {"RST rcvd", "${RST}", 17}});
    // The sender's name sits at the foot, opposite the request.
    multi.items << text(4.5, 58.5, 60, 5, QStringLiteral("${Options.Name}"), 7);
    multi.items << text(64.5, 58, 30, 5, QStringLiteral("PSE/TNX QSL"), 8, true, Align::Right);
    out << multi;
    return out;
}

} // namespace DefaultTemplates

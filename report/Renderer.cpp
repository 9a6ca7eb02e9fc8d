/*
 * Draws a template onto pages. The constructor prepares each item once, and fonts are rebuilt
 * whenever the paint device's vertical dpi changes. Each page places consecutive records into the
 * stock's frames in origin order, leaving empty the frames before the start frame on the first
 * sheet. Drawing is in points: render scales the painter by dpi over 72 and always draws at least
 * one page, and renderPdf sends this through a 1200 dpi PDF writer. Each frame is translated to
 * its origin, so item boxes are relative to the frame.
 */
#include "report/Renderer.h"

#include "report/TextMerge.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <algorithm>

// What an item needs on every frame, made once: its font and metrics, its picture.
struct ReportRenderer::Prepared
{
    // Sized for the current dpi by prepareFonts.
    QFont font;
    // Used for the table headings.
    QFont boldFont;
    // Measured against the device, for shrink-to-fit.
    std::unique_ptr<QFontMetricsF> metrics;
    QImage image;
    bool merges = false; // whether its text has substitutions at all
};

namespace {

// Any alignment other than Center or Right is treated as Left.
Qt::Alignment alignmentOf(ReportItem::Align a)
{
    switch (a) {
    case ReportItem::Align::Center: return Qt::AlignHCenter;
    case ReportItem::Align::Right: return Qt::AlignRight;
    case ReportItem::Align::Left: break;
    }
    return Qt::AlignLeft;
}

QPen penOf(const ReportItem &it)
{
    // A zero or negative width means no outline; flat caps make lines end exactly at their points.
    if (it.penWidth <= 0)
        return Qt::NoPen;
    QPen pen(it.color, it.penWidth);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The fields of slot k of a label row read without their number, over the row's own fields.
class SlotRecord
{
public:
    static const char *const *fieldNames()
    {
        // The list ends with nullptr, which stops the loops below.
        static const char *const names[] = {"Date", "Time", "Band", "Freq", "Mode", "RST", nullptr};
        return names;
    }
    // A slot counts as filled when any of its numbered fields, such as Band3, is non-empty, so
    // empty slots give no table row.
    static bool filled(const Record &r, int k)
    {
        for (const char *const *n = fieldNames(); *n; ++n)
            if (!r.value(QLatin1String(*n) + QString::number(k)).isEmpty())
                return true;
        return false;
    }
    // A copy of the row in which Date, Time and the rest are overwritten by slot k's values. A
    // column reading ${Band} therefore shows Band2 for slot 2, while every other field keeps the
    // row's own value.
    static Record make(const Record &r, int k)
    {
        Record slot = r;
        for (const char *const *n = fieldNames(); *n; ++n)
            slot.set(QLatin1String(*n), r.value(QLatin1String(*n) + QString::number(k)));
        return slot;
    }
};

} // namespace

// startAt is raised to at least 1, and the frame origins are computed once.
ReportRenderer::ReportRenderer(const ReportTemplate &t, const RecordSource &records, const Record &options, int startAt)
    : m_template(t), m_records(records), m_options(options), m_startAt(std::max(startAt, 1)),
      m_origins(t.stock.origins())
{
    for (const ReportItem &it : t.items) {
        auto p = std::make_unique<Prepared>();
        p->merges = hasSubstitutions(it.text);
        if (it.type == ReportItem::Type::Image)
            p->image.loadFromData(it.image);
        m_items.push_back(std::move(p));
    }
}

void ReportRenderer::prepareFonts(const QPaintDevice *device) const
{
    // With no device, 72 dpi is assumed. When the dpi matches the cached value, the fonts are
    // kept.
    const int dpi = device ? device->logicalDpiY() : 72;
    if (dpi == m_dpi)
        return;
    m_dpi = dpi;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ReportItem &it = m_template.items[qsizetype(i)];
        Prepared &p = *m_items[i];
        p.font = QFont(it.fontFamily);
        // The painter draws in points while a font's size is turned into the device's
        // pixels: the size is given so that one text point is one painter unit.
        p.font.setPointSizeF(std::max(it.fontSize, 1.0) * 72.0 / dpi);
        p.font.setBold(it.bold);
        p.font.setItalic(it.italic);
        p.font.setHintingPreference(QFont::PreferNoHinting);
        p.boldFont = p.font;
        p.boldFont.setBold(true);
        p.metrics = std::make_unique<QFontMetricsF>(p.font, device);
    }
}

ReportRenderer::~ReportRenderer() = default;

int ReportRenderer::pageCount() const
{
    // For example, 10 records starting at frame 20 of 21 put the last record at slot 28, which is
    // on sheet 1, so 2 pages are needed.
    return sheetCount(m_records.count(), m_startAt, int(m_origins.size()));
}

QSizeF ReportRenderer::pageSize() const
{
    return QSizeF(m_template.stock.pageWidth.toPt(), m_template.stock.pageHeight.toPt());
}

void ReportRenderer::renderPage(QPainter &painter, int page) const
{
    const int perSheet = int(m_origins.size());
    // A stock with no frames draws nothing on the page.
    if (perSheet == 0)
        return;
    prepareFonts(painter.device());
    const int count = m_records.count();
    // The first record on this page, and the frame it goes to.
    const int firstSlot = page * perSheet;
    const int offset = m_startAt - 1;
    for (int frame = 0; frame < perSheet; ++frame) {
        // When starting at frame 3 of an 8-frame sheet, the offset is 2. On page 0, frames 0 and 1
        // get negative indexes and stay empty, and frame 2 gets record 0. On page 1, frame 0 gets
        // record 6.
        const int index = firstSlot + frame - offset;
        if (index < 0)
            continue;
        // Past the last record, the rest of the page stays empty.
        if (index >= count)
            break;
        drawFrame(painter, m_origins[frame], m_records.record(index));
    }
}

void ReportRenderer::drawFrame(QPainter &painter, const QPointF &origin, const Record &record) const
{
    const LabelStock &stock = m_template.stock;
    painter.save();
    painter.translate(origin);
    // Outlines are dashed grey. Rectangle stocks draw with their corner radius; Round and Ellipse
    // stocks both draw as an ellipse.
    if (m_template.frameOutlines) {
        painter.setPen(QPen(QColor(160, 160, 160), 0.3, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        const QRectF r(0, 0, stock.width.toPt(), stock.height.toPt());
        if (stock.shape == LabelStock::Shape::Rectangle)
            painter.drawRoundedRect(r, stock.radius.toPt(), stock.radius.toPt());
        else
            painter.drawEllipse(r);
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ReportItem &it = m_template.items[qsizetype(i)];
        const Prepared &p = *m_items[i];
        const QRectF box(it.x.toPt(), it.y.toPt(), it.width.toPt(), it.height.toPt());
        switch (it.type) {
        case ReportItem::Type::Text: {
            // Only texts with substitutions are merged; a text that ends up empty draws nothing.
            const QString text = p.merges ? mergeText(it.text, record, m_options) : it.text;
            if (text.isEmpty())
                break;
            painter.setPen(it.color);
            const Qt::Alignment align = alignmentOf(it.align) | Qt::AlignTop;
            // Only single-line text is shrunk; text with line breaks falls through to word
            // wrapping.
            if (it.shrinkToFit && !text.contains(QLatin1Char('\n'))) {
                const double advance = p.metrics->horizontalAdvance(text);
                // Text wider than its box gets its font scaled by box width over advance, less 2%,
                // and is centred vertically. For example, a 150 pt advance in a 100 pt box gives
                // 0.653 of the size.
                if (advance > box.width() && advance > 0) {
                    QFont smaller = p.font;
                    smaller.setPointSizeF(p.font.pointSizeF() * box.width() / advance * 0.98);
                    painter.setFont(smaller);
                    painter.drawText(box, alignmentOf(it.align) | Qt::AlignVCenter, text);
                    break;
                }
                painter.setFont(p.font);
                painter.drawText(box, align, text);
                break;
            }
            painter.setFont(p.font);
            // Multi-line text, or text without shrinkToFit, wraps at words from the top of the
            // box.
            painter.drawText(box, align | Qt::TextWordWrap, text);
            break;
        }
        case ReportItem::Type::Image:
            if (!p.image.isNull())
                painter.drawImage(box, p.image);
            break;
        case ReportItem::Type::Line:
            painter.setPen(penOf(it));
            // The line runs from the box's top-left corner to its bottom-right corner.
            painter.drawLine(box.topLeft(), box.bottomRight());
            break;
        case ReportItem::Type::Box:
        case ReportItem::Type::Ellipse:
            painter.setPen(penOf(it));
            // An invalid fill colour means no fill. The brush is reset afterwards so that later
            // items do not inherit it.
            painter.setBrush(it.fillColor.isValid() ? QBrush(it.fillColor) : QBrush(Qt::NoBrush));
            if (it.type == ReportItem::Type::Ellipse)
                painter.drawEllipse(box);
            else if (it.radius.toPt() > 0)
                painter.drawRoundedRect(box, it.radius.toPt(), it.radius.toPt());
            else
                painter.drawRect(box);
            painter.setBrush(Qt::NoBrush);
            break;
        case ReportItem::Type::QsoTable: {
            QVector<Record> rows;
            // Filled slots are kept in order, so an empty slot 2 between filled slots 1 and 3
            // leaves no blank row.
            if (it.slotCount == 0) {
                rows.append(record);
            } else {
                for (int k = 1; k <= it.slotCount; ++k)
                    if (SlotRecord::filled(record, k))
                        rows.append(SlotRecord::make(record, k));
            }
            const double rowH = it.rowHeight.toPt();
            // The padding is at most 2 pt, or a sixth of a thin row: a 9 pt row gets 1.5 pt.
            const double pad = std::min(2.0, rowH / 6);
            double width = 0;
            for (const QsoColumn &c : it.columns)
                width += c.width.toPt();
            const QPen rule = penOf(it);
            const Qt::Alignment align = alignmentOf(it.align) | Qt::AlignVCenter;
            // Heading row on a light fill, then one row per contact.
            if (it.fillColor.isValid())
                painter.fillRect(QRectF(box.x(), box.y(), width, rowH), it.fillColor);
            painter.setPen(it.color);
            painter.setFont(p.boldFont);
            double x = box.x();
            for (const QsoColumn &c : it.columns) {
                painter.drawText(QRectF(x + pad, box.y(), c.width.toPt() - 2 * pad, rowH), align, c.title);
                x += c.width.toPt();
            }
            painter.setFont(p.font);
            double y = box.y() + rowH;
            for (const Record &row : rows) {
                x = box.x();
                for (const QsoColumn &c : it.columns) {
                    painter.drawText(QRectF(x + pad, y, c.width.toPt() - 2 * pad, rowH), align,
                                     mergeText(c.text, row, m_options));
                    x += c.width.toPt();
                }
                y += rowH;
            }
            if (rule != Qt::NoPen) {
                painter.setPen(rule);
                painter.setBrush(Qt::NoBrush);
                // The outer rule is only as tall as the heading plus the rows drawn, so fewer
                // filled slots give a shorter table. Rules are drawn under the heading and between
                // the columns.
                painter.drawRect(QRectF(box.x(), box.y(), width, y - box.y()));
                painter.drawLine(QPointF(box.x(), box.y() + rowH), QPointF(box.x() + width, box.y() + rowH));
                x = box.x();
                for (qsizetype c = 0; c + 1 < it.columns.size(); ++c) {
                    x += it.columns[c].width.toPt();
                    painter.drawLine(QPointF(x, box.y()), QPointF(x, y));
                }
            }
            break;
        }
        }
    }
    painter.restore();
}

bool ReportRenderer::render(QPagedPaintDevice &device) const
{
    // The page is the stock's exact size in points with no margins, so point coordinates map
    // straight onto the paper.
    const QPageSize size(pageSize(), QPageSize::Point, QString(), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Converts points to device pixels; for example, 1200 dpi gives a scale of about 16.67.
    const double scale = device.logicalDpiX() / 72.0;
    // At least one page is drawn, so an empty run still gives one blank page.
    const int pages = std::max(pageCount(), 1);
    for (int page = 0; page < pages; ++page) {
        // A new page starts between pages, never before the first.
        if (page > 0)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        renderPage(painter, page);
        painter.restore();
    }
    // The result of ending the painter is what the caller gets.
    return painter.end();
}

bool ReportRenderer::renderPdf(const QString &fileName, QString *error) const
{
    QPdfWriter writer(fileName);
    writer.setCreator(QStringLiteral("Kestrilo"));
    writer.setTitle(m_template.name);
    writer.setResolution(1200);
    // The error text is set only when the caller passes somewhere to put it.
    if (!render(writer)) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(fileName);
        return false;
    }
    return true;
}

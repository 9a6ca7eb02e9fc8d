#pragma once

#include "report/Record.h"
#include "report/ReportTemplate.h"

#include <QFont>
#include <QImage>
#include <QSizeF>

#include <memory>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// Draws the records of a run with a template: one record per frame, frame after frame in
// the stock's order, sheet after sheet, starting at frame startAt (from 1) of the first
// sheet so that a part-used label sheet can be finished. One renderer serves the preview,
// the printer, PDF files and the command line.
class ReportRenderer
{
public:
    // The template and the records are used where they are: they must outlive the renderer.
    ReportRenderer(const ReportTemplate &t, const RecordSource &records, const Record &options, int startAt = 1);
    ~ReportRenderer();

    int pageCount() const;
    // In points.
    QSizeF pageSize() const;
    // Draws one page (from 0) with the painter's coordinates in points, origin at the
    // page's top-left corner.
    void renderPage(QPainter &painter, int page) const;
    // Every page onto a paged device (PDF writer, printer): page size from the stock, no
    // margins. False when the device cannot be painted on.
    bool render(QPagedPaintDevice &device) const;
    // A PDF file of every page; false (with the reason) when it cannot be written.
    bool renderPdf(const QString &fileName, QString *error = nullptr) const;

private:
    struct Prepared;
    void drawFrame(QPainter &painter, const QPointF &origin, const Record &record) const;
    void prepareFonts(const QPaintDevice *device) const;

    const ReportTemplate &m_template;
    const RecordSource &m_records;
    Record m_options;
    int m_startAt;
    QVector<QPointF> m_origins;
    std::vector<std::unique_ptr<Prepared>> m_items; // fonts and pictures made once per run
    mutable int m_dpi = -1; // of the device the fonts were made for
};

/*
 * Checks the label-sheet geometry the report renderer relies on. It covers parsing distance
 * strings into points, the order of frame origins on a stock with two interleaved layouts, and the
 * mapping from a record index and a starting frame to a sheet and frame. It also checks how many
 * pages a run needs. A made-up stock and a template whose one box fills each frame black let a
 * test render a page into an image, then read back which frames were used by sampling one pixel
 * per frame.
 */
#include "report/Distance.h"
#include "report/LabelStock.h"
#include "report/Renderer.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Where the renderer puts each record: the frames of a stock in row order, a run that
// starts part-way into a used sheet, a run spread over two sheets.
class TestGeometry : public QObject
{
    Q_OBJECT

    // Two layouts on one sheet that interleave: a 2 x 2 grid on the left and a column of
    // two frames on the right, set half a row lower.
    static LabelStock twoLayoutStock()
    {
        LabelStock s;
        s.brand = QStringLiteral("Test");
        s.part = QStringLiteral("Mixed");
        s.pageWidth = Distance::pt(300);
        s.pageHeight = Distance::pt(200);
        s.width = Distance::pt(40);
        s.height = Distance::pt(30);
        // Read against the origins expected below, each entry gives columns, rows, the first
        // frame's left and top, then the horizontal and vertical step. The first layout puts
        // frames at x 10 and 60, y 10 and 90; the second puts them at x 200, y 50 and 130. Every
        // 40 x 30 frame stays inside the 300 x 200 page.
        s.layouts = {{2, 2, Distance::pt(10), Distance::pt(10), Distance::pt(50), Distance::pt(80)},
                     {1, 2, Distance::pt(200), Distance::pt(50), Distance::pt(0), Distance::pt(80)}};
        return s;
    }

    // A template that fills each frame black, so a page shows which frames were used.
    static ReportTemplate fillTemplate(const LabelStock &stock)
    {
        ReportTemplate t;
        t.name = QStringLiteral("fill");
        t.kind = ReportTemplate::Kind::Label;
        t.stock = stock;
        ReportItem box;
        box.type = ReportItem::Type::Box;
        // The box covers the whole frame, so the point sampled at the frame's centre lies inside
        // the fill.
        box.width = stock.width;
        box.height = stock.height;
        box.penWidth = 0;
        box.fillColor = Qt::black;
        t.items << box;
        return t;
    }

    // Unused frames stay white because the image is cleared to white before the renderer paints
    // page number page onto it.
    static QImage page(const ReportRenderer &r, int page)
    {
        QImage img(r.pageSize().toSize(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        r.renderPage(p, page);
        return img;
    }

    static QString usedFrames(const QImage &img, const QVector<QPointF> &origins)
    {
        QString s;
        for (const QPointF &o : origins)
            s += QColor(img.pixel((o + QPointF(20, 15)).toPoint())) == Qt::black ? QLatin1Char('#') : QLatin1Char('.');
        return s;
    }

private Q_SLOTS:
    void distances_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("points");
        // 90 mm at 72 points per inch of 25.4 mm gives about 255.118 points.
        QTest::newRow("millimetres") << "90mm" << true << 90 * 72 / 25.4;
        QTest::newRow("inches") << "3.5in" << true << 252.0;
        QTest::newRow("points") << "12pt" << true << 12.0;
        QTest::newRow("bare number is points") << "5" << true << 5.0;
        QTest::newRow("centimetres") << "1cm" << true << 10 * 72 / 25.4;
        // A pica is 12 points, so 2pc gives 24.
        QTest::newRow("picas") << "2pc" << true << 24.0;
        // Blanks around the number and the unit are ignored: 2.625 x 72 = 189.
        QTest::newRow("blanks") << " 2.625 in " << true << 189.0;
        QTest::newRow("unknown unit") << "3ft" << false << 0.0;
        QTest::newRow("no number") << "mm" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void distances()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, points);
        const std::optional<Distance> d = Distance::parse(text);
        QCOMPARE(d.has_value(), valid);
        if (valid)
            QVERIFY(qAbs(d->toPt() - points) < 1e-9);
    }

    void originsAreNumberedRowByRow()
    {
        const QVector<QPointF> o = twoLayoutStock().origins();
        const QVector<QPointF> expected = {{10, 10}, {60, 10}, {200, 50}, {10, 90}, {60, 90}, {200, 130}};
        QCOMPARE(o, expected);
        // Four frames from the grid plus two from the column.
        QCOMPARE(twoLayoutStock().framesPerSheet(), 6);
    }

    void placeOfRecord_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("startAt");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("frame");
        // startAt is a 1-based frame number, while the record index, sheet and frame are 0-based.
        // The rows fit slot = record + startAt - 1, sheet = slot / 6, frame = slot % 6.
        QTest::newRow("first on a new sheet") << 0 << 1 << 0 << 0;
        QTest::newRow("start at 5") << 0 << 5 << 0 << 4;
        QTest::newRow("last frame of the sheet") << 1 << 5 << 0 << 5;
        // Record 2 from frame 5 lands in slot 2 + 4 = 6, which is the first frame of sheet 1.
        QTest::newRow("overflows to the next sheet") << 2 << 5 << 1 << 0;
        QTest::newRow("start at 0 counts as 1") << 0 << 0 << 0 << 0;
        // Record 12 from frame 1 lands in slot 12, and 12 / 6 gives sheet 2, frame 0.
        QTest::newRow("third sheet") << 12 << 1 << 2 << 0;
    }
    void placeOfRecord()
    {
        QFETCH(int, record);
        QFETCH(int, startAt);
        QFETCH(int, sheet);
        QFETCH(int, frame);
        // The leading :: reaches the free function rather than this slot of the same name. 6 is
        // the mixed stock's frames per sheet.
        const FramePlace p = ::placeOfRecord(record, startAt, 6);
        QCOMPARE(p.sheet, sheet);
        QCOMPARE(p.frame, frame);
    }

    // Start at 5 on the mixed stock with four records: two on the first sheet (frames 5
    // and 6), two on a fresh second sheet (frames 1 and 2).
    void runStartsAtFrameAndGoesOnToTheNextSheet()
    {
        const LabelStock stock = twoLayoutStock();
        const ReportTemplate t = fillTemplate(stock);
        RecordList records;
        for (int i = 0; i < 4; ++i)
            records.append(Record());
        // The last argument is the 1-based start frame. Four records fill slots 4 to 7, which is
        // frames 5 and 6 of sheet 0, then frames 1 and 2 of sheet 1.
        const ReportRenderer r(t, records, Record(), 5);
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(usedFrames(page(r, 0), stock.origins()), QStringLiteral("....##"));
        QCOMPARE(usedFrames(page(r, 1), stock.origins()), QStringLiteral("##...."));
    }

    void pageCounts_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("startAt");
        QTest::addColumn<int>("pages");
        // No records give no pages, not one empty sheet.
        QTest::newRow("none") << 0 << 1 << 0;
        QTest::newRow("one sheet exactly") << 6 << 1 << 1;
        QTest::newRow("one more") << 7 << 1 << 2;
        QTest::newRow("start at the last frame") << 1 << 6 << 1;
        // Starting at frame 6, the second record goes to slot 6, which is the first frame of a
        // second sheet.
        QTest::newRow("start at the last frame, two records") << 2 << 6 << 2;
    }
    void pageCounts()
    {
        QFETCH(int, records);
        QFETCH(int, startAt);
        QFETCH(int, pages);
        RecordList list;
        for (int i = 0; i < records; ++i)
            list.append(Record());
        const ReportTemplate t = fillTemplate(twoLayoutStock());
        QCOMPARE(ReportRenderer(t, list, Record(), startAt).pageCount(), pages);
    }
};

QTEST_MAIN(TestGeometry)
#include "tst_geometry.moc"

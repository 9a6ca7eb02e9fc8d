// Rendering 10,000 cards of the default card template to PDF through the renderer (queue
// rows read as records, substitutions, the QSO table) against a plain loop that draws the
// same strings and rules with QPainter on the same number of QPdfWriter pages, reading
// the same rows with one SELECT. Then the peak memory of the renderer's run at 10,000 and
// at 50,000 cards, each in a process of its own, to show it stays flat.
// BENCH_RUNS sets the number of timed runs (default 3).

#include "bench/BenchSupport.h"
#include "qsl/PrintRuns.h"
#include "report/DefaultTemplates.h"
#include "report/Renderer.h"
#include "report/TextMerge.h"
#include "storage/Layouts.h"
#include "storage/Table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Card count for the timed comparison only; the child runs in main use their own counts of 10,000
// and 50,000.
const int Cards = 10000;
// qEnvironmentVariableIntValue gives 0 when BENCH_RUNS is unset or not a number, so that case,
// like zero or a negative value, falls back to 3 runs.
const int Runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 3;

// The table is created through Table so it gets the layout the renderer expects, then filled with
// one raw SQL statement; the inner braces end the Table object's life before the file is opened
// directly.
void fillQueue(const QString &folder, int count)
{
    {
        Table create;
        create.setDatabaseName(folder);
        create.setTableName(QStringLiteral("PrintQue.DB"));
        create.createTable(Layouts::printQue(), {});
    }
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("PrintQue.DB")).toUtf8().constData(), &db);
    // The recursive CTE yields i from 0 to count-1, and always at least the anchor row 0. For i =
    // 27: call 'DL7' plus letters 66, 66, 65, giving 'DL7BBA'; date '28 Mar 2024'; time '03:27';
    // band '20M'; mode 'FT8'; no message. The band is empty when i % 3 is 2, and the message is
    // set only when i % 5 is 0.
    const QByteArray sql = QByteArrayLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ") + QByteArray::number(count) +
        QByteArrayLiteral(") INSERT INTO PrintQue (Call, Qso_date, Time_on, Band, Freq, Mode, Rst_rcvd, Rst_sent, Country, Qslmsg) "
                          "SELECT 'DL' || (i % 10) || char(65 + i % 26, 65 + (i / 26) % 26, 65 + (i / 676) % 26), "
                          "(1 + i % 28) || ' Mar 2024', printf('%02d:%02d', i % 24, i % 60), "
                          "CASE i % 3 WHEN 0 THEN '20M' WHEN 1 THEN '40M' ELSE '' END, '14.074', "
                          "CASE i % 2 WHEN 0 THEN 'CW' ELSE 'FT8' END, '579', '599', 'Germany', "
                          "CASE i % 5 WHEN 0 THEN 'TNX for the QSO' ELSE '' END FROM n");
    // The whole insert is a single statement, so SQLite runs it in one implicit transaction rather
    // than one per row.
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The station's own fields, which the template substitutes; plainLoop draws the same values as
// fixed strings.
Record options()
{
    Record o;
    o.set(QStringLiteral("Call"), QStringLiteral("G4XYZ"));
    o.set(QStringLiteral("Name"), QStringLiteral("Tom Baker"));
    o.set(QStringLiteral("Address"), QStringLiteral("12 Mill Lane\nCambridge CB2 1TN\nEngland"));
    o.set(QStringLiteral("Grid"), QStringLiteral("JO02"));
    o.set(QStringLiteral("ITUZone"), QStringLiteral("27"));
    o.set(QStringLiteral("CQZone"), QStringLiteral("14"));
    return o;
}

// Opening the table is left outside the timing, which covers building the record source, rendering
// and writing the PDF, in seconds.
double renderer(const QString &folder, const QString &pdf)
{
    Table queue;
    queue.setDatabaseName(folder);
    queue.setTableName(QStringLiteral("PrintQue.DB"));
    queue.open();
    const ReportTemplate t = DefaultTemplates::all().first();
    QElapsedTimer timer;
    timer.start();
    const PrintRuns::TableRecords records(queue);
    const ReportRenderer r(t, records, options(), 1);
    // qFatal aborts the process, so in a child run the parent gets no output line and reports the
    // failure.
    if (!r.renderPdf(pdf))
        qFatal("render failed");
    return timer.elapsed() / 1000.0;
}

// The same strings at the same places, without a template: the least work for this PDF.
double plainLoop(const QString &folder, const QString &pdf)
{
    QElapsedTimer timer;
    timer.start();
    // This timing starts before the database is opened, so the plain loop pays for its own query.
    sqlite3 *db = nullptr;
    sqlite3_open((folder + QLatin1String("PrintQue.DB")).toUtf8().constData(), &db);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Call, Qso_date, Time_on, Band, Freq, Mode, Rst_sent, Qslmsg FROM PrintQue ORDER BY rowid",
                       -1, &select, nullptr);
    QPdfWriter writer(pdf);
    writer.setResolution(1200);
    // 396.85 by 255.12 points is 140 by 90 mm (140 × 72 / 25.4 = 396.85).
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(396.85, 255.12), QPageSize::Point), QPageLayout::Portrait, {}));
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    // Factor from points to device units; the painter is scaled by it, so all later coordinates
    // are in points.
    const double scale = writer.logicalDpiX() / 72.0;
    auto font = [&](double size, bool bold, bool italic = false) {
        QFont f(QStringLiteral("DejaVu Sans"));
        // The size is divided by the same factor the painter scales by: at 1200 dpi a 30 pt font
        // is set as 1.8 pt and drawn at 30 pt.
        f.setPointSizeF(size * 72.0 / writer.logicalDpiY());
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    const QFont big = font(30, true), worked = font(32, true), small = font(7.5, false), body = font(9, false),
                bodyBold = font(9, true), message = font(8, false, true), footer = font(11, true);
    // Millimetres to points: mm(8) = 22.68.
    auto mm = [](double v) { return v * 72 / 25.4; };
    // The writer starts with one page, so newPage is called only before the second and later
    // cards; otherwise the PDF would begin with a blank page.
    bool first = true;
    while (sqlite3_step(select) == SQLITE_ROW) {
        auto col = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, i))); };
        if (!first)
            writer.newPage();
        first = false;
        // save and restore keep the scale from compounding from card to card.
        p.save();
        p.scale(scale, scale);
        p.setFont(big);
        p.drawText(QRectF(mm(8), mm(6), mm(72), mm(14)), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("G4XYZ"));
        p.setFont(small);
        p.drawText(QRectF(mm(80), mm(6), mm(52), mm(22)), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Tom Baker\n12 Mill Lane\nCambridge CB2 1TN\nEngland"));
        p.drawText(QRectF(mm(8), mm(21), mm(72), mm(5)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Grid JO02   ITU 27   CQ 14"));
        p.drawLine(QPointF(mm(8), mm(29)), QPointF(mm(132), mm(29)));
        p.setFont(body);
        p.drawText(QRectF(mm(8), mm(32), mm(40), mm(5)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("To Radio"));
        p.setFont(worked);
        p.drawText(QRectF(mm(8), mm(36), mm(124), mm(15)), Qt::AlignHCenter | Qt::AlignTop, col(0));
        p.setFont(small);
        p.drawText(QRectF(mm(8), mm(51.5), mm(124), mm(4)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("Confirming our QSO"));
        // The column widths add up to 124 mm, the table width used by the fill and frame below.
        const double widths[] = {30, 20, 26, 26, 22};
        const QString titles[] = {QStringLiteral("Date"), QStringLiteral("UTC"), QStringLiteral("Band"),
                                  QStringLiteral("Mode"), QStringLiteral("RST")};
        // Rows with an empty band show the frequency instead, which is the case for every third
        // generated row.
        const QString cells[] = {col(1), col(2), col(3).isEmpty() ? col(4) : col(3), col(5), col(6)};
        p.fillRect(QRectF(mm(8), mm(56), mm(124), mm(6)), QColor(230, 230, 230));
        double x = mm(8);
        for (int c = 0; c < 5; ++c) {
            p.setFont(bodyBold);
            // x is in points; each cell is inset by 2 points on either side.
            p.drawText(QRectF(x + 2, mm(56), mm(widths[c]) - 4, mm(6)), Qt::AlignHCenter | Qt::AlignVCenter, titles[c]);
            p.setFont(body);
            p.drawText(QRectF(x + 2, mm(62), mm(widths[c]) - 4, mm(6)), Qt::AlignHCenter | Qt::AlignVCenter, cells[c]);
            x += mm(widths[c]);
        }
        // The frame spans both rows (56 to 68 mm); the line at 62 mm separates the shaded header
        // from the data row.
        p.drawRect(QRectF(mm(8), mm(56), mm(124), mm(12)));
        p.drawLine(QPointF(mm(8), mm(62)), QPointF(mm(132), mm(62)));
        x = mm(8);
        // Only the four inner dividers are drawn; the outer edges come from the frame.
        for (int c = 0; c < 4; ++c) {
            x += mm(widths[c]);
            p.drawLine(QPointF(x, mm(56)), QPointF(x, mm(68)));
        }
        // Only one generated row in five has a message, so the rest skip this text.
        const QString msg = col(7);
        if (!msg.isEmpty()) {
            p.setFont(message);
            p.drawText(QRectF(mm(8), mm(70), mm(124), mm(8)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, msg);
        }
        p.setFont(footer);
        p.drawText(QRectF(mm(8), mm(80), mm(60), mm(6)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("73"));
        p.drawText(QRectF(mm(72), mm(80), mm(60), mm(6)), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("PSE/TNX QSL"));
        p.restore();
    }
    // Ending the painter completes the PDF before main reads its size.
    p.end();
    sqlite3_finalize(select);
    sqlite3_close(db);
    return timer.elapsed() / 1000.0;
}

// The memory the process holds now, in kB.
long residentKb()
{
    // Reads the Linux status file; a line such as "VmRSS:   123456 kB" yields 123456. It returns 0
    // when the file or the line is missing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

long peakKb()
{
    // On Linux ru_maxrss is the process's peak resident size in kB, and it never decreases.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication is needed for fonts and painting on the PDF writer.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child run: render N cards and report the peak memory of this process.
    if (args.size() == 3 && args[1] == QLatin1String("--child")) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // A non-numeric count becomes 0, which still gives one queued row.
        const int n = args[2].toInt();
        fillQueue(folder, n);
        const long before = residentKb();
        const double s = renderer(folder, folder + QStringLiteral("cards.pdf"));
        // Fields are the count, seconds, resident kB before rendering, peak kB, and PDF bytes; the
        // parent reads them by position.
        std::printf("%d %.2f %ld %ld %lld\n", n, s, before, peakKb(), QFileInfo(folder + QStringLiteral("cards.pdf")).size());
        return 0;
    }

    // One queue of Cards rows serves every timed run; each run overwrites its own PDF.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    fillQueue(folder, Cards);
    std::vector<double> ours, plain;
    for (int run = 0; run < Runs; ++run) {
        ours.push_back(renderer(folder, folder + QStringLiteral("ours.pdf")));
        plain.push_back(plainLoop(folder, folder + QStringLiteral("plain.pdf")));
    }
    std::printf("render %d cards to PDF: renderer %.2f s, plain QPainter loop %.2f s, ratio %.2fx (limit 3x; medians of %d)\n",
                Cards, median(ours), median(plain), median(ours) / median(plain), Runs);
    std::printf("PDF sizes: renderer %lld bytes, plain loop %lld bytes\n",
                QFileInfo(folder + QStringLiteral("ours.pdf")).size(), QFileInfo(folder + QStringLiteral("plain.pdf")).size());

    // Each size runs in a fresh process because the peak only ever rises, so it would otherwise
    // include the queue fills and renders done here.
    for (int n : {10000, 50000}) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), QString::number(n)});
        child.waitForFinished(-1);
        const QStringList f = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
        // Fewer than five fields means the child aborted or printed nothing.
        if (f.size() < 5) {
            std::printf("child run of %d cards failed\n", n);
            return 1;
        }
        // kB divided by 1024 and bytes divided by 1048576 give MB; for example, 2048 kB prints as
        // 2.0 MB.
        std::printf("%d cards: %s s, peak memory %.1f MB (%.1f MB resident before rendering), PDF %.1f MB\n", n, qPrintable(f[1]),
                    f[3].toDouble() / 1024, f[2].toDouble() / 1024, f[4].toDouble() / 1048576);
    }
    return 0;
}

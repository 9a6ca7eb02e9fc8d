/*
 * Qt Test suite for DBGridModel and DBGrid, bound through a DataSource to a contact log built in a
 * temporary folder by the ContactLogFixture helpers. Each test drives one side and checks that the
 * other follows: it changes the table (moves, filters, index changes, marking, closing) and checks
 * the model, or it drives a shown grid with mouse, keys and editing and checks the table. Row
 * colours come from QslColours through callbacks that read PrintQSL and Qsl_sent from each
 * GridRow. Widget tests wait for the window to be exposed before they click or grab pixels.
 */
#include "widgets/ContactGrids.h"
#include "widgets/DBGrid.h"

#include "qsl/QslColours.h"
#include "qsl/QslMarking.h"

#include "../common/ContactLogFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ContactLogFixture;

namespace {

// The main-list colour depends on both PrintQSL and Qsl_sent, so a sent contact can differ here
// from the select list.
DBGridModel::RowColour mainListColour()
{
    return [](const GridRow &r) {
        return QslColours::mainList(r.value(QStringLiteral("PrintQSL")), r.value(QStringLiteral("Qsl_sent")));
    };
}

// The select-list colour looks only at PrintQSL, so "marked and sent" gives red here but green in
// the main list (see colours_data).
DBGridModel::RowColour selectListColour()
{
    return [](const GridRow &r) { return QslColours::selectList(r.value(QStringLiteral("PrintQSL"))); };
}

// A log of n contacts with calls A00, A01, ... in key order.
std::unique_ptr<Table> smallLog(const QString &folder, int n, QList<Table::Bookmark> *marks = nullptr)
{
    auto log = createLog(folder);
    for (int i = 0; i < n; ++i) {
        // Later calls were worked earlier, so the date order is the key order reversed.
        const Table::Bookmark b = addContact(*log, {{QStringLiteral("Call"), QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'))},
                                                    {QStringLiteral("Qso_date"), QDate(2020, 3, 1).addDays(-i).toString(Qt::ISODate)},
                                                    {QStringLiteral("Band"), QStringLiteral("20M")}});
        // Bookmarks are collected in insertion order, so b[i] is the contact with call A0i.
        if (marks)
            *marks << b;
    }
    // Leaves the table on its first record in key order, so every test starts with recNo 1, which
    // is view row 0.
    log->first();
    return log;
}

// Returns the cell centre in viewport coordinates, which is where mouse clicks on grid.viewport()
// must land.
QPoint rowCentre(DBGrid &grid, int row, int column = 0)
{
    return grid.visualRect(grid.model()->index(row, column)).center();
}

QList<int> selectedRows(DBGrid &grid)
{
    QList<int> rows;
    for (const QModelIndex &i : grid.selectionModel()->selectedRows())
        rows << i.row();
    // The selection model's order follows selection history, not row order, so the rows are sorted
    // to make comparisons independent of click order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestDBGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void modelTester();
    void lazyFetch();
    void colours_data();
    void colours();
    void selectedRowsShowTheirSelection_data();
    void selectedRowsShowTheirSelection();
    void mouseSelection();
    void selectionSurvivesCommand();
    void currentFollowsBothWays();
    void indicatorShowsCurrentAndSelected();
    void editableCells();
    void disabledSource();
    void contactColumns();
};

void TestDBGrid::init()
{
    // Any message matching ".*" fails the test; failOnWarning lasts only for the current test
    // function, so it is set again in init for each one.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestDBGrid::modelTester()
{
    QTemporaryDir dir;
    auto log = smallLog(dir.path(), 6);
    DataSource ds(log.get());
    DBGridModel model(&ds);
    model.setColumns(ContactGrids::mainListColumns());
    model.setRowColour(mainListColour());
    // The tester checks the model's consistency on every change signal, so each table operation
    // below also checks the signals DBGridModel emits.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 6);
    // mainListColumns gives eleven columns, the same titles that contactColumns checks.
    QCOMPARE(model.columnCount(), 11);
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("A02"));
    // Worked example: A02 was dated 2020-03-01 minus 2 days, giving 2020-02-28 in the QSO Date
    // column.
    QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("2020-02-28"));

    // A contains filter on Call narrows the model to the one match; an empty filter value clears
    // it again.
    log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("A01"));
    QCOMPARE(model.rowCount(), 1);
    log->setContainsFilter(QStringLiteral("Call"), QString());
    // Under the DateTime index the order reverses, because higher calls have earlier dates, so A05
    // (dated 2020-02-24) comes first.
    log->setIndexName(QStringLiteral("DateTime"));
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("A05"));
    // Marking every contact and then toggling record 3 changes rows in place; the tester checks
    // the dataChanged signals this produces.
    QslMarking::markAll(*log);
    log->setRecNo(3);
    QslMarking::toggleMark(*log);
    // Adding and deleting a record must change rowCount by one each time, with the tester checking
    // the insert and remove signals.
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("B1")}});
    QCOMPARE(model.rowCount(), 7);
    log->deleteRecord();
    QCOMPARE(model.rowCount(), 6);
    // A closed table shows as an empty model, and reopening brings back all six rows.
    log->close();
    QCOMPARE(model.rowCount(), 0);
    log->open();
    QCOMPARE(model.rowCount(), 6);
}

// A large log shows what the view needs: the visible rows, and again only the visible
// rows after a jump to the end.
void TestDBGrid::lazyFetch()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    fillContacts(*log, 200000);
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.setRowColour(mainListColour());
    grid.resize(800, 500);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
    // The model reports every row at once, even though it has read only a few of them.
    QCOMPARE(grid.model()->rowCount(), 200000);

    // Rows that fit the viewport plus two for partly shown rows at the top and bottom; for
    // example, a 480-pixel viewport with 30-pixel rows gives 18.
    const int visible = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 2;
    const qint64 first = grid.gridModel()->rowReads();
    // rowReads counts rows read from the table; the first paint must read some rows but no more
    // than one screenful of the 200000.
    QVERIFY2(first > 0 && first <= visible, qPrintable(QString::number(first)));

    // Jumping to the scroll bar's maximum shows the last rows; the extra reads must again fit
    // within one screenful, not the rows scrolled past.
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const qint64 after = grid.gridModel()->rowReads();
    QVERIFY2(after - first <= visible, qPrintable(QString::number(after - first)));
    // The model's row 199999 is checked against a direct readRow so that the fetched row is the
    // right one, not merely some row.
    QCOMPARE(grid.model()->data(grid.model()->index(199999, 0)).toString(), log->readRow(199999).at(0));

    // Repainting what is cached reads nothing again.
    grid.viewport()->repaint();
    QCOMPARE(grid.gridModel()->rowReads(), after);
}

void TestDBGrid::colours_data()
{
    QTest::addColumn<QString>("printQsl");
    QTest::addColumn<QString>("qslSent");
    QTest::addColumn<QColor>("mainList");
    QTest::addColumn<QColor>("selectList");

    // Expected colours: pale yellow for plain, pink-red for marked, dark green for sent.
    const QColor yellow(255, 255, 192), red(255, 128, 128), green(0, 128, 0);
    QTest::newRow("not marked") << "" << "" << yellow << yellow;
    QTest::newRow("marked") << "Y" << "" << red << red;
    // The main list shows sent as green even when the contact is marked; the select list ignores
    // Qsl_sent and stays red.
    QTest::newRow("marked and sent") << "Y" << "Y" << green << red;
    QTest::newRow("printed and sent") << "N" << "Y" << green << yellow;
    // Only capital Y counts, so lower-case values leave both lists at the plain colour.
    QTest::newRow("small letters count for nothing") << "y" << "y" << yellow << yellow;
    QTest::newRow("sent only") << "" << "Y" << green << yellow;
}

void TestDBGrid::colours()
{
    QFETCH(QString, printQsl);
    QFETCH(QString, qslSent);
    QFETCH(QColor, mainList);
    QFETCH(QColor, selectList);

    QTemporaryDir dir;
    auto log = createLog(dir.path());
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K1ABC")},
                      {QStringLiteral("PrintQSL"), printQsl},
                      {QStringLiteral("Qsl_sent"), qslSent}});
    DataSource ds(log.get());
    DBGridModel main(&ds);
    main.setColumns(ContactGrids::mainListColumns());
    main.setRowColour(mainListColour());
    DBGridModel select(&ds);
    select.setColumns(ContactGrids::selectListColumns());
    select.setRowColour(selectListColour());
    // Every main-list column gets the same background; the select list is sampled at column 3
    // only.
    for (int c = 0; c < main.columnCount(); ++c)
        QCOMPARE(main.data(main.index(0, c), Qt::BackgroundRole).value<QBrush>().color(), mainList);
    QCOMPARE(select.data(select.index(0, 3), Qt::BackgroundRole).value<QBrush>().color(), selectList);

    // The colour follows a change of the contact.
    QslMarking::toggleMark(*log);
    // toggleMark's direction depends on the prior PrintQSL value, so the expected colour is taken
    // from the stored field after the toggle, which lets the check hold for every data row.
    const bool marked = log->text(QStringLiteral("PrintQSL")) == QLatin1String("Y");
    // Column 0 is read after the change, so a stale cached colour would fail here.
    QCOMPARE(select.data(select.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(),
             marked ? QColor(255, 128, 128) : QColor(255, 255, 192));
}

// A highlighted row is painted in its own colour, with black text.
void TestDBGrid::selectedRowsShowTheirSelection_data()
{
    QTest::addColumn<QString>("printQsl");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("plain") << QString() << QString() << QColor(255, 255, 192);
    QTest::newRow("marked") << QStringLiteral("Y") << QString() << QColor(255, 128, 128);
    // PrintQSL "N" with Qsl_sent "Y" is green in the main list, as in colours_data.
    QTest::newRow("sent") << QStringLiteral("N") << QStringLiteral("Y") << QColor(0, 128, 0);
    QTest::newRow("marked and sent") << QStringLiteral("Y") << QStringLiteral("Y") << QColor(0, 128, 0);
}

// A selected row keeps its QSL colour's hue in a clearly darker shade, with text that
// reads well on it; the row beside it, not selected, keeps the QSL colour itself.
void TestDBGrid::selectedRowsShowTheirSelection()
{
    QFETCH(QString, printQsl);
    QFETCH(QString, sent);
    QFETCH(QColor, colour);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    for (const char *call : {"K1A", "K2A", "K3A"})
        addContact(*log, {{QStringLiteral("Call"), QString::fromLatin1(call)}, {QStringLiteral("PrintQSL"), printQsl},
                          {QStringLiteral("Qsl_sent"), sent}});
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.setRowColour(mainListColour());
    // Multi-select is needed for two separate rows to be selected at once.
    grid.setMultiSelect(true);
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Rows 0 and 2 are selected by bookmark; the current record is then moved to recNo 2 (row 1),
    // which must not disturb the selection.
    grid.setSelectedBookmarks({log->rowBookmark(0), log->rowBookmark(2)});
    log->setRecNo(2);
    QCOMPARE(selectedRows(grid), (QList<int>{0, 2}));

    // Relative luminance as WCAG defines it: each sRGB channel is linearised, then the channels
    // are weighted.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // WCAG contrast ratio, from 1 to 21; black on white gives (1 + 0.05) / (0 + 0.05) = 21. The
    // 4.5 threshold below is the WCAG AA level for normal text.
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };

    // Row 1 is current but not selected, so it must keep the plain QSL colour.
    const DBGrid::CellLook plain = grid.cellLook(grid.model()->index(1, 0));
    QVERIFY(!plain.selected);
    QCOMPARE(plain.background, colour);
    for (int row : {0, 2}) {
        const DBGrid::CellLook look = grid.cellLook(grid.model()->index(row, 3));
        QVERIFY(look.selected);
        QCOMPARE(look.background.hue(), colour.hue());
        // HSV value must drop to at most 80% of the QSL colour; for yellow (255, 255, 192) the
        // value is 255, so the shade may be at most 204.
        QVERIFY2(look.background.value() <= colour.value() * 0.8, qPrintable(look.background.name()));
        QVERIFY2(contrast(look.background, look.text) >= 4.5, qPrintable(look.background.name() + QLatin1Char('/') + look.text.name()));
        // The row is painted with what the delegate says, empty cells included.
        const QImage image = grid.viewport()->grab().toImage();
        // Column 3 is Band, which these contacts leave empty, so its centre pixel shows only the
        // background.
        const QRect empty = grid.visualRect(grid.model()->index(row, 3));
        QCOMPARE(image.pixelColor(empty.center()).rgb(), look.background.rgb());
        const QRect plainCell = grid.visualRect(grid.model()->index(1, 3));
        // The unselected row beside it must show the undarkened QSL colour in the same grab.
        QCOMPARE(image.pixelColor(plainCell.center()).rgb(), colour.rgb());
    }

    // The selected cell's text is drawn in the readable colour.
    const QImage image = grid.viewport()->grab().toImage();
    const DBGrid::CellLook look = grid.cellLook(grid.model()->index(0, 0));
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    // Searches the left half of the Call cell for a pixel far from the background (ratio above 3)
    // and close to the text colour (below 1.5), which only solid glyph strokes pass; the search
    // stops at the first hit.
    bool inked = false;
    for (int x = cell.left(); x < cell.left() + cell.width() / 2 && !inked; ++x)
        for (int y = cell.top(); y <= cell.bottom() && !inked; ++y)
            inked = contrast(image.pixelColor(x, y), look.background) > 3.0
                && contrast(image.pixelColor(x, y), look.text) < 1.5;
    QVERIFY2(inked, "no readable text in the selected cell");
}

void TestDBGrid::mouseSelection()
{
    QTemporaryDir dir;
    QList<Table::Bookmark> b;
    auto log = smallLog(dir.path(), 8, &b);
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.setMultiSelect(true);
    grid.resize(700, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Counted at the end: each of the six clicks below changes the selection list.
    QSignalSpy changed(&grid, &DBGrid::selectionListChanged);

    // A plain click selects row 1 and makes it current; recNo is one-based, so row 1 is recNo 2.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(grid, 1));
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[1]}));
    QCOMPARE(log->recNo(), 2);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 5));
    // Clicking column 4 shows that any cell selects its whole row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 3, 4));
    // selectedBookmarks keeps click order (1, 5, 3), while selectedRows is sorted.
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[1], b[5], b[3]}));
    QCOMPARE(selectedRows(grid), (QList<int>{1, 3, 5}));
    QCOMPARE(log->recNo(), 4);
    // Ctrl-clicking a selected row removes it from the list, yet it still becomes the current row.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 5));
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[1], b[3]}));

    // Shift adds the rows from the current one (row 5 now) to the clicked one.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(grid, 2));
    // Shift from row 5 to row 2 appends 5, 4 and 2 in walk order; row 3, already selected, is not
    // added twice.
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[1], b[3], b[5], b[4], b[2]}));
    QCOMPARE(selectedRows(grid), (QList<int>{1, 2, 3, 4, 5}));

    // A plain click starts over.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(grid, 7));
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[7]}));
    QCOMPARE(selectedRows(grid), (QList<int>{7}));
    QCOMPARE(log->recNo(), 8);
    QVERIFY(changed.count() >= 6);

    // Without multi-select a click only moves the current row.
    grid.setMultiSelect(false);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 0));
    QVERIFY(grid.selectedBookmarks().isEmpty());
    QVERIFY(selectedRows(grid).isEmpty());
    QCOMPARE(log->recNo(), 1);
}

// F4 on a selection: the selection stays as it was, and the last selected contact is
// current in the table and in the view.
void TestDBGrid::selectionSurvivesCommand()
{
    QTemporaryDir dir;
    QList<Table::Bookmark> b;
    auto log = smallLog(dir.path(), 6, &b);
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.setRowColour(mainListColour());
    grid.setMultiSelect(true);
    grid.resize(700, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    // Rows 4, 0 and 2 are selected in that order, so row 2 is the last one selected.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(grid, 4));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(grid, 2));
    const QList<Table::Bookmark> selection = grid.selectedBookmarks();
    // The current record is moved to the last contact, so the command must move it back to the
    // last selected contact.
    log->setRecNo(6);
    QslMarking::toggleMarkOfTargets(*log, selection);

    QCOMPARE(grid.selectedBookmarks(), selection);
    QCOMPARE(selectedRows(grid), (QList<int>{0, 2, 4}));
    QCOMPARE(log->bookmark(), b[2]);
    QCOMPARE(grid.currentIndex().row(), 2);
    const QColor red(255, 128, 128);
    // All three targets are now marked and not sent, so they are red; unselected row 5 keeps the
    // plain yellow.
    for (int r : {0, 2, 4})
        QCOMPARE(grid.model()->data(grid.model()->index(r, 0), Qt::BackgroundRole).value<QBrush>().color(), red);
    QCOMPARE(grid.model()->data(grid.model()->index(5, 0), Qt::BackgroundRole).value<QBrush>().color(),
             QColor(255, 255, 192));

    // A search that hides selected contacts takes them out of the selection.
    log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("A04"));
    // Only A04 matches, so it alone stays selected, now at row 0.
    QCOMPARE(grid.selectedBookmarks(), (QList<Table::Bookmark>{b[4]}));
    QCOMPARE(selectedRows(grid), (QList<int>{0}));
}

void TestDBGrid::currentFollowsBothWays()
{
    QTemporaryDir dir;
    auto log = smallLog(dir.path(), 40);
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.resize(700, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // A new grid starts on the table's current record, recNo 1.
    QCOMPARE(grid.currentIndex().row(), 0);

    // The table moves the view, and scrolls it there.
    log->setRecNo(35);
    // recNo is one-based and rows are zero-based, so recNo 35 is row 34.
    QCOMPARE(grid.currentIndex().row(), 34);
    // The scroll to the current row takes effect only after pending events run, so they are
    // processed before the visibility check.
    QCoreApplication::processEvents();
    QVERIFY(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));
    // The model's own record of the current row must agree with the view's.
    QCOMPARE(grid.gridModel()->currentRow(), 34);

    // A walk leaves both on the first contact.
    QslMarking::markAll(*log);
    QCOMPARE(grid.currentIndex().row(), 0);

    // The view moves the table: keys and clicks.
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);
    // Two Down keys from row 0 reach row 2, which is recNo 3.
    QCOMPARE(log->recNo(), 3);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End reaches the last of the 40 contacts.
    QCOMPARE(log->recNo(), 40);

    // The order changes under the view: the current contact stays current.
    log->setRecNo(10);
    const Table::Bookmark current = log->bookmark();
    log->setIndexName(QStringLiteral("DateTime"));
    QCOMPARE(log->bookmark(), current);
    QCOMPARE(grid.currentIndex().row(), log->recNo() - 1);
    // recNo 10 is A09; in date order A39 comes first, so A09 sits at row 39 - 9 = 30.
    QCOMPARE(grid.currentIndex().row(), 30);
}

// The indicator column marks the current row and tints the selected ones.
void TestDBGrid::indicatorShowsCurrentAndSelected()
{
    QTemporaryDir dir;
    QList<Table::Bookmark> b;
    auto log = smallLog(dir.path(), 5, &b);
    DataSource ds(log.get());
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::mainListColumns());
    grid.setMultiSelect(true);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Row 3 is selected; row 1 (recNo 2) becomes current, so the two states sit on different rows.
    grid.setSelectedBookmarks({b[3]});
    log->setRecNo(2);
    QCoreApplication::processEvents();

    QHeaderView *indicator = grid.verticalHeader();
    const QImage image = indicator->viewport()->grab().toImage();
    // Each section is inset by 2 pixels so that header borders are not counted.
    const auto section = [&](int row) {
        const int y = indicator->sectionViewportPosition(row);
        return QRect(2, y + 2, indicator->width() - 4, indicator->sectionSize(row) - 4);
    };
    // Counts near-black pixels (gray below 80), which only the current-row marker should produce.
    const auto darkPixels = [&](int row) {
        int n = 0;
        const QRect r = section(row);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 80;
        return n;
    };
    // Only current row 1 carries a marker; plain row 0 and selected row 3 have none.
    QVERIFY(darkPixels(1) > 4);
    QCOMPARE(darkPixels(0), 0);
    QCOMPARE(darkPixels(3), 0);
    // Selected row 3 is tinted unlike plain row 0, while row 4, neither current nor selected,
    // matches row 0.
    QVERIFY(image.pixel(section(3).topLeft()) != image.pixel(section(0).topLeft()));
    QCOMPARE(image.pixel(section(4).topLeft()), image.pixel(section(0).topLeft()));
}

void TestDBGrid::editableCells()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    for (const char *call : {"A00", "A01", "A02"})
        addContact(*log, {{QStringLiteral("Call"), QString::fromLatin1(call)}, {QStringLiteral("Qso_date"), QStringLiteral("2020-01-01")}});
    log->first();
    DataSource ds(log.get());
    // Errors from refused posts reach the test through this signal rather than through a return
    // value alone.
    QSignalSpy errors(&ds, &DataSource::errorOccurred);
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns(ContactGrids::selectListColumns());
    DBGridModel *model = grid.gridModel();

    // A new grid is read-only, so cells carry no editable flag and setData is refused.
    QVERIFY(!(model->flags(model->index(1, 3)) & Qt::ItemIsEditable));
    QVERIFY(!model->setData(model->index(1, 3), QStringLiteral("40M")));

    grid.setReadOnly(false);
    QVERIFY(model->flags(model->index(1, 3)) & Qt::ItemIsEditable);
    // Column 3 of the select list is Band, stored at field 6; the value is cut to 8 characters, so
    // "40m band long" becomes "40m band".
    QVERIFY(model->setData(model->index(1, 3), QStringLiteral("40m band long")));
    // Editing a cell first moves the table to that row's record, here recNo 2.
    QCOMPARE(log->recNo(), 2);
    // A second handle from openLog reads the file, so this checks what was actually posted.
    QCOMPARE(openLog(dir.path())->readRow(1).at(6), QStringLiteral("40m band")); // cut to 8
    QCOMPARE(model->data(model->index(1, 3)).toString(), QStringLiteral("40m band"));

    // A refused post is reported; the contact stays as stored, out of editing.
    QVERIFY(!model->setData(model->index(2, 0), QStringLiteral("A00")));
    QCOMPARE(errors.count(), 1);
    QVERIFY(errors.first().at(0).toString().contains(QStringLiteral("Key violation")));
    QCOMPARE(log->state(), Table::State::Browse);
    QCOMPARE(model->data(model->index(2, 0)).toString(), QStringLiteral("A02"));

    // Typing into a cell of the view edits the contact; a new call sorts it elsewhere.
    grid.resize(600, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setFocus();
    grid.setCurrentIndex(model->index(0, 0));
    QCOMPARE(log->recNo(), 1);
    // F2 opens the line editor on the cell; Ctrl+A then selects the old text so that typing
    // replaces it.
    QTest::keyClick(&grid, Qt::Key_F2);
    QLineEdit *editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Z9Z"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Z9Z sorts after A01 and A02, so the edited contact moves to row 2; QTRY waits because the
    // commit may land after further events.
    QTRY_COMPARE(model->data(model->index(2, 0)).toString(), QStringLiteral("Z9Z"));
    QCOMPARE(log->text(QStringLiteral("Call")), QStringLiteral("Z9Z"));
    // The current row follows the edited contact to its new position.
    QCOMPARE(grid.currentIndex().row(), 2);
}

void TestDBGrid::disabledSource()
{
    QTemporaryDir dir;
    auto log = smallLog(dir.path(), 4);
    DataSource ds(log.get());
    DBGridModel model(&ds);
    model.setColumns(ContactGrids::mainListColumns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 4);
    // A disabled source shows as an empty model; a move made meanwhile must be picked up when it
    // is enabled again, so recNo 3 appears as row 2.
    ds.setEnabled(false);
    QCOMPARE(model.rowCount(), 0);
    log->setRecNo(3);
    ds.setEnabled(true);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.currentRow(), 2);

    // Bound controls suspended by the table are refreshed once at the end.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    {
        // While the scope lasts the model must emit no dataChanged; leaving it must produce
        // exactly one model reset.
        ControlsDisabled suspended(*log);
        QslMarking::toggleMark(*log);
        QCOMPARE(changes.count(), 0);
    }
    QCOMPARE(resets.count(), 1);

    // With no table at all, the model is empty.
    ds.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestDBGrid::contactColumns()
{
    DBGrid grid;
    grid.setColumns(ContactGrids::mainListColumns());
    const QStringList titles = {"Call", "QSO Date", "Time", "Band", "Freq", "Mode", "QSL Sent", "QSL Rcvd",
                                "Sent Date", "QSL via", "Name"};
    // Widths are in character units; columnPixelWidth converts each to the pixel width the grid
    // must have set.
    const QList<int> widths = {12, 10, 8, 8, 10, 10, 7, 8, 12, 20, 50};
    QCOMPARE(grid.model()->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(grid.model()->headerData(c, Qt::Horizontal).toString(), titles.at(c));
        QCOMPARE(grid.columnWidth(c), grid.columnPixelWidth(widths.at(c)));
    }
    // Headers are not clickable, so a click on a column title cannot re-sort the grid.
    QVERIFY(!grid.horizontalHeader()->sectionsClickable());
}

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"

/*
 * Fills a three-column list with the logs found in the program folder each time the window is
 * activated. It sizes the name column to its longest entry within limits and keeps a tool-tip on
 * every cell that the current column width cuts off. A header resize refreshes those tool-tips. A
 * double-click opens the chosen log through the main window and then closes the list. Handlers run
 * under guard, so their errors are reported instead of escaping the event loop.
 */
#include "app/scrOpenLog.h"

#include "app/LogOpening.h"
#include "storage/LogList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TfmOpenLog::TfmOpenLog(TfmMain &main) : TfmForm(main, QStringLiteral("Open Log"))
{
    resize(734, 505);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read-only, with cell selection; the double-click handler uses only the current row.
    lst = new QTableWidget(0, 3, this);
    lst->setObjectName(QStringLiteral("lst"));
    lst->setHorizontalHeaderLabels({QStringLiteral("Log"), QStringLiteral("Description"), QStringLiteral("Location")});
    lst->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lst->horizontalHeader()->setHighlightSections(false);
    lst->verticalHeader()->hide();
    lst->setShowGrid(true);
    lst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lst->setSelectionMode(QAbstractItemView::ContiguousSelection);
    lst->setSelectionBehavior(QAbstractItemView::SelectItems);
    layout->addWidget(lst);
    auto *panel = new QWidget(this);
    panel->setFixedHeight(41);
    auto *panelLayout = new QHBoxLayout(panel);
    btnClose = new QPushButton(QStringLiteral("Close"), panel);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    panelLayout->addStretch();
    panelLayout->addWidget(btnClose);
    panelLayout->addStretch();
    layout->addWidget(panel);
    // Dragging a column border changes which cells are cut, so their tool-tips are recomputed.
    connect(lst->horizontalHeader(), &QHeaderView::sectionResized, this, &TfmOpenLog::updateToolTips);
    connect(lst, &QTableWidget::cellDoubleClicked, this, [this] { guard([this] { lstDblClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guard([this] { btnCloseClick(); }); });
}

void TfmOpenLog::FormActivate()
{
    // Clearing first deletes the previous activation's items, so a log removed since then does not
    // linger in the list.
    lst->setRowCount(0);
    const QVector<LogEntry> logs = listLogs(fmMain().programFolder());
    lst->setRowCount(int(logs.size()));
    for (int row = 0; row < logs.size(); ++row) {
        lst->setItem(row, 0, new QTableWidgetItem(logs[row].name));
        lst->setItem(row, 1, new QTableWidgetItem(logs[row].description));
        lst->setItem(row, 2, new QTableWidgetItem(logs[row].location));
    }
    // The names are what the user picks by, so their column widens to show them whole,
    // up to half the window; what is still cut shows whole in its tool-tip.
    int nameWidth = 0;
    for (int row = 0; row < lst->rowCount(); ++row)
        nameWidth = std::max(nameWidth, cellWidth(row, 0));
    // The upper bound is kept at least 150 so std::clamp always gets low not above high. With a
    // 700-pixel viewport, a 90-pixel name gives 150 and a 500-pixel one gives 350. With a
    // 200-pixel viewport the width is 150 whatever the names.
    lst->setColumnWidth(0, std::clamp(nameWidth, 150, std::max(150, lst->viewport()->width() / 2)));
    lst->setColumnWidth(1, 300);
    lst->setColumnWidth(2, 300);
    updateToolTips();
}

int TfmOpenLog::cellWidth(int row, int column) const
{
    // The grid line takes a pixel of the column.
    return lst->sizeHintForIndex(lst->model()->index(row, column)).width() + 1;
}

void TfmOpenLog::updateToolTips()
{
    for (int row = 0; row < lst->rowCount(); ++row) {
        for (int column = 0; column < lst->columnCount(); ++column) {
            QTableWidgetItem *item = lst->item(row, column);
            if (!item)
                continue;
            const bool cut = cellWidth(row, column) > lst->columnWidth(column);
            item->setToolTip(cut ? item->text() : QString());
        }
    }
}

void TfmOpenLog::lstDblClick()
{
    // A row without a name item is ignored, as is no current row at all.
    const int row = lst->currentRow();
    if (row < 0 || row >= lst->rowCount() || !lst->item(row, 0))
        return;
    openLog(fmMain(), lst->item(row, 0)->text());
    // Reached only when openLog returns normally; an exception skips it and guard reports it with
    // the list still open.
    close();
}

void TfmOpenLog::btnCloseClick() { close(); }

#include "app/scrOpenLog.h"

#include "app/LogOpening.h"
#include "storage/LogList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfmOpenLog::TfmOpenLog(TfmMain &main) : TfmForm(main, QStringLiteral("Open Log"))
{
    resize(734, 505);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lst = new QTableWidget(0, 3, this);
    lst->setObjectName(QStringLiteral("lst"));
    lst->horizontalHeader()->hide();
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
    connect(lst, &QTableWidget::cellDoubleClicked, this, [this] { guard([this] { lstDblClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guard([this] { btnCloseClick(); }); });
}

void TfmOpenLog::FormActivate()
{
    lst->setColumnWidth(0, 150);
    lst->setColumnWidth(1, 300);
    lst->setColumnWidth(2, 300);
    lst->setRowCount(0);
    const QVector<LogEntry> logs = listLogs(fmMain().programFolder());
    lst->setRowCount(int(logs.size()));
    for (int row = 0; row < logs.size(); ++row) {
        lst->setItem(row, 0, new QTableWidgetItem(logs[row].name));
        lst->setItem(row, 1, new QTableWidgetItem(logs[row].description));
        lst->setItem(row, 2, new QTableWidgetItem(logs[row].location));
    }
}

void TfmOpenLog::lstDblClick()
{
    const int row = lst->currentRow();
    if (row < 0 || row >= lst->rowCount() || !lst->item(row, 0))
        return;
    openLog(fmMain(), lst->item(row, 0)->text());
    close();
}

void TfmOpenLog::btnCloseClick() { close(); }

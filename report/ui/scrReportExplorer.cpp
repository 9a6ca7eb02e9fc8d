/*
 * Builds the report manager dialog in code: a label, the list of stored templates and a Close
 * button, centred on the primary screen. The item table is opened from the program folder only
 * when it is closed, and the list is then filled from TemplateStore::list.
 */
#include "report/ui/scrReportExplorer.h"

#include "report/TemplateStore.h"
#include "storage/Table.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

TfmReportExplorer::TfmReportExplorer(Table &items, const QString &programFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ppReportExplorer1"));
    setWindowTitle(QStringLiteral("Report Explorer"));
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Stored templates"), this));
    lstItems = new QListWidget(this);
    lstItems->setObjectName(QStringLiteral("lstItems"));
    layout->addWidget(lstItems);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Centred after resize, so rect() already has the 600 by 400 size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if (!items.isOpen()) {
        items.setDatabaseName(programFolder);
        items.open();
    }
    for (const TemplateStore::Listed &t : TemplateStore::list(items)) {
        const QString kind = kindName(t.kind);
        // Entries with an empty stock, which include every unreadable row, show just the name.
        lstItems->addItem(t.stock.isEmpty() ? t.name
                                            : QStringLiteral("%1  (%2 on %3, from %4)").arg(t.name, kind, t.stock, t.dataSource));
    }
}

/*
 * Builds the non-modal selection window: a fixed-height strip of buttons over an editable grid on
 * the contacts data source, with each row coloured by its PrintQsl field. A hidden toggle button
 * carries the mark toggle, so that a double click in the grid can fire it. Mark Contacts opens the
 * main window's mark-contacts dialog modally, and Un-Mark All clears every mark through
 * QslMarking.
 */
#include "qsl/ui/scrSelectContacts.h"

#include "app/ProgramTables.h"
#include "app/scrMain.h"
#include "qsl/QslColours.h"
#include "qsl/QslMarking.h"
#include "qsl/ui/scrMarkContacts.h"
#include "storage/Layouts.h"
#include "widgets/ContactGrids.h"
#include "widgets/DBGrid.h"

#include <QPushButton>
#include <QVBoxLayout>

TfmSelectContacts::TfmSelectContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Select Contacts for Print"))
{
    setModal(false);
    move(979, 300);
    resize(489, 527);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QWidget(this);
    panel->setFixedHeight(41);
    int nextFree = 0;
    // At their places where the captions fit; moved right where this font needs more room.
    auto button = [panel, &nextFree](const char *name, const QString &caption, int x) {
        auto *b = new QPushButton(caption, panel);
        b->setObjectName(QString::fromLatin1(name));
        const int width = std::max(75, b->sizeHint().width());
        x = std::max(x, nextFree);
        b->setGeometry(x, 8, width, 25);
        // The hidden btnMark does not advance nextFree, so Close can still take its own place.
        if (QString::fromLatin1(name) != QLatin1String("btnMark"))
            nextFree = x + width + 6;
        return b;
    };
    btnMarkAll = button("btnMarkAll", QStringLiteral("Mark Contacts"), 12);
    btnUnMarkAll = button("btnUnMarkAll", QStringLiteral("Un-Mark All"), 96);
    btnMark = button("btnMark", QStringLiteral("btnMark"), 232);
    // Hidden, because it only serves as the target of the grid's double click.
    btnMark->setVisible(false);
    btnClose = button("btnClose", QStringLiteral("Close"), 388);
    layout->addWidget(panel);

    gdContacts = new DBGrid(this);
    gdContacts->setObjectName(QStringLiteral("gdContacts"));
    gdContacts->setColumns(ContactGrids::selectListColumns());
    // Editable and single-select, so the toggle acts on the one current contact.
    gdContacts->setReadOnly(false);
    gdContacts->setMultiSelect(false);
    gdContacts->setRowColour([](const GridRow &row) { return QslColours::selectList(row.value(ContactField::PrintQsl)); });
    gdContacts->setDataSource(tables().dsContacts);
    layout->addWidget(gdContacts);

    connect(btnMark, &QPushButton::clicked, this, [this] { guard([this] { btnMarkClick(); }); });
    connect(btnMarkAll, &QPushButton::clicked, this, [this] { guard([this] { btnMarkAllClick(); }); });
    connect(btnUnMarkAll, &QPushButton::clicked, this, [this] { guard([this] { btnUnMarkAllClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { guard([this] { btnCloseClick(); }); });
    connect(gdContacts, &QAbstractItemView::doubleClicked, this, [this] { guard([this] { gdContactsDblClick(); }); });
}

void TfmSelectContacts::btnMarkClick() { QslMarking::toggleMark(tables().tbContacts); }
// Goes through the button's click, so a double click runs guarded, just like a press.
void TfmSelectContacts::gdContactsDblClick() { btnMark->click(); }
// exec shows the mark-contacts dialog modally, so this window waits until it closes.
void TfmSelectContacts::btnMarkAllClick() { fmMain().fmMarkContacts->exec(); }
void TfmSelectContacts::btnUnMarkAllClick() { QslMarking::unmarkAll(tables().tbContacts); }
void TfmSelectContacts::btnCloseClick() { close(); }

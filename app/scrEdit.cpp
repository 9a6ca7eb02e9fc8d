/*
 * Builds the contact editor: a navigator bar over two tabs of data-aware controls, each bound to
 * one field of the contacts data source, so edits go to the main list's current contact. Every
 * bound control passes through bind, which sets its field link, hooks its written signal to
 * keepRawDateInStep and appends it to m_tabOrder. The constructor then chains that list into the
 * tab order and hands most entries to FocusColouring. FormShow copies the Band and Mode choices
 * held in the shared settings and reveals the lookup button once a callbook user is known.
 */
#include "app/scrEdit.h"

#include "app/FocusColouring.h"
#include "app/Prompts.h"
#include "app/ProgramTables.h"
#include "app/SharedSettings.h"
#include "app/scrMain.h"
#include "callsign/ui/scrGetQRZ.h"
#include "storage/Layouts.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The layout at the top of a column, the free room below it.
QVBoxLayout *topAligned(QLayout *layout)
{
    auto *column = new QVBoxLayout;
    column->addLayout(layout);
    column->addStretch(1);
    return column;
}

// Width of a box for about n characters.
int chars(const QWidget *w, int n)
{
    // For example, if '0' is 7 pixels wide, 13 characters give 7 × 13 + 16 = 107 pixels; the 16 is
    // a fixed allowance on top of the characters.
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * n + 16;
}

} // namespace

TfmEdit::TfmEdit(TfmMain &main) : TfmForm(main, QStringLiteral("Edit Contacts"))
{
    // Position and size are fixed before the layouts are built.
    move(351, 189);
    resize(771, 626);
    // The colouring object gets the shared prompts and settings and is parented to the editor,
    // which owns it.
    m_colouring = new FocusColouring(prompts(), settings(), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    wwDBNavigator1 = named<DBNavigator>(this, "wwDBNavigator1");
    wwDBNavigator1->button(DBNavigator::Close)->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The delete confirmation goes through the shared prompts, so the question's wording lives
    // here.
    wwDBNavigator1->setConfirmDelete([this] {
        return prompts().confirm(this, QStringLiteral("Confirm"), QStringLiteral("Delete record?"), false);
    });
    // Every navigator button reaches the handler through guard; only Close is acted on there.
    connect(wwDBNavigator1, &DBNavigator::buttonClicked, this,
            [this](DBNavigator::Button b) { guard([&] { wwDBNavigator1ButtonClick(b); }); });
    layout->addWidget(wwDBNavigator1);

    PageControl1 = named<QTabWidget>(this, "PageControl1");
    auto *contact = named<QWidget>(PageControl1, "TabSheet1");
    auto *other = named<QWidget>(PageControl1, "TabSheet2");
    PageControl1->addTab(contact, QStringLiteral(" Contact Information "));
    PageControl1->addTab(other, QStringLiteral(" Other Data "));
    layout->addWidget(PageControl1, 1);
    // The Contact tab is built first, so its controls come first in m_tabOrder and the Other tab's
    // follow.
    buildContactTab(contact);
    buildOtherTab(other);

    // The navigator moves through the same dsContacts the fields are bound to, so a move changes
    // the contact every field shows.
    wwDBNavigator1->setDataSource(tables().dsContacts);

    // Tab order, and which fields take the focus colours.
    for (qsizetype i = 1; i < m_tabOrder.size(); ++i)
        QWidget::setTabOrder(m_tabOrder[i - 1], m_tabOrder[i]);
    // The call field takes the colours with a plain exit; band, mode, the Printed field and the
    // lookup button take none, and every other entry takes the normal colours.
    for (QWidget *w : std::as_const(m_tabOrder)) {
        if (w == fldCall)
            m_colouring->addWithPlainExit(w);
        else if (w != fldBand && w != fldMode && w != wwDBEdit1 && w != btnGetQrz)
            m_colouring->add(w);
    }
}

// The control must be a DBEdit, DBMemo, DBComboBox or DBDateEdit; each exposes the FieldLink that
// carries its field name and data source.
void TfmEdit::bind(QWidget *control, const QString &field)
{
    FieldLink *link = nullptr;
    if (auto *e = qobject_cast<DBEdit *>(control))
        link = e->link();
    else if (auto *m = qobject_cast<DBMemo *>(control))
        link = m->link();
    else if (auto *c = qobject_cast<DBComboBox *>(control))
        link = c->link();
    else if (auto *d = qobject_cast<DBDateEdit *>(control))
        link = d->link();
    link->setFieldName(field);
    link->setDataSource(tables().dsContacts);
    // Any write through any bound field runs keepRawDateInStep, so QsoDateRaw follows the date
    // however the record is changed here.
    connect(link, &FieldLink::written, this, [this] { guard([this] { keepRawDateInStep(); }); });
    // Appending here makes the order of bind calls the tab order.
    m_tabOrder << control;
}

void TfmEdit::buildContactTab(QWidget *page)
{
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(8, 6, 8, 6);
    columns->setSpacing(16);

    auto *left = new QFormLayout;
    left->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    left->setVerticalSpacing(6);
    // A width of 0 leaves the box without a fixed width, so it grows with the form under
    // AllNonFixedFieldsGrow.
    const auto edit = [&](DBEdit *&member, const char *name, const char *label, const char *field, int width) {
        member = named<DBEdit>(page, name);
        if (width > 0)
            member->setFixedWidth(chars(member, width));
        left->addRow(QLatin1String(label), member);
        bind(member, QLatin1String(field));
    };
    edit(fldCall, "fldCall", "Call:", "Call", 13);
    edit(fldGrid, "fldGrid", "Grid:", "Gridsquare", 8);
    edit(fldTimeOn, "fldTimeOn", "Time On:", "Time_on", 9);
    edit(fldTimeOff, "fldTimeOff", "Time Off:", "Time_off", 9);
    edit(fldFreq, "fldFreq", "Freq:", "Freq", 11);
    edit(fldRSTRcvd, "fldRSTRcvd", "RST Rcvd:", "Rst_rcvd", 5);
    edit(fldRSTSent, "fldRSTSent", "RST Sent:", "Rst_sent", 5);
    edit(fldComment, "fldComment", "Comment:", "Comment", 0);
    edit(fldName, "fldName", "Name:", "Name", 0);
    fldAddress = named<DBMemo>(page, "fldAddress");
    fldAddress->setFixedHeight(64);
    left->addRow(QStringLiteral("Address:"), fldAddress);
    // The memo fields take their names from ContactField constants; the edits pass literal field
    // names.
    bind(fldAddress, ContactField::Address);
    edit(fldCounty, "fldCounty", "County:", "Country", 0);
    edit(fldCont, "fldCont", "Continent:", "Cont", 0);
    edit(fldQTH, "fldQTH", "Qth:", "Qth", 0);
    edit(flxWPX, "flxWPX", "WPX Prefix:", "Pfx", 7);
    edit(fldCQZone, "fldCQZone", "CQ Zone:", "Cqz", 5);
    edit(fldCOntestID, "fldCOntestID", "Contest ID:", "Contest_id", 0);
    columns->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    grpQSL = named<QGroupBox>(page, "grpQSL");
    grpQSL->setTitle(QStringLiteral(" QSL Information "));
    auto *qsl = new QGridLayout(grpQSL);
    qsl->setVerticalSpacing(6);
    fldMessage = named<DBMemo>(grpQSL, "fldMessage");
    fldMessage->setFixedHeight(60);
    qsl->addWidget(new QLabel(QStringLiteral("QSL Message:"), grpQSL), 0, 0, Qt::AlignTop);
    // The message memo spans columns 1 to 4, the full width of the QSL grid.
    qsl->addWidget(fldMessage, 0, 1, 1, 4);
    bind(fldMessage, ContactField::Qslmsg);
    // The caption goes in the given column and the edit in the next one, so the two Date pairs sit
    // in columns 2 and 3 beside the Rcvd and Sent pairs.
    const auto qslEdit = [&](DBEdit *&member, const char *name, const char *label, const char *field, int width, int row,
                             int column) {
        member = named<DBEdit>(grpQSL, name);
        member->setFixedWidth(chars(member, width));
        auto *caption = new QLabel(QLatin1String(label), grpQSL);
        caption->setBuddy(member);
        qsl->addWidget(caption, row, column);
        qsl->addWidget(member, row, column + 1);
        bind(member, QLatin1String(field));
    };
    qslEdit(fldQSLRcvd, "fldQSLRcvd", "QSL Rcvd:", "Qsl_rcvd", 2, 1, 0);
    qslEdit(fldQSLRDate, "fldQSLRDate", "Date:", "Qslrdate", 11, 1, 2);
    qslEdit(fldQSLSent, "fldQSLSent", "QSL Sent:", "Qsl_sent", 2, 2, 0);
    qslEdit(fldQSLSDate, "fldQSLSDate", "Date:", "Qslsdate", 11, 2, 2);
    fldQSLVia = named<DBEdit>(grpQSL, "fldQSLVia");
    qsl->addWidget(new QLabel(QStringLiteral("QSL Via:"), grpQSL), 3, 0);
    // The Via edit has no fixed width and spans columns 1 to 4 like the message.
    qsl->addWidget(fldQSLVia, 3, 1, 1, 4);
    bind(fldQSLVia, QStringLiteral("Qsl_via"));
    qslEdit(wwDBEdit1, "wwDBEdit1", "Printed:", "PrintQSL", 2, 4, 0);
    // Column 4 takes the spare width, so the fixed-width boxes stay packed to the left.
    qsl->setColumnStretch(4, 1);
    right->addWidget(grpQSL);

    auto *bandRow = new QHBoxLayout;
    btnGetQrz = named<QPushButton>(page, "btnGetQrz");
    btnGetQrz->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    btnGetQrz->setText(QStringLiteral("QRZ"));
    btnGetQrz->setToolTip(QStringLiteral("Get the address information from QRZ"));
    // Hidden until FormShow finds a callbook user id.
    btnGetQrz->setVisible(false);
    btnGetQrz->setAutoDefault(false); // Enter in a field must not start a lookup
    connect(btnGetQrz, &QPushButton::clicked, this, [this] { guard([this] { btnGetQrzClick(); }); });
    // The button is not bound, so it joins the tab order by hand, between the Printed field and
    // Band.
    m_tabOrder << btnGetQrz;
    bandRow->addWidget(btnGetQrz);
    bandRow->addSpacing(8);
    const auto combo = [&](DBComboBox *&member, const char *name, const char *label, const char *field) {
        member = named<DBComboBox>(page, name);
        // The combo gets 20 pixels more than a ten-character edit would.
        member->setFixedWidth(chars(member, 10) + 20);
        auto *caption = new QLabel(QLatin1String(label), page);
        caption->setBuddy(member);
        bandRow->addWidget(caption);
        bandRow->addWidget(member);
        bind(member, QLatin1String(field));
    };
    combo(fldBand, "fldBand", "Band:", "Band");
    bandRow->addSpacing(8);
    combo(fldMode, "fldMode", "Mode:", "Mode");
    bandRow->addStretch(1);
    right->addLayout(bandRow);

    grpNotes = named<QGroupBox>(page, "grpNotes");
    grpNotes->setTitle(QStringLiteral(" Notes "));
    auto *notes = new QVBoxLayout(grpNotes);
    fldNotes = named<DBMemo>(grpNotes, "fldNotes");
    fldNotes->setMinimumHeight(60);
    notes->addWidget(fldNotes);
    bind(fldNotes, ContactField::Notes);
    right->addWidget(grpNotes, 1);

    auto *dateRow = new QHBoxLayout;
    fldQSODate = named<DBDateEdit>(page, "fldQSODate");
    fldQSODate->setFixedWidth(chars(fldQSODate, 11) + 20);
    auto *dateCaption = new QLabel(QStringLiteral("QSO Date:"), page);
    dateCaption->setBuddy(fldQSODate);
    dateRow->addWidget(dateCaption);
    dateRow->addWidget(fldQSODate);
    dateRow->addStretch(1);
    // Writes to this date also reach keepRawDateInStep, which derives QsoDateRaw from it.
    bind(fldQSODate, ContactField::QsoDate);
    right->addLayout(dateRow);
    columns->addLayout(right, 1);
}

// The Other tab holds two top-aligned form columns with a stretch on their right.
void TfmEdit::buildOtherTab(QWidget *page)
{
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(8, 8, 8, 8);
    columns->setSpacing(24);
    QFormLayout *form = nullptr;
    // The lambda captures form by reference, so each call adds to whichever form is current; form
    // must be assigned before the first call.
    const auto edit = [&](DBEdit *&member, const char *name, const char *label, const char *field, int width) {
        member = named<DBEdit>(page, name);
        member->setFixedWidth(chars(member, width));
        form->addRow(QLatin1String(label), member);
        bind(member, QLatin1String(field));
    };
    form = new QFormLayout;
    form->setVerticalSpacing(6);
    edit(wwDBEdit23, "wwDBEdit23", "Age:", "Age", 5);
    edit(wwDBEdit24, "wwDBEdit24", "ARRL Section:", "Arrl_sect", 16);
    edit(wwDBEdit26, "wwDBEdit26", "IOTA:", "Iota", 11);
    edit(wwDBEdit27, "wwDBEdit27", "ITUZ:", "Ituz", 4);
    edit(wwDBEdit28, "wwDBEdit28", "Operator:", "Operator", 13);
    edit(wwDBEdit33, "wwDBEdit33", "Prop Mode:", "Prop_mode", 11);
    edit(wwDBEdit35, "wwDBEdit35", "RX Power:", "Rx_pwr", 4);
    columns->addLayout(topAligned(form));
    form = new QFormLayout;
    form->setVerticalSpacing(6);
    edit(wwDBEdit29, "wwDBEdit29", "SAT Mode:", "Sat_mode", 11);
    edit(wwDBEdit30, "wwDBEdit30", "SAT Name:", "Sat_name", 30);
    edit(wwDBEdit31, "wwDBEdit31", "SRX:", "Srx", 7);
    edit(wwDBEdit32, "wwDBEdit32", "State:", "State", 3);
    edit(wwDBEdit34, "wwDBEdit34", "STX:", "Stx", 7);
    edit(wwDBEdit36, "wwDBEdit36", "Ten Ten:", "Ten_ten", 7);
    edit(wwDBEdit37, "wwDBEdit37", "TX Power:", "Tx_pwr", 6);
    edit(wwDBEdit38, "wwDBEdit38", "VE Prov:", "Ve_prov", 3);
    columns->addLayout(topAligned(form));
    columns->addStretch(1);
}

void TfmEdit::keepRawDateInStep()
{
    // The date-range marking compares QSO_date_Raw, so it must follow every date the
    // editor stores, as the import keeps it.
    Table &t = tables().tbContacts;
    // Outside an edit or insert there is no pending record to change, and a closed table has no
    // fields to read.
    if (!t.isOpen() || (t.state() != Table::State::Edit && t.state() != Table::State::Insert))
        return;
    const Field date = t.fieldByName(ContactField::QsoDate);
    // A null date gives an empty raw value; any other date becomes eight digits, year then month
    // then day.
    const QString raw = date.isNull() ? QString() : date.asDate().toString(QStringLiteral("yyyyMMdd"));
    Field rawField = t.fieldByName(ContactField::QsoDateRaw);
    // Writing only on a difference means a repeated call finds the values equal and writes
    // nothing.
    if (rawField.asString() != raw)
        rawField.setAsString(raw);
}

void TfmEdit::FormShow()
{
    // The Band and Mode choices as the main window last read them from their files.
    const std::pair<DBComboBox *, const QStringList *> lists[] = {{fldBand, &settings().bandList}, {fldMode, &settings().modeList}};
    // Each box is rebuilt only when its items differ from the stored list, so an unchanged list is
    // left alone.
    for (const auto &[box, entries] : lists) {
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        // Comparison is exact and in order: a reordered list or a change of case also triggers a
        // rebuild.
        if (shown != *entries) {
            box->clear();
            box->addItems(*entries);
        }
    }
    // The lookup is offered once a callbook user is known, and stays offered.
    if (!settings().lnUserid.isEmpty())
        btnGetQrz->setVisible(true);
}

void TfmEdit::wwDBNavigator1ButtonClick(DBNavigator::Button button)
{
    // Other buttons take no action in this handler.
    if (button == DBNavigator::Close)
        close();
}

void TfmEdit::btnGetQrzClick()
{
    // Runs the main window's lookup window modally; it must have been created through
    // createWindows first.
    fmMain().fmGetQRZ->exec();
}

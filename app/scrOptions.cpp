/*
 * Edits the station's own record in the Options table through data-aware fields bound to
 * dsOptions, along with the QRZ.com credentials and the four field colours kept in the shared
 * settings. Activation puts the Options record into edit, or appends one to an empty table, and
 * shows the colour samples; showing loads the credentials. Every close goes through done, which
 * writes the credentials and colours to the program settings file and the shared settings and then
 * posts the record. The colour buttons store their choice as text in the shared settings at once
 * and repaint the samples.
 */
#include "app/scrOptions.h"

#include "app/FocusColouring.h"
#include "app/Prompts.h"
#include "app/ProgramTables.h"
#include "app/SharedSettings.h"
#include "storage/ColorText.h"
#include "storage/ProgramSettings.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/FieldColours.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfmOptions::TfmOptions(TfmMain &main) : TfmForm(main, QStringLiteral("Options"))
{
    resize(440, 520);
    // Focus colouring for the nine entry fields registered at the end of the constructor; it is
    // given the prompts and the shared settings.
    m_colouring = new FocusColouring(prompts(), settings(), this);
    auto *layout = new QVBoxLayout(this);

    auto *station = new QFormLayout;
    // Creates a named data-aware edit bound to the given Options field and adds it as a labelled
    // row. The member is set through the reference, so the field can be used on the very next
    // line.
    const auto edit = [&](DBEdit *&member, const char *name, const char *label, const char *field) {
        member = named<DBEdit>(this, name);
        member->setDataField(QLatin1String(field));
        member->setDataSource(tables().dsOptions);
        station->addRow(QLatin1String(label), member);
    };
    edit(fldCall, "fldCall", "Call:", "Call");
    fldCall->setMaximumWidth(140);
    edit(fldName, "fldName", "Name:", "Name");
    fldAddress = named<DBMemo>(this, "fldAddress");
    fldAddress->setDataField(QStringLiteral("Address"));
    fldAddress->setDataSource(tables().dsOptions);
    fldAddress->setFixedHeight(80);
    station->addRow(QStringLiteral("Address:"), fldAddress);
    fldDateFormat = named<DBComboBox>(this, "fldDateFormat");
    fldDateFormat->addItems({QStringLiteral("m/d/y"), QStringLiteral("d/m/y"), QStringLiteral("mm/dd/yy"),
                             QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yy"), QStringLiteral("dd/mm/yyyy"),
                             QStringLiteral("dd-mmm-yy"), QStringLiteral("dd-mmm-yyyy"), QStringLiteral("yy/mm/dd"),
                             QStringLiteral("yyyy/mm/dd")});
    fldDateFormat->setDataField(QStringLiteral("DateFormat"));
    fldDateFormat->setDataSource(tables().dsOptions);
    fldDateFormat->setMaximumWidth(160);
    station->addRow(QStringLiteral("Date Format"), fldDateFormat);
    edit(fldGrid, "fldGrid", "Grid Square:", "Grid");
    edit(fldITUZone, "fldITUZone", "ITU Zone:", "ITUZone");
    edit(fldCQZone, "fldCQZone", "CQ Zone:", "CQZone");
    for (DBEdit *e : {fldGrid, fldITUZone, fldCQZone})
        e->setMaximumWidth(140);
    layout->addLayout(station);

    auto *qrz = named<QGroupBox>(this, "grpQRZ");
    qrz->setTitle(QStringLiteral(" QRZ.com "));
    auto *qrzForm = new QFormLayout(qrz);
    lnUserID = named<QLineEdit>(qrz, "lnUserID");
    lnPassword = named<QLineEdit>(qrz, "lnPassword");
    lnPassword->setEchoMode(QLineEdit::Password);
    qrzForm->addRow(QStringLiteral("User ID:"), lnUserID);
    qrzForm->addRow(QStringLiteral("Password:"), lnPassword);
    layout->addWidget(qrz);

    auto *look = named<QGroupBox>(this, "grpLookFeel");
    look->setTitle(QStringLiteral("Look and Feel"));
    auto *grid = new QGridLayout(look);
    // Each button's click runs its member-function handler under guard. autoDefault is off so a
    // focused colour button never takes Enter away from OK.
    const auto button = [&](QPushButton *&member, const char *name, const char *caption, void (TfmOptions::*handler)()) {
        member = named<QPushButton>(look, name);
        member->setText(QLatin1String(caption));
        member->setAutoDefault(false);
        connect(member, &QPushButton::clicked, this, [this, handler] { guard([&] { (this->*handler)(); }); });
    };
    // Samples only display colours: they are read-only and take no focus, so tabbing skips them.
    const auto sample = [&](QLineEdit *&member, const char *name, const char *text) {
        member = named<QLineEdit>(look, name);
        member->setText(QLatin1String(text));
        member->setReadOnly(true);
        member->setFocusPolicy(Qt::NoFocus);
    };
    button(btnHighLightColor, "btnHighLightColor", "H", &TfmOptions::btnHighLightColorClick);
    sample(edHighlightColor, "edHighlightColor", "Highlighted Color");
    button(btnHighLightFont, "btnHighLightFont", "Font", &TfmOptions::btnHighLightFontClick);
    button(btnNormalColor, "btnNormalColor", "N", &TfmOptions::btnNormalColorClick);
    sample(edNormalColor, "edNormalColor", "Normal Color");
    button(btnNormalont, "btnNormalont", "Font", &TfmOptions::btnNormalontClick);
    for (QPushButton *b : {btnHighLightColor, btnNormalColor})
        b->setFixedWidth(32);
    grid->addWidget(btnHighLightColor, 0, 0);
    grid->addWidget(edHighlightColor, 0, 1);
    grid->addWidget(btnHighLightFont, 0, 2);
    grid->addWidget(btnNormalColor, 1, 0);
    grid->addWidget(edNormalColor, 1, 1);
    grid->addWidget(btnNormalont, 1, 2);
    layout->addWidget(look);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = named<QPushButton>(this, "BitBtn1");
    BitBtn1->setText(QStringLiteral("OK"));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    // OK is the default button, so Enter in any field accepts, which closes through done and
    // saves.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);

    const QList<QWidget *> order{fldCall, fldName, fldAddress, fldDateFormat, fldGrid, fldITUZone, fldCQZone, lnUserID,
                                 lnPassword, btnHighLightColor, btnHighLightFont, btnNormalColor, btnNormalont, BitBtn1};
    // Chains each widget to the next: Call, Name, Address, date format, grid, zones, the
    // credentials, the four colour buttons, then OK.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Only the nine entry fields get focus colouring; the buttons do not.
    for (QWidget *w : {static_cast<QWidget *>(fldCall), static_cast<QWidget *>(fldName), static_cast<QWidget *>(fldAddress),
                       static_cast<QWidget *>(fldDateFormat), static_cast<QWidget *>(fldGrid), static_cast<QWidget *>(fldITUZone),
                       static_cast<QWidget *>(fldCQZone), static_cast<QWidget *>(lnUserID), static_cast<QWidget *>(lnPassword)})
        m_colouring->add(w);
}

void TfmOptions::showSamples()
{
    const SharedSettings &s = settings();
    // Each sample shows its background colour with its font colour, both parsed from the text kept
    // in the shared settings.
    FieldColours::apply(edHighlightColor, FieldColours::fromText(s.lnHighColor), FieldColours::fromText(s.lnHighFontColor));
    FieldColours::apply(edNormalColor, FieldColours::fromText(s.lnNormalColor), FieldColours::fromText(s.lnNormalFontColor));
}

void TfmOptions::FormShow()
{
    // Reloaded from the shared settings on every show.
    lnUserID->setText(settings().lnUserid);
    lnPassword->setText(settings().lnPassword);
}

void TfmOptions::FormActivate()
{
    showSamples();
    Table &options = tables().tbOptions;
    if (options.state() == Table::State::Edit || options.state() == Table::State::Insert)
        return; // activated again while open (after a message box): the record stays as it is
    // An empty table gets a new record to fill in; otherwise the current record is edited.
    // FormCloseQuery's post stores either one.
    if (options.isEmpty())
        options.append();
    else
        options.edit();
}

bool TfmOptions::chooseColour(QString &holder)
{
    // The dialog starts from the last colour picked here, 0 before any. A cancel returns false and
    // leaves holder and the samples unchanged.
    quint32 colour = m_lastColour;
    if (!prompts().chooseColor(this, colour))
        return false;
    m_lastColour = colour;
    // Stored at once in the shared settings, before the window closes; the program settings file
    // gets it only in FormCloseQuery.
    holder = ColorText::toText(colour);
    showSamples();
    return true;
}

// The return value is not needed: a cancelled choice changes nothing.
void TfmOptions::btnHighLightColorClick() { chooseColour(settings().lnHighColor); }
void TfmOptions::btnHighLightFontClick() { chooseColour(settings().lnHighFontColor); }
void TfmOptions::btnNormalColorClick() { chooseColour(settings().lnNormalColor); }
void TfmOptions::btnNormalontClick() { chooseColour(settings().lnNormalFontColor); }

bool TfmOptions::FormCloseQuery()
{
    SharedSettings &s = settings();
    // The settings file is written first, so credentials and colours reach it even if posting the
    // record then throws.
    const ProgramSettings ini(programFolder());
    ini.setQrz({lnUserID->text(), lnPassword->text()});
    ini.setColours(s.colours());
    s.lnUserid = lnUserID->text();
    s.lnPassword = lnPassword->text();
    // If this throws, the true below is never reached and done sees no save.
    tables().tbOptions.post();
    return true;
}

void TfmOptions::done(int result)
{
    // Every way of closing saves; a save that fails keeps the window open.
    bool saved = false;
    // accept, reject and the close box all end in done, so each runs this save. An exception is
    // reported by guard and leaves saved false.
    guard([&] { saved = FormCloseQuery(); });
    if (saved)
        TfmForm::done(result);
}

#include "qsl/scrMarkContacts.h"

#include "qsl/QslMarking.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

DatePicker::DatePicker(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setMinimumDate(emptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    clear();
}

QDateTime DatePicker::dateTimeFromText(const QString &text) const
{
    // A year typed with two digits falls in 1950 to 2049.
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() == 3 && parts[0].size() == 2) {
        bool ok = false;
        const int yy = parts[0].toInt(&ok);
        if (ok) {
            const QDate d(yy < 50 ? 2000 + yy : 1900 + yy, parts[1].toInt(), parts[2].toInt());
            if (d.isValid())
                return QDateTime(d, QTime());
        }
    }
    return QDateEdit::dateTimeFromText(text);
}

TfmMarkContacts::TfmMarkContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Mark Contacts"))
{
    resize(332, 259);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edStartDate = new DatePicker(this);
    edStartDate->setObjectName(QStringLiteral("edStartDate"));
    edEndDate = new DatePicker(this);
    edEndDate->setObjectName(QStringLiteral("edEndDate"));
    form->addRow(QStringLiteral("Starting Date:"), edStartDate);
    form->addRow(QStringLiteral("Ending Date:"), edEndDate);
    layout->addLayout(form);
    auto button = [this, layout](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        layout->addWidget(b);
        return b;
    };
    btnMarkAll = button("btnMarkAll", QStringLiteral("Mark All Contacts"));
    btnMarkDate = button("btnMarkDate", QStringLiteral("Mark Date Range"));
    BitBtn2 = button("BitBtn2", QStringLiteral("Close"));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(edStartDate, &QDateEdit::dateChanged, this, [this] { guard([this] { edStartDateChange(); }); });
    connect(edEndDate, &QDateEdit::dateChanged, this, [this] { guard([this] { edEndDateChange(); }); });
    connect(btnMarkAll, &QPushButton::clicked, this, [this] { guard([this] { btnMarkAllClick(); }); });
    connect(btnMarkDate, &QPushButton::clicked, this, [this] { guard([this] { btnMarkDateClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

void TfmMarkContacts::FormActivate()
{
    edStartDate->clear();
    edEndDate->clear();
    btnMarkDate->setEnabled(false);
}

// Picking a date enables the range; emptying the picker again does not disable it.
void TfmMarkContacts::edStartDateChange()
{
    if (!edStartDate->isEmpty())
        btnMarkDate->setEnabled(true);
}

void TfmMarkContacts::edEndDateChange()
{
    if (!edEndDate->isEmpty())
        btnMarkDate->setEnabled(true);
}

void TfmMarkContacts::btnMarkAllClick() { QslMarking::markAll(fmMain().tbContacts); }

void TfmMarkContacts::btnMarkDateClick()
{
    QslMarking::markDateRange(fmMain().tbContacts, edStartDate->pickedDate(), edEndDate->pickedDate());
}

void TfmMarkContacts::BitBtn2Click() { close(); }

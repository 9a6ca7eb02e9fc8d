/*
 * Builds the Mark Contacts window and the date picker it uses. DatePicker keeps a typed or picked
 * date in m_date, shows it as yyyy-MM-dd and emits dateChanged only when the date differs. Keys in
 * its text box step the date, open the calendar, or accept the text and signal Enter. The window's
 * two pickers enable the range button, and its buttons hand the contact table and the picked dates
 * to QslMarking.
 */
#include "qsl/scrMarkContacts.h"

#include "qsl/QslMarking.h"

#include <QCalendarWidget>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

DatePicker::DatePicker(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    layout->addWidget(m_edit);
    m_button = new QToolButton(this);
    m_button->setArrowType(Qt::DownArrow);
    // Keeps keyboard focus in the text box when the arrow is clicked.
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    // The calendar sits in a menu through a QWidgetAction, so it pops up and closes like a menu.
    m_popup = new QMenu(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setGridVisible(true);
    auto *holder = new QWidgetAction(m_popup);
    holder->setDefaultWidget(m_calendar);
    m_popup->addAction(holder);

    connect(m_edit, &QLineEdit::editingFinished, this, &DatePicker::takeText);
    connect(m_button, &QToolButton::clicked, this, &DatePicker::showCalendar);
    // Connected to both clicked and activated, so a click or Enter in the calendar sets the date
    // and returns focus to the text box.
    const auto pick = [this](QDate date) {
        m_popup->close();
        setDate(date);
        m_edit->setFocus(Qt::PopupFocusReason);
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, pick);
    connect(m_calendar, &QCalendarWidget::activated, this, pick);
}

// Takes year-month-day with hyphens: "24-3-5" gives 5 March 2024 and "75-1-2" gives 2 January
// 1975; a year of three digits, more than four digits, or with a sign gives an invalid date.
QDate DatePicker::parse(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    // A leading minus makes four parts or an empty first part, and either is refused.
    if (parts.size() != 3 || parts[0].isEmpty())
        return {};
    bool okYear = false, okMonth = false, okDay = false;
    int year = parts[0].toInt(&okYear);
    const int month = parts[1].toInt(&okMonth);
    const int day = parts[2].toInt(&okDay);
    if (!okYear || !okMonth || !okDay || parts[0].size() == 3 || parts[0].size() > 4 || parts[0].startsWith(QLatin1Char('+')))
        return {};
    // Years 0 to 49 go to 2000-2049 and 50 to 99 go to 1950-1999.
    if (parts[0].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    // A month or day out of range, such as 13, yields an invalid QDate, which takeText then
    // rejects.
    return QDate(year, month, day);
}

void DatePicker::setDate(const QDate &date)
{
    // Every invalid date is stored as the null date, so the change test treats them as equal.
    const QDate next = date.isValid() ? date : QDate();
    const bool changed = next != m_date;
    m_date = next;
    showDate();
    if (changed)
        Q_EMIT dateChanged(m_date);
}

void DatePicker::showDate()
{
    m_edit->setText(m_date.isValid() ? m_date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

// An empty box clears the date, while text that will not parse leaves the date as it was.
void DatePicker::takeText()
{
    const QString text = m_edit->text().trimmed();
    if (text.isEmpty()) {
        setDate(QDate());
        return;
    }
    const QDate typed = parse(text);
    if (typed.isValid())
        setDate(typed);
    else
        showDate(); // a text that is no date gives way to the date in force
}

void DatePicker::showCalendar()
{
    const QDate at = m_date.isValid() ? m_date : QDate::currentDate();
    m_calendar->setSelectedDate(at);
    m_calendar->setCurrentPage(at.year(), at.month());
    // Opens the calendar at the widget's bottom-left corner.
    m_popup->popup(mapToGlobal(QPoint(0, height())));
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool DatePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Taken here, so the window never sees it.
            takeText();
            Q_EMIT enterPressed();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier) {
                showCalendar();
                return true;
            }
            takeText();
            // The typed text is taken first, so the step starts from it: Up on 2024-03-05 gives
            // 2024-03-06; with no date, the step gives today.
            setDate(m_date.isValid() ? m_date.addDays(key->key() == Qt::Key_Up ? 1 : -1) : QDate::currentDate());
            return true;
        case Qt::Key_F4:
            showCalendar();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

TfmMarkContacts::TfmMarkContacts(TfmMain &main) : TfmForm(main, QStringLiteral("Mark Contacts"))
{
    // After the fixed size is set, the window is centred on the primary screen's available area.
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

    connect(edStartDate, &DatePicker::dateChanged, this, [this] { guard([this] { edStartDateChange(); }); });
    connect(edEndDate, &DatePicker::dateChanged, this, [this] { guard([this] { edEndDateChange(); }); });
    // Enter in the start box moves on to the end box; in the end box it runs the range.
    connect(edStartDate, &DatePicker::enterPressed, this, [this] { edEndDate->setFocus(Qt::TabFocusReason); });
    connect(edEndDate, &DatePicker::enterPressed, this, [this] {
        if (btnMarkDate->isEnabled())
            btnMarkDate->click();
    });
    connect(btnMarkAll, &QPushButton::clicked, this, [this] { guard([this] { btnMarkAllClick(); }); });
    connect(btnMarkDate, &QPushButton::clicked, this, [this] { guard([this] { btnMarkDateClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

// Each activation starts from empty pickers with the range button off, until a date is picked.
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
    // The picked dates pass straight to markDateRange, which opens any side whose date is invalid
    // or blank.
    QslMarking::markDateRange(fmMain().tbContacts, edStartDate->pickedDate(), edEndDate->pickedDate());
}

void TfmMarkContacts::BitBtn2Click() { close(); }

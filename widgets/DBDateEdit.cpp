/*
 * Provides a line edit bound through a FieldLink to a date field, with a drop-down button and a
 * popup calendar. Typed text goes to the link's typeDate and is only settled by store, which runs
 * when the box loses focus or Return is pressed. A day picked in the calendar is written straight
 * to the field. The link calls show whenever the record or field changes, and show redraws the
 * text in displayFormat.
 */
#include "widgets/DBDateEdit.h"

#include "widgets/DateText.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>

DBDateEdit::DBDateEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link = new FieldLink(this, [this] { show(); });
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("dropDown"));
    m_button->setArrowType(Qt::DownArrow);
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setToolTip(QStringLiteral("Pick a date"));
    connect(m_button, &QToolButton::clicked, this, &DBDateEdit::showCalendar);
    // The right margin keeps the text clear of the 18-pixel button that resizeEvent places at the
    // right edge.
    setTextMargins(0, 0, 20, 0);

    m_calendar = new QCalendarWidget(this);
    // As a popup the calendar closes when the user clicks outside it.
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    m_calendar->hide();
    connect(m_calendar, &QCalendarWidget::clicked, this, &DBDateEdit::pick);
    connect(m_calendar, &QCalendarWidget::activated, this, &DBDateEdit::pick);

    connect(this, &QLineEdit::textEdited, this, &DBDateEdit::typed);
}

// With no table the box is read-only and the button disabled. An invalid or null field shows an
// empty box, and setText is skipped when the text is already right, so the cursor stays put.
void DBDateEdit::show()
{
    m_link->forgetTypedDate();
    const bool active = m_link->table() != nullptr;
    setReadOnly(!active);
    m_button->setEnabled(active);
    const Field f = m_link->field();
    const QString value = f.isValid() && !f.isNull() ? f.asDate().toString(displayFormat()) : QString();
    if (text() != value)
        setText(value);
}

void DBDateEdit::typed(const QString &text)
{
    m_link->typeDate(text, displayFormat());
}

void DBDateEdit::store()
{
    m_link->settleTypedDate(text());
    // show runs after settleTypedDate so the box shows the stored value in displayFormat.
    show(); // a typed date in its usual form again
}

void DBDateEdit::pick(const QDate &date)
{
    m_calendar->hide();
    // The picked day replaces any typed text held by the link, so a later store does not settle
    // that text over it.
    m_link->forgetTypedDate();
    m_link->write([&](Field &field) { field.setAsDate(date); });
    show();
    // Gives focus back to the box once the popup has closed.
    setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::showCalendar()
{
    if (!m_link->table())
        return;
    // Text that does not parse opens the calendar on today.
    const QDate shown = DateText::parse(text(), displayFormat());
    m_calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    m_calendar->adjustSize();
    // Drops the calendar from the bottom-left corner of the box.
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DBDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    store();
}

void DBDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter store the date and are not passed to QLineEdit; Alt+Down opens the
    // calendar, as the button does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        store();
        return;
    }
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DBDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const int w = 18;
    m_button->setGeometry(width() - w - 1, 1, w, height() - 2);
}

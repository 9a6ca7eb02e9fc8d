/*
 * Watches each added field through an event filter and turns focus events into colour changes.
 * Entering applies the main window's highlight colours; leaving applies the normal colours, or a
 * fixed window colour with black text for fields added with a plain exit. m_entered records which
 * fields count as entered, so a switch to another window does not recolour them. Each colour
 * change runs under the main window's guard.
 */
#include "app/FocusColouring.h"

#include "app/scrMain.h"
#include "widgets/FieldColours.h"

#include <QFocusEvent>
#include <QWidget>

FocusColouring::FocusColouring(TfmMain &main, QObject *parent) : QObject(parent), m_main(main) {}

void FocusColouring::add(QWidget *field)
{
    field->installEventFilter(this);
}

void FocusColouring::addWithPlainExit(QWidget *field)
{
    add(field);
    m_plainExit.insert(field);
}

bool FocusColouring::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Another window coming to the front (a message box, a popup) does not leave the
        // field, and coming back does not enter it again; the window's first field
        // entered as the window opens is entered.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool windowChange = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        auto *field = static_cast<QWidget *>(watched);
        // A focus-in on a field already in m_entered, as when returning from a message box, is
        // ignored, so the highlight is applied once per entry.
        if (event->type() == QEvent::FocusIn && !m_entered.contains(field)) {
            m_entered.insert(field);
            m_main.guard([&] { entered(field); });
        } else if (event->type() == QEvent::FocusOut && !windowChange) {
            m_entered.remove(field);
            m_main.guard([&] { left(field); });
        }
    }
    // The event is never consumed, so the field still gets its own focus event.
    return QObject::eventFilter(watched, event);
}

void FocusColouring::entered(QWidget *field)
{
    const QColor background = FieldColours::fromText(m_main.lnHighColor);
    const QColor text = FieldColours::fromText(m_main.lnHighFontColor);
    FieldColours::apply(field, background, text);
}

void FocusColouring::left(QWidget *field)
{
    if (m_plainExit.contains(field)) {
        FieldColours::apply(field, FieldColours::fromValue(0x80000005), Qt::black);
        return;
    }
    const QColor background = FieldColours::fromText(m_main.lnNormalColor);
    const QColor text = FieldColours::fromText(m_main.lnNormalFontColor);
    FieldColours::apply(field, background, text);
}

/*
 * Turns a colour value or colour text into a QColor, and reads and sets a field's background and
 * text colour. fromValue either unpacks red, green and blue from the value or, for a system
 * colour, takes a colour from the application palette. apply sets the palette's Base and Text
 * roles, and background and text read back those same two roles, so they return what apply set.
 */
#include "widgets/FieldColours.h"

#include "storage/ColorText.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace FieldColours {

QColor fromValue(quint32 value)
{
    if (!ColorText::isSystemColor(value))
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    const QPalette p = QApplication::palette();
    // For a system colour, only the low byte picks the palette role; any code not listed gets the
    // button colour.
    switch (value & 0xFF) {
    case 0x01: return p.color(QPalette::Dark);           // desktop
    case 0x02: return p.color(QPalette::Highlight);      // active caption
    case 0x03: return p.color(QPalette::Mid);            // inactive caption
    case 0x04: return p.color(QPalette::Window);         // menu
    case 0x05: return p.color(QPalette::Base);           // window
    case 0x06: return p.color(QPalette::Shadow);         // window frame
    case 0x07: return p.color(QPalette::WindowText);     // menu text
    case 0x08: return p.color(QPalette::Text);           // window text
    case 0x09: return p.color(QPalette::HighlightedText);// caption text
    case 0x0D: return p.color(QPalette::Highlight);
    case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Button);
    case 0x10: return p.color(QPalette::Dark);
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x14: return p.color(QPalette::Light);
    case 0x15: return p.color(QPalette::Shadow);
    case 0x16: return p.color(QPalette::Midlight);
    case 0x17: return p.color(QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::ToolTipBase);
    default: return p.color(QPalette::Button);
    }
}

QColor fromText(const QString &text)
{
    return fromValue(ColorText::fromText(text));
}

void apply(QWidget *field, const QColor &background, const QColor &text)
{
    // The field's own palette is copied and changed, so its other roles stay as they were.
    QPalette p = field->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, text);
    field->setPalette(p);
}

QColor background(const QWidget *field)
{
    return field->palette().color(QPalette::Base);
}

QColor text(const QWidget *field)
{
    return field->palette().color(QPalette::Text);
}

} // namespace FieldColours

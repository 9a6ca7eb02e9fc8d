/*
 * Provides a line edit bound through a FieldLink to one field. Non-date text is written on every
 * edit, while a date field holds the typed text in the link until Return or leaving the box
 * settles it. show runs on every link change and redraws the stored value, with dates in
 * DateText::shortFormat.
 */
#include "widgets/DBEdit.h"

#include "widgets/DateText.h"

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link = new FieldLink(this, [this] { show(); });
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
    connect(this, &QLineEdit::returnPressed, this, &DBEdit::storeDate);
}

void DBEdit::show()
{
    m_link->forgetTypedDate();
    const Field f = m_link->field();
    setReadOnly(!m_link->table());
    QString value;
    if (f.isValid()) {
        // A field width of zero or less means no limit beyond QLineEdit's largest length, 32767;
        // an invalid field leaves the box empty.
        setMaxLength(f.width() > 0 ? f.width() : 32767);
        if (f.type() == FieldType::Date)
            value = f.isNull() ? QString() : f.asDate().toString(DateText::shortFormat());
        else
            value = f.asString();
    }
    if (text() != value)
        setText(value);
}

void DBEdit::typed(const QString &text)
{
    const Field f = m_link->field();
    // Date fields are not written per keystroke, because a half-typed date is not yet a date.
    if (f.isValid() && f.type() == FieldType::Date) {
        m_link->typeDate(text, DateText::shortFormat());
        return;
    }
    m_link->write([&](Field &field) { field.setAsString(text); });
}

// Runs for Return and on focus loss for every field type; show then puts a settled date back in
// its usual form.
void DBEdit::storeDate()
{
    m_link->settleTypedDate(text());
    show(); // a typed date in its usual form again
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    storeDate();
}

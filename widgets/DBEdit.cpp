#include "widgets/DBEdit.h"

#include "storage/StoreError.h"
#include "widgets/DateText.h"

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent)
{
    m_link = new FieldLink(this, [this] { show(); });
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
    connect(this, &QLineEdit::returnPressed, this, &DBEdit::storeDate);
}

void DBEdit::show()
{
    m_dateTyped = false;
    const Field f = m_link->field();
    setReadOnly(!m_link->table());
    QString value;
    if (f.isValid()) {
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
    if (f.isValid() && f.type() == FieldType::Date) {
        // A half-typed date is no date yet: the record goes into editing now, the value
        // is stored when the box is left.
        m_dateTyped = true;
        m_link->write([](Field &) {});
        return;
    }
    m_link->write([&](Field &field) { field.setAsString(text); });
}

void DBEdit::storeDate()
{
    if (!m_dateTyped)
        return;
    m_dateTyped = false;
    const QString t = text().trimmed();
    const QDate d = DateText::parse(t, DateText::shortFormat());
    if (!t.isEmpty() && !d.isValid()) {
        if (m_link->dataSource())
            m_link->dataSource()->reportError(QStringLiteral("'%1' is not a valid date").arg(t));
        show();
        return;
    }
    m_link->write([&](Field &field) { field.setAsDate(d); });
    show();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    storeDate();
}

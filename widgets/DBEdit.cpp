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
    m_before = QString();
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
        // Each complete date is stored as it is typed; a text that names no date waits
        // for the box to be left.
        const QString t = text.trimmed();
        const QDate d = DateText::parse(t, DateText::shortFormat());
        if (m_before.isNull())
            m_before = f.asString();
        m_dateTyped = !t.isEmpty() && !d.isValid();
        m_link->write([&](Field &field) {
            if (!m_dateTyped)
                field.setAsDate(d);
        });
        return;
    }
    m_link->write([&](Field &field) { field.setAsString(text); });
}

void DBEdit::storeDate()
{
    if (!m_dateTyped) {
        show(); // a typed date in its usual form again
        return;
    }
    m_dateTyped = false;
    // The field gets back the date it had before the typing.
    const QString before = m_before;
    m_link->write([&](Field &field) { field.setAsString(before); });
    if (m_link->dataSource())
        m_link->dataSource()->reportError(QStringLiteral("'%1' is not a valid date").arg(text().trimmed()));
    show();
}

void DBEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    storeDate();
}

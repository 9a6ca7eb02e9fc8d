/*
 * Binds a box of several lines to a field through a FieldLink: show loads the field's text
 * whenever the link reports a change, and each edit writes the whole text back with CR LF line
 * ends.
 */
#include "widgets/DBMemo.h"

namespace {
QString toEditor(QString text)
{
    // CR LF must be replaced before a lone CR, or "a\r\nb" would become "a\n\nb".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
} // namespace

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    m_link = new FieldLink(this, [this] { show(); });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::changed);
}

void DBMemo::show()
{
    setReadOnly(!m_link->table());
    const QString value = toEditor(m_link->text());
    if (toPlainText() == value)
        return;
    // m_showing stops changed from writing back the text that was just loaded.
    m_showing = true;
    setPlainText(value);
    m_showing = false;
}

void DBMemo::changed()
{
    if (m_showing)
        return;
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    m_link->write([&](Field &field) { field.setAsString(text); });
}

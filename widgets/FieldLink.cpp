/*
 * Binds a control to a field of a data source. A reset, move or state change of the source calls
 * the control's show callback; a changed row does so only when it is the current row. write puts
 * the record into editing and sets a flag so that refreshes caused by the write are skipped, and
 * the user's text stays. For dates, typeDate stores each valid date at once and holds back text
 * that names none, while remembering the field's earlier text. settleTypedDate then restores that
 * text and reports an error.
 */
#include "widgets/FieldLink.h"

#include "widgets/DateText.h"

#include "storage/StoreError.h"

FieldLink::FieldLink(QObject *parent, std::function<void()> show) : QObject(parent), m_show(std::move(show)) {}

void FieldLink::setDataSource(DataSource *source)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    // The old source's connections are dropped, so it no longer calls show.
    m_connections.clear();
    m_source = source;
    connectSource();
    // The control shows the new source's value at once.
    refresh();
}

void FieldLink::setFieldName(const QString &name)
{
    m_fieldName = name;
    refresh();
}

void FieldLink::connectSource()
{
    if (!m_source)
        return;
    m_connections << connect(m_source, &DataSource::layoutReset, this, &FieldLink::refresh)
                  << connect(m_source, &DataSource::currentChanged, this, &FieldLink::refresh)
                  << connect(m_source, &DataSource::stateChanged, this, &FieldLink::refresh)
                  << connect(m_source, &DataSource::rowChanged, this, [this](int row) {
                         // table() is null while the source is inactive, so a row change is
                         // ignored then, as well as for any row other than the current one.
                         if (Table *t = table(); t && row == t->currentRow())
                             refresh();
                     });
}

void FieldLink::refresh()
{
    if (!m_writing && m_show)
        m_show();
}

Table *FieldLink::table() const
{
    return m_source && m_source->isActive() ? m_source->table() : nullptr;
}

Field FieldLink::field() const
{
    Table *t = table();
    return t && !m_fieldName.isEmpty() ? t->findField(m_fieldName) : Field();
}

QString FieldLink::text() const
{
    const Field f = field();
    return f.isValid() ? f.asString() : QString();
}

bool FieldLink::write(const std::function<void(Field &)> &set)
{
    Table *t = table();
    if (!t)
        return false;
    m_writing = true;
    try {
        // A record already being edited or inserted is written into as it is.
        if (t->state() != Table::State::Edit && t->state() != Table::State::Insert)
            t->edit();
        Field f = t->fieldByName(m_fieldName);
        set(f);
    } catch (const KestriloError &e) {
        // The flag is cleared before refresh, so show runs and the control shows the stored value
        // again in place of the refused one.
        m_writing = false;
        m_source->reportError(e.message());
        refresh();
        return false;
    }
    m_writing = false;
    Q_EMIT written();
    return true;
}

void FieldLink::typeDate(const QString &text, const QString &format)
{
    const QString t = text.trimmed();
    const QDate d = DateText::parse(t, format);
    // The value from before the typing is taken only on the first keystroke, and is kept until
    // forgetTypedDate.
    if (m_before.isNull())
        m_before = this->text();
    // Text with no date is held back, so the write below only puts the record into editing. For
    // example, "12.0" in "dd.MM.yyyy" is held back, while "12.03.2024" is stored. Empty text is
    // passed on as an invalid date.
    m_dateTyped = !t.isEmpty() && !d.isValid();
    write([&](Field &field) {
        if (!m_dateTyped)
            field.setAsDate(d);
    });
}

void FieldLink::settleTypedDate(const QString &text)
{
    if (!m_dateTyped)
        return;
    m_dateTyped = false;
    const QString before = m_before;
    write([&](Field &field) { field.setAsString(before); });
    // The error is reported after the field has its earlier value back.
    if (m_source)
        m_source->reportError(QStringLiteral("'%1' is not a valid date").arg(text.trimmed()));
}

void FieldLink::forgetTypedDate()
{
    m_dateTyped = false;
    m_before = QString();
}

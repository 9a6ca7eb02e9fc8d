/*
 * Forwards a table's signals through this object, and only while the source is enabled and has a
 * table. Each change of table or of enabling drops the old connections, makes new ones, then emits
 * layoutReset and currentChanged so bound controls start over. currentChanged carries -1 for "no
 * current row" whenever the source is not active. If the table is destroyed, the source drops its
 * connections and reports an empty layout the same way.
 */
#include "widgets/DataSource.h"

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(Table *table, QObject *parent) : QObject(parent)
{
    setTable(table);
}

void DataSource::setTable(Table *table)
{
    // Setting the same table again returns early, so bound controls get no needless reset.
    if (table == m_table)
        return;
    disconnectTable();
    m_table = table;
    connectTable();
    Q_EMIT layoutReset();
    Q_EMIT currentChanged(isActive() ? m_table->currentRow() : -1);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    disconnectTable();
    m_enabled = enabled;
    connectTable();
    Q_EMIT layoutReset();
    Q_EMIT currentChanged(isActive() ? m_table->currentRow() : -1);
}

bool DataSource::isActive() const
{
    return m_enabled && m_table && m_table->isOpen();
}

void DataSource::reportError(const QString &message)
{
    Q_EMIT errorOccurred(message);
}

void DataSource::connectTable()
{
    // Nothing is connected while disabled, so a disabled source forwards no table signal at all.
    if (!m_table || !m_enabled)
        return;
    m_connections << connect(m_table, &Table::layoutReset, this, &DataSource::layoutReset)
                  << connect(m_table, &Table::rowChanged, this, &DataSource::rowChanged)
                  << connect(m_table, &Table::currentChanged, this, &DataSource::currentChanged)
                  << connect(m_table, &Table::stateChanged, this, &DataSource::stateChanged)
                  << connect(m_table, &QObject::destroyed, this, [this] {
                         // The table is going away, so its connections are dropped and controls
                         // are told there is no current row.
                         disconnectTable();
                         Q_EMIT layoutReset();
                         Q_EMIT currentChanged(-1);
                     });
}

void DataSource::disconnectTable()
{
    // Only the connections this source made are removed, because they were kept in the list.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
}

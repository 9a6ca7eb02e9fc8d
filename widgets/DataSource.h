#pragma once

#include "storage/Table.h"

#include <QObject>
#include <QPointer>

// Binds data-aware controls to a table, as a data source does: the controls follow the
// table through this object's signals, and show nothing while it is disabled or the
// table is closed.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(Table *table, QObject *parent = nullptr);

    Table *table() const { return m_table; }
    void setTable(Table *table);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // Enabled, with a table that is open: bound controls show its records.
    bool isActive() const;

    // Errors caught in a bound control's handler (a refused post, a move that had to post
    // first) go out through errorOccurred, for the general error reporting.
    void reportError(const QString &message);

Q_SIGNALS:
    void layoutReset();        // start over: rows, order, filter, table or enabling changed
    void rowChanged(int row);
    void currentChanged(int row);
    void stateChanged();
    void errorOccurred(const QString &message);

private:
    void connectTable();
    void disconnectTable();

    QPointer<Table> m_table;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};

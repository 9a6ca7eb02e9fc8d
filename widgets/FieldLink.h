#pragma once

#include "widgets/DataSource.h"

#include <QObject>
#include <QPointer>

#include <functional>

// What a data-aware control shares: the data source and field it is bound to, when to
// show the current record again, and writing a value, which puts the record into editing
// first (typing is enough; no Edit button is needed).
class FieldLink : public QObject
{
    Q_OBJECT

public:
    // show() is called whenever the control must show the field's value again.
    FieldLink(QObject *parent, std::function<void()> show);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    void setFieldName(const QString &name);
    const QString &fieldName() const { return m_fieldName; }

    // The bound table while the source is active, else null.
    Table *table() const;
    // The bound field of the current (or pending) record; invalid when there is none.
    Field field() const;
    // The field's value as text; "" when there is no field.
    QString text() const;
    // Sets the field through set(), putting the record into editing first. A refusal of
    // the store goes to the data source's error reporting; false then.
    bool write(const std::function<void(Field &)> &set);
    // True while this link writes: the control does not show the record again meanwhile,
    // so what the user is typing stays as it is.
    bool isWriting() const { return m_writing; }

Q_SIGNALS:
    // After a control stored a value into the pending record.
    void written();

private:
    void connectSource();
    void refresh();

    QPointer<DataSource> m_source;
    QString m_fieldName;
    std::function<void()> m_show;
    QList<QMetaObject::Connection> m_connections;
    bool m_writing = false;
};

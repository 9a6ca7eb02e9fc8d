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

    // A date typed into the control (in format): each complete date is stored as it is
    // typed, so a button that takes no focus stores it too; a text that names no date
    // waits for the control to be left.
    void typeDate(const QString &text, const QString &format);
    // The control is left (or Return pressed): a typed text that named no date is refused
    // with an error, the field getting back the date it had before the typing.
    void settleTypedDate(const QString &text);
    // The control shows the field anew: no typing is pending.
    void forgetTypedDate();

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
    bool m_dateTyped = false; // a typed text that names no date waits
    QString m_before;         // the field's value when the typing began; null when none
};

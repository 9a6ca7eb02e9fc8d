#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include <utility>

// One record handed to the renderer: field name -> text. Names match without regard to
// case, as the table store's field names do.
class Record
{
public:
    void set(const QString &name, const QString &value) { m_values.insert(name.toLower(), value); }
    QString value(const QString &name) const { return m_values.value(name.toLower()); }
    bool contains(const QString &name) const { return m_values.contains(name.toLower()); }
    bool isEmpty() const { return m_values.isEmpty(); }

private:
    QHash<QString, QString> m_values;
};

// The records of a run, read one at a time so that a long run needs no more memory than
// a short one.
class RecordSource
{
public:
    virtual ~RecordSource() = default;
    virtual int count() const = 0;
    virtual Record record(int index) const = 0;
};

class RecordList : public RecordSource
{
public:
    RecordList() = default;
    explicit RecordList(QVector<Record> records) : m_records(std::move(records)) {}
    void append(const Record &r) { m_records.append(r); }
    int count() const override { return int(m_records.size()); }
    Record record(int index) const override { return m_records.at(index); }

private:
    QVector<Record> m_records;
};

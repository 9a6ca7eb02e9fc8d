#pragma once

#include "storage/FieldDef.h"

#include <QHash>

class SqliteDb;

// A name quoted for the store's SQL.
QString quotedName(const QString &name);

// The layout of one open table as the program sees it: the fields seen (the declared
// ones, or all stored ones) with their stored columns, the stored indexes and the fields
// of the primary key. It also writes layouts: a new table, an added index.
class TableSchema
{
public:
    // Reads the table named `wanted` (without regard to case) in the file. Declared fields
    // must each be stored with the same type; without them every stored field is seen.
    void read(const SqliteDb &db, const QString &wanted, const FieldDefs &declared);
    void clear();

    const FieldDefs &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int i) const { return m_fields.at(i); }
    bool isDate(int i) const { return m_fields.at(i).type == FieldType::Date; }
    int indexOf(const QString &name) const { return m_fieldIndex.value(name.toLower(), -1); }
    bool isKeyField(int i) const { return m_keyFields.value(i); }

    const QString &storedName() const { return m_storedName; }
    QString table() const { return quotedName(m_storedName); }  // for SQL
    QString column(int i) const { return quotedName(m_storedColumns.at(i)); } // for SQL
    QStringList columns() const;                                  // for SQL, all seen fields

    const IndexDefs &indexes() const { return m_indexes; }
    const IndexDef *primaryKey() const;
    // The fields the index orders by ("" is the primary key, and an empty order when the
    // table has none). Throws when there is no such index or it orders by a field not seen.
    QVector<int> orderFields(const SqliteDb &db, const QString &indexName) const;

    // Creates the table with its indexes in a new, empty file.
    static void create(const SqliteDb &db, const QString &storedName, const FieldDefs &fields,
                       const IndexDefs &indexes);
    // Adds or replaces a non-unique index over fields seen.
    void addIndex(const SqliteDb &db, const QString &name, const QStringList &fields) const;

private:
    FieldDefs m_fields;
    QStringList m_storedColumns;      // stored column name of each seen field
    QHash<QString, int> m_fieldIndex; // lower-case name -> seen field
    QString m_storedName;
    IndexDefs m_indexes;              // primary key first
    QVector<bool> m_keyFields;        // fields of the primary key
};

#pragma once

#include "storage/FieldDef.h"
#include "storage/StoreError.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Table;
struct sqlite3;
struct sqlite3_stmt;

// A handle on one field of a table's current record. Cheap to copy; valid while the
// table stays open with the same layout.
class Field
{
public:
    Field() = default;
    Field(Table *table, int index) : m_table(table), m_index(index) {}

    bool isValid() const { return m_table != nullptr && m_index >= 0; }
    QString name() const;
    FieldType type() const;
    int width() const;          // declared width (text), 0 for date and memo
    int index() const { return m_index; }

    QString asString() const;   // dates as yyyy-MM-dd, blank as ""
    void setAsString(const QString &value); // cut to the declared width
    QDate asDate() const;       // blank reads as 30 December 1899
    void setAsDate(const QDate &value); // an invalid date stores blank
    bool isNull() const;
    void clear();

private:
    Table *m_table = nullptr;
    int m_index = -1;
};

// A navigational dataset over one table stored in its own SQLite file: a cursor over the
// ordered, filtered records, one pending record buffer, and signals for bound controls.
class Table : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = qint64;
    static constexpr Bookmark NoBookmark = -1;

    explicit Table(QObject *parent = nullptr);
    explicit Table(const QString &tableName, QObject *parent = nullptr);
    ~Table() override;

    // Binding. A bare table name resolves in the bound folder (else the current folder);
    // "N" and "N.db" name the same file. The file name matches without regard to case.
    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }
    void setDatabaseName(const QString &folder);
    QString databaseName() const { return m_folder; }
    QString fileName() const;   // the file the table name resolves to (may not exist)
    bool exists() const;
    QString storedName() const; // the table's name inside its file: base name of the file

    // Declared field objects: when set, the table shows exactly these fields with these
    // widths, and opening fails unless the stored table has each with the same type.
    void setFieldDefs(const FieldDefs &defs) { m_declared = defs; }
    const FieldDefs &fieldDefs() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }

    void open();
    void openExclusive();
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isExclusive() const { return m_exclusive; }

    // Creates (replacing) the stored table; the table must be closed.
    void createTable(const FieldDefs &fields, const IndexDefs &indexes);
    void emptyTable();
    // Adds a (non-unique) index to the stored table; the table must be closed.
    void addIndex(const QString &name, const QStringList &fields);
    IndexDefs indexDefs() const;
    void setIndexName(const QString &name); // "" is the primary key's order
    QString indexName() const { return m_indexName; }
    QStringList indexFieldNames() const;

    // Walk.
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return rowIds().empty(); }
    int recordCount() const { return int(rowIds().size()); }
    int recNo() const; // 1-based; 0 when there is no current record
    void setRecNo(int recNo);
    int currentRow() const { return m_current; } // 0-based, -1 when none

    State state() const { return m_state; }
    void append();
    void edit();
    // Stores the pending record. Returns false when the stored record no longer passes
    // the filter: the cursor then stands on the record that followed it. A key violation
    // throws and leaves the record pending.
    bool post();
    void cancel();
    void deleteRecord();

    Field fieldByName(const QString &name); // throws StoreError when there is no such field
    Field findField(const QString &name);   // invalid Field when there is none
    Field field(int index) { return Field(this, index); }
    QString text(const QString &name) { return fieldByName(name).asString(); }
    void setText(const QString &name, const QString &value) { fieldByName(name).setAsString(value); }

    // Copies every field of the source's current record to the same-named field here.
    void copyFieldsFrom(Table &source);

    // Goes to the record whose primary key equals the values exactly (dates as
    // yyyy-MM-dd); false when there is none, and the cursor stays.
    bool findKey(const QStringList &values);

    // Filter expression: terms "field = 'text'" joined by "and"; empty for none.
    void setFilter(const QString &expression);
    QString filter() const { return m_filterText; }
    // Record filter: only records whose field contains the text (exact case); empty text
    // for none.
    void setContainsFilter(const QString &field, const QString &text);
    QString containsText() const { return m_containsText; }

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;

    // Bound controls stop following while suspended and are refreshed once at the end.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Row access for views, without moving the cursor (0-based rows of the walk).
    QVector<QVariant> readRow(int row) const;
    Bookmark rowBookmark(int row) const;
    int rowOfBookmark(Bookmark bookmark) const; // -1 when not in the walk

    // Re-reads the walk from the store, keeping the current record where it still is.
    void refresh();

    // Bulk work runs inside one transaction; nested calls join the outer one.
    void beginTransaction();
    void commitTransaction();

    sqlite3 *handle() const { return m_db; }

Q_SIGNALS:
    void layoutReset();          // rows, order or filter changed: views start over
    void rowChanged(int row);    // one row's stored values changed
    void currentChanged(int row);
    void stateChanged();

private:
    friend class Field;
    struct Filter;

    void openFile(bool exclusive);
    void checkOpen(const char *what) const;
    void checkBrowse(const char *what) const;
    void readLayout();
    void loadRowIds() const;
    const std::vector<qint64> &rowIds() const;
    void loadCurrent();
    void setCurrent(int row, bool notify = true);
    bool passesFilter(const QVector<QVariant> &values) const;
    int orderedPosition(const QVector<QVariant> &values, qint64 rowid) const;
    int compareOrder(const QVector<QVariant> &a, qint64 rowA, const QVector<QVariant> &b, qint64 rowB) const;
    QString orderByClause() const;
    QString whereClause(QVector<QVariant> &binds) const;
    void emitLayoutReset();
    void emitCurrent();
    sqlite3_stmt *prepare(const QString &sql) const;
    void exec(const QString &sql) const;
    [[noreturn]] void fail(const QString &what) const;
    void finalizeStatements();
    int columnOfStored(const QString &name) const;

    QString m_tableName;
    QString m_folder;
    FieldDefs m_declared;
    FieldDefs m_fields;           // fields seen (declared ones, or the stored layout)
    QVector<int> m_storedColumn;  // stored column of each seen field
    QStringList m_storedNames;
    QHash<QString, int> m_fieldIndex; // lower-case name -> seen field
    QString m_storedName;
    QString m_indexName;
    QStringList m_orderFields;    // stored names of the order's fields
    QVector<int> m_orderColumns;  // seen-field index of each order field, -1 if not seen

    sqlite3 *m_db = nullptr;
    bool m_exclusive = false;
    int m_transactionDepth = 0;
    mutable sqlite3_stmt *m_selectRow = nullptr;
    mutable sqlite3_stmt *m_update = nullptr;
    mutable sqlite3_stmt *m_insert = nullptr;
    mutable sqlite3_stmt *m_delete = nullptr;

    mutable std::vector<qint64> m_rowIds;
    mutable bool m_rowIdsStale = true;
    mutable QHash<qint64, int> m_rowOfId;
    mutable bool m_rowOfIdStale = true;
    qint64 m_pendingCurrentId = -1;  // current record to find again after a reload

    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    QVector<QVariant> m_values;     // current record (seen fields), or the pending one
    QVector<QVariant> m_original;
    qint64 m_currentId = -1;

    QString m_filterText;
    std::vector<std::pair<int, QString>> m_filterTerms; // seen field, text
    int m_containsField = -1;
    QString m_containsText;

    int m_disabled = 0;
    bool m_resetWhileDisabled = false;
};

// Keeps one transaction open over a bulk walk and commits it also when an error stops
// the walk, so what was changed stays changed and nothing is half-written.
class BulkTransaction
{
public:
    explicit BulkTransaction(Table &table) : m_table(table) { m_table.beginTransaction(); }
    ~BulkTransaction() { try { m_table.commitTransaction(); } catch (...) {} }
    BulkTransaction(const BulkTransaction &) = delete;
    BulkTransaction &operator=(const BulkTransaction &) = delete;

private:
    Table &m_table;
};

// Suspends a table's bound controls for a scope.
class ControlsDisabled
{
public:
    explicit ControlsDisabled(Table &table) : m_table(table) { m_table.disableControls(); }
    ~ControlsDisabled() { m_table.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Table &m_table;
};

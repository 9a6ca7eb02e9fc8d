#pragma once

#include "storage/FieldDef.h"
#include "storage/SqliteDb.h"
#include "storage/StoreError.h"
#include "storage/TableFilter.h"
#include "storage/TableHeldPosts.h"
#include "storage/TableOrder.h"
#include "storage/TableReadAhead.h"
#include "storage/TableRowIds.h"
#include "storage/TableSchema.h"
#include "storage/TableSearch.h"
#include "storage/TableStatements.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class Table;
struct sqlite3;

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
    const FieldDefs &fieldDefs() const { return m_schema.fields(); }
    int fieldCount() const { return m_schema.fieldCount(); }

    void open();
    void openExclusive();
    void close();
    bool isOpen() const { return m_db.isOpen(); }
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
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    int recNo() const; // 1-based; 0 when there is no current record
    void setRecNo(int recNo);
    int currentRow() const { return m_current; } // 0-based, -1 when none

    State state() const { return m_state; }
    void append();
    void edit();
    // Stores the pending record. Returns false when the stored record no longer passes
    // the filter: the cursor then stands on the record that followed it. A key violation
    // throws and leaves the record pending. Inside a transaction a post that changes no
    // key field may be written later in a block with others; this table reads it back at
    // once, and a store error for it comes from a later call, at the latest the commit.
    bool post();
    // Stores a new record as append(), setting every field and post() would, from the
    // UTF-8 each field stores (values[i] for field i; a null view stores a blank date):
    // for bulk work whose values are bytes already. The values must be what the fields
    // would store (cut to their widths, dates as yyyy-MM-dd). A key violation throws and
    // stores nothing. The new record becomes the current one, read when first asked for.
    void insertRecord(const QByteArrayView *values);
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
    QString filter() const { return m_filter.expression(); }
    // Record filter: only records whose field contains the text; empty text for none.
    // Without regard to case compares ASCII letters in capitals.
    void setContainsFilter(const QString &field, const QString &text,
                           Qt::CaseSensitivity cs = Qt::CaseSensitive);
    QString containsText() const { return m_filter.containsText(); }

    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark bookmark);
    bool bookmarkValid(Bookmark bookmark) const;

    // Bound controls stop following while suspended and are refreshed once at the end.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // Row access for views, without moving the cursor (0-based rows of the walk).
    QVector<QString> readRow(int row) const; // values of the seen fields, blank as null
    Bookmark rowBookmark(int row) const;
    int rowOfBookmark(Bookmark bookmark) const; // -1 when not in the walk

    // Reads the records of the walk in its order with one statement, without moving the
    // cursor: row(values) for each, values[i] the stored UTF-8 of fields[i] (a null view
    // for a blank date), valid during the call. A pending record is posted first. For
    // whole-log reads whose output is bytes anyway.
    // In StoredOrder the records come in the order they lie in the file, which reads
    // fastest, for work whose result does not depend on the order.
    enum class ReadOrder { WalkOrder, StoredOrder };
    void readWalk(const QVector<int> &fields, const std::function<void(const QByteArrayView *values)> &row,
                  ReadOrder order = ReadOrder::WalkOrder);

    // Re-reads the walk from the store, keeping the current record where it still is.
    void refresh();

    // Bulk work runs inside one transaction; nested calls join the outer one.
    void beginTransaction();
    void commitTransaction();
    // Writes the journal's committed pages into the table file itself, so the file alone
    // holds the table (before it is moved); throws the store's error when it cannot.
    void checkpoint();
    // Drops what the transaction changed (the outermost one; a nested call only leaves it).
    void rollbackTransaction();

    // For SQL of its own over the table's file: the posts still held for a block write
    // are written first, and records read ahead of a walk are dropped, since that SQL
    // may change them.
    sqlite3 *handle() const;

Q_SIGNALS:
    void layoutReset();          // rows, order or filter changed: views start over
    void rowChanged(int row);    // one row's stored values changed
    void currentChanged(int row);
    void stateChanged();

private:
    friend class Field;

    void openFile(bool exclusive);
    void openConnection(const QString &path, bool exclusive, bool ownIndex);
    void checkOpen(const char *what) const;
    void checkBrowseMode();
    void restartWalk();
    void readLayout();
    void applyOrder();
    void loadRowIds() const;
    bool loadRowIdsFromSearch() const;
    void buildSearch(int field) const;
    qint64 dataVersion() const;
    void searchAfterPost(bool orderChanged, const QVector<int> &changed);
    void searchAfterInsert();
    void searchAfterDelete();
    const TableRowIds &rowIds() const;
    int resolveCurrent() const;
    void loadValues(qint64 rowid, QVector<QString> &values) const;
    const QString &value(int index) const;
    void completeCurrent(int touched = -1) const;
    bool deferrable(const QVector<int> &changed) const;
    void flushDeferred() const;
    void moveTo(int row, bool walking = false);
    int orderedPosition(const QVector<QString> &values, qint64 rowid) const;
    int orderedPosition(const QVector<QString> &values, qint64 rowid, size_t count,
                        const std::function<qint64(size_t)> &idAt) const;
    SqliteStatement prepareWalk(const QString &columns, bool withContains = true, bool ordered = true) const;
    void notifyReset();
    void notifyCurrent();
    void notifyRow(int row);
    void setState(State state);
    [[noreturn]] void fail(const QString &what, int rc = 0) const;
    void dropStatements();
    void setValue(int index, const QString &value);
    QString resolvedPath() const;

    QString m_tableName;
    QString m_folder;
    FieldDefs m_declared;
    QString m_indexName;

    SqliteDb m_db;                 // open while the table is
    TableSchema m_schema;          // of the open table
    TableOrder m_order;            // the walk's, by the current index
    TableFilter m_filter;
    mutable TableStatements m_statements;
    mutable TableReadAhead m_ahead;
    mutable TableHeldPosts m_held; // posts of a transaction waiting for a block write
    bool m_exclusive = false;
    int m_transactionDepth = 0;

    SqliteStatement m_findKey;            // kept while the filters stay
    QVector<int> m_findKeyFields;         // the primary key's fields
    qsizetype m_findKeyUsed = 0;          // how many of them m_findKey compares
    QVector<QString> m_findKeyFilterBinds; // the filters' values m_findKey binds after them
    const Table *m_copySource = nullptr;  // copyFieldsFrom: the source's field names and
    QStringList m_copyNames;              // the index of the same-named field here
    QVector<int> m_copyMap;

    mutable TableRowIds m_rows;
    // The walk without the contains filter, with the searched field, while it is known
    // to be what the store holds; built by the first search and dropped by any change
    // it cannot follow cheaply.
    mutable TableSearch m_search;
    mutable qint64 m_searchVersion = -1; // the store's data version it was read at
    mutable bool m_rowsStale = true;
    mutable int m_current = -1;           // row of m_currentId in the walk, when resolved
    mutable bool m_currentResolved = false;
    qint64 m_currentId = -1;

    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    // The current record, or the pending one. A record read ahead of a walk may hold
    // only the fields the walk uses; the others are read when first asked for.
    mutable QVector<QString> m_values;
    mutable QVector<QString> m_original; // the current record as stored, while editing
    mutable bool m_partial = false;
    mutable QVector<bool> m_loadedFields; // while partial
    mutable QVector<int> m_unreadOriginals; // fields written without being read: stored as changed
    mutable QVector<QString> m_valuesBeforeInsert; // the current record while a new one is pending
    mutable bool m_beforeInsertPartial = false;    // ... read only in part: read when needed

    int m_disabled = 0;
};

// Keeps one transaction open over a bulk walk. The walk ends it explicitly: commit()
// after a walk that went well, commitAfter() when an error stops it, so what was changed
// before the error stays changed. Either reports a commit that fails (a full disk): such
// an error is never lost in a destructor. Left without either (an unexpected exception),
// the transaction is rolled back, so nothing is claimed stored that was not committed.
// bulkWalk() below does all of that around a walk.
class BulkTransaction
{
public:
    explicit BulkTransaction(Table &table) : m_table(table) { m_table.beginTransaction(); }
    ~BulkTransaction();
    BulkTransaction(const BulkTransaction &) = delete;
    BulkTransaction &operator=(const BulkTransaction &) = delete;

    // Throws the store's error when the commit fails.
    void commit();
    // Commits what the walk changed before it stopped with walkError. When that commit
    // fails too, throws a StoreError holding both texts, the commit's first; otherwise
    // returns, and the caller rethrows the walk's error.
    void commitAfter(const KestriloError &walkError);

private:
    Table &m_table;
    bool m_ended = false;
};

// Runs walk() inside one BulkTransaction, committed also when a KestriloError stops it.
template <typename Walk>
void bulkWalk(Table &table, Walk &&walk)
{
    BulkTransaction transaction(table);
    try {
        walk();
    } catch (const KestriloError &e) {
        transaction.commitAfter(e);
        throw;
    }
    transaction.commit();
}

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

#include "storage/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>

QString cutToWidth(const QString &value, int width)
{
    if (width <= 0 || value.size() <= width)
        return value;
    qsizetype cut = width;
    // Never leave half of a surrogate pair behind.
    if (value.at(cut - 1).isHighSurrogate())
        --cut;
    return value.left(cut);
}

namespace {

// Whether every byte is below 0x80, tested eight at a time.
bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const qsizetype n = bytes.size();
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= uchar(p[i]);
    return (any & 0x8080808080808080ull) == 0;
}

} // namespace

// ---- Field ----

QString Field::name() const { return m_table->m_schema.field(m_index).name; }
FieldType Field::type() const { return m_table->m_schema.field(m_index).type; }
int Field::width() const { return m_table->m_schema.field(m_index).width; }

QString Field::asString() const
{
    const QString &v = m_table->value(m_index);
    return v.isNull() ? QLatin1String("") : v;
}

void Field::setAsString(const QString &value)
{
    if (type() == FieldType::Date) {
        const QString t = value.trimmed();
        if (t.isEmpty()) {
            clear();
            return;
        }
        QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(value));
        setAsDate(d);
        return;
    }
    m_table->setValue(m_index, cutToWidth(value.isNull() ? QLatin1String("") : value, width()));
}

QDate Field::asDate() const
{
    const QString &v = m_table->value(m_index);
    if (v.isEmpty())
        return QDate(1899, 12, 30);
    const QDate d = QDate::fromString(v, Qt::ISODate);
    if (!d.isValid())
        throw ConvertError(QStringLiteral("'%1' is not a valid date").arg(v));
    return d;
}

void Field::setAsDate(const QDate &value)
{
    if (!value.isValid()) {
        m_table->setValue(m_index, QString());
        return;
    }
    int y = 0, m = 0, d = 0;
    value.getDate(&y, &m, &d);
    if (y < 0 || y > 9999) {
        m_table->setValue(m_index, value.toString(Qt::ISODate));
        return;
    }
    // yyyy-MM-dd written directly: an import formats a date for every contact.
    const char16_t text[] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                             char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                             char16_t(u'0' + d / 10), char16_t(u'0' + d % 10)};
    m_table->setValue(m_index, QString(reinterpret_cast<const QChar *>(text), 10));
}

bool Field::isNull() const
{
    return m_table->value(m_index).isEmpty();
}

void Field::clear()
{
    m_table->setValue(m_index, type() == FieldType::Date ? QString() : QLatin1String(""));
}

// ---- Table: binding ----

Table::Table(QObject *parent) : QObject(parent) {}

Table::Table(const QString &tableName, QObject *parent) : Table(parent)
{
    m_tableName = tableName;
}

Table::~Table()
{
    try {
        close();
    } catch (...) {
    }
}

void Table::setTableName(const QString &name)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot change the name of the open table %1").arg(m_db.path()));
    m_tableName = name;
}

void Table::setDatabaseName(const QString &folder)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot change the folder of the open table %1").arg(m_db.path()));
    m_folder = folder;
}

QString Table::resolvedPath() const
{
    QString name = m_tableName;
    if (!name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        name += QLatin1String(".db");
    if (QFileInfo(name).isAbsolute())
        return QDir::cleanPath(name);
    const QString base = m_folder.isEmpty() ? QDir::currentPath() : m_folder;
    return QDir::cleanPath(QDir(base).absoluteFilePath(name));
}

QString Table::fileName() const
{
    const QString path = resolvedPath();
    if (QFileInfo::exists(path))
        return path;
    // Names match without regard to case, as they did where the tables come from.
    const QFileInfo fi(path);
    const QDir dir = fi.dir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(e);
    return path;
}

bool Table::exists() const
{
    return QFileInfo(fileName()).isFile();
}

QString Table::storedName() const
{
    QString base = QFileInfo(fileName()).fileName();
    if (base.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        base.chop(3);
    return base;
}

// ---- Table: low level ----

void Table::fail(const QString &what, int rc) const
{
    const QString file = m_db.path().isEmpty() ? fileName() : m_db.path();
    throw StoreError(storeErrorMessage(m_db.failureText(what, rc, file), file));
}

// What was prepared for, read from or held for the open file goes.
void Table::dropStatements()
{
    m_statements.clear();
    m_findKey.finalize();
    m_ahead.reset();
    m_held.clear();
    m_copySource = nullptr;
    m_copyNames.clear();
    m_copyMap.clear();
    m_partial = false;
    m_unreadOriginals.clear();
}

void Table::checkOpen(const char *what) const
{
    if (!isOpen())
        throw StoreError(QStringLiteral("Cannot %1: the table %2 is not open")
                             .arg(QLatin1String(what), QFileInfo(fileName()).fileName()));
}

// ---- Table: open and close ----

void Table::open() { openFile(false); }
void Table::openExclusive() { openFile(true); }

void Table::openFile(bool exclusive)
{
    if (isOpen())
        return;
    const QString path = fileName();
    if (!QFileInfo(path).isFile())
        throw StoreError(storeErrorMessage(QStringLiteral("Table does not exist"), path));
    // On a full disk the shared-memory index of the journal cannot be made; the log can
    // still be read when this connection keeps that index to itself (and the file locked
    // while it is open).
    for (bool ownIndex = false;; ownIndex = true) {
        try {
            openConnection(path, exclusive, ownIndex);
            break;
        } catch (const StoreError &) {
            if (ownIndex || exclusive || !m_db.diskFull())
                throw;
        }
    }
    m_exclusive = exclusive;
    m_transactionDepth = 0;
    m_rowsStale = true;
    m_currentResolved = false;
    m_currentId = -1;
    // Bound controls read the current record as soon as they hear of the change.
    m_values = QVector<QString>(fieldCount());
    setState(State::Browse);
    notifyReset();
    first();
}

void Table::openConnection(const QString &path, bool exclusive, bool ownIndex)
{
    // A table is used from one thread, so its connection needs no locking of its own.
    m_db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    try {
        sqlite3_extended_result_codes(m_db.handle(), 1);
        sqlite3_busy_timeout(m_db.handle(), exclusive ? 200 : 1000);
        if (ownIndex)
            m_db.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        if (exclusive) {
            // Held from the first transaction until the connection closes, so no other
            // process can open the table meanwhile.
            m_db.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            m_db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            m_db.exec(QStringLiteral("COMMIT"));
        }
        m_db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        readLayout();
        applyOrder();
    } catch (...) {
        dropStatements();
        m_db.close();
        m_schema.clear();
        throw;
    }
}

void Table::readLayout()
{
    // The table inside the file is named after the file.
    m_schema.read(m_db, storedName(), m_declared);
    m_statements.prepare(m_db, m_schema);
    // Filters name fields; they take effect against the new layout.
    const QString missing = m_filter.resolve(m_schema);
    if (!missing.isEmpty())
        fail(QStringLiteral("Field '%1' not found").arg(missing));
}

void Table::applyOrder()
{
    m_order.setFields(isOpen() ? m_schema.orderFields(m_db, m_indexName) : QVector<int>());
}

void Table::close()
{
    if (!isOpen())
        return;
    std::exception_ptr closeError;
    if (m_transactionDepth > 0) {
        m_transactionDepth = 1;
        try {
            commitTransaction();
        } catch (...) {
            closeError = std::current_exception();
            // Closing cannot keep a transaction that will not commit.
            sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            m_transactionDepth = 0;
        }
    }
    dropStatements();
    m_search.clear();
    m_db.close();
    m_exclusive = false;
    m_schema.clear();
    m_values.clear();
    m_original.clear();
    m_rows.assign({});
    m_rowsStale = true;
    m_current = -1;
    m_currentResolved = false;
    m_currentId = -1;
    m_eof = m_bof = true;
    setState(State::Inactive);
    notifyReset();
    if (closeError)
        std::rethrow_exception(closeError);
}

// ---- Table: structure ----

void Table::createTable(const FieldDefs &fields, const IndexDefs &indexes)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot create the open table %1").arg(m_db.path()));
    const QString path = resolvedPath();
    const QString existing = fileName();
    for (const QString &p : {existing, path})
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(p + QLatin1String(suffix));
    SqliteDb db;
    db.open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    TableSchema::create(db, storedName(), fields, indexes);
}

void Table::emptyTable()
{
    const QString deleteAll = QStringLiteral("DELETE FROM ");
    if (isOpen()) {
        checkBrowseMode();
        flushDeferred();
        m_db.exec(deleteAll + m_schema.table());
        m_search.clear();
        m_ahead.clear();
        m_partial = false;
        m_unreadOriginals.clear();
        m_rows.assign({});
        m_rowsStale = false;
        m_currentId = -1;
        m_current = -1;
        m_currentResolved = true;
        m_values = QVector<QString>(fieldCount());
        m_eof = m_bof = true;
        notifyReset();
        notifyCurrent();
        return;
    }
    open();
    try {
        m_db.exec(deleteAll + m_schema.table());
    } catch (...) {
        close();
        throw;
    }
    close();
}

void Table::addIndex(const QString &name, const QStringList &fields)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot add an index to the open table %1").arg(m_db.path()));
    const FieldDefs declared = m_declared;
    m_declared.clear();
    const QString order = m_indexName;
    m_indexName.clear();
    try {
        openFile(false);
    } catch (...) {
        m_declared = declared;
        m_indexName = order;
        throw;
    }
    try {
        m_schema.addIndex(m_db, name, fields);
    } catch (...) {
        close();
        m_declared = declared;
        m_indexName = order;
        throw;
    }
    close();
    m_declared = declared;
    m_indexName = order;
}

IndexDefs Table::indexDefs() const { return m_schema.indexes(); }

void Table::setIndexName(const QString &name)
{
    if (name.compare(m_indexName, Qt::CaseInsensitive) == 0 && !m_order.fields().isEmpty() == isOpen())
        return;
    const QString previous = m_indexName;
    m_indexName = name;
    if (!isOpen())
        return;
    checkBrowseMode();
    try {
        applyOrder();
    } catch (...) {
        m_indexName = previous;
        applyOrder();
        throw;
    }
    m_search.clear();
    m_rowsStale = true;
    m_currentResolved = false;
    notifyReset();
    notifyCurrent();
}

QStringList Table::indexFieldNames() const
{
    QStringList names;
    // A closed table knows no fields; its order is the index's again when it opens.
    if (!isOpen())
        return names;
    for (int i : m_order.fields())
        names << m_schema.field(i).name;
    return names;
}

// ---- Table: the walk ----

// A statement reading the walk's records in its order, the filters' values bound.
SqliteStatement Table::prepareWalk(const QString &columns, bool withContains, bool ordered) const
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + m_schema.table();
    QStringList where;
    QVector<QString> binds;
    m_filter.conditions(m_schema, where, binds, withContains);
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    if (ordered) {
        QStringList order;
        for (int i : m_order.fields())
            order << m_schema.column(i);
        order << QStringLiteral("rowid");
        sql += QLatin1String(" ORDER BY ") + order.join(QLatin1Char(','));
    }
    SqliteStatement stmt = m_db.prepare(sql);
    for (int b = 0; b < binds.size(); ++b)
        stmt.bindText(b + 1, binds[b]);
    return stmt;
}

void Table::loadRowIds() const
{
    // The order and the filters are the store's: it must hold every post first.
    flushDeferred();
    if (loadRowIdsFromSearch())
        return;
    SqliteStatement stmt = prepareWalk(QStringLiteral("rowid"));
    std::vector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt.get(), 0));
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    m_rows.assign(std::move(ids));
    m_rowsStale = false;
    m_currentResolved = false;
}

// A search re-filters the copy of the walk in memory; the first one builds it. Inside a
// transaction none is built, since the walk's own changes would drop it again.
bool Table::loadRowIdsFromSearch() const
{
    const int field = m_filter.containsFieldIndex();
    const QString &text = m_filter.containsText();
    const bool searching = field >= 0 && !text.isEmpty();
    if (m_search.isBuilt() && m_searchVersion != dataVersion())
        m_search.clear(); // another connection changed the table
    if (m_search.isBuilt() && searching && m_search.field() != field)
        m_search.clear();
    if (!m_search.isBuilt() && searching && m_transactionDepth == 0)
        buildSearch(field);
    if (!m_search.isBuilt())
        return false;
    m_rows.assign(m_search.matching(searching ? QByteArrayView(text.toUtf8()) : QByteArrayView(),
                                    m_filter.containsCase() == Qt::CaseInsensitive));
    m_rowsStale = false;
    m_currentResolved = false;
    return true;
}

void Table::buildSearch(int field) const
{
    SqliteStatement stmt = prepareWalk(QStringLiteral("rowid, ") + m_schema.column(field), false);
    m_searchVersion = dataVersion();
    // The walk read last is about as long, unless it was narrowed.
    m_search.start(field, m_rows.size());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        // The stored bytes, as the store's own comparison sees them.
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1));
        const int size = sqlite3_column_bytes(stmt.get(), 1);
        if (!m_search.add(sqlite3_column_int64(stmt.get(), 0), QByteArrayView(data, data ? size : 0))) {
            m_search.clear();
            return;
        }
    }
    if (rc != SQLITE_DONE) {
        m_search.clear();
        fail(QString(), rc);
    }
    m_search.finish();
}

// Changes when another connection commits to the file; this connection's own changes
// are followed by the table itself.
qint64 Table::dataVersion() const
{
    SqliteStatement stmt = m_db.prepare(QStringLiteral("PRAGMA data_version"));
    return stmt.step() == SQLITE_ROW ? stmt.columnInt64(0) : -1;
}

int Table::recordCount() const
{
    return isOpen() ? int(rowIds().size()) : 0;
}

const TableRowIds &Table::rowIds() const
{
    if (isOpen() && m_rowsStale)
        loadRowIds();
    return m_rows;
}

// The row of the current record in the walk. A current record that left the view since
// (its row ids were re-read) is placed where it would sort: on the record after it.
int Table::resolveCurrent() const
{
    const TableRowIds &ids = rowIds();
    if (m_currentResolved)
        return m_current;
    m_currentResolved = true;
    if (m_currentId < 0) {
        m_current = ids.empty() ? -1 : 0;
        return m_current;
    }
    m_current = ids.indexOf(m_currentId);
    if (m_current < 0 && m_partial)
        completeCurrent();
    if (m_current < 0 && m_state == State::Insert && m_beforeInsertPartial) {
        loadValues(m_currentId, m_valuesBeforeInsert);
        m_beforeInsertPartial = false;
    }
    if (m_current < 0 && !ids.empty())
        m_current = std::min(orderedPosition(m_state == State::Insert ? m_valuesBeforeInsert : m_values, m_currentId),
                             int(ids.size()) - 1);
    return m_current;
}

void Table::loadValues(qint64 rowid, QVector<QString> &values) const
{
    values.resize(fieldCount());
    if (!m_statements.hasFields())
        return;
    if (!m_statements.read(rowid, values))
        fail(QStringLiteral("Record not found; it was deleted by another program"));
    m_held.applyTo(rowid, values);
}

const QString &Table::value(int index) const
{
    checkOpen("read a field");
    if (m_partial && !m_loadedFields.at(index))
        completeCurrent(index);
    return m_values.at(index);
}

// Reads the fields a record read ahead of a walk does not hold yet. The field asked
// for is read ahead from then on, so this happens about once per field and walk.
void Table::completeCurrent(int touched) const
{
    if (!m_partial)
        return;
    m_ahead.touch(touched);
    QVector<QString> stored;
    loadValues(m_currentId, stored);
    const bool editing = m_state == State::Edit;
    for (int i = 0; i < m_values.size(); ++i)
        if (!m_loadedFields.at(i)) {
            m_values[i] = stored[i];
            if (editing)
                m_original[i] = stored[i];
        }
    if (editing)
        for (int i : std::as_const(m_unreadOriginals))
            m_original[i] = stored[i];
    m_unreadOriginals.clear();
    m_partial = false;
}

void Table::moveTo(int row, bool walking)
{
    const TableRowIds &ids = rowIds();
    m_partial = false;
    m_unreadOriginals.clear();
    if (row < 0 || ids.empty()) {
        m_current = -1;
        m_currentId = -1;
        m_values = QVector<QString>(fieldCount());
    } else {
        m_current = std::min(row, int(ids.size()) - 1);
        m_currentId = ids.at(size_t(m_current));
        const bool readAhead = walking && m_transactionDepth > 0 && m_statements.hasFields();
        if (readAhead && m_ahead.walkUsesNoField()) {
            // A walk that has used no field yet reads none: each is read when first used.
            m_values = QVector<QString>(fieldCount());
            m_held.applyTo(m_currentId, m_values);
            m_loadedFields = m_ahead.noFields(fieldCount());
            m_partial = true;
        } else if (readAhead) {
            bool found = m_ahead.take(m_currentId, m_values);
            if (!found) {
                m_ahead.read(m_db, m_schema, m_rows, m_current, m_held);
                found = m_ahead.take(m_currentId, m_values);
            }
            if (found) {
                m_partial = m_ahead.fields().contains(false);
                if (m_partial)
                    m_loadedFields = m_ahead.fields();
            } else {
                loadValues(m_currentId, m_values);
            }
        } else {
            loadValues(m_currentId, m_values);
        }
    }
    m_currentResolved = true;
    notifyCurrent();
}

void Table::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_values != m_original || !m_unreadOriginals.isEmpty())
            post();
        else
            cancel();
    }
}

void Table::first()
{
    checkOpen("move");
    checkBrowseMode();
    moveTo(0);
    m_bof = true;
    m_eof = isEmpty();
}

void Table::last()
{
    checkOpen("move");
    checkBrowseMode();
    moveTo(recordCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void Table::next()
{
    checkOpen("move");
    checkBrowseMode();
    const int row = resolveCurrent();
    if (row + 1 < recordCount()) {
        moveTo(row + 1, true);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
        if (isEmpty())
            m_bof = true;
    }
}

void Table::prior()
{
    checkOpen("move");
    checkBrowseMode();
    const int row = resolveCurrent();
    if (row > 0) {
        moveTo(row - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        if (isEmpty())
            m_eof = true;
    }
}

int Table::recNo() const
{
    if (!isOpen() || m_state == State::Insert)
        return 0;
    return resolveCurrent() + 1;
}

void Table::setRecNo(int recNo)
{
    checkOpen("move");
    checkBrowseMode();
    moveTo(recNo - 1);
    m_bof = m_current <= 0;
    m_eof = isEmpty();
}

// ---- Table: changes ----

void Table::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

void Table::setValue(int index, const QString &value)
{
    checkOpen("set a field");
    if (m_state != State::Edit && m_state != State::Insert)
        throw StoreError(QStringLiteral("Table %1 is not in edit or insert mode").arg(QFileInfo(m_db.path()).fileName()));
    if (m_partial && !m_loadedFields.at(index)) {
        // A field written before it is read is not read at all: it is stored whatever it
        // held. A key or order field is read, so the record keeps its place.
        if (m_state == State::Edit && !m_schema.isKeyField(index) && !m_order.contains(index)) {
            m_loadedFields[index] = true;
            m_unreadOriginals << index;
        } else {
            completeCurrent(index);
        }
    }
    m_values[index] = value;
}

void Table::append()
{
    checkOpen("append");
    checkBrowseMode();
    // After a post of a new record the walk is stale; re-reading it here for every
    // append would make an import quadratic. The current record's values are kept, so
    // it can still be placed when the walk is next needed.
    if (!m_rowsStale)
        resolveCurrent();
    // A record read only in part (a lookup that asked whether it is there) is not read
    // whole here: its values are needed only to place it while the new one is pending.
    m_beforeInsertPartial = m_partial;
    m_partial = false;
    m_valuesBeforeInsert = m_values;
    m_values = QVector<QString>(fieldCount());
    for (int i = 0; i < fieldCount(); ++i)
        if (!m_schema.isDate(i))
            m_values[i] = QLatin1String("");
    m_original = m_values;
    setState(State::Insert);
}

void Table::edit()
{
    checkOpen("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_currentId < 0) {
        // An empty table has nothing to edit: editing starts a new record.
        append();
        return;
    }
    m_original = m_values;
    setState(State::Edit);
}

void Table::insertRecord(const QByteArrayView *values)
{
    checkOpen("append");
    checkBrowseMode();
    if (!m_statements.hasFields())
        fail(QStringLiteral("Table has no fields"));
    // A new record may take the rowid of a deleted one that still has a post waiting.
    flushDeferred();
    m_statements.insert(values, fieldCount());
    m_currentId = sqlite3_last_insert_rowid(m_db.handle());
    m_rowsStale = true;
    m_search.clear(); // the new record's place in the copy is not looked for
    m_currentResolved = false;
    m_values = QVector<QString>(fieldCount());
    m_loadedFields = QVector<bool>(fieldCount(), false);
    m_partial = true;
    m_unreadOriginals.clear();
    notifyReset();
    notifyCurrent();
}

void Table::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_state == State::Edit) {
        m_values = m_original;
        for (int i : std::as_const(m_unreadOriginals))
            m_loadedFields[i] = false;
        m_unreadOriginals.clear();
    } else {
        m_partial = false;
        m_unreadOriginals.clear();
        if (m_currentId >= 0)
            loadValues(m_currentId, m_values);
        else
            m_values = QVector<QString>(fieldCount());
    }
    setState(State::Browse);
    notifyCurrent();
}

// A post can wait for a block write when it cannot break a key and the walk's
// transaction will carry it anyway: it is stored at the latest when that transaction
// commits, and before anything reads the store by SQL.
bool Table::deferrable(const QVector<int> &changed) const
{
    if (m_transactionDepth == 0 || m_held.holds(m_currentId))
        return false;
    // The first post writes at once and so holds the write lock, as it did before.
    if (sqlite3_txn_state(m_db.handle(), nullptr) != SQLITE_TXN_WRITE)
        return false;
    for (int i : changed)
        if (m_schema.isKeyField(i))
            return false;
    return true;
}

// Writes the posts still waiting. A block the store refuses is reported after the
// others were written, so one failure costs only the records it held.
void Table::flushDeferred() const
{
    if (m_held.isEmpty())
        return;
    const std::vector<TableHeldPosts::Block> blocks = m_held.take();
    std::exception_ptr firstError;
    for (const TableHeldPosts::Block &block : blocks) {
        try {
            m_statements.update(block);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError) {
        // What did not reach the store is gone: the records are read again from it, so
        // what is shown is what is stored.
        m_ahead.clear();
        m_search.clear();
        m_rowsStale = true;
        m_currentResolved = false;
        if (m_state == State::Browse && m_currentId >= 0) {
            m_partial = false;
            m_unreadOriginals.clear();
            try {
                loadValues(m_currentId, m_values);
            } catch (...) {
            }
        } else if (m_state == State::Edit && m_currentId >= 0) {
            try {
                QVector<QString> stored;
                loadValues(m_currentId, stored);
                for (int i = 0; i < m_values.size(); ++i) {
                    const bool edited = m_values[i] != m_original[i] || m_values[i].isNull() != m_original[i].isNull()
                                     || m_unreadOriginals.contains(i);
                    if (!edited)
                        m_values[i] = stored[i];
                    m_original[i] = stored[i];
                }
                m_partial = false;
                m_unreadOriginals.clear();
            } catch (...) {
            }
        }
        std::rethrow_exception(firstError);
    }
}

bool Table::post()
{
    checkOpen("post");
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    QVector<int> changed;
    if (m_state == State::Insert) {
        if (!m_statements.hasFields())
            fail(QStringLiteral("Table has no fields"));
        // A new record may take the rowid of a deleted one that still has a post waiting.
        flushDeferred();
        m_statements.insert(m_values);
    } else {
        // Only the changed fields are written: indexes over the others are left alone,
        // and a walk that changes one field costs one field.
        const QVector<QString> &now = m_values;
        const QVector<QString> &before = m_original;
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != before[i] || now[i].isNull() != before[i].isNull()
                || (!m_unreadOriginals.isEmpty() && m_unreadOriginals.contains(i)))
                changed << i;
        if (!changed.isEmpty()) {
            m_ahead.drop(m_currentId);
            if (deferrable(changed)) {
                if (m_held.hold(m_currentId, changed, m_values))
                    flushDeferred();
            } else {
                if (m_held.holds(m_currentId))
                    flushDeferred();
                QVector<QString> values;
                values.reserve(changed.size());
                for (int i : std::as_const(changed))
                    values << m_values[i];
                m_statements.update(changed, values, m_currentId);
            }
        }
    }

    const bool inserted = m_state == State::Insert;
    const bool passes = m_filter.passes(m_values, m_partial ? &m_loadedFields : nullptr);
    if (inserted) {
        // Where the new record sorts is found when the walk is next needed, so that a
        // run of appends (an import) costs no lookups.
        m_currentId = sqlite3_last_insert_rowid(m_db.handle());
        searchAfterInsert();
        m_rowsStale = true;
        m_currentResolved = false;
        setState(State::Browse);
        notifyReset();
        notifyCurrent();
        return passes;
    }

    const bool orderChanged = !m_order.sameValues(m_values, m_original);
    searchAfterPost(orderChanged, changed);
    m_original = m_values;
    m_unreadOriginals.clear();
    setState(State::Browse);
    if (passes && !orderChanged) {
        if (!m_rowsStale && m_currentResolved)
            notifyRow(m_current);
        else
            notifyReset();
        return true;
    }
    if (!passes && !m_rowsStale) {
        const int row = resolveCurrent();
        if (row >= 0) {
            m_rows.erase(size_t(row));
            if (!orderChanged) {
                // The walk goes on with the record that followed.
                moveTo(row, true);
                m_eof = row >= recordCount();
                if (isEmpty())
                    m_bof = true;
                notifyReset();
                return false;
            }
        }
    }
    m_rowsStale = true;
    m_currentResolved = false;
    if (!passes) {
        const int row = resolveCurrent();
        moveTo(row);
        m_eof = row < 0 || isEmpty();
    }
    notifyReset();
    notifyCurrent();
    return passes;
}

// The search's copy follows an edited record while that costs one pass over it; a
// change inside a transaction (a bulk walk would pay it for every record) or of the
// record's place in the order drops it.
void Table::searchAfterPost(bool orderChanged, const QVector<int> &changed)
{
    if (!m_search.isBuilt())
        return;
    const int field = m_search.field();
    const bool fieldChanged = changed.contains(field);
    const bool termsChanged = std::any_of(changed.begin(), changed.end(), [this](int i) { return m_filter.hasTerm(i); });
    if (!orderChanged && !fieldChanged && !termsChanged)
        return;
    if (orderChanged || m_transactionDepth > 0) {
        m_search.clear();
        return;
    }
    if (!m_filter.passesTerms(m_values, m_partial ? &m_loadedFields : nullptr)) {
        m_search.remove(m_currentId);
    } else if (!m_search.replace(m_currentId, m_values[field].toUtf8())) {
        m_search.clear(); // a record the walk did not hold now belongs to it
    }
}

// A new record takes its place in the search's copy, found by a few lookups in the
// store; a run of appends inside a transaction (an import) drops the copy instead.
void Table::searchAfterInsert()
{
    if (!m_search.isBuilt() || !m_filter.passesTerms(m_values))
        return;
    if (m_transactionDepth > 0) {
        m_search.clear();
        return;
    }
    try {
        const int row = orderedPosition(m_values, m_currentId, m_search.size(),
                                        [this](size_t r) { return m_search.idAt(r); });
        m_search.insert(size_t(row), m_currentId, m_values[m_search.field()].toUtf8());
    } catch (const StoreError &) {
        m_search.clear(); // the record is stored; only its place in the copy is unknown
    }
}

void Table::searchAfterDelete()
{
    if (m_transactionDepth > 0)
        m_search.clear();
    else
        m_search.remove(m_currentId);
}

void Table::deleteRecord()
{
    checkOpen("delete");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_currentId < 0)
        fail(QStringLiteral("Cannot delete: the table is empty"));
    const int row = resolveCurrent();
    flushDeferred();
    m_ahead.drop(m_currentId);
    m_statements.remove(m_currentId);
    searchAfterDelete();
    if (row >= 0)
        m_rows.erase(size_t(row));
    notifyReset();
    moveTo(row >= recordCount() ? recordCount() - 1 : row);
    m_eof = isEmpty() || row >= recordCount();
    m_bof = isEmpty();
}

// ---- Table: fields ----

Field Table::findField(const QString &name)
{
    const int i = m_schema.indexOf(name.trimmed());
    return i < 0 ? Field() : Field(this, i);
}

Field Table::fieldByName(const QString &name)
{
    checkOpen("find a field");
    Field f = findField(name);
    if (!f.isValid())
        throw StoreError(storeErrorMessage(QStringLiteral("Field '%1' not found").arg(name), m_db.path()));
    return f;
}

void Table::copyFieldsFrom(Table &source)
{
    // A merge copies from one source record after the other: the fields are matched by
    // name once per source layout. The source record is read whole without adding its
    // fields to what its walk reads ahead, so records not copied stay cheap to pass.
    if (source.m_partial)
        source.completeCurrent();
    bool sameLayout = m_copySource == &source && m_copyNames.size() == source.fieldCount();
    for (int i = 0; sameLayout && i < source.fieldCount(); ++i)
        sameLayout = m_copyNames.at(i) == source.m_schema.field(i).name;
    if (!sameLayout) {
        m_copySource = &source;
        m_copyNames.clear();
        m_copyMap.clear();
        for (const FieldDef &f : source.m_schema.fields()) {
            m_copyNames << f.name;
            m_copyMap << findField(f.name).index();
        }
    }
    for (int i = 0; i < source.fieldCount(); ++i) {
        if (m_copyMap.at(i) < 0)
            continue;
        Field target(this, m_copyMap.at(i));
        const QString &v = source.m_values.at(i);
        if (target.type() == FieldType::Date || source.m_schema.field(i).type == FieldType::Date)
            target.setAsString(v.isNull() ? QString() : v);
        else
            target.setAsString(v);
    }
}

bool Table::findKey(const QStringList &values)
{
    checkOpen("find a key");
    checkBrowseMode();
    flushDeferred();
    // A merge looks up every contact of another log: the statement is made once and kept
    // until the filters change. Fewer values than key fields look up by the first ones.
    if (m_findKey && m_findKeyUsed != std::min(values.size(), m_findKeyFields.size()))
        m_findKey.finalize();
    if (!m_findKey) {
        const IndexDef *primary = m_schema.primaryKey();
        if (!primary)
            fail(QStringLiteral("Table has no primary key"));
        QStringList terms;
        QVector<int> keyFields;
        for (const QString &name : primary->fields) {
            const int i = m_schema.indexOf(name);
            if (i < 0)
                fail(QStringLiteral("Key field '%1' is not a field of the table").arg(name));
            if (keyFields.size() < values.size())
                terms << m_schema.column(i) + QLatin1String(" IS ?");
            keyFields << i;
        }
        QVector<QString> filterBinds;
        m_filter.conditions(m_schema, terms, filterBinds);
        m_findKey = m_db.prepare(QStringLiteral("SELECT rowid FROM ") + m_schema.table() + QLatin1String(" WHERE ")
                                 + terms.join(QLatin1String(" AND ")) + QLatin1String(" LIMIT 1"));
        m_findKeyFields = keyFields;
        m_findKeyUsed = std::min(values.size(), keyFields.size());
        m_findKeyFilterBinds = filterBinds;
    }
    m_findKey.reset();
    int b = 1;
    for (qsizetype k = 0; k < m_findKeyUsed; ++k) {
        const int i = m_findKeyFields.at(k);
        QString v = values[k];
        if (m_schema.isDate(i) && v.trimmed().isEmpty())
            v = QString();
        else if (!m_schema.isDate(i))
            v = cutToWidth(v, m_schema.field(i).width);
        m_findKey.bindText(b++, v);
    }
    for (const QString &v : std::as_const(m_findKeyFilterBinds))
        m_findKey.bindText(b++, v);
    const int rc = m_findKey.step();
    const qint64 id = rc == SQLITE_ROW ? m_findKey.columnInt64(0) : -1;
    m_findKey.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(QString(), rc);
    if (id < 0)
        return false;
    // The row in the walk is found only when the walk needs it.
    m_currentId = id;
    m_currentResolved = false;
    m_unreadOriginals.clear();
    if (m_transactionDepth > 0 && m_statements.hasFields()) {
        // Inside bulk work a lookup often only asks whether the record is there: its
        // fields are read when first used.
        m_values = QVector<QString>(fieldCount());
        m_loadedFields = m_ahead.noFields(fieldCount());
        m_partial = true;
    } else {
        m_partial = false;
        loadValues(id, m_values);
    }
    m_bof = m_eof = false;
    notifyCurrent();
    return true;
}

// ---- Table: filters ----

void Table::setFilter(const QString &expression)
{
    TableFilter filter = m_filter;
    filter.setExpression(expression.trimmed(), TableFilter::parse(expression));
    if (isOpen()) {
        const QString missing = filter.resolve(m_schema);
        if (!missing.isEmpty())
            fail(QStringLiteral("Field '%1' not found").arg(missing));
        // A pending change is stored under the filter it was made under.
        checkBrowseMode();
    }
    m_filter = std::move(filter);
    m_search.clear();
    if (isOpen())
        restartWalk();
}

// The row set changed: the walk is read again and starts at its first record.
void Table::restartWalk()
{
    m_findKey.finalize(); // the lookup holds the filters
    m_rowsStale = true;
    m_currentId = -1;
    m_currentResolved = false;
    notifyReset();
    first();
}

void Table::setContainsFilter(const QString &field, const QString &text, Qt::CaseSensitivity cs)
{
    if (m_filter.sameContains(field, text, cs))
        return;
    if (isOpen()) {
        if (!text.isEmpty() && m_schema.indexOf(field) < 0)
            fail(QStringLiteral("Field '%1' not found").arg(field));
        checkBrowseMode();
    }
    m_filter.setContains(field, text, cs);
    if (!isOpen())
        return;
    m_filter.resolve(m_schema);
    restartWalk();
}

// ---- Table: order ----

// The row a record with these values would take in the walk: the count of rows sorting
// before it.
int Table::orderedPosition(const QVector<QString> &values, qint64 rowid) const
{
    return orderedPosition(values, rowid, m_rows.size(), [this](size_t row) { return m_rows.at(row); });
}

int Table::orderedPosition(const QVector<QString> &values, qint64 rowid, size_t count,
                           const std::function<qint64(size_t)> &idAt) const
{
    int lo = 0;
    int hi = int(count);
    QVector<QString> probe;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const qint64 id = idAt(size_t(mid));
        loadValues(id, probe);
        if (m_order.compare(probe, id, values, rowid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---- Table: bookmarks and rows ----

Table::Bookmark Table::bookmark() const
{
    return isOpen() ? m_currentId : NoBookmark;
}

bool Table::bookmarkValid(Bookmark bookmark) const
{
    return isOpen() && bookmark >= 0 && rowIds().indexOf(bookmark) >= 0;
}

bool Table::gotoBookmark(Bookmark bookmark)
{
    checkOpen("go to a bookmark");
    checkBrowseMode();
    const int row = bookmark < 0 ? -1 : rowIds().indexOf(bookmark);
    if (row < 0)
        return false;
    moveTo(row);
    m_bof = m_eof = false;
    return true;
}

QVector<QString> Table::readRow(int row) const
{
    QVector<QString> values;
    const TableRowIds &ids = rowIds();
    if (row < 0 || size_t(row) >= ids.size())
        return values;
    loadValues(ids.at(size_t(row)), values);
    return values;
}

void Table::readWalk(const QVector<int> &fields, const std::function<void(const QByteArrayView *values)> &row,
                     ReadOrder order)
{
    checkOpen("read the records");
    checkBrowseMode();
    flushDeferred();
    QStringList cols;
    for (int f : fields)
        cols << m_schema.column(f);
    if (cols.isEmpty())
        cols << QStringLiteral("rowid");
    SqliteStatement stmt = prepareWalk(cols.join(QLatin1Char(',')), true, order == ReadOrder::WalkOrder);
    const int n = int(fields.size());
    std::vector<QByteArrayView> values(size_t(n) + 1);
    std::vector<QByteArray> decoded(static_cast<size_t>(n));
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            // Only a null (or an empty blob) comes without a pointer to its bytes.
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), i));
            if (!data) {
                if (sqlite3_column_type(stmt.get(), i) == SQLITE_NULL) {
                    values[size_t(i)] = QByteArrayView();
                    continue;
                }
                data = "";
            }
            QByteArrayView v(data, sqlite3_column_bytes(stmt.get(), i));
            // Bytes that are no valid UTF-8 read as the field's text would: the same
            // replacement characters.
            if (!isAscii(v)) {
                QByteArray &text = decoded[size_t(i)];
                text = QString::fromUtf8(v).toUtf8();
                if (text != v)
                    v = text;
            }
            values[size_t(i)] = v;
        }
        row(values.data());
    }
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
}

Table::Bookmark Table::rowBookmark(int row) const
{
    const TableRowIds &ids = rowIds();
    return row < 0 || size_t(row) >= ids.size() ? NoBookmark : ids.at(size_t(row));
}

int Table::rowOfBookmark(Bookmark bookmark) const
{
    return isOpen() ? rowIds().indexOf(bookmark) : -1;
}

void Table::refresh()
{
    checkOpen("refresh");
    checkBrowseMode();
    flushDeferred();
    m_ahead.clear();
    m_search.clear();
    m_rowsStale = true;
    m_currentResolved = false;
    m_partial = false;
    m_unreadOriginals.clear();
    if (m_currentId >= 0) {
        try {
            loadValues(m_currentId, m_values);
        } catch (const StoreError &) {
            m_currentId = -1;
        }
    }
    notifyReset();
    notifyCurrent();
}

// ---- Table: transactions and bound controls ----

sqlite3 *Table::handle() const
{
    flushDeferred();
    m_ahead.clear();
    m_search.clear();
    return m_db.handle();
}

void Table::beginTransaction()
{
    checkOpen("start a transaction");
    if (m_transactionDepth++ == 0) {
        m_ahead.startWalk(fieldCount());
        m_db.exec(QStringLiteral("BEGIN"));
        // A bulk walk over a big log would otherwise spill and re-read pages all along;
        // the cache goes back to its usual size when the walk ends.
        m_db.exec(QStringLiteral("PRAGMA cache_size=-32768"));
    }
}

void Table::commitTransaction()
{
    if (!isOpen() || m_transactionDepth == 0)
        return;
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        return;
    }
    // The posts still waiting go first. When they fail, that error is the one reported,
    // and what did reach the store is still committed. The current record is read whole
    // from the snapshot the walk saw.
    std::exception_ptr writeError;
    try {
        flushDeferred();
    } catch (...) {
        writeError = std::current_exception();
    }
    try {
        completeCurrent();
    } catch (...) {
        if (!writeError)
            writeError = std::current_exception();
    }
    --m_transactionDepth;
    m_ahead.clear();
    try {
        // The store may have ended the transaction itself on a failed write.
        if (!sqlite3_get_autocommit(m_db.handle()))
            m_db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // The store keeps the transaction open when a commit fails: keep counting it,
        // so a later commit can try again and a new walk does not begin inside it.
        if (!sqlite3_get_autocommit(m_db.handle()))
            m_transactionDepth = 1;
        if (writeError)
            std::rethrow_exception(writeError);
        throw;
    }
    m_db.exec(QStringLiteral("PRAGMA cache_size=-2000"));
    if (writeError)
        std::rethrow_exception(writeError);
}

void Table::checkpoint()
{
    checkOpen("write the journal into the table");
    flushDeferred();
    int logFrames = 0;
    int done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &done);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    if (logFrames > done)
        fail(QStringLiteral("The journal could not be written into the table: it is in use by another program"));
}

void Table::rollbackTransaction()
{
    if (!isOpen() || m_transactionDepth == 0)
        return;
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        return;
    }
    m_transactionDepth = 0;
    // A pending record goes with the transaction; the rollback must not throw, as a
    // transaction guard's destructor calls it.
    if (m_state == State::Edit || m_state == State::Insert) {
        try {
            cancel();
        } catch (...) {
            setState(State::Browse);
        }
    }
    m_held.clear();
    m_ahead.clear();
    m_search.clear();
    m_partial = false;
    m_unreadOriginals.clear();
    if (!sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db.handle(), "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);
    // The walk starts again from the store's first record: the current one may have been
    // added by the transaction and be gone.
    try {
        restartWalk();
    } catch (...) {
        m_rowsStale = true;
        m_currentResolved = false;
    }
}

BulkTransaction::~BulkTransaction()
{
    if (!m_ended)
        m_table.rollbackTransaction();
}

void BulkTransaction::commit()
{
    m_ended = true;
    m_table.commitTransaction();
}

void BulkTransaction::commitAfter(const KestriloError &walkError)
{
    m_ended = true;
    try {
        m_table.commitTransaction();
    } catch (const KestriloError &commitError) {
        throw StoreError(commitError.message() + QLatin1Char('\n') + walkError.message());
    }
}

void Table::disableControls() { ++m_disabled; }

void Table::enableControls()
{
    if (m_disabled == 0)
        return;
    if (--m_disabled == 0) {
        Q_EMIT layoutReset();
        Q_EMIT stateChanged();
        Q_EMIT currentChanged(isOpen() ? resolveCurrent() : -1);
    }
}

void Table::notifyReset()
{
    if (!controlsDisabled())
        Q_EMIT layoutReset();
}

void Table::notifyCurrent()
{
    // Finding the row costs a search after a re-read; only a listener needs it.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&Table::currentChanged);
    if (!controlsDisabled() && isSignalConnected(signal))
        Q_EMIT currentChanged(isOpen() ? resolveCurrent() : -1);
}

void Table::notifyRow(int row)
{
    if (!controlsDisabled())
        Q_EMIT rowChanged(row);
}

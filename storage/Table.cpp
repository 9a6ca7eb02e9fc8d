#include "storage/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/statvfs.h>
#include <exception>

namespace {

const QString primaryIndexStored = QStringLiteral("pk");
const QString blankKeyIndexStored = QStringLiteral("pk_blank");
const QString indexPrefix = QStringLiteral("idx_");

QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString columnText(sqlite3_stmt *stmt, int col)
{
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL)
        return QString();
    // Read as bytes: text read as text is first copied to add a terminating zero.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, col));
    const int bytes = sqlite3_column_bytes(stmt, col);
    QString s = QString::fromUtf8(data, bytes);
    if (s.isNull())
        s = QLatin1String("");
    return s;
}

void bindText(sqlite3_stmt *stmt, int pos, const QString &value)
{
    if (value.isNull()) {
        sqlite3_bind_null(stmt, pos);
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(stmt, pos, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString declaredType(const FieldDef &d)
{
    switch (d.type) {
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Memo: return QStringLiteral("MEMO");
    case FieldType::Text: break;
    }
    return d.width > 0 ? QStringLiteral("TEXT(%1)").arg(d.width) : QStringLiteral("TEXT");
}

FieldDef parseDeclared(const QString &name, const QString &type)
{
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("DATE"))
        return {name, FieldType::Date, 0};
    if (t == QLatin1String("MEMO"))
        return {name, FieldType::Memo, 0};
    static const QRegularExpression textWidth(QStringLiteral("^(?:VAR)?(?:TEXT|CHAR|CHARACTER)\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const auto m = textWidth.match(t);
    if (m.hasMatch())
        return {name, FieldType::Text, m.captured(1).toInt()};
    return {name, FieldType::Text, 0};
}

} // namespace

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

// The store's upper() changes ASCII letters only; the test in memory must agree with it.
QString asciiUpper(const QString &s)
{
    QString u = s;
    for (QChar &c : u)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return u;
}

bool textContains(const QString &value, const QString &text, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return value.contains(text);
    return asciiUpper(value).contains(asciiUpper(text));
}

// The store's LIKE ignores the case of ASCII letters only, as asciiUpper() does, and
// costs far less per record than comparing upper() of both.
QString containsSql(const QString &column, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return QLatin1String("instr(") + column + QLatin1String(", ?) > 0");
    return column + QLatin1String(" LIKE ? ESCAPE '\\'");
}

QString containsArgument(const QString &text, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return text;
    QString pattern = text;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
    pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

const char *typeName(FieldType t)
{
    switch (t) {
    case FieldType::Date: return "Date";
    case FieldType::Memo: return "Memo";
    case FieldType::Text: break;
    }
    return "Text";
}

} // namespace

// The ordered, filtered row ids of the walk, with a gap at the last edit, so that a walk
// which takes each record out of the view stays linear. Finding a record's row scans the
// ids; a run of such lookups (going to each selected record) builds a map of positions
// instead, kept up to date as the ids move.
class Table::RowIds
{
public:
    void assign(std::vector<qint64> ids)
    {
        m_data = std::move(ids);
        m_gapStart = m_gapEnd = m_data.size();
        m_positions.clear();
        m_mapped = false;
        m_scans = 0;
    }
    size_t size() const { return m_data.size() - gap(); }
    bool empty() const { return size() == 0; }
    qint64 at(size_t i) const { return i < m_gapStart ? m_data[i] : m_data[i + gap()]; }
    void erase(size_t i)
    {
        moveGap(i);
        if (m_mapped)
            m_positions.remove(m_data[m_gapEnd]);
        ++m_gapEnd;
    }
    int indexOf(qint64 id) const
    {
        if (!m_mapped && size() > ScanLimit && ++m_scans > ScansBeforeMap) {
            m_mapped = true;
            m_positions.reserve(qsizetype(size()));
            placed(0, m_gapStart);
            placed(m_gapEnd, m_data.size());
        }
        if (m_mapped) {
            const auto it = m_positions.constFind(id);
            if (it == m_positions.constEnd())
                return -1;
            const size_t p = it.value();
            return int(p < m_gapStart ? p : p - gap());
        }
        for (size_t i = 0; i < m_gapStart; ++i)
            if (m_data[i] == id)
                return int(i);
        for (size_t i = m_gapEnd; i < m_data.size(); ++i)
            if (m_data[i] == id)
                return int(i - gap());
        return -1;
    }

private:
    static constexpr size_t ScanLimit = 4096;
    static constexpr int ScansBeforeMap = 16;

    size_t gap() const { return m_gapEnd - m_gapStart; }
    // The ids at physical positions [from, to) are where they now stand.
    void placed(size_t from, size_t to) const
    {
        if (!m_mapped)
            return;
        for (size_t p = from; p < to; ++p)
            m_positions.insert(m_data[p], p);
    }
    void moveGap(size_t i)
    {
        if (i < m_gapStart) {
            const size_t n = m_gapStart - i;
            std::move_backward(m_data.begin() + i, m_data.begin() + m_gapStart, m_data.begin() + m_gapEnd);
            m_gapStart -= n;
            m_gapEnd -= n;
            placed(m_gapEnd, m_gapEnd + n);
        } else if (i > m_gapStart) {
            const size_t n = i - m_gapStart;
            std::move(m_data.begin() + m_gapEnd, m_data.begin() + m_gapEnd + n, m_data.begin() + m_gapStart);
            placed(m_gapStart, m_gapStart + n);
            m_gapStart += n;
            m_gapEnd += n;
        }
    }

    std::vector<qint64> m_data;
    size_t m_gapStart = 0;
    size_t m_gapEnd = 0;
    mutable QHash<qint64, size_t> m_positions; // id -> physical position, once mapped
    mutable bool m_mapped = false;
    mutable int m_scans = 0;
};

// ---- Field ----

QString Field::name() const { return m_table->m_fields.at(m_index).name; }
FieldType Field::type() const { return m_table->m_fields.at(m_index).type; }
int Field::width() const { return m_table->m_fields.at(m_index).width; }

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

Table::Table(QObject *parent) : QObject(parent), m_rows(std::make_unique<RowIds>()) {}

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
        throw StoreError(QStringLiteral("Cannot change the name of the open table %1").arg(m_path));
    m_tableName = name;
}

void Table::setDatabaseName(const QString &folder)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot change the folder of the open table %1").arg(m_path));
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

sqlite3_stmt *Table::prepare(const QString &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    return stmt;
}

void Table::exec(const QString &sql) const
{
    char *msg = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
}

bool Table::isDiskFull(int code, const QString &file) const
{
    if ((code & 0xff) == SQLITE_FULL)
        return true;
    // A write, a growth of the file or of its shared-memory index cut short by a full disk
    // (or by a file-size limit) comes back from the store as an I/O error.
    switch (code) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP:
        break;
    default:
        return false;
    }
    const int sysErrno = m_db ? sqlite3_system_errno(m_db) : 0;
    if (sysErrno == ENOSPC || sysErrno == EFBIG || sysErrno == EDQUOT)
        return true;
    // The store does not always keep the system's reason: look at the room left.
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &fs) == 0
        && quint64(fs.f_bavail) * fs.f_frsize < 1024 * 1024)
        return true;
    struct rlimit limit = {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

void Table::fail(const QString &what, int rc) const
{
    m_diskFull = false;
    const QString file = m_path.isEmpty() ? fileName() : m_path;
    QString text = what;
    if (text.isEmpty()) {
        const int code = rc ? rc : (m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR);
        m_diskFull = isDiskFull(code, file);
        switch (m_diskFull ? SQLITE_FULL : code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            text = QStringLiteral("Table is in use by another program");
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            text = QStringLiteral("File is not a table or is damaged");
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            text = QStringLiteral("Cannot open or write the table file");
            break;
        case SQLITE_FULL:
            text = QStringLiteral("The disk is full");
            break;
        default:
            text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
        }
    }
    throw StoreError(QStringLiteral("%1.\nTable: %2").arg(text, QDir::toNativeSeparators(file)));
}

void Table::finalizeStatements()
{
    for (sqlite3_stmt **s : {&m_selectRow, &m_insert, &m_delete, &m_findKey}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    for (sqlite3_stmt *s : std::as_const(m_updates))
        sqlite3_finalize(s);
    m_updates.clear();
    sqlite3_finalize(m_selectBlock);
    m_selectBlock = nullptr;
    m_blockFields.clear();
    m_copySource = nullptr;
    m_copyNames.clear();
    m_copyMap.clear();
    m_ahead.clear();
    m_deferred.clear();
    m_lastDeferred = -1;
    m_deferredGroup.clear();
    m_deferredRow.clear();
    m_partial = false;
    m_unreadOriginals.clear();
}

void Table::checkOpen(const char *what) const
{
    if (!m_db)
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
    m_path = fileName();
    if (!QFileInfo(m_path).isFile()) {
        const QString path = m_path;
        m_path.clear();
        throw StoreError(QStringLiteral("Table does not exist.\nTable: %1").arg(QDir::toNativeSeparators(path)));
    }
    // On a full disk the shared-memory index of the journal cannot be made; the log can
    // still be read when this connection keeps that index to itself (and the file locked
    // while it is open).
    for (bool ownIndex = false;; ownIndex = true) {
        try {
            openConnection(exclusive, ownIndex);
            break;
        } catch (const StoreError &) {
            if (ownIndex || exclusive || !m_diskFull)
                throw;
        }
    }
    m_exclusive = exclusive;
    m_transactionDepth = 0;
    m_rowsStale = true;
    m_currentResolved = false;
    m_currentId = -1;
    // Bound controls read the current record as soon as they hear of the change.
    m_values = QVector<QString>(m_fields.size());
    setState(State::Browse);
    notifyReset();
    first();
}

void Table::openConnection(bool exclusive, bool ownIndex)
{
    m_path = fileName();
    sqlite3 *db = nullptr;
    // A table is used from one thread, so its connection needs no locking of its own.
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db = db;
    try {
        if (rc != SQLITE_OK)
            fail(QString(), rc);
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, exclusive ? 200 : 1000);
        if (ownIndex)
            exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        if (exclusive) {
            // Held from the first transaction until the connection closes, so no other
            // process can open the table meanwhile.
            exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            exec(QStringLiteral("BEGIN EXCLUSIVE"));
            exec(QStringLiteral("COMMIT"));
        }
        exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        readLayout();
        applyOrder();
    } catch (...) {
        finalizeStatements();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_path.clear();
        m_fields.clear();
        throw;
    }
}

void Table::readLayout()
{
    // The table inside the file is named after the file.
    const QString wanted = storedName();
    sqlite3_stmt *stmt = prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    m_storedName.clear();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString name = columnText(stmt, 0);
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            m_storedName = name;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    if (m_storedName.isEmpty())
        fail(QStringLiteral("File holds no table named %1").arg(wanted));

    FieldDefs stored;
    stmt = prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
    bindText(stmt, 1, m_storedName);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        stored << parseDeclared(columnText(stmt, 0), columnText(stmt, 1));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString(), rc);

    m_fields.clear();
    m_storedColumns.clear();
    m_fieldIndex.clear();
    auto findStored = [&](const QString &name) -> const FieldDef * {
        for (const FieldDef &d : stored)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                return &d;
        return nullptr;
    };
    if (m_declared.isEmpty()) {
        m_fields = stored;
        for (const FieldDef &d : stored)
            m_storedColumns << d.name;
    } else {
        for (const FieldDef &d : m_declared) {
            const FieldDef *s = findStored(d.name);
            if (!s)
                fail(QStringLiteral("Field '%1' not found").arg(d.name));
            if (s->type != d.type)
                fail(QStringLiteral("Field '%1' is of type %2, expected %3")
                         .arg(d.name, QLatin1String(typeName(s->type)), QLatin1String(typeName(d.type))));
            m_fields << d;
            m_storedColumns << s->name;
        }
    }
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields[i].name.toLower(), i);

    // Stored indexes.
    m_indexes.clear();
    stmt = prepare(QStringLiteral("SELECT name, partial FROM pragma_index_list(?)"));
    bindText(stmt, 1, m_storedName);
    QStringList names;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        if (sqlite3_column_int(stmt, 1) == 0)
            names << columnText(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    for (const QString &stored : names) {
        IndexDef def;
        if (stored == primaryIndexStored)
            def.primary = true;
        else if (stored.startsWith(indexPrefix))
            def.name = stored.mid(indexPrefix.size());
        else
            continue;
        stmt = prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"));
        bindText(stmt, 1, stored);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            def.fields << columnText(stmt, 0);
        sqlite3_finalize(stmt);
        m_indexes << def;
    }
    std::stable_sort(m_indexes.begin(), m_indexes.end(),
                     [](const IndexDef &a, const IndexDef &b) { return a.primary && !b.primary; });
    m_keyFields = QVector<bool>(m_fields.size(), false);
    for (const IndexDef &d : std::as_const(m_indexes))
        if (d.primary)
            for (const QString &f : d.fields)
                if (const int i = m_fieldIndex.value(f.toLower(), -1); i >= 0)
                    m_keyFields[i] = true;

    QStringList cols;
    QStringList marks;
    for (const QString &c : m_storedColumns) {
        cols << quoted(c);
        marks << QStringLiteral("?");
    }
    const QString t = quoted(m_storedName);
    if (!cols.isEmpty()) {
        m_selectRow = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(cols.join(QLatin1Char(',')), t));
        m_insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    }
    m_delete = prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(t));

    // Filters name fields; they take effect against the new layout.
    const QString filterText = m_filterText;
    m_filterTerms.clear();
    m_filterText.clear();
    if (!filterText.isEmpty())
        setFilter(filterText);
    m_containsField = m_containsFieldName.isEmpty() ? -1 : m_fieldIndex.value(m_containsFieldName.toLower(), -1);
}

void Table::applyOrder()
{
    m_orderFields.clear();
    if (!m_db)
        return;
    const IndexDef *index = nullptr;
    for (const IndexDef &d : m_indexes)
        if (m_indexName.isEmpty() ? d.primary : d.name.compare(m_indexName, Qt::CaseInsensitive) == 0)
            index = &d;
    if (!index) {
        if (m_indexName.isEmpty())
            return; // no primary key: the order of insertion
        fail(QStringLiteral("Index '%1' does not exist").arg(m_indexName));
    }
    for (const QString &f : index->fields) {
        const int i = m_fieldIndex.value(f.toLower(), -1);
        if (i < 0)
            fail(QStringLiteral("Index field '%1' is not a field of the table").arg(f));
        m_orderFields << i;
    }
}

void Table::close()
{
    if (!m_db)
        return;
    std::exception_ptr closeError;
    if (m_transactionDepth > 0) {
        m_transactionDepth = 1;
        try {
            commitTransaction();
        } catch (...) {
            closeError = std::current_exception();
            // Closing cannot keep a transaction that will not commit.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_transactionDepth = 0;
        }
    }
    finalizeStatements();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_exclusive = false;
    m_path.clear();
    m_fields.clear();
    m_storedColumns.clear();
    m_fieldIndex.clear();
    m_indexes.clear();
    m_values.clear();
    m_original.clear();
    m_partial = false;
    m_unreadOriginals.clear();
    m_rows->assign({});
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
        throw StoreError(QStringLiteral("Cannot create the open table %1").arg(m_path));
    const QString path = resolvedPath();
    const QString existing = fileName();
    for (const QString &p : {existing, path})
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(p + QLatin1String(suffix));
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db = db;
    m_path = path;
    try {
        if (rc != SQLITE_OK)
            fail(QString(), rc);
        const QString t = quoted(storedName());
        QStringList cols;
        for (const FieldDef &d : fields) {
            QString c = quoted(d.name) + QLatin1Char(' ') + declaredType(d);
            if (d.type == FieldType::Text)
                c += QLatin1String(" DEFAULT ''");
            cols << c;
        }
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // A table being created holds nothing yet that a crash could lose.
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
        exec(QStringLiteral("BEGIN"));
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, cols.join(QLatin1String(", "))));
        for (const IndexDef &idx : indexes) {
            QStringList f;
            for (const QString &n : idx.fields)
                f << quoted(n);
            if (idx.primary) {
                exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(quoted(primaryIndexStored), t, f.join(QLatin1Char(','))));
                // A blank date is stored as NULL, which a unique index lets repeat; key
                // parts that are dates are held unique among the blank ones as well.
                QStringList others;
                QStringList blanks;
                for (const QString &n : idx.fields) {
                    const auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef &d) { return d.name.compare(n, Qt::CaseInsensitive) == 0; });
                    if (it != fields.end() && it->type == FieldType::Date)
                        blanks << quoted(n) + QLatin1String(" IS NULL");
                    else
                        others << quoted(n);
                }
                if (!blanks.isEmpty() && !others.isEmpty())
                    exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3) WHERE %4")
                             .arg(quoted(blankKeyIndexStored), t, others.join(QLatin1Char(',')), blanks.join(QLatin1String(" AND "))));
            } else {
                exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quoted(indexPrefix + idx.name), t, f.join(QLatin1Char(','))));
            }
        }
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_path.clear();
        throw;
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
}

void Table::emptyTable()
{
    if (isOpen()) {
        checkBrowseMode();
        flushDeferred();
        exec(QStringLiteral("DELETE FROM %1").arg(quoted(m_storedName)));
        m_ahead.clear();
        m_partial = false;
        m_unreadOriginals.clear();
        m_rows->assign({});
        m_rowsStale = false;
        m_currentId = -1;
        m_current = -1;
        m_currentResolved = true;
        m_values = QVector<QString>(m_fields.size());
        m_eof = m_bof = true;
        notifyReset();
        notifyCurrent();
        return;
    }
    open();
    try {
        exec(QStringLiteral("DELETE FROM %1").arg(quoted(m_storedName)));
    } catch (...) {
        close();
        throw;
    }
    close();
}

void Table::addIndex(const QString &name, const QStringList &fields)
{
    if (isOpen())
        throw StoreError(QStringLiteral("Cannot add an index to the open table %1").arg(m_path));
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
        QStringList cols;
        for (const QString &f : fields) {
            const int i = m_fieldIndex.value(f.toLower(), -1);
            if (i < 0)
                fail(QStringLiteral("Field '%1' not found").arg(f));
            cols << quoted(m_storedColumns.at(i));
        }
        const QString stored = quoted(indexPrefix + name);
        exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(stored));
        exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(stored, quoted(m_storedName), cols.join(QLatin1Char(','))));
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

IndexDefs Table::indexDefs() const { return m_indexes; }

void Table::setIndexName(const QString &name)
{
    if (name.compare(m_indexName, Qt::CaseInsensitive) == 0 && !m_orderFields.isEmpty() == isOpen())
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
    m_rowsStale = true;
    m_currentResolved = false;
    notifyReset();
    notifyCurrent();
}

QStringList Table::indexFieldNames() const
{
    QStringList names;
    for (int i : m_orderFields)
        names << m_fields.at(i).name;
    return names;
}

// ---- Table: the walk ----

QString Table::selectIdsSql() const
{
    return selectWalkSql(QStringLiteral("rowid"));
}

QString Table::selectWalkSql(const QString &columns) const
{
    QString sql = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + quoted(m_storedName);
    QStringList where;
    for (const auto &term : m_filterTerms)
        where << quoted(m_storedColumns.at(term.first)) + QLatin1String(" IS ?");
    if (m_containsField >= 0 && !m_containsText.isEmpty())
        where << containsSql(quoted(m_storedColumns.at(m_containsField)), m_containsCase);
    if (!where.isEmpty())
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    QStringList order;
    for (int i : m_orderFields)
        order << quoted(m_storedColumns.at(i));
    order << QStringLiteral("rowid");
    sql += QLatin1String(" ORDER BY ") + order.join(QLatin1Char(','));
    return sql;
}

void Table::bindFilter(sqlite3_stmt *stmt, int first) const
{
    int pos = first;
    for (const auto &term : m_filterTerms) {
        // A blank date is NULL; a text compares as stored.
        const bool isDate = m_fields.at(term.first).type == FieldType::Date;
        bindText(stmt, pos++, isDate && term.second.isEmpty() ? QString() : term.second);
    }
    if (m_containsField >= 0 && !m_containsText.isEmpty())
        bindText(stmt, pos++, containsArgument(m_containsText, m_containsCase));
}

void Table::loadRowIds() const
{
    // The order and the filters are the store's: it must hold every post first.
    flushDeferred();
    sqlite3_stmt *stmt = prepare(selectIdsSql());
    bindFilter(stmt, 1);
    std::vector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    m_rows->assign(std::move(ids));
    m_rowsStale = false;
    m_currentResolved = false;
}

int Table::recordCount() const
{
    return m_db ? int(rowIds().size()) : 0;
}

const Table::RowIds &Table::rowIds() const
{
    if (m_db && m_rowsStale)
        loadRowIds();
    return *m_rows;
}

// The row of the current record in the walk. A current record that left the view since
// (its row ids were re-read) is placed where it would sort: on the record after it.
int Table::resolveCurrent() const
{
    const RowIds &ids = rowIds();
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
    values.resize(m_fields.size());
    if (!m_selectRow)
        return;
    sqlite3_reset(m_selectRow);
    sqlite3_bind_int64(m_selectRow, 1, rowid);
    const int rc = sqlite3_step(m_selectRow);
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < values.size(); ++i)
            values[i] = columnText(m_selectRow, i);
        applyDeferred(rowid, values);
    } else {
        sqlite3_reset(m_selectRow);
        if (rc != SQLITE_DONE)
            fail(QString(), rc);
        fail(QStringLiteral("Record not found; it was deleted by another program"));
    }
    sqlite3_reset(m_selectRow);
}

// The fields a walk reads ahead: those it used so far in this transaction. A field it
// never touched is unchanged, so the record keeps its place in the order and still
// passes the filters.
QVector<bool> Table::walkFields() const
{
    QVector<bool> fields = m_touchedFields;
    fields.resize(m_fields.size(), false);
    return fields;
}

// Inside a transaction every read sees the same snapshot, so the records a walk is
// about to visit can be read in one statement ahead of it; only our own posts and
// deletes change them, and those drop what they touch. Only the fields the walk uses
// are read: decoding all of a record costs more than finding it.
void Table::readAhead(int row) const
{
    m_ahead.clear();
    const QVector<bool> fields = walkFields();
    if (!m_selectBlock || fields != m_blockFields) {
        sqlite3_finalize(m_selectBlock);
        m_selectBlock = nullptr;
        QStringList cols{QStringLiteral("rowid")};
        for (int i = 0; i < m_storedColumns.size(); ++i)
            if (fields[i])
                cols << quoted(m_storedColumns[i]);
        // One lookup by rowid per record; "rowid IN (...)" would first build a temporary
        // index of the list.
        const QString one = QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                .arg(cols.join(QLatin1Char(',')), quoted(m_storedName));
        QStringList parts;
        for (int i = 0; i < ReadAheadRows; ++i)
            parts << one;
        m_selectBlock = prepare(parts.join(QLatin1String(" UNION ALL ")));
        m_blockFields = fields;
    }
    const RowIds &ids = *m_rows;
    sqlite3_reset(m_selectBlock);
    for (int i = 0; i < ReadAheadRows; ++i) {
        const size_t r = size_t(row) + size_t(i);
        sqlite3_bind_int64(m_selectBlock, i + 1, r < ids.size() ? ids.at(r) : -1);
    }
    int rc;
    while ((rc = sqlite3_step(m_selectBlock)) == SQLITE_ROW) {
        QVector<QString> values(m_fields.size());
        int col = 1;
        for (int i = 0; i < values.size(); ++i)
            if (fields[i])
                values[i] = columnText(m_selectBlock, col++);
        const qint64 id = sqlite3_column_int64(m_selectBlock, 0);
        applyDeferred(id, values);
        m_ahead.insert(id, std::move(values));
    }
    sqlite3_reset(m_selectBlock);
    if (rc != SQLITE_DONE) {
        m_ahead.clear();
        fail(QString(), rc);
    }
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
    if (touched >= 0 && touched < m_touchedFields.size() && !m_touchedFields[touched]) {
        m_touchedFields[touched] = true;
        m_ahead.clear();
    }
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
    const RowIds &ids = rowIds();
    m_partial = false;
    m_unreadOriginals.clear();
    if (row < 0 || ids.empty()) {
        m_current = -1;
        m_currentId = -1;
        m_values = QVector<QString>(m_fields.size());
    } else {
        m_current = std::min(row, int(ids.size()) - 1);
        m_currentId = ids.at(size_t(m_current));
        if (walking && m_transactionDepth > 0 && m_selectRow && !m_touchedFields.contains(true)) {
            // A walk that has used no field yet reads none: each is read when first used.
            m_values = QVector<QString>(m_fields.size());
            applyDeferred(m_currentId, m_values);
            if (m_noFields.size() != m_fields.size())
                m_noFields = QVector<bool>(m_fields.size(), false);
            m_loadedFields = m_noFields;
            m_partial = true;
        } else if (walking && m_transactionDepth > 0 && m_selectRow) {
            auto it = m_ahead.find(m_currentId);
            if (it == m_ahead.end()) {
                readAhead(m_current);
                it = m_ahead.find(m_currentId);
            }
            if (it != m_ahead.end()) {
                m_values = std::move(it.value());
                m_ahead.erase(it);
                m_partial = m_blockFields.contains(false);
                if (m_partial)
                    m_loadedFields = m_blockFields;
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
    if (!m_db || m_state == State::Insert)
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
        throw StoreError(QStringLiteral("Table %1 is not in edit or insert mode").arg(QFileInfo(m_path).fileName()));
    if (m_partial && !m_loadedFields.at(index)) {
        // A field written before it is read is not read at all: it is stored whatever it
        // held. A key or order field is read, so the record keeps its place.
        if (m_state == State::Edit && !m_keyFields.value(index) && !m_orderFields.contains(index)) {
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
    m_values = QVector<QString>(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].type != FieldType::Date)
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
            m_values = QVector<QString>(m_fields.size());
    }
    setState(State::Browse);
    notifyCurrent();
}

// One prepared UPDATE per set of changed fields, for one record or for a block of them;
// a walk changes the same few fields of every record.
sqlite3_stmt *Table::updateStatement(const QVector<int> &changed, bool block) const
{
    QByteArray key;
    key.reserve(changed.size() * 2 + 1);
    key.append(block ? 'B' : 'R');
    for (int i : changed)
        key.append(char(i & 0xff)).append(char(i >> 8));
    if (sqlite3_stmt *stmt = m_updates.value(key))
        return stmt;
    if (m_updates.size() >= 32) {
        for (sqlite3_stmt *stmt : std::as_const(m_updates))
            sqlite3_finalize(stmt);
        m_updates.clear();
    }
    QStringList sets;
    for (int i : changed)
        sets << quoted(m_storedColumns.at(i)) + QLatin1String("=?");
    // The block's rowids come as one JSON array; the store visits them in its own order.
    const QString where = block ? QStringLiteral("rowid IN (SELECT value FROM json_each(?))") : QStringLiteral("rowid=?");
    sqlite3_stmt *stmt = prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                     .arg(quoted(m_storedName), sets.join(QLatin1Char(',')), where));
    m_updates.insert(key, stmt);
    return stmt;
}

// Binds the values, then the record when there is one (its rowid, or a JSON array of
// rowids for a block), and runs the INSERT or UPDATE.
void Table::runWrite(sqlite3_stmt *stmt, const QVector<QString> &values, qint64 rowid, const QByteArray &ids) const
{
    // The encoded values live until the step, so the store need not copy each one.
    std::vector<QByteArray> utf8;
    utf8.reserve(size_t(values.size()));
    sqlite3_reset(stmt);
    int pos = 1;
    for (const QString &v : values) {
        if (v.isNull()) {
            sqlite3_bind_null(stmt, pos++);
            continue;
        }
        utf8.push_back(v.toUtf8());
        sqlite3_bind_text(stmt, pos++, utf8.back().constData(), int(utf8.back().size()), SQLITE_STATIC);
    }
    if (!ids.isEmpty())
        sqlite3_bind_text(stmt, pos, ids.constData(), int(ids.size()), SQLITE_STATIC);
    else if (rowid >= 0)
        sqlite3_bind_int64(stmt, pos, rowid);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw KeyViolation(QStringLiteral("Key violation.\nTable: %1").arg(QDir::toNativeSeparators(m_path)));
        fail(QString(), rc);
    }
}

// A post can wait for a block write when it cannot break a key and the walk's
// transaction will carry it anyway: it is stored at the latest when that transaction
// commits, and before anything reads the store by SQL.
bool Table::deferrable(const QVector<int> &changed) const
{
    if (m_transactionDepth == 0 || m_deferredRow.contains(m_currentId))
        return false;
    // The first post writes at once and so holds the write lock, as it did before.
    if (sqlite3_txn_state(m_db, nullptr) != SQLITE_TXN_WRITE)
        return false;
    for (int i : changed)
        if (m_keyFields.value(i))
            return false;
    return true;
}

void Table::defer(const QVector<int> &changed)
{
    // A walk gives most records the same change as the one before.
    const auto sameChange = [&](const DeferredPost &d) {
        if (d.fields != changed)
            return false;
        for (int k = 0; k < changed.size(); ++k) {
            const QString &v = m_values[changed[k]];
            if (d.values[k] != v || d.values[k].isNull() != v.isNull())
                return false;
        }
        return true;
    };
    int group = m_lastDeferred;
    if (group < 0 || size_t(group) >= m_deferred.size() || !sameChange(m_deferred[size_t(group)])) {
        QString key;
        QVector<QString> values;
        values.reserve(changed.size());
        for (int i : changed) {
            const QString &v = m_values[i];
            values << v;
            // Field, null or length, text: no two different changes share a key.
            key.append(QChar(ushort(i)));
            key.append(v.isNull() ? QChar(0xffff) : QChar(ushort(v.size() & 0xffff)));
            key.append(QChar(ushort(v.size() >> 16)));
            key.append(v);
        }
        auto it = m_deferredGroup.find(key);
        if (it == m_deferredGroup.end()) {
            it = m_deferredGroup.insert(key, int(m_deferred.size()));
            m_deferred.push_back({changed, values, {}});
        }
        group = it.value();
        m_lastDeferred = group;
    }
    m_deferred[size_t(group)].ids.push_back(m_currentId);
    m_deferredRow.insert(m_currentId, group);
    if (m_deferredRow.size() >= MaxDeferredRows || int(m_deferred.size()) > MaxDeferredGroups)
        flushDeferred();
}

// A record read from the store shows the posts still waiting for it.
void Table::applyDeferred(qint64 rowid, QVector<QString> &values) const
{
    if (m_deferredRow.isEmpty())
        return;
    const auto it = m_deferredRow.constFind(rowid);
    if (it == m_deferredRow.constEnd())
        return;
    const DeferredPost &d = m_deferred[size_t(it.value())];
    for (int k = 0; k < d.fields.size(); ++k)
        values[d.fields[k]] = d.values[k];
}

// Writes the posts still waiting. A block the store refuses is reported after the
// others were written, so one failure costs only the records it held.
void Table::flushDeferred() const
{
    if (m_deferred.empty())
        return;
    std::vector<DeferredPost> posts;
    posts.swap(m_deferred);
    m_lastDeferred = -1;
    m_deferredGroup.clear();
    m_deferredRow.clear();
    std::exception_ptr firstError;
    for (const DeferredPost &d : posts) {
        try {
            if (d.ids.size() == 1) {
                runWrite(updateStatement(d.fields), d.values, d.ids.front());
                continue;
            }
            QByteArray ids;
            ids.reserve(qsizetype(d.ids.size()) * 8 + 2);
            ids.append('[');
            for (size_t k = 0; k < d.ids.size(); ++k) {
                if (k)
                    ids.append(',');
                ids.append(QByteArray::number(d.ids[k]));
            }
            ids.append(']');
            runWrite(updateStatement(d.fields, true), d.values, -1, ids);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError) {
        // What did not reach the store is gone: the records are read again from it, so
        // what is shown is what is stored.
        m_ahead.clear();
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
    if (m_state == State::Insert) {
        sqlite3_stmt *stmt = m_insert;
        if (!stmt)
            fail(QStringLiteral("Table has no fields"));
        // A new record may take the rowid of a deleted one that still has a post waiting.
        flushDeferred();
        runWrite(stmt, m_values);
    } else {
        // Only the changed fields are written: indexes over the others are left alone,
        // and a walk that changes one field costs one field.
        QVector<int> changed;
        const QVector<QString> &now = m_values;
        const QVector<QString> &before = m_original;
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != before[i] || now[i].isNull() != before[i].isNull()
                || (!m_unreadOriginals.isEmpty() && m_unreadOriginals.contains(i)))
                changed << i;
        if (!changed.isEmpty()) {
            m_ahead.remove(m_currentId);
            if (deferrable(changed)) {
                defer(changed);
            } else {
                if (m_deferredRow.contains(m_currentId))
                    flushDeferred();
                QVector<QString> values;
                values.reserve(changed.size());
                for (int i : std::as_const(changed))
                    values << m_values[i];
                runWrite(updateStatement(changed), values, m_currentId);
            }
        }
    }

    const bool inserted = m_state == State::Insert;
    const bool passes = passesFilter(m_values, m_partial ? &m_loadedFields : nullptr);
    if (inserted) {
        // Where the new record sorts is found when the walk is next needed, so that a
        // run of appends (an import) costs no lookups.
        m_currentId = sqlite3_last_insert_rowid(m_db);
        m_rowsStale = true;
        m_currentResolved = false;
        setState(State::Browse);
        notifyReset();
        notifyCurrent();
        return passes;
    }

    const bool orderChanged = !orderValuesEqual(m_values, m_original);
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
            m_rows->erase(size_t(row));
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
    sqlite3_reset(m_delete);
    m_ahead.remove(m_currentId);
    sqlite3_bind_int64(m_delete, 1, m_currentId);
    const int rc = sqlite3_step(m_delete);
    sqlite3_reset(m_delete);
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    if (row >= 0)
        m_rows->erase(size_t(row));
    notifyReset();
    moveTo(row >= recordCount() ? recordCount() - 1 : row);
    m_eof = isEmpty() || row >= recordCount();
    m_bof = isEmpty();
}

// ---- Table: fields ----

Field Table::findField(const QString &name)
{
    const int i = m_fieldIndex.value(name.trimmed().toLower(), -1);
    return i < 0 ? Field() : Field(this, i);
}

Field Table::fieldByName(const QString &name)
{
    checkOpen("find a field");
    Field f = findField(name);
    if (!f.isValid())
        throw StoreError(QStringLiteral("Field '%1' not found.\nTable: %2").arg(name, QDir::toNativeSeparators(m_path)));
    return f;
}

void Table::copyFieldsFrom(Table &source)
{
    // A merge copies from one source record after the other: the fields are matched by
    // name once per source layout. The source record is read whole without adding its
    // fields to what its walk reads ahead, so records not copied stay cheap to pass.
    if (source.m_partial)
        source.completeCurrent();
    bool sameLayout = m_copySource == &source && m_copyNames.size() == source.m_fields.size();
    for (int i = 0; sameLayout && i < source.m_fields.size(); ++i)
        sameLayout = m_copyNames.at(i) == source.m_fields.at(i).name;
    if (!sameLayout) {
        m_copySource = &source;
        m_copyNames.clear();
        m_copyMap.clear();
        for (const FieldDef &f : std::as_const(source.m_fields)) {
            m_copyNames << f.name;
            m_copyMap << findField(f.name).index();
        }
    }
    for (int i = 0; i < source.fieldCount(); ++i) {
        if (m_copyMap.at(i) < 0)
            continue;
        Field target(this, m_copyMap.at(i));
        const QString &v = source.m_values.at(i);
        if (target.type() == FieldType::Date || source.m_fields.at(i).type == FieldType::Date)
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
    if (m_findKey && m_findKeyUsed != std::min(values.size(), m_findKeyFields.size())) {
        sqlite3_finalize(m_findKey);
        m_findKey = nullptr;
    }
    if (!m_findKey) {
        const IndexDef *primary = nullptr;
        for (const IndexDef &d : m_indexes)
            if (d.primary)
                primary = &d;
        if (!primary)
            fail(QStringLiteral("Table has no primary key"));
        QStringList terms;
        QVector<int> keyFields;
        for (const QString &name : primary->fields) {
            const int i = m_fieldIndex.value(name.toLower(), -1);
            if (i < 0)
                fail(QStringLiteral("Key field '%1' is not a field of the table").arg(name));
            if (keyFields.size() < values.size())
                terms << quoted(m_storedColumns.at(i)) + QLatin1String(" IS ?");
            keyFields << i;
        }
        for (const auto &term : m_filterTerms)
            terms << quoted(m_storedColumns.at(term.first)) + QLatin1String(" IS ?");
        if (m_containsField >= 0 && !m_containsText.isEmpty())
            terms << containsSql(quoted(m_storedColumns.at(m_containsField)), m_containsCase);
        m_findKey = prepare(QStringLiteral("SELECT rowid FROM ") + quoted(m_storedName) + QLatin1String(" WHERE ")
                            + terms.join(QLatin1String(" AND ")) + QLatin1String(" LIMIT 1"));
        m_findKeyFields = keyFields;
        m_findKeyUsed = std::min(values.size(), keyFields.size());
    }
    sqlite3_stmt *stmt = m_findKey;
    sqlite3_reset(stmt);
    int b = 1;
    for (qsizetype k = 0; k < m_findKeyUsed; ++k) {
        const int i = m_findKeyFields.at(k);
        QString v = values[k];
        if (m_fields.at(i).type == FieldType::Date && v.trimmed().isEmpty())
            v = QString();
        else if (m_fields.at(i).type != FieldType::Date)
            v = cutToWidth(v, m_fields.at(i).width);
        bindText(stmt, b++, v);
    }
    for (const auto &term : m_filterTerms)
        bindText(stmt, b++, m_fields.at(term.first).type == FieldType::Date && term.second.isEmpty() ? QString() : term.second);
    if (m_containsField >= 0 && !m_containsText.isEmpty())
        bindText(stmt, b++, containsArgument(m_containsText, m_containsCase));
    const int rc = sqlite3_step(stmt);
    const qint64 id = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_reset(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(QString(), rc);
    if (id < 0)
        return false;
    // The row in the walk is found only when the walk needs it.
    m_currentId = id;
    m_currentResolved = false;
    m_unreadOriginals.clear();
    if (m_transactionDepth > 0 && m_selectRow) {
        // Inside bulk work a lookup often only asks whether the record is there: its
        // fields are read when first used.
        m_values = QVector<QString>(m_fields.size());
        if (m_noFields.size() != m_fields.size())
            m_noFields = QVector<bool>(m_fields.size(), false);
        m_loadedFields = m_noFields;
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
    std::vector<std::pair<int, QString>> terms;
    const QString expr = expression.trimmed();
    if (!expr.isEmpty()) {
        static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*'((?:[^']|'')*)'\\s*(?:(?i:and)\\s+|$)"));
        qsizetype pos = 0;
        while (pos < expr.size()) {
            const auto m = term.match(expr.mid(pos));
            if (!m.hasMatch())
                throw StoreError(QStringLiteral("Invalid filter expression: %1").arg(expression));
            const QString name = m.captured(1);
            QString text = m.captured(2);
            text.replace(QLatin1String("''"), QLatin1String("'"));
            if (isOpen()) {
                const int i = m_fieldIndex.value(name.toLower(), -1);
                if (i < 0)
                    throw StoreError(QStringLiteral("Field '%1' not found.\nTable: %2").arg(name, QDir::toNativeSeparators(m_path)));
                terms.emplace_back(i, text);
            }
            pos += m.capturedLength(0);
        }
    }
    // A pending change is stored under the filter it was made under.
    if (isOpen())
        checkBrowseMode();
    m_filterText = expr;
    m_filterTerms = std::move(terms);
    if (isOpen())
        restartWalk();
}

// The row set changed: the walk is read again and starts at its first record.
void Table::restartWalk()
{
    sqlite3_finalize(m_findKey); // the lookup holds the filters
    m_findKey = nullptr;
    m_rowsStale = true;
    m_currentId = -1;
    m_currentResolved = false;
    notifyReset();
    first();
}

void Table::setContainsFilter(const QString &field, const QString &text, Qt::CaseSensitivity cs)
{
    if (field.compare(m_containsFieldName, Qt::CaseInsensitive) == 0 && text == m_containsText && cs == m_containsCase)
        return;
    if (isOpen()) {
        if (!text.isEmpty() && m_fieldIndex.value(field.toLower(), -1) < 0)
            throw StoreError(QStringLiteral("Field '%1' not found.\nTable: %2").arg(field, QDir::toNativeSeparators(m_path)));
        checkBrowseMode();
    }
    m_containsFieldName = field;
    m_containsText = text;
    m_containsCase = cs;
    if (!isOpen())
        return;
    m_containsField = m_fieldIndex.value(field.toLower(), -1);
    restartWalk();
}

// Fields not held (of a record read in part) are unchanged since the record passed.
bool Table::passesFilter(const QVector<QString> &values, const QVector<bool> *held) const
{
    for (const auto &term : m_filterTerms) {
        if (held && !held->at(term.first))
            continue;
        const QString &v = values.at(term.first);
        if (m_fields.at(term.first).type == FieldType::Date && term.second.isEmpty()) {
            if (!v.isNull())
                return false;
        } else if (v.isNull() || v != term.second) {
            return false;
        }
    }
    if (m_containsField >= 0 && !m_containsText.isEmpty() && (!held || held->at(m_containsField)))
        return textContains(values.at(m_containsField), m_containsText, m_containsCase);
    return true;
}

// ---- Table: order ----

bool Table::orderValuesEqual(const QVector<QString> &a, const QVector<QString> &b) const
{
    for (int i : m_orderFields)
        if (a.at(i) != b.at(i) || a.at(i).isNull() != b.at(i).isNull())
            return false;
    return true;
}

int Table::compareOrder(const QVector<QString> &a, qint64 rowA, const QVector<QString> &b, qint64 rowB) const
{
    for (int i : m_orderFields) {
        const QString &x = a.at(i);
        const QString &y = b.at(i);
        if (x.isNull() != y.isNull())
            return x.isNull() ? -1 : 1; // blanks sort first, as the store sorts NULL
        const int c = QString::compare(x.toUtf8(), y.toUtf8()); // the store compares bytes
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return rowA < rowB ? -1 : (rowA > rowB ? 1 : 0);
}

// The row a record with these values would take in the walk: the count of rows sorting
// before it.
int Table::orderedPosition(const QVector<QString> &values, qint64 rowid) const
{
    const RowIds &ids = *m_rows;
    int lo = 0;
    int hi = int(ids.size());
    QVector<QString> probe;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const qint64 id = ids.at(size_t(mid));
        loadValues(id, probe);
        if (compareOrder(probe, id, values, rowid) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// ---- Table: bookmarks and rows ----

Table::Bookmark Table::bookmark() const
{
    return m_db ? m_currentId : NoBookmark;
}

bool Table::bookmarkValid(Bookmark bookmark) const
{
    return m_db && bookmark >= 0 && rowIds().indexOf(bookmark) >= 0;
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
    const RowIds &ids = rowIds();
    if (row < 0 || size_t(row) >= ids.size())
        return values;
    loadValues(ids.at(size_t(row)), values);
    return values;
}

void Table::readWalk(const QVector<int> &fields, const std::function<void(const QByteArrayView *values)> &row)
{
    checkOpen("read the records");
    checkBrowseMode();
    flushDeferred();
    QStringList cols;
    for (int f : fields)
        cols << quoted(m_storedColumns.at(f));
    if (cols.isEmpty())
        cols << QStringLiteral("rowid");
    sqlite3_stmt *stmt = prepare(selectWalkSql(cols.join(QLatin1Char(','))));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> finalizer(stmt, sqlite3_finalize);
    bindFilter(stmt, 1);
    const int n = int(fields.size());
    std::vector<QByteArrayView> values(size_t(n) + 1);
    std::vector<QByteArray> decoded(static_cast<size_t>(n));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
                values[size_t(i)] = QByteArrayView();
                continue;
            }
            const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            QByteArrayView v(size ? data : "", size);
            // Bytes that are no valid UTF-8 read as the field's text would: the same
            // replacement characters.
            for (const char c : v) {
                if (uchar(c) >= 0x80) {
                    QByteArray &text = decoded[size_t(i)];
                    text = QString::fromUtf8(v).toUtf8();
                    if (text != v)
                        v = text;
                    break;
                }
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
    const RowIds &ids = rowIds();
    return row < 0 || size_t(row) >= ids.size() ? NoBookmark : ids.at(size_t(row));
}

int Table::rowOfBookmark(Bookmark bookmark) const
{
    return m_db ? rowIds().indexOf(bookmark) : -1;
}

void Table::refresh()
{
    checkOpen("refresh");
    checkBrowseMode();
    flushDeferred();
    m_ahead.clear();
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
    return m_db;
}

void Table::beginTransaction()
{
    checkOpen("start a transaction");
    if (m_transactionDepth++ == 0) {
        m_ahead.clear();
        m_touchedFields = QVector<bool>(m_fields.size(), false);
        exec(QStringLiteral("BEGIN"));
        // A bulk walk over a big log would otherwise spill and re-read pages all along;
        // the cache goes back to its usual size when the walk ends.
        exec(QStringLiteral("PRAGMA cache_size=-32768"));
    }
}

void Table::commitTransaction()
{
    if (!m_db || m_transactionDepth == 0)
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
        if (!sqlite3_get_autocommit(m_db))
            exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // The store keeps the transaction open when a commit fails: keep counting it,
        // so a later commit can try again and a new walk does not begin inside it.
        if (!sqlite3_get_autocommit(m_db))
            m_transactionDepth = 1;
        if (writeError)
            std::rethrow_exception(writeError);
        throw;
    }
    exec(QStringLiteral("PRAGMA cache_size=-2000"));
    if (writeError)
        std::rethrow_exception(writeError);
}

void Table::checkpoint()
{
    checkOpen("write the journal into the table");
    flushDeferred();
    int logFrames = 0;
    int done = 0;
    const int rc = sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &done);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    if (logFrames > done)
        fail(QStringLiteral("The journal could not be written into the table: it is in use by another program"));
}

void Table::rollbackTransaction()
{
    if (!m_db || m_transactionDepth == 0)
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
    m_deferred.clear();
    m_deferredGroup.clear();
    m_deferredRow.clear();
    m_lastDeferred = -1;
    m_ahead.clear();
    m_partial = false;
    m_unreadOriginals.clear();
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(m_db, "PRAGMA cache_size=-2000", nullptr, nullptr, nullptr);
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
        Q_EMIT currentChanged(m_db ? resolveCurrent() : -1);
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
        Q_EMIT currentChanged(m_db ? resolveCurrent() : -1);
}

void Table::notifyRow(int row)
{
    if (!controlsDisabled())
        Q_EMIT rowChanged(row);
}

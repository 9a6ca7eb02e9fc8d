#include "storage/TableSchema.h"

#include "storage/SqliteDb.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

namespace {

// These are the stored names of the unique key index and of its partial index for blank dates, and
// the prefix of named indexes; read recognizes indexes only by these.
const QString primaryIndexStored = QStringLiteral("pk");
const QString blankKeyIndexStored = QStringLiteral("pk_blank");
const QString indexPrefix = QStringLiteral("idx_");

QString declaredType(const FieldDef &d)
{
    switch (d.type) {
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Memo: return QStringLiteral("MEMO");
    case FieldType::Text: break;
    }
    // A text width is kept in the declared type, so width 40 gives TEXT(40), which parseDeclared
    // reads back as width 40.
    return d.width > 0 ? QStringLiteral("TEXT(%1)").arg(d.width) : QStringLiteral("TEXT");
}

FieldDef parseDeclared(const QString &name, const QString &type)
{
    // The type is trimmed and upper-cased before comparing, so " date " reads as Date.
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("DATE"))
        return {name, FieldType::Date, 0};
    if (t == QLatin1String("MEMO"))
        return {name, FieldType::Memo, 0};
    // Accepts TEXT, CHAR and CHARACTER, with or without VAR, followed by a width; for example,
    // "VARCHAR (20)" is Text of width 20. Any other type, INTEGER included, falls through to Text
    // of width 0.
    static const QRegularExpression textWidth(QStringLiteral("^(?:VAR)?(?:TEXT|CHAR|CHARACTER)\\s*\\(\\s*(\\d+)\\s*\\)$"));
    const auto m = textWidth.match(t);
    if (m.hasMatch())
        return {name, FieldType::Text, m.captured(1).toInt()};
    return {name, FieldType::Text, 0};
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

// Runs a statement, with one name bound unless it is null, over each of its rows.
template<typename Row>
void eachRow(const SqliteDb &db, const QString &sql, const QString &name, Row row)
{
    SqliteStatement stmt = db.prepare(sql);
    // The bind is skipped for a null name, so statements without a parameter pass QString().
    if (!name.isNull())
        stmt.bindText(1, name);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
        row(stmt);
    // A step ending in anything other than SQLITE_DONE passes its result code to db.fail.
    if (rc != SQLITE_DONE)
        db.fail(QString(), rc);
}

} // namespace

QString quotedName(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void TableSchema::clear()
{
    m_fields.clear();
    m_storedColumns.clear();
    m_fieldIndex.clear();
    m_storedName.clear();
    m_indexes.clear();
    m_keyFields.clear();
}

void TableSchema::read(const SqliteDb &db, const QString &wanted, const FieldDefs &declared)
{
    clear();
    // The table inside the file is named after the file.
    eachRow(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"), QString(),
            [&](const SqliteStatement &s) {
                const QString name = s.columnText(0);
                // When several table names differ only in case, the last one listed is taken.
                if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                    m_storedName = name;
            });
    if (m_storedName.isEmpty())
        db.fail(QStringLiteral("File holds no table named %1").arg(wanted));

    FieldDefs stored;
    eachRow(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), m_storedName,
            [&](const SqliteStatement &s) { stored << parseDeclared(s.columnText(0), s.columnText(1)); });

    // Without declared fields, every stored column is seen under its stored name and type. With
    // them, the declared name and type are kept, and the stored column name is used for SQL.
    if (declared.isEmpty()) {
        m_fields = stored;
        for (const FieldDef &d : stored)
            m_storedColumns << d.name;
    } else {
        for (const FieldDef &d : declared) {
            const auto s = std::find_if(stored.cbegin(), stored.cend(), [&](const FieldDef &f) {
                return f.name.compare(d.name, Qt::CaseInsensitive) == 0;
            });
            // A declared field must be stored under a name that differs at most in case, and with
            // the same type; otherwise reading fails.
            if (s == stored.cend())
                db.fail(QStringLiteral("Field '%1' not found").arg(d.name));
            if (s->type != d.type)
                db.fail(QStringLiteral("Field '%1' is of type %2, expected %3")
                            .arg(d.name, QLatin1String(typeName(s->type)), QLatin1String(typeName(d.type))));
            m_fields << d;
            m_storedColumns << s->name;
        }
    }
    for (int i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.insert(m_fields[i].name.toLower(), i);

    // Stored indexes: the primary key and ours; a partial one only guards the key.
    QStringList names;
    eachRow(db, QStringLiteral("SELECT name, partial FROM pragma_index_list(?)"), m_storedName,
            [&](const SqliteStatement &s) {
                // partial = 0 keeps only full indexes, so the blank-key index is never taken as an
                // order.
                if (s.columnInt64(1) == 0)
                    names << s.columnText(0);
            });
    for (const QString &name : std::as_const(names)) {
        IndexDef def;
        // Other indexes, such as those the store makes itself, are skipped. The prefix is stripped
        // to give the index its name.
        if (name == primaryIndexStored)
            def.primary = true;
        else if (name.startsWith(indexPrefix))
            def.name = name.mid(indexPrefix.size());
        else
            continue;
        // seqno gives the index's columns in key order, which is the order a walk sorts by.
        eachRow(db, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), name,
                [&](const SqliteStatement &s) { def.fields << s.columnText(0); });
        m_indexes << def;
    }
    std::stable_sort(m_indexes.begin(), m_indexes.end(),
                     [](const IndexDef &a, const IndexDef &b) { return a.primary && !b.primary; });
    m_keyFields = QVector<bool>(m_fields.size(), false);
    if (const IndexDef *key = primaryKey())
        for (const QString &f : key->fields)
            if (const int i = indexOf(f); i >= 0)
                m_keyFields[i] = true;
}

QStringList TableSchema::columns() const
{
    QStringList cols;
    cols.reserve(m_storedColumns.size());
    for (const QString &c : m_storedColumns)
        cols << quotedName(c);
    return cols;
}

const IndexDef *TableSchema::primaryKey() const
{
    for (const IndexDef &d : m_indexes)
        if (d.primary)
            return &d;
    return nullptr;
}

QVector<int> TableSchema::orderFields(const SqliteDb &db, const QString &indexName) const
{
    const IndexDef *index = nullptr;
    for (const IndexDef &d : m_indexes)
        if (indexName.isEmpty() ? d.primary : d.name.compare(indexName, Qt::CaseInsensitive) == 0)
            index = &d;
    QVector<int> order;
    if (!index) {
        if (indexName.isEmpty())
            return order; // no primary key: the order of insertion
        // An empty name without a primary key returns an empty order above; a named index that is
        // not found fails here.
        db.fail(QStringLiteral("Index '%1' does not exist").arg(indexName));
    }
    for (const QString &f : index->fields) {
        const int i = indexOf(f);
        // An index over a stored column that is not declared cannot order the walk, so it fails.
        if (i < 0)
            db.fail(QStringLiteral("Index field '%1' is not a field of the table").arg(f));
        order << i;
    }
    return order;
}

void TableSchema::create(const SqliteDb &db, const QString &storedName, const FieldDefs &fields,
                         const IndexDefs &indexes)
{
    const QString t = quotedName(storedName);
    QStringList cols;
    for (const FieldDef &d : fields) {
        QString c = quotedName(d.name) + QLatin1Char(' ') + declaredType(d);
        // Text columns default to '', so a row inserted without a value holds empty text rather
        // than NULL; dates get no default.
        if (d.type == FieldType::Text)
            c += QLatin1String(" DEFAULT ''");
        cols << c;
    }
    // WAL is set before BEGIN, because the journal mode cannot be switched inside a transaction.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // A table being created holds nothing yet that a crash could lose.
    db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    // The table and all its indexes are committed together by the COMMIT below.
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, cols.join(QLatin1String(", "))));
    for (const IndexDef &idx : indexes) {
        QStringList f;
        for (const QString &n : idx.fields)
            f << quotedName(n);
        if (!idx.primary) {
            // Named indexes carry the prefix, so read finds them and gives back the bare name.
            db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(quotedName(indexPrefix + idx.name), t, f.join(QLatin1Char(','))));
            continue;
        }
        db.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(quotedName(primaryIndexStored), t, f.join(QLatin1Char(','))));
        // A blank date is stored as NULL, which a unique index lets repeat; key parts that
        // are dates are held unique among the blank ones as well.
        QStringList others;
        QStringList blanks;
        for (const QString &n : idx.fields) {
            const auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef &d) { return d.name.compare(n, Qt::CaseInsensitive) == 0; });
            if (it != fields.end() && it->type == FieldType::Date)
                blanks << quotedName(n) + QLatin1String(" IS NULL");
            else
                others << quotedName(n);
        }
        // Only a key mixing date fields with other fields gets the partial index; a key of dates
        // alone, or of no dates, gets none.
        if (!blanks.isEmpty() && !others.isEmpty())
            db.exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3) WHERE %4")
                        .arg(quotedName(blankKeyIndexStored), t, others.join(QLatin1Char(',')), blanks.join(QLatin1String(" AND "))));
    }
    db.exec(QStringLiteral("COMMIT"));
}

void TableSchema::addIndex(const SqliteDb &db, const QString &name, const QStringList &fields) const
{
    QStringList cols;
    for (const QString &f : fields) {
        const int i = indexOf(f);
        if (i < 0)
            db.fail(QStringLiteral("Field '%1' not found").arg(f));
        cols << column(i);
    }
    const QString stored = quotedName(indexPrefix + name);
    // Dropping first lets an index of the same name be replaced; column() supplies the stored
    // column names.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(stored));
    db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(stored, table(), cols.join(QLatin1Char(','))));
}

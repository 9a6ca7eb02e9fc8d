/*
 * Presents the rows of a data source's table as a Qt table model whose rows are read only when a
 * view asks for them. fetch reads a row into a direct-mapped cache, where each row goes to slot
 * row modulo CacheSize, and data and the colour callback are served from that cache. The source's
 * signals drive the model: layoutReset resets it whole, rowChanged drops one slot and repaints
 * that row, and currentChanged records the table's current row. setData stores an edit through the
 * table's cursor, and any reset that arrives while it runs is deferred and then replayed by a
 * queued finishPendingReset.
 */
#include "widgets/DBGridModel.h"

#include <QBrush>

DBGridModel::DBGridModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    if (m_source) {
        connect(m_source, &DataSource::layoutReset, this, &DBGridModel::reset);
        connect(m_source, &DataSource::rowChanged, this, &DBGridModel::onRowChanged);
        connect(m_source, &DataSource::currentChanged, this, &DBGridModel::onCurrentChanged);
        connect(m_source, &DataSource::stateChanged, this, [this] { Q_EMIT tableStateChanged(); });
    }
    // reset sets m_current to -1 only when there is no table, so the table's current row is read
    // here, after the row count is known.
    reset();
    if (Table *t = table())
        m_current = t->currentRow();
}

Table *DBGridModel::table() const
{
    // An inactive source counts as having no table, so every method below gets nullptr and returns
    // empty or -1 results.
    return m_source && m_source->isActive() ? m_source->table() : nullptr;
}

void DBGridModel::setColumns(const GridColumns &columns)
{
    beginResetModel();
    m_columns = columns;
    for (Slot &s : m_cache)
        s.row = -1;
    resolveColumns();
    endResetModel();
}

void DBGridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Read-only changes only the flags, so the whole range is repainted with an empty role list
    // (all roles), and an empty model emits nothing.
    if (m_rowCount > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1), {});
}

void DBGridModel::setRowColour(RowColour colour)
{
    beginResetModel();
    m_rowColour = std::move(colour);
    // Cached colours came from the old callback, so every slot is marked unread and gets
    // recoloured on its next fetch.
    for (Slot &s : m_cache)
        s.row = -1;
    endResetModel();
}

void DBGridModel::resolveColumns()
{
    m_columnFields.clear();
    Table *t = table();
    for (const GridColumn &c : std::as_const(m_columns)) {
        const Field f = t ? t->findField(c.field) : Field();
        // A column whose field the table lacks gets -1, which data shows as empty text and flags
        // never makes editable.
        m_columnFields << (f.isValid() ? f.index() : -1);
    }
}

void DBGridModel::reset()
{
    // A reset inside setData would remove the view's editor while it is committing, so it is only
    // flagged here and replayed later.
    if (m_inSetData) {
        m_resetPending = true;
        return;
    }
    m_resetPending = false;
    beginResetModel();
    for (Slot &s : m_cache)
        s.row = -1;
    resolveColumns();
    Table *t = table();
    // The row count stays fixed until the next reset; rowChanged for rows outside it is ignored.
    m_rowCount = t ? t->recordCount() : 0;
    if (!t)
        m_current = -1;
    endResetModel();
}

void DBGridModel::onRowChanged(int row)
{
    if (m_resetPending)
        return;
    if (row < 0 || row >= m_rowCount)
        return;
    // Row 700 lives in slot 188 (700 % 512); the slot is cleared only if it holds row 700, since
    // row 188 may share it.
    Slot &s = m_cache[size_t(row % CacheSize)];
    if (s.row == row)
        s.row = -1;
    if (!m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DBGridModel::onCurrentChanged(int row)
{
    if (m_resetPending)
        return;
    m_current = table() ? row : -1;
    Q_EMIT tableCurrentChanged(m_current);
}

bool DBGridModel::holds(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() < m_rowCount
        && index.column() < m_columns.size();
}

const DBGridModel::Slot *DBGridModel::fetch(int row) const
{
    Table *t = table();
    if (!t || row < 0 || row >= m_rowCount)
        return nullptr;
    // Rows 3 and 515 share slot 3, so reading one evicts the other, while 512 consecutive rows
    // never collide.
    Slot &s = m_cache[size_t(row % CacheSize)];
    if (s.row != row) {
        s.values = t->readRow(row);
        ++m_rowReads;
        s.row = row;
        // The colour is worked out once per read, and only when a callback is set and the row has
        // values.
        s.colour = m_rowColour && !s.values.isEmpty() ? m_rowColour(GridRow(t, s.values)) : QColor();
    }
    // An empty read keeps its slot, so it is not read again until invalidated, but callers get
    // nullptr.
    return s.values.isEmpty() ? nullptr : &s;
}

Table::Bookmark DBGridModel::bookmark(int row) const
{
    Table *t = table();
    return t ? t->rowBookmark(row) : Table::NoBookmark;
}

int DBGridModel::rowOfBookmark(Table::Bookmark bookmark) const
{
    Table *t = table();
    return t ? t->rowOfBookmark(bookmark) : -1;
}

int DBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DBGridModel::data(const QModelIndex &index, int role) const
{
    if (!holds(index))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const Slot *s = fetch(index.row());
        // value() returns -1 for a column past the resolved list, so it is shown like a missing
        // field.
        const int f = m_columnFields.value(index.column(), -1);
        if (!s || f < 0 || f >= s->values.size())
            return QString();
        const QString &v = s->values.at(f);
        return v.isNull() ? QString(QLatin1String("")) : v;
    }
    case Qt::BackgroundRole: {
        const Slot *s = fetch(index.row());
        if (!s || !s->colour.isValid())
            return {};
        return QBrush(s->colour);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        if (role == Qt::DisplayRole)
            return m_columns.at(section).title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    // Rows have no titles; the grid draws its record indicator itself.
    if (section < 0 || section >= m_rowCount)
        return {};
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex &index) const
{
    if (!holds(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only a column resolved to a field can be edited, and only when the model is not read-only.
    if (!m_readOnly && m_columnFields.value(index.column(), -1) >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || m_readOnly
        || !holds(index))
        return false;
    Table *t = table();
    const int field = m_columnFields.value(index.column(), -1);
    if (!t || field < 0)
        return false;
    // A post that re-sorts the rows would reset the model under the view's editor while
    // the view is still committing it; the reset waits until the view is done.
    struct Committing
    {
        DBGridModel *model;
        // The guard's destructor runs on every way out of the try block, including early returns
        // and throws, so the flag is always cleared and a deferred reset is queued to run after
        // the view has finished.
        explicit Committing(DBGridModel *m) : model(m) { model->m_inSetData = true; }
        ~Committing()
        {
            model->m_inSetData = false;
            if (model->m_resetPending)
                QMetaObject::invokeMethod(model, &DBGridModel::finishPendingReset, Qt::QueuedConnection);
        }
    };
    try {
        Committing committing(this);
        const Table::Bookmark b = t->rowBookmark(index.row());
        // The cursor moves only when it is on another record; a failed move returns false before
        // any edit.
        if (t->bookmark() != b && !t->gotoBookmark(b))
            return false;
        t->edit();
        t->field(field).setAsString(value.toString());
        t->post();
    } catch (const std::exception &e) {
        // A refused value or post leaves the contact as stored.
        try {
            // Errors from cancel are swallowed so that the first error is the one reported. A
            // reset caused by cancel is applied at once, because the guard has already been
            // destroyed.
            t->cancel();
        } catch (...) {
        }
        // A KestriloError gives its own message; any other exception gives its what() text, read
        // as local 8-bit.
        const auto *k = dynamic_cast<const KestriloError *>(&e);
        if (m_source)
            m_source->reportError(k ? k->message() : QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

void DBGridModel::finishPendingReset()
{
    if (!m_resetPending)
        return;
    reset();
    const Table *t = table();
    // Current-row signals were skipped while the reset was pending, so the row is announced again;
    // recNo is 1-based, so recNo 1 gives row 0.
    onCurrentChanged(t ? t->recNo() - 1 : -1);
}

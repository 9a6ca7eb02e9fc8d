#pragma once

#include "widgets/DataSource.h"
#include "widgets/GridColumn.h"
#include "widgets/GridRow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>

#include <array>
#include <functional>

// The rows of a data source's table in its walk (order, filters), as a table model.
// Rows are read from the table only when a view asks for them and kept in a small
// cache that the table's signals invalidate, so a large log costs what the view shows.
class DBGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The background of a row; an invalid colour leaves the view's own.
    using RowColour = std::function<QColor(const GridRow &row)>;

    explicit DBGridModel(DataSource *source, QObject *parent = nullptr);

    DataSource *dataSource() const { return m_source; }
    Table *table() const;

    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_columns; }

    // Editable cells store through the table: go to the row, edit, set, post.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    void setRowColour(RowColour colour);
    const RowColour &rowColour() const { return m_rowColour; }

    Table::Bookmark bookmark(int row) const;
    int rowOfBookmark(Table::Bookmark bookmark) const;
    // The table's current row, as last told by the table (-1 when none).
    int currentRow() const { return m_current; }

    // How many rows were read from the table so far.
    qint64 rowReads() const { return m_rowReads; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The table's cursor moved (a walk, a filter, a move made elsewhere).
    void tableCurrentChanged(int row);
    // The table went into or out of editing.
    void tableStateChanged();

private:
    struct Slot
    {
        int row = -1;
        QVector<QString> values;
        QColor colour;
    };

    void reset();
    void finishPendingReset();
    void onRowChanged(int row);
    void onCurrentChanged(int row);
    const Slot *fetch(int row) const;
    bool holds(const QModelIndex &index) const;
    void resolveColumns();

    QPointer<DataSource> m_source;
    GridColumns m_columns;
    QVector<int> m_columnFields; // field index of each column, -1 when the table lacks it
    bool m_readOnly = true;
    RowColour m_rowColour;
    int m_rowCount = 0;
    int m_current = -1;
    bool m_inSetData = false;
    bool m_resetPending = false;

    // Direct-mapped: a screenful of consecutive rows never evicts itself.
    static constexpr int CacheSize = 512;
    mutable std::array<Slot, CacheSize> m_cache;
    mutable qint64 m_rowReads = 0;
};

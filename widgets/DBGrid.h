#pragma once

#include "widgets/DBGridModel.h"

#include <QList>
#include <QSet>
#include <QTableView>

// A data-aware grid on a data source: one row per record of the table's walk, a record
// indicator, the current row kept in step with the table's cursor both ways, and
// (when multi-select is on) a list of selected records kept as bookmarks: a plain click
// selects one row, Ctrl adds or removes a row, Shift adds the rows from the current one.
class DBGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;
    DBGridModel *gridModel() const { return m_model; }

    void setColumns(const GridColumns &columns);
    void setReadOnly(bool readOnly);
    void setRowColour(DBGridModel::RowColour colour);

    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // The selected records in the order they were selected.
    QList<Table::Bookmark> selectedBookmarks() const { return m_selected; }
    void setSelectedBookmarks(const QList<Table::Bookmark> &bookmarks);
    void clearSelectedBookmarks();

    // Pixel width of a column of the given width in characters.
    int columnPixelWidth(int characters) const;

    // What a cell is painted with: its background (invalid when the view's own) and text
    // colour, a selected row in a darker shade of its colour.
    struct CellLook
    {
        QColor background;
        QColor text;
        bool selected = false;
    };
    CellLook cellLook(const QModelIndex &index) const;
    static QColor selectedShade(const QColor &background);
    // Black or white, whichever contrasts more with the background.
    static QColor readableTextOn(const QColor &background);

Q_SIGNALS:
    void selectionListChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followTable(int row);
    void scrollToCurrent();
    void applyColumnWidths();
    void dropUnlisted();

    DBGridModel *m_model = nullptr;
    bool m_multiSelect = false;
    bool m_following = false;
    bool m_scrollPending = false;
    QList<Table::Bookmark> m_selected;
    QVector<int> m_savedWidths;
};

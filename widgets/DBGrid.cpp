/*
 * Shows a DBGridModel in a table view and keeps its own list of selected bookmarks, m_selected,
 * apart from the view's selection. dropUnlisted maps those bookmarks to rows and mirrors them into
 * the selection model. The cursor moves both ways: currentChanged moves the table to the clicked
 * row, and followTable moves the view's cursor when the table moves, with m_following stopping the
 * two from feeding each other. The delegate recolours selected coloured rows, and the indicator
 * header marks the current row.
 */
#include "widgets/DBGrid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

// A selected row is painted in a darker shade of its own colour, so the selection shows
// without hiding what the colour says; the text takes black or white, whichever reads
// better on the background.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Makes the protected initStyleOption reachable, so cellLook sees the same colours that
    // painting uses.
    void styleFor(QStyleOptionViewItem *option, const QModelIndex &index) const { initStyleOption(option, index); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Cells without a background brush keep the style's normal selection highlight.
        if (option->backgroundBrush.style() == Qt::NoBrush)
            return;
        const bool selected = option->state & QStyle::State_Selected;
        // Clearing the selected state stops the style from painting its highlight over the row's
        // own colour.
        option->state &= ~QStyle::State_Selected;
        QColor background = option->backgroundBrush.color();
        if (selected) {
            background = DBGrid::selectedShade(background);
            option->backgroundBrush = QBrush(background);
        }
        // Setting HighlightedText to the same colour keeps the text readable whichever role the
        // style uses.
        const QColor text = selected ? DBGrid::readableTextOn(background) : option->palette.color(QPalette::Text);
        option->palette.setColor(QPalette::Text, text);
        option->palette.setColor(QPalette::HighlightedText, text);
    }
};

// The record indicator column: a triangle on the table's current row, an I-beam while
// the record is being edited, and the selection colour on the selected rows. Drawn here rather than given as header data, so that moving the cursor costs
// no header layout, and with no glyph a font might lack.
class DBGridIndicator : public QHeaderView
{
public:
    explicit DBGridIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent) {}

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // The style's section is painted first, then the selection fill and the marker are painted
        // over it.
        QHeaderView::paintSection(painter, rect, logicalIndex);
        const auto *grid = qobject_cast<const DBGridModel *>(model());
        if (!grid)
            return;
        painter->save();
        // The style leaves the painter clipped to what it drew.
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(logicalIndex, QModelIndex());
        if (selected)
            painter->fillRect(rect.adjusted(1, 1, -1, -1), palette().color(QPalette::Highlight));
        if (logicalIndex == grid->currentRow()) {
            const Table *t = grid->table();
            const bool editing = t && (t->state() == Table::State::Edit || t->state() == Table::State::Insert);
            const QPointF c = QRectF(rect).center();
            // The marker scales with the row height, and h is at least 3. A 24-pixel row gives h
            // 6: a triangle 12 pixels tall, or an I-beam with a 12-pixel stem and 6-pixel serifs.
            const qreal h = std::max<qreal>(3, rect.height() / 4.0);
            const QColor ink = palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText);
            painter->setPen(Qt::NoPen);
            painter->setBrush(ink);
            if (editing) {
                painter->fillRect(QRectF(c.x() - 0.75, c.y() - h, 1.5, 2 * h), ink);
                painter->fillRect(QRectF(c.x() - h / 2, c.y() - h, h, 1.5), ink);
                painter->fillRect(QRectF(c.x() - h / 2, c.y() + h - 1.5, h, 1.5), ink);
            } else {
                const QPointF triangle[3] = {{c.x() - h / 2, c.y() - h}, {c.x() + h / 2 + 1, c.y()}, {c.x() - h / 2, c.y() + h}};
                painter->drawPolygon(triangle, 3);
            }
        }
        painter->restore();
    }
};

// With this many selected records, one pass over the walk finds their rows faster than
// looking each one up.
constexpr int directLookupLimit = 32;

} // namespace

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setVerticalHeader(new DBGridIndicator(this));
    setItemDelegate(new DBGridDelegate(this));
    // The grid keeps its own selection list; the view only shows it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setShowGrid(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSortingEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row heights of one font line plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setHighlightSections(true);
    verticalHeader()->setFixedWidth(fontMetrics().height() + 4);
    setModel(new DBGridModel(nullptr, this));
    // The first model has no data source; setDataSource replaces it.
    m_model = static_cast<DBGridModel *>(model());
}

void DBGrid::setDataSource(DataSource *source)
{
    // Setting the same source again keeps the model, the selection and the cursor.
    if (source == dataSource())
        return;
    DBGridModel *old = m_model;
    auto *model = new DBGridModel(source, this);
    model->setColumns(old->columns());
    model->setReadOnly(old->isReadOnly());
    model->setRowColour(old->rowColour());
    m_model = model;
    setModel(model);
    // The old model is deleted only after setModel, so the view never holds a deleted model; its
    // columns, read-only flag and row colour carry over.
    delete old;

    connect(model, &DBGridModel::tableCurrentChanged, this, &DBGrid::followTable);
    connect(model, &DBGridModel::tableStateChanged, verticalHeader()->viewport(), qOverload<>(&QWidget::update));
    // The widths are saved before a reset so that a user's resizing survives a refill with the
    // same column count.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_savedWidths.clear();
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_savedWidths << columnWidth(c);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_savedWidths.size() == m_model->columnCount())
            for (int c = 0; c < m_savedWidths.size(); ++c)
                setColumnWidth(c, m_savedWidths.at(c));
        else
            applyColumnWidths();
        dropUnlisted();
        const Table *t = m_model->table();
        // recNo counts from 1 and rows from 0; with no table the cursor is cleared.
        followTable(t ? t->recNo() - 1 : -1);
    });
    // Bookmarks of the old source mean nothing in the new one.
    m_selected.clear();
    applyColumnWidths();
    const Table *t = model->table();
    followTable(t ? t->recNo() - 1 : -1);
    Q_EMIT selectionListChanged();
}

QColor DBGrid::selectedShade(const QColor &background)
{
    // darker(135) divides the colour's value by 1.35.
    return background.darker(135);
}

QColor DBGrid::readableTextOn(const QColor &background)
{
    // Relative luminance (sRGB), and the contrast of black and of white against it.
    const auto channel = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    // Uses sRGB relative luminance and the contrast ratios of black and of white. Mid grey 0.5
    // gives l ≈ 0.214, so the contrast on black is 5.28 and on white 3.98, and the result is
    // black.
    const float l = 0.2126f * channel(background.redF()) + 0.7152f * channel(background.greenF()) + 0.0722f * channel(background.blueF());
    const float onBlack = (l + 0.05f) / 0.05f;
    const float onWhite = 1.05f / (l + 0.05f);
    return onBlack >= onWhite ? QColor(Qt::black) : QColor(Qt::white);
}

// Builds the option the way the view does and runs it through the delegate, giving the colours a
// cell is painted with. background is invalid when the cell has no brush.
DBGrid::CellLook DBGrid::cellLook(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (selectionModel() && selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    static_cast<const DBGridDelegate *>(itemDelegate())->styleFor(&option, index);
    CellLook look;
    look.background = option.backgroundBrush.style() == Qt::NoBrush ? QColor() : option.backgroundBrush.color();
    look.text = option.palette.color(QPalette::Text);
    look.selected = selectionModel() && selectionModel()->isSelected(index);
    return look;
}

DataSource *DBGrid::dataSource() const
{
    return m_model->dataSource();
}

void DBGrid::setColumns(const GridColumns &columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
}

void DBGrid::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

void DBGrid::setRowColour(DBGridModel::RowColour colour)
{
    m_model->setRowColour(std::move(colour));
}

void DBGrid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on)
        clearSelectedBookmarks();
}

int DBGrid::columnPixelWidth(int characters) const
{
    // Each character counts as the width of a '0', plus 8 pixels; with a 7-pixel '0', 12
    // characters give 92 pixels.
    return characters * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 8;
}

void DBGrid::applyColumnWidths()
{
    const GridColumns &columns = m_model->columns();
    for (int c = 0; c < columns.size(); ++c)
        setColumnWidth(c, columnPixelWidth(columns.at(c).width));
}

// NoBookmark and repeated bookmarks are dropped, keeping first-seen order, and dropUnlisted then
// removes records the walk no longer lists. The signal is emitted even when nothing changed.
void DBGrid::setSelectedBookmarks(const QList<Table::Bookmark> &bookmarks)
{
    m_selected.clear();
    QSet<Table::Bookmark> seen;
    for (const Table::Bookmark b : bookmarks)
        if (b != Table::NoBookmark && !seen.contains(b)) {
            seen.insert(b);
            m_selected << b;
        }
    dropUnlisted();
    Q_EMIT selectionListChanged();
}

void DBGrid::clearSelectedBookmarks()
{
    const bool had = !m_selected.isEmpty();
    m_selected.clear();
    selectionModel()->clearSelection();
    verticalHeader()->viewport()->update();
    if (had)
        Q_EMIT selectionListChanged();
}

// Records that the walk no longer lists (another search, a deleted contact) leave the
// selection; the others are shown again at their new rows.
void DBGrid::dropUnlisted()
{
    QVector<int> rows;
    QList<Table::Bookmark> kept;
    // Up to directLookupLimit bookmarks, each is looked up on its own. Above it, a single pass
    // over every row fills a hash; if one bookmark sits on several rows, the last of those rows
    // wins.
    if (m_selected.size() <= directLookupLimit) {
        for (const Table::Bookmark b : std::as_const(m_selected)) {
            const int r = m_model->rowOfBookmark(b);
            if (r >= 0) {
                rows << r;
                kept << b;
            }
        }
    } else {
        QHash<Table::Bookmark, int> wanted;
        for (const Table::Bookmark b : std::as_const(m_selected))
            wanted.insert(b, -1);
        const int n = m_model->rowCount();
        for (int r = 0; r < n; ++r) {
            auto it = wanted.find(m_model->bookmark(r));
            if (it != wanted.end())
                it.value() = r;
        }
        for (const Table::Bookmark b : std::as_const(m_selected)) {
            const int r = wanted.value(b, -1);
            if (r >= 0) {
                rows << r;
                kept << b;
            }
        }
    }
    // Only a drop counts as a change, because kept keeps the order of m_selected.
    const bool changed = kept.size() != m_selected.size();
    m_selected = kept;

    // Sorted rows are merged into runs, so rows 2, 3, 4 and 7 become two ranges, 2–4 and 7, each
    // spanning all columns.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    // Clamped so that a model with no columns still gives valid indexes.
    const int lastColumn = std::max(0, m_model->columnCount() - 1);
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        selection.select(m_model->index(rows.at(i), 0), m_model->index(rows.at(j), lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    verticalHeader()->viewport()->update();
    if (changed)
        Q_EMIT selectionListChanged();
}

void DBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Only left clicks on a cell in multi-select mode touch the list; the base class still runs
    // afterwards, so the click also moves the cursor.
    if (m_multiSelect && index.isValid() && event->button() == Qt::LeftButton) {
        const int row = index.row();
        const Table::Bookmark clicked = m_model->bookmark(row);
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & Qt::ControlModifier) {
            // Ctrl toggles the clicked record.
            if (!m_selected.removeOne(clicked))
                m_selected << clicked;
        } else if (mods & Qt::ShiftModifier) {
            // Shift adds every row from the current row to the clicked one inclusive, in either
            // direction, skipping bookmarks already listed; with no current row only the clicked
            // row is added.
            const QModelIndex current = currentIndex();
            const int from = current.isValid() ? current.row() : row;
            const int step = from <= row ? 1 : -1;
            QSet<Table::Bookmark> have(m_selected.cbegin(), m_selected.cend());
            for (int r = from;; r += step) {
                const Table::Bookmark b = m_model->bookmark(r);
                if (b != Table::NoBookmark && !have.contains(b)) {
                    have.insert(b);
                    m_selected << b;
                }
                if (r == row)
                    break;
            }
        } else {
            m_selected = {clicked};
        }
        dropUnlisted();
        Q_EMIT selectionListChanged();
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // m_following ignores moves that followTable made itself, and an invalid index has no record
    // to go to.
    if (m_following || !current.isValid())
        return;
    Table *t = m_model->table();
    // Clicking within the table's current record does not move the table.
    if (!t || t->bookmark() == m_model->bookmark(current.row()))
        return;
    try {
        t->setRecNo(current.row() + 1);
    } catch (const std::exception &e) {
        // A pending change that cannot be stored keeps the cursor where it was.
        const auto *k = dynamic_cast<const KestriloError *>(&e);
        if (DataSource *s = dataSource())
            s->reportError(k ? k->message() : QString::fromLocal8Bit(e.what()));
        // On failure the error goes to the data source and the view's cursor returns to the record
        // the table stayed on.
        followTable(t->recNo() - 1);
    }
}

void DBGrid::followTable(int row)
{
    verticalHeader()->viewport()->update();
    m_following = true;
    // A row outside the model, or a model with no columns, clears the current index. NoUpdate
    // leaves the bookmark selection alone.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    } else {
        const QModelIndex current = currentIndex();
        // Keeps the current column, so following the table changes only the row.
        const int column = current.isValid() ? current.column() : 0;
        if (!current.isValid() || current.row() != row) {
            // A walk moves the cursor once per record; the view scrolls once, to where
            // the cursor is when the walk's event is over.
            const bool scroll = hasAutoScroll();
            setAutoScroll(false);
            selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::NoUpdate);
            setAutoScroll(scroll);
            // m_scrollPending merges all moves within one event into a single queued scroll.
            if (scroll && !m_scrollPending) {
                m_scrollPending = true;
                QMetaObject::invokeMethod(this, &DBGrid::scrollToCurrent, Qt::QueuedConnection);
            }
        }
    }
    m_following = false;
}

void DBGrid::scrollToCurrent()
{
    // Clears the pending flag first, so a later move can queue the next scroll.
    m_scrollPending = false;
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

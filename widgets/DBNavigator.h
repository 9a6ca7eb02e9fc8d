#pragma once

#include "widgets/DataSource.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QToolButton;

// The navigator bar of a data source: buttons sharing the bar, each with its tool-tip,
// enabled by the table's state. Prior and Next repeat while held down. Close only tells
// its owner through buttonClicked.
class DBNavigator : public QWidget
{
    Q_OBJECT

public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, Close, ButtonCount };

    explicit DBNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return m_source; }
    QToolButton *button(Button which) const { return m_buttons[which]; }
    static QString hint(Button which);

    // Asked before Delete; the record is deleted only when it returns true.
    void setConfirmDelete(std::function<bool()> confirm) { m_confirmDelete = std::move(confirm); }

    // Runs the button's action as a click would (a disabled button does nothing).
    void click(Button which);

Q_SIGNALS:
    // After the button's action was done (also for Close, which has no action here).
    void buttonClicked(DBNavigator::Button which);

private:
    void act(Button which);
    void updateButtons();

    QPointer<DataSource> m_source;
    std::array<QToolButton *, ButtonCount> m_buttons{};
    std::function<bool()> m_confirmDelete;
    QList<QMetaObject::Connection> m_connections;
};

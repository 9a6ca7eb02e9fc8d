/*
 * A row of tool buttons that moves through and edits a data source's table. act runs one table
 * call per button. updateButtons enables the buttons from the table's state, record count and
 * current row, and it runs again on the source's layout, current and state signals and at the end
 * of act. A KestriloError thrown by a call goes to the source's reportError; buttonClicked follows
 * each action, including Close, which leaves the table alone.
 */
#include "widgets/DBNavigator.h"

#include "storage/StoreError.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace {
struct Look
{
    const char *name;
    const char *hint;
    QStyle::StandardPixmap icon;
    Qt::ArrowType arrow;
};

// Entries are indexed by Button value, so their order must match the enum; SP_CustomBase marks a
// button with no standard icon.
constexpr std::array<Look, DBNavigator::ButtonCount> looks{{
    {"First", "Move to first record", QStyle::SP_MediaSkipBackward, Qt::NoArrow},
    {"Prior", "Move to prior record", QStyle::SP_CustomBase, Qt::LeftArrow},
    {"Next", "Move to next record", QStyle::SP_CustomBase, Qt::RightArrow},
    {"Last", "Move to last record", QStyle::SP_MediaSkipForward, Qt::NoArrow},
    {"Insert", "Insert new record", QStyle::SP_CustomBase, Qt::NoArrow},
    {"Delete", "Delete current record", QStyle::SP_CustomBase, Qt::NoArrow},
    {"Edit", "Edit current record", QStyle::SP_CustomBase, Qt::UpArrow},
    {"Post", "Post changes of current record", QStyle::SP_DialogApplyButton, Qt::NoArrow},
    {"Cancel", "Cancel changes made to current record", QStyle::SP_DialogCancelButton, Qt::NoArrow},
    {"Refresh", "Refresh the contents of the dataset", QStyle::SP_BrowserReload, Qt::NoArrow},
    {"Close", "Close", QStyle::SP_DialogCloseButton, Qt::NoArrow},
}};
} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        const Look &look = looks[size_t(i)];
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String("nb") + QLatin1String(look.name));
        b->setToolTip(QLatin1String(look.hint));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A click takes the focus, so a field being typed into is left (and stores) first.
        b->setFocusPolicy(Qt::ClickFocus);
        // An arrow wins over an icon, and an icon wins over text; only Insert and Delete fall
        // through to a text label.
        if (look.arrow != Qt::NoArrow)
            b->setArrowType(look.arrow);
        else if (look.icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(look.icon));
        else if (i == Insert)
            b->setText(QStringLiteral("+"));
        else if (i == Delete)
            b->setText(QStringLiteral("\u2212"));
        if (i == Prior || i == Next) {
            b->setAutoRepeat(true);
            // Holding Prior or Next repeats the move after 500 ms and then every 100 ms, about ten
            // records a second.
            b->setAutoRepeatDelay(500);
            b->setAutoRepeatInterval(100);
        }
        const Button which = Button(i);
        connect(b, &QToolButton::clicked, this, [this, which] { act(which); });
        layout->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    setFixedHeight(25);
    updateButtons();
}

QString DBNavigator::hint(Button which)
{
    // which must be a real button, not ButtonCount, or the index runs past the table.
    return QLatin1String(looks[size_t(which)].hint);
}

void DBNavigator::setDataSource(DataSource *source)
{
    // The old source's connections are dropped, so the buttons never follow two sources at once.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (m_source) {
        m_connections << connect(m_source, &DataSource::layoutReset, this, &DBNavigator::updateButtons)
                      << connect(m_source, &DataSource::currentChanged, this, &DBNavigator::updateButtons)
                      << connect(m_source, &DataSource::stateChanged, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::updateButtons()
{
    Table *t = m_source && m_source->isActive() ? m_source->table() : nullptr;
    const bool editing = t && (t->state() == Table::State::Edit || t->state() == Table::State::Insert);
    const int count = t ? t->recordCount() : 0;
    const int row = t ? t->currentRow() : -1;
    // While a new record is pending every move is possible: it stores the record first.
    const bool inserting = t && t->state() == Table::State::Insert;
    // With 5 records, row 0 gives up false and down true, and row 4 gives up true and down false;
    // with no records, both are off even while inserting.
    const bool up = t && count > 0 && (inserting || row > 0);
    const bool down = t && count > 0 && (inserting || row < count - 1);
    m_buttons[First]->setEnabled(up);
    m_buttons[Prior]->setEnabled(up);
    m_buttons[Next]->setEnabled(down);
    m_buttons[Last]->setEnabled(down);
    m_buttons[Insert]->setEnabled(t != nullptr);
    m_buttons[Delete]->setEnabled(t && (count > 0 || inserting));
    m_buttons[Edit]->setEnabled(t && !editing);
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(t && !editing);
    m_buttons[Close]->setEnabled(true);
}

void DBNavigator::click(Button which)
{
    // A click in code obeys the same enabling as the mouse, and click() emits clicked, which runs
    // act.
    if (m_buttons[which]->isEnabled())
        m_buttons[which]->click();
}

void DBNavigator::act(Button which)
{
    Table *t = m_source && m_source->isActive() ? m_source->table() : nullptr;
    try {
        if (t) {
            switch (which) {
            case First: t->first(); break;
            case Prior: t->prior(); break;
            case Next: t->next(); break;
            case Last: t->last(); break;
            case Insert: t->append(); break;
            case Delete:
                // With no confirm callback the record is deleted at once; a callback that returns
                // false skips the delete.
                if (!m_confirmDelete || m_confirmDelete())
                    t->deleteRecord();
                break;
            case Edit: t->edit(); break;
            case Post: t->post(); break;
            case Cancel: t->cancel(); break;
            case Refresh: t->refresh(); break;
            case Close:
            case ButtonCount: break;
            }
        }
    } catch (const KestriloError &e) {
        // A refused post keeps the record in editing, so it can be corrected or cancelled.
        if (m_source)
            m_source->reportError(e.message());
    }
    // This runs after a caught error too, so the buttons match whatever state the failed call
    // left. Any other exception leaves act before this line.
    updateButtons();
    Q_EMIT buttonClicked(which);
}

#pragma once

#include "widgets/FieldLink.h"

#include <QLineEdit>

class QCalendarWidget;
class QToolButton;

// A date picker bound to a date field: the date is typed as yyyy-mm-dd (a two-digit year
// falls in 1950 to 2049) or picked from a drop-down calendar. Typing puts the record
// into editing; the date is stored when the box is left, Return is pressed or a day is
// picked. An empty box stores a blank date.
class DBDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBDateEdit(QWidget *parent = nullptr);

    static QString displayFormat() { return QStringLiteral("yyyy-MM-dd"); }

    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    FieldLink *link() const { return m_link; }

    QToolButton *dropDownButton() const { return m_button; }
    QCalendarWidget *calendar() const { return m_calendar; }
    // Opens the calendar on the shown date (today when blank).
    void showCalendar();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void show();
    void typed(const QString &text);
    void store();
    void pick(const QDate &date);

    FieldLink *m_link = nullptr;
    QToolButton *m_button = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

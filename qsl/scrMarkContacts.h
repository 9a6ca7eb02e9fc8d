#pragma once

#include "app/FormBase.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// A date box that can be empty (no date). A date is typed as yyyy-mm-dd (a two-digit
// year falls in 1950 to 2049) and taken on Enter or when the box is left, or picked from
// its drop-down calendar; an empty box steps and opens its calendar at today.
class DatePicker : public QWidget
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

    bool isEmpty() const { return !m_date.isValid(); }
    // The picked date, or an invalid date when empty.
    QDate pickedDate() const { return m_date; }
    QDate date() const { return m_date; }
    // An invalid date empties the box.
    void setDate(const QDate &date);
    void clear() { setDate(QDate()); }

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    QCalendarWidget *calendarWidget() const { return m_calendar; }
    void showCalendar();

    // The date a typed text stands for; invalid when it is none.
    static QDate parse(const QString &text);

Q_SIGNALS:
    void dateChanged(const QDate &date);
    // Enter or Return in the box, after a typed date was taken.
    void enterPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takeText();
    void showDate();

    QDate m_date;
    QLineEdit *m_edit = nullptr;
    QToolButton *m_button = nullptr;
    QMenu *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

// Marks every listed contact, or those of a date range.
class TfmMarkContacts : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmMarkContacts(TfmMain &main);

    DatePicker *edStartDate = nullptr;
    DatePicker *edEndDate = nullptr;
    QPushButton *btnMarkAll = nullptr;
    QPushButton *btnMarkDate = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void FormActivate() override;
    void edStartDateChange();
    void edEndDateChange();
    void btnMarkAllClick();
    void btnMarkDateClick();
    void BitBtn2Click();
};

#pragma once

#include "app/FormBase.h"

#include <QDateEdit>

class QPushButton;

// A date picker that can be empty: its lowest date stands for no date and shows blank.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);
    static QDate emptyDate() { return QDate(1899, 12, 30); }
    bool isEmpty() const { return date() == emptyDate(); }
    void clear() override { setDate(emptyDate()); }
    // The picked date, or an invalid date when empty.
    QDate pickedDate() const { return isEmpty() ? QDate() : date(); }

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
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

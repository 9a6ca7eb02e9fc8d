#pragma once

#include "widgets/FieldLink.h"

#include <QLineEdit>

// A one-line box bound to a field: shows the current record's value and writes what is
// typed into it at once. Text is cut to the field's width; a date field is shown and
// typed in the machine's short date format; a text that names no date is reported when
// the box is left.
class DBEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DBEdit(QWidget *parent = nullptr);

    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    FieldLink *link() const { return m_link; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void show();
    void typed(const QString &text);
    void storeDate();

    FieldLink *m_link = nullptr;
};

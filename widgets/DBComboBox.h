#pragma once

#include "widgets/FieldLink.h"

#include <QComboBox>

// A drop-down box bound to a field: offers the entries of its list and also takes typed
// text; a chosen entry or typed text is written at once. Refilling the list keeps
// showing the field's value.
class DBComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DBComboBox(QWidget *parent = nullptr);

    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    FieldLink *link() const { return m_link; }

private:
    void show();

    FieldLink *m_link = nullptr;
};

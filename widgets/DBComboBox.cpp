#include "widgets/DBComboBox.h"

#include <QAbstractItemModel>
#include <QLineEdit>

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    // A typed text is what the user means, not the first entry that starts like it.
    setCompleter(nullptr);
    m_link = new FieldLink(this, [this] { show(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        m_link->write([&](Field &field) { field.setAsString(text); });
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString text = itemText(index);
        m_link->write([&](Field &field) { field.setAsString(text); });
        show();
    });
    // Filling or emptying the list moves the box's own choice; the field's value stays.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &DBComboBox::show);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &DBComboBox::show);
    connect(model(), &QAbstractItemModel::modelReset, this, &DBComboBox::show);
}

void DBComboBox::show()
{
    if (m_link->isWriting())
        return;
    const Field f = m_link->field();
    lineEdit()->setReadOnly(!m_link->table());
    lineEdit()->setMaxLength(f.isValid() && f.width() > 0 ? f.width() : 32767);
    const QString value = m_link->text();
    if (currentText() != value)
        setEditText(value);
}

#pragma once

#include "widgets/FieldLink.h"

#include <QPlainTextEdit>

// A box of several lines bound to a (memo) field; what is typed is written at once.
// Lines are stored ending in CR LF, as the logs' own memo values are.
class DBMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DBMemo(QWidget *parent = nullptr);

    void setDataSource(DataSource *source) { m_link->setDataSource(source); }
    void setDataField(const QString &name) { m_link->setFieldName(name); }
    FieldLink *link() const { return m_link; }

private:
    void show();
    void changed();

    FieldLink *m_link = nullptr;
    bool m_showing = false;
};

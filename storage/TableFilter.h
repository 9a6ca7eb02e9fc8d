#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class TableSchema;

// Which records a table's walk shows: the terms of a filter expression ("field =
// 'text'" joined by "and") and the contains filter (the search box). The same test runs
// in the store, as SQL conditions, and in memory, for a record just posted; the two agree.
class TableFilter
{
public:
    struct Term
    {
        QString name;
        QString text;
        int field = -1;      // seen field, once resolved
        bool date = false;   // a blank date is NULL, not ""
    };

    // Reads an expression's terms; throws StoreError when it is not one.
    static std::vector<Term> parse(const QString &expression);
    void setExpression(const QString &text, std::vector<Term> terms);
    const QString &expression() const { return m_text; }

    void setContains(const QString &field, const QString &text, Qt::CaseSensitivity cs);
    bool sameContains(const QString &field, const QString &text, Qt::CaseSensitivity cs) const;
    const QString &containsText() const { return m_containsText; }
    const QString &containsField() const { return m_containsFieldName; }
    Qt::CaseSensitivity containsCase() const { return m_containsCase; }
    int containsFieldIndex() const { return m_containsField; } // once resolved; -1 for none

    // Finds the fields named in a layout. Returns the name of a term's field the layout
    // lacks, else "". A contains field it lacks filters nothing.
    QString resolve(const TableSchema &schema);

    // Whether a record shows (terms not resolved yet test nothing). Fields not held (of a
    // record read in part) are taken as unchanged since the record passed.
    bool passes(const QVector<QString> &values, const QVector<bool> *held = nullptr) const;
    bool hasTerm(int field) const;
    // The same for the expression's terms alone.
    bool passesTerms(const QVector<QString> &values, const QVector<bool> *held = nullptr) const;
    // The conditions in the store's SQL, each value to bind appended to binds in order;
    // without the contains filter's when withContains is false.
    void conditions(const TableSchema &schema, QStringList &where, QVector<QString> &binds,
                    bool withContains = true) const;

private:
    bool containsActive() const { return m_containsField >= 0 && !m_containsText.isEmpty(); }

    QString m_text;
    std::vector<Term> m_terms;
    QString m_containsFieldName;
    QString m_containsText;
    Qt::CaseSensitivity m_containsCase = Qt::CaseSensitive;
    int m_containsField = -1;
};

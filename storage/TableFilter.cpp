/*
 * Holds a table's filter, which is equality terms parsed from an expression plus one optional
 * "contains" condition on a single field. resolve() maps the field names to indexes in a schema,
 * and passes() and conditions() rely on those indexes. passes() tests a record in memory, while
 * conditions() builds the matching SQL WHERE terms and their bind values. The two must pick the
 * same records, which is why ignoring case upper-cases ASCII letters only.
 */
#include "storage/TableFilter.h"

#include "storage/StoreError.h"
#include "storage/TableSchema.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The store's upper() changes ASCII letters only; the test in memory must agree with it.
QString asciiUpper(const QString &s)
{
    QString u = s;
    for (QChar &c : u)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return u;
}

bool textContains(const QString &value, const QString &text, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return value.contains(text);
    return asciiUpper(value).contains(asciiUpper(text));
}

// The store's LIKE ignores the case of ASCII letters only, as asciiUpper() does, and
// costs far less per record than comparing upper() of both.
QString containsSql(const QString &column, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return QLatin1String("instr(") + column + QLatin1String(", ?) > 0");
    // The backslash escape matches the escapes containsArgument() adds.
    return column + QLatin1String(" LIKE ? ESCAPE '\\'");
}

QString containsArgument(const QString &text, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive)
        return text;
    QString pattern = text;
    // The backslash is doubled first so the escapes added next for % and _ are not doubled
    // themselves; "5%" becomes "%5\%%".
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
    pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + pattern + QLatin1Char('%');
}

} // namespace

std::vector<TableFilter::Term> TableFilter::parse(const QString &expression)
{
    std::vector<Term> terms;
    const QString expr = expression.trimmed();
    // One match takes a term plus a following "and" (in any case) or the end; a quote in the text
    // is written twice, so "a = 'x' and b = 'it''s'" gives a/x and b/it's.
    static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*'((?:[^']|'')*)'\\s*(?:(?i:and)\\s+|$)"));
    qsizetype pos = 0;
    while (pos < expr.size()) {
        const auto m = term.match(expr.mid(pos));
        // Any rest that is not a well-formed term rejects the whole expression, and no terms are
        // kept.
        if (!m.hasMatch())
            throw StoreError(QStringLiteral("Invalid filter expression: %1").arg(expression));
        Term t;
        t.name = m.captured(1);
        t.text = m.captured(2);
        t.text.replace(QLatin1String("''"), QLatin1String("'"));
        terms.push_back(std::move(t));
        pos += m.capturedLength(0);
    }
    return terms;
}

void TableFilter::setExpression(const QString &text, std::vector<Term> terms)
{
    m_text = text;
    m_terms = std::move(terms);
}

void TableFilter::setContains(const QString &field, const QString &text, Qt::CaseSensitivity cs)
{
    m_containsFieldName = field;
    m_containsText = text;
    m_containsCase = cs;
    m_containsField = -1;
}

bool TableFilter::sameContains(const QString &field, const QString &text, Qt::CaseSensitivity cs) const
{
    return field.compare(m_containsFieldName, Qt::CaseInsensitive) == 0 && text == m_containsText && cs == m_containsCase;
}

QString TableFilter::resolve(const TableSchema &schema)
{
    for (Term &t : m_terms) {
        t.field = schema.indexOf(t.name);
        // The first unknown name is returned, and resolving stops there; an empty result means
        // every term resolved.
        if (t.field < 0)
            return t.name;
        t.date = schema.isDate(t.field);
    }
    m_containsField = m_containsFieldName.isEmpty() ? -1 : schema.indexOf(m_containsFieldName);
    return QString();
}

bool TableFilter::passes(const QVector<QString> &values, const QVector<bool> *held) const
{
    if (!passesTerms(values, held))
        return false;
    if (containsActive() && (!held || held->at(m_containsField)))
        return textContains(values.at(m_containsField), m_containsText, m_containsCase);
    return true;
}

bool TableFilter::hasTerm(int field) const
{
    return std::any_of(m_terms.begin(), m_terms.end(), [field](const Term &t) { return t.field == field; });
}

bool TableFilter::passesTerms(const QVector<QString> &values, const QVector<bool> *held) const
{
    for (const Term &term : m_terms) {
        // With held given, fields it does not mark are not tested, so they pass.
        if (term.field < 0 || (held && !held->at(term.field)))
            continue;
        const QString &v = values.at(term.field);
        // A date term with empty text matches only a blank (null) date; any other term fails on a
        // null value.
        if (term.date && term.text.isEmpty()) {
            if (!v.isNull())
                return false;
        } else if (v.isNull() || v != term.text) {
            return false;
        }
    }
    return true;
}

void TableFilter::conditions(const TableSchema &schema, QStringList &where, QVector<QString> &binds,
                             bool withContains) const
{
    for (const Term &term : m_terms) {
        if (term.field < 0)
            continue;
        where << schema.column(term.field) + QLatin1String(" IS ?");
        binds << (term.date && term.text.isEmpty() ? QString() : term.text);
    }
    if (withContains && containsActive()) {
        where << containsSql(schema.column(m_containsField), m_containsCase);
        binds << containsArgument(m_containsText, m_containsCase);
    }
}

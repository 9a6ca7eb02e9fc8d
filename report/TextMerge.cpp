/*
 * Expands the "${...}" and "$$" substitutions of a text in one left-to-right pass and copies
 * anything it cannot expand unchanged. mergeText finds each "${" and the first "}" after it.
 * lookUp then resolves the names between them against the record, or against the options record
 * when a name has the Options. prefix.
 */
#include "report/TextMerge.h"

#include <QStringList>

#include <optional>

namespace {

const QLatin1String optionsPrefix("Options.");

bool validName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

// The value of "${body}", or nothing when the body is not a valid list of names.
std::optional<QString> lookUp(QStringView body, const Record &record, const Record &options)
{
    const QList<QStringView> names = body.split(QLatin1Char('|'));
    QString result;
    bool found = false;
    for (QStringView raw : names) {
        QStringView name = raw.trimmed();
        const Record *source = &record;
        // The prefix is matched without regard to case.
        if (name.startsWith(optionsPrefix, Qt::CaseInsensitive)) {
            name = name.mid(optionsPrefix.size());
            source = &options;
        }
        if (!validName(name))
            return std::nullopt;
        if (!found) {
            const QString v = source->value(name.toString());
            if (!v.isEmpty()) {
                result = v;
                found = true;
            }
        }
    }
    return result;
}

} // namespace

bool hasSubstitutions(const QString &text)
{
    return text.contains(QLatin1Char('$'));
}

QString mergeText(const QString &text, const Record &record, const Record &options)
{
    if (!hasSubstitutions(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        // A "$" as the last character is copied as it is.
        if (c != QLatin1Char('$') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = text[i + 1];
        if (next == QLatin1Char('$')) {
            out += QLatin1Char('$');
            i += 2;
            continue;
        }
        if (next == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), i + 2);
            if (close >= 0) {
                const std::optional<QString> v = lookUp(QStringView(text).mid(i + 2, close - i - 2), record, options);
                if (v) {
                    out += *v;
                    i = close + 1;
                    continue;
                }
            }
        }
        // When there is no "}" or the names are invalid, only the "$" is copied. Scanning resumes
        // at the next character, so the rest is copied or expanded on its own.
        out += c;
        ++i;
    }
    return out;
}

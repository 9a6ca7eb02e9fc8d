#pragma once

// The country files' own rule, written the plain way to check the prefix table against:
// an exact call "=CALL" wins, otherwise the longest listed prefix of the call.
// A call or prefix listed twice belongs to its first entity, unless a later one is a WAE
// entity ("*") listing it again.

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CtyReference
{
public:
    bool load(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() < 10)
                continue;
            const int entity = int(m_names.size());
            m_names.push_back(fields.mid(1, fields.size() - 9).join(QLatin1Char(',')));
            const bool wae = fields[0].startsWith(QLatin1Char('*'));
            m_wae.push_back(wae);
            QString list = fields.last();
            list.remove(QLatin1Char(';'));
            for (QString token : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const qsizetype cut = token.indexOf(QRegularExpression(QStringLiteral("[(\\[<{~]")));
                if (cut >= 0)
                    token.truncate(cut);
                const bool exact = token.startsWith(QLatin1Char('='));
                const std::string key = (exact ? token.mid(1) : token).toStdString();
                auto &map = exact ? m_exact : m_prefix;
                const auto it = map.find(key);
                if (it == map.end())
                    map.emplace(key, entity);
                else if (wae && !m_wae[it->second])
                    it->second = entity;
                if (!exact)
                    m_longest = std::max(m_longest, key.size());
            }
        }
        return !m_names.empty();
    }

    // The entity name for call, empty when nothing matches.
    QString entityOf(const QString &call) const
    {
        const std::string s = call.toStdString();
        if (const auto it = m_exact.find(s); it != m_exact.end())
            return m_names[it->second];
        for (size_t n = std::min(s.size(), m_longest); n > 0; --n)
            if (const auto it = m_prefix.find(std::string_view(s).substr(0, n)); it != m_prefix.end())
                return m_names[it->second];
        return QString();
    }

    bool isExactCall(const QString &call) const { return m_exact.count(call.toStdString()) > 0; }
    const std::vector<QString> &names() const { return m_names; }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, int, Hash, std::equal_to<>>;
    Map m_exact;
    Map m_prefix;
    std::vector<QString> m_names;
    std::vector<bool> m_wae;
    size_t m_longest = 0;
};

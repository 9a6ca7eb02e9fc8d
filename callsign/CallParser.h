#pragma once

#include "callsign/PrefLst.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Turns a callsign as logged (portable prefixes, area digits, operating suffixes) into the
// territories it belongs to, from a prefix table and an optional call list.
class TCallParser
{
public:
    // Relative file names resolve against programFolder; empty means the folder of the
    // running program.
    explicit TCallParser(const QString &programFolder = QString());

    // Setting a file loads it at once; a missing or broken file is never reported: the
    // prefix table is then empty, and the call list keeps what it had.
    void setPrefixFile(const QString &name);
    QString prefixFile() const { return m_prefixFile; }
    // The program folder's own prefix table, the only one loaded through a binary form.
    static constexpr QStringView ownPrefixFile = u"prefix.lst";
    // Where the last loaded prefix table came from.
    TPrefixList::Source prefixSource() const { return m_prefixSource; }
    void setCallFile(const QString &name);
    QString callFile() const { return m_callFile; }

    // Fills hitList() with the results for call, the first being the one callers use.
    void parse(const QString &call);
    const QVector<TPrefixData> &hitList() const { return m_hitList; }
    // After parse: the lookup string the call was rewritten to; null when it was rejected.
    QString currentCall() const { return m_currentCall; }
    const TPrefixList &prefixList() const { return m_prefixList; }
    const QStringList &callList() const { return m_callLines; }

    // The path a file name of this parser stands for.
    QString resolve(const QString &name) const;
    QString programFolder() const { return m_programFolder; }

    // The lookup string of call by the fixed rewriting rules alone (no call list); null
    // when the rules reject the call.
    static QString lookupString(const QString &call);

    // The call trimmed of blanks and control characters, a to z upper-cased and inner
    // blanks dropped: what the call list is searched with and the rules start from.
    static QString cleanCall(const QString &call);

private:
    static QString rewrite(const QString &call, QString cleaned);

    struct Hit
    {
        const TPrefixEntry *entry;
        qint32 parent;
        bool used;
        QStringList moreNames;
    };

    void lookup(const QString &lookup);
    void lookupEntityCode(int code);
    void collectDescendants(const TPrefixEntry &entry, qint32 hit);
    bool matches(const TPrefixEntry &entry, bool topLevel) const;
    void compose();

    QString m_programFolder;
    QString m_prefixFile;
    QString m_callFile;
    TPrefixList m_prefixList;
    TPrefixList::Source m_prefixSource = TPrefixList::Source::Text;
    QStringList m_callLines;
    // Case-folded name of each call-list line to its value; the first line of a name wins.
    QHash<QString, QString> m_callValues;
    QString m_currentCall;
    QVector<Hit> m_hits;
    QVector<TPrefixData> m_hitList;

    // The lookup string split once per lookup: the part before the first "/" and the
    // portable part from it (empty when there is none).
    QStringView m_callPart;
    QStringView m_portablePart;
    bool m_hasPortable = false;
};

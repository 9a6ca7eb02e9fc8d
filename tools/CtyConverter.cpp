/*
 * Turns the bytes of a cty.csv country file into the text prefix table. prefixListFromCty reads
 * each line into an Entity and splits its prefix list into Items. An owner map then settles calls
 * listed twice, and the surviving items are gathered into Groups keyed by tier, entity, first two
 * characters and zones. The groups are stably sorted so that shorter prefixes come first and exact
 * calls come last. They are written after three header lines and the per-entity lines.
 * writePrefixListFromCty reads the file, converts it and writes the result through QSaveFile;
 * every failure is reported as false or a null array, with the reason in *error.
 */
#include "tools/CtyConverter.h"

#include "callsign/CallParser.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <climits>

namespace {

// The zones and position an entity carries and a token may override; lon and lat are hundredths of
// a degree, with east and north positive.
struct Zones
{
    qint32 lon = 0;
    qint32 lat = 0;
    QString continent;
    QString cq;
    QString itu;
    QString utc;

    // Two items share a group only when every field here matches; for example lon -7400, lat 4050,
    // continent NA, CQ 5, ITU 8, UTC -5 gives "-7400 4050 NA 5 8 -5".
    QString key() const
    {
        return QString::number(lon) + QLatin1Char(' ') + QString::number(lat) + QLatin1Char(' ') + continent
            + QLatin1Char(' ') + cq + QLatin1Char(' ') + itu + QLatin1Char(' ') + utc;
    }
};

// One line of the country file; wae is set when the primary prefix began with '*', and that '*' is
// removed from primary.
struct Entity
{
    QString primary;
    QString name;
    QString adif;
    bool wae = false;
    Zones zones;
};

// One token of an entity's prefix list. entity is an index into the entities vector, and mask is
// filled only for items that reach a group.
struct Item
{
    int entity;
    bool exact;
    QString call; // the prefix or exact call as the country file writes it
    QString mask;
    Zones zones;
};

// firstItem is the index of the item that opened the group; the sort uses it to keep file order
// among groups of one tier. masks grow in item order.
struct Group
{
    int tier; // prefix length; exact calls after every prefix
    int entity;
    int firstItem;
    Zones zones;
    QStringList masks;
};

// Sorts exact-call groups after every prefix length, since tier is otherwise the prefix's length.
constexpr int ExactTier = INT_MAX;

// Rejects text that is not a number or lies outside ±360, and leaves out untouched in that case.
// Otherwise it rounds to hundredths; negate is used for longitude, so "74.01" becomes -7401.
bool readHundredths(QStringView text, bool negate, qint32 &out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < -360.0 || v > 360.0)
        return false;
    out = qint32(qRound((negate ? -v : v) * 100.0));
    return true;
}

// The country files count hours west of Greenwich as positive; the table uses east.
QString eastOffset(QString westText)
{
    // Examples: "5" becomes "-5", "+2" becomes "-2" and "-3.5" becomes "3.5". Zero or text that is
    // not a number comes back trimmed but otherwise unchanged.
    westText = westText.trimmed();
    if (westText.startsWith(QLatin1Char('-')))
        return westText.mid(1);
    bool ok = false;
    const double v = westText.toDouble(&ok);
    if (!ok || v == 0.0)
        return westText;
    return westText.startsWith(QLatin1Char('+')) ? QLatin1Char('-') + westText.mid(1) : QLatin1Char('-') + westText;
}

// True only when every character has a nonzero TPrefixList::alphabetPosition; an empty prefix is
// false. Prefixes that fail are counted as left out instead of written.
bool isPlainPrefix(const QString &p)
{
    if (p.isEmpty())
        return false;
    for (QChar c : p)
        if (TPrefixList::alphabetPosition(c) == 0)
            return false;
    return true;
}

// One token of the prefix list: "=" for an exact call, then the call or prefix, then any
// of the overrides (CQ) [ITU] <lat/lon> {continent} ~UTC offset~.
bool readToken(const QString &token, const Entity &entity, Item &item, QString *problem)
{
    // The call or prefix runs from after any '=' up to the first override opener; everything after
    // that is overrides.
    item.exact = token.startsWith(QLatin1Char('='));
    qsizetype i = item.exact ? 1 : 0;
    const qsizetype start = i;
    while (i < token.size() && !QStringView(u"([<{~").contains(token[i]))
        ++i;
    item.call = token.mid(start, i - start);
    // Starting from the entity's zones means each override replaces just its own field.
    item.zones = entity.zones;
    while (i < token.size()) {
        const QChar open = token[i];
        // Any character other than the four openers is paired with '~'. If it is not '~' itself,
        // the default case rejects it, unless no '~' follows, in which case it is reported as
        // unclosed.
        const QChar close = open == QLatin1Char('(') ? QLatin1Char(')')
            : open == QLatin1Char('[')               ? QLatin1Char(']')
            : open == QLatin1Char('<')               ? QLatin1Char('>')
            : open == QLatin1Char('{')               ? QLatin1Char('}')
                                                     : QLatin1Char('~');
        const qsizetype end = token.indexOf(close, i + 1);
        if (end < 0) {
            *problem = QStringLiteral("unclosed override in \"%1\"").arg(token);
            return false;
        }
        const QString value = token.mid(i + 1, end - i - 1);
        switch (open.unicode()) {
        case '(': item.zones.cq = value; break;
        case '[': item.zones.itu = value; break;
        case '{': item.zones.continent = value; break;
        case '~': item.zones.utc = eastOffset(value); break;
        // The position is written "lat/lon" with longitude west positive, so "<40.5/74.0>" sets
        // lat 4050 and lon -7400. A missing slash or a bad number fails the token.
        case '<': {
            const qsizetype slash = value.indexOf(QLatin1Char('/'));
            if (slash < 0 || !readHundredths(QStringView(value).first(slash), false, item.zones.lat)
                || !readHundredths(QStringView(value).sliced(slash + 1), true, item.zones.lon)) {
                *problem = QStringLiteral("bad position in \"%1\"").arg(token);
                return false;
            }
            break;
        }
        default:
            *problem = QStringLiteral("unexpected \"%1\" in \"%2\"").arg(open).arg(token);
            return false;
        }
        // Continues right after the closing character, so overrides may follow one another in any
        // order.
        i = end + 1;
    }
    return true;
}

QString columnText(QString text)
{
    // "|" separates columns and a line break ends the entry.
    for (QChar &c : text)
        if (c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return text;
}

// Writes fourteen '|'-separated columns numbered 0 to 13; columns 11 and 12 are always empty.
// Every text column except the code, the coordinates and the masks is passed through columnText.
QByteArray tableLine(const QString &code, const QString &x, const QString &y, const Entity &e,
                     const Zones &z, const QString &name, const QString &masks)
{
    const QStringList columns{code, x, y, columnText(name), columnText(z.continent), columnText(z.cq),
                              columnText(z.itu), columnText(z.utc), columnText(e.primary),
                              columnText(e.adif), e.wae ? QStringLiteral("WAE") : QStringLiteral("DXCC"),
                              QString(), QString(), masks};
    // The final "|" keeps an empty masks column a column of its own.
    return (columns.join(QLatin1Char('|')) + QLatin1String("|\r\n")).toLatin1();
}

} // namespace

QByteArray prefixListFromCty(const QByteArray &ctyCsv, const QString &sourceName, QString *error)
{
    // Every failure returns a null QByteArray, which is what writePrefixListFromCty tests with
    // isNull.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return QByteArray();
    };

    QString text = QString::fromUtf8(ctyCsv);
    // Replacement characters that were not literally encoded in the bytes mean the input was not
    // valid UTF-8, so the bytes are read again as Latin-1.
    if (text.contains(QChar::ReplacementCharacter) && !ctyCsv.contains("\xEF\xBF\xBD"))
        text = QString::fromLatin1(ctyCsv);
    // CRLF and lone CR both become LF, so splitting on '\n' counts lines correctly for any line
    // ending.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QVector<Entity> entities;
    QVector<Item> items;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("%1 line %2: ").arg(sourceName).arg(n + 1);
        const QStringList f = line.split(QLatin1Char(','));
        if (f.size() < 10)
            return fail(where + QStringLiteral("%1 fields, 10 are needed").arg(f.size()));
        // A name may hold commas; the fields after it are counted from the end.
        const qsizetype k = f.size();
        Entity e;
        e.primary = f[0].trimmed();
        e.wae = e.primary.startsWith(QLatin1Char('*'));
        if (e.wae)
            e.primary.remove(0, 1);
        // The name takes fields 1 to k-9 joined back with commas. With eleven fields, for example,
        // the name is f[1],f[2] and the ADIF code is f[3]; with ten fields the name is just f[1].
        e.name = f.mid(1, k - 9).join(QLatin1Char(',')).trimmed();
        e.adif = f[k - 8].trimmed();
        e.zones.continent = f[k - 7].trimmed();
        e.zones.cq = f[k - 6].trimmed();
        e.zones.itu = f[k - 5].trimmed();
        if (!readHundredths(f[k - 4], false, e.zones.lat) || !readHundredths(f[k - 3], true, e.zones.lon))
            return fail(where + QStringLiteral("latitude or longitude is not a number"));
        e.zones.utc = eastOffset(f[k - 2]);
        if (e.name.isEmpty())
            return fail(where + QStringLiteral("no entity name"));
        entities.append(e);

        // The prefix list is the last field and ends with ';'; its tokens are separated by spaces.
        QString list = f[k - 1].trimmed();
        if (list.endsWith(QLatin1Char(';')))
            list.chop(1);
        for (const QString &token : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            Item item;
            // entities.last() is the entity just appended, so readToken takes its zones as the
            // defaults.
            item.entity = int(entities.size() - 1);
            QString problem;
            if (!readToken(token, entities.last(), item, &problem))
                return fail(where + problem);
            items.append(item);
        }
    }
    if (entities.isEmpty())
        return fail(sourceName + QStringLiteral(": no entities"));

    // A call or prefix listed twice belongs to its first entity, unless a later one is a
    // WAE entity refining a DXCC one (the country files list such calls under both).
    QHash<QString, int> owner;
    // The key prefixes exact calls with "=", so an exact call and a prefix with the same text stay
    // separate. The first listing wins, except that a WAE entity takes over from a non-WAE one; a
    // later WAE listing never takes over from an earlier WAE one.
    for (int i = 0; i < items.size(); ++i) {
        const QString key = (items[i].exact ? QStringLiteral("=") : QString()) + items[i].call;
        const auto it = owner.find(key);
        if (it == owner.end())
            owner.insert(key, i);
        else if (entities[items[i].entity].wae && !entities[items[*it].entity].wae)
            *it = i;
    }

    int prefixes = 0, exactCalls = 0, leftOut = 0;
    QVector<Group> groups;
    QHash<QString, int> groupOf;
    for (int i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        const QString key = (item.exact ? QStringLiteral("=") : QString()) + item.call;
        // Only the owning listing of each key goes on; the other listings of that call are skipped
        // without being counted.
        if (owner.value(key) != i)
            continue;
        int tier;
        QString bucket;
        if (item.exact) {
            // The parser looks up a rewritten call. An exact call it rewrites into
            // something else (a portable or suffixed form) cannot be told apart from
            // other calls and is left to the prefixes.
            const QString lookup = TCallParser::lookupString(item.call);
            // A null lookup, or one that differs from the call, is counted in leftOut and written
            // nowhere.
            if (lookup.isNull() || lookup != item.call) {
                ++leftOut;
                continue;
            }
            const qsizetype slash = lookup.indexOf(QLatin1Char('/'));
            // The mask marks an exact call with '.' before any slash, so "K1ABC" becomes "K1ABC."
            // and "AB1C/P" becomes "AB1C./P".
            item.mask = slash < 0 ? QString(lookup + QLatin1Char('.'))
                                  : QString(lookup.first(slash) + QLatin1Char('.') + lookup.sliced(slash));
            tier = ExactTier;
            bucket = lookup.first(2);
            ++exactCalls;
        } else {
            if (!isPlainPrefix(item.call)) {
                ++leftOut;
                continue;
            }
            item.mask = item.call;
            tier = int(item.call.size());
            // The bucket is the first two characters, or the whole prefix when it is a single
            // character.
            bucket = item.call.first(qMin<qsizetype>(2, item.call.size()));
            ++prefixes;
        }
        const QString gkey = QString::number(tier) + QLatin1Char(' ') + QString::number(item.entity)
            + QLatin1Char(' ') + bucket + QLatin1Char(' ') + item.zones.key();
        auto it = groupOf.find(gkey);
        if (it == groupOf.end()) {
            it = groupOf.insert(gkey, int(groups.size()));
            // A new group opens with the zones of its first item; later items reach this group
            // only when they carry equal zones.
            groups.append(Group{tier, item.entity, i, item.zones, {}});
        }
        groups[*it].masks.append(item.mask);
    }
    // Shortest tier first and file order within a tier. For example, groups for "K", "KH6" and
    // "=K1ABC" come out in that order, so the last one to match is the most specific.
    std::stable_sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
        return a.tier != b.tier ? a.tier < b.tier : a.firstItem < b.firstItem;
    });

    // The three header lines: where the table came from, the column legend, and the counts.
    QByteArray out;
    out += QStringLiteral("Kestrilo prefix table made from the country files %1. Later lines win: shorter prefixes "
                          "come first, longer ones after them, exact calls last.\r\n")
               .arg(QFileInfo(sourceName).fileName())
               .toLatin1();
    out += QByteArrayLiteral(
        "Columns: 0 kind and level (0100 entity, found by ADIF code; 0600 prefix group; 0901 its located match) | "
        "1 longitude, 1/100 degree, east positive | 2 latitude, 1/100 degree, north positive | 3 entity name | "
        "4 continent | 5 CQ zone | 6 ITU zone | 7 UTC offset, hours, east positive | 8 primary prefix | "
        "9 ADIF entity code | 10 DXCC, or WAE for a WAE/CQ-only entity | 11, 12 unused | "
        "13 masks, comma-separated, a final \".\" marks an exact call\r\n");
    out += QStringLiteral("%1 entities, %2 prefixes, %3 exact calls; %4 exact calls left out because the parser "
                          "rewrites them into another call\r\n")
               .arg(entities.size())
               .arg(prefixes)
               .arg(exactCalls)
               .arg(leftOut)
               .toLatin1();

    for (const Entity &e : std::as_const(entities)) {
        // WAE entities get no "0100" line, but their groups below are still written.
        if (e.wae)
            continue;
        out += tableLine(QStringLiteral("0100"), QString::number(e.zones.lon), QString::number(e.zones.lat), e,
                         e.zones, e.name, QString());
    }
    for (const Group &g : std::as_const(groups)) {
        const Entity &e = entities[g.entity];
        const QString masks = g.masks.join(QLatin1Char(','));
        // Each group writes a "0600" line with no position and the entity name, then a "0901" line
        // with the position, no name and the same masks.
        out += tableLine(QStringLiteral("0600"), QString(), QString(), e, g.zones, e.name, masks);
        out += tableLine(QStringLiteral("0901"), QString::number(g.zones.lon), QString::number(g.zones.lat), e,
                         g.zones, QString(), masks);
    }
    return out;
}

bool writePrefixListFromCty(const QString &ctyCsvPath, const QString &outPath, QString *error)
{
    QFile in(ctyCsvPath);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(ctyCsvPath, in.errorString());
        return false;
    }
    const QByteArray cty = in.readAll();
    // A read error after a successful open also fails, so a partial read is never converted.
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(ctyCsvPath, in.errorString());
        return false;
    }
    const QByteArray table = prefixListFromCty(cty, ctyCsvPath, error);
    if (table.isNull())
        return false;

    QSaveFile out(outPath);
    // A short write or a failed commit fails; QSaveFile then leaves outPath as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(table) != table.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(outPath, out.errorString());
        return false;
    }
    return true;
}

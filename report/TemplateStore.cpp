/*
 * Stores report templates as rows of the item table through the cursor of the Table passed in,
 * which every function moves. locate leaves the cursor on the matched row, so find reads that row
 * and store edits it in place; names and list rewind to the first row when done. installDefaults
 * opens its own folder and item tables and adds the defaults without replacing any stored name.
 */
#include "report/TemplateStore.h"

#include "report/DefaultTemplates.h"
#include "report/TemplateFormat.h"
#include "storage/Table.h"

#include <QDateTime>

#include <algorithm>

namespace TemplateStore {

namespace {

// True for a live report item of that folder at the current row; any non-empty Deleted marks the
// row as removed.
bool isRootReport(Table &items, const QString &folderId)
{
    return items.text(QStringLiteral("ItemType")) == reportItemType
           && items.text(QStringLiteral("FolderId")) == folderId
           && items.text(QStringLiteral("Deleted")).isEmpty();
}

// Goes to the report item of that name in the folder; false when none.
bool locate(Table &items, const QString &name, const QString &folderId)
{
    // On a match the cursor stays on that row for the caller; otherwise it ends at eof. When names
    // repeat, the first match wins.
    for (items.first(); !items.eof(); items.next())
        if (items.text(QStringLiteral("Name")) == name && isRootReport(items, folderId))
            return true;
    return false;
}

// One above the largest numeric ItemId over all rows, deleted rows and other folders included: ids
// 3 and 7 give "8", and an empty table gives "1".
QString nextItemId(Table &items)
{
    qint64 highest = 0;
    for (items.first(); !items.eof(); items.next())
        highest = std::max(highest, items.text(QStringLiteral("ItemId")).toLongLong());
    return QString::number(highest + 1);
}

} // namespace

QStringList names(Table &items)
{
    QStringList out;
    // Every row, whatever its type, folder or Deleted mark.
    for (items.first(); !items.eof(); items.next())
        out << items.text(QStringLiteral("Name"));
    // Rewinds so the caller finds the cursor on the first row, not at eof.
    items.first();
    return out;
}

QVector<Listed> list(Table &items)
{
    QVector<Listed> out;
    for (items.first(); !items.eof(); items.next()) {
        if (!isRootReport(items, rootFolder))
            continue;
        const QString name = items.text(QStringLiteral("Name"));
        // An unreadable row is still listed by name, so the user sees it is there.
        try {
            const ReportTemplate t = readTemplate(items.text(QStringLiteral("Template")).toUtf8(), name);
            out.append({name, t.kind, t.dataSource, t.stock.id()});
        } catch (const TemplateError &) {
            // Gets the Card kind and empty fields; the explorer shows an entry with an empty stock
            // as its bare name.
            out.append({name, ReportTemplate::Kind::Card, QString(), QString()});
        }
    }
    items.first();
    // The sort is stable, so rows sharing a name keep their table order; the comparison is
    // case-sensitive.
    std::stable_sort(out.begin(), out.end(), [](const Listed &a, const Listed &b) { return a.name < b.name; });
    return out;
}

std::optional<ReportTemplate> find(Table &items, const QString &name, const QString &folderId)
{
    if (!locate(items, name, folderId))
        return std::nullopt;
    ReportTemplate t = readTemplate(items.text(QStringLiteral("Template")).toUtf8(), name);
    // The stored JSON may hold another name or none; the looked-up name wins.
    t.name = name;
    return t;
}

bool store(Table &items, const ReportTemplate &t, bool replace)
{
    const QByteArray json = writeTemplate(t);
    // Only folder 0 is searched, so a same-named item in another folder does not block the store.
    if (locate(items, t.name, rootFolder)) {
        if (!replace)
            return false;
        items.edit();
    } else {
        // Taken before append, because nextItemId scans the table and moves the cursor.
        const QString id = nextItemId(items);
        items.append();
        items.setText(QStringLiteral("ItemId"), id);
        items.setText(QStringLiteral("FolderId"), rootFolder);
        items.setText(QStringLiteral("Name"), t.name);
        items.setText(QStringLiteral("ItemType"), reportItemType);
    }
    items.setText(QStringLiteral("Template"), QString::fromUtf8(json));
    // A count of UTF-8 bytes, not of characters.
    items.setText(QStringLiteral("Size"), QString::number(json.size()));
    items.setText(QStringLiteral("Modified"), QDateTime::currentDateTime().toString(Qt::ISODate));
    items.post();
    return true;
}

QStringList installDefaults(const QString &programFolder)
{
    QStringList written;
    Table folders(QStringLiteral("rbFolder.db"));
    folders.setDatabaseName(programFolder);
    folders.open();
    if (!folders.findKey({rootFolder})) {
        folders.append();
        folders.setText(QStringLiteral("FolderId"), rootFolder);
        folders.setText(QStringLiteral("Name"), QStringLiteral("Templates"));
        folders.setText(QStringLiteral("ParentId"), QStringLiteral("-1"));
        folders.post();
    }
    Table items(QStringLiteral("rbItem.DB"));
    items.setDatabaseName(programFolder);
    items.open();
    // Without replace, a stored name is kept as it is and left out of the result.
    for (const ReportTemplate &t : DefaultTemplates::all())
        if (store(items, t, false))
            written << t.name;
    return written;
}

} // namespace TemplateStore

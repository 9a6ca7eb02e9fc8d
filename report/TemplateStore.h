#pragma once

#include "report/ReportTemplate.h"

#include <QStringList>

#include <optional>

class Table;

// The templates kept in the report item table "rbItem.DB" (folders in "rbFolder.db"):
// one row per template, its JSON in the memo field Template.
namespace TemplateStore {

// What a preview asks for: a report item (type 1) in folder 0.
const QString reportItemType = QStringLiteral("1");
const QString rootFolder = QStringLiteral("0");

// The Name of every stored row, in stored order (what the choosers list).
QStringList names(Table &items);

struct Listed
{
    QString name;
    ReportTemplate::Kind kind;
    QString dataSource;
    QString stock;
};
// The readable report items of folder 0, in name order (what `templates` prints).
QVector<Listed> list(Table &items);

// The report item of exactly that name in the folder; nothing when there is none.
// Throws TemplateError when it is there but cannot be read.
std::optional<ReportTemplate> find(Table &items, const QString &name, const QString &folderId = rootFolder);

// Stores the template under its name in folder 0, replacing a stored one of that name
// only when replace is set; false when it is there and not replaced.
bool store(Table &items, const ReportTemplate &t, bool replace);

// Writes the default templates (and folder 0) into the tables of the program folder
// where no item of that name is stored; returns the names written.
QStringList installDefaults(const QString &programFolder);

} // namespace TemplateStore

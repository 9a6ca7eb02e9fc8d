#include "tools/ProgramFolder.h"

#include "callsign/PrefLst.h"
#include "report/TemplateStore.h"
#include "storage/Layouts.h"
#include "tools/CtyConverter.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool existsAnyCase(const QDir &dir, const QString &name)
{
    if (dir.exists(name))
        return true;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void copyResource(const QString &resource, const QString &target)
{
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1").arg(resource));
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw FileError(QStringLiteral("Unable to write to %1").arg(target));
}

} // namespace

// The installed data is compiled into this static library; its resources are
// registered on first use.
static void initInstallResources() { Q_INIT_RESOURCE(data); }

QString defaultCtyCsvPath() { return QStringLiteral(KESTRILO_CTY_CSV); }

QStringList setUpProgramFolder(const QString &programFolder, const QString &ctyCsvPath)
{
    initInstallResources();
    QDir dir(programFolder);
    if (!dir.exists() && !QDir().mkpath(programFolder))
        throw FileError(QStringLiteral("Cannot create the folder %1").arg(programFolder));
    QStringList created;

    for (const Layouts::FixedTable &t : Layouts::fixedTables()) {
        if (existsAnyCase(dir, t.fileName))
            continue;
        Table table(t.fileName);
        table.setDatabaseName(dir.absolutePath());
        table.createTable(t.fields, t.indexes);
        created << t.fileName;
    }
    // The default templates go in by name, beside whatever the user has stored.
    for (const QString &name : TemplateStore::installDefaults(dir.absolutePath()))
        created << QStringLiteral("template ") + name;

    for (const char *name : {"band.txt", "mode.txt"}) {
        const QString file = QString::fromLatin1(name);
        if (existsAnyCase(dir, file))
            continue;
        copyResource(QStringLiteral(":/install/") + file, dir.absoluteFilePath(file));
        created << file;
    }
    // The prefix table is made from the country files when they are there; without it
    // countries stay empty, and nothing else fails.
    const QString cty = ctyCsvPath.isEmpty() ? defaultCtyCsvPath() : ctyCsvPath;
    if (!existsAnyCase(dir, QStringLiteral("prefix.lst")) && QFileInfo::exists(cty)) {
        QString error;
        if (!writePrefixListFromCty(cty, dir.absoluteFilePath(QStringLiteral("prefix.lst")), &error))
            throw FileError(error);
        created << QStringLiteral("prefix.lst");
    }
    // Its binary form, which every start reads in place of the text: made here too, so an
    // installed folder the program cannot write to has it from the first start.
    const QString table = dir.absoluteFilePath(QStringLiteral("prefix.lst"));
    if (QFileInfo::exists(table)) {
        const QString binary = TPrefixList::binaryFileName(table);
        TPrefixList list;
        TPrefixList::Source source;
        if (list.loadFromFile(table, binary, nullptr, &source) && source == TPrefixList::Source::TextBinaryWritten)
            created << QFileInfo(binary).fileName();
    }
    return created;
}

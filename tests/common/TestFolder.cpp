#include "TestFolder.h"

#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"
#include "tools/ProgramFolder.h"

#include <QFile>
#include <QtTest>

TestFolder::TestFolder(bool layOut)
{
    m_path = m_dir.path() + QLatin1Char('/');
    if (layOut)
        setUpProgramFolder(m_path, QString());
}

void TestFolder::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TestFolder::createLog(const QString &name, const QList<Contact> &contacts, const QString &description,
                           const QString &logName) const
{
    Table t(name + QStringLiteral(".db"));
    t.setDatabaseName(m_path);
    t.createTable(Layouts::contacts(), Layouts::contactIndexes());
    t.setFieldDefs(Layouts::contactFieldObjects());
    t.open();
    {
        BulkTransaction tx(t);
        for (const Contact &c : contacts) {
            t.append();
            for (auto it = c.begin(); it != c.end(); ++it)
                t.fieldByName(it.key()).setAsString(it.value());
            t.post();
        }
    }
    t.close();
    if (!description.isNull() || !logName.isNull()) {
        const ProfileFile ini(file(name + QStringLiteral(".ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Log Name"), logName.isNull() ? name : logName);
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Description"), description);
    }
}

#include "TestFolder.h"

#include "ContactLogFixture.h"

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
    const std::unique_ptr<Table> t = ContactLogFixture::createLog(m_path, name + QStringLiteral(".db"));
    {
        BulkTransaction tx(*t);
        for (const Contact &c : contacts)
            ContactLogFixture::addContact(*t, ContactLogFixture::Values(c.begin(), c.end()));
        tx.commit();
    }
    t->close();
    if (!description.isNull() || !logName.isNull()) {
        const ProfileFile ini(file(name + QStringLiteral(".ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Log Name"), logName.isNull() ? name : logName);
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Description"), description);
    }
}

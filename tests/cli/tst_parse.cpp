// "kestrilo-cli parse": calls from the arguments or from stdin, one JSON line each.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Run runCli(const QStringList &args, const QByteArray &input = QByteArray(), const QString &workDir = QString())
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(KESTRILO_CLI), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

QList<QJsonObject> jsonLines(const QByteArray &out)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        objects.append(QJsonDocument::fromJson(line, &error).object());
        if (error.error != QJsonParseError::NoError)
            objects.last() = QJsonObject{{QStringLiteral("bad"), QString::fromUtf8(line)}};
    }
    return objects;
}

QString firstEntry(const QJsonObject &o)
{
    const QJsonArray hits = o.value(QLatin1String("hits")).toArray();
    return hits.isEmpty() ? QString() : hits[0].toObject().value(QLatin1String("EntryName")).toString();
}

} // namespace

class TestCliParse : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QVERIFY(QFile::copy(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst"), m_folder.filePath(QStringLiteral("prefix.lst"))));
    }

    void callsFromArguments()
    {
        const Run r = runCli({QStringLiteral("--folder"), m_folder.path(), QStringLiteral("parse"), QStringLiteral("K4KWA"),
                              QStringLiteral("KH6ABC"), QStringLiteral("K9XYZ/MM")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].value(QLatin1String("call")).toString(), QStringLiteral("K4KWA"));
        QCOMPARE(lines[0].value(QLatin1String("lookup")).toString(), QStringLiteral("K4KWA"));
        const QJsonObject hit = lines[0].value(QLatin1String("hits")).toArray()[0].toObject();
        QCOMPARE(hit.value(QLatin1String("SubArea")).toString(), QStringLiteral("Key West"));
        QCOMPARE(hit.value(QLatin1String("X")).toInt(), -8100);
        QCOMPARE(hit.value(QLatin1String("MoreNames")).toArray().size(), 2);
        QCOMPARE(lines[1].value(QLatin1String("hits")).toArray().size(), 2);
        QCOMPARE(firstEntry(lines[1]), QStringLiteral("Hawaii"));
        QVERIFY(lines[2].value(QLatin1String("lookup")).isNull());
        QVERIFY(lines[2].value(QLatin1String("hits")).toArray().isEmpty());
    }

    void callsFromStdin()
    {
        const Run r = runCli({QStringLiteral("--folder"), m_folder.path(), QStringLiteral("parse")},
                             "K1XYZ\r\n\nvp2e/k9xyz\n" + QByteArray("D\xc3\xa9") + "\n");
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].value(QLatin1String("call")).toString(), QStringLiteral("K1XYZ"));
        QCOMPARE(firstEntry(lines[0]), QStringLiteral("Exact Isle"));
        QCOMPARE(lines[1].value(QLatin1String("call")).toString(), QString());
        QCOMPARE(firstEntry(lines[2]), QStringLiteral("Anguilla"));
        QCOMPARE(lines[3].value(QLatin1String("call")).toString(), QString::fromUtf8("D\xc3\xa9"));
    }

    void filesOnTheCommandLine()
    {
        // Relative names are relative to where the command runs.
        const Run r = runCli({QStringLiteral("--folder"), QDir::tempPath(), QStringLiteral("parse"),
                              QStringLiteral("--prefix-file"), QStringLiteral("prefix_rules.lst"),
                              QStringLiteral("--call-file=calls_rules.txt"), QStringLiteral("K9ABC")},
                             QByteArray(), QStringLiteral(KESTRILO_TEST_DATA));
        QCOMPARE(r.exitCode, 0);
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value(QLatin1String("lookup")).toString(), QStringLiteral("ADIF291"));
        QCOMPARE(firstEntry(lines[0]), QStringLiteral("United States"));
        // A table named on the command line is only read.
        QVERIFY(!QFileInfo::exists(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.bin")));
    }

    void anEditedTableCountsAtTheNextRun()
    {
        QTemporaryDir folder;
        const QString table = folder.filePath(QStringLiteral("prefix.lst"));
        QVERIFY(QFile::copy(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst"), table));
        const QStringList args{QStringLiteral("--folder"), folder.path(), QStringLiteral("parse"), QStringLiteral("VP2E/K9XYZ")};
        for (int run = 0; run < 2; ++run) {
            const Run r = runCli(args);
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(firstEntry(jsonLines(r.out).value(0)), QStringLiteral("Anguilla"));
        }
        QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("prefix.bin"))));

        QFile file(table);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.contains("|Anguilla|"));
        bytes.replace("|Anguilla|", "|Anguilla (edited)|");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const Run r = runCli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(firstEntry(jsonLines(r.out).value(0)), QStringLiteral("Anguilla (edited)"));
    }

    void missingTableWarnsAndGoesOn()
    {
        QTemporaryDir empty;
        const Run r = runCli({QStringLiteral("--folder"), empty.path(), QStringLiteral("parse"), QStringLiteral("K1ABC")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains("prefix.lst"));
        const QList<QJsonObject> lines = jsonLines(r.out);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].value(QLatin1String("hits")).toArray().isEmpty());
    }

    void unknownOptionIsAUsageError()
    {
        const Run r = runCli({QStringLiteral("--folder"), m_folder.path(), QStringLiteral("parse"), QStringLiteral("--nope"), QStringLiteral("K1ABC")});
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.startsWith("usage: kestrilo-cli parse"));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliParse)
#include "tst_parse.moc"

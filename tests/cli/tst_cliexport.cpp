/*
 * Checks the `export` command, which writes a log's contacts to an ADIF file and prints the record
 * count and the file's path. `initTestCase` builds one shared program folder holding two contact
 * logs, marks "Field Day" as the active log, and makes a `work` subfolder that serves as the child
 * process's working directory. Data rows pair arguments with the expected exit code, output file,
 * calls in file order and an expected piece of standard error. `exportCommand` runs the program
 * once per row, checks its output and the file's header, record count, call order and time format,
 * then deletes the file so it cannot affect later rows.
 */
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCliExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exportCommand_data();
    void exportCommand();

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

void TestCliExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The trailing slash lets file names be appended directly; `setDatabaseName` is given the
    // folder, and each log is one `.db` file inside it.
    m_folder = m_dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(m_folder + QLatin1String("work")));
    const QList<QPair<QString, QStringList>> logs{
        {QStringLiteral("Field Day"), {QStringLiteral("K1ABC"), QStringLiteral("W1AW")}},
        {QStringLiteral("Other"), {QStringLiteral("DL1XYZ")}},
    };
    for (const auto &log : logs) {
        {
            Table create;
            create.setDatabaseName(m_folder);
            create.setTableName(log.first + QLatin1String(".db"));
            create.createTable(Layouts::contacts(), Layouts::contactIndexes());
        }
        Table t;
        t.setDatabaseName(m_folder);
        t.setTableName(log.first + QLatin1String(".db"));
        // Field definitions must be set before `open` so that `setText` can find the contact
        // fields by name.
        t.setFieldDefs(Layouts::contactFieldObjects());
        t.open();
        for (const QString &call : log.second) {
            // Each contact gets the same date and time; `append` starts a record and `post` stores
            // it.
            t.append();
            t.setText(QStringLiteral("Call"), call);
            t.setText(QStringLiteral("Qso_date"), QStringLiteral("2015-07-31"));
            t.setText(QStringLiteral("Time_on"), QStringLiteral("12:34"));
            t.post();
        }
    }
    // Makes "Field Day" the log used when `--log` is not given.
    ProfileFile(m_folder + QLatin1String("Kestrilo.ini"))
        .writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QStringLiteral("Field Day.db"));
}

void TestCliExport::exportCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    // An empty file also means nothing may appear on standard output.
    QTest::addColumn<QString>("file");   // relative to the program folder; "" for none
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("stderrHas");

    // Without `--output` the file goes into the program folder under a name built from today's
    // date in month-day-year order.
    const QString today = QStringLiteral("ADIF_") + QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"))
                          + QStringLiteral(".adi");
    QTest::newRow("active log to the default file")
        << QStringList{"export"} << 0 << today << QStringList{"K1ABC", "W1AW"} << "";
    // A relative `--output` is resolved against the working directory, which is `work`, not
    // against the program folder.
    QTest::newRow("--log and --output relative to the working folder")
        << QStringList{"export", "--log", "Other", "--output", "other.adi"} << 0 << "work/other.adi"
        << QStringList{"DL1XYZ"} << "";
    // The `--output=VALUE` form is accepted as well as the separate argument, here with an
    // absolute path.
    QTest::newRow("--output=")
        << QStringList{"export", "--output=" + m_folder + "eq.adi"} << 0 << "eq.adi"
        << QStringList{"K1ABC", "W1AW"} << "";
    QTest::newRow("missing log")
        << QStringList{"export", "--log", "Nothing"} << 1 << "" << QStringList() << "Nothing";
    // A path whose parent folders do not exist is a run error (code 1) and no folders are created.
    QTest::newRow("folder that does not exist")
        << QStringList{"export", "--output", m_folder + "no/such/x.adi"} << 1 << "" << QStringList()
        << "Cannot write";
    // Unknown options and stray positional arguments are usage errors with code 2.
    QTest::newRow("unknown option")
        << QStringList{"export", "--format", "adx"} << 2 << "" << QStringList()
        << "usage: kestrilo-cli export [--log NAME] [--output FILE]";
    QTest::newRow("stray argument")
        << QStringList{"export", "extra"} << 2 << "" << QStringList() << "usage: kestrilo-cli export";
}

void TestCliExport::exportCommand()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, file);
    QFETCH(QStringList, calls);
    QFETCH(QString, stderrHas);

    QProcess cli;
    cli.setWorkingDirectory(m_folder + QLatin1String("work"));
    cli.start(QStringLiteral(KESTRILO_CLI), QStringList{"--folder", m_folder} + args);
    QVERIFY(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), exitCode);
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    if (file.isEmpty()) {
        QVERIFY2(out.isEmpty(), qPrintable(out));
        return;
    }

    // `cleanPath` normalises the joined path so it can be compared with the path the program
    // prints.
    const QString path = QDir::cleanPath(m_folder + file);
    QCOMPARE(out, QStringLiteral("records %1 file %2\n").arg(calls.size()).arg(path));
    QFile adi(path);
    QVERIFY(adi.open(QIODevice::ReadOnly));
    const QByteArray bytes = adi.readAll();
    // The file begins with a line break and the export banner line before any record.
    QVERIFY(bytes.startsWith("\r\nADIF Export from Kestrilo 1\r\n"));
    // One end-of-record tag per exported contact, so no contact from the other log appears.
    QCOMPARE(bytes.count("<EOR>"), calls.size());
    // Each search starts where the previous call was found, which checks the calls appear in the
    // listed order; a match at 0 fails, because the header comes first.
    qsizetype from = 0;
    for (const QString &call : calls) {
        const QByteArray tag = "<CALL:" + QByteArray::number(call.size()) + '>' + call.toLatin1();
        from = bytes.indexOf(tag, from);
        QVERIFY2(from > 0, tag.constData());
    }
    // The stored time 12:34 is written as the four digits 1234.
    QVERIFY(bytes.contains("<TIME_ON:4>1234"));
    adi.remove();
}

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cliexport.moc"

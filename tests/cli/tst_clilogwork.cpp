/*
 * Checks the `merge`, `update-country` and `lookup` commands against contact logs made with
 * `TestFolder`, reading the results back through `ContactLogFixture`. `lookup` talks to an
 * in-process `QrzTestServer`, so `cli` here keeps the test thread's event loop running while the
 * program works, instead of blocking. `contact` builds a contact with a fixed time and the name
 * "Old", which shows whether a lookup overwrote it. `column` lists one field of every contact in
 * key order, so each test can compare a whole log in one step.
 */
#include "storage/Layouts.h"
#include "storage/ProfileFile.h"
#include "storage/Table.h"

#include "../common/ContactLogFixture.h"
#include "../common/QrzTestServer.h"
#include "../common/TestFolder.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the command line while this thread's event loop keeps serving the test callbook.
Run cli(const QStringList &args)
{
    // A default Run, with code -1, is returned when the program fails to start or is still running
    // after a minute, so such a run fails every check on its exit code.
    QProcess p;
    p.start(QStringLiteral(KESTRILO_CLI), args);
    if (!p.waitForStarted(10000))
        return {};
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The loop is entered only while the process is still running; it ends on `finished` or after
    // the 60-second timer.
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        // A run still going after the timeout is killed so the test does not leave the process
        // behind.
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TestFolder::Contact contact(const QString &call, const QString &date, const QString &band = QStringLiteral("20M"))
{
    // The time is fixed at 10:00, so contacts with the same call and date count as the same
    // contact in a merge.
    return {{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), date},
            {QStringLiteral("Time_on"), QStringLiteral("10:00")}, {QStringLiteral("Band"), band},
            {QStringLiteral("Name"), QStringLiteral("Old")}};
}

// "Call Qso_date field" of every contact, in key order.
QStringList column(const TestFolder &folder, const QString &log, const QString &field)
{
    // Opens the log named `log` in the folder; the loop walks it from first to last in key order.
    auto t = ContactLogFixture::openLog(folder.path(), log);
    QStringList out;
    for (t->first(); !t->eof(); t->next())
        out << t->text(QStringLiteral("Call")) + QLatin1Char(' ') + t->text(QStringLiteral("Qso_date")) + QLatin1Char(' ')
                   + t->text(field);
    return out;
}

} // namespace

class TestCliLogWork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void merge();
    void updateCountry();
    void lookup();
    void lookupFailures();
};

void TestCliLogWork::merge()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Main"), {contact(QStringLiteral("K1ABC"), QStringLiteral("2024-01-01"))});
    folder.createLog(QStringLiteral("Other"), {contact(QStringLiteral("K1ABC"), QStringLiteral("2024-01-01"), QStringLiteral("40M")),
                                               contact(QStringLiteral("DL1XYZ"), QStringLiteral("2024-02-02"))});
    ProfileFile(folder.file(QStringLiteral("Kestrilo.ini")))
        .writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QStringLiteral("Main.db"));

    // Without `--log` the merge goes into the active log, Main.
    Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("merge"), QStringLiteral("--from"), folder.file(QStringLiteral("Other.db"))});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // Of Other's two contacts only DL1XYZ is added; its K1ABC has the same call, date and time as
    // Main's.
    QCOMPARE(r.out, QStringLiteral("records 2 added 1\n"));
    // Main's own K1ABC keeps its band 20M instead of taking 40M from the merged contact.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Band")),
             (QStringList{"DL1XYZ 2024-02-02 20M", "K1ABC 2024-01-01 20M"}));
    // A merged contact gets the raw date derived from its stored date, here 2024-02-02 giving
    // 20240202.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("QSO_date_Raw")).first(), QStringLiteral("DL1XYZ 2024-02-02 20240202"));

    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("merge"), QStringLiteral("--log"), QStringLiteral("Main"),
             QStringLiteral("--from"), folder.file(QStringLiteral("Other.db"))});
    // Merging the same file again adds nothing, so a merge can be repeated.
    QCOMPARE(r.out, QStringLiteral("records 2 added 0\n"));

    // A file with the log extension that is not a table is refused with code 1 and no output.
    folder.write(QStringLiteral("Notes.db"), "not a table\n");
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("merge"), QStringLiteral("--from"), folder.file(QStringLiteral("Notes.db"))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QLatin1String("is not a contact log")), qPrintable(r.err));
    QCOMPARE(r.out, QString());

    // `--from` is required; leaving it out is a usage error with code 2.
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("merge")});
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.startsWith(QLatin1String("usage: kestrilo-cli merge [--log NAME] --from FILE")));
}

void TestCliLogWork::updateCountry()
{
    TestFolder folder;
    auto withCountry = [](TestFolder::Contact c, const QString &country) {
        c.insert(QStringLiteral("Country"), country);
        return c;
    };
    // Three cases: an empty country with a plain call, a maritime-mobile call with a country
    // already set, and a contact with no call.
    folder.createLog(QStringLiteral("Main"), {withCountry(contact(QStringLiteral("K1ABC"), QStringLiteral("2024-01-01")), QString()),
                                              withCountry(contact(QStringLiteral("K9XYZ/MM"), QStringLiteral("2024-01-02")), QStringLiteral("At sea")),
                                              withCountry(contact(QString(), QStringLiteral("2024-01-03")), QStringLiteral("Kept"))});
    const Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("update-country"), QStringLiteral("--log"), QStringLiteral("Main")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    // Every contact is counted, including those whose country stays as it was.
    QCOMPARE(r.out, QStringLiteral("contacts 3\n"));
    // The blank call sorts first; K1ABC gets its country from the call, while the `/MM` contact
    // and the contact without a call keep what they had.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Country")),
             (QStringList{" 2024-01-03 Kept", "K1ABC 2024-01-01 United States", "K9XYZ/MM 2024-01-02 At sea"}));
}

void TestCliLogWork::lookup()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Main"), {contact(QStringLiteral("K1ABC"), QStringLiteral("2020-01-01")),
                                              contact(QStringLiteral("K1ABC"), QStringLiteral("2024-01-01")),
                                              contact(QStringLiteral("K1ABC/P"), QStringLiteral("2024-01-01"))});
    QrzTestServer server;
    // The server returns these fields for K1ABC; the first name holds quotes so the JSON output
    // must escape them.
    const QHash<QString, QString> station = {{"call", "K1ABC"}, {"fname", "John \"Q\""}, {"name", "Public"},
                                             {"addr1", "1 Main St"}, {"addr2", "Springfield"}, {"state", "MA"},
                                             {"zip", "01101"}, {"country", "United States"}, {"email", "k1abc@example.com"}};
    // The password holds characters that have special meaning in URLs and XML, so it must be sent
    // encoded to match.
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("p;&# w"), {{"K1ABC", station}}));
    const ProfileFile ini(folder.file(QStringLiteral("Kestrilo.ini")));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("UserID"), QStringLiteral("me"));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Password"), QStringLiteral("p;&# w"));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Endpoint"), server.endpoint());
    ini.writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QStringLiteral("Main.db"));

    // The JSON joins first name and name, puts the state and zip after addr2, and lists the
    // country last as the address lines.
    const QString json = QStringLiteral(
        "{\"call\":\"K1ABC\",\"name\":\"John \\\"Q\\\"\",\"address\":[\"John \\\"Q\\\" Public\",\"1 Main St\","
        "\"Springfield, MA 01101\",\"United States\"],\"country\":\"United States\",\"email\":\"k1abc@example.com\"}\n");
    const QStringList names = {"K1ABC 2020-01-01 Old", "K1ABC 2024-01-01 Old", "K1ABC/P 2024-01-01 Old"};

    Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("K1ABC")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, json);
    // Without `--save` only the JSON is printed and the log is left as it was.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Name")), names);

    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("K1ABC"), QStringLiteral("--save")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, json);
    // `--save` without `--all` updates only the latest contact with exactly that call; the earlier
    // K1ABC and K1ABC/P keep "Old".
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Name")),
             (QStringList{"K1ABC 2020-01-01 Old", "K1ABC 2024-01-01 John \"Q\"", "K1ABC/P 2024-01-01 Old"}));
    // Saving also writes the country from the lookup into that contact.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Country")).at(1), QStringLiteral("K1ABC 2024-01-01 United States"));

    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("K1ABC"), QStringLiteral("--log"),
             QStringLiteral("Main"), QStringLiteral("--save"), QStringLiteral("--all")});
    QCOMPARE(r.code, 0);
    // With `--all` every contact with exactly that call gets the address, one line per address
    // line; K1ABC/P is a different call and is not changed.
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Address")),
             (QStringList{"K1ABC 2020-01-01 John \"Q\" Public\n1 Main St\nSpringfield, MA 01101\nUnited States",
                          "K1ABC 2024-01-01 John \"Q\" Public\n1 Main St\nSpringfield, MA 01101\nUnited States",
                          "K1ABC/P 2024-01-01 "}));
    // The service's reply is written to QRZTemp.xml in the program folder, and that file must not
    // hold the password.
    QVERIFY(!folder.read(QStringLiteral("QRZTemp.xml")).isEmpty());
    QVERIFY(!folder.read(QStringLiteral("QRZTemp.xml")).contains("p;&# w"));
}

void TestCliLogWork::lookupFailures()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Main"), {contact(QStringLiteral("K9NONE"), QStringLiteral("2024-01-01"))});
    QrzTestServer server;
    // The service knows no calls, so every lookup of a call is answered as not found.
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), {}));
    const ProfileFile ini(folder.file(QStringLiteral("Kestrilo.ini")));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("UserID"), QStringLiteral("me"));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Password"), QStringLiteral("secret"));
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Endpoint"), server.endpoint());

    // Not found: the service's text, and the contact keeps what it had.
    Run r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("K9NONE"),
                 QStringLiteral("--log"), QStringLiteral("Main"), QStringLiteral("--all")});
    // Not found exits with 1 and prints the service's text; with `--all` the contact's name still
    // stays "Old".
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Not found: K9NONE\n"));
    QCOMPARE(r.out, QString());
    QCOMPARE(column(folder, QStringLiteral("Main"), QStringLiteral("Name")), QStringList{"K9NONE 2024-01-01 Old"});

    // A call the log does not hold is refused before the service is asked.
    const qsizetype asked = server.requests().size();
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("W1AW"),
             QStringLiteral("--log"), QStringLiteral("Main"), QStringLiteral("--save")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("The log Main has no contact with the call W1AW.\n"));
    QCOMPARE(server.requests().size(), asked);

    // A refused login.
    ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Password"), QStringLiteral("wrong"));
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup"), QStringLiteral("K9NONE")});
    QCOMPARE(r.code, 1);
    QCOMPARE(r.err, QStringLiteral("Username/password incorrect\n"));

    // A lookup with no call is a usage error with code 2.
    r = cli({QStringLiteral("--folder"), folder.path(), QStringLiteral("lookup")});
    QCOMPARE(r.code, 2);
}

QTEST_GUILESS_MAIN(TestCliLogWork)
#include "tst_clilogwork.moc"

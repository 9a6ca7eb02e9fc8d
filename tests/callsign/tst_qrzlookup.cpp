/*
 * Tests QrzClient against a local QrzTestServer. A lookup logs in with user and password, then
 * asks for one call with the session key it got back. The tests check the result, the error text,
 * the requests the server saw and the response file left in the program folder. The stations table
 * feeds the server's service handler, and the tests on broken answers and on timeouts swap in
 * handlers of their own. The save tests write a looked-up station into a contact log built by
 * ContactLogFixture, then reopen the log to see which records changed.
 */
#include "callsign/QrzClient.h"
#include "callsign/QrzSave.h"

#include "storage/Layouts.h"
#include "storage/ProfileFile.h"

#include "../common/ContactLogFixture.h"
#include "../common/QrzTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace ContactLogFixture;
using Station = QHash<QString, QString>;

namespace {

const Station k1abc = {{"call", "K1ABC"}, {"fname", "John Q"}, {"name", "Public"}, {"addr1", "1 Main St"},
                       {"addr2", "Springfield"}, {"state", "MA"}, {"zip", "01101"},
                       {"country", "United States"}, {"email", "k1abc@example.com"}};

// G4XYZ lacks addr2 and state, DL1ONE holds only a first name, and "O'K/P" puts a quote and a
// slash in the call. These gaps show how the address lines keep their separators, and the quote
// and slash exercise URL encoding and filter quoting.
const QHash<QString, Station> stations = {
    {"K1ABC", k1abc},
    {"G4XYZ", {{"call", "G4XYZ"}, {"fname", "Ann"}, {"addr1", "Rose Cottage"}, {"zip", "AB1 2CD"}, {"country", "England"}}},
    {"DL1ONE", {{"call", "DL1ONE"}, {"fname", "Uwe"}}},
    {"O'K/P", {{"call", "O'K/P"}, {"fname", "Quote"}, {"name", "Call"}, {"country", "Testland"}}},
};

} // namespace

class TestQrzLookup : public QObject
{
    Q_OBJECT

private:
    // The temporary folder lasts for the whole run and stands in for the program folder. m_folder
    // ends in '/' so that file names can be appended to it directly.
    QTemporaryDir m_dir;
    QString m_folder;

    // The default user and password are the ones the service handlers below accept, so a call with
    // no extra arguments logs in successfully.
    std::unique_ptr<QrzClient> client(const QrzTestServer &server, const QString &user = QStringLiteral("me"),
                                      const QString &password = QStringLiteral("secret"))
    {
        auto c = std::make_unique<QrzClient>(m_folder);
        c->setEndpoint(server.endpoint());
        c->setTimeoutMs(5000);
        c->setCredentials(user, password);
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
    }

    void init()
    {
        // Runs before every test, so no test sees a response file or settings file left by an
        // earlier one.
        QFile::remove(m_folder + QrzClient::responseFileName());
        QFile::remove(m_folder + QStringLiteral("Kestrilo.ini"));
    }

    void endpointSetting()
    {
        // With no settings file, the client uses the public endpoint and a 20000 ms timeout.
        QCOMPARE(QrzClient(m_folder).endpoint(), QStringLiteral("https://xmldata.qrz.com/xml/current/"));
        QCOMPARE(QrzClient(m_folder).timeoutMs(), 20000);
        const ProfileFile ini(m_folder + QStringLiteral("Kestrilo.ini"));
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Endpoint"), QStringLiteral("http://127.0.0.1:9/bin/xml"));
        // Timeout is stored in seconds: "3" is read back as 3000 ms. Both URLs join their
        // parameters with ';' instead of '&'.
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Timeout"), QStringLiteral("3"));
        QrzClient c(m_folder);
        QCOMPARE(c.endpoint(), QStringLiteral("http://127.0.0.1:9/bin/xml"));
        QCOMPARE(c.timeoutMs(), 3000);
        c.setCredentials(QStringLiteral("me"), QStringLiteral("pw"));
        QCOMPARE(c.loginUrl().toEncoded(), QByteArray("http://127.0.0.1:9/bin/xml?username=me;password=pw;agent=q5.0"));
        QCOMPARE(c.callUrl(QStringLiteral("abc"), QStringLiteral("K1ABC")).toEncoded(),
                 QByteArray("http://127.0.0.1:9/bin/xml?s=abc;callsign=K1ABC"));
    }

    // Found and not found, with the four address lines a window shows.
    void lookup_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("email");

        // Address lines are "fname name", addr1, "addr2, state zip" and country. A missing part
        // keeps its separators: G4XYZ gives "Ann " and ",  AB1 2CD", and a not-found result still
        // gives " ", "", ",  ", "".
        QTest::newRow("found") << "K1ABC" << true << ""
                               << QStringList{"John Q Public", "1 Main St", "Springfield, MA 01101", "United States"}
                               << "k1abc@example.com";
        QTest::newRow("no addr2 and state") << "G4XYZ" << true << ""
                                            << QStringList{"Ann ", "Rose Cottage", ",  AB1 2CD", "England"} << "";
        QTest::newRow("first name only") << "DL1ONE" << true << "" << QStringList{"Uwe ", "", ",  ", ""} << "";
        QTest::newRow("call with a quote and a slash") << "O'K/P" << true << ""
                                                       << QStringList{"Quote Call", "", ",  ", "Testland"} << "";
        QTest::newRow("not found") << "K9NONE" << false << "Not found: K9NONE" << QStringList{" ", "", ",  ", ""} << "";
    }

    void lookup()
    {
        QFETCH(QString, call);
        QrzTestServer server;
        server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
        const QrzResult r = client(server)->lookup(call);
        // Guards that the row's data tag and its found column agree.
        QCOMPARE(r.found, QTest::currentDataTag() != QByteArray("not found"));
        QTEST(r.found, "found");
        QTEST(r.error, "error");
        QTEST(r.station.addressLines(), "lines");
        QTEST(r.station.email, "email");
        QCOMPARE(r.station.address(), r.station.addressLines().join(QLatin1Char('\n')));
        QCOMPARE(server.logins(), 1);
        // One login request and one call request. The call request carries "k1", the key the
        // service hands out.
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(server.requests().at(1).items.value(QStringLiteral("s")), QStringLiteral("k1"));
        QCOMPARE(server.requests().at(1).items.value(QStringLiteral("callsign")), call);
        QVERIFY(server.requests().at(0).target.startsWith("/bin/xml?username=me;password=secret;agent=q5.0"));
    }

    void refusedLogin()
    {
        QrzTestServer server;
        server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
        const QrzResult r = client(server, QStringLiteral("me"), QStringLiteral("wrong"))->lookup(QStringLiteral("K1ABC"));
        QVERIFY(!r.found);
        QCOMPARE(r.error, QStringLiteral("Username/password incorrect"));
        // Only station answers are kept, so a refused login leaves no response file.
        QCOMPARE(server.requests().size(), 1); // no call asked with no key
        QVERIFY(!QFile::exists(m_folder + QrzClient::responseFileName()));
    }

    // A session that timed out, or an answer without a key, logs in again once.
    void sessionTimeout_data()
    {
        // expired is how many session keys the service treats as timed out. With 1, the second
        // login's key works. With 2, the retry also fails and the client reports "Session Timeout"
        // instead of logging in a third time.
        QTest::addColumn<int>("expired");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("error");
        QTest::newRow("first key timed out") << 1 << true << "";
        QTest::newRow("both keys timed out: no third login") << 2 << false << "Session Timeout";
    }

    void sessionTimeout()
    {
        QFETCH(int, expired);
        QrzTestServer server;
        server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations, expired));
        const QrzResult r = client(server)->lookup(QStringLiteral("K1ABC"));
        QTEST(r.found, "found");
        QTEST(r.error, "error");
        // Both rows make the same four requests: login, call, login, call.
        QCOMPARE(server.logins(), 2);
        QCOMPARE(server.requests().size(), 4);
        if (r.found)
            QCOMPARE(r.station.name, QStringLiteral("Public"));
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("errorStart");

        // Rows that break the station answer use a valid login carrying key "k1". Rows that break
        // the login leave the answer empty, because no call request follows. Only the start of the
        // error is compared, since the reader's own message is appended to it.
        const QByteArray login = QrzTestServer::sessionAnswer(QStringLiteral("k1"));
        QTest::newRow("broken station XML") << login << QByteArray("<QRZDatabase><Callsign><call>K1ABC</Callsign>")
                                            << "The QRZ service's answer could not be read: ";
        QTest::newRow("broken login XML") << QByteArray("<QRZDatabase><Session><Key>k1</Session>") << QByteArray()
                                          << "The QRZ service's answer could not be read: ";
        QTest::newRow("HTML instead of XML") << login << QByteArray("<html><body><p>Gateway error<br></body></html>")
                                             << "The QRZ service's answer could not be read: ";
        QTest::newRow("login without a key or error") << QByteArray("<QRZDatabase><Session/></QRZDatabase>") << QByteArray()
                                                      << "The QRZ service gave no session key.";
    }

    void brokenAnswers()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, answer);
        QFETCH(QString, errorStart);
        QrzTestServer server;
        server.setHandler([&](const QrzTestServer::Request &r) { return r.isLogin() ? login : answer; });
        const QrzResult r = client(server)->lookup(QStringLiteral("K1ABC"));
        QVERIFY(!r.found);
        QVERIFY2(r.error.startsWith(errorStart), qPrintable(r.error));
        // A failed result still carries an empty station, whose address lines keep their
        // separators.
        QCOMPARE(r.station.addressLines(), (QStringList{" ", "", ",  ", ""}));
    }

    void serverThatNeverAnswers()
    {
        QrzTestServer server;
        // An empty reply stands for a server that never answers. The 300 ms timeout is reported as
        // "1 second", and the single request shows there is no retry after a timeout.
        server.setHandler([](const QrzTestServer::Request &) { return QByteArray(); });
        auto c = client(server);
        c->setTimeoutMs(300);
        QElapsedTimer clock;
        clock.start();
        const QrzResult r = c->lookup(QStringLiteral("K1ABC"));
        QVERIFY(clock.elapsed() < 4000);
        QVERIFY(!r.found);
        QCOMPARE(r.error, QStringLiteral("The QRZ service did not answer within 1 second."));
        QCOMPARE(server.requests().size(), 1);
    }

    void networkErrors()
    {
        // The server is destroyed at the end of this block, so its endpoint no longer accepts
        // connections.
        QString deadEndpoint;
        {
            QrzTestServer gone;
            deadEndpoint = gone.endpoint();
        }
        QrzClient c(m_folder);
        c.setTimeoutMs(5000);
        c.setEndpoint(deadEndpoint);
        QrzResult r = c.lookup(QStringLiteral("K1ABC"));
        QVERIFY(!r.found);
        QVERIFY2(!r.error.isEmpty(), "a refused connection gives its text");

        // A file: address is refused by its scheme, and the error text quotes the endpoint.
        c.setEndpoint(QStringLiteral("file:///etc/passwd"));
        r = c.lookup(QStringLiteral("K1ABC"));
        QCOMPARE(r.error, QStringLiteral("The QRZ endpoint \"file:///etc/passwd\" is not an http or https address."));
    }

    // User ID, password and call reach the service as they are, whatever they hold.
    void encodedValues()
    {
        // The user and password hold ';', '&', '=', '#', space and '%', which would otherwise
        // split or cut the query. Each is percent-encoded. An item count of 3 shows the login
        // still parses as exactly username, password and agent. The quote and slash in the call
        // become %27 and %2F.
        const QString user = QStringLiteral("me&you=us");
        const QString password = QStringLiteral("p;&# w%rd");
        QrzTestServer server;
        server.setHandler(server.service(user, password, stations));
        const QrzResult r = client(server, user, password)->lookup(QStringLiteral("O'K/P"));
        QVERIFY2(r.found, qPrintable(r.error));
        const QByteArray login = server.requests().at(0).target;
        QVERIFY2(login.contains("password=p%3B%26%23%20w%25rd;agent=q5.0"), login.constData());
        QVERIFY2(login.contains("username=me%26you%3Dus;"), login.constData());
        QCOMPARE(server.requests().at(0).items.size(), 3);
        QVERIFY2(server.requests().at(1).target.endsWith(";callsign=O%27K%2FP"), server.requests().at(1).target.constData());
    }

    // The last station answer is kept beside the program, without the password, even
    // from a server that echoes it; the login answer with its key is not kept.
    void responseFile()
    {
        const QString password = QStringLiteral("Pa55;word");
        QrzTestServer server;
        const auto service = server.service(QStringLiteral("me"), password, stations);
        // The wrapper puts the password into every station answer, both raw and percent-encoded,
        // so the test can check that both forms are removed from the kept file.
        server.setHandler([&](const QrzTestServer::Request &r) {
            QByteArray body = service(r);
            if (!r.isLogin())
                body.replace("<GMTime>", QByteArray("<Echo>" + password.toUtf8() + ' ' + QUrl::toPercentEncoding(password) + "</Echo><GMTime>"));
            return body;
        });
        const QrzResult r = client(server, QStringLiteral("me"), password)->lookup(QStringLiteral("K1ABC"));
        QVERIFY(r.found);
        QFile file(m_folder + QrzClient::responseFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY(kept.contains("<call>K1ABC</call>"));
        QVERIFY(!kept.contains(password.toUtf8()));
        QVERIFY(!kept.contains(QUrl::toPercentEncoding(password)));
        // Hidden files are listed too: only the response file may be left, with no temporary copy
        // and no login answer.
        const QStringList left = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QrzClient::responseFileName()});
    }

    // Save: the current contact only (answer No) or every contact of exactly the call
    // (answer Yes), back on the contact that was current; the e-mail is never stored.
    void save_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("changed"); // "CALL DATE" of the contacts written

        // The log below holds near-misses: K1ABC/P, lowercase k1abc, O'K, O''K/P and W1AW. Saving
        // to every contact must match the call exactly, including case and quotes.
        QTest::newRow("No: the current contact") << "K1ABC" << false << QStringList{"K1ABC 2021-02-02"};
        QTest::newRow("Yes: every contact of the call")
            << "K1ABC" << true << QStringList{"K1ABC 2020-01-01", "K1ABC 2021-02-02", "K1ABC 2022-03-03"};
        QTest::newRow("Yes: a call holding a quote") << "O'K/P" << true << QStringList{"O'K/P 2021-02-02", "O'K/P 2023-01-01"};
    }

    void save()
    {
        QFETCH(QString, call);
        QFETCH(bool, all);
        QFETCH(QStringList, changed);

        QrzTestServer server;
        server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
        const QrzResult r = client(server)->lookup(call);
        QVERIFY(r.found);

        auto log = createLog(m_folder);
        const QStringList contacts = {"K1ABC 2020-01-01", "K1ABC 2021-02-02", "K1ABC 2022-03-03", "K1ABC/P 2021-02-02",
                                      "k1abc 2021-02-02", "O'K/P 2021-02-02", "O'K/P 2023-01-01", "O'K 2021-02-02",
                                      "O''K/P 2021-02-02", "W1AW 2021-02-02"};
        for (const QString &c : contacts) {
            const QStringList p = c.split(QLatin1Char(' '));
            // Every contact starts with Name and Country "Old" and no Address, so written records
            // are easy to tell from untouched ones.
            addContact(*log, {{QStringLiteral("Call"), p[0]}, {QStringLiteral("Qso_date"), p[1]},
                              {QStringLiteral("Time_on"), QStringLiteral("10:00")}, {QStringLiteral("Name"), QStringLiteral("Old")},
                              {QStringLiteral("Country"), QStringLiteral("Old")}});
        }
        log->setIndexName(QStringLiteral("DateTime"));
        // The DateTime index lets findKey move to the contact of the call on 2021-02-02 at 10:00.
        // Its bookmark is later compared, to prove saving returns to that record.
        QVERIFY(log->findKey({call, QStringLiteral("2021-02-02"), QStringLiteral("10:00")}));
        const Table::Bookmark current = log->bookmark();

        const QrzContactValues values{r.station.fname, r.station.address(), r.station.country};
        saveToCurrentContact(*log, values);
        if (all)
            QCOMPARE(saveToContactsOfCall(*log, call, values), int(changed.size()));
        QCOMPARE(log->bookmark(), current);
        // Saving to every contact must not leave a filter set on the log.
        QCOMPARE(log->filter(), QString());
        QCOMPARE(log->recordCount(), int(contacts.size()));

        // Reopening the log reads what was stored on disk rather than the open table's state.
        auto stored = openLog(m_folder);
        for (stored->first(); !stored->eof(); stored->next()) {
            const QString id = stored->text(QStringLiteral("Call")) + QLatin1Char(' ') + stored->text(QStringLiteral("Qso_date"));
            if (changed.contains(id)) {
                QCOMPARE(stored->text(QStringLiteral("Name")), r.station.fname);
                QCOMPARE(stored->text(QStringLiteral("Address")), r.station.address());
                QCOMPARE(stored->text(QStringLiteral("Country")), r.station.country);
            } else {
                QVERIFY2(stored->text(QStringLiteral("Name")) == QLatin1String("Old"), qPrintable(id));
                QCOMPARE(stored->text(QStringLiteral("Address")), QString());
            }
            for (int f = 0; f < stored->fieldCount(); ++f)
                QVERIFY(!stored->field(f).asString().contains(QLatin1String("example.com")));
        }
    }

    void callFilterDoublesQuotes()
    {
        // The call is wrapped in single quotes, and each quote inside it is doubled: "O'K'"
        // becomes 'O''K'''.
        QCOMPARE(callFilter(QStringLiteral("K1ABC")), QStringLiteral(" call = 'K1ABC'"));
        QCOMPARE(callFilter(QStringLiteral("O'K'")), QStringLiteral(" call = 'O''K'''"));
    }
};

QTEST_GUILESS_MAIN(TestQrzLookup)
#include "tst_qrzlookup.moc"

/*
 * Drives the Search QRZ window, TfmGetQRZ, inside a full TfmMain, against a local QrzTestServer.
 * Program builds a folder with one log of four contacts, writes the settings (active log, user,
 * password, test endpoint, timeout in seconds), then creates the main window with ScriptedPrompts.
 * ScriptedPrompts answers questions from a queue and records them. lookUp moves the contacts table
 * to a contact and shows the window, which starts the lookup. The tests then check the boxes, the
 * status line, the buttons and the contacts written after Save. Modal windows are inspected from
 * timer callbacks that run inside their own event loops.
 */
#include "QrzTestServer.h"
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "app/scrEdit.h"
#include "app/scrMain.h"
#include "callsign/ui/scrGetQRZ.h"
#include "storage/ProfileFile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using Station = QHash<QString, QString>;

namespace {

const QHash<QString, Station> stations = {
    {"K1ABC", {{"call", "K1ABC"}, {"fname", "John Q"}, {"name", "Public"}, {"addr1", "1 Main St"},
               {"addr2", "Springfield"}, {"state", "MA"}, {"zip", "01101"},
               {"country", "United States"}, {"email", "k1abc@example.com"}}},
};

// Every contact is logged at 12:00. Name and country default to empty.
TestFolder::Contact contact(const char *call, const char *date, const char *name = "", const char *country = "")
{
    return {{QStringLiteral("Call"), QLatin1String(call)}, {QStringLiteral("Qso_date"), QLatin1String(date)},
            {QStringLiteral("Time_on"), QStringLiteral("12:00")}, {QStringLiteral("Name"), QLatin1String(name)},
            {QStringLiteral("Country"), QLatin1String(country)}};
}

// A program folder with one log, the callbook user and the test server as endpoint.
struct Program
{
    TestFolder folder;
    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;

    Program(const QrzTestServer &server, const QString &password, int timeoutSeconds = 5)
    {
        // K9NONE appears only on 2021-03-04, and K1ABC/P shares a date with a K1ABC contact, so
        // saving to every contact can be checked against a near-miss call.
        folder.createLog(QStringLiteral("Home"), {contact("K1ABC", "2020-01-02", "Old", "Nowhere"),
                                                  contact("K1ABC", "2021-03-04", "Old", "Nowhere"),
                                                  contact("K1ABC/P", "2021-03-04", "Old", "Nowhere"),
                                                  contact("K9NONE", "2021-03-04", "Old", "Nowhere")});
        const ProfileFile ini(folder.file(QStringLiteral("Kestrilo.ini")));
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Active Log"), QStringLiteral("Home.db"));
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("UserID"), QStringLiteral("me"));
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Password"), password);
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Endpoint"), server.endpoint());
        ini.writeString(QStringLiteral("QRZ"), QStringLiteral("Timeout"), QString::number(timeoutSeconds));
        QDir::setCurrent(folder.path());
        main = std::make_unique<TfmMain>(prompts, folder.path());
        main->createWindows();
    }

    // Shows the window on the contact of that call and date, and waits for its lookup.
    bool lookUp(const QString &call, const QString &date = QStringLiteral("2020-01-02"))
    {
        Table &t = main->tbContacts;
        // The loop stops on the first matching contact. If none matches, the table is left at eof.
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("Call")) == call && t.text(QStringLiteral("Qso_date")) == date)
                break;
        TfmGetQRZ &w = *main->fmGetQRZ;
        w.show();
        // Returns false if, within 15 seconds, the status line never gets text or the window stays
        // busy.
        return QTest::qWaitFor([&] { return !w.lbStatus->text().isEmpty() && !w.busy(); }, 15000);
    }

    // Returns the Name, Address and Country of the last matching contact, or an empty list if none
    // matches. The bookmark is restored afterwards, so the current contact does not move.
    QStringList row(const QString &call, const QString &date)
    {
        Table &t = main->tbContacts;
        const Table::Bookmark at = t.bookmark();
        QStringList values;
        for (t.first(); !t.eof(); t.next())
            if (t.text(QStringLiteral("Call")) == call && t.text(QStringLiteral("Qso_date")) == date)
                values = {t.text(QStringLiteral("Name")), t.text(QStringLiteral("Address")), t.text(QStringLiteral("Country"))};
        t.gotoBookmark(at);
        return values;
    }
};

// The memo text is K1ABC's address lines joined with newlines.
const QString address = QStringLiteral("John Q Public\n1 Main St\nSpringfield, MA 01101\nUnited States");

} // namespace

class TestScrGetQRZ : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foundStationFillsTheBoxes();
    void failedLookupShowsInStatusLine_data();
    void failedLookupShowsInStatusLine();
    void buttonsWaitForAnUnansweredLookup();
    void save_data();
    void save();
    void editorButtonOpensTheWindow();
};

void TestScrGetQRZ::foundStationFillsTheBoxes()
{
    QrzTestServer server;
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
    Program p(server, QStringLiteral("secret"));
    QVERIFY(p.lookUp(QStringLiteral("K1ABC")));
    TfmGetQRZ &w = *p.main->fmGetQRZ;
    QCOMPARE(w.windowTitle(), QStringLiteral("Search QRZ"));
    QCOMPARE(w.lbStatus->text(), QStringLiteral("Found K1ABC."));
    QCOMPARE(w.Edit1->text(), QStringLiteral("K1ABC"));
    QCOMPARE(w.memo3->toPlainText(), address);
    QCOMPARE(w.fldName->text(), QStringLiteral("John Q"));
    QCOMPARE(w.fldCountry->text(), QStringLiteral("United States"));
    QCOMPARE(w.fldEmail->text(), QStringLiteral("k1abc@example.com"));
    // K1ABC has no grid in the stations table, so the grid box stays empty.
    QVERIFY(w.fldGrid->text().isEmpty());
    QVERIFY(w.btnSave->isEnabled());
    QVERIFY(!w.btnGetQRZ->isVisible());
    QCOMPARE(p.prompts.shown.size(), 0);
    QCOMPARE(server.logins(), 1);

    // A screenshot is saved only when the environment variable names a folder.
    const QString shots = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("search-qrz.png"))));

    // Closing without saving leaves the contact alone.
    w.btnClose->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(p.row(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02")),
             (QStringList{QStringLiteral("Old"), QString(), QStringLiteral("Nowhere")}));
}

void TestScrGetQRZ::failedLookupShowsInStatusLine_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("status");
    QTest::newRow("not found") << "secret" << "K9NONE" << "Not found: K9NONE";
    QTest::newRow("refused login") << "wrong" << "K1ABC" << "Username/password incorrect";
}

void TestScrGetQRZ::failedLookupShowsInStatusLine()
{
    QFETCH(QString, password);
    QFETCH(QString, call);
    QrzTestServer server;
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
    Program p(server, password);
    // K9NONE exists only on 2021-03-04, so that date is needed to find its contact.
    const QString date = call == QLatin1String("K9NONE") ? QStringLiteral("2021-03-04") : QStringLiteral("2020-01-02");
    QVERIFY(p.lookUp(call, date));
    TfmGetQRZ &w = *p.main->fmGetQRZ;
    QTEST(w.lbStatus->text(), "status");
    QCOMPARE(p.prompts.shown.size(), 0); // no message box
    QVERIFY(w.memo3->toPlainText().isEmpty());
    QVERIFY(w.fldName->text().isEmpty());
    QVERIFY(w.fldCountry->text().isEmpty());
    // A failed lookup cannot blank the contact by a press of Save...
    QVERIFY(!w.btnSave->isEnabled());
    QVERIFY(w.btnClose->isEnabled());
    // ...but what the user types can be saved.
    QTest::keyClicks(w.fldName, QStringLiteral("Typed"));
    QVERIFY(w.btnSave->isEnabled());
    // Answering No to the update-all question writes only the current contact.
    p.prompts.answers.enqueue(false);
    w.btnSave->click();
    QVERIFY(!w.isVisible());
    QCOMPARE(p.row(call, date).first(), QStringLiteral("Typed"));
}

void TestScrGetQRZ::buttonsWaitForAnUnansweredLookup()
{
    QrzTestServer server;
    // The empty reply keeps the lookup waiting until the 1-second timeout set below.
    server.setHandler([](const QrzTestServer::Request &) { return QByteArray(); });
    Program p(server, QStringLiteral("secret"), 1);
    Table &t = p.main->tbContacts;
    t.first();
    TfmGetQRZ &w = *p.main->fmGetQRZ;
    // The wait runs its own event loop: look at the window from inside it.
    bool sawBusy = false, closeOff = true, saveOff = true, stayedOpen = true;
    // Reschedules itself every 10 ms until the window reports busy. It then records the button
    // states and tries to close the window.
    std::function<void()> whileBusy = [&] {
        if (!w.busy()) {
            QTimer::singleShot(10, &w, whileBusy);
            return;
        }
        sawBusy = true;
        closeOff = !w.btnClose->isEnabled();
        saveOff = !w.btnSave->isEnabled();
        w.close(); // refused while the request is out
        stayedOpen = w.isVisible();
    };
    // Queued before show, so that it fires inside the wait that show starts.
    QTimer::singleShot(0, &w, whileBusy);
    w.show();
    // After the timeout, the status line holds an error rather than the "Looking up" text. Close
    // is enabled again, and Save stays off because nothing was found.
    QTRY_VERIFY_WITH_TIMEOUT(sawBusy && !w.busy(), 10000);
    QVERIFY(closeOff);
    QVERIFY(saveOff);
    QVERIFY(stayedOpen);
    QVERIFY(w.isVisible());
    QVERIFY(!w.lbStatus->text().isEmpty());
    QVERIFY(!w.lbStatus->text().startsWith(QStringLiteral("Looking up")));
    QVERIFY(!w.btnSave->isEnabled());
    QVERIFY(w.btnClose->isEnabled());
    QCOMPARE(p.prompts.shown.size(), 0);
}

void TestScrGetQRZ::save_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("this contact") << false;
    QTest::newRow("every contact of the call") << true;
}

void TestScrGetQRZ::save()
{
    QFETCH(bool, all);
    QrzTestServer server;
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
    Program p(server, QStringLiteral("secret"));
    // The current contact is K1ABC on 2021-03-04, so 2020-01-02 changes only when the answer is
    // Yes. K1ABC/P never changes.
    QVERIFY(p.lookUp(QStringLiteral("K1ABC"), QStringLiteral("2021-03-04")));
    TfmGetQRZ &w = *p.main->fmGetQRZ;
    QVERIFY(w.btnSave->isEnabled());
    // The queued answer replies to the update-all question, whose text is recorded and checked
    // below.
    p.prompts.answers.enqueue(all);
    w.btnSave->click();
    QCOMPARE(p.prompts.texts(QStringLiteral("question")),
             QStringList{QStringLiteral("Do you want to update all contacts for this call sign using this same address?")});
    QVERIFY(!w.isVisible());
    // Back on the contact that was current.
    QCOMPARE(p.main->tbContacts.text(QStringLiteral("Qso_date")), QStringLiteral("2021-03-04"));
    QCOMPARE(p.main->tbContacts.text(QStringLiteral("Call")), QStringLiteral("K1ABC"));

    const QStringList looked = {QStringLiteral("John Q"), address, QStringLiteral("United States")};
    const QStringList old = {QStringLiteral("Old"), QString(), QStringLiteral("Nowhere")};
    QCOMPARE(p.row(QStringLiteral("K1ABC"), QStringLiteral("2021-03-04")), looked);
    QCOMPARE(p.row(QStringLiteral("K1ABC"), QStringLiteral("2020-01-02")), all ? looked : old);
    QCOMPARE(p.row(QStringLiteral("K1ABC/P"), QStringLiteral("2021-03-04")), old);

    // The e-mail address is shown only: no contact holds it.
    Table &t = p.main->tbContacts;
    for (t.first(); !t.eof(); t.next())
        for (int i = 0; i < t.fieldCount(); ++i)
            QVERIFY(!t.field(i).asString().contains(QStringLiteral("example.com")));
}

void TestScrGetQRZ::editorButtonOpensTheWindow()
{
    QrzTestServer server;
    server.setHandler(server.service(QStringLiteral("me"), QStringLiteral("secret"), stations));
    Program p(server, QStringLiteral("secret"));
    p.main->tbContacts.first();
    TfmGetQRZ &w = *p.main->fmGetQRZ;
    TfmEdit &editor = *p.main->fmEdit;
    bool seen = false;
    // Both windows are modal: look at them and close them from inside their loops.
    std::function<void()> inLookup = [&] {
        if (!w.isVisible() || w.busy() || w.lbStatus->text().isEmpty()) {
            QTimer::singleShot(20, inLookup);
            return;
        }
        seen = w.isModal() && w.lbStatus->text() == QLatin1String("Found K1ABC.");
        w.btnClose->click();
        QTimer::singleShot(0, &editor, [&] { editor.close(); });
    };
    // Polls until the editor is shown. inLookup is queued before the click, because the click
    // opens the modal lookup window and blocks until it closes.
    std::function<void()> inEditor = [&] {
        if (!editor.isVisible()) {
            QTimer::singleShot(20, inEditor);
            return;
        }
        QVERIFY(editor.btnGetQrz->isVisible());
        QTimer::singleShot(0, inLookup);
        editor.btnGetQrz->click();
    };
    // btnEditClick opens the editor modally, so this callback must be queued first to run inside
    // the editor's loop.
    QTimer::singleShot(0, inEditor);
    p.main->btnEditClick();
    QVERIFY(seen);
    QVERIFY(!w.isVisible());
}

QTEST_MAIN(TestScrGetQRZ)
#include "tst_scrGetQRZ.moc"

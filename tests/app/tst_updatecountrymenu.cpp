/*
 * Checks the Update Country action against a prefix list copied from the test data. The action
 * fills each contact's Country from its call: under a search text only the listed contacts are
 * visited, a full run overwrites a stored country, and a contact without a call keeps its own. The
 * main window is built by hand, with scripted prompts, in the test folder.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "app/scrMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QtTest>

class TestUpdateCountryMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsCountryOfTheListedContacts();
};

namespace {

// Scans the table from its first record for the call and returns its Country, moving the table's
// cursor. <missing> marks a call that was not found, as distinct from an empty country.
QString countryOf(Table &t, const QString &call)
{
    for (t.first(); !t.eof(); t.next())
        if (t.text(QStringLiteral("Call")) == call)
            return t.text(QStringLiteral("Country"));
    return QStringLiteral("<missing>");
}

} // namespace

void TestUpdateCountryMenu::fillsCountryOfTheListedContacts()
{
    TestFolder folder;
    QFile rules(QStringLiteral(KESTRILO_TEST_DATA "/prefix_rules.lst"));
    QVERIFY(rules.open(QIODevice::ReadOnly));
    folder.write(QStringLiteral("prefix.lst"), rules.readAll());
    const auto contact = [](const char *call, const char *country) {
        return TestFolder::Contact{{QStringLiteral("Call"), QLatin1String(call)},
                                   {QStringLiteral("Qso_date"), QStringLiteral("2020-01-02")},
                                   {QStringLiteral("Time_on"), QStringLiteral("12:00")},
                                   {QStringLiteral("Country"), QLatin1String(country)}};
    };
    folder.createLog(QStringLiteral("Home"), {contact("K4NAB", ""), contact("VP2EAB", "Leeward Islands"),
                                              contact("", "Somewhere")});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    // Set before the window is built so the program's relative paths resolve inside the test
    // folder.
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    main.show();
    QAction *update = main.findChild<QAction *>(QStringLiteral("UpdateCountry1"));
    QVERIFY(update);

    // Under a search text only the listed contacts are visited.
    main.DynFilterEdit1->setText(QStringLiteral("K4"));
    update->trigger();
    QCOMPARE(prompts.shown.size(), 0);
    // The search text is cleared before reading, so countryOf scans every contact.
    main.DynFilterEdit1->clear();
    Table &t = main.tbContacts;
    QCOMPARE(countryOf(t, QStringLiteral("K4NAB")), QStringLiteral("United States"));
    // VP2EAB was hidden by the K4 search, so its stored country is untouched.
    QCOMPARE(countryOf(t, QStringLiteral("VP2EAB")), QStringLiteral("Leeward Islands"));

    update->trigger();
    QCOMPARE(prompts.shown.size(), 0);
    // The run without a search text replaces the stored Leeward Islands with the prefix list's
    // entity.
    QCOMPARE(countryOf(t, QStringLiteral("VP2EAB")), QStringLiteral("Anguilla"));
    QCOMPARE(countryOf(t, QString()), QStringLiteral("Somewhere")); // no call, no change
}

QTEST_MAIN(TestUpdateCountryMenu)
#include "tst_updatecountrymenu.moc"

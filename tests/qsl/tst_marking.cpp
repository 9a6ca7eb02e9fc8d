#include "qsl/QslMarking.h"

#include "../common/ContactLogFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ContactLogFixture;

namespace {

// The four QSL fields, written "PrintQSL|Qsl_sent|Qslsdate|Qsl_Via".
const QStringList qslFields = {QStringLiteral("PrintQSL"), QStringLiteral("Qsl_sent"),
                               QStringLiteral("Qslsdate"), QStringLiteral("Qsl_Via")};

Values qslValues(const QString &state)
{
    const QStringList parts = state.split(QLatin1Char('|'));
    Values v;
    for (int i = 0; i < qslFields.size(); ++i)
        v.insert(qslFields.at(i), parts.value(i));
    return v;
}

QString qslState(Table &t)
{
    QStringList parts;
    for (const QString &f : qslFields)
        parts << t.text(f);
    return parts.join(QLatin1Char('|'));
}

// The QSL state of every contact by callsign, as committed to the file.
QHash<QString, QString> storedStates(const QString &folder)
{
    auto t = openLog(folder);
    QHash<QString, QString> states;
    for (t->first(); !t->eof(); t->next())
        states.insert(t->text(QStringLiteral("Call")), qslState(*t));
    return states;
}

// Runs one command (or several, separated by ";") on the table's current contact or as
// a walk. "range:START,END" takes yyyy-MM-dd dates, either side may be empty.
void run(Table &t, const QString &commands)
{
    for (const QString &command : commands.split(QLatin1Char(';'))) {
        if (command == QLatin1String("toggle"))
            QslMarking::toggleMark(t);
        else if (command == QLatin1String("bureau"))
            QslMarking::markSentToBureau(t);
        else if (command == QLatin1String("notSent"))
            QslMarking::markNotSent(t);
        else if (command == QLatin1String("markAll"))
            QslMarking::markAll(t);
        else if (command == QLatin1String("unmarkAll"))
            QslMarking::unmarkAll(t);
        else if (command == QLatin1String("fixer"))
            QslMarking::fixer(t);
        else if (command.startsWith(QLatin1String("range:"))) {
            const QStringList bounds = command.mid(6).split(QLatin1Char(','));
            QslMarking::markDateRange(t, QDate::fromString(bounds.value(0), Qt::ISODate),
                                      QDate::fromString(bounds.value(1), Qt::ISODate));
        } else
            QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
    }
}

} // namespace

class TestMarking : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneContact_data();
    void oneContact();
    void targets_data();
    void targets();
    void targetsSuspendDisplay();
    void walksUnderSearch_data();
    void walksUnderSearch();
    void walkEndsOnFirstInCurrentOrder();
    void walkThatEmptiesTheView();
    void noContactListed();
    void noLogOpen_data();
    void noLogOpen();
    void bounds_data();
    void bounds();
};

void TestMarking::oneContact_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("after");

    // State: PrintQSL|Qsl_sent|Qslsdate|Qsl_Via
    QTest::newRow("toggle marks with route Direct") << "|||" << "" << "toggle" << "Y|||Direct";
    QTest::newRow("toggle replaces an imported route") << "|||EA7XYZ" << "" << "toggle" << "Y|||Direct";
    QTest::newRow("toggle takes mark and route off") << "Y||2020-03-04|Bureau" << "" << "toggle" << "||2020-03-04|";
    QTest::newRow("toggle twice clears an imported route") << "|||W1AW" << "" << "toggle;toggle" << "|||";
    QTest::newRow("toggle twice clears Bureau") << "|||Bureau" << "" << "toggle;toggle" << "|||";
    QTest::newRow("small y is not a mark") << "y|||" << "" << "toggle" << "Y|||Direct";
    QTest::newRow("toggle a printed contact marks it again")
        << "N|Y|2021-05-06|Bureau" << "" << "toggle" << "Y|Y|2021-05-06|Direct";
    QTest::newRow("F5 on an unmarked contact only sets the route") << "|||" << "" << "bureau" << "|||Bureau";
    QTest::newRow("F5 keeps mark, sent mark and date")
        << "Y|Y|2021-05-06|Direct" << "" << "bureau" << "Y|Y|2021-05-06|Bureau";
    QTest::newRow("F6 keeps date and route") << "N|Y|2021-05-06|Bureau" << "" << "notSent" << "||2021-05-06|Bureau";
    QTest::newRow("F6 on a marked contact") << "Y|||Direct" << "" << "notSent" << "|||Direct";
    QTest::newRow("Mark All marks a printed contact again")
        << "N|Y|2021-05-06|Bureau" << "" << "markAll" << "Y|Y|2021-05-06|Bureau";
    QTest::newRow("Mark All leaves the route") << "|||" << "" << "markAll" << "Y|||";
    QTest::newRow("Un-Mark All keeps route and sent fields")
        << "Y|Y|2021-05-06|Direct" << "" << "unmarkAll" << "|Y|2021-05-06|Direct";
    QTest::newRow("Un-Mark All takes N off") << "N|Y|2021-05-06|" << "" << "unmarkAll" << "|Y|2021-05-06|";
    QTest::newRow("Fixer repairs 31 July 2015")
        << "N|Y|2015-07-31|Bureau" << "" << "fixer" << "Y||2015-07-31|Bureau";
    QTest::newRow("Fixer twice is Fixer once")
        << "N|Y|2015-07-31|Bureau" << "" << "fixer;fixer" << "Y||2015-07-31|Bureau";
    QTest::newRow("Fixer leaves another day") << "N|Y|2015-08-01|Bureau" << "" << "fixer" << "N|Y|2015-08-01|Bureau";
    QTest::newRow("Fixer leaves no sent date") << "N|Y||" << "" << "fixer" << "N|Y||";
    QTest::newRow("range of one day") << "|||" << "20150731" << "range:2015-07-31,2015-07-31" << "Y|||";
    QTest::newRow("range day before") << "|||" << "20150730" << "range:2015-07-31,2015-07-31" << "|||";
    QTest::newRow("range day after") << "|||" << "20150801" << "range:2015-07-31,2015-07-31" << "|||";
    QTest::newRow("range only a start, later contact") << "|||" << "20980101" << "range:2015-07-31," << "Y|||";
    QTest::newRow("range only a start, earlier contact") << "|||" << "20150730" << "range:2015-07-31," << "|||";
    QTest::newRow("range only an end, earlier contact") << "|||" << "19000101" << "range:,2015-07-31" << "Y|||";
    QTest::newRow("range only an end, later contact") << "|||" << "20150801" << "range:,2015-07-31" << "|||";
    QTest::newRow("range open both sides") << "|||" << "20990101" << "range:," << "Y|||";
    QTest::newRow("range open, beyond the upper bound") << "|||" << "20990102" << "range:," << "|||";
    QTest::newRow("range never marks an empty raw date") << "|||" << "" << "range:," << "|||";
    QTest::newRow("range: a beginning of the bound is smaller")
        << "|||" << "2015073" << "range:2015-07-31,2015-07-31" << "|||";
    QTest::newRow("range marks a printed contact") << "N|Y|2015-07-31|" << "20150731" << "range:2015-07-31,"
                                                   << "Y|Y|2015-07-31|";
    QTest::newRow("range never takes a mark off") << "Y|||Direct" << "20150101" << "range:2015-07-31,"
                                                  << "Y|||Direct";
}

void TestMarking::oneContact()
{
    QFETCH(QString, before);
    QFETCH(QString, raw);
    QFETCH(QString, command);
    QFETCH(QString, after);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto log = createLog(dir.path());
    Values v = qslValues(before);
    v.insert(QStringLiteral("Call"), QStringLiteral("K1ABC"));
    v.insert(QStringLiteral("Qso_date"), QStringLiteral("2015-07-31"));
    v.insert(QStringLiteral("Time_on"), QStringLiteral("12:00"));
    v.insert(QStringLiteral("QSO_date_Raw"), raw);
    addContact(*log, v);
    // A neighbour that no single-contact command may touch.
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("W9XYZ")},
                      {QStringLiteral("Qso_date"), QStringLiteral("2001-01-01")},
                      {QStringLiteral("Time_on"), QStringLiteral("00:00")},
                      {QStringLiteral("PrintQSL"), QStringLiteral("N")}});
    log->first();
    QCOMPARE(log->text(QStringLiteral("Call")), QStringLiteral("K1ABC"));

    run(*log, command);

    const auto stored = storedStates(dir.path());
    QCOMPARE(stored.value(QStringLiteral("K1ABC")), after);
    const bool walk = command.startsWith(QLatin1String("markAll")) || command.startsWith(QLatin1String("unmarkAll"));
    if (!walk)
        QCOMPARE(stored.value(QStringLiteral("W9XYZ")), QStringLiteral("N|||"));
    QCOMPARE(log->state(), Table::State::Browse);
}

void TestMarking::targets_data()
{
    QTest::addColumn<QStringList>("before");   // one state per contact, calls A0, A1, ...
    QTest::addColumn<QList<int>>("selected");  // contact numbers in selection order
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("currentAfter");

    const QStringList mixed = {"|||", "Y|||Direct", "N|Y|2020-01-01|", "|||"};
    QTest::newRow("F4 on three, one marked: each inverted")
        << mixed << QList<int>{0, 1, 2} << 3 << "toggle"
        << QStringList{"Y|||Direct", "|||", "Y|Y|2020-01-01|Direct", "|||"} << 2;
    QTest::newRow("F4 with one selected acts on the current contact")
        << mixed << QList<int>{1} << 3 << "toggle"
        << QStringList{"|||", "Y|||Direct", "N|Y|2020-01-01|", "Y|||Direct"} << 3;
    QTest::newRow("F4 with none selected acts on the current contact")
        << mixed << QList<int>{} << 0 << "toggle"
        << QStringList{"Y|||Direct", "Y|||Direct", "N|Y|2020-01-01|", "|||"} << 0;
    QTest::newRow("F5 on two: the last selected stays current")
        << mixed << QList<int>{3, 0} << 1 << "bureau"
        << QStringList{"|||Bureau", "Y|||Direct", "N|Y|2020-01-01|", "|||Bureau"} << 0;
    QTest::newRow("F5 with one selected acts on the current contact")
        << mixed << QList<int>{0} << 2 << "bureau"
        << QStringList{"|||", "Y|||Direct", "N|Y|2020-01-01|Bureau", "|||"} << 2;
    QTest::newRow("F6 on two")
        << mixed << QList<int>{2, 1} << 0 << "notSent"
        << QStringList{"|||", "|||Direct", "||2020-01-01|", "|||"} << 1;
    QTest::newRow("F6 with one selected acts on the current contact")
        << mixed << QList<int>{2} << 1 << "notSent"
        << QStringList{"|||", "|||Direct", "N|Y|2020-01-01|", "|||"} << 1;
    QTest::newRow("the same contact twice in the list is toggled twice")
        << mixed << QList<int>{0, 0} << 3 << "toggle" << mixed << 0;
}

void TestMarking::targets()
{
    QFETCH(QStringList, before);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QString, command);
    QFETCH(QStringList, after);
    QFETCH(int, currentAfter);

    QTemporaryDir dir;
    auto log = createLog(dir.path());
    QList<Table::Bookmark> marks;
    for (int i = 0; i < before.size(); ++i) {
        Values v = qslValues(before.at(i));
        v.insert(QStringLiteral("Call"), QStringLiteral("A%1").arg(i));
        v.insert(QStringLiteral("Qso_date"), QStringLiteral("2020-01-01"));
        marks << addContact(*log, v);
    }
    QList<Table::Bookmark> selection;
    for (int i : selected)
        selection << marks.at(i);
    QVERIFY(log->gotoBookmark(marks.at(current)));

    if (command == QLatin1String("toggle"))
        QslMarking::toggleMarkOfTargets(*log, selection);
    else if (command == QLatin1String("bureau"))
        QslMarking::markTargetsSentToBureau(*log, selection);
    else
        QslMarking::markTargetsNotSent(*log, selection);

    const auto stored = storedStates(dir.path());
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(stored.value(QStringLiteral("A%1").arg(i)), after.at(i));
    QCOMPARE(log->bookmark(), marks.at(currentAfter));
    QCOMPARE(log->state(), Table::State::Browse);
}

// Bound lists are told once, at the end, about a command on several contacts; a single
// contact is changed in view.
void TestMarking::targetsSuspendDisplay()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    QList<Table::Bookmark> marks;
    for (int i = 0; i < 4; ++i)
        marks << addContact(*log, {{QStringLiteral("Call"), QStringLiteral("B%1").arg(i)}});
    QSignalSpy resets(log.get(), &Table::layoutReset);
    QSignalSpy rows(log.get(), &Table::rowChanged);
    QSignalSpy currents(log.get(), &Table::currentChanged);

    QslMarking::toggleMarkOfTargets(*log, {marks.at(2), marks.at(0), marks.at(3)});
    QCOMPARE(rows.count(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(currents.count(), 1);
    QCOMPARE(currents.last().at(0).toInt(), 3);
    QVERIFY(!log->controlsDisabled());

    resets.clear();
    QslMarking::toggleMarkOfTargets(*log, {marks.at(1)});
    QCOMPARE(rows.count(), 1);
    QCOMPARE(resets.count(), 0);
}

void TestMarking::walksUnderSearch_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("listedAfter");   // every contact with K1 in its call
    QTest::addColumn<QString>("othersAfter");   // the others keep their state

    QTest::newRow("Mark All") << "markAll" << "Y|Y|2015-07-31|" << "N|Y|2015-07-31|";
    QTest::newRow("Un-Mark All") << "unmarkAll" << "|Y|2015-07-31|" << "N|Y|2015-07-31|";
    QTest::newRow("Mark Date Range") << "range:2010-01-01,2020-12-31" << "Y|Y|2015-07-31|" << "N|Y|2015-07-31|";
    QTest::newRow("Fixer") << "fixer" << "Y||2015-07-31|" << "N|Y|2015-07-31|";
}

void TestMarking::walksUnderSearch()
{
    QFETCH(QString, command);
    QFETCH(QString, listedAfter);
    QFETCH(QString, othersAfter);

    QTemporaryDir dir;
    auto log = createLog(dir.path());
    const QStringList calls = {"K1ABC", "W1XYZ", "AK1A", "DL1K", "VE3/K1AA", "k1low"};
    for (const QString &c : calls) {
        Values v = qslValues(QStringLiteral("N|Y|2015-07-31|"));
        v.insert(QStringLiteral("Call"), c);
        v.insert(QStringLiteral("QSO_date_Raw"), QStringLiteral("20150731"));
        addContact(*log, v);
    }
    log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("K1"));
    QCOMPARE(log->recordCount(), 3);

    run(*log, command);

    const auto stored = storedStates(dir.path());
    for (const QString &c : calls)
        QCOMPARE(stored.value(c), c.contains(QLatin1String("K1")) ? listedAfter : othersAfter);
    QCOMPARE(log->recordCount(), 3);
    QCOMPARE(log->recNo(), 1);
}

void TestMarking::walkEndsOnFirstInCurrentOrder()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("AA1A")}, {QStringLiteral("Qso_date"), QStringLiteral("2020-01-01")}});
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("ZZ9Z")}, {QStringLiteral("Qso_date"), QStringLiteral("1999-01-01")}});
    log->setIndexName(QStringLiteral("DateTime"));
    log->last();
    QslMarking::markAll(*log);
    QCOMPARE(log->text(QStringLiteral("Call")), QStringLiteral("ZZ9Z"));
    QVERIFY(!log->eof());
    QCOMPARE(storedStates(dir.path()).value(QStringLiteral("AA1A")), QStringLiteral("Y|||"));
}

// Under "printQsl = 'Y'" every post takes the contact out of the walk; the walk must
// still reach each one.
void TestMarking::walkThatEmptiesTheView()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    for (int i = 0; i < 7; ++i)
        addContact(*log, {{QStringLiteral("Call"), QStringLiteral("C%1").arg(i)},
                          {QStringLiteral("PrintQSL"), i == 3 ? QString() : QStringLiteral("Y")}});
    log->setFilter(QStringLiteral("printQsl = 'Y'"));
    QCOMPARE(log->recordCount(), 6);
    QslMarking::unmarkAll(*log);
    QCOMPARE(log->recordCount(), 0);
    const auto stored = storedStates(dir.path());
    QCOMPARE(stored.size(), 7);
    for (const QString &s : stored)
        QCOMPARE(s, QStringLiteral("|||"));
}

// A command with no listed contact must not start a new blank contact.
void TestMarking::noContactListed()
{
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K1ABC")}});
    log->setContainsFilter(QStringLiteral("Call"), QStringLiteral("ZZZ"));
    QVERIFY(log->isEmpty());
    QslMarking::toggleMark(*log);
    QslMarking::markSentToBureau(*log);
    QslMarking::markNotSent(*log);
    QslMarking::toggleMarkOfTargets(*log, {});
    QslMarking::markAll(*log);
    QCOMPARE(log->state(), Table::State::Browse);
    const auto stored = storedStates(dir.path());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.value(QStringLiteral("K1ABC")), QStringLiteral("|||"));
}

void TestMarking::noLogOpen_data()
{
    QTest::addColumn<QString>("command");
    for (const char *c : {"toggle", "bureau", "notSent", "markAll", "unmarkAll", "fixer", "range:,", "targets"})
        QTest::newRow(c) << QString::fromLatin1(c);
}

void TestMarking::noLogOpen()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    auto log = createLog(dir.path());
    const Table::Bookmark a = addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K1ABC")}});
    const Table::Bookmark b = addContact(*log, {{QStringLiteral("Call"), QStringLiteral("K2ABC")}});
    log->close();
    if (command == QLatin1String("targets"))
        QVERIFY_THROWS_EXCEPTION(StoreError, QslMarking::toggleMarkOfTargets(*log, {a, b}));
    else
        QVERIFY_THROWS_EXCEPTION(StoreError, run(*log, command));
    QVERIFY(!log->controlsDisabled());
    QCOMPARE(storedStates(dir.path()).value(QStringLiteral("K1ABC")), QStringLiteral("|||"));
}

void TestMarking::bounds_data()
{
    QTest::addColumn<QDate>("picked");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::newRow("empty picker") << QDate() << "19000101" << "20990101";
    QTest::newRow("picker at date value 0") << QDate(1899, 12, 30) << "19000101" << "20990101";
    QTest::newRow("a date") << QDate(2015, 7, 31) << "20150731" << "20150731";
    QTest::newRow("four-digit year, two-digit month and day") << QDate(987, 1, 2) << "09870102" << "09870102";
}

void TestMarking::bounds()
{
    QFETCH(QDate, picked);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QCOMPARE(QslMarking::lowerBound(picked), lower);
    QCOMPARE(QslMarking::upperBound(picked), upper);
}

QTEST_GUILESS_MAIN(TestMarking)
#include "tst_marking.moc"

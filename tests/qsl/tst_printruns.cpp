/*
 * Tests the card run and the label run of PrintRuns against real tables in a temporary program
 * folder. Each data row lists contacts in a short text form, which contact() turns into log
 * records. RunTables opens the two print queues and the template table, and each test seeds the
 * queue with an "OLD" row to show whether the run replaced it. Hooks record what the run asked
 * for, and after the run cardQueue, labelQueue and states flatten the queue and the committed log
 * into strings to compare. Two smaller tests check the field lookup of TableRecords and how
 * queueOf picks a queue.
 */
#include "qsl/PrintRuns.h"
#include "report/DefaultTemplates.h"
#include "report/TemplateFormat.h"
#include "report/TemplateStore.h"

#include "ContactLogFixture.h"
#include "TestFolder.h"

#include <QLocale>
#include <QtTest>

using namespace ContactLogFixture;

namespace {

// Passed to every run as its day; states() shows its ISO form, 2025-06-01, as "today", so expected
// rows need no date of their own.
const QDate runDay(2025, 6, 1);

// "CALL yyyy-MM-dd HH:MM MARK" and optional ";Field=value" parts; "-" for a blank date.
Values contact(const QString &text)
{
    // Example: "K1ABC - 12:00 Y;Name=Hans" gives Call K1ABC, no Qso_date, Time_on 12:00, PrintQSL
    // Y and Name Hans, plus the fixed band, mode and reports below.
    const QStringList parts = text.split(QLatin1Char(';'));
    const QStringList main = parts.first().split(QLatin1Char(' '));
    Values v;
    v.insert(QStringLiteral("Call"), main.value(0));
    // Leaving Qso_date out is how a row gets a blank date, which the runs must treat as day 0,
    // 1899-12-30.
    if (main.value(1) != QLatin1String("-"))
        v.insert(QStringLiteral("Qso_date"), main.value(1));
    v.insert(QStringLiteral("Time_on"), main.value(2));
    // "_" stands for an empty mark, since an empty part could not be told apart in the space-split
    // text.
    v.insert(QStringLiteral("PrintQSL"), main.value(3) == QLatin1String("_") ? QString() : main.value(3));
    v.insert(QStringLiteral("Band"), QStringLiteral("20M"));
    v.insert(QStringLiteral("Mode"), QStringLiteral("CW"));
    v.insert(QStringLiteral("Rst_rcvd"), QStringLiteral("579"));
    v.insert(QStringLiteral("Rst_sent"), QStringLiteral("599"));
    // Extra parts are inserted after the defaults, so "Rst_rcvd=339" replaces the 579 set above,
    // as the "RST from Rst_rcvd" label row expects.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype eq = parts[i].indexOf(QLatin1Char('='));
        // The two characters backslash and n become a real line break, so one row can hold a
        // two-line address such as "1 Main St\nTown".
        v.insert(parts[i].left(eq), parts[i].mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
    }
    return v;
}

// "CALL TIME: PrintQSL|Qsl_sent|Qslsdate" of every contact, in key order, as committed.
QStringList states(const QString &folder)
{
    // Opens its own handle on the log, so it can be called from inside a preview hook while the
    // run still holds the log it was given.
    auto t = openLog(folder);
    QStringList out;
    for (t->first(); !t->eof(); t->next()) {
        const QString date = t->text(QStringLiteral("Qslsdate"));
        // Example: a contact sent on the run day reads "DL1ABC 09:12: N|Y|today"; an untouched
        // marked one reads "DL1ABC 09:12: Y||".
        out << t->text(QStringLiteral("Call")) + QLatin1Char(' ') + t->text(QStringLiteral("Time_on")) + QLatin1String(": ")
                   + t->text(QStringLiteral("PrintQSL")) + QLatin1Char('|') + t->text(QStringLiteral("Qsl_sent"))
                   + QLatin1Char('|') + (date == runDay.toString(Qt::ISODate) ? QStringLiteral("today") : date);
    }
    return out;
}

// The short date of the machine, as the card queue holds it.
QString shortDate(const QDate &d) { return QLocale::system().toString(d, QLocale::ShortFormat); }

// The program folder's tables of one run, opened as the main window holds them.
struct RunTables
{
    explicit RunTables(const TestFolder &folder)
    {
        // All three tables point at the same program folder; only their table names differ.
        for (Table *t : {&printQue, &printQueMulti, &items})
            t->setDatabaseName(folder.path());
        printQue.setTableName(QStringLiteral("PrintQue.DB"));
        printQueMulti.setTableName(QStringLiteral("PrintQueMulti.DB"));
        items.setTableName(QStringLiteral("rbItem.DB"));
        printQue.openExclusive();
        printQueMulti.open();
        items.open();
        // A template whose data source is no print queue: it could show nothing.
        ReportTemplate odd = DefaultTemplates::all().first();
        // A copy of the first default template with only its name and source changed, so the run
        // can find it by name but must refuse its source.
        odd.name = QStringLiteral("Odd Source");
        odd.dataSource = QStringLiteral("SELECT * FROM Options");
        TemplateStore::store(items, odd, false);
    }
    Table printQue, printQueMulti, items;
};

// One string per queue row with ten fields joined by "|"; the seeded row with only Call set reads
// "OLD" followed by nine empty fields.
QStringList cardQueue(Table &queue)
{
    QStringList rows;
    for (queue.first(); !queue.eof(); queue.next()) {
        QStringList r;
        for (const char *f : {"Call", "Qso_date", "Time_on", "Band", "Mode", "Rst_rcvd", "Rst_sent", "Qslmsg", "Name", "Address"})
            r << queue.text(QLatin1String(f));
        rows << r.join(QLatin1Char('|'));
    }
    return rows;
}

// "CALL [slot; slot ...] ADDRESS / COUNTRY" with a slot "date time band rst".
QStringList labelQueue(Table &queue)
{
    QStringList rows;
    for (queue.first(); !queue.eof(); queue.next()) {
        QStringList filled;
        // A label row has eight slots, numbered 1 to 8, each shown as "date time band rst", or "-"
        // when all four are blank.
        for (int k = 1; k <= 8; ++k) {
            const QString n = QString::number(k);
            const QString s = QStringList{queue.text(QStringLiteral("Date") + n), queue.text(QStringLiteral("Time") + n),
                                          queue.text(QStringLiteral("Band") + n), queue.text(QStringLiteral("RST") + n)}
                                  .join(QLatin1Char(' '));
            filled << (s.trimmed().isEmpty() ? QStringLiteral("-") : s);
        }
        // Trailing empty slots are dropped but one is kept, so the seeded row with no slots reads
        // "OLD [-] /".
        while (filled.size() > 1 && filled.last() == QLatin1String("-"))
            filled.removeLast();
        // Address and Country are joined by "/", so a label with neither ends in " /".
        rows << queue.text(QStringLiteral("Call")) + QLatin1String(" [") + filled.join(QLatin1String("; "))
                    + QLatin1String("] ") + queue.text(QStringLiteral("Address")) + QLatin1String("/")
                    + queue.text(QStringLiteral("Country"));
    }
    return rows;
}

} // namespace

// The card run and the label run over real tables in a laid-out program folder.
class TestPrintRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: contacts as contact() text, the template chosen, the answer to the
    // printed-correctly question, the hook events in order, the queue rows afterwards and the
    // committed states afterwards.
    void cardRun_data()
    {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<QStringList>("after");
        const QString card = DefaultTemplates::cardName();
        const QStringList three = {"DL1ABC 2024-03-12 09:12 Y;Qslmsg=TNX;Name=Hans;Address=Street 1",
                                   "G4XYZ 2024-03-13 10:00 Y", "JA1AA 2024-03-14 11:00 Y"};
        // The card queue holds dates in the machine's short format, so the expected rows are built
        // with the same locale rather than written out.
        const QString d12 = shortDate(QDate(2024, 3, 12)), d13 = shortDate(QDate(2024, 3, 13)),
                      d14 = shortDate(QDate(2024, 3, 14));
        const QStringList threeQueued = {"DL1ABC|" + d12 + "|09:12|20M|CW|579|599|TNX||",
                                         "G4XYZ|" + d13 + "|10:00|20M|CW|579|599|||",
                                         "JA1AA|" + d14 + "|11:00|20M|CW|579|599|||"};
        // Answering yes sends every queued contact: its mark becomes N, Qsl_sent Y and Qslsdate
        // the run day.
        QTest::newRow("three marked, yes") << three << card << true
            << QStringList{"preview QSL Card", "question"} << threeQueued
            << QStringList{"DL1ABC 09:12: N|Y|today", "G4XYZ 10:00: N|Y|today", "JA1AA 11:00: N|Y|today"};
        // Answering no still leaves the queue filled but records nothing, so all three keep their
        // Y mark.
        QTest::newRow("three marked, no") << three << card << false
            << QStringList{"preview QSL Card", "question"} << threeQueued
            << QStringList{"DL1ABC 09:12: Y||", "G4XYZ 10:00: Y||", "JA1AA 11:00: Y||"};
        // Only an exact "Y" is queued; "y", "N" and an empty mark are left as they were, and BB1B
        // keeps its earlier sent date.
        QTest::newRow("lower-case y and N are not printed")
            << QStringList{"AA1A 2024-01-01 01:00 y", "BB1B 2024-01-01 02:00 N;Qsl_sent=Y;Qslsdate=2023-01-01",
                           "CC1C 2024-01-01 03:00 Y", "DD1D 2024-01-01 04:00 _"}
            << card << true << QStringList{"preview QSL Card", "question"}
            << QStringList{"CC1C|" + shortDate(QDate(2024, 1, 1)) + "|03:00|20M|CW|579|599|||"}
            << QStringList{"AA1A 01:00: y||", "BB1B 02:00: N|Y|2023-01-01", "CC1C 03:00: N|Y|today", "DD1D 04:00: ||"};
        // A contact without a date is queued with day 0, 1899-12-30, in the short format.
        QTest::newRow("blank date is day 0") << QStringList{"K1ABC - 12:00 Y"} << card << true
            << QStringList{"preview QSL Card", "question"}
            << QStringList{"K1ABC|" + shortDate(QDate(1899, 12, 30)) + "|12:00|20M|CW|579|599|||"}
            << QStringList{"K1ABC 12:00: N|Y|today"};
        // With nothing marked the run only calls noContacts, yet the old queue row is gone, unlike
        // the error rows below where "OLD" stays.
        QTest::newRow("no marked contact") << QStringList{"K1ABC 2024-01-01 12:00 _", "K2ABC 2024-01-01 12:00 N"}
            << card << true << QStringList{"no contacts"} << QStringList{}
            << QStringList{"K1ABC 12:00: ||", "K2ABC 12:00: N||"};
        // The card run trims the chosen name, so "  QSL Card " finds the card template; the label
        // run does not trim.
        QTest::newRow("blanks around the name") << QStringList{"K1ABC 2024-01-01 12:00 Y"} << "  QSL Card " << true
            << QStringList{"preview QSL Card", "question"}
            << QStringList{"K1ABC|" + shortDate(QDate(2024, 1, 1)) + "|12:00|20M|CW|579|599|||"}
            << QStringList{"K1ABC 12:00: N|Y|today"};
        // No template: nothing is printed, so nothing is recorded; the queue of the last
        // run stays too.
        QTest::newRow("no such template") << three << "No Such Card" << true
            << QStringList{"error There is no report template named \"No Such Card\"."} << QStringList{"OLD|||||||||"}
            << QStringList{"DL1ABC 09:12: Y||", "G4XYZ 10:00: Y||", "JA1AA 11:00: Y||"};
        // "Odd Source" is the template RunTables stores; the run refuses it before touching the
        // queue or the marks.
        QTest::newRow("template that reads no queue") << three << "Odd Source" << true
            << QStringList{"error The report template \"Odd Source\" reads from \"SELECT * FROM Options\", which is not a print queue."}
            << QStringList{"OLD|||||||||"}
            << QStringList{"DL1ABC 09:12: Y||", "G4XYZ 10:00: Y||", "JA1AA 11:00: Y||"};
        // An empty choice is reported as a missing template with an empty name.
        QTest::newRow("empty choice") << three << "" << true
            << QStringList{"error There is no report template named \"\"."} << QStringList{"OLD|||||||||"}
            << QStringList{"DL1ABC 09:12: Y||", "G4XYZ 10:00: Y||", "JA1AA 11:00: Y||"};
    }
    void cardRun()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QString, templateName);
        QFETCH(bool, answer);
        QFETCH(QStringList, events);
        QFETCH(QStringList, queue);
        QFETCH(QStringList, after);

        TestFolder folder;
        auto log = createLog(folder.path());
        for (const QString &c : contacts)
            addContact(*log, contact(c));
        // The tables are opened after the contacts are added, as a separate handle on the same
        // folder.
        RunTables tables(folder);
        // The seeded "OLD" row shows in the queue afterwards whether the run emptied the queue
        // before filling it.
        tables.printQue.append();
        tables.printQue.setText(QStringLiteral("Call"), QStringLiteral("OLD"));
        tables.printQue.post();

        QStringList seen;
        QList<int> progress;
        PrintRuns::CardRunHooks hooks;
        // The hooks capture the locals by reference, so they must not outlive this test function.
        hooks.preview = [&](const ReportTemplate &t) {
            seen << QStringLiteral("preview ") + t.name;
            // The queue is complete, the list shows only the marked contacts, and none
            // is recorded yet while the preview is open.
            QCOMPARE(tables.printQue.recordCount(), queue.size());
            QCOMPARE(log->recordCount(), queue.size());
            // states() reads through its own handle, so no "today" here proves nothing was
            // committed before the question.
            QVERIFY(states(folder.path()).filter(QStringLiteral("today")).isEmpty());
        };
        hooks.printedCorrectly = [&] {
            seen << QStringLiteral("question");
            return answer;
        };
        hooks.noContacts = [&] { seen << QStringLiteral("no contacts"); };
        // Only the position is kept; the second argument is ignored.
        hooks.progress = [&](int position, int) { progress << position; };
        // Refusals come as a KestriloError; its message is recorded as an event so the events
        // column covers errors too.
        try {
            const PrintRuns::CardRunResult r = PrintRuns::cardRun(*log, tables.printQue, tables.items, templateName, hooks, runDay);
            QCOMPARE(r.queued, queue.size());
            // A yes answer sends as many contacts as were queued; a no answer sends none.
            QCOMPARE(r.sent, answer ? queue.size() : 0);
        } catch (const KestriloError &e) {
            seen << QStringLiteral("error ") + e.message();
        }
        QCOMPARE(seen, events);
        QCOMPARE(cardQueue(tables.printQue), queue);
        QCOMPARE(states(folder.path()), after);
        // Every ending leaves the whole log listed.
        QCOMPARE(log->filter(), QString());
        QCOMPARE(log->recordCount(), contacts.size());
        // Progress is checked only when something was queued and no error ended the run; its last
        // position must equal the queue size, 3 for the three marked rows.
        if (!queue.isEmpty() && !events.first().startsWith(QLatin1String("error")))
            QCOMPARE(progress.last(), queue.size());
    }

    // perLabel is given as text because the run itself must check it; marks holds one character
    // per contact in key order, "_" for an empty mark.
    void labelRun_data()
    {
        QTest::addColumn<QStringList>("contacts");
        QTest::addColumn<QString>("perLabel");
        QTest::addColumn<bool>("markSent");
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("marks"); // PrintQSL of each contact afterwards, in key order
        QTest::addColumn<QString>("error");
        const QString multi = DefaultTemplates::multiLabelsName();
        QStringList five;
        for (int i = 1; i <= 5; ++i)
            five << QStringLiteral("DL1ABC 2024-03-1%1 09:0%1 Y").arg(i);
        // Five contacts of one call at two per label make labels of 2, 2 and 1.
        QTest::newRow("five of one station at 2") << five << "2" << true << multi
            << QStringList{"DL1ABC [2024-03-11 09:01 20M 579; 2024-03-12 09:02 20M 579] /",
                           "DL1ABC [2024-03-13 09:03 20M 579; 2024-03-14 09:04 20M 579] /",
                           "DL1ABC [2024-03-15 09:05 20M 579] /"}
            << "NNNNN" << "";
        // Contacts are grouped by call, so three stations give three labels even with room for
        // eight on each.
        QTest::newRow("three stations at 8")
            << QStringList{"AA1A 2024-01-01 01:00 Y", "BB1B 2024-01-02 02:00 Y", "CC1C 2024-01-03 03:00 Y"} << "8"
            << true << multi
            << QStringList{"AA1A [2024-01-01 01:00 20M 579] /", "BB1B [2024-01-02 02:00 20M 579] /",
                           "CC1C [2024-01-03 03:00 20M 579] /"}
            << "NNN" << "";
        QTest::newRow("setting 1") << five.mid(0, 3) << "1" << true << multi
            << QStringList{"DL1ABC [2024-03-11 09:01 20M 579] /", "DL1ABC [2024-03-12 09:02 20M 579] /",
                           "DL1ABC [2024-03-13 09:03 20M 579] /"}
            << "NNN" << "";
        QStringList nine;
        QStringList eightSlots;
        // Nine W1AW contacts, with eightSlots holding the expected slot text of the first eight.
        for (int i = 1; i <= 9; ++i) {
            nine << QStringLiteral("W1AW 2024-05-0%1 10:0%1 Y").arg(i);
            if (i <= 8)
                eightSlots << QStringLiteral("2024-05-0%1 10:0%1 20M 579").arg(i);
        }
        // Eight contacts fill exactly one label; the ninth in the next row starts a second one.
        QTest::newRow("eight at 8") << nine.mid(0, 8) << "8" << true << multi
            << QStringList{"W1AW [" + eightSlots.join("; ") + "] /"} << "NNNNNNNN" << "";
        QTest::newRow("nine at 8") << nine << "8" << true << multi
            << QStringList{"W1AW [" + eightSlots.join("; ") + "] /", "W1AW [2024-05-09 10:09 20M 579] /"}
            << "NNNNNNNNN" << "";
        // Address and Country come from the first contact of the group, and the second contact's
        // Canada address is not shown.
        QTest::newRow("address and country from the first contact")
            << QStringList{"K1ABC 2024-01-01 01:00 Y;Address=1 Main St\\nTown;Country=USA",
                           "K1ABC 2024-01-02 01:00 Y;Address=Elsewhere;Country=Canada"}
            << "8" << true << multi
            << QStringList{"K1ABC [2024-01-01 01:00 20M 579; 2024-01-02 01:00 20M 579] 1 Main St\nTown/USA"} << "NN" << "";
        // The RST slot is taken from Rst_rcvd, 339 here, not from Rst_sent.
        QTest::newRow("RST from Rst_rcvd") << QStringList{"K1ABC 2024-01-01 01:00 Y;Rst_rcvd=339;Rst_sent=599"} << "1"
            << true << multi << QStringList{"K1ABC [2024-01-01 01:00 20M 339] /"} << "N" << "";
        // With markSent false the labels are still queued, but both contacts keep their Y mark.
        QTest::newRow("tick off keeps the marks") << five.mid(0, 2) << "8" << false << multi
            << QStringList{"DL1ABC [2024-03-11 09:01 20M 579; 2024-03-12 09:02 20M 579] /"} << "YY" << "";
        // Grouping compares calls with case, so DL1ABC and dl1abc each get a label.
        QTest::newRow("calls differing in case are two stations")
            << QStringList{"DL1ABC 2024-01-01 01:00 Y", "dl1abc 2024-01-02 01:00 Y"} << "8" << true << multi
            << QStringList{"DL1ABC [2024-01-01 01:00 20M 579] /", "dl1abc [2024-01-02 01:00 20M 579] /"} << "NN" << "";
        // A missing date shows as 1899-12-30 in the label slot, read from the queue as ISO text.
        QTest::newRow("blank date is day 0") << QStringList{"K1ABC - 01:00 Y"} << "1" << true << multi
            << QStringList{"K1ABC [1899-12-30 01:00 20M 579] /"} << "N" << "";
        // Only the exact Y contact is labelled and sent; "y" stays y and the third contact keeps
        // its own N.
        QTest::newRow("only marked contacts, lower-case y left")
            << QStringList{"AA1A 2024-01-01 01:00 y", "AA1A 2024-01-02 01:00 Y", "AA1A 2024-01-03 01:00 N"} << "8"
            << true << multi << QStringList{"AA1A [2024-01-02 01:00 20M 579] /"} << "yNN" << "";
        // With nothing marked the queue ends empty: the seeded "OLD" row is removed and no label
        // is added.
        QTest::newRow("no marked contact") << QStringList{"K1ABC 2024-01-01 01:00 _"} << "1" << true << multi
            << QStringList{} << "_" << "";
        // Refused before anything changes: the marks stay and the queue keeps the last run.
        const QStringList kept{"OLD [-] /"};
        // A bad per-label value is refused before anything changes; 9, 0, empty, 2.5 and -1 each
        // give the same message with the text quoted.
        QTest::newRow("per label 9") << five << "9" << true << multi << kept << "YYYYY"
            << "QSO's per Label must be a whole number from 1 to 8, not \"9\".";
        QTest::newRow("per label 0") << five << "0" << true << multi << kept << "YYYYY"
            << "QSO's per Label must be a whole number from 1 to 8, not \"0\".";
        QTest::newRow("per label empty") << five << "" << true << multi << kept << "YYYYY"
            << "QSO's per Label must be a whole number from 1 to 8, not \"\".";
        QTest::newRow("per label 2.5") << five << "2.5" << true << multi << kept << "YYYYY"
            << "QSO's per Label must be a whole number from 1 to 8, not \"2.5\".";
        QTest::newRow("per label -1") << five << "-1" << true << multi << kept << "YYYYY"
            << "QSO's per Label must be a whole number from 1 to 8, not \"-1\".";
        QTest::newRow("template that reads no queue") << five << "2" << true << "Odd Source" << kept << "YYYYY"
            << "The report template \"Odd Source\" reads from \"SELECT * FROM Options\", which is not a print queue.";
        // "Labels" is not the name of any stored template.
        QTest::newRow("no such template") << five << "2" << true << "Labels" << kept << "YYYYY"
            << "There is no report template named \"Labels\".";
        // The label name is used as it is: blanks make another name.
        QTest::newRow("label name is not trimmed") << five << "2" << true << " " + multi << kept << "YYYYY"
            << "There is no report template named \" Multi-QSO Labels\".";
    }
    // Same setup as cardRun, but on the multi-QSO queue and with the per-label text and the
    // mark-sent choice passed in.
    void labelRun()
    {
        QFETCH(QStringList, contacts);
        QFETCH(QString, perLabel);
        QFETCH(bool, markSent);
        QFETCH(QString, templateName);
        QFETCH(QStringList, labels);
        QFETCH(QString, marks);
        QFETCH(QString, error);

        TestFolder folder;
        auto log = createLog(folder.path());
        for (const QString &c : contacts)
            addContact(*log, contact(c));
        RunTables tables(folder);
        // The seeded "OLD" row must survive only when the run refuses, which the kept rows expect.
        tables.printQueMulti.append();
        tables.printQueMulti.setText(QStringLiteral("Call"), QStringLiteral("OLD"));
        tables.printQueMulti.post();

        QStringList seen;
        PrintRuns::LabelRunHooks hooks;
        hooks.noContacts = [&] { seen << QStringLiteral("no contacts"); };
        // Unlike the card run, the label run records before the preview, so the check here expects
        // the sent contacts already committed.
        hooks.preview = [&](const ReportTemplate &t) {
            seen << QStringLiteral("preview ") + t.name;
            // Recorded before the preview, and the whole log listed again.
            QCOMPARE(log->filter(), QString());
            // Counts contacts whose mark part starts with an upper-case Y; "y" is not counted, and
            // "Y;Address=..." still is.
            const qsizetype marked = std::count_if(contacts.begin(), contacts.end(), [](const QString &c) {
                return c.section(QLatin1Char(' '), 3, 3).startsWith(QLatin1Char('Y'));
            });
            QCOMPARE(states(folder.path()).filter(QStringLiteral(": N|Y|today")).size(), markSent ? marked : 0);
        };
        try {
            const PrintRuns::LabelRunResult r = PrintRuns::labelRun(*log, tables.printQueMulti, tables.items, templateName,
                                                                    perLabel, markSent, hooks, runDay);
            // Reaching this line when a row expects an error fails the test.
            QVERIFY(error.isEmpty());
            QCOMPARE(r.labels, labels.size());
            // When marks are set, every contact put on a label is sent; otherwise none is.
            QCOMPARE(r.sent, markSent ? r.contacts : 0);
        } catch (const KestriloError &e) {
            QCOMPARE(e.message(), error);
        }
        QCOMPARE(labelQueue(tables.printQueMulti), labels);
        QString stored;
        // Builds the marks string from the first field after ": "; "AA1A 01:00: y||" adds "y", an
        // empty mark adds "_".
        for (const QString &s : states(folder.path()))
            stored += s.section(QLatin1String(": "), 1).section(QLatin1Char('|'), 0, 0).isEmpty()
                          ? QStringLiteral("_")
                          : s.section(QLatin1String(": "), 1).section(QLatin1Char('|'), 0, 0);
        QCOMPARE(stored, marks);
        // A successful run calls exactly one hook: noContacts when no label was made, else one
        // preview; a refused run calls none.
        if (error.isEmpty())
            QCOMPARE(seen, labels.isEmpty() ? QStringList{"no contacts"} : QStringList{"preview " + templateName});
        else
            QVERIFY(seen.isEmpty());
        // Every ending, refusals included, leaves the log without a filter.
        QCOMPARE(log->filter(), QString());
    }

    // The records the renderer gets from a queue: every field by name.
    void queueRecords()
    {
        TestFolder folder;
        RunTables tables(folder);
        tables.printQueMulti.append();
        tables.printQueMulti.setText(QStringLiteral("Call"), QStringLiteral("K1ABC"));
        tables.printQueMulti.fieldByName(QStringLiteral("Date2")).setAsDate(QDate(2024, 2, 3));
        tables.printQueMulti.setText(QStringLiteral("Address"), QStringLiteral("1 Main St\nTown"));
        tables.printQueMulti.post();
        // TableRecords gives the renderer the queue rows by index and fields by name.
        const PrintRuns::TableRecords records(tables.printQueMulti);
        QCOMPARE(records.count(), 1);
        const Record r = records.record(0);
        // "call" finds the Call field, so field names are matched regardless of case.
        QCOMPARE(r.value(QStringLiteral("call")), QStringLiteral("K1ABC"));
        // A date field comes back as ISO text, and a slot never set, Date1 here, as an empty
        // string rather than day 0.
        QCOMPARE(r.value(QStringLiteral("Date2")), QStringLiteral("2024-02-03"));
        QCOMPARE(r.value(QStringLiteral("Date1")), QString());
        // The line break in the address is kept as it was stored.
        QCOMPARE(r.value(QStringLiteral("Address")), QStringLiteral("1 Main St\nTown"));
    }

    void templateOfAnotherQueueIsRefused()
    {
        TestFolder folder;
        RunTables tables(folder);
        ReportTemplate t = DefaultTemplates::all().first();
        // The addresses are compared, so queueOf must return the very table passed in, not a copy.
        QCOMPARE(&PrintRuns::queueOf(t, tables.printQue, tables.printQueMulti), &tables.printQue);
        // The multi-QSO queue is accepted when the data source names it in lower case.
        t.dataSource = QStringLiteral("printquemulti");
        QCOMPARE(&PrintRuns::queueOf(t, tables.printQue, tables.printQueMulti), &tables.printQueMulti);
        t.dataSource = QStringLiteral("SELECT * FROM Options");
        // Any other source makes queueOf throw a KestriloError instead of returning a queue.
        QVERIFY_THROWS_EXCEPTION(KestriloError, PrintRuns::queueOf(t, tables.printQue, tables.printQueMulti));
    }
};

// QTEST_MAIN supplies main() and runs every private slot; the moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestPrintRuns)
#include "tst_printruns.moc"

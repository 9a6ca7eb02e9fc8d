/*
 * Tests the merge-contacts window from the main window. Logs are built in a test folder and a
 * source is chosen through the scripted file dialog. Merge then copies the source's contacts into
 * the current log. PaintedTexts records each progress text the label actually paints, and callsOf
 * lists a table's contacts in a fixed order for comparison. Further tests check that a non-log
 * file is refused and that a cancelled Open keeps the previous source.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "adif/ui/scrMergeContacts.h"
#include "app/scrMain.h"
#include "widgets/DBGrid.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// Band defaults to 20M, so only the contacts that need another band give one.
TestFolder::Contact contact(const char *call, const char *date, const char *time, const char *band = "20M")
{
    return {{QStringLiteral("Call"), QLatin1String(call)},
            {QStringLiteral("Qso_date"), QLatin1String(date)},
            {QStringLiteral("Time_on"), QLatin1String(time)},
            {QStringLiteral("Band"), QLatin1String(band)}};
}

// Every text the label was painted with, in turn, so the per-contact progress is seen
// as the user sees it rather than only the last text.
class PaintedTexts : public QObject
{
public:
    // The filter records the label's text at each paint. It skips empty text and a text equal to
    // the last one, so a repaint adds no duplicate.
    explicit PaintedTexts(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint && !m_label->text().isEmpty()
            && (texts.isEmpty() || texts.last() != m_label->text()))
            texts << m_label->text();
        // Returning false lets the label paint as usual.
        return false;
    }

private:
    QLabel *m_label;
};

QStringList callsOf(Table &t)
{
    QStringList calls;
    // The walk leaves the cursor at eof. Sorting the "CALL/BAND" strings makes the list
    // independent of the table's key order.
    for (t.first(); !t.eof(); t.next())
        calls << t.text(QStringLiteral("Call")) + QLatin1Char('/') + t.text(QStringLiteral("Band"));
    calls.sort();
    return calls;
}

} // namespace

class TestScrMergeContacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesThreeContactsShowingProgress();
    void openRefusesAFileThatIsNotALog();
    void cancelledOpenChangesNothing();
};

void TestScrMergeContacts::mergesThreeContactsShowingProgress()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {contact("K1ABC", "2020-01-02", "12:34:56")});
    // One held already (other band, same key), one differing only in case, one new.
    folder.createLog(QStringLiteral("Other"), {contact("K1ABC", "2020-01-02", "12:34:56", "40M"),
                                               contact("k1abc", "2020-01-02", "12:34:56"),
                                               contact("G4XYZ", "2021-05-06", "08:00:00", "15M")});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    main.show();
    main.findChild<QAction *>(QStringLiteral("mnMregeContacts"))->trigger();
    TfmMergeContacts &w = *main.fmMergeContacts;
    QVERIFY(w.isVisible() && !w.isModal());
    // Paint events reach the label only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Merge stays disabled until a source is open.
    QVERIFY(!w.btnMerge->isEnabled());

    prompts.files.enqueue(folder.file(QStringLiteral("Other.db")));
    w.btnOpen->click();
    QVERIFY(w.btnMerge->isEnabled());
    // The source is opened into the main window's tbFromContacts.
    QCOMPARE(main.tbFromContacts.recordCount(), 3);

    PaintedTexts painted(w.lbRecNo);
    w.btnMerge->click();
    QCOMPARE(prompts.texts(QStringLiteral("error")), QStringList());
    QCOMPARE(painted.texts, (QStringList{QStringLiteral("Processing record number: 1 of 3"),
                                         QStringLiteral("Processing record number: 2 of 3"),
                                         QStringLiteral("Processing record number: 3 of 3")}));
    QCOMPARE(w.lbRecNo->text(), QStringLiteral("Processing record number: 3 of 3"));
    // K1ABC/20M is the original, while k1abc/20M and G4XYZ/15M are added; the 40M K1ABC is skipped
    // as a held key.
    QCOMPARE(callsOf(main.tbContacts), (QStringList{QStringLiteral("G4XYZ/15M"), QStringLiteral("K1ABC/20M"),
                                                    QStringLiteral("k1abc/20M")}));

    // Merge stays enabled; a second merge of the same source adds nothing.
    QVERIFY(w.btnMerge->isEnabled());
    w.btnMerge->click();
    QCOMPARE(main.tbContacts.recordCount(), 3);

    // A screenshot is saved only when the environment variable names a folder.
    const QString shots = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
    if (!shots.isEmpty())
        QVERIFY(w.grab().save(QDir(shots).filePath(QStringLiteral("merge-contacts.png"))));

    // Each showing starts with Merge disabled again.
    w.BitBtn1->click();
    QVERIFY(!w.isVisible());
    w.show();
    QVERIFY(!w.btnMerge->isEnabled());
}

void TestScrMergeContacts::openRefusesAFileThatIsNotALog()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {contact("K1ABC", "2020-01-02", "12:34:56")});
    folder.createLog(QStringLiteral("Other"), {contact("G4XYZ", "2021-05-06", "08:00:00")});
    // Notes.db ends in .db but holds plain text.
    folder.write(QStringLiteral("Notes.db"), "these are my notes, not a log\n");
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    TfmMergeContacts &w = *main.fmMergeContacts;
    w.show();

    // A good source first, so the refusal must also take Merge back.
    prompts.files.enqueue(folder.file(QStringLiteral("Other.db")));
    w.btnOpen->click();
    QVERIFY(w.btnMerge->isEnabled());

    prompts.files.enqueue(folder.file(QStringLiteral("Notes.db")));
    w.btnOpen->click();
    const QStringList errors = prompts.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QStringLiteral("is not a contact log")), qPrintable(errors.first()));
    QVERIFY(!w.btnMerge->isEnabled());
    // The refused file leaves no source open, and the current log still has its one contact.
    QVERIFY(!main.tbFromContacts.isOpen());
    QCOMPARE(main.tbContacts.recordCount(), 1);
    // The refused file's bytes are unchanged on disk.
    QCOMPARE(folder.read(QStringLiteral("Notes.db")), QByteArray("these are my notes, not a log\n"));
}

void TestScrMergeContacts::cancelledOpenChangesNothing()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {contact("K1ABC", "2020-01-02", "12:34:56")});
    folder.createLog(QStringLiteral("Other"), {contact("G4XYZ", "2021-05-06", "08:00:00")});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    TfmMergeContacts &w = *main.fmMergeContacts;
    w.show();
    prompts.files.enqueue(folder.file(QStringLiteral("Other.db")));
    w.btnOpen->click();
    // The file queue is empty now, so the scripted dialog returns no file.
    w.btnOpen->click(); // no file chosen
    QCOMPARE(prompts.texts(QStringLiteral("file")).size(), 2);
    // The source opened first stays open, with its one contact, and Merge stays enabled.
    QVERIFY(w.btnMerge->isEnabled());
    QVERIFY(main.tbFromContacts.isOpen());
    QCOMPARE(main.tbFromContacts.recordCount(), 1);
}

QTEST_MAIN(TestScrMergeContacts)
#include "tst_scrMergeContacts.moc"

/*
 * Qt Test cases that drive the main program's contact editor, erase window, options window and
 * list editor through their real widgets and check what reaches the files on disk. Each test makes
 * a TestFolder and builds a Program on it, which writes a three-contact log and an ini file, then
 * creates and shows the main window. Windows are opened through Program::modal, whose queued
 * callback runs the test's steps once the window is active and then closes it if it is still open.
 * Stored values are read back through a separate connection (stored, storedCount), so a change
 * still pending in the program's own table does not show up. ScriptedPrompts supplies the queued
 * confirmation answers and colour choices, and records every message shown for the later checks.
 */
#include "ContactLogFixture.h"
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "app/scrEdit.h"
#include "app/scrMain.h"
#include "app/scrOptions.h"
#include "app/scrRecordDelete.h"
#include "app/scrTextEdit.h"
#include "qsl/QslMarking.h"
#include "storage/ProfileFile.h"
#include "widgets/DBDateEdit.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/DBGridModel.h"
#include "widgets/DBMemo.h"
#include "widgets/FieldColours.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using Contact = TestFolder::Contact;

// Builds one contact with a fixed time of 12:00 and a raw date made by dropping the dashes, e.g.
// "2021-05-01" gives "20210501". The QString copy is needed because remove() changes its string
// and date is a const reference.
Contact qso(const QString &call, const QString &date, const QString &name = QString())
{
    return {{QStringLiteral("Call"), call}, {QStringLiteral("Qso_date"), date}, {QStringLiteral("Time_on"), QStringLiteral("12:00")},
            {QStringLiteral("Name"), name}, {QStringLiteral("QSO_date_Raw"), QString(date).remove(QLatin1Char('-'))}};
}

// The program on a folder with the log "Home" of three contacts (G4XYZ, K1ABC, W1AW in key
// order), the main window shown and active.
struct Program
{
    // The log and the ini file are written before TfmMain is built. extraSettings is appended
    // after the [Settings] lines as it stands, so every caller starts it with its own section
    // header and CRLF line ends.
    explicit Program(TestFolder &folder, const QByteArray &extraSettings = QByteArray())
    {
        folder.createLog(QStringLiteral("Home"), {qso(QStringLiteral("K1ABC"), QStringLiteral("2021-05-01"), QStringLiteral("Joe")),
                                                  qso(QStringLiteral("G4XYZ"), QStringLiteral("2020-01-02"), QStringLiteral("Ann")),
                                                  qso(QStringLiteral("W1AW"), QStringLiteral("2019-03-04"), QStringLiteral("Hiram"))},
                         QStringLiteral("Home station"));
        folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n" + extraSettings);
        // The current directory stays inside the folder while the program lives. The destructor
        // moves it back to the temp path before the TestFolder goes away, which is declared
        // earlier in every test and so destroyed later.
        QDir::setCurrent(folder.path());
        // prompts is declared before main, so it is constructed before the main window that
        // receives it and destroyed after it.
        main = std::make_unique<TfmMain>(prompts, folder.path());
        main->createWindows();
        main->show();
        main->activateWindow();
        // A window that never becomes active only gives a warning here; the test goes on and its
        // own checks decide.
        if (!QTest::qWaitForWindowActive(main.get()))
            qWarning("the main window did not become active");
        path = folder.path();
    }
    ~Program() { QDir::setCurrent(QDir::tempPath()); }

    // The program's own contacts table: its state and current record, changes not yet posted
    // included.
    Table &log() { return main->tbContacts; }
    // Dereferences fmEdit, so it is valid only after createWindows().
    TfmEdit &editor() { return *main->fmEdit; }
    // The stored value, through a connection of its own.
    QString stored(const QString &call, const QString &field)
    {
        auto check = ContactLogFixture::openLog(path, QStringLiteral("Home"));
        for (check->first(); !check->eof(); check->next())
            if (check->text(QStringLiteral("Call")) == call)
                return check->text(field);
        return QStringLiteral("<none>");
    }
    int storedCount()
    {
        // Counted through its own connection, like stored(), so rows not yet committed by the
        // program are not included.
        return ContactLogFixture::openLog(path, QStringLiteral("Home"))->recordCount();
    }
    // Opens a modal window, runs the steps inside its loop once it is active, and
    // returns when it is closed (closed for the steps when they leave it open, also
    // after a failed check).
    void modal(QDialog &w, const std::function<void()> &steps, const std::function<void()> &open)
    {
        // The single-shot timer is queued before open() and fires from the event loop that open()
        // runs for the dialog; using w as the context object drops the timer if the window is
        // destroyed first.
        QTimer::singleShot(0, &w, [&] {
            if (QTest::qWaitForWindowActive(&w)) {
                // The window's activation handler runs from the queue.
                QCoreApplication::processEvents();
                // A failed QCOMPARE or QVERIFY inside steps returns from steps only, so the close
                // below still runs and open() can return.
                steps();
            } else {
                QFAIL("the window did not become active");
            }
            if (w.isVisible())
                w.QDialog::done(QDialog::Rejected);
        });
        open();
    }
    // Opens the editor as the main window's edit command does.
    void inEditor(const std::function<void()> &steps)
    {
        // Goes through btnEditClick, so the editor comes up with whatever that handler prepares,
        // such as the current record and the lookup button.
        modal(editor(), steps, [this] { main->btnEditClick(); });
    }
    // For a QLineEdit the old text is selected and deleted first, so the field ends with exactly
    // text; other widgets (memo, date edit, combo) get the keystrokes added to what they already
    // hold. Focus is given with TabFocusReason, so the field reacts as if the user had tabbed into
    // it.
    void type(QWidget *field, const QString &text)
    {
        field->setFocus(Qt::TabFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(field)) {
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
        }
        QTest::keyClicks(field, text);
    }

    ScriptedPrompts prompts;
    std::unique_ptr<TfmMain> main;
    QString path;
};

} // namespace

// Each private slot is one test. A slot whose name ends in _data declares the columns and rows
// that its partner reads with QFETCH, and the partner runs once per row.
class TestScrEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void editorLayoutAndTabOrder();
    void pendingChangeStored_data();
    void pendingChangeStored();
    void printedMarksForPrinting();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void duplicateKeyStaysInEditing();
    void addedContactIsFoundByDateRange();
    void focusColours_data();
    void focusColours();
    void unreadableColourReportedOnce();
    void lookupButtonVisibility();
    void noLogOpen();
    void erase_data();
    void erase();
    void eraseIsOneTransaction();
    void optionsEveryCloseSaves_data();
    void optionsEveryCloseSaves();
    void optionsFirstOpeningOnEmptyTable();
    void optionsColourAppliesToNextField();
    void optionsFailedSaveStaysOpen();
    void listEditor_data();
    void listEditor();
    void listEditorFailedWriteKeepsText();
    void listEditorMissingFile();
    void screenshot();
};

// Checks the editor's fixed frame: title, a size of 771 by 626 that its minimum size hint must
// fit, tab captions with their padding spaces, and the full focus order returned by tabOrder().
void TestScrEdit::editorLayoutAndTabOrder()
{
    TestFolder folder;
    Program p(folder);
    TfmEdit &e = p.editor();
    QCOMPARE(e.windowTitle(), QStringLiteral("Edit Contacts"));
    QCOMPARE(e.size(), QSize(771, 626));
    QVERIFY2(e.minimumSizeHint().height() <= 626 && e.minimumSizeHint().width() <= 771, "the editor does not fit its size");
    QCOMPARE(e.PageControl1->tabText(0), QStringLiteral(" Contact Information "));
    QCOMPARE(e.PageControl1->tabText(1), QStringLiteral(" Other Data "));
    QStringList names;
    // Object names are compared instead of pointers, so a mismatch shows which field is out of
    // place.
    for (QWidget *w : e.tabOrder())
        names << w->objectName();
    QCOMPARE(names, QStringList({"fldCall", "fldGrid", "fldTimeOn", "fldTimeOff", "fldFreq", "fldRSTRcvd", "fldRSTSent",
                                 "fldComment", "fldName", "fldAddress", "fldCounty", "fldCont", "fldQTH", "flxWPX", "fldCQZone",
                                 "fldCOntestID", "fldMessage", "fldQSLRcvd", "fldQSLRDate", "fldQSLSent", "fldQSLSDate",
                                 "fldQSLVia", "wwDBEdit1", "btnGetQrz", "fldBand", "fldMode", "fldNotes", "fldQSODate",
                                 "wwDBEdit23", "wwDBEdit24", "wwDBEdit26", "wwDBEdit27", "wwDBEdit28", "wwDBEdit33",
                                 "wwDBEdit35", "wwDBEdit29", "wwDBEdit30", "wwDBEdit31", "wwDBEdit32", "wwDBEdit34",
                                 "wwDBEdit36", "wwDBEdit37", "wwDBEdit38"}));
    // The Tab key follows that order inside the Contact tab.
    p.inEditor([&] {
        // The key presses run inside the shown and active editor; on a hidden window Tab would not
        // move the focus.
        e.fldCall->setFocus(Qt::TabFocusReason);
        for (const char *next : {"fldGrid", "fldTimeOn", "fldTimeOff"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
        // After fldQSLVia the Tab key leaves the list's Contact tab run and goes to wwDBEdit1, as
        // in the order above.
        e.fldQSLVia->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), e.wwDBEdit1);
        // The bound fields show the main table's current record; the address memo of that record
        // is empty.
        QCOMPARE(e.fldCall->text(), p.log().text(QStringLiteral("Call")));
        QCOMPARE(e.fldQSODate->text(), p.log().text(QStringLiteral("Qso_date")));
        QCOMPARE(e.fldAddress->toPlainText(), QString());
    });
    // Checked after the editor has closed: the band list starts with 160M and holds more than five
    // entries.
    QCOMPARE(e.fldBand->itemText(0), QStringLiteral("160M"));
    QVERIFY(e.fldBand->count() > 5);
}

// Six rows of what follows editing the name of G4XYZ. Posting, or moving within the editor, stores
// "Changed". Closing on its own, cancelling, or closing and then cancelling in the main table
// leaves "Ann" on disk. Rows whose after value is not handled inside the editor leave the closing
// to Program::modal.
void TestScrEdit::pendingChangeStored_data()
{
    QTest::addColumn<QString>("after");   // what follows typing a name into the first contact
    QTest::addColumn<QString>("name");    // stored afterwards
    QTest::newRow("next in the editor") << "next" << "Changed";
    QTest::newRow("post") << "post" << "Changed";
    QTest::newRow("close, then a move in the main list") << "close-move" << "Changed";
    QTest::newRow("close, then nothing") << "close" << "Ann";
    QTest::newRow("cancel") << "cancel" << "Ann";
    QTest::newRow("close, then cancel") << "close-cancel" << "Ann";
}

// After first(), G4XYZ is current because it sorts first by key. "Y" typed into wwDBEdit1 ends up
// in the PrintQSL field once Next posts the row, and the grid's first row is then painted (255,
// 128, 128).
void TestScrEdit::printedMarksForPrinting()
{
    TestFolder folder;
    Program p(folder);
    p.log().first();
    p.inEditor([&] {
        p.type(p.editor().wwDBEdit1, QStringLiteral("Y"));
        p.editor().wwDBNavigator1->click(DBNavigator::Next);
    });
    QCOMPARE(p.stored(QStringLiteral("G4XYZ"), QStringLiteral("PrintQSL")), QStringLiteral("Y"));
    DBGridModel *model = p.main->dbgContacts->gridModel();
    QCOMPARE(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 128, 128));
}

// Typing into a bound field alone puts the table into Edit; what happens to that pending change
// depends on the row's after value.
void TestScrEdit::pendingChangeStored()
{
    QFETCH(QString, after);
    QFETCH(QString, name);
    TestFolder folder;
    Program p(folder);
    p.log().first();
    p.inEditor([&] {
        QCOMPARE(p.editor().fldCall->text(), QStringLiteral("G4XYZ"));
        p.type(p.editor().fldName, QStringLiteral("Changed"));
        QCOMPARE(p.log().state(), Table::State::Edit);
        if (after == QLatin1String("next")) {
            p.editor().wwDBNavigator1->click(DBNavigator::Next);
            QCOMPARE(p.editor().fldCall->text(), QStringLiteral("K1ABC"));
        } else if (after == QLatin1String("post")) {
            p.editor().wwDBNavigator1->click(DBNavigator::Post);
        } else if (after == QLatin1String("cancel")) {
            p.editor().wwDBNavigator1->click(DBNavigator::Cancel);
            QCOMPARE(p.editor().fldName->text(), QStringLiteral("Ann"));
        }
    });
    // For every row the editor is closed here, either by a navigator action or by modal's own
    // close.
    QVERIFY(!p.editor().isVisible());
    if (after == QLatin1String("close-move")) {
        // Closing the editor does not post. A click on the third grid row moves the main table to
        // W1AW, and that move stores the pending name.
        QCOMPARE(p.log().state(), Table::State::Edit); // closing leaves it pending
        DBGrid *grid = p.main->dbgContacts;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->gridModel()->index(2, 0)).center());
        QCOMPARE(p.log().text(QStringLiteral("Call")), QStringLiteral("W1AW"));
    } else if (after == QLatin1String("close-cancel")) {
        // Cancelling in the main table after the editor has closed throws the pending name away.
        p.log().cancel();
    }
    QCOMPARE(p.stored(QStringLiteral("G4XYZ"), QStringLiteral("Name")), name);
    // None of these paths may show a message.
    QCOMPARE(p.prompts.shown.size(), 0);
}

void TestScrEdit::deleteAsksFirst_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestScrEdit::deleteAsksFirst()
{
    QFETCH(bool, ok);
    TestFolder folder;
    Program p(folder);
    p.log().setRecNo(2);
    p.prompts.answers.enqueue(ok);
    p.inEditor([&] { p.editor().wwDBNavigator1->click(DBNavigator::Delete); });
    QCOMPARE(p.prompts.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Delete record?")});
    QCOMPARE(p.storedCount(), ok ? 2 : 3);
    QCOMPARE(p.stored(QStringLiteral("K1ABC"), QStringLiteral("Name")), ok ? QStringLiteral("<none>") : QStringLiteral("Joe"));
}

// A new contact with the call, time and date of the existing K1ABC contact fails to post with one
// "Key violation" error. The table stays in Insert with the typed values kept, so changing only
// the time to 12:01 lets the second post succeed with no further error.
void TestScrEdit::duplicateKeyStaysInEditing()
{
    TestFolder folder;
    Program p(folder);
    p.inEditor([&] {
        TfmEdit &e = p.editor();
        e.wwDBNavigator1->click(DBNavigator::Insert);
        QVERIFY(e.fldCall->text().isEmpty());
        p.type(e.fldCall, QStringLiteral("K1ABC"));
        p.type(e.fldTimeOn, QStringLiteral("12:00"));
        p.type(e.fldQSODate, QStringLiteral("2021-05-01"));
        e.wwDBNavigator1->click(DBNavigator::Post);
        QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(p.prompts.texts(QStringLiteral("error")).first().contains(QStringLiteral("Key violation"), Qt::CaseInsensitive));
        QCOMPARE(p.log().state(), Table::State::Insert);
        QCOMPARE(e.fldCall->text(), QStringLiteral("K1ABC"));
        // Corrected, it is stored.
        p.type(e.fldTimeOn, QStringLiteral("12:01"));
        e.wwDBNavigator1->click(DBNavigator::Post);
        QCOMPARE(p.log().state(), Table::State::Browse);
    });
    QCOMPARE(p.storedCount(), 4);
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
}

// The two-digit year "23-06-30" is stored as 2023-06-30 with raw date 20230630. Editing G4XYZ's
// date to 2023-07-01 and then moving to Next also rewrites its raw date to 20230701. Marking June
// 1 to July 31, 2023 sets PrintQSL to "Y" on both contacts and leaves K1ABC (2021) empty.
void TestScrEdit::addedContactIsFoundByDateRange()
{
    TestFolder folder;
    Program p(folder);
    p.inEditor([&] {
        TfmEdit &e = p.editor();
        e.wwDBNavigator1->click(DBNavigator::Insert);
        p.type(e.fldCall, QStringLiteral("JA1XYZ"));
        p.type(e.fldTimeOn, QStringLiteral("08:15"));
        p.type(e.fldQSODate, QStringLiteral("23-06-30")); // two-digit year
        e.wwDBNavigator1->click(DBNavigator::Post);
        // An edited date moves the raw date with it.
        e.wwDBNavigator1->click(DBNavigator::First);
        QCOMPARE(e.fldCall->text(), QStringLiteral("G4XYZ"));
        p.type(e.fldQSODate, QStringLiteral("2023-07-01"));
        e.wwDBNavigator1->click(DBNavigator::Next);
    });
    QCOMPARE(p.stored(QStringLiteral("JA1XYZ"), QStringLiteral("Qso_date")), QStringLiteral("2023-06-30"));
    QCOMPARE(p.stored(QStringLiteral("JA1XYZ"), QStringLiteral("QSO_date_Raw")), QStringLiteral("20230630"));
    QCOMPARE(p.stored(QStringLiteral("G4XYZ"), QStringLiteral("QSO_date_Raw")), QStringLiteral("20230701"));
    QslMarking::markDateRange(p.log(), QDate(2023, 6, 1), QDate(2023, 7, 31));
    QCOMPARE(p.stored(QStringLiteral("JA1XYZ"), QStringLiteral("PrintQSL")), QStringLiteral("Y"));
    QCOMPARE(p.stored(QStringLiteral("G4XYZ"), QStringLiteral("PrintQSL")), QStringLiteral("Y"));
    QCOMPARE(p.stored(QStringLiteral("K1ABC"), QStringLiteral("PrintQSL")), QString());
}

// Each row gives a field, its background while focused, and its background and text colours after
// the focus leaves. The expected colours match the LookFeel settings that focusColours writes.
// window is whatever FieldColours::fromValue returns for 0x80000005, the colour before any focus.
// Call goes back to window and black on leaving; band and the printed field never change colour.
void TestScrEdit::focusColours_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QColor>("inside");     // background while it has the focus
    QTest::addColumn<QColor>("left");       // background after leaving it
    QTest::addColumn<QColor>("leftText");
    const QColor window = FieldColours::fromValue(0x80000005);
    const QColor yellow(255, 255, 0), aqua(0, 255, 255), navy(0, 0, 128);
    QTest::newRow("name") << "fldName" << yellow << aqua << navy;
    QTest::newRow("address memo") << "fldAddress" << yellow << aqua << navy;
    QTest::newRow("QSO date picker") << "fldQSODate" << yellow << aqua << navy;
    QTest::newRow("other tab") << "wwDBEdit30" << yellow << aqua << navy;
    QTest::newRow("call: plain on leaving") << "fldCall" << yellow << window << QColor(Qt::black);
    QTest::newRow("band keeps its own") << "fldBand" << window << window << FieldColours::fromValue(0x80000008);
    QTest::newRow("printed keeps its own") << "wwDBEdit1" << window << window << FieldColours::fromValue(0x80000008);
}

// The settings pass clYellow, clAqua and clNavy by name and the highlight text colour as a
// $-number, which the test expects to appear as QColor(255, 0, 0).
void TestScrEdit::focusColours()
{
    QFETCH(QString, field);
    QFETCH(QColor, inside);
    QFETCH(QColor, left);
    QFETCH(QColor, leftText);
    TestFolder folder;
    Program p(folder, "[LookFeel]\r\nHighlightColor=clYellow\r\nHighlightFontColor=$000000FF\r\n"
                      "NormalColor=clAqua\r\nNormalFontColor=clNavy\r\n");
    p.inEditor([&] {
        TfmEdit &e = p.editor();
        auto *w = e.findChild<QWidget *>(field);
        QVERIFY(w);
        // Only wwDBEdit30 among the rows lives on the second tab, and names starting "wwDBEdit3"
        // select it; the page must be current for the field to take the focus.
        e.PageControl1->setCurrentWidget(field.startsWith(QLatin1String("wwDBEdit3")) ? e.PageControl1->widget(1) : e.PageControl1->widget(0));
        QCOMPARE(FieldColours::background(w), FieldColours::fromValue(0x80000005)); // never had the focus
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::background(w), inside);
        // Fields that keep their own colours are not checked for highlight text.
        if (inside != FieldColours::fromValue(0x80000005))
            QCOMPARE(FieldColours::text(w), QColor(255, 0, 0));
        // A message box coming up is no leaving.
        QApplication::setActiveWindow(p.main.get());
        QCOMPARE(FieldColours::background(w), inside);
        QApplication::setActiveWindow(&e);
        // The focus moves to a field on the same page: wwDBEdit31 next to wwDBEdit30, fldGrid for
        // all first-tab fields.
        QWidget *away = field == QLatin1String("wwDBEdit30") ? static_cast<QWidget *>(e.wwDBEdit31) : e.fldGrid;
        away->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::background(w), left);
        QCOMPARE(FieldColours::text(w), leftText);
    });
    QCOMPARE(p.prompts.shown.size(), 0);
}

// "pink" cannot be read as a colour, so entering fldName leaves the background at the
// fromValue(0x80000005) colour and reports the exact message once. The activation round trip adds
// no second report; entering fldGrid does, giving two errors, one for each field entered.
void TestScrEdit::unreadableColourReportedOnce()
{
    TestFolder folder;
    Program p(folder, "[LookFeel]\r\nHighlightColor=pink\r\n");
    p.inEditor([&] {
        TfmEdit &e = p.editor();
        e.fldName->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::background(e.fldName), FieldColours::fromValue(0x80000005));
        // The error box taking the focus away and giving it back enters nothing again.
        QApplication::setActiveWindow(p.main.get());
        QApplication::setActiveWindow(&e);
        QCOMPARE(p.prompts.texts(QStringLiteral("error")), QStringList{QStringLiteral("'pink' is not a valid integer value")});
        e.fldGrid->setFocus(Qt::TabFocusReason);
        QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 2);
    });
}

// The lookup button is hidden until lnUserid is set; once shown, clearing lnUserid does not hide
// it again in the same run.
void TestScrEdit::lookupButtonVisibility()
{
    TestFolder folder;
    Program p(folder);
    bool shown = true;
    p.inEditor([&] { shown = p.editor().btnGetQrz->isVisible(); });
    QVERIFY(!shown);
    p.main->lnUserid = QStringLiteral("N0CALL");
    p.inEditor([&] { shown = p.editor().btnGetQrz->isVisible(); });
    QVERIFY(shown);
    p.main->lnUserid.clear();
    p.inEditor([&] { shown = p.editor().btnGetQrz->isVisible(); });
    QVERIFY(shown); // once shown it stays for the run
}

// With the contacts table closed, the editor shows an empty read-only call field and disables
// every navigator button but Close.
void TestScrEdit::noLogOpen()
{
    TestFolder folder;
    Program p(folder);
    p.log().close();
    p.inEditor([&] {
        TfmEdit &e = p.editor();
        QVERIFY(e.fldCall->text().isEmpty());
        QVERIFY(e.fldCall->isReadOnly());
        // Walks the enum from First up to but not including Close, so it relies on Close coming
        // after the other buttons in DBNavigator's order.
        for (int b = DBNavigator::First; b < DBNavigator::Close; ++b)
            QVERIFY(!e.wwDBNavigator1->button(DBNavigator::Button(b))->isEnabled());
        QVERIFY(e.wwDBNavigator1->button(DBNavigator::Close)->isEnabled());
    });
    QVERIFY(!p.editor().isVisible());
    p.prompts.answers.enqueue(true);
    // Clicked directly on the hidden erase window: after a yes to the warning, erasing with no log
    // open reports one error.
    p.main->fmRecordDelete->btnOK->click();
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
}

void TestScrEdit::erase_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK to the warning") << true;
    QTest::newRow("Cancel to the warning") << false;
}

// Runs the erase window from its menu action. OK answers the confirmation with the queued value,
// and the window's result is Accepted whether the user goes on or cancels. The warning text is
// compared exactly, double space and \n\r pairs included, with a "Warning" caption and Cancel as
// default. On going on, the file, the table and the grid are all empty, the table stays open, and
// the progress bar's maximum is 3, the number of contacts.
void TestScrEdit::erase()
{
    QFETCH(bool, ok);
    TestFolder folder;
    Program p(folder);
    TfmRecordDelete &w = *p.main->fmRecordDelete;
    QCOMPARE(w.windowTitle(), QStringLiteral("Erase Contact Data"));
    QCOMPARE(w.size(), QSize(447, 124));
    p.prompts.answers.enqueue(ok);
    int result = -1;
    p.modal(w, [&] {
        w.btnOK->click();
        // Read inside the steps, while the result set by the OK button is still the window's own.
        result = w.result();
    }, [&] { p.main->findChild<QAction *>(QStringLiteral("mnEraseContacts"))->trigger(); });
    QVERIFY(!w.isVisible());
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(p.prompts.texts(QStringLiteral("confirm")),
             QStringList{QStringLiteral("You are about to delete all of the  \n\rContact records\n\r\n\r"
                                        "Once this has been completed you WILL NOT\n\rbe able to recover the data.")});
    QCOMPARE(p.prompts.confirmations.first().caption, QStringLiteral("Warning"));
    QVERIFY(p.prompts.confirmations.first().cancelByDefault);
    QCOMPARE(p.storedCount(), ok ? 0 : 3);
    QCOMPARE(p.log().recordCount(), ok ? 0 : 3);
    QVERIFY(p.log().isOpen());
    QCOMPARE(p.main->dbgContacts->gridModel()->rowCount(), ok ? 0 : 3);
    if (ok)
        QCOMPARE(w.ProgressBar->maximum(), 3);
}

// The erase runs straight from btnOK with no modal loop. Each positive progress value checks the
// count through a separate connection: two such updates both see 3 contacts, and only afterwards
// does the file hold 0, so the deletes become visible all at once.
void TestScrEdit::eraseIsOneTransaction()
{
    TestFolder folder;
    Program p(folder);
    TfmRecordDelete &w = *p.main->fmRecordDelete;
    // Midway, what another reader of the file sees is still every contact.
    QList<int> seen;
    connect(w.ProgressBar, &QProgressBar::valueChanged, &w, [&](int v) {
        if (v > 0)
            seen << p.storedCount();
    });
    p.prompts.answers.enqueue(true);
    w.btnOK->click();
    QCOMPARE(seen, QList<int>({3, 3}));
    QCOMPARE(p.storedCount(), 0);
}

// Three ways of closing the options window, each expected to save.
void TestScrEdit::optionsEveryCloseSaves_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

// Starting from UserID OLD, the new credentials reach the main window's fields and the ini, which
// is rewritten with a blank line after [QRZ] and a [LookFeel] section filled with clWindow and
// clWindowText. The operator's name goes into the single Options.db record.
void TestScrEdit::optionsEveryCloseSaves()
{
    QFETCH(QString, how);
    TestFolder folder;
    Program p(folder, "[QRZ]\r\nUserID=OLD\r\nPassword=old\r\n");
    TfmOptions &w = *p.main->fmOptions;
    p.modal(w, [&] {
        QCOMPARE(w.lnUserID->text(), QStringLiteral("OLD"));
        QCOMPARE(w.lnPassword->echoMode(), QLineEdit::Password);
        p.type(w.lnUserID, QStringLiteral("N0CALL"));
        p.type(w.lnPassword, QStringLiteral("s3cret"));
        p.type(w.fldName, QStringLiteral("Pat Operator"));
        if (how == QLatin1String("ok"))
            w.BitBtn1->click();
        else if (how == QLatin1String("close"))
            w.close();
        else
            QTest::keyClick(&w, Qt::Key_Escape);
    }, [&] { p.main->findChild<QAction *>(QStringLiteral("btnOptions"))->trigger(); });
    QVERIFY(!w.isVisible());
    QCOMPARE(p.main->lnUserid, QStringLiteral("N0CALL"));
    QCOMPARE(p.main->lnPassword, QStringLiteral("s3cret"));
    const QString ini = QString::fromUtf8(folder.read(QStringLiteral("Kestrilo.ini")));
    QCOMPARE(ini, QStringLiteral("[Settings]\r\nActive Log=Home.db\r\n[QRZ]\r\nUserID=N0CALL\r\nPassword=s3cret\r\n\r\n"
                                 "[LookFeel]\r\nHighlightColor=clWindow\r\nHighlightFontColor=clWindowText\r\n"
                                 "NormalColor=clWindow\r\nNormalFontColor=clWindowText\r\n"));
    // The 0x0777 mask keeps the user, group and other permission bits; only ReadUser and WriteUser
    // may remain, so group and others get no access.
    QCOMPARE(QFile::permissions(folder.file(QStringLiteral("Kestrilo.ini"))) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A separate Table opened on Options.db, so the check reads the file rather than the program's
    // own tbOptions.
    Table options;
    options.setDatabaseName(folder.path());
    options.setTableName(QStringLiteral("Options.db"));
    options.open();
    QCOMPARE(options.recordCount(), 1);
    QCOMPARE(options.text(QStringLiteral("Name")), QStringLiteral("Pat Operator"));
    // Closing the program afterwards keeps the file private.
    p.main->close();
    QCOMPARE(QFile::permissions(folder.file(QStringLiteral("Kestrilo.ini"))) & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(p.prompts.shown.size(), 0);
}

// With Options.db empty, the first opening puts tbOptions into Insert and the second into Edit.
// The table holds exactly one record after each, carrying the last call typed.
void TestScrEdit::optionsFirstOpeningOnEmptyTable()
{
    TestFolder folder;
    Program p(folder);
    TfmOptions &w = *p.main->fmOptions;
    QCOMPARE(p.main->tbOptions.recordCount(), 0);
    for (const char *call : {"DL0ABC", "DL0XYZ"}) {
        Table::State state = Table::State::Inactive;
        p.modal(w, [&] {
            state = p.main->tbOptions.state();
            p.type(w.fldCall, QLatin1String(call));
            w.BitBtn1->click();
        }, [&] { p.main->btnOptionsClick(); });
        // The first opening starts the record, the second edits it.
        QCOMPARE(state, qstrcmp(call, "DL0ABC") == 0 ? Table::State::Insert : Table::State::Edit);
        QCOMPARE(p.main->tbOptions.recordCount(), 1);
        QCOMPARE(p.main->tbOptions.text(QStringLiteral("Call")), QLatin1String(call));
    }
    // The date format list has 10 entries, with "dd-mmm-yy" at index 6.
    QCOMPARE(w.fldDateFormat->count(), 10);
    QCOMPARE(w.fldDateFormat->itemText(6), QStringLiteral("dd-mmm-yy"));
}

// Two colour values are queued, so the third colour button gets no choice and counts as cancelled,
// which still records a third colour prompt. The test expects the first value to come out as
// clLime, (0, 255, 0), and the second as clNavy, (0, 0, 128). The options window uses the new
// colours for its own fields at once, while the ini stays byte for byte the same until OK closes
// the window.
void TestScrEdit::optionsColourAppliesToNextField()
{
    TestFolder folder;
    Program p(folder);
    TfmOptions &w = *p.main->fmOptions;
    const QByteArray before = folder.read(QStringLiteral("Kestrilo.ini"));
    p.prompts.colors << 0x0000FF00 << 0x00800000;
    p.modal(w, [&] {
        w.btnHighLightColor->click();
        QCOMPARE(p.main->lnHighColor, QStringLiteral("clLime"));
        QCOMPARE(FieldColours::background(w.edHighlightColor), QColor(0, 255, 0));
        w.btnNormalont->click();
        QCOMPARE(p.main->lnNormalFontColor, QStringLiteral("clNavy"));
        QCOMPARE(FieldColours::text(w.edNormalColor), QColor(0, 0, 128));
        w.btnNormalColor->click(); // cancelled: nothing changes
        QCOMPARE(p.main->lnNormalColor, QStringLiteral("clWindow"));
        w.fldName->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::background(w.fldName), QColor(0, 255, 0));
        w.fldGrid->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::text(w.fldName), QColor(0, 0, 128));
        QCOMPARE(folder.read(QStringLiteral("Kestrilo.ini")), before); // only closing writes
        w.BitBtn1->click();
    }, [&] { p.main->btnOptionsClick(); });
    QCOMPARE(p.prompts.texts(QStringLiteral("color")).size(), 3);
    const ProfileFile ini(folder.file(QStringLiteral("Kestrilo.ini")));
    QCOMPARE(ini.readString(QStringLiteral("LookFeel"), QStringLiteral("HighlightColor")), QStringLiteral("clLime"));
    QCOMPARE(ini.readString(QStringLiteral("LookFeel"), QStringLiteral("NormalFontColor")), QStringLiteral("clNavy"));
    // The editor takes it from the next field entered.
    p.inEditor([&] {
        p.editor().fldName->setFocus(Qt::TabFocusReason);
        QCOMPARE(FieldColours::background(p.editor().fldName), QColor(0, 255, 0));
    });
}

// With tbOptions closed, OK shows one error and the window stays open. Reopening the table lets
// the second OK close it. lnUserid already holds the new value, as the comment below explains.
void TestScrEdit::optionsFailedSaveStaysOpen()
{
    TestFolder folder;
    Program p(folder);
    TfmOptions &w = *p.main->fmOptions;
    bool stayed = false;
    p.modal(w, [&] {
        p.type(w.lnUserID, QStringLiteral("N0CALL"));
        p.main->tbOptions.close(); // the record can no longer be saved
        w.BitBtn1->click();
        stayed = w.isVisible();
        p.main->tbOptions.open();
        w.BitBtn1->click();
    }, [&] { p.main->btnOptionsClick(); });
    QVERIFY(stayed);
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
    // The settings and the held credentials were written before the failing save.
    QCOMPARE(p.main->lnUserid, QStringLiteral("N0CALL"));
    QVERIFY(!w.isVisible());
}

// Each row names the menu action, the list file it edits and the window caption expected.
void TestScrEdit::listEditor_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("caption");
    QTest::newRow("bands") << "BandTable1" << "band.txt" << "Updating Band.txt";
    QTest::newRow("modes") << "ModeTable1" << "mode.txt" << "Updating Mode.txt";
}

// The file uses CRLF and holds an empty line. The editor shows it joined by \n with no trailing
// line end ("A\nB\n\nC"). Two Returns and "D" save as "A\r\nB\r\n\r\nC\r\n\r\nD\r\n", every line
// ending in CRLF, the last one too.
void TestScrEdit::listEditor()
{
    QFETCH(QString, menu);
    QFETCH(QString, file);
    QFETCH(QString, caption);
    TestFolder folder;
    folder.write(file, "A\r\nB\r\n\r\nC\r\n");
    Program p(folder);
    TfmTextEdit &w = *p.main->fmTextEdit;
    QString text;
    p.modal(w, [&] {
        text = w.reText->toPlainText();
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.edFileName->text(), file);
        w.reText->moveCursor(QTextCursor::End);
        QTest::keyClick(w.reText, Qt::Key_Return);
        QTest::keyClick(w.reText, Qt::Key_Return);
        QTest::keyClicks(w.reText, QStringLiteral("D"));
        w.BitBtn1->click();
    }, [&] { p.main->findChild<QAction *>(menu)->trigger(); });
    QCOMPARE(text, QStringLiteral("A\nB\n\nC"));
    QCOMPARE(folder.read(file), QByteArray("A\r\nB\r\n\r\nC\r\n\r\nD\r\n"));
    // The main window reads the lists again when it is active again.
    p.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.main.get()));
    // Picks the editor's combo that matches the file; its items must follow the file, empty lines
    // included as empty entries.
    QComboBox *box = file == QLatin1String("band.txt") ? static_cast<QComboBox *>(p.editor().fldBand) : p.editor().fldMode;
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, QStringList({"A", "B", "", "C", "", "D"}));
    // Cancel writes nothing.
    p.modal(w, [&] {
        w.reText->clear();
        w.BitBtn2->click();
    }, [&] { p.main->findChild<QAction *>(menu)->trigger(); });
    QCOMPARE(folder.read(file), QByteArray("A\r\nB\r\n\r\nC\r\n\r\nD\r\n"));
}

// The test reads band.txt from the fresh folder, so that file exists from the start.
void TestScrEdit::listEditorFailedWriteKeepsText()
{
    TestFolder folder;
    Program p(folder);
    TfmTextEdit &w = *p.main->fmTextEdit;
    const QByteArray old = folder.read(QStringLiteral("band.txt"));
    bool stayed = false;
    QString kept;
    p.modal(w, [&] {
        w.reText->setPlainText(QStringLiteral("6M\n2M"));
        // Where the list was, a folder now stands in the way of the rename.
        QVERIFY(QFile::rename(folder.file(QStringLiteral("band.txt")), folder.file(QStringLiteral("band.old"))));
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("band.txt/x")));
        // The failed write keeps the window open with the typed text and one error, and band.old
        // keeps the old bytes. BitBtn2 then closes the window.
        w.BitBtn1->click();
        stayed = w.isVisible();
        kept = w.reText->toPlainText();
        w.BitBtn2->click();
    }, [&] { p.main->BandTable1Click(); });
    QVERIFY(stayed);
    QCOMPARE(kept, QStringLiteral("6M\n2M"));
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(folder.read(QStringLiteral("band.old")), old);
}

void TestScrEdit::listEditorMissingFile()
{
    TestFolder folder;
    Program p(folder);
    QFile::remove(folder.file(QStringLiteral("mode.txt")));
    // Clears what setup recorded, so only the error from the menu action is counted.
    p.prompts.clear();
    // Triggered without modal: the missing file gives one error and the window never opens.
    p.main->findChild<QAction *>(QStringLiteral("ModeTable1"))->trigger();
    QCOMPARE(p.prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(!p.main->fmTextEdit->isVisible());
}

// Skipped unless KESTRILO_SCREENSHOTS names a folder; saves images of the editor and the options
// window into it. Leaving the options window with BitBtn1 ends its modal loop.
void TestScrEdit::screenshot()
{
    const QString dir = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
    if (dir.isEmpty())
        QSKIP("set KESTRILO_SCREENSHOTS (a folder) to look at the windows");
    TestFolder folder;
    Program p(folder, "[QRZ]\r\nUserID=N0CALL\r\n");
    p.inEditor([&] { QVERIFY(p.editor().grab().save(dir + QStringLiteral("/edit.png"))); });
    p.modal(*p.main->fmOptions, [&] {
        QVERIFY(p.main->fmOptions->grab().save(dir + QStringLiteral("/options.png")));
        p.main->fmOptions->BitBtn1->click();
    }, [&] { p.main->btnOptionsClick(); });
}

// QTEST_MAIN supplies the main() that creates the application object and runs every slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestScrEdit)
#include "tst_scrEdit.moc"

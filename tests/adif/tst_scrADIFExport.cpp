/*
 * Drives the ADIF export window through the main window. A two-contact log is made current by the
 * ini file, export is started from its menu action, and the file named for a fixed export day is
 * read back. ScriptedPrompts records every dialog, so a test can assert that none or exactly one
 * error was shown. The second test blocks the output path with a folder so the write fails.
 */
#include "ScriptedPrompts.h"
#include "TestFolder.h"

#include "adif/ui/scrADIFExport.h"
#include "app/scrMain.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class TestScrADIFExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportsTheListedContactsToTheDaysFile();
    void failedWriteKeepsWindowAndOldFile();
};

void TestScrADIFExport::exportsTheListedContactsToTheDaysFile()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("K1ABC")}, {QStringLiteral("Qso_date"), QStringLiteral("2020-01-02")},
                                               {QStringLiteral("Time_on"), QStringLiteral("12:34:56")}},
                                              {{QStringLiteral("Call"), QStringLiteral("G4XYZ")}, {QStringLiteral("Qso_date"), QStringLiteral("2020-01-03")},
                                               {QStringLiteral("Time_on"), QStringLiteral("12:34")}}});
    // The ini names Home.db as the active log, so TfmMain opens it on start.
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    main.show();
    main.findChild<QAction *>(QStringLiteral("ExporttoADIF1"))->trigger();
    TfmADIFExport &w = *main.fmADIFExport;
    QVERIFY(w.isVisible() && !w.isModal());
    // The main list's search limits what is exported.
    main.DynFilterEdit1->setText(QStringLiteral("K1"));
    // A fixed day makes the file name predictable: 31 July 2015 gives ADIF_07-31-2015.adi.
    w.exportDay = QDate(2015, 7, 31);
    w.btnExport->click();
    QCOMPARE(prompts.shown.size(), 0);
    QVERIFY(!w.isVisible());
    const QByteArray file = folder.read(QStringLiteral("ADIF_07-31-2015.adi"));
    QVERIFY(file.startsWith("\r\nADIF Export from Kestrilo 1\r\n"));
    QVERIFY(file.contains("<CALL:5>K1ABC"));
    // The stored time 12:34:56 is written without colons, as 6 characters.
    QVERIFY(file.contains("<TIME_ON:6>123456"));
    QVERIFY(!file.contains("G4XYZ"));
    // The bar ends at 1 because only K1ABC passes the "K1" search.
    QCOMPARE(w.ProgressBar1->value(), 1);
}

void TestScrADIFExport::failedWriteKeepsWindowAndOldFile()
{
    TestFolder folder;
    folder.createLog(QStringLiteral("Home"), {{{QStringLiteral("Call"), QStringLiteral("K1ABC")}}});
    folder.write(QStringLiteral("Kestrilo.ini"), "[Settings]\r\nActive Log=Home.db\r\n");
    QDir::setCurrent(folder.path());
    ScriptedPrompts prompts;
    TfmMain main(prompts, folder.path());
    main.createWindows();
    TfmADIFExport &w = *main.fmADIFExport;
    w.exportDay = QDate(2015, 7, 31);
    // A folder where the file should go cannot be replaced by a file.
    QVERIFY(QDir().mkpath(folder.file(QStringLiteral("ADIF_07-31-2015.adi"))));
    w.show();
    w.btnExport->click();
    QCOMPARE(prompts.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(w.isVisible());
    // The blocking folder is still there, so the failed export removed nothing.
    QVERIFY(QFileInfo(folder.file(QStringLiteral("ADIF_07-31-2015.adi"))).isDir());
}

QTEST_MAIN(TestScrADIFExport)
#include "tst_scrADIFExport.moc"

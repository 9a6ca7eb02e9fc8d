/*
 * Checks that showing the file open or save dialog in a folder holding an open log leaves the
 * log's locks on Main.db and its -shm file in place. A zero-delay timer runs inside the dialog's
 * modal loop; it makes the dialog's QFileSystemModel list the folder and read each entry's icon
 * and type, as the dialog does for display, then closes the dialog. The test then checks the path
 * returned, the number of rows listed and both locks.
 */
#include "widgets/FileDialogs.h"

#include "../common/ContactLogFixture.h"
#include "../common/ProcessLocks.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace ContactLogFixture;


class TestFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingTheFolderKeepsTheOpenLogsLocks_data();
    void listingTheFolderKeepsTheOpenLogsLocks();
};

void TestFileDialogs::listingTheFolderKeepsTheOpenLogsLocks_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

// Another program closing the log takes its journal away when it finds no lock but its own.
void TestFileDialogs::listingTheFolderKeepsTheOpenLogsLocks()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    auto log = createLog(folder, QStringLiteral("Main"));
    addContact(*log, {{QStringLiteral("Call"), QStringLiteral("DL1ABC")}, {QStringLiteral("Qso_date"), QStringLiteral("2024-05-01")},
                      {QStringLiteral("Time_on"), QStringLiteral("12:00")}});
    const QString db = folder + QStringLiteral("Main.db");
    // Both locks must be held before any dialog is shown, or the checks at the end would prove
    // nothing.
    QVERIFY(holdsLock(db));
    QVERIFY(holdsLock(db + QStringLiteral("-shm")));

    int listed = 0;
    // chooseFileToSave and chooseFileToOpen block, so this queued call runs inside the dialog's
    // modal event loop.
    QTimer::singleShot(0, this, [&] {
        // If the active modal widget is not a QFileDialog, nothing is listed and the dialog is not
        // closed from here.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The listing, with every file's type and icon, as the dialog shows them.
        if (auto *model = dialog->findChild<QFileSystemModel *>()) {
            const QModelIndex parent = model->index(model->rootPath());
            if (model->canFetchMore(parent))
                model->fetchMore(parent);
            // Open lists the log; Save, filtering on PDF files, lists nothing but still looks.
            (void)QTest::qWaitFor([&] { return model->rowCount(parent) >= (save ? 0 : 1); }, 5000);
            // Extra time for the model's background listing to finish reading the files.
            QTest::qWait(300);
            for (int r = 0; r < model->rowCount(parent); ++r) {
                (void)model->data(model->index(r, 0, parent), Qt::DecorationRole);
                (void)model->data(model->index(r, 2, parent), Qt::DisplayRole);
                ++listed;
            }
            QTest::qWait(200);
        }
        // Save offers the given name, and taking it gives its full path.
        if (save)
            QMetaObject::invokeMethod(dialog, "accept");
        else
            dialog->reject();
    });
    // Accepting the save dialog returns the offered x.pdf as a full path; rejecting the open
    // dialog returns an empty string.
    const QString chosen = save ? chooseFileToSave(nullptr, QStringLiteral("Save PDF"), folder + QStringLiteral("x.pdf"),
                                                   QStringLiteral("PDF files (*.pdf)"))
                                : chooseFileToOpen(nullptr, QStringLiteral("Open"), folder,
                                                   QStringLiteral("Logbook Files (*.db)"));
    QCOMPARE(chosen, save ? folder + QStringLiteral("x.pdf") : QString());
    QCOMPARE(listed, save ? 0 : 1);
    // The locks must survive the dialog, so another program closing the log still finds this one's
    // lock.
    QVERIFY2(holdsLock(db), "the log's file lock was dropped");
    QVERIFY2(holdsLock(db + QStringLiteral("-shm")), "the log's shared-memory lock was dropped");
}

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"

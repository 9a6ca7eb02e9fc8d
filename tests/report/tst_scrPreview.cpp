#include "report/DefaultTemplates.h"
#include "report/ui/scrPreview.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// The real preview window, driven offscreen: it opens modal and maximised, shows the
// run's pages and offers "Save PDF"; the call returns when it is closed.
class TestScrPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewShowsTheRun()
    {
        const ReportTemplate t = DefaultTemplates::all().at(1); // four cards to a sheet
        RecordList records;
        for (const char *call : {"DL1ABC", "G4XYZ", "JA1AA", "K1ABC", "VK2AB", "W1AW"}) {
            Record r;
            r.set(QStringLiteral("Call"), QString::fromLatin1(call));
            records.append(r);
        }
        int pages = -1;
        bool modal = false, maximised = false, saveOffered = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            modal = dialog->isModal();
            maximised = dialog->windowState() & Qt::WindowMaximized;
            const QPrintPreviewWidget *widget = dialog->findChild<QPrintPreviewWidget *>();
            QVERIFY(widget);
            pages = widget->pageCount();
            // KESTRILO_SCREENSHOTS=folder: a picture of the window to look at.
            const QString shots = qEnvironmentVariable("KESTRILO_SCREENSHOTS");
            if (!shots.isEmpty()) {
                dialog->resize(1200, 800);
                QTest::qWait(200);
                dialog->grab().save(shots + QStringLiteral("/preview.png"));
            }
            for (const QToolBar *bar : dialog->findChildren<QToolBar *>())
                for (const QAction *a : bar->actions())
                    saveOffered = saveOffered || a->text() == QLatin1String("Save PDF");
            dialog->close();
        });
        showPreview(nullptr, ReportPreview{t, records, Record(), 3});
        QVERIFY(modal);
        QVERIFY(maximised);
        QVERIFY(saveOffered);
        QCOMPARE(pages, 2); // frames 3 and 4 of the first sheet, then four on the second
    }
};

QTEST_MAIN(TestScrPreview)
#include "tst_scrPreview.moc"

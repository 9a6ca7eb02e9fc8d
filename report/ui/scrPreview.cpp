/*
 * Shows a run's pages in a modal Qt print preview, drawn by one ReportRenderer built from the
 * preview's report, records, options and start position. The dialog repaints through
 * paintRequested, and an added toolbar action writes the same renderer's pages to a PDF.
 */
#include "report/ui/scrPreview.h"

#include "report/Renderer.h"
#include "widgets/FileDialogs.h"

#include <QAction>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

void showPreview(QWidget *parent, const ReportPreview &preview)
{
    const ReportRenderer renderer(preview.report, preview.records, preview.options, preview.startAt);
    QPrinter printer(QPrinter::HighResolution);
    // The stock's page is the whole sheet: frames are placed from its edge.
    printer.setFullPage(true);
    printer.setDocName(preview.report.name);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ppPrintPreview"));
    dialog.setWindowTitle(preview.report.name);
    // The renderer is captured by reference. It is declared before the dialog, so it outlives
    // every repaint.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&renderer](QPrinter *p) { renderer.render(*p); });
    // Save PDF is added to the first toolbar found inside the dialog; without one, the preview
    // offers no such action.
    if (QToolBar *bar = dialog.findChild<QToolBar *>()) {
        QAction *save = bar->addAction(QStringLiteral("Save PDF"));
        save->setObjectName(QStringLiteral("actSavePdf"));
        QObject::connect(save, &QAction::triggered, &dialog, [&] {
            const QString file = chooseFileToSave(&dialog, QStringLiteral("Save PDF"),
                                                              preview.report.name + QStringLiteral(".pdf"),
                                                              QStringLiteral("PDF files (*.pdf)"));
            // An empty name means the user cancelled the file dialog.
            if (file.isEmpty())
                return;
            QString error;
            if (!renderer.renderPdf(file, &error))
                QMessageBox::warning(&dialog, QStringLiteral("Kestrilo"), error);
        });
    }
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

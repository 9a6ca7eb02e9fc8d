/*
 * Implements Prompts with Qt's own dialogs: message boxes that share one window title, an
 * OK/Cancel box whose default button the caller picks, the program's file-open helper, Qt's colour
 * dialog and the report preview.
 */
#include "app/DialogPrompts.h"

#include "report/ui/scrPreview.h"
#include "widgets/FileDialogs.h"

#include <QColorDialog>
#include <QMessageBox>

namespace {
const QString title = QStringLiteral("Kestrilo");
}

void DialogPrompts::showError(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

void DialogPrompts::warning(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

void DialogPrompts::information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

bool DialogPrompts::question(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool DialogPrompts::confirm(QWidget *parent, const QString &caption, const QString &text, bool cancelByDefault)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(cancelByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

QString DialogPrompts::openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter)
{
    return chooseFileToOpen(parent, caption, folder, filter);
}

bool DialogPrompts::chooseColor(QWidget *parent, quint32 &color)
{
    // The colour is held as 0x00BBGGRR, red in the low byte; for example 0x00336699 gives red
    // 0x99, green 0x66 and blue 0x33.
    const QColor initial(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(initial, parent);
    // An invalid colour means the dialog was cancelled, and color is left as it was passed in.
    if (!chosen.isValid())
        return false;
    color = quint32(chosen.red()) | (quint32(chosen.green()) << 8) | (quint32(chosen.blue()) << 16);
    return true;
}

void DialogPrompts::previewReport(QWidget *parent, const ReportPreview &preview)
{
    showPreview(parent, preview);
}

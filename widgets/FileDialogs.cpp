/*
 * Opens Qt's own, non-native file dialog with an icon provider that works from file names. Icons
 * and type texts come from a MIME lookup by extension only. choose asks for an existing file when
 * opening and allows any name when saving. It returns the first selected path, or an empty string
 * when the dialog is cancelled.
 */
#include "widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>

namespace {

class NameOnlyIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(Folder);
        // The theme icon named by the MIME type is used; when there is none, the generic file icon
        // is used.
        const QIcon themed = QIcon::fromTheme(mimeType(info).iconName());
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::type(info);
        const QMimeType mime = mimeType(info);
        // A default type means the extension is not known, so a file "x.abc" is listed as "abc
        // File".
        return mime.isDefault() ? info.suffix() + QLatin1String(" File") : mime.comment();
    }

private:
    static QMimeType mimeType(const QFileInfo &info)
    {
        // MatchExtension decides the type from the file name, never from the file's content.
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

QString choose(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
               QFileDialog::AcceptMode mode)
{
    // The provider is declared before the dialog, so it is destroyed after it and lives as long as
    // the dialog uses it.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, caption, path, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // A desktop's own dialog would run in this process with its own file type guessing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    // An accepted dialog with no selection also yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)
{
    return choose(parent, caption, folder, filter, QFileDialog::AcceptOpen);
}

QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &file, const QString &filter)
{
    return choose(parent, caption, file, filter, QFileDialog::AcceptSave);
}

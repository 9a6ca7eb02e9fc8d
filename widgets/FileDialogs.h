#pragma once

#include <QString>

class QWidget;

// File selection for the program's windows. The dialogs never open a listed file to guess
// its type (from its content): closing such a descriptor on a log this program has open
// would drop the store's locks on it, and another program could then take the log's
// journal away under it. Types and icons come from the file name alone.
QString chooseFileToOpen(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QString chooseFileToSave(QWidget *parent, const QString &caption, const QString &file, const QString &filter);

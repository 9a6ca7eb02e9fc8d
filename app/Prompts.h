#pragma once

#include <QString>
#include <QStringList>

class QWidget;
struct ReportPreview;

// Every message box, question, file choice, colour choice and report preview goes through here: the
// program installs the real dialogs, tests install a scripted stand-in that records each
// text shown and answers from a script.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // The general error reporting: an error no code caught.
    virtual void showError(QWidget *parent, const QString &text) = 0;
    // A message box with a warning icon and an OK button.
    virtual void warning(QWidget *parent, const QString &text) = 0;
    // A message box with an information icon and an OK button.
    virtual void information(QWidget *parent, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(QWidget *parent, const QString &text) = 0;
    // A question with the buttons OK and Cancel under the caption; true for OK. With
    // cancelByDefault, Enter answers Cancel.
    virtual bool confirm(QWidget *parent, const QString &caption, const QString &text, bool cancelByDefault) = 0;
    // A file to open; empty when cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    // A colour chosen starting from the given one (0x00BBGGRR); false when cancelled.
    virtual bool chooseColor(QWidget *parent, quint32 &color) = 0;
    // The preview of a run, modal and maximised, from which the user prints or saves a
    // PDF; returns when it is closed.
    virtual void previewReport(QWidget *parent, const ReportPreview &preview) = 0;
};

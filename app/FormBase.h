#pragma once

#include "app/ErrorReporting.h"
#include "storage/ProgramFolder.h"

#include <QDialog>

class Prompts;
class TfmMain;
struct ProgramTables;
struct SharedSettings;

// A new child widget with its object name, by which tests and the layout code find it.
template<typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// A window of the program: created once at start, shown and hidden, never created
// again; it works on the program's tables and shared settings.
class TfmForm : public QDialog
{
    Q_OBJECT

public:
    TfmForm(TfmMain &main, const QString &caption, QWidget *parent = nullptr);

    Prompts &prompts() { return m_prompts; }
    ProgramTables &tables() { return m_tables; }
    SharedSettings &settings() { return m_settings; }
    const ProgramFolder &programFolder() const { return m_folder; }
    // The main window, to open another window from here.
    TfmMain &fmMain() { return m_main; }

    // Runs a handler body under the general error reporting.
    template<typename F>
    bool guard(F &&body)
    {
        return guarded(m_prompts, this, std::forward<F>(body));
    }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Each time the window is shown: it takes what it shows from the shared settings here.
    virtual void FormShow() {}
    // Each time the window becomes the active window.
    virtual void FormActivate() {}

private:
    TfmMain &m_main;
    Prompts &m_prompts;
    ProgramTables &m_tables;
    SharedSettings &m_settings;
    ProgramFolder m_folder;
};

#pragma once

#include <QDialog>

class TfmMain;

// A window of the program: created once at start, shown and hidden, never created
// again; it works on the main window's tables and shared settings.
class TfmForm : public QDialog
{
    Q_OBJECT

public:
    TfmForm(TfmMain &main, const QString &caption, QWidget *parent = nullptr);

    TfmMain &fmMain() { return m_main; }

    // Runs a handler body under the general error reporting.
    template<typename F>
    bool guard(F &&body);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Each time the window becomes the active window.
    virtual void FormActivate() {}

private:
    TfmMain &m_main;
};

#include "app/scrMain.h"

template<typename F>
bool TfmForm::guard(F &&body)
{
    return guarded(m_main.prompts(), this, std::forward<F>(body));
}

#pragma once

#include <QObject>
#include <QSet>

class TfmMain;
class QWidget;

// Colours the input fields of a window as the keyboard focus enters and leaves them,
// from the main window's colour settings, read afresh at every change of focus so a
// colour chosen in the Options window applies from the next field entered.
class FocusColouring : public QObject
{
    Q_OBJECT

public:
    FocusColouring(TfmMain &main, QObject *parent);

    void add(QWidget *field);
    // Leaving this field gives the desktop's window colour and black text instead.
    void addWithPlainExit(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void entered(QWidget *field);
    void left(QWidget *field);

    TfmMain &m_main;
    QSet<QObject *> m_plainExit;
    QSet<QObject *> m_entered; // the field that has the focus, while it has it
};

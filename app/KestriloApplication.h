#pragma once

#include <QApplication>

class Prompts;

// The application object: the last-resort guard of the general error reporting, so
// that nothing a handler raises goes through Qt.
class KestriloApplication : public QApplication
{
    Q_OBJECT

public:
    KestriloApplication(int &argc, char **argv);
    void setPrompts(Prompts *prompts) { m_prompts = prompts; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    Prompts *m_prompts = nullptr;
};

// The program entry: splash, the fourteen windows in their order, the message loop.
int runKestrilo(KestriloApplication &app, Prompts &prompts, const QString &programFolder);

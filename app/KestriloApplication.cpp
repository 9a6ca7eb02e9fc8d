/*
 * Names the application and sets its version, and sends every event delivery through the general
 * error reporting once prompts are set. It also runs the start-up sequence: splash, main window,
 * its windows, then the event loop.
 */
#include "app/KestriloApplication.h"

#include "KestriloVersion.h"
#include "app/ErrorReporting.h"
#include "app/scrAbout.h"
#include "app/scrMain.h"

KestriloApplication::KestriloApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kestrilo"));
    setApplicationVersion(QString::fromLatin1(KestriloVersion));
}

bool KestriloApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    const bool completed = m_prompts ? guarded(*m_prompts, nullptr, [&] { handled = QApplication::notify(receiver, event); })
                                     : (handled = QApplication::notify(receiver, event), true);
    // An event whose handler threw counts as unhandled, since handled is never set and completed
    // is false.
    return completed && handled;
}

int runKestrilo(KestriloApplication &app, Prompts &prompts, const QString &programFolder)
{
    app.setPrompts(&prompts);
    auto *splash = new TfmSplashScreen;
    splash->show();
    app.processEvents();

    TfmMain main(prompts, programFolder);
    splash->hide(); // gone as soon as the main window exists
    main.createWindows();
    delete splash;
    main.show();
    return app.exec();
}

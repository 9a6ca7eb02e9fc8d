#include "app/DialogPrompts.h"
#include "app/KestriloApplication.h"

#include <QDir>

int main(int argc, char **argv)
{
    KestriloApplication app(argc, argv);
    // The program folder is the executable's folder; some files are opened by bare name.
    const QString folder = QCoreApplication::applicationDirPath();
    QDir::setCurrent(folder);
    DialogPrompts prompts;
    return runKestrilo(app, prompts, folder);
}

#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/linux/AutoRunEntryXdg.h"

#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

// No single-instance lock: a second copy of the program starts and runs exactly like the first.
int main(int argc, char** argv)
{
    // Reading the screen and the window under the pointer needs X11; under Wayland the program
    // runs through XWayland and sees the X11 clients.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            std::fprintf(stderr, "Voxmira needs an X11 desktop, and no display is available (DISPLAY is not set).\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The window titles are exactly the program's own texts: no display name is set, so the
    // toolkit appends nothing to them.
    QCoreApplication::setApplicationName(QStringLiteral("Voxmira"));
    voxmira::VoxmiraApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/voxmira.svg")));

    voxmira::AutoRunEntryXdg autoRun(voxmira::AutoRunEntryXdg::defaultAutostartDir());
    voxmira::AppFormEnvironment env;
    // applicationFilePath() resolves the real executable, whatever the working folder or a link.
    env.executablePath = QCoreApplication::applicationFilePath();
    env.executableDir = QCoreApplication::applicationDirPath();
    env.userConfigDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    env.autoRun = &autoRun;

    voxmira::TAppForm form(env);
    form.show();
    return app.exec();
}

// The composition root: the one place that chooses the platform's backends and hands them to
// the windows through AppFormEnvironment.
#include "app/AppForm.h"
#include "app/ErrorReporter.h"
#include "app/VoxmiraApplication.h"
#include "app/core/VersionData.h"
#include "app/linux/AutoRunEntryXdg.h"
#include "language/linux/UiLanguageLinux.h"
#include "magnifier/PointerOncePerWake.h"
#include "magnifier/linux/ScreenGrabberX11.h"
#include "speech/SpeechVoiceComposite.h"
#include "speech/linux/Administrator.h"
#include "speech/linux/PointerMotionX11.h"
#include "speech/linux/PointerTextSourceAtspi.h"
#include "speech/linux/SpeechVoiceEspeak.h"
#include "speech/linux/SpeechVoiceSpeechd.h"
#include "web/linux/NoticeWindowX11.h"
#include "web/linux/PostFormCurl.h"
#include "web/linux/SystemDescriptionLinux.h"
#include "web/linux/UpdateStoreIni.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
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
    // Toolkits decide at their own start whether to show their controls to the accessibility
    // bus: switched on first, so that programs started from now on can be read.
    voxmira::enableAccessibility();
    voxmira::prepareAccessibilityClient();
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
    env.uiLanguageId = voxmira::userDefaultUiLanguage();
    // --- speech ---
    // The built-in espeak-ng voices are there at once, with the voice for the user's language
    // first; speech-dispatcher's voices follow when its service has answered, on a worker.
    voxmira::SpeechVoiceEspeak espeak(QLocale::system().name().toStdString());
    voxmira::SpeechVoiceSpeechd speechd;
    voxmira::SpeechVoiceComposite speech({&espeak, &speechd});
    speechd.start();
    env.speech = &speech;
    env.isAdministrator = [] { return voxmira::isAdministrator(); };
    // --- magnifier ---
    // Without the screen the program still reads aloud; the magnifier then shows nothing.
    std::unique_ptr<voxmira::ScreenGrabberX11> screenGrabber;
    std::unique_ptr<voxmira::PointerOncePerWake> sharedPointer;
    try {
        screenGrabber = std::make_unique<voxmira::ScreenGrabberX11>();
        sharedPointer = std::make_unique<voxmira::PointerOncePerWake>(*screenGrabber);
        env.screenGrabber = sharedPointer.get();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Voxmira: the magnifier is unavailable: %s\n", e.what());
    }
    // The magnified view draws straight onto a window of its own: enlarged by the server where it
    // has X Render, else from memory it shares with us; without either, through the toolkit.
    // VOXMIRA_ZOOM_DRAWING=render, =shared-memory or =toolkit chooses.
    const QByteArray drawing = qgetenv("VOXMIRA_ZOOM_DRAWING");
    if (!drawing.isEmpty() && drawing != "render" && drawing != "toolkit" && drawing != "shared-memory")
        std::fprintf(stderr, "Voxmira: VOXMIRA_ZOOM_DRAWING=%s is none of \"render\", \"shared-memory\" and \"toolkit\"; "
                             "the magnifier chooses itself\n", drawing.constData());
    if (screenGrabber && drawing != "toolkit" && QGuiApplication::platformName() == QStringLiteral("xcb")) {
        // Only the view gets a native window; the widgets beside it stay the toolkit's.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        const auto how = drawing == "shared-memory" ? voxmira::ScreenGrabberX11::Drawing::SharedMemory
                                                    : voxmira::ScreenGrabberX11::Drawing::ServerEnlarges;
        env.zoomSurface = [grabber = screenGrabber.get(), how](std::uintptr_t window) {
            return grabber->surfaceFor(window, how);
        };
    }
    // The reading loop's ticks share the magnifier's reading of the pointer.
    voxmira::PointerTextSourceAtspi::PhysicalPointer pointer;
    if (sharedPointer) {
        pointer = [&sharedPointer]() -> std::optional<voxmira::ScreenPoint> {
            if (const std::optional<voxmira::ZoomPoint> p = sharedPointer->pointerPosition())
                return voxmira::ScreenPoint{p->x, p->y};
            return std::nullopt;
        };
    }
    voxmira::PointerTextSourceAtspi pointerText(pointer);
    env.pointerText = &pointerText;
    // The server's word that the pointer moved lets the loop read it the moment it rests.
    voxmira::PointerMotionX11 pointerMotion;
    if (pointerMotion.available())
        env.pointerMotion = &pointerMotion;
    // --- web ---
    // The HTTP library is set up once, before any thread uses it, and never torn down: the
    // update checker's thread may still be waiting on the network when the program ends.
    env.web.http = std::make_shared<voxmira::FormPosterCurl>();
    try {
        env.web.http->prepare();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Voxmira: the update check is unavailable: %s\n", e.what());
    }
    // The update store belongs to the user, not to a portable copy: always under the user's
    // configuration folder.
    const voxmira::TEXEVersionData version = voxmira::ReadVersionData();
    env.web.updateStore = std::make_shared<voxmira::UpdateStoreIni>(voxmira::UpdateStoreIni::defaultFile(
        env.userConfigDir.toStdString(), version.CompanyName, version.ProductName));
    env.web.osDescription = voxmira::osDescriptionLinux();
    env.web.formatsLocale = voxmira::userFormatsLocaleLinux();
    env.web.keepOffTaskbar = voxmira::keepOffTaskbar;

    voxmira::TAppForm form(env);
    form.show();
    return app.exec();
}

#pragma once
#include "app/AutoRunEntry.h"
#include "app/core/Placement.h"
#include "app/core/SettingsFile.h"
#include "language/Language.h"
#include "speech/core/ReadingPipeline.h"
#include "web/WebPlatform.h"
#include "magnifier/ZoomSurface.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QSlider;
class QStatusBar;
class QTimer;
class QUrl;
class QWidget;

namespace voxmira {

class RegistryHive;
class PointerTextSource;
class PointerMotion;
class SpeechVoice;
class ScreenGrabber;
// The stand-ins of the services, one each for the whole run.
AutoRunEntry& noAutoRunEntry();
SpeechVoice& noSpeechVoice();
RegistryHive& noRegistryHive();
PointerTextSource& noPointerText();
PointerMotion& noPointerMotion();
ScreenGrabber& noScreenGrabber();
class ZoomView;
struct UpdateCheckSetup;
struct UpdateCheckShared;
struct FeedbackSetup;
class TNewVer;

// What the main window needs from its surroundings. main.cpp builds the platform's backends
// and puts them here; tests give their own. Every service starts as a stand-in that does
// nothing, so a service the platform lacks is simply not set.
struct AppFormEnvironment {
    QString executableDir;            // folder of the real executable
    QString executablePath;           // the executable itself
    QString userConfigDir;            // the user's configuration folder
    AutoRunEntry* autoRun = &noAutoRunEntry();
    QSize primaryScreenSize;          // physical pixels; empty: ask the primary screen
    // --- speech ---
    SpeechVoice* speech = &noSpeechVoice();                // the speech engine
    RegistryHive* voiceRegistry = &noRegistryHive();       // the system's voice token store
    std::function<bool()> isAdministrator = [] { return false; };  // the process's rights
    PointerTextSource* pointerText = &noPointerText();     // the pointer and the text under it
    PointerMotion* pointerMotion = &noPointerMotion();     // news of the pointer's motion
    // --- magnifier ---
    ScreenGrabber* screenGrabber = &noScreenGrabber();     // the screen
    ZoomSurfaceFactory zoomSurface;  // the view's own window drawn on directly; empty: the toolkit paints
    // --- language and options ---
    std::uint16_t uiLanguageId = EnglishUiLanguageId;      // the user's interface language
    // Starts a new copy of the program, detached; false when it could not be started.
    // Empty: QProcess::startDetached.
    std::function<bool(const QString& program)> startDetached;
    // --- web ---
    WebPlatform web;  // HTTP client, update store, system description, task bar hint
    // Changes the update check before it starts: tests give the site, the trusted certificate,
    // short time-outs, the clock and the store. Empty: the program's own check.
    std::function<void(UpdateCheckSetup&)> adjustUpdateCheck;
    // Opens an address in the user's browser (the update notice's link). Empty: QDesktopServices.
    std::function<void(const QUrl& url)> openUrl;
    // Changes where the feedback window sends before it opens: tests give the site, the trusted
    // certificate and short time-outs. Empty: the maker's site.
    std::function<void(FeedbackSetup&)> adjustFeedback;
};

// The main window: it reads aloud the text under the pointer (AppFormReading.cpp), shows the
// screen round the pointer magnified (AppFormMagnifier.cpp), holds the settings, and opens the
// other windows from its menus. Its handlers keep the names of the system's documentation.
class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TAppForm(const AppFormEnvironment& env, QWidget* parent = nullptr);
    ~TAppForm() override;

    SettingsFile* settingsFile() const { return m_settings.get(); }
    bool placementSaveEnabled() const { return m_placementSaveEnabled; }
    // Whole window, frame included, in physical pixels.
    OuterRect outerRect() const;

    void Exit1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Each subsystem's handlers live in AppForm<Subsystem>.cpp. Its wire function connects them
    // before start-up runs, so that start-up's changes of the controls run the handlers too.
    void wireSpeech();
    void wireMagnifier();
    void wireOptions();
    void wireWeb();
    // --- speech ---
    void wireReading();
    void TimerDetectTextTimer();
    std::optional<std::u16string> ReadWindowText(QPoint screenPoint);  // nothing: no window there
    void Konus(const ReadingUtterance& utterance);  // speaks one utterance of the reading loop
    void TrackBar1Change();
    void exttoSpeech1Click(bool checked);  // Options > Text to Speech
    ReadingPipeline m_reading;  // the reading rule, holding LastSpokenText
    void TimerVoicesTimer();
    void cbVoicesChange(int index);
    void appendLateVoices();
    void selectSavedVoice(int from);
    // Copies the system's newer ("OneCore") voice tokens to where the speech engine lists them.
    void SpeechOneCoreKopyala();
    bool isAdministrator() const;
    // Speaks marked-up text with the voice at a position of the collection, as each utterance
    // does: release, list, take the token there, choose it, speak without waiting. Throws when
    // the position lies outside the collection or the engine fails.
    void speakWithVoiceAt(int position, const QString& xml);
    SpeechVoice* SpVoice1 = nullptr;  // the speech component, lives for the run
    bool m_voicesListed = false;      // the list was filled completely
    bool m_voicePicked = false;       // the user picked a voice in this run
    // --- magnifier ---
    void TimerZoomTimer();
    void Zoom1Click();
    void tbZoomFactorChange();
    void chkCrosshairClick();
    // --- language and options ---
    void StartMinimized1Click();
    void AutoRunatStartup1Click();
    void ResettoDefaults1Click();
    void Help2Click();
    // --- web ---
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    void SendFeedback1Click();
    bool CheckStarted = false;                         // the update check was started in this run
    std::shared_ptr<UpdateCheckShared> m_updateCheck;  // shared with the checker thread
    TNewVer* NewVer = nullptr;                         // the update notice once shown; deleted with the window
    // --- about ---
    void wireAbout();
    void About1Click();

    void buildLayout();
    void buildMenu();
    void createTimers();
    void FormCreate();
    void restorePlacement();
    void FormResize();
    void applyFrameMargins();
    double pixelRatio() const;
    QSize primaryScreenPhysical() const;
    QSize designOuterSizePhysical() const;
    void resizeOuterPhysical(QSize outer);

    AppFormEnvironment m_env;
    std::unique_ptr<SettingsFile> m_settings;
    bool m_placementSaveEnabled = false;
    bool m_shown = false;
    // The frame's size is known only once the window manager has framed the window: the outer
    // size restored before that is applied again then, and the resize it causes is not a change.
    std::optional<QSize> m_pendingOuterSize;
    std::optional<QSize> m_expectedFrameSize;
    QMargins m_frameMargins;

    // Layout; object names are the controls' layout names.
    QWidget* Panel1 = nullptr;
    ZoomView* zoomImage = nullptr;
    QWidget* pnlMain = nullptr;
    QGroupBox* gbTTS = nullptr;
    QComboBox* cbVoices = nullptr;
    QSlider* TrackBar1 = nullptr;
    QGroupBox* gbZoom = nullptr;
    QSlider* tbZoomFactor = nullptr;
    QCheckBox* chkCrosshair = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    QAction* Exit1 = nullptr;
    QAction* exttoSpeech1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* AutoRunatStartup1 = nullptr;
    QAction* StartMinimized1 = nullptr;
    QAction* ResettoDefaults1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* UpdateNotifications1 = nullptr;
    QAction* SendFeedback1 = nullptr;
    QAction* About1 = nullptr;

    QTimer* TimerChecker = nullptr;
    QTimer* TimerDetectText = nullptr;
    // Runs the reading tick once the pointer has been still for a moment after moving.
    QTimer* m_pointerRest = nullptr;
    QTimer* TimerVoices = nullptr;
    QTimer* TimerZoom = nullptr;
};

} // namespace voxmira

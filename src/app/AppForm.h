#pragma once
#include "app/AutoRunEntry.h"
#include "app/core/Placement.h"
#include "app/core/SettingsFile.h"

#include <QMainWindow>
#include <QPointer>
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
class QWidget;

namespace voxmira {

// What the main window needs from its surroundings; tests give their own.
struct AppFormEnvironment {
    QString executableDir;            // folder of the real executable
    QString executablePath;           // the executable itself
    QString userConfigDir;            // the user's configuration folder
    AutoRunEntry* autoRun = nullptr;  // required
    QSize primaryScreenSize;          // physical pixels; empty: ask the primary screen
    // --- speech ---
    // --- magnifier ---
    // --- language and options ---
    // --- web ---
};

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
    // --- magnifier ---
    // --- language and options ---
    // --- web ---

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
    QLabel* zoomImage = nullptr;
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
    QTimer* TimerVoices = nullptr;
    QTimer* TimerZoom = nullptr;
};

} // namespace voxmira

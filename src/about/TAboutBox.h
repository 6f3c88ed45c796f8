#pragma once
// The About window: product name and version, the application icon and the maker's logo on a
// black panel, the site link, OK and an Info menu, over a rain of falling characters drawn every
// 50 ms. Modal; it deletes itself when closed.
#include "ui/WindowLook.h"
#include "about/RainSurface.h"
#include "about/core/PopupReopenGuard.h"
#include "about/core/RainModel.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMouseEvent;
class QPushButton;
class QTimer;

namespace voxmira {

struct AboutBoxSetup {
    QString productName;
    QString versionText;    // "major.minor"
    QString makerSite;      // host, optionally with ":port"
    QString executableDir;  // where license.txt lies
    // Opens an address in the browser, or a local file (as a file: address) in the user's
    // viewer for it. Empty: QDesktopServices.
    std::function<void(const QUrl& url)> openUrl;
    // Milliseconds of a monotonic clock, wrapping. Empty: the system's.
    std::function<quint32()> tickCount;
    RainRandom random;  // empty: seeded from the system
};

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(AboutBoxSetup setup, QWidget* parent = nullptr);
    ~TAboutBox() override;

    // The handlers, public so that tests and benchmarks can drive them without waiting.
    void tmTimerTimer();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void HighDPIImageYukle();

    const RainModel& rain() const { return *m_rain; }
    const QImage& rainSurface() const { return outCanvas.image(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildLayout();
    void FormCreate();
    void FormResize();
    void FormAfterMonitorDpiChanged();
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp(QMouseEvent* event);
    void StartRain();
    void ResetRain();
    void RainTick();
    void DrawDropStep(const RainDrop& drop, char16_t c);
    void PopupUnderButton(QAbstractButton* button, QMenu* menu);
    void openAddress(const QUrl& url);
    quint32 tickCount() const;

    AboutBoxSetup m_setup;
    std::unique_ptr<RainModel> m_rain;  // a 5000-drop table: kept off the stack
    RainSurface outCanvas;
    PopupReopenGuard m_popupGuard;
    bool m_created = false;
    bool m_outerSizeTaken = false;  // the grid follows the framed window's outer size
    void takeOuterSize();

    int bitmapWidth = 0;
    int bitmapHeight = 0;
    WindowDrag m_drag{this};

    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Label5 = nullptr;
    QTimer* tmTimer = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Credits1 = nullptr;
    QAction* Howtouninstall1 = nullptr;
    QAction* LicensePrivacyPolicy1 = nullptr;
};

} // namespace voxmira

#pragma once
// The update notice: a small frameless window at the top right of the screen that offers the
// new version's download, never takes the keyboard focus, has no task-bar entry and closes by
// itself after about 11 seconds. Created at most once per run; closing only hides it.
#include "ui/WindowLook.h"
#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QMouseEvent;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace voxmira {

class TNewVer : public QWidget {
    Q_OBJECT
public:
    // Opens an address in the user's browser.
    using UrlOpener = std::function<void(const QUrl& url)>;
    // Asks the window system to leave a window out of the task bar and the pager.
    using TaskbarHint = std::function<void(QWidget* window)>;

    // The notice for NewVersion, downloadable from DownloadURL (may be empty); makerSite gives
    // the fallback page. It shows itself 1 ms later. opener empty: QDesktopServices;
    // keepOffTaskbar empty: no hint.
    TNewVer(const QString& NewVersion, const QString& DownloadURL, const QString& ProductName,
            const QString& makerSite, UrlOpener opener = {}, TaskbarHint keepOffTaskbar = {});
    ~TNewVer() override;

    // The handlers, public so that tests can drive them without waiting.
    void TimerStartTimer();
    void TimerCloseTimer();
    void TimerLinkTimer();
    void Label2Click();
    void Button1Click();

    // The address the link opens: DownloadURL when it is a web address, else the maker's home page.
    QString linkAddress() const;
    qint64 closeCountdown() const { return CloseCountdown; }
    bool isAnimating() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormMouseDown(QMouseEvent* event);
    void FormMouseMove(QMouseEvent* event);
    void FormMouseUp(QMouseEvent* event);
    void animate(bool in);
    void applyRevealMask(const QRect& rect);

    QString m_newVersion;
    QString m_downloadUrl;
    QString m_productName;
    QString m_makerSite;
    UrlOpener m_opener;
    TaskbarHint m_keepOffTaskbar;

    qint64 CloseCountdown = 11;
    WindowDrag m_drag{this};
    bool m_revealing = true;  // the running animation grows the notice (else shrinks it)

    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr;
    QWidget* m_middle = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QWidget* m_rightStrip = nullptr;
    QToolButton* Button1 = nullptr;
    QTimer* TimerStart = nullptr;
    QTimer* TimerClose = nullptr;
    QTimer* TimerLink = nullptr;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace voxmira

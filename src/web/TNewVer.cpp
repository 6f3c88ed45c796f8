/*
 * Puts up a borderless notice that grows from its centre, offers a download link and goes away
 * again. The constructor builds the widgets, lets FormCreate() fill and place them, then starts
 * three timers: one reveals the window, one counts down to its end, one recolours the link under
 * the pointer. Reveal and shrink both run through animate(), which changes the window's mask and
 * not its size. The link, the close button and the finished shrink all end in close(), so
 * closeEvent() is the one place that stops timers, animation and drag. Mouse input arrives through
 * eventFilter(), which separates link clicks from dragging.
 */
#include "web/TNewVer.h"

#include "ui/WindowLook.h"

#include "language/Language.h"
#include "web/core/ServiceAddress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace voxmira {

namespace {

constexpr int ClientWidth = 320;
// Exactly fits the picture column: a 60 pixel label, 3 pixels of margin above and below, and the
// panel's 1 pixel frame twice, 60 + 6 + 2 = 68.
constexpr int ClientHeight = 68;
constexpr int EdgeDistance = 5;
constexpr int AnimationMs = 100;

// The picture of the close button: a plain cross.
QIcon closeIcon()
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the cross is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QApplication::palette().color(QPalette::WindowText), 2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
    return QIcon(pixmap);
}

} // namespace

// The order matters: the event filter, FormCreate() and the animation's handlers use the widgets,
// so these are created first. The timers can fire only once the event loop runs again, after
// construction.
TNewVer::TNewVer(const QString& NewVersion, const QString& DownloadURL, const QString& ProductName,
                 const QString& makerSite, UrlOpener opener, TaskbarHint keepOffTaskbar)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_newVersion(NewVersion), m_downloadUrl(DownloadURL), m_productName(ProductName), m_makerSite(makerSite),
      m_opener(std::move(opener)), m_keepOffTaskbar(std::move(keepOffTaskbar))
{
    setObjectName(QStringLiteral("NewVer"));
    // Shown without being activated, and never a reason for the program to keep running.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFont(tahoma(11));
    setFixedSize(ClientWidth, ClientHeight);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    outer->addWidget(Panel1);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(60, 60);
    Image1->setAlignment(Qt::AlignCenter);
    auto* imageBox = new QVBoxLayout;
    imageBox->setContentsMargins(3, 3, 3, 3);
    imageBox->addWidget(Image1);
    row->addLayout(imageBox);

    m_middle = new QWidget(Panel1);
    m_middle->setObjectName(QStringLiteral("PanelMiddle"));
    // A press on the link or between the labels must not reach the panel and start a drag.
    m_middle->setAttribute(Qt::WA_NoMousePropagation);
    auto* middle = new QVBoxLayout(m_middle);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    Label1 = new QLabel(m_middle);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(tahoma(13, true));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setContentsMargins(3, 3, 3, 3);
    middle->addWidget(Label1);
    Label2 = new QLabel(m_middle);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(tahoma(13, false, true));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setWordWrap(true);
    Label2->setCursor(Qt::PointingHandCursor);
    middle->addWidget(Label2, 1);
    row->addWidget(m_middle, 1);

    // The two side columns have fixed widths and the middle takes the rest: 320 - 2 (frame) - 66
    // (picture) - 22 = 230 pixels.
    m_rightStrip = new QWidget(Panel1);
    m_rightStrip->setObjectName(QStringLiteral("PanelRight"));
    m_rightStrip->setFixedWidth(22);
    auto* strip = new QVBoxLayout(m_rightStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    Button1 = new QToolButton(m_rightStrip);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedSize(22, 22);
    Button1->setAutoRaise(true);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setIcon(closeIcon());
    strip->addWidget(Button1);
    strip->addStretch(1);
    row->addWidget(m_rightStrip);
    connect(Button1, &QToolButton::clicked, this, &TNewVer::Button1Click);

    // Button1 is left out so that it handles its own clicks, and m_middle so that a press between
    // the labels does nothing. Label1 is included, so the notice can be dragged by its heading.
    for (QWidget* part : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                          static_cast<QWidget*>(Label1), m_rightStrip, static_cast<QWidget*>(Label2)})
        part->installEventFilter(this);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(AnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyRevealMask(value.toRect()); });
    // Runs when an animation reaches its end, not when stop() cuts it short. The mask is dropped
    // either way; only a shrink goes on to close the window.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        clearMask();
        if (!m_revealing)
            close();
    });

    FormCreate();

    auto makeTimer = [this](const char* name, int interval, void (TNewVer::*handler)()) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        connect(t, &QTimer::timeout, this, handler);
        t->start();
        return t;
    };
    // An interval of 1 ms leaves the showing to the event loop. The countdown of TimerClose starts
    // here too, at construction, not when the notice appears.
    TimerStart = makeTimer("TimerStart", 1, &TNewVer::TimerStartTimer);
    TimerClose = makeTimer("TimerClose", 1000, &TNewVer::TimerCloseTimer);
    TimerLink = makeTimer("TimerLink", 100, &TNewVer::TimerLinkTimer);
}

TNewVer::~TNewVer() = default;

void TNewVer::FormCreate()
{
    const QIcon icon = QApplication::windowIcon();
    // Without an application icon the label stays empty, but its fixed size keeps the layout
    // unchanged.
    if (!icon.isNull())
        Image1->setPixmap(icon.pixmap(48, 48));
    // Uses the full screen geometry, so space reserved by desktop panels is not left out. On a
    // 1920 pixel wide screen starting at x = 0 the window goes to x = 1920 - 320 - 5 = 1595, y =
    // 5. width() is already final because the constructor fixed the size earlier. Without a screen
    // the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() - width() - EdgeDistance, area.y() + EdgeDistance);
    }
    Label1->setText(Translate(QStringLiteral("UPDATE AVAILABLE")));
    Label2->setText(Translate(QStringLiteral("Click to download")) + u' ' + m_productName + u' ' + m_newVersion);
    // No title bar shows it, but window lists and screen readers name the window by it.
    setWindowTitle(Label1->text());
    // Gives the link its normal colour at once; the label is not visible yet, so this cannot count
    // as hovering.
    TimerLinkTimer();
}

void TNewVer::TimerStartTimer()
{
    // QTimer repeats by default; stopping it here makes this a single shot.
    TimerStart->stop();
    if (isVisible())
        return;
    // The keyboard focus never leaves the window that has it: the notice is shown without being
    // activated and does not accept focus, so there is nothing to give back (activating the
    // main window here would take the focus from whatever program the user is working in).
    applyRevealMask(QRect(rect().center(), QSize(2, 2)));
    // The mask must be in place before this call, otherwise the whole notice could flash up before
    // the animation starts from its 2 by 2 pixel point.
    show();
    animate(true);
}

void TNewVer::FormShow()
{
    if (m_keepOffTaskbar)
        m_keepOffTaskbar(this);
}

void TNewVer::showEvent(QShowEvent* event)
{
    // Sent before the window is mapped, while its state hints may still be set.
    FormShow();
    QWidget::showEvent(event);
}

// Polls the pointer instead of relying on enter and leave events. The colour is read from the
// application palette on each tick, so a changed colour scheme is picked up as well.
void TNewVer::TimerLinkTimer()
{
    const bool hover = Label2->isVisible() && Label2->rect().contains(Label2->mapFromGlobal(QCursor::pos()));
    const QColor colour = QApplication::palette().color(hover ? QPalette::Highlight : QPalette::WindowText);
    QPalette palette = Label2->palette();
    // Setting a palette causes a repaint, so it is done only on a real change and not ten times a
    // second.
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        Label2->setPalette(palette);
    }
}

// CloseCountdown starts at 11 and drops once a second, so the shrink begins on the eleventh tick.
// The test for exactly 0 starts it only once: a further call would take the counter to -1.
void TNewVer::TimerCloseTimer()
{
    --CloseCountdown;
    if (CloseCountdown == 0) {
        TimerClose->stop();
        animate(false);
    }
}

QString TNewVer::linkAddress() const
{
    const QString home = QString::fromStdString(MakerHomePage(m_makerSite.toStdString()));
    const QString address =
        QString::fromStdString(browserSafeAddress(m_downloadUrl.toStdString(), m_makerSite.toStdString()));
    // An empty address makes an invalid QUrl, so it leads to the home page just like a malformed
    // one.
    return QUrl(address, QUrl::StrictMode).isValid() ? address : home;
}

void TNewVer::Label2Click()
{
    const QUrl url(linkAddress());
    // The browser reports its own problems; nothing is shown here.
    try {
        if (m_opener)
            m_opener(url);
        else
            QDesktopServices::openUrl(url);
    } catch (...) {
    }
    // Stands after the try block so that the notice closes even when the opener throws. It closes
    // at once, without the shrinking animation.
    close();
}

void TNewVer::Button1Click()
{
    close();
}

bool TNewVer::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void TNewVer::animate(bool in)
{
    const QRect full = rect();
    const QRect point(full.center(), QSize(2, 2));
    // Stopping first lets a shrink replace a reveal that is still running. Ending early does not
    // emit finished, so the handler cannot act on the old direction; m_revealing is set before
    // start() for the same reason.
    m_animation->stop();
    m_revealing = in;
    m_animation->setStartValue(in ? point : full);
    m_animation->setEndValue(in ? full : point);
    m_animation->start();
}

// An empty region would remove the mask and show the whole window, the opposite of what a tiny
// rectangle means, so it is replaced by the 2 by 2 pixel point at the centre. The parameter hides
// QWidget::rect(), hence this->rect().
void TNewVer::applyRevealMask(const QRect& rect)
{
    setMask(QRegion(rect.isEmpty() ? QRect(this->rect().center(), QSize(2, 2)) : rect));
}

void TNewVer::closeEvent(QCloseEvent* event)
{
    // Closing hides the notice for the rest of the run; nothing shows it again.
    m_animation->stop();
    clearMask();
    // Without this, a notice closed before its first tick would still be shown by
    // TimerStartTimer().
    TimerStart->stop();
    TimerClose->stop();
    TimerLink->stop();
    m_drag.release();
    event->accept();
}

bool TNewVer::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The link acts on release, with the left button and the pointer still inside the label, so
    // dragging off it cancels the click. Every mouse event of the label is consumed here and none
    // can start a drag.
    if (watched == Label2) {
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
            Label2->rect().contains(mouse->position().toPoint()))
            Label2Click();
        return true;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
    // Qt delivers the second press of a quick pair as a double click instead of a press; treating
    // both alike lets that press start a drag too.
    case QEvent::MouseButtonDblClick:
        FormMouseDown(mouse);
        break;
    case QEvent::MouseMove:
        FormMouseMove(mouse);
        break;
    default:
        FormMouseUp(mouse);
        break;
    }
    return true;
}

void TNewVer::FormMouseDown(QMouseEvent* event)
{
    m_drag.press(event);
}

void TNewVer::FormMouseMove(QMouseEvent* event)
{
    m_drag.move(event);
}

void TNewVer::FormMouseUp(QMouseEvent*)
{
    m_drag.release();
}

} // namespace voxmira

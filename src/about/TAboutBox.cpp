#include "about/TAboutBox.h"

#include "ui/WindowLook.h"

#include "language/Language.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>
#include <QWindow>

// The logo is compiled into this static library; the linker keeps it only when asked.
static void initAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace voxmira {

namespace {

constexpr int ClientWidth = 446;
constexpr int ClientHeight = 374;
constexpr int FrameIntervalMs = 50;
const QSize LogoSize(344, 105);

// White on black for everything on the panel. Buttons get a dark face too: white captions on a
// light face would be unreadable, and readability is what this program is for.
QPalette darkPalette(const QPalette& base)
{
    QPalette p = base;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, Qt::black);
        p.setColor(group, QPalette::WindowText, Qt::white);
        p.setColor(group, QPalette::Button, QColor(0x2a, 0x2a, 0x2a));
        p.setColor(group, QPalette::ButtonText, Qt::white);
        p.setColor(group, QPalette::Light, QColor(0x80, 0x80, 0x80));
        p.setColor(group, QPalette::Midlight, QColor(0x50, 0x50, 0x50));
        p.setColor(group, QPalette::Mid, QColor(0x30, 0x30, 0x30));
        p.setColor(group, QPalette::Dark, QColor(0x20, 0x20, 0x20));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

// The Info button's "arrow": a small triangle pointing down to where the menu opens.
QIcon arrowIcon()
{
    QPixmap pixmap(QSize(16, 16) * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(3, 5);
    triangle.lineTo(13, 5);
    triangle.lineTo(8, 11);
    triangle.closeSubpath();
    p.fillPath(triangle, Qt::white);
    return QIcon(pixmap);
}

} // namespace

TAboutBox::TAboutBox(AboutBoxSetup setup, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_setup(std::move(setup)), m_rain(std::make_unique<RainModel>(m_setup.random))
{
    initAboutResources();
    setObjectName(QStringLiteral("AboutBox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(tahoma(11));
    setPalette(darkPalette(palette()));
    setAutoFillBackground(false);
    setFixedSize(ClientWidth, ClientHeight);
    buildLayout();

    // Centred on the screen the window opens on.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - ClientWidth) / 2, area.y() + (area.height() - ClientHeight) / 2);
    }

    tmTimer = new QTimer(this);
    tmTimer->setObjectName(QStringLiteral("tmTimer"));
    tmTimer->setInterval(FrameIntervalMs);
    connect(tmTimer, &QTimer::timeout, this, &TAboutBox::tmTimerTimer);

    FormCreate();
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::buildLayout()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(48, 42, 350, 291);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);

    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(3, 1, LogoSize.width(), LogoSize.height());
    Image2->setScaledContents(true);

    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(9, 122, 34, 34);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setAttribute(Qt::WA_NoMousePropagation);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(10, 123, 32, 32);
    Image1->setAlignment(Qt::AlignCenter);

    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(49, 122, 290, 40);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(tahoma(16));

    auto makeButton = [this](const char* name, QRect geometry) {
        auto* b = new QPushButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFont(tahoma(16));
        b->installEventFilter(this);
        return b;
    };
    BitBtn1 = makeButton("BitBtn1", QRect(49, 224, 122, 33));
    BitBtn2 = makeButton("BitBtn2", QRect(177, 224, 122, 33));
    // Right to left puts the picture at the caption's right.
    BitBtn2->setLayoutDirection(Qt::RightToLeft);
    BitBtn2->setIcon(arrowIcon());
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TAboutBox::BitBtn2Click);

    Label5 = new QLabel(Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setText(m_setup.makerSite);
    Label5->setToolTip(QStringLiteral("http://") + m_setup.makerSite + u'/');
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setStyleHint(QFont::SansSerif);
    linkFont.setPixelSize(11);
    linkFont.setUnderline(true);
    Label5->setFont(linkFont);
    QPalette lime = Label5->palette();
    lime.setColor(QPalette::WindowText, QColor(0x00, 0xff, 0x00));
    Label5->setPalette(lime);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setCursor(Qt::PointingHandCursor);
    const int linkHeight = Label5->sizeHint().height();
    Label5->setGeometry(1, Panel1->height() - 1 - linkHeight, Panel1->width() - 2, linkHeight);
    Label5->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [this](const char* name, void (TAboutBox::*handler)()) {
        QAction* a = PopupMenu1->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    Credits1 = addItem("Credits1", &TAboutBox::Credits1Click);
    Howtouninstall1 = addItem("Howtouninstall1", &TAboutBox::Howtouninstall1Click);
    LicensePrivacyPolicy1 = addItem("LicensePrivacyPolicy1", &TAboutBox::LicensePrivacyPolicy1Click);

    for (QWidget* part : {static_cast<QWidget*>(this), static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1),
                          static_cast<QWidget*>(Label2), static_cast<QWidget*>(Image2)})
        part->installEventFilter(this);
}

void TAboutBox::FormCreate()
{
    StartRain();
    setWindowTitle(Translate(QStringLiteral("About %s")).replace(QStringLiteral("%s"), m_setup.productName));
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull() && QFile::exists(QStringLiteral(":/voxmira.svg")))
        icon = QIcon(QStringLiteral(":/voxmira.svg"));
    Image1->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    Label2->setText(m_setup.productName + u' ' + m_setup.versionText);
    BitBtn1->setText(Translate(QStringLiteral("OK")));
    BitBtn2->setText(Translate(QStringLiteral("Info")));
    Credits1->setText(Translate(QStringLiteral("Acknowledgements...")));
    Howtouninstall1->setText(Translate(QStringLiteral("How to uninstall...")));
    LicensePrivacyPolicy1->setText(Translate(QStringLiteral("License...")));
    HighDPIImageYukle();
    m_created = true;
}

void TAboutBox::HighDPIImageYukle()
{
    Image2->clear();
    const qreal ratio = devicePixelRatioF();
    QPixmap logo(QSize(qRound(LogoSize.width() * ratio), qRound(LogoSize.height() * ratio)));
    logo.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/about/logo.svg"));
    if (renderer.isValid()) {
        QPainter p(&logo);
        renderer.render(&p);
    }
    logo.setDevicePixelRatio(ratio);
    Image2->setPixmap(logo);
}

// --- the rain ---

void TAboutBox::StartRain()
{
    m_rain->resetFrameCounter();
    // The grid follows the whole window, frame included, as taken now; the cells beyond the
    // client area are drawn and never seen. Before the window is shown it has no frame yet:
    // takeOuterSize starts the rain again once the frame is there.
    const QRect outer = frameGeometry();
    bitmapWidth = outer.width();
    bitmapHeight = outer.height();
    outCanvas.allocate(QSize(bitmapWidth, bitmapHeight), devicePixelRatioF(), font(), m_rain->rainChars());
    ResetRain();
    tmTimer->start();
}

void TAboutBox::ResetRain()
{
    outCanvas.clear();
    m_rain->setGrid(bitmapWidth, bitmapHeight);
    update();
}

void TAboutBox::tmTimerTimer()
{
    RainTick();
}

void TAboutBox::RainTick()
{
    m_rain->RainTick([this](const RainDrop& drop, char16_t c) { DrawDropStep(drop, c); });
    update();
}

void TAboutBox::DrawDropStep(const RainDrop& drop, char16_t c)
{
    const DropCells cells = m_rain->cells(drop);
    outCanvas.eraseCell(cells.x, cells.eraseTop);
    if (cells.hasTrail)
        outCanvas.drawChar(c, cells.x, cells.trailTop, cells.trail);
    outCanvas.drawChar(c, cells.x, cells.headTop, cells.head);
}

void TAboutBox::paintEvent(QPaintEvent*)
{
    // Shows the rain drawn so far; anything outside the surface is the window's black.
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage(QPoint(0, 0), outCanvas.image());
}

void TAboutBox::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TAboutBox::FormResize()
{
    // The grid keeps the size taken at the start; only the drops are new.
    if (m_created)
        ResetRain();
}

// The window manager frames a window only after it is shown, so the outer size that the rain's
// grid follows is known only then: the rain starts again once, as soon as the frame is there.
void TAboutBox::takeOuterSize()
{
    if (m_outerSizeTaken || !isVisible())
        return;
    const QSize outer = frameGeometry().size();
    if (outer == size())
        return;  // no frame yet (or none at all: the size taken at the start is the outer one)
    m_outerSizeTaken = true;
    if (outer != QSize(bitmapWidth, bitmapHeight))
        StartRain();
}

void TAboutBox::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    takeOuterSize();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    takeOuterSize();
    if (QWindow* w = windowHandle()) {
        connect(w, &QWindow::screenChanged, this, &TAboutBox::FormAfterMonitorDpiChanged, Qt::UniqueConnection);
    }
}

void TAboutBox::FormAfterMonitorDpiChanged()
{
    if (qFuzzyCompare(devicePixelRatioF(), outCanvas.ratio()))
        return;
    HighDPIImageYukle();
    // Sharp characters at the new density: a new surface, of the size taken at the start.
    outCanvas.allocate(QSize(bitmapWidth, bitmapHeight), devicePixelRatioF(), font(), m_rain->rainChars());
    ResetRain();
}

// --- mouse, keys and the menu ---

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == BitBtn1 || watched == BitBtn2)) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    if (watched == BitBtn1 || watched == BitBtn2)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == Label5) {
        // The link takes its own presses: they neither drag the window nor reach the panel.
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
            Label5->rect().contains(mouse->position().toPoint()))
            Label5Click();
        return true;
    }
    switch (type) {
    case QEvent::MouseButtonPress:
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

void TAboutBox::FormMouseDown(QMouseEvent* event)
{
    m_drag.press(event);
}

void TAboutBox::FormMouseMove(QMouseEvent* event)
{
    m_drag.move(event);
}

void TAboutBox::FormMouseUp(QMouseEvent*)
{
    m_drag.release();
}

void TAboutBox::BitBtn1Click()
{
    close();
}

void TAboutBox::BitBtn2Click()
{
    PopupUnderButton(BitBtn2, PopupMenu1);
}

quint32 TAboutBox::tickCount() const
{
    if (m_setup.tickCount)
        return m_setup.tickCount();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

void TAboutBox::PopupUnderButton(QAbstractButton* button, QMenu* menu)
{
    if (!m_popupGuard.shouldShow(button, menu, tickCount()))
        return;
    // exec() returns when the menu closes.
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    m_popupGuard.closed(button, menu, tickCount());
}

// --- links ---

void TAboutBox::openAddress(const QUrl& url)
{
    // Whether the browser or viewer started is not checked: it reports its own problems.
    if (m_setup.openUrl)
        m_setup.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void TAboutBox::Credits1Click()
{
    openAddress(QUrl(QStringLiteral("https://") + m_setup.makerSite + QStringLiteral("/blog/credits-and-acknowledgements/")));
}

void TAboutBox::Howtouninstall1Click()
{
    openAddress(
        QUrl(QStringLiteral("http://") + m_setup.makerSite + QStringLiteral("/blog/how-to-uninstall-mirtane-software/")));
}

void TAboutBox::Label5Click()
{
    openAddress(QUrl(QStringLiteral("http://") + m_setup.makerSite + u'/'));
}

void TAboutBox::LicensePrivacyPolicy1Click()
{
    const QString path = QDir(m_setup.executableDir).filePath(QStringLiteral("license.txt"));
    if (!QFileInfo(path).isFile()) {
        QMessageBox box(QMessageBox::Critical, Translate(QStringLiteral("License")),
                        Translate(QStringLiteral("File not found!")), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // Handed over as a file address, never as a command line: blanks and other signs in the
    // path reach the viewer as part of the one file name.
    openAddress(QUrl::fromLocalFile(path));
}

} // namespace voxmira

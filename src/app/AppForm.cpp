/*
 * Builds the main window, restores its saved size, place and options, and records later changes of
 * size. The constructor creates controls, menus and timers, connects the handlers and only then
 * runs FormCreate, so that settings applied there reach the handlers. Sizes are kept in physical
 * pixels of the whole framed window, while Qt works in logical pixels without the frame, and a
 * group of helpers converts between the two. Because the frame's size is known only after the
 * window is shown, the show, move and resize events all pass through applyFrameMargins, which
 * repeats the restored size once. FormResize then saves real changes and skips that correction.
 */
#include "app/AppForm.h"

#include "ui/WindowLook.h"

#include "app/AppValues.h"
#include "app/ErrorReporter.h"
#include "app/core/DataFolder.h"
#include "app/core/VersionData.h"
#include "language/Language.h"
#include "magnifier/ZoomView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

// The pictures are compiled into this static library; the linker keeps them only when asked.
static void initResources()
{
    // The macro declares an outside function and must not be used inside a namespace, so this
    // helper stands before voxmira opens.
    Q_INIT_RESOURCE(resources);
}

namespace voxmira {

namespace {

// Logical pixels without the menu bar, whose height the constructor adds.
constexpr int DesignClientWidth = 511;
constexpr int DesignClientHeight = 203;
constexpr int MinTrackWidth = 158;   // whole window, physical pixels
constexpr int MinTrackHeight = 177;

// Makes a fixed-width caption; bold ones are centred, the others start at the left.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int width, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignVCenter | (bold ? Qt::AlignHCenter : Qt::AlignLeft));
    label->setContentsMargins(3, 3, 3, 3);
    // The bold font has to be in place before sizeHint measures the text below, since bold text is
    // wider.
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    // The design's width, unless the desktop's font needs more: a cut-off caption helps nobody.
    label->setFixedWidth(std::max(width, label->sizeHint().width()));
    return label;
}

// A row without margins or spacing, so its captions and controls line up with those of the rows
// above and below it.
QWidget* makeRow(QWidget* parent, const char* name)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return row;
}

// Prefers the desktop theme's icon and falls back to the compiled-in picture, which needs
// initResources to have run.
QIcon menuIcon(const char* themeName, const char* fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(themeName), QIcon(QString::fromLatin1(fallback)));
}

} // namespace

TAppForm::TAppForm(const AppFormEnvironment& env, QWidget* parent) : QMainWindow(parent), m_env(env)
{
    initResources();
    setObjectName(QStringLiteral("AppForm"));
    // Comes before buildLayout, because makeLabel measures its captions in the inherited font and
    // then fixes their width.
    setFont(tahoma(11));
    buildLayout();
    buildMenu();
    createTimers();
    wireSpeech();
    wireReading();
    wireMagnifier();
    wireOptions();
    wireWeb();
    wireAbout();
    // A QMainWindow's size includes its menu bar, so the menu must already be built for its height
    // to be added here.
    resize(DesignClientWidth, DesignClientHeight + menuBar()->sizeHint().height());
    // A first limit without regard to scaling or frame; applyFrameMargins replaces it when it
    // learns the frame's margins.
    setMinimumSize(MinTrackWidth, MinTrackHeight);
    // If a step throws before m_placementSaveEnabled is set, FormResize saves nothing for the
    // whole run, so a failed start does not overwrite the stored placement.
    try {
        FormCreate();
    } catch (const std::exception& e) {
        // The remaining start-up steps are skipped; the window still opens.
        ErrorReporter::report(QString::fromUtf8(e.what()));
    }
}

TAppForm::~TAppForm() = default;

void TAppForm::buildLayout()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel1Layout = new QVBoxLayout(Panel1);
    panel1Layout->setContentsMargins(0, 0, 0, 0);
    panel1Layout->setSpacing(0);
    setCentralWidget(Panel1);

    zoomImage = new ZoomView(Panel1);
    zoomImage->setObjectName(QStringLiteral("zoomImage"));
    if (m_env.zoomSurface)
        zoomImage->setSurfaceFactory(m_env.zoomSurface);
    zoomImage->setMinimumSize(0, 0);
    // A hidden widget takes no room in the layout, so pnlMain fills the window until the view is
    // shown.
    zoomImage->hide();
    panel1Layout->addWidget(zoomImage);

    pnlMain = new QWidget(Panel1);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    panel1Layout->addWidget(pnlMain);
    auto* mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    gbTTS = new QGroupBox(QStringLiteral("Text to Speech"), pnlMain);
    gbTTS->setObjectName(QStringLiteral("gbTTS"));
    auto* ttsLayout = new QVBoxLayout(gbTTS);
    ttsLayout->setContentsMargins(6, 3, 6, 3);

    QWidget* panel2 = makeRow(gbTTS, "Panel2");
    panel2->layout()->addWidget(makeLabel(panel2, "Label1", QStringLiteral("Speech Engine:"), 80, false));
    cbVoices = new QComboBox(panel2);
    cbVoices->setObjectName(QStringLiteral("cbVoices"));
    cbVoices->setEditable(false);
    // The box's width does not follow its longest entry, so a long voice name cannot widen the
    // window.
    cbVoices->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbVoices->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel2->layout()->addWidget(cbVoices);
    ttsLayout->addWidget(panel2);

    QWidget* panel3 = makeRow(gbTTS, "Panel3");
    panel3->layout()->addWidget(makeLabel(panel3, "Label2", QStringLiteral("Speech Speed:"), 80, false));
    panel3->layout()->addWidget(makeLabel(panel3, "Label3", QStringLiteral("SLOW"), 35, true));
    TrackBar1 = new QSlider(Qt::Horizontal, panel3);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Zero is the middle of the range; a tick every 5 steps gives marks at -10, -5, 0, 5 and 10.
    TrackBar1->setRange(-10, 10);
    TrackBar1->setValue(0);
    TrackBar1->setTickInterval(5);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    panel3->layout()->addWidget(TrackBar1);
    panel3->layout()->addWidget(makeLabel(panel3, "Label4", QStringLiteral("FAST"), 35, true));
    ttsLayout->addWidget(panel3);
    mainLayout->addWidget(gbTTS);

    gbZoom = new QGroupBox(QStringLiteral(" Zoom"), pnlMain);
    gbZoom->setObjectName(QStringLiteral("gbZoom"));
    auto* zoomLayout = new QVBoxLayout(gbZoom);
    zoomLayout->setContentsMargins(6, 3, 6, 3);
    QWidget* panel4 = makeRow(gbZoom, "Panel4");
    panel4->layout()->addWidget(makeLabel(panel4, "Label5", QStringLiteral("Magnification:"), 80, false));
    panel4->layout()->addWidget(makeLabel(panel4, "Label6", QStringLiteral("2x"), 35, true));
    tbZoomFactor = new QSlider(Qt::Horizontal, panel4);
    tbZoomFactor->setObjectName(QStringLiteral("tbZoomFactor"));
    // These are slider positions, not factors: 1 is the end labelled 2x and 4 the end labelled 8x.
    // The position is what the settings file holds.
    tbZoomFactor->setRange(1, 4);
    tbZoomFactor->setPageStep(1);
    tbZoomFactor->setValue(1);
    tbZoomFactor->setTickInterval(1);
    tbZoomFactor->setTickPosition(QSlider::TicksBothSides);
    panel4->layout()->addWidget(tbZoomFactor);
    panel4->layout()->addWidget(makeLabel(panel4, "Label7", QStringLiteral("8x"), 35, true));
    zoomLayout->addWidget(panel4);
    chkCrosshair = new QCheckBox(QStringLiteral("Show Crosshair"), gbZoom);
    chkCrosshair->setObjectName(QStringLiteral("chkCrosshair"));
    chkCrosshair->setChecked(true);
    zoomLayout->addWidget(chkCrosshair);
    mainLayout->addWidget(gbZoom);
    // The stretch takes up spare height, keeping the groups at the top and the status bar at the
    // bottom.
    mainLayout->addStretch(1);

    StatusBar1 = new QStatusBar(pnlMain);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // One panel that, being the last, reaches to the right edge; its text is centred.
    auto* site = new QLabel(MakerSite(), StatusBar1);
    site->setObjectName(QStringLiteral("StatusBar1Panel0"));
    site->setAlignment(Qt::AlignCenter);
    site->setMinimumWidth(50);
    StatusBar1->addWidget(site, 1);
    mainLayout->addWidget(StatusBar1);

    // Like the original form, the window may be made smaller than its contents: they are clipped.
    for (QLayout* l : {static_cast<QLayout*>(panel1Layout), static_cast<QLayout*>(mainLayout)})
        l->setSizeConstraint(QLayout::SetNoConstraint);
    Panel1->setMinimumSize(0, 0);
    pnlMain->setMinimumSize(0, 0);
}

void TAppForm::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The menu captions carry no accelerator markers and are shown as they stand.
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    options->setObjectName(QStringLiteral("Options1"));
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("Help1"));

    // The menu owns the action it creates; the returned pointer is only for further set-up and
    // connecting.
    auto add = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    Exit1 = add(file, "Exit1", QStringLiteral("Exit"));
    Exit1->setIcon(menuIcon("application-exit", ":/icons/exit.svg"));
    Exit1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);

    // Checkable items: Qt turns the mark over on every click; their handlers read the new state.
    exttoSpeech1 = add(options, "exttoSpeech1", QStringLiteral("Text to Speech"));
    exttoSpeech1->setCheckable(true);
    // The marks of this item and of Zoom match the "ON" defaults in FormCreate, which therefore
    // acts only on a stored "OFF".
    exttoSpeech1->setChecked(true);
    Zoom1 = add(options, "Zoom1", QStringLiteral("Zoom"));
    Zoom1->setCheckable(true);
    Zoom1->setChecked(true);
    separator(options, "N1");
    AutoRunatStartup1 = add(options, "AutoRunatStartup1", QStringLiteral("Auto-Run at Startup"));
    AutoRunatStartup1->setCheckable(true);
    StartMinimized1 = add(options, "StartMinimized1", QStringLiteral("Start Minimized"));
    StartMinimized1->setCheckable(true);
    separator(options, "N2");
    ResettoDefaults1 = add(options, "ResettoDefaults1", QStringLiteral("Reset to Defaults"));

    Help2 = add(help, "Help2", QStringLiteral("Online Help"));
    Help2->setIcon(menuIcon("help-contents", ":/icons/help.svg"));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    separator(help, "N3");
    UpdateNotifications1 = add(help, "UpdateNotifications1", QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    separator(help, "UpdateNotificationsBar");
    SendFeedback1 = add(help, "SendFeedback1", QStringLiteral("Send &Feedback..."));
    SendFeedback1->setIcon(menuIcon("mail-send", ":/icons/feedback.svg"));
    About1 = add(help, "About1", QStringLiteral("&About..."));
    About1->setIcon(menuIcon("help-about", ":/icons/about.svg"));
}

// The timers start here, before their handlers are connected. That works because ticks are
// delivered by the event loop, not during this call.
void TAppForm::createTimers()
{
    auto make = [this](const char* name, int interval) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->start();
        return t;
    };
    TimerChecker = make("TimerChecker", 1000);
    TimerDetectText = make("TimerDetectText", 50);
    // The single-shot flag may be set after start(), as it is looked at when the timer fires.
    TimerVoices = make("TimerVoices", 1);
    // It switches itself off on its first tick.
    TimerVoices->setSingleShot(true);
    TimerZoom = make("TimerZoom", 25);
    // Qt's default coarse timers may stray by about 5 per cent; a precise one keeps the 25 ms
    // steps of the picture even.
    TimerZoom->setTimerType(Qt::PreciseTimer);
}

// Runs the start-up steps in order: names and title, data folder, settings file, placement,
// options, language. Each later step uses what earlier ones set, and an exception from one of them
// skips the rest.
void TAppForm::FormCreate()
{
    AppValues& v = appValues();
    const TEXEVersionData version = ReadVersionData();
    v.CompanyName = QString::fromStdString(version.CompanyName);
    v.ProductName = QString::fromStdString(version.ProductName);
    v.VersionText = QString::fromStdString(formatVersionText(fileVersionMS()));
    v.AppTitle = v.CompanyName + QStringLiteral(" - ") + v.ProductName;
    setWindowTitle(v.AppTitle);
    // Run with administrator rights, the program registers the system's newer voices first.
    if (isAdministrator())
        SpeechOneCoreKopyala();

    v.DataFolder = QString::fromStdString(chooseDataFolder(m_env.executableDir.toStdString(),
                                                           m_env.userConfigDir.toStdString(),
                                                           version.CompanyName, version.ProductName));

    // The mark is not read from the settings file: it shows whether an auto-run command is
    // registered at this moment.
    AutoRunatStartup1->setChecked(!m_env.autoRun->command().empty());

    // The file name is appended directly, so DataFolder has to end with a path separator.
    m_settings = std::make_unique<SettingsFile>((v.DataFolder + QStringLiteral("settings.ini")).toStdString());
    restorePlacement();
    // Switched on only after the restore, so that resizes caused by the restore are not written
    // back as the user's choice.
    m_placementSaveEnabled = true;

    // The slider limits a stored value to its range, so 25 becomes 10. A value equal to the
    // current one emits no change signal, so the handler does not run for the default.
    TrackBar1->setValue(m_settings->readInteger(SettingsKey::SpeechSpeed, 0));
    tbZoomFactor->setValue(m_settings->readInteger(SettingsKey::Magnification, 1));
    // Only the exact text "OFF" clears the box; a missing entry or other text leaves it ticked.
    if (m_settings->readString(SettingsKey::Crosshair, "ON") == "OFF")
        chkCrosshair->setChecked(false);
    // trigger() acts like a click: it clears the mark and emits triggered, which setChecked would
    // not do.
    if (m_settings->readString(SettingsKey::Tts, "ON") == "OFF")
        exttoSpeech1->trigger();
    if (m_settings->readString(SettingsKey::Zoom, "ON") == "OFF")
        Zoom1->trigger();
    // Being last, this is not reached when an earlier step throws.
    LoadLanguage(QString(), m_env.executableDir, m_env.uiLanguageId);
}

// Before the native window exists there is no handle to ask, so the application's ratio stands in,
// which is the highest among the screens. The value can therefore change once the window is
// created.
double TAppForm::pixelRatio() const
{
    if (const QWindow* w = windowHandle())
        return w->devicePixelRatio();
    return qApp->devicePixelRatio();
}

// The environment's size wins if given. Otherwise the logical size is scaled up: 1536 x 864 at
// ratio 1.25 gives 1920 x 1080. Without a screen the result is an empty size.
QSize TAppForm::primaryScreenPhysical() const
{
    if (!m_env.primaryScreenSize.isEmpty())
        return m_env.primaryScreenSize;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const double r = screen->devicePixelRatio();
    return QSize(qRound(screen->geometry().width() * r), qRound(screen->geometry().height() * r));
}

// Adds the known margins to the present size and scales the sum. With width 511, margins of 8 on
// both sides and ratio 1.5, 527 * 1.5 = 790.5 rounds to 791. Until the window is framed the
// margins count as zero.
QSize TAppForm::designOuterSizePhysical() const
{
    const double r = pixelRatio();
    return QSize(qRound((width() + m_frameMargins.left() + m_frameMargins.right()) * r),
                 qRound((height() + m_frameMargins.top() + m_frameMargins.bottom()) * r));
}

// The reverse of designOuterSizePhysical: 791 / 1.5 rounds to 527, and less the two margins of 8
// that is 511 again.
void TAppForm::resizeOuterPhysical(QSize outer)
{
    const double r = pixelRatio();
    resize(qRound(outer.width() / r) - m_frameMargins.left() - m_frameMargins.right(),
           qRound(outer.height() / r) - m_frameMargins.top() - m_frameMargins.bottom());
}

OuterRect TAppForm::outerRect() const
{
    const double r = pixelRatio();
    const QRect g = frameGeometry();
    return {qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r), qRound(g.height() * r)};
}

void TAppForm::restorePlacement()
{
    const QSize screen = primaryScreenPhysical();
    const PlacementPlan plan = planPlacementRestore(*m_settings, screen.width(), screen.height());
    // Starting from the design size lets a plan with only a width or only a height keep the
    // design's value for the other.
    QSize outer = designOuterSizePhysical();
    if (plan.width)
        outer.setWidth(*plan.width);
    if (plan.height)
        outer.setHeight(*plan.height);
    if (plan.width || plan.height) {
        resizeOuterPhysical(outer);
        // The margins may still be zero here, which would make the framed window too large by its
        // frame; the size is kept for applyFrameMargins to apply again.
        m_pendingOuterSize = outer;
    }
    const double r = pixelRatio();
    // The top is read whenever the left is present, so a plan must set both or neither.
    if (plan.left) {
        move(qRound(*plan.left / r), qRound(*plan.top / r));
    } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
        // Centres the window in logical pixels, hence the division of the physical outer size. On
        // a 1920 wide screen at ratio 1, an outer width of 511 gives x = 704.
        const QRect area = s->geometry();
        move(area.x() + (area.width() - qRound(outer.width() / r)) / 2,
             area.y() + (area.height() - qRound(outer.height() / r)) / 2);
    }
    // The state follows the size and position, so that leaving the maximized or minimized state
    // returns to them.
    if (plan.state == WindowShowState::Maximized)
        setWindowState(Qt::WindowMaximized);
    else if (plan.state == WindowShowState::Minimized)
        setWindowState(Qt::WindowMinimized);
    StartMinimized1->setChecked(plan.startMinimized);
}

// Called from several events because the frame may arrive at different moments. It does nothing
// without a native window or when the margins are unchanged.
void TAppForm::applyFrameMargins()
{
    const QWindow* w = windowHandle();
    if (!w)
        return;
    const QMargins margins = w->frameMargins();
    if (margins == m_frameMargins)
        return;
    // Stored before the resize below, which reads them; a resize event that leads back here then
    // finds them unchanged and returns.
    m_frameMargins = margins;
    const double r = pixelRatio();
    // Turns the physical limit into a logical one without the frame. At ratio 1.5 with side
    // margins of 8, 158 / 1.5 rounds up to 106, leaving 90.
    setMinimumSize(std::max(0, int(std::ceil(MinTrackWidth / r)) - margins.left() - margins.right()),
                   std::max(0, int(std::ceil(MinTrackHeight / r)) - margins.top() - margins.bottom()));
    // A maximized or minimized window is left alone, since resizing would disturb that state.
    if (m_pendingOuterSize && windowState() == Qt::WindowNoState) {
        // Set before the resize, because its event may reach FormResize before the call returns.
        m_expectedFrameSize = *m_pendingOuterSize;
        resizeOuterPhysical(*m_pendingOuterSize);
    }
    // Dropped even when unused, so that a later change of the frame cannot undo a size the user
    // has chosen since.
    m_pendingOuterSize.reset();
}

void TAppForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // FormResize saves nothing until this is set, which keeps layout changes before the first
    // showing out of the settings.
    m_shown = true;
    applyFrameMargins();
}

void TAppForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Framing the window can show up as a move alone, with no change of its inner size.
    applyFrameMargins();
}

void TAppForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Goes first, so that an expected correction size is recorded before FormResize compares
    // against it.
    applyFrameMargins();
    FormResize();
}

void TAppForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximizing, minimizing and restoring are changes of size even when the toolkit reports
    // the new state after the new size.
    if (event->type() == QEvent::WindowStateChange)
        FormResize();
}

void TAppForm::FormResize()
{
    // The old picture no longer fits the new size, so it is cleared even when nothing will be
    // saved.
    zoomImage->clear();
    if (!m_placementSaveEnabled || !m_shown || !m_settings)
        return;
    const OuterRect outer = outerRect();
    // The expectation holds for one resize only. If the outer size matches, this is the frame
    // correction and is not saved; if not, it is treated as a real change and saved below.
    if (m_expectedFrameSize) {
        const bool isCorrection = QSize(outer.width, outer.height) == *m_expectedFrameSize;
        m_expectedFrameSize.reset();
        if (isCorrection)
            return;
    }
    // Minimized is tested first because Qt can hold both flags at once, for a window minimized
    // while maximized. Full screen is stored as maximized.
    WindowShowState state = WindowShowState::Normal;
    if (windowState() & Qt::WindowMinimized)
        state = WindowShowState::Minimized;
    else if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        state = WindowShowState::Maximized;
    savePlacementOnResize(*m_settings, state, outer);
}

void TAppForm::Exit1Click()
{
    // Ends the application's event loop instead of closing just this window, so other open windows
    // do not keep the program running.
    QCoreApplication::quit();
}

} // namespace voxmira

/*
 * Runs the application's form against a fake screen grabber and checks the magnifier by what it
 * captures, shows and stores. The fake supplies the pointer position and pixels computed from
 * screen coordinates, and keeps a list of the grabs; where a frame is due, the tests wait for that
 * list to grow. Expected works out the capture rectangle and the pixels independently, and
 * differences compares them with the view's picture. Settings must be written before the form is
 * built, because it reads them while being constructed.
 */
#include "app/AppForm.h"
#include "fakes/FakeScreenGrabber.h"
#include "support/AppFormTestBase.h"
#include "magnifier/PointerOncePerWake.h"
#include "magnifier/ZoomView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>

using namespace voxmira;

namespace {

// Opaque black as a 32-bit pixel. The crosshair is drawn in it, and counting it finds the
// crosshair only as long as the fake's pattern puts no such pixel into the picture.
constexpr std::uint32_t Black = 0xff000000u;

// What the view must show, worked out here from the rules themselves (nearest with halves to
// even, the four pushes in order, pixel repetition, the crosshair from the nominal factor).
struct Expected {
    // left and top are the source corner on the screen, sw and sh its size there; cx and cy are
    // the crosshair's centre in view pixels, ax and ay the length of its arms.
    int left, top, sw, sh, cx, cy, ax, ay;
    int vw, vh;
    bool crosshair;

    // step is the slider position and the magnification is twice that, so 1 to 4 give 2x to 8x.
    // The default screen size has to match the fake's, or the right and bottom pushes come out
    // wrong.
    Expected(ZoomPoint p, QSize view, int step, bool withCrosshair, ZoomSize screen = {1280, 1024})
    {
        vw = view.width();
        vh = view.height();
        crosshair = withCrosshair;
        // Half the source width is vw / (2 * factor), which is vw / (4 * step). In the default
        // rounding mode halves go to even: at step 2 a width of 100 gives 12.5 and so 12, while
        // 108 gives 13.5 and so 14.
        const int hx = int(std::nearbyint(vw / (4.0 * step)));
        const int hy = int(std::nearbyint(vh / (4.0 * step)));
        left = p.x - hx;
        top = p.y - hy;
        int right = p.x + hx, bottom = p.y + hy;
        // A push moves the opposite edge by the same amount, so the size stays and the pointer
        // leaves the middle. With p.x = 5 and hx = 38 the edges -33 and 43 become 0 and 76.
        if (left < 0) { right -= left; left = 0; }
        if (top < 0) { bottom -= top; top = 0; }
        // Coming after the left and top pushes, this one wins if the source is wider than the
        // screen, and left then ends below 0. For p.x = 1279 and hx = 20 the edges 1259 and 1299
        // become 1240 and 1280.
        if (right > screen.width) { left -= right - screen.width; right = screen.width; }
        if (bottom > screen.height) { top -= bottom - screen.height; bottom = screen.height; }
        sw = right - left;
        sh = bottom - top;
        // Uses the factor 2 * step and not vw / sw, which can differ after rounding: 100 / 24 is
        // about 4.17 at step 2. After a push the centre follows the pointer: p.x = 1279 with left
        // = 1240 at step 4 gives 312.
        cx = 2 * step * (p.x - left);
        cy = 2 * step * (p.y - top);
        ax = vw / 4;
        ay = vh / 4;
    }
    bool onCrosshair(int x, int y) const
    {
        // Both lines are one pixel thick and half open: with vw = 320 and cx = 160, ax is 80 and
        // the horizontal line covers x from 80 to 239.
        return crosshair && ((y == cy && x >= cx - ax && x < cx + ax) || (x == cx && y >= cy - ay && y < cy + ay));
    }
    std::uint32_t at(int x, int y) const
    {
        if (onCrosshair(x, y))
            return Black;
        // Integer division repeats the source pixels: with sw = 40 and vw = 320, x from 0 to 7
        // reads column left and x = 8 reads left + 1. Alpha is forced to opaque.
        return 0xff000000u | FakeScreenGrabber::pattern(left + x * sw / vw, top + y * sh / vh);
    }
    ZoomRect capture() const { return {left, top, left + sw, top + sh}; }
};

// Number of pixels of the picture that differ from the expectation; the first one in *where.
int differences(const QImage& picture, const Expected& e, QString* where)
{
    // Rows are read as 32-bit words, so the picture must have four bytes per pixel. A picture
    // without pixels yields 0, so its size needs a check of its own.
    int bad = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (row[x] != e.at(x, y) && bad++ == 0)
                *where = QStringLiteral("(%1,%2): %3 instead of %4").arg(x).arg(y).arg(row[x], 8, 16).arg(e.at(x, y), 8, 16);
        }
    }
    return bad;
}

int blackPixels(const QImage& picture)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            n += row[x] == Black;
    }
    return n;
}

} // namespace

class MagnifierTest : public AppFormTestBase {
    Q_OBJECT
private:
    // Handed to the forms by address, so it has to outlive them: forms are locals of the test
    // functions, and init() gives this same object a new state between tests.
    FakeScreenGrabber m_grabber;

    std::unique_ptr<TAppForm> makeForm()
    {
        AppFormEnvironment env = baseEnvironment();
        env.screenGrabber = &m_grabber;
        return std::make_unique<TAppForm>(env);
    }
    // Shown well away from the pointers the tests use.
    std::unique_ptr<TAppForm> shownForm()
    {
        auto form = makeForm();
        form->move(700, 700);
        form->show();
        // QVERIFY returns without a value and cannot be used here, so a window that does not
        // appear is passed on as null, and callers check the form first.
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }
    // Waits for n more frames (grabs) and returns false on a hang.
    bool waitFrames(int n)
    {
        // The target counts from the grabs made so far. The condition is tested between rounds of
        // event handling, so the handler that grabbed has finished by the time this returns.
        const std::size_t target = m_grabber.grabs.size() + std::size_t(n);
        return QTest::qWaitFor([&] { return m_grabber.grabs.size() >= target; }, 5000);
    }
    static ZoomView* view(TAppForm& f) { return f.findChild<ZoomView*>(QStringLiteral("zoomImage")); }
    static QWidget* settingsPanel(TAppForm& f) { return f.findChild<QWidget*>(QStringLiteral("pnlMain")); }
    template <class T> static T* child(TAppForm& f, const char* name) { return f.findChild<T*>(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        // Runs before each test function and each data row, so neither settings nor recorded grabs
        // carry over.
        resetFolder();
        m_grabber = FakeScreenGrabber();
    }

    void startUpReadsAndWritesBackTheThreeKeys_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("crosshair");
        QTest::addColumn<bool>("zoom");
        QTest::addColumn<QByteArray>("afterwards");  // empty: the file is left exactly as it was
        QTest::addRow("nothing stored") << QByteArray() << 1 << true << true << QByteArray();
        QTest::addRow("9 is clamped and written back") << QByteArray("Magnification=9\r\n") << 4 << true << true
                                                       << QByteArray("[Settings]\r\nMagnification=4\r\n");
        QTest::addRow("3 is written back") << QByteArray("Magnification=3\r\n") << 3 << true << true
                                           << QByteArray("[Settings]\r\nMagnification=3\r\n");
        QTest::addRow("1 writes nothing") << QByteArray("Magnification=1\r\n") << 1 << true << true << QByteArray();
        // The file keeps its 0: the slider ends on 1, where it also stands with nothing stored,
        // and the rows ending there expect no write.
        QTest::addRow("0 clamps to 1 and writes nothing") << QByteArray("Magnification=0\r\n") << 1 << true << true
                                                          << QByteArray();
        QTest::addRow("not a number") << QByteArray("Magnification=big\r\n") << 1 << true << true << QByteArray();
        QTest::addRow("crosshair OFF") << QByteArray("Crosshair=OFF\r\n") << 1 << false << true
                                       << QByteArray("[Settings]\r\nCrosshair=OFF\r\n");
        QTest::addRow("crosshair off in lower case") << QByteArray("Crosshair=off\r\n") << 1 << true << true << QByteArray();
        QTest::addRow("zoom OFF") << QByteArray("Zoom=OFF\r\n") << 1 << true << false
                                  << QByteArray("[Settings]\r\nZoom=OFF\r\n");
        QTest::addRow("zoom Off") << QByteArray("Zoom=Off\r\n") << 1 << true << true << QByteArray();
    }
    void startUpReadsAndWritesBackTheThreeKeys()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, step);
        QFETCH(bool, crosshair);
        QFETCH(bool, zoom);
        QFETCH(QByteArray, afterwards);
        if (!stored.isEmpty())
            writeSettings(stored);
        const QByteArray before = settingsContent();
        auto form = makeForm();
        QCOMPARE(child<QSlider>(*form, "tbZoomFactor")->value(), step);
        QCOMPARE(child<QCheckBox>(*form, "chkCrosshair")->isChecked(), crosshair);
        QCOMPARE(child<QAction>(*form, "Zoom1")->isChecked(), zoom);
        QCOMPARE(child<QTimer>(*form, "TimerZoom")->isActive(), zoom);
        QCOMPARE(child<QGroupBox>(*form, "gbZoom")->isEnabled(), zoom);
        QCOMPARE(settingsContent(), afterwards.isEmpty() ? before : afterwards);
        QVERIFY(m_errors.isEmpty());
    }

    void controlsWriteTheirKeys()
    {
        auto form = makeForm();
        auto* slider = child<QSlider>(*form, "tbZoomFactor");
        auto* box = child<QCheckBox>(*form, "chkCrosshair");
        // With nothing stored the slider starts at 1, so 2 is a real change. The key is read back
        // without running the event loop, so the handler itself has to write it.
        slider->setValue(2);
        QCOMPARE(form->settingsFile()->readString("Magnification", ""), std::string("2"));
        slider->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(form->settingsFile()->readString("Magnification", ""), std::string("4"));
        box->click();
        QCOMPARE(form->settingsFile()->readString("Crosshair", ""), std::string("OFF"));
        box->click();
        QCOMPARE(form->settingsFile()->readString("Crosshair", ""), std::string("ON"));
    }

    void frameShowsTheScreenRoundThePointer_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("crosshair");
        QTest::addColumn<QPoint>("pointer");
        for (int step = 1; step <= 4; ++step)
            QTest::addRow("%dx centre", 2 * step) << step << true << QPoint(640, 512);
        QTest::addRow("2x no crosshair") << 1 << false << QPoint(640, 512);
        QTest::addRow("4x top-left corner") << 2 << true << QPoint(5, 7);
        QTest::addRow("8x bottom-right corner") << 4 << true << QPoint(1279, 1023);
        // Left of and above the screen: the capture is pushed to start at 0,0, and the crosshair,
        // with its centre at -400,-60, does not reach the view.
        QTest::addRow("negative coordinates") << 1 << true << QPoint(-200, -30);
    }
    void frameShowsTheScreenRoundThePointer()
    {
        QFETCH(int, step);
        QFETCH(bool, crosshair);
        QFETCH(QPoint, pointer);
        writeSettings(QStringLiteral("Magnification=%1\r\nCrosshair=%2\r\n").arg(step).arg(crosshair ? "ON" : "OFF").toLatin1());
        m_grabber.pointer = ZoomPoint{pointer.x(), pointer.y()};
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        QVERIFY(v->isVisible());
        QVERIFY(!settingsPanel(*form)->isVisible());
        // Even the first frame, drawn in the tick that showed the view, has the view's own size.
        QCOMPARE(v->physicalSize(), v->size());
        QCOMPARE(v->image().size(), v->physicalSize());
        // Takes the view's real size, which the layout decides. The pointer stands still, so a
        // later frame would look the same.
        const Expected e(*m_grabber.pointer, v->physicalSize(), step, crosshair);
        QCOMPARE(m_grabber.grabs.front(), e.capture());
        QString where;
        QVERIFY2(differences(v->image(), e, &where) == 0, qPrintable(where));
    }

    void frameAfterUncheckingHasNoCrosshair()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        QVERIFY(blackPixels(v->image()) > 0);
        child<QCheckBox>(*form, "chkCrosshair")->setChecked(false);
        QVERIFY(waitFrames(1));
        QCOMPARE(blackPixels(v->image()), 0);
        child<QSlider>(*form, "tbZoomFactor")->setValue(4);  // the new factor from the next frame on
        QVERIFY(waitFrames(1));
        QString where;
        QVERIFY2(differences(v->image(), Expected(*m_grabber.pointer, v->physicalSize(), 4, false), &where) == 0,
                 qPrintable(where));
    }

    void pictureIsKeptFromFrameToFrame()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        // Compares the address of the pixel buffer, so a picture allocated anew for a frame would
        // be noticed. Keeping a QImage here instead would share the buffer and could make the next
        // draw detach.
        const uchar* bits = v->image().constBits();
        for (int i = 0; i < 3; ++i) {
            m_grabber.pointer->x += 10;
            QVERIFY(waitFrames(1));
            QCOMPARE(v->image().constBits(), bits);
        }
    }

    void pointerOverTheWindowShowsTheSettingsAndCapturesNothing_data()
    {
        // The pointer at (anchor + offset), the anchors being the outer rectangle's left or right
        // and top or bottom; right and bottom lie just outside it.
        QTest::addColumn<bool>("fromRight");
        QTest::addColumn<int>("dx");
        QTest::addColumn<bool>("fromBottom");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("over");
        QTest::addRow("top-left corner") << false << 0 << false << 0 << true;
        // With left = 700 and width = 300, -1 from the right gives 999, the last column, and 0
        // gives 1000, the first one outside.
        QTest::addRow("last column and row") << true << -1 << true << -1 << true;
        QTest::addRow("left of the window") << false << -1 << false << 5 << false;
        QTest::addRow("right of the window") << true << 0 << false << 5 << false;
        QTest::addRow("below the window") << false << 5 << true << 0 << false;
    }
    void pointerOverTheWindowShowsTheSettingsAndCapturesNothing()
    {
        QFETCH(bool, fromRight);
        QFETCH(int, dx);
        QFETCH(bool, fromBottom);
        QFETCH(int, dy);
        QFETCH(bool, over);
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));  // the view shows first
        const OuterRect r = form->outerRect();
        const int x = (fromRight ? r.left + r.width : r.left) + dx;
        const int y = (fromBottom ? r.top + r.height : r.top) + dy;
        m_grabber.pointer = ZoomPoint{x, y};
        // No event runs between setting the pointer and taking this count, so a tick that saw the
        // old position cannot add to it afterwards.
        const std::size_t grabs = m_grabber.grabs.size();
        if (over) {
            QTRY_VERIFY(settingsPanel(*form)->isVisible());
            QVERIFY(view(*form)->isHidden());
            QVERIFY(view(*form)->hasPicture());  // hidden, not cleared
            QTest::qWait(100);
            QCOMPARE(m_grabber.grabs.size(), grabs);
        } else {
            QVERIFY(waitFrames(2));
            QVERIFY(view(*form)->isVisible());
            QVERIFY(settingsPanel(*form)->isHidden());
        }
    }

    void zoomMenuSwitchesTheMagnifierOffAndOn()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        // A deep copy, so that drawing into the view's own picture cannot change what it is
        // compared with later.
        const QImage last = v->image().copy();
        QAction* zoom = child<QAction>(*form, "Zoom1");
        auto* timer = child<QTimer>(*form, "TimerZoom");
        const char* controls[] = {"gbZoom", "tbZoomFactor", "chkCrosshair", "Label5", "Label6", "Label7"};

        zoom->trigger();
        QVERIFY(!zoom->isChecked());
        QCOMPARE(form->settingsFile()->readString("Zoom", ""), std::string("OFF"));
        QVERIFY(!timer->isActive());
        for (const char* name : controls)
            QVERIFY2(!child<QWidget>(*form, name)->isEnabled(), name);
        // No tick runs: the last picture stays on the window even with the pointer over it.
        const std::size_t grabs = m_grabber.grabs.size();
        const OuterRect r = form->outerRect();
        m_grabber.pointer = ZoomPoint{r.left + 5, r.top + 5};
        QTest::qWait(100);
        QCOMPARE(m_grabber.grabs.size(), grabs);
        QVERIFY(v->isVisible());
        QCOMPARE(v->image(), last);

        zoom->trigger();
        QVERIFY(zoom->isChecked());
        QCOMPARE(form->settingsFile()->readString("Zoom", ""), std::string("ON"));
        QVERIFY(timer->isActive());
        for (const char* name : controls)
            QVERIFY2(child<QWidget>(*form, name)->isEnabled(), name);
        // The pointer still lies over the window from the step before, so the ticks that start
        // again bring the settings up.
        QTRY_VERIFY(settingsPanel(*form)->isVisible());
    }

    void refusedZoomWriteLeavesTheMagnifierAsItWas()
    {
        auto form = makeForm();
        QVERIFY(QDir().mkpath(settingsPath()));  // a folder where the file should be
        QAction* zoom = child<QAction>(*form, "Zoom1");
        // From the event loop, as a menu click comes: the application object reports what the
        // handler throws.
        QTimer::singleShot(0, zoom, &QAction::trigger);
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY(zoom->isChecked());
        QVERIFY(child<QTimer>(*form, "TimerZoom")->isActive());
        QVERIFY(child<QGroupBox>(*form, "gbZoom")->isEnabled());
    }

    void resizeEmptiesThePictureAndTheNextFrameHasTheNewSize()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        const QSize before = v->image().size();
        form->resize(form->width() + 40, form->height() + 30);
        // Checked before the event loop runs again, as the next tick would fill the picture anew.
        QVERIFY(!v->hasPicture());
        QVERIFY(waitFrames(1));
        QCOMPARE(v->image().size(), v->physicalSize());
        QCOMPARE(v->image().size(), before + QSize(40, 30));
        QString where;
        QVERIFY2(differences(v->image(), Expected(*m_grabber.pointer, v->physicalSize(), 1, true), &where) == 0,
                 qPrintable(where));
    }

    void minimizedWindowCapturesNothing()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        form->showMinimized();
        QTRY_VERIFY(form->isMinimized());
        const std::size_t grabs = m_grabber.grabs.size();
        QTest::qWait(100);
        QCOMPARE(m_grabber.grabs.size(), grabs);
    }

    void unreadablePointerChangesNothing()
    {
        m_grabber.pointer.reset();
        auto form = shownForm();
        QVERIFY(form);
        QTest::qWait(100);
        QVERIFY(m_grabber.grabs.empty());
        QVERIFY(settingsPanel(*form)->isVisible());
        QVERIFY(view(*form)->isHidden());
    }

    void failedCopyKeepsThePictureAndTheTimer()
    {
        auto form = shownForm();
        QVERIFY(form);
        QVERIFY(waitFrames(1));
        ZoomView* v = view(*form);
        const QImage last = v->image().copy();
        m_grabber.failGrabs = true;
        // Grabs that fail are recorded too, so this wait ends; two of them show that the timer
        // goes on after the first failure.
        QVERIFY(waitFrames(2));
        QCOMPARE(v->image(), last);  // the crosshair drawn again lands on itself
        QVERIFY(child<QTimer>(*form, "TimerZoom")->isActive());
        QVERIFY(m_errors.isEmpty());
    }

    // The magnifier's and the reading loop's ticks come in the same pass of the event loop and
    // share one reading of the pointer; the next pass reads it afresh.
    void pointerIsReadOncePerPassOfTheEventLoop()
    {
        PointerOncePerWake shared(m_grabber);
        const ZoomPoint first{10, 20}, second{30, 40};
        m_grabber.pointer = first;
        QCOMPARE(shared.pointerPosition(), std::optional(first));
        m_grabber.pointer = second;
        QCOMPARE(shared.pointerPosition(), std::optional(first));
        // The second call was answered without asking the grabber, which is why it still gave the
        // first position.
        QCOMPARE(m_grabber.pointerReads, 1);
        QCoreApplication::processEvents();
        QCOMPARE(shared.pointerPosition(), std::optional(second));
        QCOMPARE(m_grabber.pointerReads, 2);
        // An unreadable pointer is kept as such for the pass, too.
        QCoreApplication::processEvents();
        m_grabber.pointer.reset();
        QCOMPARE(shared.pointerPosition(), std::optional<ZoomPoint>());
        m_grabber.pointer = first;
        // The cache has to know that it has read, apart from what it read: if an empty value meant
        // not read yet, this call would ask again and return 10,20.
        QCOMPARE(shared.pointerPosition(), std::optional<ZoomPoint>());
    }

    void withoutAGrabberTheSettingsStay()
    {
        AppFormEnvironment env = baseEnvironment();
        TAppForm form(env);
        form.show();
        QTest::qWait(100);
        QVERIFY(form.findChild<QWidget*>(QStringLiteral("pnlMain"))->isVisible());
    }
};

int main(int argc, char** argv)
{
    // The application must exist before a widget is made, and the refused write test needs this
    // class to report what handlers throw. qExec returns the number of failures, so 0 means
    // success.
    VoxmiraApplication app(argc, argv);
    MagnifierTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "MagnifierTest.moc"

// Pointer motion from the X server: reported when the pointer moves as a mouse moves it (through
// the server's test device), over the bare desktop and over a window that takes motion events
// itself, and never while the pointer is still.
#include "speech/linux/PointerMotionX11.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>

namespace {

using voxmira::PointerMotionX11;

void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class PointerMotionX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr) << "no X display: run inside scripts/desktop-session";
    }
    void TearDown() override
    {
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_display)
            XCloseDisplay(m_display);
    }
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }
    // A window at (100, 100), 200 x 200, that selects motion events for itself: the server then
    // sends it the pointer's ordinary motion events instead of passing them up to the root.
    void showWindowTakingMotion()
    {
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 100, 100, 200, 200, 0, 0, 0);
        XSelectInput(m_display, m_window, PointerMotionMask | ExposureMask);
        XMapWindow(m_display, m_window);
        XEvent e;
        do
            XNextEvent(m_display, &e);
        while (e.type != Expose);
    }

    Display* m_display = nullptr;
    Window m_window = 0;
};

TEST_F(PointerMotionX11Test, ReportsMotionAndNothingWhileStill)
{
    PointerMotionX11 motion;
    ASSERT_TRUE(motion.available()) << "the X server has no input extension 2.1";
    int reports = 0;
    motion.setMovedHandler([&] { ++reports; });
    moveTo(10, 10);
    ASSERT_TRUE(spinUntil([&] { return reports > 0; }, 5000)) << "no report of a motion over the desktop";

    // Still: nothing.
    spinFor(200);
    int before = reports;
    spinFor(300);
    EXPECT_EQ(reports, before);

    showWindowTakingMotion();
    before = reports;
    moveTo(150, 150);
    EXPECT_TRUE(spinUntil([&] { return reports > before; }, 5000)) << "no report of a motion over a window";
    spinFor(200);
    before = reports;
    spinFor(300);
    EXPECT_EQ(reports, before);

    // Without a handler nothing is called.
    motion.setMovedHandler({});
    moveTo(20, 20);
    spinFor(300);
    EXPECT_EQ(reports, before);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

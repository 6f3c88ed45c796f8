// The ScreenGrabber contract, against the fake and the X11 backend (with MIT-SHM and with plain
// XGetImage). Run inside a desktop session: the X11 cases paint the fake's pattern into two
// unmanaged windows at the screen's top-left and bottom-right corners and compare there.
#include "fakes/FakeScreenGrabber.h"
#include "magnifier/core/Crosshair.h"
#include "magnifier/core/PixelStretcher.h"
#include "magnifier/linux/ScreenGrabberX11.h"
#include "magnifier/linux/ZoomSurfaceX11.h"

// GoogleTest before Xlib, whose macros (None, Bool) would clash with its names.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace voxmira;

namespace {

// Where the pattern shows on the real screen; outside these the X11 screen shows anything.
struct Scene {
    virtual ~Scene() = default;
    virtual ScreenGrabber& grabber() = 0;
    virtual void movePointer(int x, int y) = 0;
    virtual ZoomSize screen() = 0;
};

struct FakeScene : Scene {
    FakeScreenGrabber fake;
    ScreenGrabber& grabber() override { return fake; }
    void movePointer(int x, int y) override { fake.pointer = ZoomPoint{x, y}; }
    ZoomSize screen() override { return fake.screen; }
};

struct X11Scene : Scene {
    Display* display = nullptr;
    std::unique_ptr<ScreenGrabberX11> real;
    std::vector<Window> windows;
    std::vector<ZoomRect> rects;

    explicit X11Scene(ScreenGrabberX11::Transfer transfer)
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        real = std::make_unique<ScreenGrabberX11>(std::string(), transfer);
        const ZoomSize s = screen();
        paint({0, 0, 300, 200});
        paint({s.width - 200, s.height - 150, s.width, s.height});
        XSync(display, False);
        for (std::size_t i = 0; i < windows.size(); ++i)
            draw(windows[i], rects[i]);
        XSync(display, False);
    }
    ~X11Scene() override
    {
        real.reset();
        if (display)
            XCloseDisplay(display);
    }
    void paint(ZoomRect r)
    {
        XSetWindowAttributes a{};
        a.override_redirect = True;
        const Window w = XCreateWindow(display, DefaultRootWindow(display), r.left, r.top, unsigned(r.width()),
                                       unsigned(r.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect, &a);
        XMapRaised(display, w);
        windows.push_back(w);
        rects.push_back(r);
    }
    void draw(Window w, const ZoomRect& r)
    {
        const int screen = DefaultScreen(display);
        XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                     ZPixmap, 0, nullptr, unsigned(r.width()), unsigned(r.height()), 32, 0);
        image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(r.height())));
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                XPutPixel(image, x, y, FakeScreenGrabber::pattern(r.left + x, r.top + y));
        GC gc = XCreateGC(display, w, 0, nullptr);
        XPutImage(display, w, gc, image, 0, 0, 0, 0, unsigned(r.width()), unsigned(r.height()));
        XFreeGC(display, gc);
        XDestroyImage(image);
    }
    ScreenGrabber& grabber() override { return *real; }
    void movePointer(int x, int y) override
    {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
        XSync(display, False);
    }
    ZoomSize screen() override
    {
        const int s = DefaultScreen(display);
        return {DisplayWidth(display, s), DisplayHeight(display, s)};
    }
};

struct Backend {
    const char* name;
    std::function<std::unique_ptr<Scene>()> make;
};

class ScreenGrabberContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        scene = GetParam().make();
        if (auto* x = dynamic_cast<X11Scene*>(scene.get()); x && !x->display)
            FAIL() << "no X display: run this inside scripts/desktop-session";
    }
    std::unique_ptr<Scene> scene;

    // Every pixel of a grab of `area`: the pattern where the screen is, black beyond it.
    void expectScreen(const ZoomRect& area)
    {
        const std::optional<ConstPixelRows> rows = scene->grabber().grab(area);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->width, area.width());
        ASSERT_EQ(rows->height, area.height());
        const ZoomSize s = scene->screen();
        int bad = 0;
        for (int y = 0; y < rows->height; ++y) {
            for (int x = 0; x < rows->width; ++x) {
                const int sx = area.left + x, sy = area.top + y;
                const bool on = sx >= 0 && sy >= 0 && sx < s.width && sy < s.height;
                const std::uint32_t want = on ? FakeScreenGrabber::pattern(sx, sy) : 0;
                if ((rows->row(y)[x] & 0xffffffu) != want && bad++ < 3)
                    ADD_FAILURE() << "at " << sx << ',' << sy << ": " << std::hex << rows->row(y)[x] << " instead of " << want;
            }
        }
        EXPECT_EQ(bad, 0);
    }
};

TEST_P(ScreenGrabberContract, CopiesAreasPixelExact)
{
    expectScreen({10, 20, 110, 70});
    expectScreen({0, 0, 300, 200});
}

TEST_P(ScreenGrabberContract, AreasOfChangingSizesInTurn)
{
    for (int i = 0; i < 3; ++i) {
        expectScreen({5, 5, 69, 27});
        expectScreen({30, 40, 286, 130});
        expectScreen({5, 5, 69, 27});
    }
}

TEST_P(ScreenGrabberContract, WhatLiesOffTheScreenIsBlack)
{
    const ZoomSize s = scene->screen();
    expectScreen({-20, -10, 80, 40});
    expectScreen({s.width - 50, s.height - 30, s.width + 30, s.height + 20});
    expectScreen({-100, -100, -50, -60});
    expectScreen({s.width + 5, 10, s.width + 40, 30});
}

TEST_P(ScreenGrabberContract, EmptyAreaGivesNoPixels)
{
    const std::optional<ConstPixelRows> rows = scene->grabber().grab({10, 10, 10, 50});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->width, 0);
}

// The scene warps the pointer, which the X server does not report as a movement: a grabber that
// trusts the reports gives its last reading until its own check has come back, which goes out at
// the latest when the reading loop is about to sleep (sendQueued).
void expectPointerSoon(ScreenGrabber& g, ZoomPoint expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::optional<ZoomPoint> read = g.pointerPosition();
    while (read != expected && std::chrono::steady_clock::now() < deadline) {
        g.sendQueued();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        read = g.pointerPosition();
    }
    EXPECT_EQ(read, expected);
}

TEST_P(ScreenGrabberContract, ScreenSizesAndPointer)
{
    EXPECT_EQ(scene->grabber().virtualScreenSize(), scene->screen());
    EXPECT_EQ(scene->grabber().screenSize(), scene->screen());
    scene->movePointer(123, 45);
    expectPointerSoon(scene->grabber(), {123, 45});
    scene->movePointer(0, 0);
    expectPointerSoon(scene->grabber(), {0, 0});
}

INSTANTIATE_TEST_SUITE_P(Backends, ScreenGrabberContract, ::testing::Values(
    Backend{"fake", [] { return std::unique_ptr<Scene>(new FakeScene); }},
    Backend{"x11_shm", [] { return std::unique_ptr<Scene>(new X11Scene(ScreenGrabberX11::Transfer::Automatic)); }},
    Backend{"x11_getimage", [] { return std::unique_ptr<Scene>(new X11Scene(ScreenGrabberX11::Transfer::PlainGetImage)); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenGrabberX11, UsesSharedMemoryWhereTheServerHasIt)
{
    if (!std::getenv("DISPLAY"))
        FAIL() << "no X display: run this inside scripts/desktop-session";
    EXPECT_TRUE(ScreenGrabberX11().usesSharedMemory());
    EXPECT_FALSE(ScreenGrabberX11(std::string(), ScreenGrabberX11::Transfer::PlainGetImage).usesSharedMemory());
}

// An area nobody drew on since its last copy need not be copied again; drawing in it, or asking
// for another area, needs a copy; drawing elsewhere does not.
TEST(ScreenGrabberX11, DamageReportsTellWhenAnAreaMustBeCopiedAgain)
{
    if (!std::getenv("DISPLAY"))
        FAIL() << "no X display: run this inside scripts/desktop-session";
    X11Scene scene(ScreenGrabberX11::Transfer::Automatic);
    ScreenGrabberX11& g = *scene.real;
    ASSERT_TRUE(g.watchesDamage());
    EXPECT_FALSE(ScreenGrabberX11(std::string(), ScreenGrabberX11::Transfer::PlainGetImage).watchesDamage());
    // A round trip on the grabber's connection: every report sent before it has arrived.
    const auto settle = [&] { g.pointerPosition(); };
    const ZoomRect area{10, 20, 110, 70};
    ASSERT_TRUE(g.grab(area));
    settle();
    EXPECT_FALSE(g.mayHaveChanged(area));
    EXPECT_TRUE(g.mayHaveChanged({11, 20, 111, 70}));

    scene.draw(scene.windows[1], scene.rects[1]);  // the bottom-right corner
    XSync(scene.display, False);
    settle();
    EXPECT_FALSE(g.mayHaveChanged(area));

    GC gc = XCreateGC(scene.display, scene.windows[0], 0, nullptr);
    XSetForeground(scene.display, gc, 0x123456);
    XDrawPoint(scene.display, scene.windows[0], gc, 50, 40);
    XFreeGC(scene.display, gc);
    XSync(scene.display, False);
    settle();
    EXPECT_TRUE(g.mayHaveChanged(area));
    const std::optional<ConstPixelRows> rows = g.grab(area);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->row(40 - 20)[50 - 10] & 0xffffffu, 0x123456u);
    settle();
    EXPECT_FALSE(g.mayHaveChanged(area));

    // Now and then a still area is copied anyway, to check that the reports miss nothing; here
    // they miss nothing, so they stay in use, and most frames are still spared.
    int copies = 0;
    for (int i = 0; i < 60; ++i) {
        if (g.mayHaveChanged(area)) {
            ++copies;
            ASSERT_TRUE(g.grab(area));
        }
        settle();
    }
    EXPECT_GE(copies, 1);
    EXPECT_LT(copies, 10);
    EXPECT_TRUE(g.watchesDamage());

    // Frames over one area while drawing goes on in one place elsewhere, then in many: what is
    // drawn in the area is seen each time, and a frame with nothing drawn there is still spared.
    gc = XCreateGC(scene.display, scene.windows[0], 0, nullptr);
    ASSERT_TRUE(g.grab(area));  // and the count of quiet frames starts again
    settle();
    for (const int places : {1, 12}) {
        for (int frame = 0; frame < 8; ++frame) {
            SCOPED_TRACE(testing::Message() << places << " places, frame " << frame);
            XSetForeground(scene.display, gc, 0x300000u + std::uint32_t(frame * 16 + places));
            for (int p = 0; p < places; ++p)
                XFillRectangle(scene.display, scene.windows[0], gc, 150 + (p % 6) * 20, 100 + (p / 6) * 20, 8, 8);
            XSync(scene.display, False);
            settle();
            EXPECT_FALSE(g.mayHaveChanged(area));
            const std::uint32_t colour = 0x004000u + std::uint32_t(frame * 16 + places);
            XSetForeground(scene.display, gc, colour);
            XDrawPoint(scene.display, scene.windows[0], gc, 20 + frame, 30);
            XSync(scene.display, False);
            settle();
            ASSERT_TRUE(g.mayHaveChanged(area));
            const std::optional<ConstPixelRows> copy = g.grab(area);
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->row(30 - 20)[20 + frame - 10] & 0xffffffu, colour);
        }
    }
    XFreeGC(scene.display, gc);
    EXPECT_TRUE(g.watchesDamage());
}

// Frames over an area that changes between them: each grab, whether its copy was asked for with
// the pointer's position or on its own, shows the area as it was drawn before that frame's pointer
// reading or later; drawing after the copy shows in the next frame.
TEST(ScreenGrabberX11, EachFrameOverAChangingAreaShowsItsChange)
{
    if (!std::getenv("DISPLAY"))
        FAIL() << "no X display: run this inside scripts/desktop-session";
    X11Scene scene(ScreenGrabberX11::Transfer::Automatic);
    ScreenGrabberX11& g = *scene.real;
    const ZoomRect area{10, 20, 110, 70};
    GC gc = XCreateGC(scene.display, scene.windows[0], 0, nullptr);
    const auto fill = [&](unsigned long colour) {
        XSetForeground(scene.display, gc, colour);
        XFillRectangle(scene.display, scene.windows[0], gc, area.left, area.top, unsigned(area.width()),
                       unsigned(area.height()));
        XSync(scene.display, False);
    };
    // The one colour of the whole copy, or 1 (no colour drawn here) when it is not of one colour.
    const auto colourOf = [&](const std::optional<ConstPixelRows>& rows) -> std::uint32_t {
        if (!rows || rows->width != area.width() || rows->height != area.height())
            return 1;
        const std::uint32_t first = rows->row(0)[0] & 0xffffffu;
        for (int y = 0; y < rows->height; ++y)
            for (int x = 0; x < rows->width; ++x)
                if ((rows->row(y)[x] & 0xffffffu) != first)
                    return 1;
        return first;
    };
    for (int frame = 0; frame < 12; ++frame) {
        const std::uint32_t before = 0x203040u + 0x050301u * std::uint32_t(frame);
        const std::uint32_t ahead = before ^ 0x404040u;
        const std::uint32_t during = before ^ 0x808080u;
        fill(before);
        ASSERT_TRUE(g.pointerPosition());
        EXPECT_TRUE(g.mayHaveChanged(area));
        EXPECT_EQ(colourOf(g.grab(area)), before) << "frame " << frame;
        // Drawn before the pointer reading, and again after it.
        fill(ahead);
        ASSERT_TRUE(g.pointerPosition());
        fill(during);
        const std::uint32_t shown = colourOf(g.grab(area));
        EXPECT_TRUE(shown == ahead || shown == during) << "frame " << frame << std::hex << ": " << shown;
        ASSERT_TRUE(g.pointerPosition());
        if (shown != during) {
            EXPECT_TRUE(g.mayHaveChanged(area)) << "frame " << frame;
        }
        EXPECT_EQ(colourOf(g.grab(area)), during) << "frame " << frame;
    }
    XFreeGC(scene.display, gc);
    EXPECT_TRUE(g.watchesDamage());
}

// The view's window enlarged by the server: every pixel as the stretcher and the crosshair make
// it, first in full, then after drawing in the area only the changed part again (a mark on the view
// outside that part survives), then in full once more.
TEST(ScreenGrabberX11, ServerEnlargementIsPixelExactAndRedrawsWhatChanged)
{
    if (!std::getenv("DISPLAY"))
        FAIL() << "no X display: run this inside scripts/desktop-session";
    X11Scene scene(ScreenGrabberX11::Transfer::Automatic);
    ScreenGrabberX11& g = *scene.real;
    Display* d = scene.display;
    const int width = 511, height = 180;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    const Window view = XCreateWindow(d, DefaultRootWindow(d), 400, 300, width, height, 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(d, view);
    XSync(d, False);
    std::unique_ptr<ZoomSurface> surface = g.surfaceFor(view, ScreenGrabberX11::Drawing::ServerEnlarges);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(static_cast<ZoomSurfaceX11&>(*surface).enlargesOnServer()) << "no X Render";
    GC gc = XCreateGC(d, scene.windows[0], 0, nullptr);

    std::vector<std::uint32_t> screen(300 * 200);  // what the first pattern window shows
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            screen[std::size_t(y) * 300 + x] = FakeScreenGrabber::pattern(x, y);
    const auto fill = [&](Window w, int x, int y, int fw, int fh, std::uint32_t colour) {
        XSetForeground(d, gc, colour);
        XFillRectangle(d, w, gc, x, y, unsigned(fw), unsigned(fh));
        XSync(d, False);
        if (w == scene.windows[0])
            for (int yy = y; yy < y + fh; ++yy)
                for (int xx = x; xx < x + fw; ++xx)
                    screen[std::size_t(yy) * 300 + xx] = colour;
    };
    // The view's pixels that differ from what the rules draw, once the server has handled the
    // surface's requests (they went out on the grabber's connection, which no round trip of the
    // test may use: a copy of its own would change what the grabber knows) or 2 s have passed.
    const auto differing = [&](const ZoomFrame& frame, bool crosshair, const ZoomRect& skip) {
        const ZoomRect& c = frame.capture;
        std::vector<std::uint32_t> source(std::size_t(c.width()) * c.height()), expected(std::size_t(width) * height);
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                source[std::size_t(y) * c.width() + x] = screen[std::size_t(c.top + y) * 300 + c.left + x];
        PixelStretcher().stretch({source.data(), c.width(), c.height(), c.width()}, {expected.data(), width, height, width});
        if (crosshair)
            drawCrosshair({expected.data(), width, height, width}, frame.cross, frame.armX, frame.armY);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (;;) {
            XImage* image = XGetImage(d, view, 0, 0, width, height, AllPlanes, ZPixmap);
            int bad = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (!skip.contains({x, y})
                        && (XGetPixel(image, x, y) & 0xffffff) != (expected[std::size_t(y) * width + x] & 0xffffff))
                        ++bad;
            XDestroyImage(image);
            if (bad == 0 || std::chrono::steady_clock::now() > deadline)
                return bad;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };

    for (const int step : {1, 2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const ZoomFrame frame = planZoomFrame({150, 100}, {width, height}, step, g.virtualScreenSize());
        ASSERT_TRUE(surface->showScreenArea(frame, width, height, true));
        EXPECT_EQ(differing(frame, true, {}), 0) << "in full";

        // Drawn on inside the area (and outside it): with the view marked far from that part.
        fill(scene.windows[0], frame.capture.left + 3, frame.capture.top + 2, 4, 3, 0x123456u + std::uint32_t(step));
        fill(scene.windows[0], 5, 5, 10, 10, 0x654321u);
        fill(view, width - 8, height - 8, 8, 8, 0x00ff00u);
        EXPECT_TRUE(g.mayHaveChanged(frame.capture));
        ASSERT_TRUE(surface->showScreenArea(frame, width, height, true));
        const ZoomRect mark{width - 8, height - 8, width, height};
        EXPECT_EQ(differing(frame, true, mark), 0) << "after the change";
        XImage* corner = XGetImage(d, view, width - 1, height - 1, 1, 1, AllPlanes, ZPixmap);
        EXPECT_EQ(XGetPixel(corner, 0, 0) & 0xffffff, 0x00ff00u) << "the whole view was enlarged again";
        XDestroyImage(corner);

        // Another frame (no crosshair): all of it.
        ASSERT_TRUE(surface->showScreenArea(frame, width, height, false));
        EXPECT_EQ(differing(frame, false, {}), 0) << "in full again";
    }
    XFreeGC(d, gc);
    surface.reset();
    XDestroyWindow(d, view);
    XSync(d, False);
}

TEST(ScreenGrabberX11, UnknownDisplayIsAnError)
{
    EXPECT_THROW(ScreenGrabberX11(":4711"), std::runtime_error);
}

} // namespace

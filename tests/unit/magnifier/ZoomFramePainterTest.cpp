#include "magnifier/ZoomFramePainter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace voxmira;

namespace {

// A small screen the test can paint on. When it `tells`, it knows (as damage reports do) whether
// anything was drawn since its last copy; a test that paints on it sets `drawn`.
class StillScreen : public ScreenGrabber {
public:
    static constexpr int W = 64, H = 48;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(W * H, 0xff336699u);
    bool fail = false;
    std::vector<std::uint32_t> copy;
    bool tells = false;
    bool drawn = true;
    ZoomRect last;
    int copies = 0;

    bool mayHaveChanged(const ZoomRect& a) override { return !tells || drawn || a != last; }

    std::optional<ZoomPoint> pointerPosition() override { return ZoomPoint{W / 2, H / 2}; }
    ZoomSize screenSize() override { return {W, H}; }
    ZoomSize virtualScreenSize() override { return {W, H}; }
    std::optional<ConstPixelRows> grab(const ZoomRect& a) override
    {
        if (fail)
            return std::nullopt;
        ++copies;
        drawn = false;
        last = a;
        copy.assign(std::size_t(a.width()) * a.height(), 0);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                copy[std::size_t(y) * a.width() + x] = pixels[std::size_t(a.top + y) * W + a.left + x];
        return ConstPixelRows{copy.data(), a.width(), a.height(), a.width()};
    }
};

constexpr std::uint32_t Marker = 0x00abcdefu;
using Result = ZoomFramePainter::Result;

struct Fixture : ::testing::Test {
    StillScreen screen;
    ZoomFramePainter painter;
    std::vector<std::uint32_t> picture = std::vector<std::uint32_t>(40 * 20, 0);
    PixelRows rows() { return {picture.data(), 40, 20, 40}; }
    Result paint(ZoomPoint p = {32, 24}, int step = 1, bool cross = true)
    {
        return painter.paint(screen, p, step, cross, rows());
    }
};

// A frame equal to the last one is not drawn again (the marker survives), nor copied where the
// grabber can tell that nothing was drawn; anything that changes what the picture must show
// draws it in full, whatever the grabber tells.
TEST_F(Fixture, StillFrameIsSkippedAndAnyChangeRedraws)
{
    for (const bool tells : {false, true}) {
        SCOPED_TRACE(tells ? "grabber tells what was drawn" : "grabber cannot tell");
        screen.tells = tells;
        painter.forget();
        ASSERT_EQ(paint(), Result::Drawn);
        picture[0] = Marker;
        const int copies = screen.copies;
        EXPECT_EQ(paint(), Result::Unchanged);
        EXPECT_EQ(picture[0], Marker);
        EXPECT_EQ(screen.copies, tells ? copies : copies + 1);

        struct Case {
            const char* what;
            std::function<void(Fixture&)> change;
            ZoomPoint pointer{32, 24};
            int step = 1;
            bool cross = true;
        };
        const std::vector<Case> cases = {
            {"a screen pixel inside the area", [](Fixture& f) {
                 f.screen.pixels[24 * StillScreen::W + 30] ^= 1u;
                 f.screen.drawn = true;
             }},
            {"the pointer", [](Fixture&) {}, {33, 24}},
            {"the factor", [](Fixture&) {}, {32, 24}, 2},
            {"the crosshair switched off", [](Fixture&) {}, {32, 24}, 1, false},
            {"the picture made anew", [](Fixture& f) { f.painter.forget(); }},
            {"another picture buffer", [](Fixture& f) { f.picture = std::vector<std::uint32_t>(40 * 20, 0); }},
            {"a failed copy in between", [](Fixture& f) {
                 f.screen.fail = true;
                 f.screen.drawn = true;  // else there would be no copy to fail
                 EXPECT_EQ(f.paint(), Result::NotCopied);
                 f.screen.fail = false;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(paint(), Result::Unchanged);
            c.change(*this);
            picture[0] = Marker;
            EXPECT_EQ(paint(c.pointer, c.step, c.cross), Result::Drawn);
            EXPECT_NE(picture[0], Marker);
            // Back to the standard frame for the next case.
            paint();
        }
    }
}

// A change outside the copied area does not matter.
TEST_F(Fixture, ChangeOutsideTheAreaStaysSkipped)
{
    ASSERT_EQ(paint(), Result::Drawn);
    screen.pixels[0] = 0xff000001u;
    EXPECT_EQ(paint(), Result::Unchanged);
}

// A window the "server" enlarges onto: it counts the frames sent, and tells the screen that the
// area was copied, as the X11 surface tells its grabber. It may refuse, as for an area off the
// screen.
struct ServerSurface : ZoomSurface {
    StillScreen& screen;
    bool refuses = false;
    int sent = 0;
    explicit ServerSurface(StillScreen& s) : screen(s) {}
    PixelRows picture(int, int) override { return {}; }
    void show() override {}
    void fill(std::uint32_t) override {}
    bool showScreenArea(const ZoomFrame& frame, int, int, bool) override
    {
        if (refuses)
            return false;
        ++sent;
        screen.drawn = false;
        screen.last = frame.capture;
        return true;
    }
};

// Frames the server enlarges are skipped like drawn ones: nothing is sent while the grabber says
// nothing was drawn and the frame is the same; a change or another pointer sends it. Where the
// surface refuses, the picture takes over and keeps its own skipping of still frames.
TEST_F(Fixture, ServerFramesAreSkippedAndARefusalLeavesThePictureItsOwn)
{
    ServerSurface surface(screen);
    screen.tells = true;
    const ZoomSize view{40, 20};
    const auto server = [&](ZoomPoint p) { return painter.paintOnServer(screen, surface, p, 1, true, view); };
    ASSERT_EQ(server({32, 24}), Result::Drawn);
    EXPECT_EQ(server({32, 24}), Result::Unchanged);
    EXPECT_EQ(surface.sent, 1);
    screen.drawn = true;
    EXPECT_EQ(server({32, 24}), Result::Drawn);
    EXPECT_EQ(server({33, 24}), Result::Drawn);
    EXPECT_EQ(surface.sent, 3);

    surface.refuses = true;
    std::vector<Result> pictureFrames;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(server({32, 24}), Result::NotCopied);
        pictureFrames.push_back(paint());
    }
    EXPECT_EQ(pictureFrames, (std::vector<Result>{Result::Drawn, Result::Unchanged, Result::Unchanged}));
    // Back to the server: the window shows the picture, so the frame is sent though nothing changed.
    surface.refuses = false;
    EXPECT_EQ(server({32, 24}), Result::Drawn);
}

} // namespace

// Screen copies through GDI, against a window of another process painted with the pattern in
// which every pixel says where it is (the Linux grabbers' contract uses the same one).
#include "fakes/FakeScreenGrabber.h"
#include "magnifier/windows/ScreenGrabberGdi.h"
#include "windows/contract/FixtureProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace voxmira;
using voxmira::test::FixtureProcess;

namespace {

// Pixels of a grab of `area` that differ from the pattern where `painted` is and from black off
// the virtual screen; elsewhere the screen shows anything.
int mismatches(const ConstPixelRows& rows, const ZoomRect& area, const ZoomRect& painted, const ZoomSize& screen,
               bool report)
{
    int bad = 0;
    for (int y = 0; y < rows.height; ++y) {
        for (int x = 0; x < rows.width; ++x) {
            const ZoomPoint s{area.left + x, area.top + y};
            const bool on = s.x >= 0 && s.y >= 0 && s.x < screen.width && s.y < screen.height;
            if (on && !painted.contains(s))
                continue;
            const std::uint32_t want = on ? FakeScreenGrabber::pattern(s.x, s.y) : 0;
            const std::uint32_t got = rows.row(y)[x] & 0xffffffu;
            if (got != want && bad++ < 3 && report)
                ADD_FAILURE() << "at " << s.x << ',' << s.y << ": " << std::hex << got << " instead of " << want;
        }
    }
    return bad;
}

class ScreenGrabberGdiTest : public ::testing::Test {
protected:
    static constexpr ZoomRect Painted{0, 0, 300, 200};

    void SetUp() override
    {
        fixture = std::make_unique<FixtureProcess>(L"pattern 0 0 300 200");
        // The window is shown when the fixture says so; its pixels reach the screen a moment later.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            const std::optional<ConstPixelRows> rows = grabber.grab(Painted);
            if (rows && mismatches(*rows, Painted, Painted, screen(), false) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ZoomSize screen() { return grabber.virtualScreenSize(); }
    void expectScreen(const ZoomRect& area)
    {
        const std::optional<ConstPixelRows> rows = grabber.grab(area);
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->width, area.width());
        ASSERT_EQ(rows->height, area.height());
        EXPECT_EQ(mismatches(*rows, area, Painted, screen(), true), 0)
            << "grab of " << area.left << ',' << area.top << ' ' << area.width() << 'x' << area.height();
    }

    std::unique_ptr<FixtureProcess> fixture;
    ScreenGrabberGdi grabber;
};

TEST_F(ScreenGrabberGdiTest, CopiesAreasPixelExact)
{
    expectScreen({10, 20, 110, 70});
    expectScreen(Painted);
}

// The surface is kept between grabs of one size and made anew for another.
TEST_F(ScreenGrabberGdiTest, AreasOfChangingSizesInTurn)
{
    for (int i = 0; i < 3; ++i) {
        expectScreen({5, 5, 69, 27});
        expectScreen({30, 40, 286, 130});
        expectScreen({5, 5, 69, 27});
    }
}

TEST_F(ScreenGrabberGdiTest, WhatLiesOffTheScreenIsBlack)
{
    const ZoomSize s = screen();
    expectScreen({-20, -10, 80, 40});
    expectScreen({s.width - 50, s.height - 30, s.width + 30, s.height + 20});
    expectScreen({-100, -100, -50, -60});
    expectScreen({s.width + 5, 10, s.width + 40, 30});
}

TEST_F(ScreenGrabberGdiTest, EmptyAreaGivesNoPixels)
{
    const std::optional<ConstPixelRows> rows = grabber.grab({10, 10, 10, 50});
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->width, 0);
}

TEST_F(ScreenGrabberGdiTest, ScreenSizesAndPointer)
{
    // One monitor under the virtual desktop of the tests.
    EXPECT_EQ(grabber.screenSize(), grabber.virtualScreenSize());
    EXPECT_GT(grabber.screenSize().width, 300);
    for (const ZoomPoint p : {ZoomPoint{123, 45}, ZoomPoint{0, 0}}) {
        ASSERT_TRUE(SetCursorPos(p.x, p.y));
        EXPECT_EQ(test::readingOnceThere([&] { return grabber.pointerPosition(); }, p), p);
    }
}

} // namespace

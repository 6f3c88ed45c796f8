// The text under a point, read from a window of another process through window messages.
#include "speech/windows/PointerTextSourceWin32.h"
#include "windows/contract/FixtureProcess.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace voxmira;
using voxmira::test::FixtureProcess;
using voxmira::test::readingOnceThere;

namespace {

ScreenPoint at(POINT p)
{
    return {p.x, p.y};
}


TEST(PointerTextSourceWin32, ReadsTheCaptionUnderAPointFromAnotherProgram)
{
    FixtureProcess fixture(L"controls");
    PointerTextSourceWin32 source;
    struct Row {
        const char* point;
        std::u16string text;
    };
    // Captions as written: the accelerator markers are the cleaning's to read.
    const Row rows[] = {
        {"button", u"Save && Exit"},
        {"label", u"Label text"},
        {"empty", u""},  // a control without text: empty, not nothing
        {"background", u"Fixture Window"},  // the window itself where no control is
        {"long", std::u16string(70000, u'x')},
    };
    for (const Row& r : rows) {
        const std::optional<std::u16string> text = source.textAt(at(fixture.point(r.point)));
        ASSERT_TRUE(text) << r.point;
        EXPECT_EQ(text->size(), r.text.size()) << r.point;
        EXPECT_TRUE(*text == r.text) << r.point;
    }
}

TEST(PointerTextSourceWin32, PointerPositionIsWhereThePointerWasPut)
{
    PointerTextSourceWin32 source;
    for (const POINT p : {POINT{123, 45}, POINT{0, 0}, POINT{301, 207}}) {
        ASSERT_TRUE(SetCursorPos(p.x, p.y));
        EXPECT_EQ(readingOnceThere([&] { return source.pointerPosition(); }, ScreenPoint{p.x, p.y}),
                  (ScreenPoint{p.x, p.y}));
    }
}

// A program whose thread stopped answering holds each reading for the time-out at most, and
// gives no text then.
TEST(PointerTextSourceWin32, AHungWindowDoesNotStallTheReading)
{
    FixtureProcess fixture(L"controls hang");
    PointerTextSourceWin32 source(100);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < 5; ++i) {
        const auto before = Clock::now();
        EXPECT_FALSE(source.textAt(at(fixture.point("button"))));
        // Far above the 100 ms time-out (two messages, a slow machine): only a hang fails this.
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(2)) << "reading " << i;
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

} // namespace

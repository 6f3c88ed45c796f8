#include "magnifier/core/ZoomGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using namespace voxmira;

namespace voxmira {
std::ostream& operator<<(std::ostream& os, const ZoomRect& r)
{
    return os << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
}
} // namespace voxmira

namespace {

struct HalfCase {
    const char* name;
    int viewLength, step, half;
};

class ZoomHalfExtentTest : public ::testing::TestWithParam<HalfCase> {};

TEST_P(ZoomHalfExtentTest, RoundsToNearestWithHalvesToEven)
{
    const HalfCase& c = GetParam();
    EXPECT_EQ(zoomHalfExtent(c.viewLength, c.step), c.half);
}

INSTANTIATE_TEST_SUITE_P(Table, ZoomHalfExtentTest, ::testing::Values(
    // The 511-pixel view: captures of 256, 128, 86 and 64 pixels.
    HalfCase{"w511_2x", 511, 1, 128}, HalfCase{"w511_4x", 511, 2, 64},
    HalfCase{"w511_6x", 511, 3, 43}, HalfCase{"w511_8x", 511, 4, 32},
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, 0.5 -> 0, 1.5 -> 2.
    HalfCase{"half_2_5_down", 10, 1, 2}, HalfCase{"half_3_5_up", 14, 1, 4},
    HalfCase{"half_0_5_down", 2, 1, 0}, HalfCase{"half_1_5_up", 12, 2, 2},
    HalfCase{"half_2_5_at_6x", 30, 3, 2},
    // Just off the half rounds to the nearest.
    HalfCase{"below_half", 9, 1, 2}, HalfCase{"above_half", 11, 1, 3},
    HalfCase{"zero", 0, 4, 0}, HalfCase{"negative_is_zero", -40, 1, 0},
    HalfCase{"step_above_4_is_4", 511, 9, 32}, HalfCase{"step_0_is_1", 511, 0, 128}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoundHalfToEven, NegativeNumeratorsRoundLikePositiveOnes)
{
    EXPECT_EQ(roundHalfToEven(-5, 2), -2);
    EXPECT_EQ(roundHalfToEven(-7, 2), -4);
    EXPECT_EQ(roundHalfToEven(-7, 4), -2);
    EXPECT_EQ(roundHalfToEven(7, 4), 2);
}

struct FrameCase {
    const char* name;
    ZoomPoint pointer;
    ZoomSize view;
    int step;
    ZoomSize screen;
    ZoomRect capture;
    ZoomPoint cross;
};

class PlanZoomFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(PlanZoomFrameTest, CapturesRoundThePointerWithinTheScreen)
{
    const FrameCase& c = GetParam();
    const ZoomFrame f = planZoomFrame(c.pointer, c.view, c.step, c.screen);
    EXPECT_EQ(f.capture, c.capture);
    EXPECT_EQ(f.cross.x, c.cross.x);
    EXPECT_EQ(f.cross.y, c.cross.y);
    EXPECT_EQ(f.armX, c.view.width / 4);
    EXPECT_EQ(f.armY, c.view.height / 4);
}

constexpr ZoomSize Screen{1280, 1024};

INSTANTIATE_TEST_SUITE_P(Table, PlanZoomFrameTest, ::testing::Values(
    // Centred: hx = 128, hy = round(180 / 4) = 45; the crosshair at 2p * hx, close to the middle.
    FrameCase{"centre_2x", {640, 512}, {511, 180}, 1, Screen, {512, 467, 768, 557}, {256, 90}},
    // 6x: hx = 43, hy = round(180 / 12) = 15; the cross uses the nominal 6, not 511 / 86.
    FrameCase{"centre_6x", {640, 512}, {511, 180}, 3, Screen, {597, 497, 683, 527}, {258, 90}},
    // 8x: hy = round(11.25) = 11.
    FrameCase{"centre_8x", {640, 512}, {511, 180}, 4, Screen, {608, 501, 672, 523}, {256, 88}},
    // Top-left corner: the capture starts at (0, 0), the cross sits at 2p times the pointer.
    // hy = round(22.5) = 22, the even neighbour.
    FrameCase{"top_left_corner", {5, 7}, {511, 180}, 2, Screen, {0, 0, 128, 44}, {20, 28}},
    FrameCase{"origin", {0, 0}, {511, 180}, 1, Screen, {0, 0, 256, 90}, {0, 0}},
    // Right and bottom edges: the capture ends at the screen's width and height.
    FrameCase{"bottom_right_corner", {1279, 1023}, {511, 180}, 1, Screen, {1024, 934, 1280, 1024}, {510, 178}},
    FrameCase{"right_edge", {1275, 500}, {511, 180}, 4, Screen, {1216, 489, 1280, 511}, {472, 88}},
    // A monitor left of or above the main one: pushed back to x >= 0 and y >= 0.
    FrameCase{"negative_coordinates", {-300, -20}, {511, 180}, 1, Screen, {0, 0, 256, 90}, {-600, -40}},
    // A capture wider than the screen: pushed right first, then left past 0 by the right-edge
    // rule, which comes later.
    FrameCase{"wider_than_screen", {50, 50}, {800, 400}, 1, {300, 200}, {-100, 0, 300, 200}, {300, 100}},
    FrameCase{"taller_than_screen", {50, 50}, {100, 800}, 1, {300, 200}, {25, -200, 75, 200}, {50, 500}},
    // A view too small for a capture: nothing to copy.
    FrameCase{"tiny_view", {100, 100}, {1, 1}, 1, Screen, {100, 100, 100, 100}, {0, 0}},
    FrameCase{"pointer_at_int_limit", {INT_MAX, INT_MAX}, {511, 180}, 1, Screen, {1024, 934, 1280, 1024}, {INT_MAX, INT_MAX}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZoomFactor, SliderStepsAreTwoFourSixEight)
{
    EXPECT_EQ(nominalZoomFactor(1), 2);
    EXPECT_EQ(nominalZoomFactor(2), 4);
    EXPECT_EQ(nominalZoomFactor(3), 6);
    EXPECT_EQ(nominalZoomFactor(4), 8);
}

TEST(ZoomRectContains, RightAndBottomAreOutside)
{
    const ZoomRect window{100, 20, 611, 243};
    EXPECT_TRUE(window.contains({100, 20}));
    EXPECT_TRUE(window.contains({610, 242}));
    EXPECT_FALSE(window.contains({611, 100}));
    EXPECT_FALSE(window.contains({300, 243}));
    EXPECT_FALSE(window.contains({99, 100}));
}

// The damage reports, the crosshair and the copies off the screen decide by these: rectangles
// that only touch share no pixel.
TEST(ZoomRectRelations, TouchingRectanglesShareNothing)
{
    const ZoomRect area{100, 100, 200, 150};
    EXPECT_TRUE(area.overlaps({199, 149, 300, 300}));
    EXPECT_FALSE(area.overlaps({200, 100, 300, 150}));  // right of it, edge to edge
    EXPECT_FALSE(area.overlaps({100, 50, 200, 100}));   // above it, edge to edge
    EXPECT_TRUE(area.encloses(area));
    EXPECT_TRUE(area.encloses({150, 120, 200, 150}));
    EXPECT_FALSE(area.encloses({150, 120, 201, 150}));
    EXPECT_EQ(area.intersected({150, 0, 400, 120}), (ZoomRect{150, 100, 200, 120}));
    EXPECT_EQ(area.intersected({-50, -50, 1280, 1024}), area);
    const ZoomRect apart = area.intersected({300, 300, 400, 400});
    EXPECT_TRUE(apart.width() <= 0 || apart.height() <= 0);
}

} // namespace

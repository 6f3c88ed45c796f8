#include "magnifier/core/Crosshair.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

using namespace voxmira;

namespace {

constexpr std::uint32_t White = 0xffffffffu;

struct CrossCase {
    const char* name;
    int width, height;
    ZoomPoint cross;
    int armX, armY;
    std::set<std::pair<int, int>> black;  // every pixel that must turn black; all others stay
};

class CrosshairTable : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrosshairTable, DrawsBothArmsWithoutTheirEndPoints)
{
    const CrossCase& c = GetParam();
    std::vector<std::uint32_t> pixels(std::size_t(c.width) * c.height, White);
    drawCrosshair({pixels.data(), c.width, c.height, c.width}, c.cross, c.armX, c.armY);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(pixels[std::size_t(y) * c.width + x], c.black.count({x, y}) ? OpaqueBlack : White) << x << ',' << y;
}

INSTANTIATE_TEST_SUITE_P(Table, CrosshairTable, ::testing::Values(
    // Lines from (3-2, 2) to (3+2, 2) and (3, 2-1) to (3, 2+1): x 1..4 and y 1..2.
    CrossCase{"middle", 8, 5, {3, 2}, 2, 1, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {3, 1}}},
    // Clipped at the picture's top-left.
    CrossCase{"clipped_top_left", 4, 4, {0, 0}, 2, 2, {{0, 0}, {1, 0}, {0, 1}}},
    // Clipped at the right and bottom: the far end lies outside anyway.
    CrossCase{"clipped_bottom_right", 4, 4, {3, 3}, 2, 2, {{1, 3}, {2, 3}, {3, 3}, {3, 1}, {3, 2}}},
    // Arms of 0 (a view under 4 pixels) draw nothing at all.
    CrossCase{"zero_arms", 3, 3, {1, 1}, 0, 0, {}},
    // A cross outside the picture: only the part of the other line that crosses it.
    CrossCase{"cross_left_of_picture", 6, 3, {-2, 1}, 4, 1, {{0, 1}, {1, 1}}},
    CrossCase{"cross_far_away", 6, 3, {100, 100}, 4, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

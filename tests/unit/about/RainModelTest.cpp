#include "about/core/RainModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace voxmira;

namespace {

// Hands out the given numbers in order, checking that each lies in the range asked for; once
// they run out, every answer is the range's low end.
struct ScriptedRandom {
    std::deque<int> values;
    RainRandom source()
    {
        return [this](int low, int high) {
            if (values.empty())
                return low;
            const int v = values.front();
            values.pop_front();
            EXPECT_GE(v, low);
            EXPECT_LE(v, high);
            return v;
        };
    }
};

struct DrawnStep {
    RainDrop drop;
    char16_t c;
};

std::vector<DrawnStep> tick(RainModel& rain)
{
    std::vector<DrawnStep> drawn;
    rain.RainTick([&](const RainDrop& d, char16_t c) { drawn.push_back({d, c}); });
    return drawn;
}

} // namespace

struct EraseCase {
    const char* name;
    int matrixHeight;
    int row;
    int erased;
};

class RainEraseRow : public testing::TestWithParam<EraseCase> {};

TEST_P(RainEraseRow, FortyRowsBehindTheHeadCircularly)
{
    EXPECT_EQ(RainModel::eraseRow(GetParam().row, GetParam().matrixHeight), GetParam().erased);
}

INSTANTIATE_TEST_SUITE_P(Rows, RainEraseRow,
    testing::Values(EraseCase{"head20", 33, 20, 14}, EraseCase{"head2", 33, 2, 30},
                    EraseCase{"head0", 33, 0, 28},
                    EraseCase{"lastRowBeforeRestart", 33, 34, 28},
                    EraseCase{"tallColumnNoWrap", 100, 45, 5},
                    EraseCase{"exactlyForty", 100, 40, 0},
                    // Shorter columns than 40 rows wrap more than once.
                    EraseCase{"shortColumn", 5, 3, 5},
                    EraseCase{"noRows", 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ColorCase {
    const char* name;
    int brightness;
    RainColor head;
    RainColor trail;
};

class RainColors : public testing::TestWithParam<ColorCase> {};

TEST_P(RainColors, GreenTonesOfHeadAndTrail)
{
    EXPECT_EQ(RainModel::headColor(GetParam().brightness), GetParam().head);
    EXPECT_EQ(RainModel::trailColor(GetParam().brightness), GetParam().trail);
}

INSTANTIATE_TEST_SUITE_P(Brightness, RainColors,
    testing::Values(ColorCase{"full", 99, {148, 252, 98}, {49, 84, 32}},
                    ColorCase{"half", 50, {74, 127, 49}, {24, 42, 16}},
                    ColorCase{"dark", 0, {0, 0, 0}, {0, 0, 0}},
                    // The trail's level is a third of the head's, rounded down before the tint.
                    ColorCase{"faint", 1, {1, 2, 0}, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RainModel, TwoDropsPerColumnWithinTheGrid)
{
    ScriptedRandom random;
    // Drop 0: row 5, speed 2, brightness 70; the rest take the low ends.
    random.values = {5, 2, 70};
    RainModel rain(random.source());
    rain.setGrid(446, 374);  // 55 x 31 cells: the partial last column and row are left out
    ASSERT_EQ(rain.matrixWidth(), 55);
    ASSERT_EQ(rain.matrixHeight(), 31);
    ASSERT_EQ(rain.dropCount(), 110);
    EXPECT_EQ(rain.drop(0).row, 5);
    EXPECT_EQ(rain.drop(0).speed, 2);
    EXPECT_EQ(rain.drop(0).brightness, 70);
    EXPECT_EQ(rain.drop(54).column, 54);
    EXPECT_EQ(rain.drop(55).column, 0);
    EXPECT_EQ(rain.drop(109).column, 54);
}

// The grid follows the window's outer size: the 446 x 374 client area in a tool window's frame
// (3-pixel borders, a 26-pixel caption: 452 x 403 outside) has 56 columns and 33 rows, two rows
// more than the client area alone.
TEST(RainModel, GridOfTheFramedWindow)
{
    RainModel rain;
    rain.setGrid(452, 403);
    EXPECT_EQ(rain.matrixWidth(), 56);
    EXPECT_EQ(rain.matrixHeight(), 33);
    EXPECT_EQ(RainModel::eraseRow(20, rain.matrixHeight()), 14);
    EXPECT_EQ(RainModel::eraseRow(2, rain.matrixHeight()), 30);
}

TEST(RainModel, DropTableStopsAtItsSize)
{
    RainModel rain;
    rain.setGrid(8 * 3000, 120);  // 6000 drops asked for
    EXPECT_EQ(rain.dropCount(), RainModel::MaxDrops);
    rain.AddDrop();
    EXPECT_EQ(rain.dropCount(), RainModel::MaxDrops);
    EXPECT_EQ(rain.drop(RainModel::MaxDrops - 1).column, (RainModel::MaxDrops - 1) % 3000);
}

TEST(RainModel, NoColumnsNoDrops)
{
    RainModel rain;
    rain.setGrid(7, 374);
    EXPECT_EQ(rain.matrixWidth(), 0);
    EXPECT_EQ(rain.dropCount(), 0);
    rain.AddDrop();  // nowhere to put one: no division by the empty width
    EXPECT_EQ(rain.dropCount(), 0);
    EXPECT_TRUE(tick(rain).empty());
    EXPECT_EQ(rain.frameCounter(), 1u);

    // Negative sizes (a window that reports none) mean no grid either.
    rain.setGrid(-100, -5);
    EXPECT_EQ(rain.dropCount(), 0);
}

TEST(RainModel, NoRowsKeepsDropsAtTheTop)
{
    RainModel rain([](int, int high) { return high; });
    rain.setGrid(16, 11);
    ASSERT_EQ(rain.matrixHeight(), 0);
    ASSERT_EQ(rain.dropCount(), 4);
    for (int i = 0; i < rain.dropCount(); ++i)
        EXPECT_EQ(rain.drop(i).row, 0);
}

TEST(RainModel, DrawsEveryFrameMovesEverySpeedFrames)
{
    ScriptedRandom random;
    random.values = {0, 3, 10, 0, 1, 10};  // drop 0 at row 0 speed 3; drop 1 at row 0 speed 1
    RainModel rain(random.source());
    rain.setGrid(8, 120);  // one column, ten rows
    ASSERT_EQ(rain.dropCount(), 2);
    std::vector<int> rowsOfSlow, rowsOfFast;
    for (int frame = 0; frame < 6; ++frame) {
        const auto drawn = tick(rain);
        ASSERT_EQ(drawn.size(), 2u);
        rowsOfSlow.push_back(drawn[0].drop.row);
        rowsOfFast.push_back(drawn[1].drop.row);
    }
    // Drawn before moving; the slow drop moves on frames 0 and 3 only.
    EXPECT_EQ(rowsOfSlow, (std::vector<int>{0, 1, 1, 1, 2, 2}));
    EXPECT_EQ(rowsOfFast, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(rain.frameCounter(), 6u);
}

TEST(RainModel, RestartsPastTheLastRowWithNewSpeedAndBrightness)
{
    ScriptedRandom random;
    random.values = {2, 1, 40};  // the column's first drop; the second takes the low ends
    RainModel rain(random.source());
    rain.setGrid(8, 36);  // three rows: the drop may go to row 4 before it restarts
    ASSERT_EQ(rain.matrixHeight(), 3);
    tick(rain);  // row 2 -> 3
    tick(rain);  // 3 -> 4 = matrixHeight + 1: still falling
    EXPECT_EQ(rain.drop(0).row, 4);
    // Next frame: the drop's character, its restart's speed and brightness, the next drop's character.
    random.values = {0, 3, 77, 0};
    tick(rain);
    EXPECT_EQ(rain.drop(0).row, 0);
    EXPECT_EQ(rain.drop(0).column, 0);
    EXPECT_EQ(rain.drop(0).speed, 3);
    EXPECT_EQ(rain.drop(0).brightness, 77);
    EXPECT_TRUE(random.values.empty());
}

TEST(RainModel, CharactersComeFromTheRainText)
{
    ScriptedRandom random;
    random.values = {0, 1, 0, 0, 1, 0, /* chars */ 2, 1};
    RainModel rain(random.source());
    rain.setGrid(8, 120);
    const auto drawn = tick(rain);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].c, u'r');
    EXPECT_EQ(drawn[1].c, u'i');
}

TEST(RainModel, CellsOfOneStep)
{
    RainModel rain;
    rain.setGrid(446, 408);  // 34 rows
    const DropCells top = rain.cells({3, 0, 1, 99});
    EXPECT_EQ(top.x, 24);
    EXPECT_FALSE(top.hasTrail);  // nothing above the top row
    EXPECT_EQ(top.headTop, 0);
    EXPECT_EQ(top.eraseTop, 30 * 12);
    const DropCells mid = rain.cells({3, 20, 1, 50});
    EXPECT_TRUE(mid.hasTrail);
    EXPECT_EQ(mid.trailTop, 19 * 12);
    EXPECT_EQ(mid.headTop, 20 * 12);
    EXPECT_EQ(mid.eraseTop, 15 * 12);
    EXPECT_EQ(mid.head, (RainColor{74, 127, 49}));
    EXPECT_EQ(mid.trail, (RainColor{24, 42, 16}));
}

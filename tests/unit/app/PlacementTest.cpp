/*
 * Tests how a window's position, size and state are read from and written to the settings file.
 * Restoring is checked through the plan computed from given file content and a screen size, saving
 * through the exact bytes the file holds afterwards. Both work on a real settings.ini in a
 * temporary folder.
 */
#include "support/TempFolder.h"
#include "app/core/Placement.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxmira {
namespace {

namespace fs = std::filesystem;

class PlacementTest : public ::testing::Test {
protected:
    // Replaces the whole file on each call, so rows do not affect each other. The unnamed stream
    // is closed at the end of its statement, before the settings object is built.
    SettingsFile withContent(const std::string& lines)
    {
        std::ofstream(dir / "settings.ini", std::ios::binary) << "[Settings]\r\n" << lines;
        return SettingsFile(dir / "settings.ini");
    }
    std::string content() const
    {
        // Binary mode keeps CRLF as it is, which the exact comparisons rely on.
        std::ifstream in(dir / "settings.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    voxmira::test::TempFolder folder{"voxmira-placement"};
    // Reads folder, so it must be declared after it.
    fs::path dir = folder.path();
};

TEST_F(PlacementTest, RestorePlan)
{
    struct Row {
        const char* name;
        const char* settings;
        std::optional<int> left, top, width, height;
        WindowShowState state;
        bool startMinimized;
    };
    const auto N = std::nullopt;
    // The screen is 1280 by 1024. A size equal to the screen's is kept, while 0 and 1025 are
    // dropped; -5 passes, since only zero and too large values are excluded. Left and Top count
    // only as a pair, and when present but empty they give 0. The state words match in exact case
    // only.
    const Row rows[] = {
        {"fresh file", "", N, N, N, N, WindowShowState::Normal, false},
        {"left and top", "Left=-20\r\nTop=$10\r\n", -20, 16, N, N, WindowShowState::Normal, false},
        {"left without top opens centred", "Left=100\r\n", N, N, N, N, WindowShowState::Normal, false},
        {"empty left and top still exist", "Left=\r\ntop=\r\n", 0, 0, N, N, WindowShowState::Normal, false},
        {"size within the screen", "Width=1280\r\nHeight=300\r\n", N, N, 1280, 300, WindowShowState::Normal, false},
        {"zero, too large or not a number", "Width=0\r\nHeight=1025\r\n", N, N, N, N, WindowShowState::Normal, false},
        {"size that is no number", "Width=wide\r\nHeight=12px\r\n", N, N, N, N, WindowShowState::Normal, false},
        {"negative size is below the screen's", "Width=-5\r\n", N, N, -5, N, WindowShowState::Normal, false},
        {"maximized", "WindowState=Maximized\r\n", N, N, N, N, WindowShowState::Maximized, false},
        {"maximized in lower case", "WindowState=maximized\r\n", N, N, N, N, WindowShowState::Normal, false},
        {"minimized wins over maximized", "WindowState=Maximized\r\nStartMinimized=ON\r\n", N, N, N, N,
         WindowShowState::Minimized, true},
        {"start minimized in lower case", "StartMinimized=on\r\n", N, N, N, N, WindowShowState::Normal, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const PlacementPlan plan = planPlacementRestore(withContent(r.settings), 1280, 1024);
        EXPECT_EQ(plan.left, r.left);
        EXPECT_EQ(plan.top, r.top);
        EXPECT_EQ(plan.width, r.width);
        EXPECT_EQ(plan.height, r.height);
        EXPECT_EQ(plan.state, r.state);
        EXPECT_EQ(plan.startMinimized, r.startMinimized);
    }
}

TEST_F(PlacementTest, NormalStateWritesPlacementInOrder)
{
    SettingsFile settings(dir / "settings.ini");
    // The rectangle is given as left, top, width, height, but Height is written before Width.
    savePlacementOnResize(settings, WindowShowState::Normal, {10, -4, 600, 250});
    EXPECT_EQ(content(), "[Settings]\r\nLeft=10\r\nTop=-4\r\nHeight=250\r\nWidth=600\r\nWindowState=Normal\r\n");
}

TEST_F(PlacementTest, MaximizedKeepsLastNormalPlacementAndMinimizedWritesNothing)
{
    SettingsFile settings = withContent("Left=10\r\nTop=20\r\nHeight=250\r\nWidth=600\r\nWindowState=Normal\r\n");
    // The maximized rectangle must not reach the file, or the last normal placement would be lost.
    savePlacementOnResize(settings, WindowShowState::Maximized, {0, 0, 1280, 1024});
    EXPECT_EQ(content(), "[Settings]\r\nLeft=10\r\nTop=20\r\nHeight=250\r\nWidth=600\r\nWindowState=Maximized\r\n");

    // With the file gone, a single write would create it again and show.
    fs::remove(dir / "settings.ini");
    savePlacementOnResize(settings, WindowShowState::Minimized, {0, 0, 160, 30});
    EXPECT_FALSE(fs::exists(dir / "settings.ini"));
}

} // namespace
} // namespace voxmira

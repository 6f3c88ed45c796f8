/*
 * Tests on a real temporary folder how the data folder is chosen: the program's own folder when it
 * proves writable, otherwise a user folder that is created on demand. The tests steer the answer
 * by planting or omitting chk.tmp.
 */
#include "support/TempFolder.h"
#include "app/core/DataFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace voxmira {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(exe); }
    voxmira::test::TempFolder folder{"voxmira-datafolder"};
    // These initialisers read folder and root, so the declaration order must stay. Only exe is
    // created by SetUp; config stays a bare path.
    fs::path root = folder.path(), exe = root / "portable", config = root / "config";
};

TEST_F(DataFolderTest, WritableFolderAnswersYesAndLeavesNoProbe)
{
    EXPECT_TRUE(IsFolderWritable(exe));
    EXPECT_TRUE(IsFolderWritable(exe.string() + "/"));
    EXPECT_FALSE(fs::exists(exe / "chk.tmp"));
    EXPECT_TRUE(fs::is_empty(exe));
}

TEST_F(DataFolderTest, ExistingProbeOrMissingFolderAnswersNo)
{
    { std::ofstream(exe / "chk.tmp") << "a user's file"; }
    EXPECT_FALSE(IsFolderWritable(exe));
    std::ifstream in(exe / "chk.tmp");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "a user's file");  // never overwritten or removed
    EXPECT_FALSE(IsFolderWritable(root / "missing"));
}

TEST_F(DataFolderTest, PortableFolderWhenWritable)
{
    EXPECT_EQ(chooseDataFolder(exe, config, "MIRTANE", "Voxmira"), exe.string() + "/");
    EXPECT_FALSE(fs::exists(config));
}

TEST_F(DataFolderTest, UserFolderWhenProbeExistsAndItIsCreated)
{
    { std::ofstream(exe / "chk.tmp") << ""; }
    // This local hides the fixture's member folder. An existing chk.tmp alone is enough to reject
    // exe.
    const std::string folder = chooseDataFolder(exe, config, "MIRTANE", "Voxmira");
    EXPECT_EQ(folder, (config / "MIRTANE" / "Voxmira").string() + "/");
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
} // namespace voxmira

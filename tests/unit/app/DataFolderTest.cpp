#include "app/core/DataFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace voxmira {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/voxmira-datafolder-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        exe = root / "portable";
        config = root / "config";
        fs::create_directories(exe);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root, exe, config;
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
    const std::string folder = chooseDataFolder(exe, config, "MIRTANE", "Voxmira");
    EXPECT_EQ(folder, (config / "MIRTANE" / "Voxmira").string() + "/");
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
} // namespace voxmira

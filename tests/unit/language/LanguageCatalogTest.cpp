/*
 * Checks how a LanguageCatalog turns an executable folder and a language code into translations,
 * using real files in a temporary Languages folder. The code leads to a file name through
 * LanguageCodes.csv, the name to a file found in the folder, and that file's lines to the
 * translations. Where a step finds nothing, translate gives the English text back, so an expected
 * "OK" means that no translation was loaded. The folder must be filled before load is called,
 * since the tests judge what load found at that moment.
 */
#include "support/TempFolder.h"
#include "language/core/LanguageCatalog.h"
#include "language/core/LanguageFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace voxmira {
namespace {

namespace fs = std::filesystem;

// A throw-away executable folder with a "Languages" folder the test fills.
class LanguageCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(m_exeDir / "Languages"); }

    fs::path languages() const { return m_exeDir / "Languages"; }
    void write(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // a load follows. Binary mode keeps "\r\n" and "\n" as given on Windows too, and an
        // existing file is replaced.
        std::ofstream(languages() / name, std::ios::binary) << bytes;
    }
    std::string loadAndTranslate(std::uint16_t code, const std::string& english)
    {
        // A new catalog for each call, so no row can pass on what an earlier one loaded.
        LanguageCatalog catalog;
        catalog.load(m_exeDir, code);
        return catalog.translate(english);
    }

    voxmira::test::TempFolder m_folder{"voxmira-lang"};
    // Initialised from m_folder, so it must stay declared after it: members are built in the order
    // of declaration.
    fs::path m_exeDir = m_folder.path();
};

TEST_F(LanguageCatalogTest, CodeTableAndFileNamesChooseTheFile)
{
    write("German.lang.txt", "{OK}Gut\n");
    write("Germanlang.txt", "{OK}Ohne Punkt\n");
    write("French.lang.txt", "{OK}Bien\n");
    write("notes.txt", "{OK}never\n");
    struct Row { const char* name; const char* csv; const char* expected; };
    // The wanted code is 1031 in each row. With a second comma the name becomes
    // "German.lang.txt,x", which no file has, so the text stays English. notes.txt exists and
    // holds a translation, but its name does not end in "lang.txt".
    const Row rows[] = {
        {"spaces and case", "  1031 ,  german.LANG.txt  \r\n", "Gut"},
        {"second comma", "1031,German.lang.txt,x\r\n", "OK"},
        {"first line wins", "1031,French.lang.txt\r\n1031,German.lang.txt\r\n", "Bien"},
        {"name without the dot", "1031,Germanlang.txt\r\n", "Ohne Punkt"},
        {"other code only", "1036,French.lang.txt\r\n", "OK"},
        {"file not a language file", "1031,notes.txt\r\n", "OK"},
        {"named file missing", "1031,Italian.lang.txt\r\n", "OK"},
        {"empty table", "", "OK"},
    };
    for (const Row& r : rows) {
        write("LanguageCodes.csv", r.csv);
        EXPECT_EQ(loadAndTranslate(1031, "OK"), r.expected) << r.name;
    }
}

TEST_F(LanguageCatalogTest, LoadedStateNamesTheFileAsFoundOnDisk)
{
    write("LanguageCodes.csv", "1031,GERMAN.lang.txt\n");
    // Starts with a UTF-8 byte order mark, mixes in a blank line and a note, and ends without a
    // line end. The table below must have four entries: the mark is gone, the blank line and the
    // note stay, and the last line counts.
    write("German.lang.txt", "\xEF\xBB\xBF{Yes}Ja\r\n\r\nnote\r\n{No}Nein");
    LanguageCatalog catalog;
    catalog.load(m_exeDir, 1031);
    EXPECT_EQ(catalog.languageFolder(), m_exeDir / "Languages");
    // The table says "GERMAN.lang.txt"; the path must carry the spelling of the directory entry
    // instead.
    EXPECT_EQ(catalog.languageFilePath(), languages() / "German.lang.txt");
    EXPECT_EQ(catalog.languageTable(), (std::vector<std::string>{"{Yes}Ja", "", "note", "{No}Nein"}));
    EXPECT_EQ(catalog.translate("No"), "Nein");

    // Loading again starts afresh: a code without a line leaves nothing loaded.
    catalog.load(m_exeDir, 1036);
    EXPECT_TRUE(catalog.languageFilePath().empty());
    EXPECT_TRUE(catalog.languageTable().empty());
    EXPECT_EQ(catalog.translate("No"), "No");
}

TEST_F(LanguageCatalogTest, MissingFolderOrTableMeansEnglish)
{
    write("German.lang.txt", "{OK}Gut\n");
    EXPECT_EQ(loadAndTranslate(1031, "OK"), "OK");  // no LanguageCodes.csv

    // With the folder itself gone, load must still return normally; an exception here would fail
    // the test.
    fs::remove_all(languages());
    LanguageCatalog catalog;
    catalog.load(m_exeDir, 1031);
    EXPECT_TRUE(catalog.languageFiles().empty());
    EXPECT_TRUE(catalog.languageFilePath().empty());
    EXPECT_EQ(catalog.translate("OK"), "OK");
}

TEST_F(LanguageCatalogTest, FindLanguageFilesListsFilesOnly)
{
    write("German.lang.txt", "");
    write("Germanlang.txt", "");
    write("TURKISH.LANG.TXT", "");
    write("lang.txt", "");
    write("German.lang.txt.bak", "");
    write("LanguageCodes.csv", "");
    fs::create_directory(languages() / "Folder.lang.txt");
    // "kept" stands in the vector before the call and must survive, because findLanguageFiles
    // appends to what it is given. Names count when they end in "lang.txt" in either case, with or
    // without a dot before it, so "lang.txt" alone is listed and the ".bak" file is not.
    std::vector<std::string> expected{"kept", "German.lang.txt", "Germanlang.txt", "TURKISH.LANG.TXT", "lang.txt"};
#ifndef _WIN32
    // Links to folders and named pipes as POSIX has them.
    fs::create_directory_symlink(languages() / "Folder.lang.txt", languages() / "Link.lang.txt");
    ASSERT_EQ(::mkfifo((languages() / "Pipe.lang.txt").c_str(), 0600), 0);
    // The pipe is listed although it cannot be read as a file, while the link to a folder is left
    // out. Refusing the pipe is left to the load, as the next test shows.
    expected.push_back("Pipe.lang.txt");
#endif
    // Directory order is unspecified, so both lists are sorted, from the second entry on to leave
    // "kept" in front.
    std::sort(expected.begin() + 1, expected.end());

    std::vector<std::string> files{"kept"};
    findLanguageFiles(languages(), files);
    std::sort(files.begin() + 1, files.end());
    EXPECT_EQ(files, expected);
    findLanguageFiles(m_exeDir / "missing", files);
    EXPECT_EQ(files.size(), expected.size());
}

#ifndef _WIN32
// Named pipes are POSIX's.
TEST_F(LanguageCatalogTest, APipeInPlaceOfAFileIsNotReadAndDoesNotBlock)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here: a load
    // that opened it that way would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((languages() / "German.lang.txt").c_str(), 0600), 0);
    write("LanguageCodes.csv", "1031,German.lang.txt\n");
    EXPECT_EQ(loadAndTranslate(1031, "OK"), "OK");

    // The regular file has to go first, since mkfifo fails on a path that exists.
    fs::remove(languages() / "LanguageCodes.csv");
    ASSERT_EQ(::mkfifo((languages() / "LanguageCodes.csv").c_str(), 0600), 0);
    EXPECT_EQ(loadAndTranslate(1031, "OK"), "OK");
}
#endif

// A file that cannot be read whole fails the load, which the main window reports.
TEST_F(LanguageCatalogTest, OversizedChosenFileFailsAndLeavesEnglish)
{
    write("LanguageCodes.csv", "1031,German.lang.txt\n");
    // The first line is a valid translation, so a load that kept the part it could read would give
    // "Gut" at the end instead of "OK".
    write("German.lang.txt", "{OK}Gut\n" + std::string(5 * 1024 * 1024, 'x'));
    LanguageCatalog catalog;
    try {
        catalog.load(m_exeDir, 1031);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message must contain the full path, so that a report of it tells which file failed.
        EXPECT_NE(std::string(e.what()).find((languages() / "German.lang.txt").string()), std::string::npos);
    }
    EXPECT_EQ(catalog.translate("OK"), "OK");
}

TEST_F(LanguageCatalogTest, ALanguageNameChoosesItsFileDirectly)
{
    write("German.lang.txt", "{OK}Gut\n");
    write("French.lang.txt", "{OK}Bien\n");
    write("LanguageCodes.csv", "1031,German.lang.txt\n");
    LanguageCatalog catalog;
    // The name wins over the code: 1031 alone would give "Gut".
    catalog.load(m_exeDir, 1031, "French");
    EXPECT_EQ(catalog.translate("OK"), "Bien");
    // The path would lead to the existing German file, but a name with folders in it matches no
    // listed file. The code is not used as a fallback either, or the result would be "Gut".
    catalog.load(m_exeDir, 1031, "../Languages/German");
    EXPECT_EQ(catalog.translate("OK"), "OK");
}

} // namespace
} // namespace voxmira

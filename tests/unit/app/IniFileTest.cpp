#include "support/TempFolder.h"
#include "common/IniFile.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace voxmira {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::string_view kDefault = "<default>";

std::string readBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

std::vector<std::string> entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-16LE bytes with the byte-order mark, as a UTF-16 settings file holds them.
std::string utf16leFile(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

class TempDirTest : public ::testing::Test {
protected:
    voxmira::test::TempFolder m_folder{"voxmira-ini"};
    fs::path m_dir = m_folder.path();
    fs::path m_file = m_dir / "settings.ini";
};

// ----- reading ------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string_view content;
    const char* section;
    const char* key;
    std::optional<std::string_view> expected; // nullopt: the key is not there
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadRules : public TempDirTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IniReadRules, ReadStringAndValueExistsAgree)
{
    const ReadCase& c = GetParam();
    writeBytes(m_file, c.content);
    const IniFile ini(m_file);
    EXPECT_EQ(ini.readString(c.section, c.key, kDefault), c.expected.value_or(kDefault));
    EXPECT_EQ(ini.valueExists(c.section, c.key), c.expected.has_value());
}

const ReadCase kReadCases[] = {
    {"AsciiNamesIgnoreCase", "[Settings]\r\nVolume=5\r\n", "sETTINGS", "VOLUME", "5"},
    {"UnicodeNamesFoldCase", "[Größe]\r\nΣίσυφος=1\r\n", "GRÖSSE", "ΣΊΣΥΦΟΣ", "1"},
    {"AsciiFileNameMatchesNonAsciiCaller", "[Strasse]\r\nk=1\r\n", "STRAßE", "\u212A", "1"},
    {"BlanksAroundNamesAndValue", " \t[ \tMain\t ] \r\n \t Key \t= \t some value \t\r\n", "main",
     "key", "some value"},
    {"DoubleQuotesRemoved", "[S]\r\nKey = \"  padded  \" \r\n", "S", "Key", "  padded  "},
    {"SingleQuotesRemoved", "[S]\r\nKey='x'\r\n", "S", "Key", "x"},
    {"MismatchedQuotesKept", "[S]\r\nKey=\"x'\r\n", "S", "Key", "\"x'"},
    {"LoneQuoteKept", "[S]\r\nKey=\"\r\n", "S", "Key", "\""},
    {"OnlyOnePairRemoved", "[S]\r\nKey=\"\"x\"\"\r\n", "S", "Key", "\"x\""},
    {"EmptyQuotesGiveEmptyText", "[S]\r\nKey=''\r\n", "S", "Key", ""},
    {"EmptyValueIsNotDefault", "[S]\r\nKey=\r\n", "S", "Key", ""},
    {"BlankValueIsEmpty", "[S]\r\nKey= \t \r\n", "S", "Key", ""},
    {"EqualsInsideValue", "[S]\r\nKey=a=b\r\n", "S", "Key", "a=b"},
    {"MissingKey", "[S]\r\nOther=1\r\n", "S", "Key", std::nullopt},
    {"MissingSection", "[T]\r\nKey=1\r\n", "S", "Key", std::nullopt},
    {"CommentIsNoKey", "[S]\r\n;Key=1\r\n", "S", "Key", std::nullopt},
    {"IndentedCommentIsNoKeyByAnyName", "[S]\r\n \t;Key=1\r\n", "S", ";Key", std::nullopt},
    {"LineWithoutEqualsIsNoKey", "[S]\r\nKey\r\n", "S", "Key", std::nullopt},
    {"FirstKeyWins", "[S]\r\nkey=1\r\nKEY=2\r\n", "S", "Key", "1"},
    {"OnlyFirstMatchingSectionCounts", "[S]\r\nA=1\r\n[s]\r\nKey=2\r\n", "S", "Key", std::nullopt},
    {"KeyOfLaterSection", "[A]\r\nKey=1\r\n[S]\r\nKey=2\r\n", "S", "Key", "2"},
    {"SectionEndsAtNextHeader", "[S]\r\n[T]\r\nKey=1\r\n", "S", "Key", std::nullopt},
    {"LinesBeforeFirstSectionBelongNowhere", "Key=1\r\n[S]\r\n", "S", "Key", std::nullopt},
    {"BracketWithoutCloseIsNoSection", "[S\r\nKey=1\r\n", "S", "Key", std::nullopt},
    {"TextAfterSectionHeaderIgnored", "[S] ; note\r\nKey=1\r\n", "S", "Key", "1"},
    {"MixedLineEndsAndNoFinalBreak", "[S]\nA=1\rKey=2", "S", "Key", "2"},
    {"Utf8ByteOrderMarkSkipped", "\xEF\xBB\xBF[S]\r\nKey=1\r\n", "S", "Key", "1"},
    {"InvalidBytesElsewhereHarmless", "[S]\r\n\xC0\xAF=\x80\r\nKey=ok\r\n", "S", "Key", "ok"},
    {"InvalidBytesInValueReplaced", "[S]\r\nKey=a\xFFz\r\n", "S", "Key", "a\xEF\xBF\xBDz"},
};

INSTANTIATE_TEST_SUITE_P(Table, IniReadRules, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

using IniFileTest = TempDirTest;

TEST_F(IniFileTest, MissingFileGivesDefaultsAndStaysMissing)
{
    const IniFile ini(m_file);
    EXPECT_EQ(ini.readString("S", "Key", "def"), "def");
    EXPECT_EQ(ini.readInteger("S", "Key", 17), 17);
    EXPECT_FALSE(ini.valueExists("S", "Key"));
    EXPECT_FALSE(fs::exists(m_file));
}

TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow)
{
    IniFile writer(m_file);
    const IniFile reader(m_file);
    writer.writeString("S", "Key", "one");
    EXPECT_EQ(reader.readString("S", "Key", ""), "one");
    writeBytes(m_file, "[S]\r\nKey=two\r\n");
    EXPECT_EQ(writer.readString("S", "Key", ""), "two");
    EXPECT_EQ(reader.readString("S", "Key", ""), "two");
}

// ----- integers -----------------------------------------------------------------------------

TEST(IniIntegerTest, ParsesDecimalAndHexOnly)
{
    const struct {
        std::string_view text;
        std::optional<int> expected;
    } cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"0xaB", 171},
        {"$FFFFFFFF", -1},
        {"0x80000000", INT_MIN},
        {"$00000010", 16},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {" 12", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"$123456789", std::nullopt},
        {"0x000000001", std::nullopt},
        {"$G", std::nullopt},
        {"$-1", std::nullopt},
        {"-$1", std::nullopt},
        {"+0x1", std::nullopt},
        {"0x 1", std::nullopt},
        {"x1F", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIniInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(IniFileTest, ReadIntegerUsesTheReadStringValue)
{
    writeBytes(m_file, "[N]\r\nq = \"-42\" \r\nhex='$ff'\r\ninner=\" 5\"\r\nbad=12a\r\nempty=\r\n");
    const IniFile ini(m_file);
    EXPECT_EQ(ini.readInteger("n", "Q", 7), -42);
    EXPECT_EQ(ini.readInteger("N", "hex", 7), 255);
    EXPECT_EQ(ini.readInteger("N", "inner", 7), 7);
    EXPECT_EQ(ini.readInteger("N", "bad", 7), 7);
    EXPECT_EQ(ini.readInteger("N", "empty", 7), 7);
    EXPECT_EQ(ini.readInteger("N", "missing", 7), 7);
}

TEST_F(IniFileTest, WriteIntegerStoresDecimal)
{
    IniFile ini(m_file);
    for (const int v : {INT_MIN, -1, 0, 1, INT_MAX}) {
        ini.writeInteger("N", "v", v);
        EXPECT_EQ(readBytes(m_file), "[N]\r\nv=" + std::to_string(v) + "\r\n");
        EXPECT_EQ(ini.readInteger("N", "v", 12345), v);
    }
}

// ----- length limit -------------------------------------------------------------------------

std::string repeat(std::string_view s, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

struct LimitCase {
    const char* name;
    std::string stored;
    std::string expected;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class IniReadLimit : public TempDirTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(IniReadLimit, CutsAt2047Utf16Units)
{
    writeBytes(m_file, "[S]\r\nKey=" + GetParam().stored + "\r\n");
    EXPECT_EQ(IniFile(m_file).readString("S", "Key", ""), GetParam().expected);
}

const std::string kEmoji = "\xF0\x9F\x98\x80"; // U+1F600: two UTF-16 units

INSTANTIATE_TEST_SUITE_P(
    Table, IniReadLimit,
    ::testing::Values(
        LimitCase{"Exactly2047", std::string(2047, 'a'), std::string(2047, 'a')},
        LimitCase{"Cut2048To2047", std::string(2048, 'a'), std::string(2047, 'a')},
        LimitCase{"PairEndingAtLimitKept", std::string(2045, 'a') + kEmoji,
                  std::string(2045, 'a') + kEmoji},
        LimitCase{"PairAcrossLimitDropped", std::string(2046, 'a') + kEmoji + "b",
                  std::string(2046, 'a')},
        LimitCase{"TwoByteCharsCountOneUnit", repeat("é", 2047), repeat("é", 2047)},
        LimitCase{"TwoByteCharsCut", repeat("é", 2048), repeat("é", 2047)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, DefaultIsCutLikeAValue)
{
    EXPECT_EQ(IniFile(m_file).readString("S", "Key", std::string(3000, 'd')), std::string(2047, 'd'));
}

// ----- writing ------------------------------------------------------------------------------

TEST_F(IniFileTest, NewFileIsUtf8WithCrLf)
{
    IniFile(m_file).writeString("Settings", "Key", "Value");
    EXPECT_EQ(readBytes(m_file), "[Settings]\r\nKey=Value\r\n");
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

struct WriteCase {
    const char* name;
    std::string_view before;
    const char* section;
    const char* key;
    std::string_view value;
    std::string_view after;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IniWriteRules : public TempDirTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(IniWriteRules, FileBytesAfterWrite)
{
    const WriteCase& c = GetParam();
    writeBytes(m_file, c.before);
    IniFile(m_file).writeString(c.section, c.key, c.value);
    EXPECT_EQ(readBytes(m_file), c.after);
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

const WriteCase kWriteCases[] = {
    {"ReplacesInPlaceKeepingLineEnd", "[A]\nx = \"old\"\nKeep=1\n[B]\ny=2", "a", "X", "5",
     "[A]\nx=5\nKeep=1\n[B]\ny=2"},
    {"UnknownAndInvalidLinesSurvive",
     "; head\n\xC0\xAF junk\r\n[Other]\nk\xFF=\x80\n[A]\r\nx=1\r\n\xFE\xFF\r\n[Z]\rz=\xE2\x82", "A",
     "x", "2", "; head\n\xC0\xAF junk\r\n[Other]\nk\xFF=\x80\n[A]\r\nx=2\r\n\xFE\xFF\r\n[Z]\rz=\xE2\x82"},
    {"NewKeyAfterLastNonBlankLine", "[A]\r\nx=1\r\n;note\r\n\r\n \t\r\n[B]\r\n", "A", "y", "2",
     "[A]\r\nx=1\r\n;note\r\ny=2\r\n\r\n \t\r\n[B]\r\n"},
    {"NewKeyInEmptySection", "[A]\n\n[B]\n", "A", "y", "2", "[A]\ny=2\r\n\n[B]\n"},
    {"NewKeyAtEndWithoutFinalBreak", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\r\ny=2\r\n"},
    {"NewSectionAtEnd", "[A]\nx=1\n", "C", "k", "v", "[A]\nx=1\n[C]\r\nk=v\r\n"},
    {"NewSectionAfterMissingBreak", "[A]\nx=1", "C", "k", "v", "[A]\nx=1\r\n[C]\r\nk=v\r\n"},
    {"FirstMatchingSectionWritten", "[A]\nx=1\n[a]\nx=2\n", "A", "y", "3",
     "[A]\nx=1\ny=3\r\n[a]\nx=2\n"},
    {"KeyBeforeSectionsNotReplaced", "x=0\n[A]\n", "A", "x", "1", "x=0\n[A]\nx=1\r\n"},
    {"CommentedKeyNotReplaced", "[A]\n;x=1\n", "A", "x", "2", "[A]\n;x=1\nx=2\r\n"},
    {"Utf8ByteOrderMarkKept", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "2", "\xEF\xBB\xBF[A]\r\nx=2\r\n"},
    {"LineBreaksInValueBecomeBlanks", "[A]\r\n", "A", "k", "a\r\nb\nc\r", "[A]\r\nk=a  b c \r\n"},
    {"EmptyValue", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, IniWriteRules, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, Utf16FileReadAndWrittenAsUtf16)
{
    std::u16string loneSurrogate = u"junk";
    loneSurrogate.push_back(char16_t(0xD800));
    writeBytes(m_file, utf16leFile(u"[Settings]\r\nName=Zoë 😀\r\n;c\n" + loneSurrogate + u"\r\n"));

    IniFile ini(m_file);
    EXPECT_EQ(ini.readString("settings", "NAME", ""), "Zoë 😀");

    ini.writeString("Settings", "Name", "new");
    ini.writeString("Settings", "Other", "ö");
    ini.writeString("Extra", "K", "v");
    EXPECT_EQ(readBytes(m_file), utf16leFile(u"[Settings]\r\nName=new\r\n;c\n" + loneSurrogate
                                             + u"\r\nOther=ö\r\n[Extra]\r\nK=v\r\n"));
    EXPECT_EQ(ini.readString("Settings", "Other", ""), "ö");
}

TEST_F(IniFileTest, ReplacementKeepsPermissionBits)
{
    writeBytes(m_file, "[A]\r\nx=1\r\n");
    fs::permissions(m_file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    IniFile(m_file).writeString("A", "x", "2");
    EXPECT_EQ(fs::status(m_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, WriteThroughSymlinkKeepsTheLink)
{
    const fs::path real = m_dir / "real.ini";
    writeBytes(real, "[A]\r\nx=1\r\n");
    fs::create_symlink("real.ini", m_file);
    IniFile(m_file).writeString("A", "x", "2");
    EXPECT_TRUE(fs::is_symlink(m_file));
    EXPECT_EQ(readBytes(real), "[A]\r\nx=2\r\n");
    EXPECT_EQ(entries(m_dir), (std::vector<std::string>{"real.ini", "settings.ini"}));
}

// ----- refused writes -----------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare; // returns the path given to IniFile
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class IniRefusedWrite : public TempDirTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(IniRefusedWrite, ThrowsWithFullPathAndLeavesNothingBehind)
{
    const fs::path given = GetParam().prepare(m_dir);
    const std::vector<std::string> before = entries(m_dir);
    IniFile ini(given);
    ASSERT_TRUE(ini.fileName().is_absolute());
    EXPECT_EQ(ini.fileName(), fs::absolute(given));
    try {
        ini.writeString("S", "Key", "Value");
        FAIL() << "write was not refused";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.fileName().string());
    }
    EXPECT_EQ(entries(m_dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IniRefusedWrite,
    ::testing::Values(
        RefusedCase{"SettingsPathIsDirectory",
                    [](const fs::path& dir) {
                        fs::create_directory(dir / "settings.ini");
                        return dir / "settings.ini";
                    }},
        RefusedCase{"FolderMissing", [](const fs::path& dir) { return dir / "missing" / "settings.ini"; }},
        RefusedCase{"ParentIsAFile",
                    [](const fs::path& dir) {
                        writeBytes(dir / "file", "x");
                        return dir / "file" / "settings.ini";
                    }},
        RefusedCase{"RelativePathReportedAbsolute",
                    [](const fs::path& dir) { return fs::relative(dir / "missing" / "settings.ini"); }}),
    [](const auto& info) { return std::string(info.param.name); });

enum ChildExit { kRefused = 0, kNotRefused = 1, kWrongMessage = 2, kOtherError = 3, kSetupFailed = 4 };

int tryRefusedWrite(const fs::path& file, std::string_view value)
{
    IniFile ini(file);
    try {
        ini.writeString("A", "x", value);
    } catch (const IniWriteError& e) {
        return std::string(e.what()) == "Unable to write to " + file.string() ? kRefused : kWrongMessage;
    }
    return kNotRefused;
}

// Runs body in a forked child, so that dropped privileges, limits and signal settings stay there.
int runInChild(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = kOtherError;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct UnprivilegedCase {
    const char* name;
    fs::perms folder;
    fs::perms file;
};
void PrintTo(const UnprivilegedCase& c, std::ostream* os) { *os << c.name; }

class IniUnprivilegedWrite : public TempDirTest, public ::testing::WithParamInterface<UnprivilegedCase> {};

// File modes only bind an unprivileged user, and root ignores them; as root the write runs in a
// child that has become "nobody".
TEST_P(IniUnprivilegedWrite, RefusedAndFileUnchanged)
{
    const UnprivilegedCase& c = GetParam();
    const std::string original = "[A]\r\nx=1\r\n";
    writeBytes(m_file, original);
    fs::permissions(m_file, c.file, fs::perm_options::replace);
    fs::permissions(m_dir, c.folder, fs::perm_options::replace);

    int code;
    if (geteuid() == 0) {
        code = runInChild([&]() -> int {
            std::error_code ec;
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
                || setresuid(65534, 65534, 65534) != 0 || !fs::exists(m_file, ec))
                return kSetupFailed;
            return tryRefusedWrite(m_file, "2");
        });
        if (code == kSetupFailed)
            GTEST_SKIP() << "cannot act as an unprivileged user on " << m_dir;
    } else {
        if (std::FILE* probe = std::fopen((m_dir / "probe").c_str(), "wbx")) {
            std::fclose(probe);
            fs::remove(m_dir / "probe");
            if ((c.folder & fs::perms::owner_write) == fs::perms::none)
                GTEST_SKIP() << "folder modes do not restrict this user";
        }
        code = tryRefusedWrite(m_file, "2");
    }
    fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(m_file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(code, kRefused);
    EXPECT_EQ(readBytes(m_file), original);
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

constexpr auto kReadAndSearch = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

INSTANTIATE_TEST_SUITE_P(
    Table, IniUnprivilegedWrite,
    ::testing::Values(
        UnprivilegedCase{"ReadOnlyFolder", kReadAndSearch,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
        // A file that exists but cannot be read must not be replaced by one holding one key.
        UnprivilegedCase{"UnreadableFileInWritableFolder", fs::perms::all, fs::perms::owner_write}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, FileSizeLimitRefusesWriteAndKeepsTheFile)
{
    // A small content fails only when the stdio buffer is flushed, a large one in fwrite itself.
    const struct {
        rlim_t limit;
        std::size_t valueSize;
    } cases[] = {{512, 1024}, {4096, 64 * 1024}};
    const std::string original = "[A]\r\nx=1\r\n";
    for (const auto& c : cases) {
        writeBytes(m_file, original);
        const int code = runInChild([&]() -> int {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return kSetupFailed;
            return tryRefusedWrite(m_file, std::string(c.valueSize, 'v'));
        });
        EXPECT_EQ(code, kRefused) << c.valueSize;
        EXPECT_EQ(readBytes(m_file), original);
        EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
    }
}

} // namespace
} // namespace voxmira

// The settings file's rules; those that need POSIX file modes, links or limits are in
// IniFilePosixTest.cpp.
#include "IniFileFixture.h"
#include "common/IniFile.h"
#include "common/TextServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <random>

namespace voxmira {
namespace {

using namespace std::string_literals;

// ----- reading ------------------------------------------------------------------------------

struct ReadCase {
    const char* name;
    std::string_view content;
    const char* section;
    const char* key;
    std::optional<std::string_view> expected; // nullopt: the key is not there
    // The match needs full case folding ("ß" is "SS", a final sigma is a sigma), which the
    // Windows comparison does not make (common/TextServices.h): there the key is not found.
    bool needsFullCaseFolding = false;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's namespace;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class IniReadRules : public TempDirTest, public ::testing::WithParamInterface<ReadCase> {};

// Each row is checked through both calls, so readString and valueExists cannot drift apart on what
// counts as a present key.
TEST_P(IniReadRules, ReadStringAndValueExistsAgree)
{
    const ReadCase& c = GetParam();
    const std::optional<std::string_view> expected =
        c.needsFullCaseFolding && text::implementation() == text::Implementation::Win32 ? std::nullopt : c.expected;
    writeBytes(m_file, c.content);
    const IniFile ini(m_file);
    // kDefault occurs in no row, so getting it back means that the key was not found. That
    // separates a missing key from "Key=", which must give empty text and still exist.
    EXPECT_EQ(ini.readString(c.section, c.key, kDefault), expected.value_or(kDefault));
    EXPECT_EQ(ini.valueExists(c.section, c.key), expected.has_value());
}

// Each row isolates one parsing rule. Blanks are trimmed first, then at most one matching pair of
// quotes is removed: Key=""x"" gives "x" with one pair left, while blanks inside the quotes stay.
// CR, LF and CRLF each end a line, so "[S]\nA=1\rKey=2" is three lines. Only the first section
// that matches is searched, even when a later one of the same name holds the key.
const ReadCase kReadCases[] = {
    {"AsciiNamesIgnoreCase", "[Settings]\r\nVolume=5\r\n", "sETTINGS", "VOLUME", "5"},
    {"UnicodeNamesIgnoreCase", "[Größe]\r\nΩμέγα=1\r\n", "GRÖßE", "ΩΜΈΓΑ", "1"},
    {"UnicodeNamesFoldCase", "[Größe]\r\nΣίσυφος=1\r\n", "GRÖSSE", "ΣΊΣΥΦΟΣ", "1", true},
    {"AsciiFileNameMatchesNonAsciiCaller", "[Strasse]\r\nk=1\r\n", "STRAßE", "\u212A", "1", true},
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

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Table, IniReadRules, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

using IniFileTest = TempDirTest;

// Reading is free of side effects: a missing file gives the caller's defaults, and no empty file
// is created.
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
    // The reader is built before the file exists and must still see what is written later, both by
    // another object and by code that bypasses IniFile. Keeping the content in memory between
    // calls would break this test.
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
    // Decimal text must fit a signed int, so 2147483648 is rejected. Hex takes a $ or 0x prefix
    // and one to eight digits read as a 32-bit pattern, which makes $FFFFFFFF -1 and 0x80000000
    // INT_MIN. Leading zeros count as digits: $00000010 is 16, but the nine digits of 0x000000001
    // are refused. Hex takes no sign, and blanks are not trimmed here.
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
    // Parsing starts from the text that readString gives, so outer blanks and quotes are already
    // gone: q reads as -42 and hex as 255. The quotes of inner protect its leading blank, so " 5"
    // is no number and the default 7 comes back, as it does for bad and empty values.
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
    // The first round creates the file and the later ones replace the value, so the exact
    // comparison also proves that no second key or section is added. 12345 is none of the values,
    // so a failed read cannot pass for a good one.
    for (const int v : {INT_MIN, -1, 0, 1, INT_MAX}) {
        ini.writeInteger("N", "v", v);
        EXPECT_EQ(readBytes(m_file), "[N]\r\nv=" + std::to_string(v) + "\r\n");
        EXPECT_EQ(ini.readInteger("N", "v", 12345), v);
    }
}

// ----- length limit -------------------------------------------------------------------------

std::string repeat(std::string_view s, std::size_t n)
{
    // The fill constructor of std::string repeats a single char, while "é" takes two bytes in
    // UTF-8.
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// The text stored after "Key=" and what readString must give back, both as UTF-8.
struct LimitCase {
    const char* name;
    std::string stored;
    std::string expected;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class IniReadLimit : public TempDirTest, public ::testing::WithParamInterface<LimitCase> {};

// The limit counts UTF-16 units, not bytes: 2047 times "é" takes 4094 bytes in the file and is
// still returned whole.
TEST_P(IniReadLimit, CutsAt2047Utf16Units)
{
    writeBytes(m_file, "[S]\r\nKey=" + GetParam().stored + "\r\n");
    EXPECT_EQ(IniFile(m_file).readString("S", "Key", ""), GetParam().expected);
}

const std::string kEmoji = "\xF0\x9F\x98\x80"; // U+1F600: two UTF-16 units

// The emoji rows probe the edge. After 2045 letters the pair fills units 2046 and 2047 and stays.
// After 2046 letters it would need unit 2048, so the whole character goes, leaving 2046 letters;
// the "b" behind it does not move up into the free place.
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

// No file exists here, so the text comes from the caller, yet the same limit of 2047 units applies
// to it.
TEST_F(IniFileTest, DefaultIsCutLikeAValue)
{
    EXPECT_EQ(IniFile(m_file).readString("S", "Key", std::string(3000, 'd')), std::string(2047, 'd'));
}

// ----- writing ------------------------------------------------------------------------------

TEST_F(IniFileTest, NewFileIsUtf8WithCrLf)
{
    // A write to a missing file creates it with section and key, and without a byte-order mark.
    IniFile(m_file).writeString("Settings", "Key", "Value");
    EXPECT_EQ(readBytes(m_file), "[Settings]\r\nKey=Value\r\n");
    // The settings file must be the only entry left, so a helper file used during the write may
    // not remain.
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

// The complete file before and after one writeString call; section, key and value are its
// arguments.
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
    // Comparing the whole file shows that lines the write does not concern keep their exact bytes,
    // including invalid UTF-8.
    EXPECT_EQ(readBytes(m_file), c.after);
    EXPECT_EQ(entries(m_dir), std::vector<std::string>{"settings.ini"});
}

// A replaced line keeps its own line break and the key's spelling from the file, but loses blanks
// and quotes: writing 5 to "X" turns x = "old" into x=5. Added lines end in CRLF whatever the file
// uses. A new key goes after the section's last non-blank line, so blank lines before the next
// header stay below it. In a value, each CR and each LF becomes one blank, so "a\r\nb" gives two
// blanks between a and b.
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

    // The three writes take the three paths in turn: replace a value, add a key to an existing
    // section, and add a section at the end. Each has to keep the file in UTF-16 with a single
    // byte-order mark.
    ini.writeString("Settings", "Name", "new");
    ini.writeString("Settings", "Other", "ö");
    ini.writeString("Extra", "K", "v");
    EXPECT_EQ(readBytes(m_file), utf16leFile(u"[Settings]\r\nName=new\r\n;c\n" + loneSurrogate
                                             + u"\r\nOther=ö\r\n[Extra]\r\nK=v\r\n"));
    EXPECT_EQ(ini.readString("Settings", "Other", ""), "ö");
}

// ----- refused writes -----------------------------------------------------------------------

struct RefusedCase {
    const char* name;
    // Runs before the IniFile is built. It may create entries in dir or change the current folder.
    std::function<fs::path(const fs::path& dir)> prepare; // returns the path given to IniFile
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class IniRefusedWrite : public TempDirTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // A case may move into its folder; the folder can only go once nobody stands in it.
    void TearDown() override { fs::current_path(m_cwd); }
    // Taken when the fixture is built, before a case's prepare can change the current folder.
    const fs::path m_cwd = fs::current_path();
};

TEST_P(IniRefusedWrite, ThrowsWithFullPathAndLeavesNothingBehind)
{
    const fs::path given = GetParam().prepare(m_dir);
    // Listed after prepare, so the entries a case sets up count as already there. A difference at
    // the end then means that the refused write left something behind.
    const std::vector<std::string> before = entries(m_dir);
    IniFile ini(given);
    ASSERT_TRUE(ini.fileName().is_absolute());
    // Both sides resolve the path against the same current folder, because prepare has already
    // made its change.
    EXPECT_EQ(ini.fileName(), fs::absolute(given));
    try {
        ini.writeString("S", "Key", "Value");
        // FAIL returns from the test at once. Only IniWriteError is caught below, so an exception
        // of another type also fails the test.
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
                        // A folder takes the settings file's own name, so the path exists but
                        // cannot be written as a file.
                        fs::create_directory(dir / "settings.ini");
                        return dir / "settings.ini";
                    }},
        RefusedCase{"FolderMissing", [](const fs::path& dir) { return dir / "missing" / "settings.ini"; }},
        RefusedCase{"ParentIsAFile",
                    [](const fs::path& dir) {
                        // A plain file stands where the path needs a folder.
                        writeBytes(dir / "file", "x");
                        return dir / "file" / "settings.ini";
                    }},
        RefusedCase{"RelativePathReportedAbsolute",
                    // Relative to a folder on the same drive: Windows has no path from one drive
                    // to another.
                    [](const fs::path& dir) {
                        fs::current_path(dir);
                        // Only the message and fileName tell this case from FolderMissing: both
                        // must name the full path, though a relative one was given.
                        return fs::path("missing") / "settings.ini";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace voxmira

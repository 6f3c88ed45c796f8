// The translations shipped in languages/: complete, well-formed, and in step with the texts the
// program passes to Translate.
#include "language/core/LanguageCodeTable.h"
#include "language/core/LanguageFile.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace voxmira {
namespace {

namespace fs = std::filesystem;

// Must stay above LanguagesDir, which is built from it: within one source file such constants are
// initialised from top to bottom.
const fs::path SourceDir = VOXMIRA_SOURCE_DIR;
const fs::path LanguagesDir = SourceDir / "languages";

// Every English text the program translates.
const std::vector<std::string> Keys = {
    "OK", "Yes", "No", "Confirmation", "Restart Application?", "About %s", "Info", "Acknowledgements...",
    "How to uninstall...", "License...", "License", "File not found!", "UPDATE AVAILABLE", "Click to download",
    "feedback", "We would really appreciate your feedback.", "What did you like or dislike?", "Include my e-mail:",
    "Send", "I like it!", "I dislike it!", "Success", "Your feedback is received.", "Thank you!", "Failure",
    "Something went wrong. Your feedback could not be delivered.", "Please try again later.",
    "Invalid e-mail address!",
};

// Each shipped language, with its ICU language and script.
struct Shipped { const char* file; const char* language; const char* script; };
// EveryFileTranslatesEveryKeyOnce compares this list with the folder, so a language file has to be
// added or removed in both places.
const Shipped Languages[] = {
    {"German.lang.txt", "de", "Latn"},       {"French.lang.txt", "fr", "Latn"},
    {"Spanish.lang.txt", "es", "Latn"},      {"Italian.lang.txt", "it", "Latn"},
    {"PortugueseBrazil.lang.txt", "pt", "Latn"}, {"Turkish.lang.txt", "tr", "Latn"},
    {"Russian.lang.txt", "ru", "Cyrl"},      {"Polish.lang.txt", "pl", "Latn"},
    {"Dutch.lang.txt", "nl", "Latn"},        {"ChineseSimplified.lang.txt", "zh", "Hans"},
};

// Gives the whole file with its bytes unchanged. A file that cannot be opened gives an empty
// string and no error, so a caller notices it only by what is then missing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts occurrences that do not overlap, as each search goes on behind the last match. The part
// must not be empty: the search would then find the same place for ever.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Language, script (likely one when the locale has none) and region of a Windows identifier.
struct IcuLocale { std::string language, script, region; };
// Asks ICU for the locale of the identifier and fills in the likely script: 1031 gives de_DE, then
// de_Latn_DE, and so "de", "Latn" and "DE". An identifier ICU does not know gives nullopt.
std::optional<IcuLocale> localeOf(std::uint32_t id)
{
    char name[ULOC_FULLNAME_CAPACITY] = {};
    char full[ULOC_FULLNAME_CAPACITY] = {};
    // Shared by the calls below. ICU functions do nothing once the status holds a failure, so one
    // check at the end covers them all.
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(id, name, sizeof name, &status);
    uloc_addLikelySubtags(name, full, sizeof full, &status);
    IcuLocale l;
    char part[ULOC_FULLNAME_CAPACITY] = {};
    uloc_getLanguage(full, part, sizeof part, &status);
    l.language = part;
    uloc_getScript(full, part, sizeof part, &status);
    l.script = part;
    uloc_getCountry(name, part, sizeof part, &status);  // the identifier's own region, not a likely one
    l.region = part;
    if (U_FAILURE(status) || l.language.empty())
        return std::nullopt;
    return l;
}

TEST(ShippedLanguages, EveryFileTranslatesEveryKeyOnce)
{
    std::set<std::string> onDisk;
    for (const auto& entry : fs::directory_iterator(LanguagesDir)) {
        // Leaves LanguageCodes.csv out, which lies in the same folder.
        if (entry.path().extension() == ".txt")
            onDisk.insert(entry.path().filename().string());
    }
    std::set<std::string> expected;
    for (const Shipped& s : Languages)
        expected.insert(s.file);
    // Comparing whole sets finds both a listed file that is missing and a file that nobody listed.
    EXPECT_EQ(onDisk, expected);

    for (const std::string& file : onDisk) {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(LanguagesDir / file);
        ASSERT_TRUE(isValidUtf8(bytes));
        std::map<std::string, std::string> translations;
        for (const std::string& line : splitLanguageFileLines(bytes)) {
            // Lines that do not start with a brace are notes and blank lines, which are allowed.
            if (line.empty() || line[0] != '{')
                continue;
            const std::size_t close = line.find('}');
            ASSERT_NE(close, std::string::npos) << line;
            // For "{OK}Gut" the closing brace is at 3, so the key is the 2 characters from 1 and
            // the text starts at 4.
            const std::string key = line.substr(1, close - 1);
            const std::string text = line.substr(close + 1);
            // emplace refuses a key that is already there, which is how a second line for it
            // shows.
            EXPECT_TRUE(translations.emplace(key, text).second) << "twice: " << key;
            EXPECT_NE(std::find(Keys.begin(), Keys.end(), key), Keys.end()) << "not a text of the program: " << key;
            EXPECT_FALSE(text.empty()) << key;
            // The program's own lookup must find the same text, so the parsing in this test cannot
            // drift away from it.
            EXPECT_EQ(text, translateFromLines(splitLanguageFileLines(bytes), key)) << key;
            // The caller formats "%s" after translation: it must stay, once, and be the only directive.
            EXPECT_EQ(count(text, "%s"), count(key, "%s")) << key;
            // With as many "%s" as the key, an equal number of percent signs leaves no room for
            // another directive such as "%d", nor for "%%".
            EXPECT_EQ(count(text, "%"), count(key, "%")) << key;
            // Splitting has already taken "\r" and "\n" as line ends, so a tab is what this can
            // still find.
            EXPECT_EQ(text.find_first_of("\t\r\n"), std::string::npos) << key;
        }
        for (const std::string& key : Keys)
            EXPECT_TRUE(translations.count(key)) << "missing: " << key;
    }
}

// Searches the program's sources as plain text. Only calls with a string literal match; a
// Translate call that is given a variable is passed over.
TEST(ShippedLanguages, EveryTranslatedTextOfTheSourcesIsAKey)
{
    // Translate("..."), Translate(QStringLiteral("...")), Translate(u"...") and the like.
    const std::regex call(R"(\bTranslate\s*\(\s*(?:[A-Za-z_:]+\s*\(\s*)?u?"((?:[^"\\]|\\.)*)\")");
    std::size_t found = 0;
    for (const auto& entry : fs::recursive_directory_iterator(SourceDir / "src")) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        // Has to be a named variable: the regex iterators and their matches point into it while
        // the loop runs.
        const std::string text = readFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            ++found;
            // The literal as spelled in the source, with escapes not decoded. A text with an
            // escaped quote would therefore differ from its entry in Keys.
            const std::string key = (*it)[1];
            EXPECT_NE(std::find(Keys.begin(), Keys.end(), key), Keys.end())
                << entry.path().filename() << " translates \"" << key << "\", which no language file has";
        }
    }
    EXPECT_GE(found, 4u);  // the restart confirmation at least: the pattern still finds the calls
}

// Compares LanguageCodes.csv with ICU's locale data in both directions: first that each shipped
// language has a line for its regional identifiers, then that each line leads to a file of its own
// language and script.
TEST(ShippedLanguages, CodeTableCoversEverySubLanguageOfEachShippedLanguage)
{
    const std::vector<std::string> lines = decodeLanguageCodeTable(readFile(LanguagesDir / "LanguageCodes.csv"));
    std::map<std::uint32_t, std::string> table;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos);
        const std::string code = line.substr(0, comma);
        // Taken without trimming, so the shipped table is held to a stricter form than the program
        // accepts: a blank beside the comma fails one of the checks below.
        const std::string file = line.substr(comma + 1);
        ASSERT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
        ASSERT_TRUE(fs::is_regular_file(LanguagesDir / file));
        const std::uint32_t id = std::stoul(code);
        // Checked before the cast to 16 bits below, which would silently cut a larger number.
        ASSERT_LE(id, 0xFFFFu);
        // The way back to text must give the same digits. "01031" would be read as 1031 here, but
        // the program compares text and would never find it.
        EXPECT_EQ(languageCodeText(std::uint16_t(id)), code);
        EXPECT_TRUE(table.emplace(id, file).second) << "code twice";
        EXPECT_EQ(languageFileNameForCode(lines, code), file);
    }

    for (const Shipped& s : Languages) {
        SCOPED_TRACE(s.file);
        // Set once an identifier was really checked; without it the loops would pass even if ICU
        // knew none for this language.
        bool any = false;
        // A LANGID is a 10-bit primary language and a 6-bit sub-language; 1 to 63 are the regional ones.
        for (std::uint32_t primary = 1; primary < 0x400; ++primary) {
            for (std::uint32_t sub = 1; sub < 64; ++sub) {
                // For German of Switzerland the sub-language is 2 and the primary language 7: 2 *
                // 1024 + 7 = 2055.
                const std::uint32_t id = (sub << 10) | primary;
                const std::optional<IcuLocale> l = localeOf(id);
                // Skips numbers ICU does not know, other languages, and locales that name no
                // region.
                if (!l || l->language != s.language || l->region.empty())
                    continue;
                const auto it = table.find(id);
                if (l->script != s.script) {
                    // Chinese (Traditional) is another script: no Simplified file for it.
                    EXPECT_TRUE(it == table.end()) << id;
                    continue;
                }
                any = true;
                // Fatal, because the next line reads through the iterator.
                ASSERT_TRUE(it != table.end()) << "no line for " << id << " (" << l->language << "_" << l->region << ")";
                EXPECT_EQ(it->second, s.file) << id;
            }
        }
        EXPECT_TRUE(any);
    }
    // And no line names a language other than its file's: Brazil's file also serves Portugal.
    for (const auto& [id, file] : table) {
        const std::optional<IcuLocale> l = localeOf(id);
        ASSERT_TRUE(l) << id;
        const auto shipped = std::find_if(std::begin(Languages), std::end(Languages),
                                          [&](const Shipped& s) { return s.file == file; });
        // Also catches a line that names a file in the folder which is no shipped language, such
        // as the code table itself.
        ASSERT_NE(shipped, std::end(Languages));
        EXPECT_EQ(l->language, shipped->language) << id;
        EXPECT_EQ(l->script, shipped->script) << id;
    }
}

} // namespace
} // namespace voxmira

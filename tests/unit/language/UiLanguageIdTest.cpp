/*
 * Checks the two steps from a POSIX environment to a Windows language identifier.
 * messagesLocaleName picks the locale name from the variables, and windowsLanguageIdForLocale
 * turns such a name into a number. "C" and names that cannot be resolved end at 1033, the number
 * en_US gives, so the second step always has an answer for the first.
 */
#include "language/core/UiLanguageId.h"

#include "common/TextServices.h"

#include <gtest/gtest.h>

#include <map>

namespace voxmira {
namespace {

TEST(UiLanguageId, MessagesLocaleIsReadAsGettextReadsIt)
{
    using Env = std::map<std::string, std::string>;
    struct Row { const char* name; Env env; const char* locale; };
    // LC_ALL comes before LC_MESSAGES and that before LANG, and an empty value counts as not set.
    // LANGUAGE is consulted only when the locale found this way is not C or POSIX: "::pt_BR:en"
    // then gives "pt_BR", and ":" has no entry, so LANG stays.
    const Row rows[] = {
        {"nothing set", {}, "C"},
        {"LANG", {{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {"LC_MESSAGES over LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
        {"LC_ALL over all", {{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "it_IT"}}, "it_IT"},
        {"empty LC_ALL is unset", {{"LC_ALL", ""}, {"LANG", "pl_PL.UTF-8"}}, "pl_PL.UTF-8"},
        {"LANGUAGE first entry", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "tr:de:en"}}, "tr"},
        {"LANGUAGE empty entries skipped", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "::pt_BR:en"}}, "pt_BR"},
        {"LANGUAGE of only colons", {{"LANG", "nl_NL.UTF-8"}, {"LANGUAGE", ":"}}, "nl_NL.UTF-8"},
        {"C ignores LANGUAGE", {{"LANG", "C"}, {"LANGUAGE", "de"}}, "C"},
        {"C.UTF-8 ignores LANGUAGE", {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}}, "C"},
        {"POSIX ignores LANGUAGE", {{"LC_MESSAGES", "POSIX"}, {"LANG", "de_DE"}, {"LANGUAGE", "de"}}, "C"},
        {"no locale ignores LANGUAGE", {{"LANGUAGE", "de"}}, "C"},
    };
    for (const Row& r : rows) {
        // The variables come from the row and not from the process, so the tester's own locale has
        // no influence. nullopt means not set, which differs from set but empty.
        const std::string locale = messagesLocaleName([&](const char* name) -> std::optional<std::string> {
            const auto it = r.env.find(name);
            return it == r.env.end() ? std::nullopt : std::optional(it->second);
        });
        EXPECT_EQ(locale, r.locale) << r.name;
    }
}

TEST(UiLanguageId, LocaleGivesTheWindowsLanguageIdentifier)
{
    // win32: what the Windows implementation gives where its locale data differs (0: the same).
    struct Row { const char* locale; std::uint16_t id; std::uint16_t win32 = 0; };
    // The number is the sub-language times 1024 plus the primary language: de_AT is 3 * 1024 + 7 =
    // 3079. The two Serbian values, 10266 and 9242, share the primary language 26 and differ in
    // the sub-language, 10 and 9.
    const Row rows[] = {
        {"de_DE", 1031},
        {"de_DE.UTF-8", 1031},
        {"de_DE.ISO-8859-15@euro", 1031},
        {"de", 1031},           // the most likely region
        {"de_AT.UTF-8", 3079},
        {"de_CH", 2055},
        {"de_BE.UTF-8", 1031},  // no identifier for German of Belgium: the language's own region
        {"en_US.UTF-8", 1033},
        {"en_GB", 2057},
        {"en", 1033},
        {"zh_CN.UTF-8", 2052},
        {"zh", 2052},
        {"zh_SG", 4100},
        {"zh_TW.UTF-8", 1028},
        {"pt_BR.UTF-8", 1046},
        {"pt", 1046},
        {"pt_PT", 2070},
        {"fr", 1036},
        {"fr_CA.UTF-8", 3084},
        {"es", 3082},
        {"es_MX", 2058},
        {"it", 1040},
        {"tr_TR.UTF-8", 1055},
        {"ru", 1049},
        {"pl", 1045},
        {"nl", 1043},
        {"nl_BE", 2067},
        {"sr_RS", 10266, 9242}, // Serbia's likely script: Cyrillic for ICU, Latin for Windows
        {"sr_RS@latin", 9242},
        {"ca_ES@valencia", 2051},
        {"de-AT", 3079},        // a language tag as some desktops write it
        {"C", 1033},
        {"POSIX", 1033},
        {"C.UTF-8", 1033},
        {"", 1033},
        {"xx_YY", 1033},        // unknown language
        {"de_DE/../../x", 1033},
        {"de_DE@a=b", 1031},    // a modifier that is no POSIX modifier is dropped
    };
    // Which library answers is asked at run time, so one table serves both; win32 counts only
    // where it is not 0.
    const bool win32 = text::implementation() == text::Implementation::Win32;
    for (const Row& r : rows)
        EXPECT_EQ(windowsLanguageIdForLocale(r.locale), win32 && r.win32 ? r.win32 : r.id) << r.locale;
    // A name far longer than a locale can be must end at the default like other unknown names.
    EXPECT_EQ(windowsLanguageIdForLocale(std::string(10000, 'd')), 1033);
}

} // namespace
} // namespace voxmira

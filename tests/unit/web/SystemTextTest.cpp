/*
 * Checks how facts about the system and the user become text: the language tag of a request, the
 * description of the operating system and short dates. Locale names, os-release contents, kernel
 * releases and points in time are passed in as arguments, so the expected values don't follow the
 * settings of the machine running the tests. Only the date tests branch, on the text library in
 * use.
 */
#include "web/core/OsDescription.h"
#include "web/core/RequestLocale.h"
#include "web/core/ShortDate.h"

#include "common/TextServices.h"

#include <gtest/gtest.h>

#include <chrono>

namespace voxmira {
namespace {

TEST(RequestLocale, LanguageAndCountryOfKnownLocales)
{
    // There are three outcomes. A known language and country pair gives its tag, with the codeset
    // and a plain modifier dropped: "pt_BR.UTF-8@euro" gives pt-BR. An empty name, C and POSIX,
    // with or without a codeset, give en-US. The rest give "xx", including a language without a
    // country.
    struct Case { const char* posix; const char* sent; };
    const Case cases[] = {
        {"en_US.UTF-8", "en-US"}, {"de_DE", "de-DE"},       {"pt_BR.UTF-8@euro", "pt-BR"}, {"zh_CN.GB18030", "zh-CN"},
        {"sr_RS@latin", "sr-RS"}, {"", "en-US"},             {"C", "en-US"},                {"POSIX", "en-US"},
        {"C.UTF-8", "en-US"},     {"de", "xx"},              {"zz_ZZ", "xx"},               {"en_XY", "xx"},
        {"de_DE@collation=phonebook", "xx"},                 {"../../etc", "xx"},           {"en_US_POSIX", "xx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RequestLocale(c.posix), c.sent) << c.posix;
}

TEST(OsDescription, Format)
{
    // The numbers are major, minor, build and service pack, then whether the system is 64-bit. A
    // service pack of 0 leaves that part out of the text.
    OsVersionInfo info{"Debian GNU/Linux 12 (bookworm)", 6, 1, 0, 0, true};
    EXPECT_EQ(FormatOsDescription(info), "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)");
    info = {"Windows 7", 6, 1, 7601, 1, false};
    EXPECT_EQ(FormatOsDescription(info), "Windows 7 Service Pack 1 (Version 6.1, Build 7601, 32-bit Edition)");
}

TEST(OsDescription, OsReleaseName)
{
    // PRETTY_NAME wins over NAME, which is otherwise joined with VERSION if there is one. Either
    // kind of quote is removed, backslash escapes are resolved and a CR at the line's end is
    // dropped.
    struct Case { const char* name; const char* text; const char* product; };
    const Case cases[] = {
        {"pretty name", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"name and version", "NAME=Fedora\nVERSION='39 (Workstation)'\n", "Fedora 39 (Workstation)"},
        {"escapes", "PRETTY_NAME=\"A \\\"quoted\\\" \\\\ name\"\r\n", "A \"quoted\" \\ name"},
        {"key must match whole", "XPRETTY_NAME=no\nNAME=Arch Linux\n", "Arch Linux"},
        {"nothing", "ID=x\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(osReleaseName(c.text), c.product) << c.name;
}

TEST(OsDescription, KernelReleaseAndBitness)
{
    struct Case { const char* release; unsigned major, minor, build; };
    const Case cases[] = {{"6.1.0-18-amd64", 6, 1, 0}, {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
                          {"4.19", 4, 19, 0},           {"", 0, 0, 0},
                          {"x.y", 0, 0, 0},             {"99999999999999999999.1.2", 999999999, 1, 2}};
    for (const Case& c : cases) {
        // Starting at 9 shows whether each output is written even when its number is missing, as
        // the build is in "4.19".
        unsigned a = 9, b = 9, d = 9;
        parseKernelRelease(c.release, a, b, d);
        EXPECT_EQ(a, c.major) << c.release;
        EXPECT_EQ(b, c.minor) << c.release;
        EXPECT_EQ(d, c.build) << c.release;
    }
    for (const char* m : {"x86_64", "aarch64", "ppc64le", "s390x", "riscv64"})
        EXPECT_TRUE(isMachine64Bit(m)) << m;
    for (const char* m : {"i686", "armv7l", ""})
        EXPECT_FALSE(isMachine64Bit(m)) << m;
}

TEST(ShortDate, UsersFormatAndPatterns)
{
    // Locale data and zone names are the system's: where ICU and Windows differ, each has its own.
    const bool icu = text::implementation() == text::Implementation::Icu;
    // ICU knows time zones by their IANA names, Windows by its own.
    const auto zone = [icu](const char* iana, const char* windows) { return icu ? iana : windows; };
    // 1 May 2024, 12:00 UTC: the same day in every time zone named here.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1714564800));
    EXPECT_EQ(formatShortDate(when, "en_US", "UTC"), icu ? "5/1/24" : "5/1/2024");
    const std::string german = formatShortDate(when, "de_DE", zone("Europe/Berlin", "W. Europe Standard Time"));
    if (icu)
        EXPECT_EQ(german, "01.05.24");
    else  // Wine's German short date is d.M.yyyy, Windows' own dd.MM.yyyy
        EXPECT_TRUE(german == "1.5.2024" || german == "01.05.2024") << german;
    EXPECT_EQ(formatShortDate(when, "en_GB", "UTC"), "01/05/2024");
    EXPECT_EQ(formatDatePattern(when, "yyyy-MM-dd", "UTC"), "2024-05-01");
    // Local midnight decides the day: 23:30 UTC on 1 May is already 2 May in Tokyo.
    const auto late = when + std::chrono::minutes(11 * 60 + 30);
    EXPECT_EQ(formatDatePattern(late, "d.M.", "UTC"), "1.5.");
    // Tokyo is nine hours ahead of UTC, so 23:30 becomes 08:30 on the next day.
    EXPECT_EQ(formatDatePattern(late, "d.M.", zone("Asia/Tokyo", "Tokyo Standard Time")), "2.5.");
    EXPECT_EQ(dateLocaleOfPosix("de_DE.UTF-8"), "de_DE");
    // For dates, C and the empty name map to en_US_POSIX, whereas RequestLocale sends en-US for
    // them.
    EXPECT_EQ(dateLocaleOfPosix("C"), "en_US_POSIX");
    EXPECT_EQ(dateLocaleOfPosix(""), "en_US_POSIX");
    EXPECT_FALSE(formatShortDate(when, "en_US_POSIX", "UTC").empty());
}

} // namespace
} // namespace voxmira

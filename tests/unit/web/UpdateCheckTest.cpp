/*
 * Runs the whole update check against a fake store and a postForm that answers from a table, so
 * neither the network nor real settings are touched. A row sets the stored values and the two
 * answers, then states the result, the values stored afterwards and the request sent. Together the
 * rows fix the order of the check: count the run, decide whether to ask, try https and then http,
 * validate the reply, store it, and decide whether to offer the version. Separate tests cover a
 * check running over midnight, failing writes and the number rule behind the version comparison.
 */
#include "fakes/FakeUpdateStore.h"
#include "web/core/Scrambler.h"
#include "web/core/UpdateCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxmira {
namespace {

// The check compares days as text, so the same day written in another format, such as "5/1/24",
// counts as a new day.
constexpr const char* Today = "01.05.24";
// Passed to readString as the default, so a key that was never stored can be told from one stored
// as an empty string.
constexpr const char* Missing = "(missing)";
// The empty third line matters: a reply needs at least four lines to be valid, and here version,
// url, the empty line and result make exactly four.
const std::string NewReply = "<version>1.4</version>\r\n<url>https://dl.example/v14</url>\r\n\r\n<result>1</result>\r\n";

// What each address answers: a reply text, or nullopt for a failed request.
struct Service {
    // Asked first. Any text here ends the asking, even an error page; the plain address gets its
    // turn only when this is nullopt.
    std::optional<std::string> secure;
    std::optional<std::string> plain;
};

// "line two" brings the reply to the required four lines; result comes last.
std::string reply(const std::string& version, const std::string& url = "https://dl.example/x",
                  const std::string& result = "1")
{
    return "<version>" + version + "</version>\n<url>" + url + "</url>\nline two\n<result>" + result + "</result>\n";
}

struct Row {
    const char* name;
    // What the store holds before the check; empty stands for a first run.
    std::map<std::string, std::string> stored;
    Service service;
    // True as soon as a request was tried, even if both addresses failed.
    bool requestSent;
    // A valid reply is offered when its version differs from the installed one, even if lower: 1.2
    // is offered to 1.3. Without its dots the version must be a whole 32-bit number, so 2.0b is
    // not offered, nor is 2147.483648, which reads as 2147483648, one above the limit. ShowUpdate
    // 2 and the fifth valid reply of a day also suppress the offer.
    bool newVersionFound;
    // True when both requests fail, or when the reply has fewer than four lines, begins with ERROR
    // or has a result of 2 or none. Asking nothing, because of ShowUpdate 0 or the daily limit, is
    // not a failure.
    bool checkFailed;
    // Keys not listed here are not compared, so a row names only what it is about.
    std::map<std::string, std::string> expectStored;  // Missing: the store must not hold it
    // This is the count after this run was added: a stored 7 for the same installed version is
    // sent as 8, while another installed version restarts it at 1.
    int expectHowMany;                                // in the request; 0: no request
    bool failOpen = false;
};

// GoogleTest finds this function by the type of its argument and uses it to print a failing row by
// name instead of as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class UpdateDecisions : public ::testing::TestWithParam<Row> {};

TEST_P(UpdateDecisions, FollowTheCheckStepByStep)
{
    const Row& row = GetParam();
    FakeUpdateStore store;
    store.values = row.stored;
    store.failOpen = row.failOpen;
    std::vector<std::string> addresses;
    std::vector<std::string> sentFields;
    int sentTimeout = 0;

    UpdateCheckInputs in;
    in.appTitle = "MIRTANE - Voxmira";
    in.versionText = "1.3";
    in.site = "site.test:8080";
    in.timeoutMs = 1234;
    in.requestLocale = "de-DE";
    in.osDescription = "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)";
    in.today = [] { return std::string(Today); };
    // addresses collects every call, while sentFields and sentTimeout keep only the last, so after
    // a fallback they describe the plain request.
    in.postForm = [&](const std::string& address, const std::vector<std::string>& fields, int timeoutMs) {
        addresses.push_back(address);
        sentFields = fields;
        sentTimeout = timeoutMs;
        const std::optional<std::string>& answer =
            address.starts_with("https://") ? row.service.secure : row.service.plain;
        // A failed request is reported by an exception, as PostForm does; an empty string would
        // count as a reply.
        if (!answer)
            throw std::runtime_error("Could not connect to server");
        return *answer;
    };

    const UpdateCheckResult r = runUpdateCheck(in, store);

    EXPECT_EQ(r.requestSent, row.requestSent);
    EXPECT_EQ(r.NewVersionFound, row.newVersionFound);
    EXPECT_EQ(r.CheckFailed, row.checkFailed) << r.failure;
    for (const auto& [key, value] : row.expectStored) {
        EXPECT_EQ(store.readString(key, Missing), value) << key;
    }
    // Without a request there are no fields or time-out to compare, so such rows end here.
    if (row.expectHowMany == 0) {
        EXPECT_TRUE(addresses.empty());
        return;
    }
    // ASSERT rather than EXPECT, because the next line would read past the end of an empty vector.
    ASSERT_FALSE(addresses.empty());
    EXPECT_EQ(addresses[0], "https://site.test:8080/php/check2.php");
    if (addresses.size() > 1) {
        EXPECT_EQ(addresses[1], "http://site.test:8080/php/check2.php");
    }
    EXPECT_EQ(addresses.size(), row.service.secure ? 1u : 2u);
    EXPECT_EQ(sentTimeout, 1234);
    // The vectors are compared whole, so the order of the fields is checked along with their text.
    // The values are still unescaped here.
    const std::vector<std::string> expectedFields = {
        "cmd=check",
        "appname=MIRTANE - Voxmira",
        "version=1.3",
        "os=Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)",
        "local=de-DE",
        "howmany=" + std::to_string(row.expectHowMany),
    };
    EXPECT_EQ(sentFields, expectedFields);
}

// The store keeps the address scrambled, so rows compare the scrambled form. That relies on
// ScrambleText giving the same output each time for the same input.
const std::string Scrambled14 = ScrambleText("https://dl.example/v14");

// LastUpdateCheckCount counts the valid replies of one day: a stored 3 becomes 4 and still offers,
// 4 becomes 5 without an offer, and 5 stops the request. HowMany counts runs instead, so it grows
// even when nothing is asked or the reply is invalid. At 2147483647 it stays put, while a count of
// -2147483648 goes up to -2147483647. An invalid reply leaves the version, address and day as they
// were. When the store cannot be opened, a secure reply fails the check and the plain address is
// not tried.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateDecisions,
    ::testing::Values(
        Row{"first run asks, stores and offers",
            {},
            {NewReply, std::nullopt},
            true, true, false,
            {{"HowMany", "1"}, {"InstalledVersion", "1.3"}, {"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "1"},
             {"CurrentVersion", "1.4"}, {"CurrentURL", Scrambled14}, {"ShowUpdate", Missing}},
            1},
        Row{"the same version counts on",
            {{"InstalledVersion", "1.3"}, {"HowMany", "7"}},
            {reply("1.3"), std::nullopt},
            true, false, false,
            {{"HowMany", "8"}, {"CurrentVersion", "1.3"}},
            8},
        Row{"another installed version restarts the count",
            {{"InstalledVersion", "1.2"}, {"HowMany", "7"}},
            {NewReply, std::nullopt},
            true, true, false,
            {{"HowMany", "1"}, {"InstalledVersion", "1.3"}},
            1},
        Row{"a count at the integer limit does not overflow",
            {{"InstalledVersion", "1.3"}, {"HowMany", "2147483647"}, {"LastUpdateCheck", Today},
             {"LastUpdateCheckCount", "-2147483648"}},
            {NewReply, std::nullopt},
            true, true, false,
            {{"HowMany", "2147483647"}, {"LastUpdateCheckCount", "-2147483647"}},
            2147483647},
        Row{"ShowUpdate 0 asks nothing but still counts",
            {{"ShowUpdate", "0"}, {"InstalledVersion", "1.3"}, {"HowMany", "2"}, {"CurrentURL", Scrambled14}},
            {NewReply, NewReply},
            false, false, false,
            {{"HowMany", "3"}, {"InstalledVersion", "1.3"}, {"LastUpdateCheck", Missing}, {"CurrentVersion", Missing}},
            0},
        Row{"ShowUpdate 2 asks and stores but never offers",
            {{"ShowUpdate", "2"}},
            {NewReply, std::nullopt},
            true, false, false,
            {{"CurrentVersion", "1.4"}, {"LastUpdateCheckCount", "1"}},
            1},
        Row{"five valid replies today: no request",
            {{"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "5"}},
            {NewReply, NewReply},
            false, false, false,
            {{"LastUpdateCheckCount", "5"}, {"CurrentVersion", Missing}, {"HowMany", "1"}},
            0},
        Row{"the fifth valid reply of a day shows no notice",
            {{"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "4"}},
            {NewReply, std::nullopt},
            true, false, false,
            {{"LastUpdateCheckCount", "5"}, {"CurrentVersion", "1.4"}},
            1},
        Row{"the fourth valid reply of a day still offers",
            {{"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "3"}},
            {NewReply, std::nullopt},
            true, true, false,
            {{"LastUpdateCheckCount", "4"}},
            1},
        Row{"another day starts the count again",
            {{"LastUpdateCheck", "30.04.24"}, {"LastUpdateCheckCount", "9"}},
            {NewReply, std::nullopt},
            true, true, false,
            {{"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "1"}},
            1},
        Row{"a changed date format is a new day",
            {{"LastUpdateCheck", "5/1/24"}, {"LastUpdateCheckCount", "5"}},
            {NewReply, std::nullopt},
            true, true, false,
            {{"LastUpdateCheck", Today}, {"LastUpdateCheckCount", "1"}},
            1},
        Row{"a lower version is offered too",
            {},
            {reply("1.2"), std::nullopt},
            true, true, false,
            {{"CurrentVersion", "1.2"}},
            1},
        Row{"a version with letters is stored, not offered",
            {},
            {reply("2.0b"), std::nullopt},
            true, false, false,
            {{"CurrentVersion", "2.0b"}, {"LastUpdateCheckCount", "1"}},
            1},
        Row{"a version beyond 32 bits is not offered",
            {},
            {reply("2147.483648"), std::nullopt},
            true, false, false,
            {{"CurrentVersion", "2147.483648"}},
            1},
        Row{"an empty version is not offered",
            {},
            {reply(""), std::nullopt},
            true, false, false,
            {{"LastUpdateCheckCount", "1"}},
            1},
        Row{"an empty url empties the stored address",
            {{"CurrentURL", Scrambled14}},
            {reply("1.4", ""), std::nullopt},
            true, true, false,
            {{"CurrentURL", ""}},
            1},
        Row{"fewer than four lines is invalid",
            {},
            {"<version>1.4</version>\n<url>x</url>\n<result>1</result>\n", std::nullopt},
            true, false, true,
            {{"LastUpdateCheck", Missing}, {"CurrentVersion", Missing}, {"HowMany", "1"}},
            1},
        Row{"result 2 is invalid",
            {},
            {reply("1.4", "x", "2"), std::nullopt},
            true, false, true,
            {{"LastUpdateCheckCount", Missing}, {"CurrentVersion", Missing}},
            1},
        Row{"an empty result is invalid",
            {},
            {reply("1.4", "x", ""), std::nullopt},
            true, false, true,
            {{"CurrentVersion", Missing}},
            1},
        Row{"a reply beginning with ERROR is invalid",
            {},
            {"ERROR " + reply("1.4"), std::nullopt},
            true, false, true,
            {{"CurrentVersion", Missing}},
            1},
        Row{"an error page from the secure address is not retried and not used",
            {},
            {"<html><body>404 Not Found</body></html>", NewReply},
            true, false, true,
            {{"CurrentVersion", Missing}, {"LastUpdateCheck", Missing}},
            1},
        Row{"the plain address answers when the secure one fails",
            {},
            {std::nullopt, NewReply},
            true, true, false,
            {{"CurrentVersion", "1.4"}, {"LastUpdateCheckCount", "1"}},
            1},
        Row{"both addresses failing stores nothing",
            {{"CurrentURL", Scrambled14}},
            {std::nullopt, std::nullopt},
            true, false, true,
            {{"CurrentVersion", Missing}, {"LastUpdateCheck", Missing}, {"CurrentURL", Scrambled14}},
            1},
        Row{"a store that cannot be opened leaves a secure reply unused",
            {},
            {NewReply, std::nullopt},
            true, false, true,
            {},
            1, true},
        Row{"the plain fallback forgets the store's failure",
            {},
            {std::nullopt, NewReply},
            true, true, false,
            {},
            1, true}));

TEST(UpdateCheck, StoredAddressIsUnscrambledAndTodayIsTakenAnewWhenStored)
{
    FakeUpdateStore store;
    store.values["CurrentURL"] = ScrambleText("https://dl.example/ä");
    // With 0 nothing is asked, so postForm can stay unset and DownloadURL can only come from the
    // stored address.
    store.values["ShowUpdate"] = "0";
    UpdateCheckInputs in;
    in.versionText = "1.3";
    in.today = [] { return std::string("never asked"); };
    EXPECT_EQ(runUpdateCheck(in, store).DownloadURL, "https://dl.example/ä");

    // A check that runs over midnight compares with the day it started but stores the new one.
    FakeUpdateStore late;
    late.values = {{"LastUpdateCheck", "day 1"}, {"LastUpdateCheckCount", "4"}};
    // The first call of today gives the day to compare with, a later one the day to store.
    std::vector<std::string> days = {"day 1", "day 2"};
    in.today = [&days] {
        const std::string d = days.front();
        // The last day stays in the list, so front() remains valid however often today is called.
        if (days.size() > 1)
            days.erase(days.begin());
        return d;
    };
    in.postForm = [](const std::string&, const std::vector<std::string>&, int) { return NewReply; };
    const UpdateCheckResult r = runUpdateCheck(in, late);
    EXPECT_FALSE(r.NewVersionFound);  // the fifth reply of "day 1"
    EXPECT_EQ(late.values["LastUpdateCheck"], "day 2");
    // The count follows the day read at the start: 4 plus 1, not a fresh 1 for "day 2".
    EXPECT_EQ(late.values["LastUpdateCheckCount"], "5");
}

TEST(UpdateCheck, FailedWritesAfterAValidReplyAreIgnored)
{
    FakeUpdateStore store;
    // Here writing fails, not opening. The result is taken from the reply itself, so version and
    // address are still reported although nothing was kept.
    store.failWrites = true;
    UpdateCheckInputs in;
    in.versionText = "1.3";
    in.today = [] { return std::string(Today); };
    in.postForm = [](const std::string&, const std::vector<std::string>&, int) { return NewReply; };
    const UpdateCheckResult r = runUpdateCheck(in, store);
    EXPECT_FALSE(r.CheckFailed) << r.failure;
    EXPECT_TRUE(r.NewVersionFound);
    EXPECT_EQ(r.NewVersion, "1.4");
    EXPECT_EQ(r.DownloadURL, "https://dl.example/v14");
    EXPECT_TRUE(store.values.empty());
}

TEST(UpdateCheck, WholeNumbers)
{
    // An optional sign and ASCII digits are allowed, with no blanks, and the value must fit a
    // signed 32-bit integer. The limit is on the value, not the length, so leading zeros do no
    // harm. The Arabic-Indic digit is refused.
    struct Case { const char* text; bool whole; };
    const Case cases[] = {{"14", true},   {"+14", true},  {"-14", true},         {"0014", true},
                          {"", false},    {"-", false},   {"1 4", false},        {"14 ", false},
                          {"1e4", false}, {"٣", false},   {"2147483647", true},  {"2147483648", false},
                          {"-2147483648", true},          {"-2147483649", false}, {"000000000002147483647", true}};
    for (const Case& c : cases)
        EXPECT_EQ(isWholeNumber(c.text), c.whole) << c.text;
}

} // namespace
} // namespace voxmira

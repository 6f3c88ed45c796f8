/*
 * Checks the steps from the feedback window's raw input to the service's verdict. The e-mail
 * address is trimmed and matched against a strict form, the chosen opinion and the message become
 * one text, the parts become name=value fields, and SendFeedback posts them through a function the
 * caller supplies. That function lets the tests play the network: a lambda answers or raises for
 * each address and records the order of the attempts.
 */
#include "web/core/EmailAddress.h"
#include "web/core/FeedbackRequest.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxmira {
namespace {

// The address as the window takes it from its e-mail box: trimmed first, then checked.
struct EmailRow {
    const char* name;
    std::string typed;
    bool accepted;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EmailRow. A failure then shows the row's name instead of its raw bytes.
void PrintTo(const EmailRow& row, std::ostream* os) { *os << row.name; }

class EmailCheck : public ::testing::TestWithParam<EmailRow> {};

TEST_P(EmailCheck, AcceptsOnlyTheAddressForm)
{
    const EmailRow& row = GetParam();
    EXPECT_EQ(IsValidEmail(TrimFeedbackText(row.typed)), row.accepted) << row.typed;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, EmailCheck,
    ::testing::Values(
        EmailRow{"shortest", "a@b.c", true},
        EmailRow{"blanks and breaks around", "  \t a@b.c \r\n", true},
        EmailRow{"usual", "first.last+tag@mail-host.example.co.uk", true},
        EmailRow{"every local sign", "_.+-x9@h-1.z9", true},
        EmailRow{"digits only domain", "1@2.3", true},
        EmailRow{"dots and hyphens after the first dot", "a@b.-.c", true},
        EmailRow{"no dot in the domain", "a@b", false},
        EmailRow{"ends with a dot", "a@b.c.", false},
        EmailRow{"ends with a hyphen", "a@b.c-", false},
        EmailRow{"blank inside", "a b@c.d", false},
        EmailRow{"non-ASCII letter", "j\xC3\xBCrgen@b.de", false},
        EmailRow{"non-ASCII in the domain", "a@b\xC3\xA4.de", false},
        EmailRow{"empty", "", false},
        EmailRow{"blanks only", "   ", false},
        EmailRow{"no local part", "@b.c", false},
        EmailRow{"two at-signs", "a@b@c.d", false},
        EmailRow{"dot right after the at-sign", "a@.b.c", false},
        EmailRow{"underscore in the first label", "a@b_c.d", false},
        EmailRow{"capitals", "A@B.C", true}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "blank inside" becomes
        // blank_inside. Two names that differ only in such signs would clash.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(EmailCheck, AnchorsHoldTheVeryEndAndInnerZeroBytes)
{
    // Only the window trims; the check itself takes the text as it is.
    EXPECT_FALSE(IsValidEmail("a@b.c\n"));
    EXPECT_FALSE(IsValidEmail(" a@b.c"));
    EXPECT_FALSE(IsValidEmail(std::string("a@b.c\0x", 7)));
    // A good address on the second line is not enough: the anchors mean the whole text, not a
    // line.
    EXPECT_FALSE(IsValidEmail("x\na@b.c"));
}

TEST(EmailCheck, LongHostileTextEndsQuickly)
{
    // Worst case for the pattern's backtracking: a long last domain part that fails at the end.
    const std::string text = "a@b." + std::string(200000, 'c') + "!";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsValidEmail(text));
    // Generous: only a hang fails this.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The same length without the bad last sign is accepted, so the refusal above is not a limit
    // on length.
    EXPECT_TRUE(IsValidEmail("a@b." + std::string(200000, 'c')));
}

struct TextRow {
    const char* name;
    std::string english;
    // The caption as the user sees it; where it differs from the English one, it follows that in
    // brackets.
    std::string shown;
    std::string message;
    std::string expected;
};
void PrintTo(const TextRow& row, std::ostream* os) { *os << row.name; }

class FeedbackTextRule : public ::testing::TestWithParam<TextRow> {};

TEST_P(FeedbackTextRule, ChoiceLineThenTrimmedMessage)
{
    const TextRow& row = GetParam();
    EXPECT_EQ(FeedbackText(row.english, row.shown, row.message), row.expected);
}

// The choice line ends in a lone CR, while a line break inside the message, be it LF, CR or CRLF,
// comes out as CRLF. So one\r\ntwo\rthree becomes one\r\ntwo\r\nthree, and the existing pair is
// not doubled. Blanks and breaks are trimmed only at the ends of the message, and a blank message
// still leaves the choice line with its CR.
INSTANTIATE_TEST_SUITE_P(
    Texts, FeedbackTextRule,
    ::testing::Values(
        TextRow{"LikeNoTranslation", "I like it!", "I like it!", "Nice tool", "I like it!\rNice tool"},
        TextRow{"TranslatedCaption", "I like it!", "Gef\xC3\xA4llt mir!", "Gut", "I like it! (Gef\xC3\xA4llt mir!)\rGut"},
        TextRow{"DislikeTrimmed", "I dislike it!", "I dislike it!", " \r\n\tToo slow.\r\n\r\n", "I dislike it!\rToo slow."},
        TextRow{"NoChoice", "", "", "Just a note", "Just a note"},
        TextRow{"InnerLineFeedsBecomeCrLf", "", "", "one\ntwo\n\nthree", "one\r\ntwo\r\n\r\nthree"},
        TextRow{"InnerCrLfAndLoneCrKept", "", "", "one\r\ntwo\rthree", "one\r\ntwo\r\nthree"},
        TextRow{"InnerBlanksAndTabsKept", "", "", "a  \tb", "a  \tb"},
        TextRow{"NonAsciiKept", "", "", "\xE2\x9C\x93 \xD0\xBE\xD0\xBA", "\xE2\x9C\x93 \xD0\xBE\xD0\xBA"},
        TextRow{"BlankMessageLeavesTheChoiceLine", "I like it!", "I like it!", " \n ", "I like it!\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FeedbackFields, InTheServiceOrderWithEmailOnlyWhenGiven)
{
    EXPECT_EQ(buildFeedbackRequest("MIRTANE - Voxmira", "1.3", "I like it!\rNice", ""),
              (std::vector<std::string>{"cmd=feedback", "appname=MIRTANE - Voxmira", "version=1.3",
                                        "feedback=I like it!\rNice"}));
    // Values go in as they are: a=b&c is not encoded at this stage, so only the first equals sign
    // of a field parts name and value.
    EXPECT_EQ(buildFeedbackRequest("MIRTANE - Voxmira", "1.3", "a=b&c", "me@x.org"),
              (std::vector<std::string>{"cmd=feedback", "appname=MIRTANE - Voxmira", "version=1.3", "feedback=a=b&c",
                                        "email=me@x.org"}));
}

TEST(FeedbackReply, OnlyATrimmedOkIsASuccess)
{
    for (const char* reply : {"OK", "OK\r\n", "  OK\n", "\nOK \t"})
        EXPECT_TRUE(isFeedbackReceived(reply)) << reply;
    // The comparison is exact after trimming: other capitals, a full stop or a further line make
    // it a failure.
    for (const char* reply : {"ok", "Ok", "OK.", "", "OK\r\nmore", "O K", "NOT OK"})
        EXPECT_FALSE(isFeedbackReceived(reply)) << reply;
}

// What each address answers: a reply, or nullopt for an attempt that raises.
struct SendRow {
    const char* name;
    std::optional<std::string> secure;
    std::optional<std::string> plain;
    bool success;
    int attempts;
};
void PrintTo(const SendRow& row, std::ostream* os) { *os << row.name; }

class FeedbackSend : public ::testing::TestWithParam<SendRow> {};

TEST_P(FeedbackSend, SecureFirstPlainOnlyAfterItRaised)
{
    const SendRow& row = GetParam();
    std::vector<std::string> addresses;
    const std::vector<std::string> fields{"cmd=feedback", "feedback=x"};
    auto post = [&](const std::string& address, const std::vector<std::string>& sent, int timeoutMs) {
        addresses.push_back(address);
        EXPECT_EQ(sent, fields);
        EXPECT_EQ(timeoutMs, 3000);
        // The address was just added, so a size of 1 means the first attempt.
        const auto& answer = addresses.size() == 1 ? row.secure : row.plain;
        if (!answer)
            throw std::runtime_error("connection refused");
        return *answer;
    };
    EXPECT_EQ(SendFeedback(post, "maker.test:8080", fields, 3000), row.success);
    ASSERT_EQ(int(addresses.size()), row.attempts);
    EXPECT_EQ(addresses[0], "https://maker.test:8080/php/feedback.php");
    if (row.attempts == 2) {
        EXPECT_EQ(addresses[1], "http://maker.test:8080/php/feedback.php");
    }
}

// Only a raised error leads to the plain address. An answer that is not OK, such as an error page,
// ends the sending as a failure after one attempt. When both attempts raise, SendFeedback returns
// false and lets no exception out.
INSTANTIATE_TEST_SUITE_P(
    Attempts, FeedbackSend,
    ::testing::Values(SendRow{"SecureOk", "OK\r\n", std::nullopt, true, 1},
                      SendRow{"SecureErrorPageIsNotRetried", "<html>404</html>", "OK", false, 1},
                      SendRow{"SecureRaisesPlainOk", std::nullopt, "OK", true, 2},
                      SendRow{"SecureRaisesPlainLowerCase", std::nullopt, "ok", false, 2},
                      SendRow{"BothRaise", std::nullopt, std::nullopt, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace voxmira

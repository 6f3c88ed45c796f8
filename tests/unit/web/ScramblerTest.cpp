/*
 * Checks that UnscrambleText undoes ScrambleText for varied text, and what unscrambling makes of
 * damaged input. Scrambled text is upper-case hex with two digits for each byte.
 */
#include "web/core/Scrambler.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

TEST(Scrambler, RoundTripsAnyText)
{
    // The text with a NUL passes its length of 10, or it would end after "nul".
    const std::string texts[] = {"",
                                 "h",
                                 "https://www.example.test/download/Voxmira-1.4.exe?x=1&y=2",
                                 "Zoë, Привет, 日本語, 😀",
                                 std::string("nul\0inside", 10),
                                 std::string(3000, 'a')};
    for (const std::string& text : texts) {
        const std::string scrambled = ScrambleText(text);
        // The size counts bytes, not letters: "Zoë" is four bytes in UTF-8 and would give eight
        // digits.
        EXPECT_EQ(scrambled.size(), text.size() * 2);
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos) << scrambled;
        EXPECT_EQ(UnscrambleText(scrambled), text);
    }
}

TEST(Scrambler, HidesTheTextAndChainsTheKey)
{
    const std::string a = ScrambleText("https://a");
    EXPECT_EQ(a.find("68747470"), std::string::npos);  // not the plain hex of "http"
    // The same letter scrambles differently at different places.
    const std::string same = ScrambleText("aaaa");
    // Digits 0-1 belong to the first a and digits 2-3 to the second; they would be equal if each
    // byte were scrambled without regard to its place.
    EXPECT_NE(same.substr(0, 2), same.substr(2, 2));
}

TEST(Scrambler, Unscramble)
{
    const std::string s = ScrambleText("ab");
    std::string lower = s;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // One bad pair discards everything, even the good pairs before it. The odd character left at
    // the end is counted in characters, not bytes: é is two bytes, yet after the four digits of s
    // it is ignored like "F".
    struct Case { const char* name; std::string input; std::string plain; };
    const Case cases[] = {
        {"lower-case digits", lower, "ab"},
        {"a last single character is ignored", s + "F", "ab"},
        {"a bad hex pair empties all", s + "G1", ""},
        {"a blank in a pair", s.substr(0, 2) + " 1", ""},
        {"a sign in a pair", "+1", ""},
        {"non-ASCII pair", "é1", ""},
        {"non-ASCII as the ignored last character", s + "é", "ab"},
        {"empty", "", ""},
        {"single character", "A", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnscrambleText(c.input), c.plain) << c.name;
    // Bytes that do not decode as UTF-8 come back as replacement characters, never raw.
    const std::string garbage = UnscrambleText("FFFEFDFC0102");
    EXPECT_FALSE(garbage.empty());
    // The replacement characters are valid UTF-8 themselves, so the result survives another round
    // trip.
    EXPECT_EQ(UnscrambleText(ScrambleText(garbage)), garbage);
}

} // namespace
} // namespace voxmira

/*
 * Checks the numbers and the markup that speech segments turn into. A speed position from -10 to
 * 10 becomes a factor, toSsml limits that factor to what the engine can do and prints it as a
 * percentage, and espeakWordGap supplies the pause that tells positions apart once the limit is
 * reached. escapeForSsml is tested alone for characters that XML cannot hold, and through toSsml
 * for markup signs.
 */
#include "speech/core/Ssml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voxmira {
namespace {

TEST(RateFactor, IsLogarithmicFromAThirdToThreeTimes)
{
    EXPECT_DOUBLE_EQ(rateFactor(0), 1.0);
    EXPECT_NEAR(rateFactor(10), 3.0, 1e-9);
    EXPECT_NEAR(rateFactor(-10), 1.0 / 3.0, 1e-9);
    for (int r = -10; r < 10; ++r)
        EXPECT_NEAR(rateFactor(r + 1) / rateFactor(r), std::pow(3.0, 0.1), 1e-9) << r;  // about 1.12 a step
    // Positions beyond 10 are held at 10.
    EXPECT_DOUBLE_EQ(rateFactor(25), rateFactor(10));
}

// On espeak-ng every speed position is its own: either a faster SSML rate, or at the engine's
// slowest rate a longer pause between words.
TEST(EspeakRate, EveryPositionSlowerThanTheNext)
{
    // Reads the percentage back from the markup; 6 skips the attribute name, the equals sign and
    // the quote, so stoi starts at the first digit.
    auto rateOf = [](int position) {
        const std::string ssml = toSsml({{"a", 100, position, 0}}, EspeakRateLimits);
        const auto at = ssml.find("rate=\"") + 6;
        return std::stoi(ssml.substr(at, ssml.find('%', at) - at));
    };
    // Positions -10 to -7 all print 46%: 80 of 175 words is 45.7%, and -7 gives 46.3%. There only
    // the gap can tell them apart, so it must shrink with each step until it is 0 at -7.
    for (int p = -10; p < 10; ++p) {
        const int gap = espeakWordGap({{"a", 100, p, 0}}), nextGap = espeakWordGap({{"a", 100, p + 1, 0}});
        const bool slower = rateOf(p) < rateOf(p + 1) || (rateOf(p) == rateOf(p + 1) && gap > nextGap);
        EXPECT_TRUE(slower) << "position " << p << ": rate " << rateOf(p) << "% gap " << gap << ", position " << p + 1
                            << ": rate " << rateOf(p + 1) << "% gap " << nextGap;
        EXPECT_GE(gap, nextGap) << p;
    }
    EXPECT_EQ(espeakWordGap({{"a", 100, -7, 0}}), 0);  // 81 words a minute: the engine's own
    EXPECT_EQ(espeakWordGap({{"a", 100, 10, 0}}), 0);
    // Segments of one utterance share the pause of the slowest.
    EXPECT_EQ(espeakWordGap({{"a", 100, 0, 0}, {"b", 100, -10, 0}}), espeakWordGap({{"b", 100, -10, 0}}));
}

struct SsmlRow {
    const char* name;
    // Text, volume, speed position and pitch position. In the first row below, speed 3 gives 139%,
    // since 3 to the power 0.3 is about 1.39. Pitch moves 10% a step, so -10 gives 0% and 10 gives
    // 200%.
    SpeechSegment segment;
    RateLimits limits;
    std::string expected;
};

class WritesSsml : public ::testing::TestWithParam<SsmlRow> {};

TEST_P(WritesSsml, OneSegment)
{
    EXPECT_EQ(toSsml({GetParam().segment}, GetParam().limits), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WritesSsml,
    ::testing::Values(
        SsmlRow{"reading_loop_markup", {"OK", 50, 3, 0}, EspeakRateLimits,
                R"(<speak><prosody rate="139%" volume="50%" pitch="100%">OK</prosody></speak>)"},
        // espeak-ng speaks no slower than 80 words a minute around its normal 175, and up to
        // three times as fast.
        SsmlRow{"espeak_fastest", {"a", 100, 10, 0}, EspeakRateLimits,
                R"(<speak><prosody rate="300%" volume="100%" pitch="100%">a</prosody></speak>)"},
        SsmlRow{"espeak_slowest", {"a", 100, -10, 0}, EspeakRateLimits,
                R"(<speak><prosody rate="46%" volume="100%" pitch="100%">a</prosody></speak>)"},
        SsmlRow{"service_fastest", {"a", 100, 10, 0}, RateLimits{},
                R"(<speak><prosody rate="300%" volume="100%" pitch="100%">a</prosody></speak>)"},
        SsmlRow{"service_slowest", {"a", 100, -10, 0}, RateLimits{},
                R"(<speak><prosody rate="33%" volume="100%" pitch="100%">a</prosody></speak>)"},
        SsmlRow{"pitch_range", {"a", 0, 0, -10}, RateLimits{},
                R"(<speak><prosody rate="100%" volume="0%" pitch="0%">a</prosody></speak>)"},
        SsmlRow{"text_is_escaped", {"a<b&\"c'>", 100, 0, 10}, RateLimits{},
                R"(<speak><prosody rate="100%" volume="100%" pitch="200%">a&lt;b&amp;&quot;c&apos;&gt;</prosody></speak>)"}),
    [](const auto& info) { return info.param.name; });

TEST(EscapeForSsml, KeepsOnlyWhatXmlCanCarry)
{
    EXPECT_EQ(escapeForSsml("Zo\xC3\xAB \xF0\x9F\x98\x80\t\r\n"), "Zo\xC3\xAB \xF0\x9F\x98\x80\t\r\n");
    // Each control character becomes one blank. The length 6 is given because the text holds a
    // zero byte, and the literal is split so that c is not read as a further hex digit.
    EXPECT_EQ(escapeForSsml(std::string("a\0b\x01" "c\x1F", 6)), "a b c ");
    // Bytes that are not valid UTF-8 turn into U+FFFD: the lone FF and the C3 with nothing after
    // it.
    EXPECT_EQ(escapeForSsml("\xFF" "a\xC3"), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
    EXPECT_EQ(escapeForSsml("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // an encoded surrogate
    EXPECT_EQ(escapeForSsml("\xEF\xBF\xBF"), " ");                                       // U+FFFF
}

TEST(Ssml, SegmentsFollowEachOther)
{
    EXPECT_EQ(toSsml({{"a", 100, 0, 0}, {"b", 50, -5, 1}}, RateLimits{}),
              R"(<speak><prosody rate="100%" volume="100%" pitch="100%">a</prosody>)"
              R"(<prosody rate="58%" volume="50%" pitch="110%">b</prosody></speak>)");
    // An empty list still gives a complete speak element.
    EXPECT_EQ(toSsml({}, RateLimits{}), "<speak></speak>");
}

} // namespace
} // namespace voxmira

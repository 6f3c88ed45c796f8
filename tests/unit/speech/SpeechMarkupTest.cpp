/*
 * Checks the reader that turns speech markup into segments of text, each with its own volume, rate
 * and pitch. One table holds markup it understands, with the segments expected; the other holds
 * input it must hand back whole as plain text. The last test covers plainSpeechText, which never
 * interprets tags. All comparisons are of whole segment lists, so a missing, extra or wrongly
 * split segment fails too.
 */
#include "speech/core/SpeechMarkup.h"

#include <gtest/gtest.h>

namespace voxmira {

// Found by GoogleTest next to the type, so that a failure shows the segments.
void PrintTo(const SpeechSegment& s, std::ostream* os)
{
    *os << "{\"" << s.text << "\" volume " << s.volume << " rate " << s.rate << " pitch " << s.pitch << "}";
}

namespace {

using Segments = std::vector<SpeechSegment>;

struct MarkupRow {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::string markup;
    // Each segment lists text, volume, rate and pitch. Where no element sets them they are 100, 0
    // and 0, and neighbours with equal settings are expected as one segment.
    Segments expected;
};

class ReadsMarkup : public ::testing::TestWithParam<MarkupRow> {};

TEST_P(ReadsMarkup, Segments)
{
    EXPECT_EQ(readSpeechMarkup(GetParam().markup), GetParam().expected);
}

// Relative rates add to the enclosing one and are then clamped: inside 5, a further 4 gives 9 and
// a further 8 gives 10, not 13. ABSSPEED replaces the enclosing rate before SPEED is added, so 1
// and 2 give 3 whatever surrounds them. An empty tag holds until its parent ends, which is why "y"
// has volume 20 but "z" is back at 100. References to no valid character, such as 0 or the
// surrogate D800, stay as text.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadsMarkup,
    ::testing::Values(
        MarkupRow{"as_the_reading_loop_builds_it",
                  R"(<VOLUME LEVEL="50"><RATE SPEED="+3"><PITCH MIDDLE="0">OK</PITCH></RATE></VOLUME>)",
                  {{"OK", 50, 3, 0}}},
        MarkupRow{"rate_zero_without_sign", R"(<RATE SPEED="0">a</RATE>)", {{"a", 100, 0, 0}}},
        MarkupRow{"rate_fastest", R"(<RATE SPEED="+10">a</RATE>)", {{"a", 100, 10, 0}}},
        MarkupRow{"rate_slowest", R"(<RATE SPEED="-10">a</RATE>)", {{"a", 100, -10, 0}}},
        MarkupRow{"names_ignore_case_and_single_quotes", R"(<volume Level='20'><Pitch middle=' -3 '>a</pitch></VOLUME>)",
                  {{"a", 20, 0, -3}}},
        MarkupRow{"values_are_clamped", R"(<VOLUME LEVEL="150">a</VOLUME><VOLUME LEVEL="-5">b</VOLUME>)"
                                        R"(<RATE SPEED="99999999999999999999">c</RATE><PITCH MIDDLE="-11">d</PITCH>)",
                  {{"a", 100, 0, 0}, {"b", 0, 0, 0}, {"c", 100, 10, 0}, {"d", 100, 0, -10}}},
        MarkupRow{"relative_rates_add_up_and_end_with_their_element",
                  R"(<RATE SPEED="5"><RATE SPEED="4">a</RATE>b<RATE SPEED="8">c</RATE></RATE>d)",
                  {{"a", 100, 9, 0}, {"b", 100, 5, 0}, {"c", 100, 10, 0}, {"d", 100, 0, 0}}},
        MarkupRow{"absolute_values_then_relative", R"(<RATE SPEED="5"><RATE ABSSPEED="-2">a</RATE><RATE ABSSPEED="1" SPEED="2">b</RATE></RATE>)"
                                                   R"(<PITCH ABSMIDDLE="4">c</PITCH>)",
                  {{"a", 100, -2, 0}, {"b", 100, 3, 0}, {"c", 100, 0, 4}}},
        MarkupRow{"empty_tag_lasts_to_the_end_of_its_element",
                  R"(<VOLUME LEVEL="80">x<VOLUME LEVEL="20"/>y</VOLUME>z<RATE SPEED="2" />w)",
                  {{"x", 80, 0, 0}, {"y", 20, 0, 0}, {"z", 100, 0, 0}, {"w", 100, 2, 0}}},
        MarkupRow{"entities_and_character_references", "&lt;b&gt; &amp; &quot;&apos; &#65;&#x42;&#x20AC;",
                  {{"<b> & \"' AB\xE2\x82\xAC", 100, 0, 0}}},
        MarkupRow{"an_ampersand_that_starts_no_entity_is_text", "Tom & Jerry &nbsp; &#0; &#xD800; &#12",
                  {{"Tom & Jerry &nbsp; &#0; &#xD800; &#12", 100, 0, 0}}},
        MarkupRow{"greater_than_sign_is_text", "a > b", {{"a > b", 100, 0, 0}}},
        MarkupRow{"declaration_comment_and_wrapper_are_skipped",
                  R"(<?xml version="1.0"?><SAPI><!-- <EMPH> -->hi</SAPI>)", {{"hi", 100, 0, 0}}},
        MarkupRow{"equal_neighbours_merge", R"(<RATE SPEED="0">a</RATE>b<VOLUME LEVEL="100"> c</VOLUME>)",
                  {{"ab c", 100, 0, 0}}},
        MarkupRow{"blanks_between_elements_are_spoken", R"(<RATE SPEED="5">a</RATE> <RATE SPEED="-5">b</RATE>)",
                  {{"a", 100, 5, 0}, {" ", 100, 0, 0}, {"b", 100, -5, 0}}},
        MarkupRow{"nothing_to_say", R"(<VOLUME LEVEL="50"></VOLUME>)", {}},
        MarkupRow{"empty_input", "", {}}),
    [](const auto& info) { return info.param.name; });

// Markup this reader does not understand is spoken exactly as it stands.
class SpeaksMalformedMarkupAsText : public ::testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(SpeaksMalformedMarkupAsText, WholeInput)
{
    const std::string& markup = GetParam().second;
    // One error anywhere undoes the whole reading: in "x<RATE SPEED="1"" the "x" gets no segment
    // of its own, and no setting read before the error survives.
    EXPECT_EQ(readSpeechMarkup(markup), (Segments{{markup, 100, 0, 0}}));
}

// A value out of range is clamped in the table above, but one that is not a whole number rejects
// the input. As names ignore case, SPEED and speed count as the same attribute given twice.
INSTANTIATE_TEST_SUITE_P(
    Table, SpeaksMalformedMarkupAsText,
    ::testing::Values(std::pair{"unknown_tag", std::string(R"(<EMPH>x</EMPH>)")},
                      std::pair{"ssml_is_not_this_markup", std::string(R"(<speak>x</speak>)")},
                      std::pair{"unknown_attribute", std::string(R"(<RATE SPEED="1" FOO="2">x</RATE>)")},
                      std::pair{"missing_attribute", std::string(R"(<VOLUME>x</VOLUME>)")},
                      std::pair{"wrapper_with_attribute", std::string(R"(<SAPI A="1">x</SAPI>)")},
                      std::pair{"value_is_no_number", std::string(R"(<RATE SPEED="fast">x</RATE>)")},
                      std::pair{"value_is_no_whole_number", std::string(R"(<RATE SPEED="1.5">x</RATE>)")},
                      std::pair{"value_is_empty", std::string(R"(<VOLUME LEVEL="">x</VOLUME>)")},
                      std::pair{"value_is_only_a_sign", std::string(R"(<VOLUME LEVEL="+">x</VOLUME>)")},
                      std::pair{"value_without_quotes", std::string(R"(<RATE SPEED=1>x</RATE>)")},
                      std::pair{"attribute_twice", std::string(R"(<RATE SPEED="1" speed="2">x</RATE>)")},
                      std::pair{"attributes_without_blank", std::string(R"(<RATE SPEED="1"ABSSPEED="2">x</RATE>)")},
                      std::pair{"end_tag_of_another_element", std::string(R"(<RATE SPEED="1">x</PITCH>)")},
                      std::pair{"end_tag_without_start", std::string(R"(x</RATE>)")},
                      std::pair{"element_never_closed", std::string(R"(<RATE SPEED="1">x)")},
                      std::pair{"tag_never_ends", std::string(R"(x<RATE SPEED="1")")},
                      std::pair{"quote_never_ends", std::string(R"(<RATE SPEED="1>x)")},
                      std::pair{"comment_never_ends", std::string(R"(x<!-- y)")},
                      std::pair{"less_than_sign_in_text", std::string("a < b")},
                      std::pair{"lone_less_than_sign", std::string("<")}),
    [](const auto& info) { return info.param.first; });

TEST(PlainSpeechText, IsOneSegmentAtNormalSettings)
{
    // Well-formed markup is used on purpose: readSpeechMarkup would make it "a" at rate 5, while
    // here the tags themselves are text.
    EXPECT_EQ(plainSpeechText("<RATE SPEED=\"5\">a</RATE>"), (Segments{{"<RATE SPEED=\"5\">a</RATE>", 100, 0, 0}}));
    // Empty text gives no segment at all, not one with empty text, just as empty markup does.
    EXPECT_TRUE(plainSpeechText("").empty());
}

} // namespace
} // namespace voxmira

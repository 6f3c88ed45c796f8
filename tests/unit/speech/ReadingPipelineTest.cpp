// The reading loop's rule over sequences of ticks: what is said, and what LastSpokenText holds.
#include "speech/core/ReadingPipeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace voxmira {
namespace {

constexpr std::u16string_view NoWindow = u"\x1F\x1F<no window>";  // marks a tick without a window

struct Tick {
    std::u16string_view text;  // NoWindow: nothing under the pointer
    bool speechOn = true;
    std::u16string_view said;  // the cleaned text expected in the markup; empty: nothing said
};

struct PipelineCase {
    const char* name;
    std::vector<Tick> ticks;
    std::u16string_view lastSpoken;  // LastSpokenText after the last tick
};

class ReadingPipelineTable : public testing::TestWithParam<PipelineCase> {};

TEST_P(ReadingPipelineTable, SpeaksEachNewTextOnce)
{
    ReadingPipeline pipeline;
    int n = 0;
    for (const Tick& t : GetParam().ticks) {
        ReadingTickInput in;
        if (t.text != NoWindow)
            in.text = t.text;
        in.speechOn = t.speechOn;
        in.speed = 3;
        in.voicePosition = 2;
        const std::optional<ReadingUtterance> say = pipeline.tick(in);
        SCOPED_TRACE("tick " + std::to_string(n++));
        if (t.said.empty()) {
            EXPECT_FALSE(say);
            continue;
        }
        ASSERT_TRUE(say);
        EXPECT_EQ(say->markup, u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"+3\"><PITCH MIDDLE=\"0\">" + std::u16string(t.said) +
                                   u"</PITCH></RATE></VOLUME>");
        EXPECT_EQ(say->voicePosition, 2);
    }
    EXPECT_EQ(pipeline.LastSpokenText(), GetParam().lastSpoken);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, ReadingPipelineTable,
    testing::Values(
        PipelineCase{"NewTextSpokenOnceWhileItStays", {{u"Save", true, u"Save"}, {u"Save"}, {u"Save"}}, u"Save"},
        PipelineCase{"CleanedBeforeComparing", {{u" &Open ", true, u"Open"}, {u"Open"}, {u"O&pen"}}, u"Open"},
        PipelineCase{"AreaWithoutTextKeepsTheLastText", {{u"A", true, u"A"}, {u""}, {u"  "}, {u"A"}}, u"A"},
        PipelineCase{"NoWindowChangesNothing", {{u"A", true, u"A"}, {NoWindow}, {u"A"}, {u"B", true, u"B"}}, u"B"},
        PipelineCase{"BackAndForthSpeaksEachChange", {{u"A", true, u"A"}, {u"B", true, u"B"}, {u"A", true, u"A"}}, u"A"},
        // Speech off: the text is taken as seen, so switching speech on does not speak it.
        PipelineCase{"SpeechOffStillRemembers", {{u"A", false}, {u"A", true}, {u"B", true, u"B"}}, u"B"},
        PipelineCase{"NothingBeforeAnyText", {{NoWindow}, {u""}}, u""},
        PipelineCase{"MarkupCharactersBecomeWords", {{u"a<b", true, u"asmaller thanb"}}, u"asmaller thanb"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingPipeline, UtteranceCarriesTheControlsOfItsTick)
{
    ReadingPipeline pipeline;
    const std::optional<ReadingUtterance> say = pipeline.tick({std::u16string_view(u"Hi"), true, -10, 0});
    ASSERT_TRUE(say);
    EXPECT_EQ(say->markup, u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"-10\"><PITCH MIDDLE=\"0\">Hi</PITCH></RATE></VOLUME>");
    EXPECT_EQ(say->voicePosition, 0);
}

} // namespace
} // namespace voxmira

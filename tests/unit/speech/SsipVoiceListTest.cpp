/*
 * Feeds whole replies of a speech server to parseSsipVoiceList and compares the voices it returns,
 * in order, field by field.
 */
#include "speech/core/SsipVoiceList.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

TEST(ParseSsipVoiceList, DataLinesInOrder)
{
    const std::string reply = "249-Afrikaans\taf\tnone\r\n"
                              "249-Afrikaans+Adam\taf\tAdam\r\n"
                              "249-English (Great Britain)\ten-GB\tnone\r\n"
                              "249-Bare name\r\n"
                              "249-\ten\tnone\r\n"  // no name: left out
                              "garbage\r\n"
                              "249-Last\tde\tnone\n"
                              "249 OK VOICE LIST SENT\r\n";
    const std::vector<SsipVoice> voices = parseSsipVoiceList(reply);
    // Eight lines give five voices: the nameless entry, the line without the 249- prefix and the
    // closing line with a blank after 249 are left out. Fields missing after a bare name become
    // empty strings. The size is asserted because the loop below indexes expected by it.
    ASSERT_EQ(voices.size(), 5u);
    const std::tuple<const char*, const char*, const char*> expected[] = {
        {"Afrikaans", "af", "none"},
        {"Afrikaans+Adam", "af", "Adam"},
        {"English (Great Britain)", "en-GB", "none"},
        {"Bare name", "", ""},
        {"Last", "de", "none"},
    };
    for (std::size_t i = 0; i < voices.size(); ++i) {
        EXPECT_EQ(voices[i].name, std::get<0>(expected[i])) << i;
        EXPECT_EQ(voices[i].language, std::get<1>(expected[i])) << i;
        EXPECT_EQ(voices[i].variant, std::get<2>(expected[i])) << i;
    }
    EXPECT_TRUE(parseSsipVoiceList("").empty());
    EXPECT_TRUE(parseSsipVoiceList("300 ERR UNKNOWN COMMAND\r\n").empty());
}

} // namespace
} // namespace voxmira

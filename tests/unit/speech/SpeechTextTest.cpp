#include "speech/core/SpeechText.h"

#include <gtest/gtest.h>

#include <string>

using namespace voxmira;

namespace {

struct CleanCase {
    const char16_t* captured;
    const char16_t* cleaned;
};

std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

} // namespace

TEST(CleanSpeechText, Table)
{
    const CleanCase cases[] = {
        {u"  &Save && Exit ", u"Save and Exit"},
        {u"&&&", u"and"},
        {u"a<b", u"asmaller thanb"},
        {u"<>", u"smaller thangreater than"},
        {u"   ", u""},
        {u"", u""},
        {u"&&", u"and"},
        {u"&File", u"File"},
        {u"&&&&", u"andand"},
        {u"& x", u"x"},                    // a removed marker brings a blank to the front
        {u"x &", u"x"},
        {u"\t\r\nA\x01", u"A"},            // control characters count as blanks at the ends
        {u"a\tb", u"a\tb"},                // ... but stay inside
        {u"\u00a0A\u00a0", u"\u00a0A\u00a0"},  // no-break space is above U+0020: kept
        {u"Tom && Jerry", u"Tom and Jerry"},
        {u"<&>", u"smaller thangreater than"},
        {u"A&&<", u"Aandsmaller than"},
        {u"CaSe", u"CaSe"},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(CleanSpeechText(c.captured), std::u16string(c.cleaned)) << narrow(c.captured);
}

TEST(CleanSpeechText, KeepsCodeUnitsItDoesNotReplace)
{
    // A lone surrogate and an embedded null are not blanks inside the text.
    const std::u16string in{u'a', 0xD800, u'\0', u'b'};
    EXPECT_EQ(CleanSpeechText(in), in);
}

TEST(CleanSpeechText, LongTextIsCleanedWhole)
{
    // Ten million units in one pass; a quadratic replacement would not end within the time-out.
    std::u16string big;
    for (int i = 0; i < 1000000; ++i)
        big += u"a&&b<c&d>";
    const std::u16string out = CleanSpeechText(big);
    EXPECT_EQ(out.size(), 1000000u * std::u16string(u"aandbsmaller thancdgreater than").size());
    EXPECT_EQ(out.find_first_of(u"&<>"), std::u16string::npos);
}

TEST(DisplayText, AmpersandsAreDoubledAndSpokenAsAnd)
{
    const CleanCase cases[] = {
        {u"Tom & Jerry", u"Tom and Jerry"},
        {u"&", u"and"},
        {u"A && B", u"A andand B"},  // a window title that really shows two ampersands
        {u"Plain", u"Plain"},
        {u"", u""},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(CleanSpeechText(doubleAmpersands(c.captured)), std::u16string(c.cleaned)) << narrow(c.captured);
    EXPECT_EQ(doubleAmpersands(u"a&b&"), u"a&&b&&");
}

TEST(SpeakXML, RateTexts)
{
    const struct {
        int position;
        const char16_t* rate;
    } cases[] = {{0, u"0"}, {1, u"+1"}, {3, u"+3"}, {10, u"+10"}, {-1, u"-1"}, {-10, u"-10"},
                 {11, u"+10"}, {-11, u"-10"}, {2147483647, u"+10"}, {-2147483647 - 1, u"-10"}};
    for (const auto& c : cases)
        EXPECT_EQ(speechRateText(c.position), std::u16string(c.rate)) << c.position;
}

TEST(SpeakXML, WrapsTheTextUnchanged)
{
    EXPECT_EQ(SpeakXML(u"OK", 3), u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"+3\"><PITCH MIDDLE=\"0\">OK</PITCH></RATE></VOLUME>");
    EXPECT_EQ(SpeakXML(u"", -10), u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"-10\"><PITCH MIDDLE=\"0\"></PITCH></RATE></VOLUME>");
    EXPECT_EQ(SpeakXML(u"x y", 0), u"<VOLUME LEVEL=\"50\"><RATE SPEED=\"0\"><PITCH MIDDLE=\"0\">x y</PITCH></RATE></VOLUME>");
}

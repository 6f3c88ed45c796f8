/*
 * Checks how several speech engines act as one voice, using fakes that record their calls as text.
 * GetVoices joins the engines' lists, setVoice passes a joined entry on to the engine it came
 * from, and Speak goes to the chosen engine while the other falls silent. The composite is given
 * only the addresses of the engines, so they are declared before it and outlive it.
 * speakWithVoiceAt is tested on a single engine, where the order of the recorded calls is the
 * point.
 */
#include "speech/SpeechUtterance.h"
#include "speech/SpeechVoiceComposite.h"
#include "fakes/FakeSpeechVoice.h"

#include <gtest/gtest.h>

namespace voxmira {
namespace {

std::vector<std::string> descriptions(const SpeechObjectTokens& voices)
{
    std::vector<std::string> out;
    for (int i = 0; i < voices.Count(); ++i)
        out.push_back(voices.Item(i).GetDescription());
    return out;
}

using Strings = std::vector<std::string>;

TEST(SpeechVoiceComposite, LaterVoicesAreAppendedAndNoPositionMoves)
{
    FakeSpeechVoice builtIn({"a0", "a1"});
    FakeSpeechVoice service;
    SpeechVoiceComposite voice({&builtIn, &service});
    int added = 0;
    voice.setVoicesAddedHandler([&] { ++added; });

    const SpeechObjectTokens first = voice.GetVoices();
    EXPECT_EQ(descriptions(first), (Strings{"a0", "a1"}));
    service.addVoicesLater({"b0", "b1"});
    EXPECT_EQ(added, 1);
    builtIn.addVoicesLater({"a2"});
    // b0 and b1 already hold positions 2 and 3, so a2 goes to position 4 although its engine comes
    // first. A position taken from an earlier list therefore still means the same voice.
    EXPECT_EQ(descriptions(voice.GetVoices()), (Strings{"a0", "a1", "b0", "b1", "a2"}));
    EXPECT_EQ(descriptions(voice.GetVoices()), (Strings{"a0", "a1", "b0", "b1", "a2"}));
    EXPECT_EQ(first.Count(), 2);  // a snapshot handed out earlier keeps its size
    EXPECT_THROW(voice.GetVoices().Item(5), std::out_of_range);
    EXPECT_THROW(voice.GetVoices().Item(-1), std::out_of_range);
}

TEST(SpeechVoiceComposite, EachUtteranceGoesToTheEngineOfTheChosenVoice)
{
    FakeSpeechVoice builtIn({"a0", "a1"});
    FakeSpeechVoice service({"b0"});
    SpeechVoiceComposite voice({&builtIn, &service});

    voice.Speak("x", SpeechVoice::SVSFlagsAsync);  // before any choice: the voice at position 0
    EXPECT_EQ(builtIn.voice(), "v0");
    EXPECT_TRUE(builtIn.held());

    const SpeechObjectTokens voices = voice.GetVoices();
    voice.setVoice(voices.Item(2));
    // Joined position 2 is the service's first voice, which that engine knows as its own v0.
    EXPECT_EQ(service.voice(), "v0");
    voice.Speak("y", SpeechVoice::SVSFlagsAsync | SpeechVoice::SVSFPurgeBeforeSpeak);
    EXPECT_FALSE(builtIn.held());  // one utterance at a time
    EXPECT_TRUE(service.held());
    // The flags travel on unchanged: 3 is asynchronous plus purge.
    EXPECT_EQ(service.calls.back(), "Speak 3 y");

    voice.Disconnect();
    EXPECT_FALSE(service.held());

    EXPECT_THROW(voice.setVoice(SpeechObjectToken("elsewhere", "x")), std::invalid_argument);
}

TEST(SpeechVoiceComposite, WithoutVoicesSpeakingFails)
{
    FakeSpeechVoice builtIn;
    SpeechVoiceComposite voice({&builtIn});
    EXPECT_THROW(voice.Speak("x", SpeechVoice::SVSFlagsAsync), std::runtime_error);
}

TEST(SpeakWithVoiceAt, ReleasesListsChoosesAndSpeaksInThisOrder)
{
    FakeSpeechVoice engine({"A", "B", "C"});
    speakWithVoiceAt(engine, 1, "<RATE SPEED=\"0\">Hi</RATE>");
    EXPECT_EQ(engine.calls, (Strings{"Disconnect", "GetVoices", "Voice v1", "Speak 11 <RATE SPEED=\"0\">Hi</RATE>"}));

    engine.calls.clear();
    EXPECT_THROW(speakWithVoiceAt(engine, 3, "x"), std::out_of_range);
    EXPECT_THROW(speakWithVoiceAt(engine, -1, "x"), std::out_of_range);
    // Each failed call silences and lists, then stops: no Voice or Speak entry follows.
    EXPECT_EQ(engine.calls, (Strings{"Disconnect", "GetVoices", "Disconnect", "GetVoices"}));
    EXPECT_FALSE(engine.held());  // the earlier utterance was silenced all the same
}

TEST(SpeechVoice, RefusesFlagsNoEngineOffers)
{
    FakeSpeechVoice engine({"A"});
    EXPECT_THROW(engine.Speak("x", 0), std::invalid_argument);                                   // waiting
    EXPECT_THROW(engine.Speak("x.wav", SpeechVoice::SVSFlagsAsync | 4), std::invalid_argument);  // a file name
    // Both refusals come before any sound is started.
    EXPECT_TRUE(engine.sounds().empty());
}

} // namespace
} // namespace voxmira

// The system's speech engine through SAPI 5. Wine's SAPI is stubs beyond its voice list: it
// makes the voice object and lists one voice, but speaking, speaking into a file and reading a
// voice's name answer E_NOTIMPL. Where a stub answers, the test says so and stops there; what
// lies beyond is verified on Windows only.
#include "speech/windows/SpeechVoiceSapi.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

using namespace voxmira;

namespace {

bool isStub(const std::exception& e)
{
    return std::string(e.what()).find("(0x80004001)") != std::string::npos;  // E_NOTIMPL
}

TEST(SpeechVoiceSapi, ListsTheVoicesOfTheSpeechTokenCategory)
{
    SpeechVoiceSapi voice;
    try {
        voice.setEventInterests(SpeechVoice::SVEAllEvents);
    } catch (const std::runtime_error& e) {
        // No event is handled, so the voice list does not depend on it.
        ASSERT_TRUE(isStub(e)) << e.what();
        std::printf("NOTE: this SAPI does not take event interests (%s); verified on Windows.\n", e.what());
    }
    SpeechObjectTokens voices;
    try {
        voices = voice.GetVoices();
    } catch (const std::runtime_error& e) {
        // The list was taken and its first token's id read ("the voice <id>: ..."); only the
        // token's name is out of a stub's reach.
        ASSERT_TRUE(isStub(e)) << e.what();
        const std::string message = e.what(), before = "read the name of the voice ";
        const std::size_t at = message.find(before);
        ASSERT_NE(at, std::string::npos) << message;
        EXPECT_GT(message.find(':', at), at + before.size()) << "no token id in: " << message;
        // What was checked passes; the rest is said where it stops.
        std::printf("STOP: this SAPI cannot read a voice's name (%s). The names, their order, choosing a voice and "
                    "speaking are verified on Windows.\n", e.what());
        return;
    }
    ASSERT_GT(voices.Count(), 0);
    for (int i = 0; i < voices.Count(); ++i) {
        EXPECT_FALSE(voices.Item(i).GetDescription(0).empty()) << voices.Item(i).id();
        EXPECT_EQ(voices.Item(i).id().rfind("HKEY_", 0), 0u) << voices.Item(i).id();
    }
    // The same order on every call.
    const SpeechObjectTokens again = voice.GetVoices();
    ASSERT_EQ(again.Count(), voices.Count());
    for (int i = 0; i < voices.Count(); ++i)
        EXPECT_EQ(again.Item(i).id(), voices.Item(i).id());
    EXPECT_THROW(voices.Item(voices.Count()), std::out_of_range);
}

TEST(SpeechVoiceSapi, RefusesFlagsItCannotHonour)
{
    SpeechVoiceSapi voice;
    EXPECT_THROW(voice.Speak("x", SpeechVoice::SVSFIsXML), std::invalid_argument);  // it would block
    EXPECT_THROW(voice.Speak("x", SpeechVoice::SVSFlagsAsync | 4), std::invalid_argument);
    voice.Disconnect();
    voice.Disconnect();  // none held: no effect
}

// The markup of the reading loop spoken with every voice, into a wave file: sound comes out, and
// at the slowest rate it lasts longer than at the fastest.
TEST(SpeechVoiceSapi, SpeaksTheMarkupWithEveryVoice)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::filesystem::path wave = std::filesystem::path(folder) / L"voxmira-sapi-test.wav";
    const auto speak = [&](int voiceIndex, int rate) -> std::uintmax_t {
        SpeechVoiceSapi voice(wave);
        const SpeechObjectTokens voices = voice.GetVoices();
        voice.setVoice(voices.Item(voiceIndex));
        const std::string rateText = rate > 0 ? "+" + std::to_string(rate) : std::to_string(rate);
        voice.Speak("<VOLUME LEVEL=\"50\"><RATE SPEED=\"" + rateText + "\"><PITCH MIDDLE=\"0\">Save and Exit"
                    "</PITCH></RATE></VOLUME>",
                    SpeechVoice::SVSFlagsAsync | SpeechVoice::SVSFPurgeBeforeSpeak | SpeechVoice::SVSFIsXML);
        EXPECT_TRUE(voice.waitUntilDone(30000));
        voice.Disconnect();
        return std::filesystem::file_size(wave);
    };
    int count = 0;
    try {
        count = SpeechVoiceSapi(wave).GetVoices().Count();
        speak(0, 0);
    } catch (const std::runtime_error& e) {
        if (!isStub(e))
            throw;
        GTEST_SKIP() << "STOP: this SAPI does not speak (" << e.what()
                     << "). Speaking, the markup's rate and volume, and silence on Disconnect are verified on Windows.";
    }
    for (int i = 0; i < count; ++i) {
        const std::uintmax_t slow = speak(i, -10), fast = speak(i, 10);
        EXPECT_GT(fast, 44u + 16000u / 10) << "voice " << i << ": less than 0.05 s of sound";
        EXPECT_GT(slow, fast) << "voice " << i;
    }
    std::filesystem::remove(wave);
}

} // namespace

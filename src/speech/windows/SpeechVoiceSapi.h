#pragma once
#include "common/Backend.h"
// The system's speech engine (SAPI 5) through COM: an ISpVoice made on demand, the voices of
// the speech token category, and the speech markup handed to the engine as it stands, which
// reads it itself (volume level, relative rate, middle pitch).
#include "speech/SpeechVoice.h"

#include <filesystem>

struct ISpVoice;

namespace voxmira {

class SpeechVoiceSapi : public SpeechVoice {
public:
    // Joins COM on the calling thread, the voice's owner. waveFile: speak into this WAV file
    // (16 kHz, 16 bit, mono) instead of the sound device, for tests; empty: the sound device.
    explicit SpeechVoiceSapi(std::filesystem::path waveFile = {});
    ~SpeechVoiceSapi() override;
    SpeechVoiceSapi(const SpeechVoiceSapi&) = delete;
    SpeechVoiceSapi& operator=(const SpeechVoiceSapi&) = delete;

    void setEventInterests(int interests) override;
    // Enumerated once per run (tokens with their descriptions in the user's interface language).
    SpeechObjectTokens GetVoices() override;
    void setVoice(const SpeechObjectToken& token) override;
    void Speak(const std::string& text, int flags) override;
    void Disconnect() override;

    // Blocks until the engine has spoken everything handed to it; false when it did not within
    // timeoutMs. For tests.
    bool waitUntilDone(unsigned timeoutMs);

private:
    ISpVoice& voice();  // connects when no object is held

    std::filesystem::path m_waveFile;
    bool m_comJoined = false;
    ISpVoice* m_voice = nullptr;
    SpeechObjectTokens m_voices;
    bool m_enumerated = false;
};

} // namespace voxmira

#pragma once
#include "common/Backend.h"
// The built-in engine: espeak-ng in this process, playing through the desktop's sound server
// (PulseAudio, else ALSA). Always there, no service needed.
//
// espeak-ng keeps one engine per process: every SpeechVoiceEspeak shares it, and releasing one
// silences what any of them started. Requests reach it through a worker thread, so that no call
// waits for the engine; a failure the engine reports there is thrown by the next Speak.
#include "speech/SpeechVoice.h"

namespace voxmira {

class SpeechVoiceEspeak : public SpeechVoice {
public:
    // userLanguage: a locale name ("de_AT.UTF-8"); its voice is listed first.
    explicit SpeechVoiceEspeak(std::string userLanguage);
    ~SpeechVoiceEspeak() override;

    void setEventInterests(int interests) override;
    SpeechObjectTokens GetVoices() override;
    void setVoice(const SpeechObjectToken& token) override;
    void Speak(const std::string& text, int flags) override;
    void Disconnect() override;

    int eventInterests() const { return m_eventInterests; }

private:
    void connect();

    std::string m_userLanguage;
    SpeechObjectTokens m_voices;
    bool m_listed = false;
    std::string m_voice;        // chosen voice id; empty: the one at position 0
    bool m_held = false;        // something was spoken since the last release
    int m_eventInterests = 0;
};

} // namespace voxmira

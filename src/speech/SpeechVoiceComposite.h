#pragma once
// Several engines presented as one voice collection: the voices of the first engine, then
// those of the next, each voice keeping its position for the run. Voices an engine adds later
// are appended at the end, after everything listed before, so no position ever moves. Each
// utterance goes to the engine of the chosen voice.
#include "speech/SpeechVoice.h"

#include <unordered_map>

namespace voxmira {

class SpeechVoiceComposite : public SpeechVoice {
public:
    // The engines are not owned and must outlive this object.
    explicit SpeechVoiceComposite(std::vector<SpeechVoice*> engines);
    ~SpeechVoiceComposite() override;

    void setEventInterests(int interests) override;
    SpeechObjectTokens GetVoices() override;
    void setVoice(const SpeechObjectToken& token) override;
    void Speak(const std::string& text, int flags) override;
    void Disconnect() override;
    void setVoicesAddedHandler(std::function<void()> handler) override;

private:
    struct Entry {
        std::size_t engine;
        SpeechObjectToken token;  // the engine's own
    };
    void refresh();
    const Entry& entryOf(const SpeechObjectToken& token) const;

    std::vector<SpeechVoice*> m_engines;
    std::vector<int> m_taken;  // voices of each engine already in the collection
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_byId;
    std::shared_ptr<std::vector<SpeechObjectToken>> m_tokens;
    std::function<void()> m_voicesAdded;
    std::size_t m_voice = 0;  // entry of the chosen voice
    bool m_voiceChosen = false;
};

} // namespace voxmira

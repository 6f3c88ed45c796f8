#pragma once
// What the program needs of a speech engine, in the terms of the classic desktop speech
// interface (an SpVoice object): voices listed in a stable order, a voice chosen, marked-up
// text spoken without blocking, and silence the moment the voice object is released.
// Every call comes from the thread that owns the object (the main thread); engines speak on
// threads of their own. Failures throw exceptions with a message for the user.
#include "speech/SpeechObjectTokens.h"
#include "speech/core/SpeechSegment.h"

#include <functional>
#include <string>
#include <vector>

namespace voxmira {

class SpeechVoice {
public:
    // Event interests: every event there is. No event is delivered or handled; the value is kept.
    static constexpr int SVEAllEvents = 33790;
    // Speak flags.
    static constexpr int SVSFlagsAsync = 1;
    static constexpr int SVSFPurgeBeforeSpeak = 2;
    static constexpr int SVSFIsXML = 8;

    virtual ~SpeechVoice() = default;

    // Each operation connects the engine first when it is not connected ("running or new").
    virtual void setEventInterests(int interests) = 0;
    // All voices, in the same order on every call of a run; a voice that becomes known later
    // is added at the end. Enumerated once: cheap enough to call for every utterance.
    virtual SpeechObjectTokens GetVoices() = 0;
    // The following Speak uses this voice (a token of this engine's GetVoices). Before any
    // choice an engine speaks with its voice at position 0.
    virtual void setVoice(const SpeechObjectToken& token) = 0;
    // Returns at once while the engine speaks. Flags: SVSFlagsAsync (required: the program never
    // waits for speech), SVSFPurgeBeforeSpeak (silence anything still spoken first), SVSFIsXML
    // (the text is speech markup, see core/SpeechMarkup.h; without it the text is spoken as it
    // stands). Other flags are refused.
    virtual void Speak(const std::string& text, int flags) = 0;
    // Releases the voice object: any speech stops at once. No effect when none is held. Cheap:
    // only the synthesis and the sound are cancelled; the engine stays ready.
    virtual void Disconnect() = 0;

    // Not part of the classic interface: voices of a service that answers only after start-up
    // arrive later. The handler runs on the owning thread after GetVoices has grown.
    virtual void setVoicesAddedHandler(std::function<void()> handler) { (void)handler; }

protected:
    // The text as segments, after refusing flags the engines do not offer.
    static std::vector<SpeechSegment> segmentsToSpeak(const std::string& text, int flags);
};

// Where no speech engine is available: no voices, and speaking fails with a message.
class SpeechVoiceNone : public SpeechVoice {
public:
    void setEventInterests(int) override {}
    SpeechObjectTokens GetVoices() override { return {}; }
    void setVoice(const SpeechObjectToken&) override { unavailable(); }
    void Speak(const std::string&, int) override { unavailable(); }
    void Disconnect() override {}

private:
    [[noreturn]] static void unavailable();
};

} // namespace voxmira

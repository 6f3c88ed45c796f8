#pragma once
// A speech engine that records what it is asked and "speaks" on a simulated timeline: each
// segment sounds for a time that follows its rate, as loud as its volume asks, until the voice
// object is released. The contract tests hold it to the same rules as the real engines.
#include "speech/SpeechVoice.h"
#include "speech/core/Ssml.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace voxmira {

class FakeSpeechVoice : public SpeechVoice {
public:
    // One stretch of simulated sound, in seconds on clock().
    struct Sound {
        double begin;
        double end;
        double amplitude;  // 0..1
    };
    // Seconds one character takes at normal speed.
    static constexpr double SecondsPerCharacter = 0.012;

    explicit FakeSpeechVoice(std::vector<std::string> descriptions = {}) { setVoices(std::move(descriptions)); }

    // Calls in order: "EventInterests 33790", "GetVoices", "Voice v1", "Speak 11 <text>", "Disconnect".
    std::vector<std::string> calls;
    // Thrown by the next connecting call (event interests, GetVoices, Speak) when not empty.
    std::string connectFailure;

    void setVoices(std::vector<std::string> descriptions)
    {
        auto tokens = std::make_shared<std::vector<SpeechObjectToken>>();
        for (std::string& d : descriptions)
            tokens->emplace_back("v" + std::to_string(tokens->size()), std::move(d));
        m_voices = SpeechObjectTokens(std::move(tokens));
    }
    // Voices of a service that answered late: appended, then the handler runs.
    void addVoicesLater(const std::vector<std::string>& descriptions)
    {
        auto tokens = std::make_shared<std::vector<SpeechObjectToken>>();
        for (int i = 0; i < m_voices.Count(); ++i)
            tokens->push_back(m_voices.Item(i));
        for (const std::string& d : descriptions)
            tokens->emplace_back("v" + std::to_string(tokens->size()), d);
        m_voices = SpeechObjectTokens(std::move(tokens));
        if (m_voicesAdded)
            m_voicesAdded();
    }

    const std::string& voice() const { return m_voice; }
    int eventInterests() const { return m_eventInterests; }
    bool held() const { return m_held; }
    const std::vector<Sound>& sounds() const { return m_sounds; }

    // Seconds on a steady clock; the timeline of sounds() uses it.
    static double clock()
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    void setEventInterests(int interests) override
    {
        connect();
        calls.push_back("EventInterests " + std::to_string(interests));
        m_eventInterests = interests;
    }
    SpeechObjectTokens GetVoices() override
    {
        connect();
        calls.push_back("GetVoices");
        return m_voices;
    }
    void setVoice(const SpeechObjectToken& token) override
    {
        for (int i = 0; i < m_voices.Count(); ++i)
            if (m_voices.Item(i).id() == token.id()) {
                calls.push_back("Voice " + token.id());
                m_voice = token.id();
                return;
            }
        throw std::invalid_argument("The voice \"" + token.GetDescription() + "\" does not belong to this engine");
    }
    void Speak(const std::string& text, int flags) override
    {
        const std::vector<SpeechSegment> segments = segmentsToSpeak(text, flags);
        connect();
        if (m_voices.Count() == 0)
            throw std::runtime_error("The speech engine has no voices");
        calls.push_back("Speak " + std::to_string(flags) + " " + text);
        if (flags & SVSFPurgeBeforeSpeak)
            silence();
        double t = std::max(clock(), m_sounds.empty() ? 0.0 : m_sounds.back().end);
        for (const SpeechSegment& s : segments) {
            const double factor = std::clamp(rateFactor(s.rate), EspeakRateLimits.slowest, EspeakRateLimits.fastest);
            const double length = static_cast<double>(s.text.size()) * SecondsPerCharacter / factor;
            m_sounds.push_back({t, t + length, s.volume / 100.0 * 0.5});
            t += length;
        }
        m_held = true;
    }
    void Disconnect() override
    {
        calls.push_back("Disconnect");
        if (!m_held)
            return;
        m_held = false;
        silence();
    }
    void setVoicesAddedHandler(std::function<void()> handler) override { m_voicesAdded = std::move(handler); }

private:
    void connect()
    {
        if (!connectFailure.empty())
            throw std::runtime_error(connectFailure);
    }
    // Sound still to come is cut off now.
    void silence()
    {
        const double now = clock();
        for (Sound& s : m_sounds)
            s.end = std::min(s.end, std::max(s.begin, now));
    }

    SpeechObjectTokens m_voices;
    std::function<void()> m_voicesAdded;
    std::string m_voice;
    int m_eventInterests = 0;
    bool m_held = false;
    std::vector<Sound> m_sounds;
};

} // namespace voxmira

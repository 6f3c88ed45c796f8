#pragma once
#include "common/Backend.h"
// The desktop's speech service, speech-dispatcher, which brings the user's installed
// synthesizers. Connecting (the service may have to start first) and listing its voices take
// seconds, so both run on a worker started by start(); until they are done the engine has no
// voices, and its voices-added handler runs once they arrive. A service that does not answer
// leaves the engine without voices.
#include "speech/SpeechVoice.h"

#include <QObject>

#include <memory>

namespace voxmira {

class SpeechVoiceSpeechd : public SpeechVoice {
public:
    SpeechVoiceSpeechd();
    ~SpeechVoiceSpeechd() override;

    // Connects and lists the voices on a worker. Call once, from the owning thread, which
    // needs a running Qt event loop for the results to arrive.
    void start();
    // The first connection attempt has ended, with or without voices.
    bool settled() const { return m_settled; }
    // Why the service could not be used; empty when it answered.
    const std::string& failure() const { return m_failure; }

    void setEventInterests(int interests) override;
    SpeechObjectTokens GetVoices() override;
    void setVoice(const SpeechObjectToken& token) override;
    void Speak(const std::string& text, int flags) override;
    void Disconnect() override;
    void setVoicesAddedHandler(std::function<void()> handler) override;

    int eventInterests() const { return m_eventInterests; }

    struct Shared;

private:
    static void work(std::shared_ptr<Shared> shared, bool listVoices);
    void launchWorker(bool listVoices);
    void takeResult();
    void dropConnection();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_context;  // the worker's results are delivered through it
    void* m_connection = nullptr;  // SPDConnection*, an unnamed struct that cannot be declared here
    bool m_workerRunning = false;
    bool m_settled = false;
    std::string m_failure;
    SpeechObjectTokens m_voices;
    std::function<void()> m_voicesAdded;
    std::string m_voice;        // chosen voice id; empty: the one at position 0
    std::string m_loadedVoice;  // the voice the connection is set to
    bool m_held = false;
    int m_eventInterests = 0;
};

} // namespace voxmira

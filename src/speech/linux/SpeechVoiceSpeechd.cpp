#include "speech/linux/SpeechVoiceSpeechd.h"

#include "speech/core/Ssml.h"
#include "speech/core/SsipVoiceList.h"
#include "speech/core/VoiceOrder.h"

#include <libspeechd.h>

#include <QMetaObject>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace voxmira {

namespace {

// A module that lists more than this even without variants would make the list unusable.
constexpr std::size_t MaxVoicesPerModule = 500;

struct ServiceVoice {
    std::string module;
    std::string name;
};

// Token ids: the module and the voice name, which together select a voice.
std::string voiceId(const ServiceVoice& v)
{
    return v.module + '\t' + v.name;
}

SPDConnection* spd(void* connection)
{
    return static_cast<SPDConnection*>(connection);
}

ServiceVoice splitVoiceId(const std::string& id)
{
    const std::size_t tab = id.find('\t');
    return {id.substr(0, tab), tab == std::string::npos ? std::string() : id.substr(tab + 1)};
}

std::vector<ServiceVoice> listVoicesOf(SPDConnection* c)
{
    std::vector<std::string> modules;
    if (char** list = spd_list_modules(c)) {
        for (char** m = list; *m; ++m)
            modules.emplace_back(*m);
        free_spd_modules(list);
    }
    std::sort(modules.begin(), modules.end());
    std::vector<ServiceVoice> voices;
    for (const std::string& module : modules) {
        if (spd_set_output_module(c, module.c_str()) != 0)
            continue;
        std::vector<ServiceVoice> own;
        char* reply = nullptr;
        if (spd_execute_command_with_reply(c, "LIST SYNTHESIS_VOICES", &reply) == 0 && reply)
            for (const SsipVoice& v : parseSsipVoiceList(reply))
                if (own.size() < MaxVoicesPerModule && isBaseVoiceVariant(v.variant.c_str()))
                    own.push_back({module, v.name});
        std::free(reply);
        // The service's order is its own business; ours must be the same in every run.
        std::sort(own.begin(), own.end(), [](const ServiceVoice& a, const ServiceVoice& b) { return a.name < b.name; });
        own.erase(std::unique(own.begin(), own.end(),
                              [](const ServiceVoice& a, const ServiceVoice& b) { return a.name == b.name; }),
                  own.end());
        voices.insert(voices.end(), own.begin(), own.end());
    }
    return voices;
}

} // namespace

// What the worker hands over. The owner may be gone by the time the worker ends: then the
// worker closes its connection itself.
struct SpeechVoiceSpeechd::Shared {
    std::mutex mutex;
    bool abandoned = false;
    SpeechVoiceSpeechd* owner = nullptr;
    QObject* context = nullptr;
    // The results, taken by the owner on its own thread.
    bool done = false;
    SPDConnection* connection = nullptr;
    bool listed = false;
    std::vector<ServiceVoice> voices;
    std::string failure;
};

void SpeechVoiceSpeechd::work(std::shared_ptr<Shared> shared, bool listVoices)
{
    char* error = nullptr;
    // Autospawn: the service starts on demand, as it does for every desktop client.
    SPDConnection* c = spd_open2("voxmira", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    std::string failure;
    if (!c)
        failure = "Speech Dispatcher does not answer" + (error ? ": " + std::string(error) : std::string());
    std::free(error);

    // SSML carries the markup's rate, volume and pitch. The service's full volume overdrives
    // espeak-ng until it clips; its middle is each synthesizer's own normal volume, to which
    // the markup's levels are relative.
    if (c && (spd_set_data_mode(c, SPD_DATA_SSML) != 0 || spd_set_volume(c, 0) != 0)) {
        failure = "Speech Dispatcher refused the speech settings";
        spd_close(c);
        c = nullptr;
    }
    std::vector<ServiceVoice> voices;
    if (c && listVoices)
        voices = listVoicesOf(c);

    const std::lock_guard lock(shared->mutex);
    if (shared->abandoned) {
        if (c)
            spd_close(c);
        return;
    }
    shared->done = true;
    shared->connection = c;
    shared->listed = c && listVoices;
    shared->voices = std::move(voices);
    shared->failure = std::move(failure);
    // The context lives on the owner's thread and is deleted only under this lock, after the
    // owner marked itself abandoned; a call posted to it is dropped with it.
    QMetaObject::invokeMethod(
        shared->context, [owner = shared->owner] { owner->takeResult(); }, Qt::QueuedConnection);
}

SpeechVoiceSpeechd::SpeechVoiceSpeechd() : m_shared(std::make_shared<Shared>()), m_context(std::make_unique<QObject>())
{
    // libspeechd writes to its socket without guarding against SIGPIPE: a service that went
    // away would end the whole program at the next utterance. Ignored, the write fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    m_shared->owner = this;
    m_shared->context = m_context.get();
}

SpeechVoiceSpeechd::~SpeechVoiceSpeechd()
{
    Disconnect();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->abandoned = true;
        if (m_shared->connection)
            spd_close(m_shared->connection);
        m_shared->connection = nullptr;
        m_shared->context = nullptr;
        m_context.reset();
    }
    if (m_connection)
        spd_close(spd(m_connection));
}

void SpeechVoiceSpeechd::start()
{
    if (!m_workerRunning && !m_connection && !m_settled)
        launchWorker(true);
}

void SpeechVoiceSpeechd::launchWorker(bool listVoices)
{
    m_workerRunning = true;
    // Detached: a service that takes long to answer must not hold up the end of the program.
    std::thread(work, m_shared, listVoices).detach();
}

void SpeechVoiceSpeechd::takeResult()
{
    SPDConnection* connection;
    bool listed;
    std::vector<ServiceVoice> voices;
    std::string failure;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (!m_shared->done)
            return;
        m_shared->done = false;
        connection = std::exchange(m_shared->connection, nullptr);
        listed = m_shared->listed;
        voices = std::move(m_shared->voices);
        failure = std::move(m_shared->failure);
    }
    m_workerRunning = false;
    m_settled = true;
    m_failure = std::move(failure);
    if (connection) {
        dropConnection();
        m_connection = connection;
    }
    if (!listed || voices.empty())
        return;
    auto tokens = std::make_shared<std::vector<SpeechObjectToken>>();
    for (const ServiceVoice& v : voices)
        tokens->emplace_back(voiceId(v), serviceVoiceDescription(v.name, v.module));
    m_voices = SpeechObjectTokens(std::move(tokens));
    if (m_voicesAdded)
        m_voicesAdded();
}

void SpeechVoiceSpeechd::dropConnection()
{
    if (m_connection)
        spd_close(spd(m_connection));
    m_connection = nullptr;
    m_loadedVoice.clear();
    m_held = false;
}

void SpeechVoiceSpeechd::setEventInterests(int interests)
{
    m_eventInterests = interests;
}

SpeechObjectTokens SpeechVoiceSpeechd::GetVoices()
{
    return m_voices;
}

void SpeechVoiceSpeechd::setVoice(const SpeechObjectToken& token)
{
    for (int i = 0; i < m_voices.Count(); ++i)
        if (m_voices.Item(i).id() == token.id()) {
            m_voice = token.id();
            return;
        }
    throw std::invalid_argument("The voice \"" + token.GetDescription() + "\" does not belong to Speech Dispatcher");
}

void SpeechVoiceSpeechd::Speak(const std::string& text, int flags)
{
    const std::vector<SpeechSegment> segments = segmentsToSpeak(text, flags);
    if (!m_connection) {
        // Connect on demand, but never on this thread: the next utterance finds it connected.
        if (!m_workerRunning)
            launchWorker(m_voices.Count() == 0);
        throw std::runtime_error("Speech Dispatcher is not connected yet");
    }
    if (flags & SVSFPurgeBeforeSpeak)
        Disconnect();
    const std::string voice = m_voice.empty() ? m_voices.Item(0).id() : m_voice;
    bool ok = true;
    if (voice != m_loadedVoice) {
        const ServiceVoice v = splitVoiceId(voice);
        ok = spd_set_output_module(spd(m_connection), v.module.c_str()) == 0 &&
             spd_set_synthesis_voice(spd(m_connection), v.name.c_str()) == 0;
        if (ok)
            m_loadedVoice = voice;
    }
    if (ok && !segments.empty()) {
        // Rates beyond a third and three times normal are each synthesizer's to clamp.
        const std::string ssml = toSsml(segments, RateLimits{});
        ok = spd_say(spd(m_connection), SPD_TEXT, ssml.c_str()) >= 0;
        m_held = m_held || ok;
    }
    if (!ok) {
        // The service went away or broke the connection: connect again in the background.
        dropConnection();
        launchWorker(false);
        throw std::runtime_error("Speech Dispatcher does not answer");
    }
}

void SpeechVoiceSpeechd::Disconnect()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_connection)
        spd_cancel(spd(m_connection));
}

void SpeechVoiceSpeechd::setVoicesAddedHandler(std::function<void()> handler)
{
    m_voicesAdded = std::move(handler);
}

} // namespace voxmira

#include "speech/linux/SpeechVoiceEspeak.h"

#include "speech/core/Ssml.h"
#include "speech/core/VoiceOrder.h"
#include "speech/linux/PulsePlayback.h"

#include <espeak-ng/speak_lib.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace voxmira {

namespace {

std::vector<VoiceLanguage> languagesOf(const espeak_VOICE& v)
{
    // Pairs of a priority byte and a language name, ended by a zero priority.
    std::vector<VoiceLanguage> out;
    for (const char* p = v.languages; p && *p;) {
        const int priority = static_cast<unsigned char>(*p);
        const char* tag = p + 1;
        out.push_back({tag, priority});
        p = tag + std::strlen(tag) + 1;
    }
    return out;
}

// espeak-ng keeps one engine per process. It is started once and kept for the run: starting
// it again for every utterance would cost far more than the utterance. After start-up every
// synthesis is made by one worker thread, in the order asked.
//
// The engine only synthesizes (its synchronous mode, in small chunks); the samples go to a sound
// stream of our own that stays open for the run (PulsePlayback). Its own playback would open the
// sound device for an utterance, drain it at the end and, when cancelled, wait on the worker
// until its audio thread had let go of the device: tens of milliseconds before every utterance
// the reading loop speaks, since each one begins by silencing the last. Cancelling here drops the
// queued samples and the unplayed sound at once, and the synthesis in progress stops at its next
// chunk. Without a PulseAudio server the engine plays through its own output as before.
class EspeakEngine {
public:
    static EspeakEngine& instance()
    {
        static EspeakEngine engine;
        return engine;
    }

    // Starts the engine and lists its voices once; throws when it cannot be started.
    const std::vector<VoiceEntry>& start()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_started) {
            try {
                m_playback = std::make_unique<PulsePlayback>(DefaultRate);
            } catch (const std::exception&) {
                m_playback.reset();  // no PulseAudio: the engine's own output
            }
            // DONT_EXIT: without its data espeak-ng would end the whole program.
            const int rate = m_playback
                ? espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, ChunkMs, nullptr, espeakINITIALIZE_DONT_EXIT)
                : espeak_Initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
            if (rate <= 0)
                throw std::runtime_error("The espeak-ng speech engine could not be started");
            m_rate = rate;
            if (m_playback)
                espeak_SetSynthCallback(&EspeakEngine::onSamples);
            if (const espeak_VOICE** voices = espeak_ListVoices(nullptr))
                for (const espeak_VOICE** v = voices; *v; ++v)
                    if ((*v)->identifier && (*v)->name)
                        m_voices.push_back({(*v)->identifier, (*v)->name, languagesOf(**v)});
            m_started = true;
            m_worker = std::thread(&EspeakEngine::run, this);
        }
        return m_voices;
    }

    void speak(std::string voice, std::string ssml, int wordGap)
    {
        const std::uint64_t generation = m_playback ? m_playback->generation() : 0;
        const std::lock_guard lock(m_mutex);
        m_queue.push_back({Kind::Speak, std::move(voice), std::move(ssml), generation, wordGap});
        m_wake.notify_one();
    }

    // What is queued is dropped; what is spoken stops.
    void cancel()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.clear();
            if (!m_playback) {
                m_queue.push_back({Kind::Cancel, {}, {}, 0, 0});
                m_wake.notify_one();
            }
        }
        if (m_playback)
            m_playback->flush();
    }

    // A failure of an earlier request, reported with the next one.
    std::string takeFailure()
    {
        const std::lock_guard lock(m_mutex);
        return std::exchange(m_failure, std::string());
    }

private:
    // espeak-ng's own voices speak at this rate; one that brings another is followed.
    static constexpr int DefaultRate = 22050;
    // The length of sound the engine hands over at a time: the first chunk reaches the stream
    // this soon, and a cancelled synthesis stops within one.
    static constexpr int ChunkMs = 10;
    // Samples this close to zero count as silence at an utterance's start (of 32767).
    static constexpr int SilentSample = 16;

    enum class Kind { Speak, Cancel };
    struct Request {
        Kind kind;
        std::string voice;
        std::string ssml;
        std::uint64_t generation;  // of the sound stream when it was asked
        int wordGap = 0;           // espeakWORDGAP units
    };

    ~EspeakEngine()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_queue.clear();
            m_wake.notify_one();
        }
        if (m_playback)
            m_playback->flush();  // a synthesis waiting for the sound stops
        if (m_worker.joinable())
            m_worker.join();
    }

    // On the worker, inside espeak_Synth: 0 goes on, 1 stops the synthesis.
    static int onSamples(short* samples, int count, espeak_EVENT* events)
    {
        EspeakEngine& e = instance();
        for (espeak_EVENT* ev = events; ev && ev->type != espeakEVENT_LIST_TERMINATED; ++ev)
            if (ev->type == espeakEVENT_SAMPLERATE && ev->id.number > 0 && ev->id.number != e.m_rate) {
                e.m_rate = ev->id.number;
                if (std::string failure = e.m_playback->prepare(e.m_rate); !failure.empty()) {
                    e.fail(std::move(failure));
                    return 1;
                }
            }
        if (!samples || count <= 0)
            return 0;
        if (e.m_leadingSilence) {
            // The silence a voice starts with (the closure of a first "t" is 50 ms of it) is not
            // played: the utterance sounds that much sooner.
            int quiet = 0;
            while (quiet < count && std::abs(samples[quiet]) <= SilentSample)
                ++quiet;
            if (quiet == count)
                return e.m_playback->generation() == e.m_synthesizing ? 0 : 1;
            e.m_leadingSilence = false;
            samples += quiet;
            count -= quiet;
        }
        return e.m_playback->write(e.m_synthesizing, samples, static_cast<std::size_t>(count)) ? 0 : 1;
    }

    void run()
    {
        std::string loadedVoice;
        for (;;) {
            Request r;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    break;
                r = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (r.kind == Kind::Cancel) {
                espeak_Cancel();
                continue;
            }
            if (r.voice != loadedVoice) {
                // A voice is loaded at once, not queued behind speech still going on.
                if (!m_playback)
                    espeak_Synchronize();
                if (espeak_SetVoiceByName(r.voice.c_str()) != EE_OK) {
                    fail("The espeak-ng voice \"" + r.voice + "\" cannot be loaded");
                    continue;
                }
                loadedVoice = r.voice;
            }
            if (m_playback) {
                if (std::string failure = m_playback->prepare(m_rate); !failure.empty()) {
                    fail(std::move(failure));
                    continue;
                }
                m_synthesizing = r.generation;
                m_leadingSilence = true;
            }
            // Cancelling puts the engine's parameters back to earlier values: state the normal
            // ones, to which the markup's rate, volume and pitch are relative.
            espeak_SetParameter(espeakRATE, EspeakNormalWordsPerMinute, 0);
            espeak_SetParameter(espeakVOLUME, 100, 0);
            espeak_SetParameter(espeakPITCH, 50, 0);
            espeak_SetParameter(espeakRANGE, 50, 0);
            espeak_SetParameter(espeakWORDGAP, r.wordGap, 0);
            const espeak_ERROR result = espeak_Synth(r.ssml.c_str(), r.ssml.size() + 1, 0, POS_CHARACTER, 0,
                                                     espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
            if (result != EE_OK)
                fail(result == EE_BUFFER_FULL ? "The espeak-ng speech engine is busy"
                                              : "The espeak-ng speech engine refused the text");
            else if (m_playback)
                m_playback->finish(r.generation);
        }
        if (!m_playback)
            espeak_Cancel();
    }

    void fail(std::string message)
    {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(message);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_started = false;
    bool m_stopping = false;
    std::vector<VoiceEntry> m_voices;  // as the engine lists them
    std::deque<Request> m_queue;
    std::string m_failure;
    std::unique_ptr<PulsePlayback> m_playback;  // null: the engine plays itself
    int m_rate = DefaultRate;                   // the worker's, after start-up
    std::uint64_t m_synthesizing = 0;           // the worker's: generation of the synthesis
    bool m_leadingSilence = false;              // the worker's: no sound of it written yet
    std::thread m_worker;
};

} // namespace

SpeechVoiceEspeak::SpeechVoiceEspeak(std::string userLanguage) : m_userLanguage(std::move(userLanguage)) {}

SpeechVoiceEspeak::~SpeechVoiceEspeak()
{
    Disconnect();
}

void SpeechVoiceEspeak::connect()
{
    const std::vector<VoiceEntry>& voices = EspeakEngine::instance().start();
    if (m_listed)
        return;
    auto tokens = std::make_shared<std::vector<SpeechObjectToken>>();
    for (VoiceEntry& e : orderVoices(voices, m_userLanguage))
        tokens->emplace_back(std::move(e.id), std::move(e.description));
    m_voices = SpeechObjectTokens(std::move(tokens));
    m_listed = true;
}

void SpeechVoiceEspeak::setEventInterests(int interests)
{
    connect();
    m_eventInterests = interests;
}

SpeechObjectTokens SpeechVoiceEspeak::GetVoices()
{
    connect();
    return m_voices;
}

void SpeechVoiceEspeak::setVoice(const SpeechObjectToken& token)
{
    connect();
    for (int i = 0; i < m_voices.Count(); ++i)
        if (m_voices.Item(i).id() == token.id()) {
            m_voice = token.id();
            return;
        }
    throw std::invalid_argument("The voice \"" + token.GetDescription() + "\" does not belong to the espeak-ng engine");
}

void SpeechVoiceEspeak::Speak(const std::string& text, int flags)
{
    const std::vector<SpeechSegment> segments = segmentsToSpeak(text, flags);
    connect();
    EspeakEngine& engine = EspeakEngine::instance();
    if (const std::string failure = engine.takeFailure(); !failure.empty())
        throw std::runtime_error(failure);
    if (flags & SVSFPurgeBeforeSpeak)
        Disconnect();
    if (segments.empty())
        return;
    engine.speak(m_voice.empty() ? m_voices.Item(0).id() : m_voice, toSsml(segments, EspeakRateLimits),
                 espeakWordGap(segments));
    m_held = true;
}

void SpeechVoiceEspeak::Disconnect()
{
    if (!m_held)
        return;
    m_held = false;
    EspeakEngine::instance().cancel();
}

} // namespace voxmira

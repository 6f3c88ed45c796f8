// The speech engine contract, held against the fake and both real engines. The real engines
// are heard on the null sink of a virtual desktop session (scripts/desktop-session): what they
// play is recorded from its monitor and measured with sox. Durations are bounded only to catch
// faults, with wide margins; the real figures are the speech benchmark's.
#include "contract/SinkRecorder.h"
#include "fakes/FakeSpeechVoice.h"
#include "speech/linux/SpeechVoiceEspeak.h"
#include "speech/linux/SpeechVoiceSpeechd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace voxmira {
namespace {

using namespace std::chrono_literals;

bool underCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Unavailable here: a failure under CI, where every engine must be tested, else a skip.
#define UNAVAILABLE(reason)                                                   \
    do {                                                                      \
        if (underCi())                                                        \
            FAIL() << (reason);                                               \
        else                                                                  \
            GTEST_SKIP() << (reason) << " (run inside scripts/desktop-session)"; \
    } while (0)

// The markup the reading loop builds.
std::string markup(const std::string& text, int volume, int rate)
{
    const std::string rateText = rate > 0 ? "+" + std::to_string(rate) : std::to_string(rate);
    return "<VOLUME LEVEL=\"" + std::to_string(volume) + "\"><RATE SPEED=\"" + rateText + "\"><PITCH MIDDLE=\"0\">" +
           text + "</PITCH></RATE></VOLUME>";
}

constexpr int Async = SpeechVoice::SVSFlagsAsync;
constexpr int Utterance = SpeechVoice::SVSFlagsAsync | SpeechVoice::SVSFPurgeBeforeSpeak | SpeechVoice::SVSFIsXML;
const std::string Sentence = "The quick brown fox jumps over the lazy dog near the river bank.";

// What came out of the speakers, in seconds from where listening began.
struct Heard {
    bool sound = false;
    double firstLoud = 0;
    double lastLoud = 0;
    double rms = 0;  // of the stretch from the first to the last loud moment, 0..1
    double length() const { return lastLoud - firstLoud; }
};

class Ear {
public:
    virtual ~Ear() = default;
    virtual double now() = 0;
    // Listens from `from` until the sound, once begun, has been quiet for `quiet` seconds, or
    // until `limit` seconds have passed.
    virtual Heard listen(double from, double limit, double quiet) = 0;
    // Waits until sound begins after `from`; false when none came within `limit` seconds.
    virtual bool soundBegins(double from, double limit) = 0;
};

class SinkEar : public Ear {
public:
    explicit SinkEar(SinkRecorder& recorder) : m_recorder(recorder) {}
    double now() override { return static_cast<double>(m_recorder.position()) / SinkRecorder::Rate; }
    Heard listen(double from, double limit, double quiet) override
    {
        const auto begin = static_cast<std::int64_t>(from * SinkRecorder::Rate);
        const auto end = begin + static_cast<std::int64_t>(limit * SinkRecorder::Rate);
        std::optional<std::int64_t> first, last;
        for (std::int64_t scanned = begin;;) {
            std::this_thread::sleep_for(50ms);
            const std::int64_t upTo = std::min(m_recorder.position(), end);
            const std::vector<std::int16_t> s = m_recorder.samples(scanned, upTo);
            for (std::size_t i = 0; i < s.size(); ++i)
                if (std::abs(static_cast<int>(s[i])) > SinkRecorder::LoudThreshold) {
                    const std::int64_t at = scanned + static_cast<std::int64_t>(i);
                    if (!first)
                        first = at;
                    last = at;
                }
            scanned = upTo;
            if (upTo >= end || (last && upTo - *last >= static_cast<std::int64_t>(quiet * SinkRecorder::Rate)))
                break;
        }
        Heard h;
        if (!first)
            return h;
        h.sound = true;
        h.firstLoud = static_cast<double>(*first - begin) / SinkRecorder::Rate;
        h.lastLoud = static_cast<double>(*last - begin) / SinkRecorder::Rate;
        h.rms = SinkRecorder::soxStat(m_recorder.samples(*first, *last + 1)).rms;
        return h;
    }

    bool soundBegins(double from, double limit) override
    {
        const auto begin = static_cast<std::int64_t>(from * SinkRecorder::Rate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_recorder.firstLoud(begin))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    SinkRecorder& m_recorder;
};

// The fake's simulated sound.
class FakeEar : public Ear {
public:
    explicit FakeEar(FakeSpeechVoice& voice) : m_voice(voice) {}
    double now() override { return FakeSpeechVoice::clock(); }
    Heard listen(double from, double limit, double quiet) override
    {
        (void)quiet;
        Heard h;
        double energy = 0, length = 0;
        for (const FakeSpeechVoice::Sound& s : m_voice.sounds()) {
            const double b = std::max(s.begin, from), e = std::min(s.end, from + limit);
            if (e <= b || s.amplitude <= 0)
                continue;
            h.firstLoud = h.sound ? std::min(h.firstLoud, b - from) : b - from;
            h.lastLoud = std::max(h.lastLoud, e - from);
            h.sound = true;
            energy += s.amplitude * s.amplitude * (e - b);
            length += e - b;
        }
        h.rms = length > 0 ? std::sqrt(energy / length) : 0;
        // Listening takes as long as the sound does, as it would with real ears.
        if (h.sound)
            std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                          std::chrono::duration<double>(std::max(0.0, from + h.lastLoud - now())));
        return h;
    }

    bool soundBegins(double from, double limit) override
    {
        for (const FakeSpeechVoice::Sound& s : m_voice.sounds())
            if (s.end > from && s.begin < from + limit && s.amplitude > 0) {
                std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                              std::chrono::duration<double>(std::max(0.0, s.begin - now())));
                return true;
            }
        return false;
    }

private:
    FakeSpeechVoice& m_voice;
};

// Engines and the recorder live for the whole run: starting them is what takes time.
struct Engines {
    FakeSpeechVoice fake{{"Fake One", "Fake Two"}};
    std::unique_ptr<SpeechVoiceEspeak> espeak;
    std::unique_ptr<SpeechVoiceSpeechd> speechd;
    std::unique_ptr<SinkRecorder> recorder;
    std::string recorderFailure;
    bool recorderTried = false;
};

Engines& engines()
{
    static Engines e;
    return e;
}

// The session's null sink, recorded from the first use on; null when it cannot be.
SinkRecorder* recorder()
{
    Engines& e = engines();
    if (!e.recorderTried) {
        e.recorderTried = true;
        if (!std::getenv("PULSE_SERVER")) {
            e.recorderFailure = "no PulseAudio session (PULSE_SERVER is not set)";
        } else {
            try {
                e.recorder = std::make_unique<SinkRecorder>();
                if (!e.recorder->waitUntilFlowing(20s)) {
                    e.recorderFailure = "the null sink's monitor delivers no samples";
                    e.recorder.reset();
                }
            } catch (const std::exception& ex) {
                e.recorderFailure = ex.what();
            }
        }
    }
    return e.recorder.get();
}

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout);

// The service's engine, connected and listed (a cold start of the service and the listing of
// its voices take seconds), or without voices when the service does not answer.
SpeechVoiceSpeechd& speechd()
{
    Engines& e = engines();
    if (!e.speechd) {
        e.speechd = std::make_unique<SpeechVoiceSpeechd>();
        e.speechd->start();
        waitFor([&] { return e.speechd->settled(); }, 120s);
    }
    return *e.speechd;
}

template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class SpeechVoiceContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        Engines& e = engines();
        const std::string& kind = GetParam();
        if (kind == "fake") {
            m_voice = &e.fake;
            m_ear = std::make_unique<FakeEar>(e.fake);
            return;
        }
        if (!recorder())
            UNAVAILABLE("cannot record the null sink: " + e.recorderFailure);
        m_ear = std::make_unique<SinkEar>(*e.recorder);
        if (kind == "espeak") {
            if (!e.espeak)
                e.espeak = std::make_unique<SpeechVoiceEspeak>("en_US.UTF-8");
            m_voice = e.espeak.get();
        } else {
            if (speechd().GetVoices().Count() == 0)
                UNAVAILABLE("Speech Dispatcher gave no voices: " +
                            (e.speechd->failure().empty() ? std::string("it did not answer") : e.speechd->failure()));
            m_voice = e.speechd.get();
        }
    }
    void TearDown() override
    {
        if (m_voice)
            m_voice->Disconnect();
    }

    // Speaks and listens until the sound has ended.
    Heard speakAndListen(const std::string& text, int flags, double limit = 30)
    {
        m_voice->Disconnect();
        const double from = m_ear->now();
        QElapsedTimer call;
        call.start();
        m_voice->Speak(text, flags);
        EXPECT_LT(call.elapsed(), 2000) << "Speak must not wait for the speech";
        return m_ear->listen(from, limit, 1.0);
    }

    SpeechVoice* m_voice = nullptr;
    std::unique_ptr<Ear> m_ear;
};

TEST_P(SpeechVoiceContract, ListsTheVoicesInTheSameOrderOnEveryCall)
{
    const SpeechObjectTokens first = m_voice->GetVoices();
    const SpeechObjectTokens second = m_voice->GetVoices();
    ASSERT_GT(first.Count(), 0);
    ASSERT_EQ(first.Count(), second.Count());
    for (int i = 0; i < first.Count(); ++i) {
        EXPECT_EQ(first.Item(i).id(), second.Item(i).id()) << i;
        EXPECT_EQ(first.Item(i).GetDescription(0), second.Item(i).GetDescription(0)) << i;
        EXPECT_FALSE(first.Item(i).GetDescription(0).empty()) << i;
    }
    m_voice->setEventInterests(SpeechVoice::SVEAllEvents);  // accepted; no event is delivered
}

TEST_P(SpeechVoiceContract, RefusesWhatItCannotDo)
{
    const SpeechObjectTokens voices = m_voice->GetVoices();
    EXPECT_THROW(voices.Item(voices.Count()), std::out_of_range);
    EXPECT_THROW(voices.Item(-1), std::out_of_range);
    EXPECT_THROW(m_voice->setVoice(SpeechObjectToken("no such voice", "Nobody")), std::invalid_argument);
    EXPECT_THROW(m_voice->Speak("Hello", 0), std::invalid_argument);  // it never makes the caller wait
}

TEST_P(SpeechVoiceContract, SpeaksMarkupPlainTextAndMalformedMarkup)
{
    const struct {
        const char* name;
        std::string text;
        int flags;
    } rows[] = {
        {"markup", markup("Hello world", 100, 0), Utterance},
        {"plain text", "Hello world", Async},
        {"malformed markup", "<VOLUME LEVEL=\"100\">Hello world", Utterance},
    };
    for (const auto& row : rows) {
        const Heard h = speakAndListen(row.text, row.flags);
        EXPECT_TRUE(h.sound) << row.name;
        EXPECT_GT(h.rms, 0.01) << row.name;  // sox: not silent
    }
}

TEST_P(SpeechVoiceContract, HigherRateSpeaksFaster)
{
    const Heard fast = speakAndListen(markup(Sentence, 100, 10), Utterance);
    const Heard normal = speakAndListen(markup(Sentence, 100, 0), Utterance);
    const Heard slow = speakAndListen(markup(Sentence, 100, -10), Utterance, 60);
    ASSERT_TRUE(fast.sound && normal.sound && slow.sound);
    std::printf("  sound lasts %.2f s at +10, %.2f s at 0, %.2f s at -10\n", fast.length(), normal.length(), slow.length());
    EXPECT_LT(fast.length(), 0.8 * normal.length()) << fast.length() << " s at +10, " << normal.length() << " s at 0";
    EXPECT_LT(normal.length(), 0.8 * slow.length()) << normal.length() << " s at 0, " << slow.length() << " s at -10";
}

TEST_P(SpeechVoiceContract, HalfVolumeIsQuieter)
{
    const Heard full = speakAndListen(markup(Sentence, 100, 0), Utterance);
    const Heard half = speakAndListen(markup(Sentence, 50, 0), Utterance);
    ASSERT_TRUE(full.sound && half.sound);
    std::printf("  RMS %.4f at volume 100, %.4f at 50\n", full.rms, half.rms);
    EXPECT_LT(half.rms, 0.75 * full.rms) << half.rms << " at 50, " << full.rms << " at 100";
}

TEST_P(SpeechVoiceContract, ReleasingTheVoiceSilencesALongTextAtOnce)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += Sentence + " ";  // about half a minute of speech
    m_voice->Disconnect();
    const double from = m_ear->now();
    m_voice->Speak(markup(text, 100, 0), Utterance);
    ASSERT_TRUE(m_ear->soundBegins(from, 20));
    std::this_thread::sleep_for(1s);  // well into the first sentence

    const double released = m_ear->now();
    m_voice->Disconnect();
    const Heard after = m_ear->listen(released, 4, 1.5);
    std::printf("  last sound %.3f s after the release\n", after.sound ? after.lastLoud : 0.0);
    if (after.sound) {
        EXPECT_LT(after.lastLoud, 1.0) << "still speaking " << after.lastLoud << " s after the release";
    }
    m_voice->Disconnect();  // a second release is no error
}

TEST_P(SpeechVoiceContract, SpeaksWithTheChosenVoice)
{
    const SpeechObjectTokens voices = m_voice->GetVoices();
    m_voice->setVoice(voices.Item(voices.Count() - 1));
    const Heard last = speakAndListen(markup("Hello world", 100, 0), Utterance);
    EXPECT_TRUE(last.sound);
    m_voice->setVoice(voices.Item(0));
    const Heard first = speakAndListen(markup("Hello world", 100, 0), Utterance);
    EXPECT_TRUE(first.sound);
}

// Gone, or a zombie that nobody reaps (a container's first process may not).
bool processEnded(int pid)
{
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return true;
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    return !close || close[1] == '\0' || close[2] == 'Z';
}

// The service can end (a crash, an update, a user's "killall"): speaking then fails with an
// error instead of taking the program down, and once the service is back so is the speech.
TEST(SpeechDispatcherContract, ServiceThatGoesAwayFailsWithAnErrorAndComesBack)
{
    Engines& e = engines();
    if (!std::getenv("XDG_RUNTIME_DIR") || !recorder())
        UNAVAILABLE("no desktop session: " + e.recorderFailure);
    if (speechd().GetVoices().Count() == 0)
        UNAVAILABLE("Speech Dispatcher gave no voices");
    SpeechVoice& voice = *e.speechd;
    voice.Speak(markup("Hello", 100, 0), Utterance);

    // The service this test's session started, by its own pid file.
    const std::string pidFile = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/speech-dispatcher/pid/speech-dispatcher.pid";
    std::FILE* f = std::fopen(pidFile.c_str(), "r");
    ASSERT_TRUE(f) << pidFile;
    int pid = 0;
    ASSERT_EQ(std::fscanf(f, "%d", &pid), 1);
    std::fclose(f);
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, SIGKILL), 0);  // as a crash would
    ASSERT_TRUE(waitFor([&] { return processEnded(pid); }, 20s)) << "the service did not stop";

    const SpeechObjectTokens voices = voice.GetVoices();
    bool failed = false;
    for (int i = 0; i < 5 && !failed; ++i) {
        try {
            voice.Speak(markup("Hello", 100, 0), Utterance);
            std::this_thread::sleep_for(100ms);
        } catch (const std::runtime_error&) {
            failed = true;
        }
    }
    EXPECT_TRUE(failed) << "speaking to a stopped service reported no error";
    EXPECT_EQ(voice.GetVoices().Count(), voices.Count());  // the voices keep their positions

    // It connects again in the background (starting the service anew); then speech comes back.
    bool spoke = false;
    waitFor(
        [&] {
            try {
                voice.Speak(markup("Hello world", 100, 0), Utterance);
                spoke = true;
            } catch (const std::runtime_error&) {
            }
            return spoke;
        },
        60s);
    ASSERT_TRUE(spoke);
    SinkEar ear(*recorder());
    voice.Disconnect();
    const double from = ear.now();
    voice.Speak(markup("Hello world", 100, 0), Utterance);
    EXPECT_TRUE(ear.listen(from, 15, 1.0).sound);
}

INSTANTIATE_TEST_SUITE_P(Engines, SpeechVoiceContract, ::testing::Values("fake", "espeak", "speechd"),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace voxmira

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    voxmira::engines().recorder.reset();
    return result;
}

// Speech latency per engine, heard on the null sink of a virtual desktop session:
//   FirstSound          from Speak to the first audible sample at the sink
//   Utterance/espeak    the same for the reading loop's own sequence through the voice collection
//                       of both engines (release, list, take the token, choose it, speak), after
//                       an utterance of its own, as the loop speaks one text after another;
//                       counter sequence_call_ms: how long that sequence held the caller
//   DisconnectToSilence from Disconnect during speech to the last audible sample
// Each figure is 50 single measurements (median and p95 reported). Run inside a session:
//   scripts/desktop-session -- build/bench/bench_speech
// A sample's time is estimated from the arrival of its block from parec (10 ms blocks), so the
// figures include up to about one block of recording delay.
#include "contract/SinkRecorder.h"
#include "speech/SpeechUtterance.h"
#include "speech/SpeechVoiceComposite.h"
#include "speech/linux/SpeechVoiceEspeak.h"
#include "speech/linux/SpeechVoiceSpeechd.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using voxmira::SinkRecorder;
using voxmira::SpeechVoice;
using Clock = SinkRecorder::Clock;

constexpr int Flags = SpeechVoice::SVSFlagsAsync | SpeechVoice::SVSFPurgeBeforeSpeak | SpeechVoice::SVSFIsXML;
const std::string Hello = R"(<VOLUME LEVEL="100"><RATE SPEED="0"><PITCH MIDDLE="0">Hello world</PITCH></RATE></VOLUME>)";

std::unique_ptr<SinkRecorder> g_recorder;
std::unique_ptr<voxmira::SpeechVoiceEspeak> g_espeak;
std::unique_ptr<voxmira::SpeechVoiceSpeechd> g_speechd;
std::unique_ptr<voxmira::SpeechVoiceComposite> g_both;

std::string longText()
{
    std::string s;
    for (int i = 0; i < 12; ++i)
        s += "The quick brown fox jumps over the lazy dog near the river bank. ";
    return R"(<VOLUME LEVEL="100"><RATE SPEED="0"><PITCH MIDDLE="0">)" + s + "</PITCH></RATE></VOLUME>";
}

SpeechVoice* engine(const std::string& name)
{
    return name == "espeak" ? static_cast<SpeechVoice*>(g_espeak.get()) : g_speechd.get();
}

bool loudIn(std::int64_t from, std::int64_t to)
{
    const auto s = g_recorder->samples(std::max<std::int64_t>(from, 0), to, 0ms);
    return std::any_of(s.begin(), s.end(), [](std::int16_t v) { return std::abs(int(v)) > SinkRecorder::LoudThreshold; });
}

// Until the sink has been silent for the given time (or a few seconds have passed).
void waitForSilence(std::chrono::milliseconds quiet)
{
    const auto quietSamples = SinkRecorder::Rate * quiet.count() / 1000;
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        const std::int64_t now = g_recorder->position();
        if (!loudIn(now - quietSamples, now))
            return;
        std::this_thread::sleep_for(10ms);
    }
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void FirstSound(benchmark::State& state, const std::string& name)
{
    SpeechVoice* voice = engine(name);
    if (!voice || voice->GetVoices().Count() == 0) {
        state.SkipWithError(("no voices from " + name).c_str());
        return;
    }
    for (auto _ : state) {
        voice->Disconnect();
        waitForSilence(300ms);
        const std::int64_t p0 = g_recorder->position();
        const auto t0 = Clock::now();
        voice->Speak(Hello, Flags);
        std::optional<std::int64_t> first;
        while (!(first = g_recorder->firstLoud(p0)) && Clock::now() - t0 < 10s)
            std::this_thread::sleep_for(1ms);
        if (!first) {
            // Told and counted as 10 s, not skipped: the benchmark library of Debian 12 crashes
            // when it sums repetitions of which one was skipped.
            std::fprintf(stderr, "FirstSound/%s: no sound within 10 s\n", name.c_str());
            state.SetIterationTime(10.0);
            continue;
        }
        state.SetIterationTime(std::max(0.0, seconds(*g_recorder->timeOf(*first) - t0)));
    }
    voice->Disconnect();
}

// The reading loop's sequence with the first espeak-ng voice of the collection. The release at
// its start finds the previous utterance held, as the loop does; the sink is silent by then,
// so that the first loud sample is this utterance's.
void Utterance(benchmark::State& state)
{
    if (g_both->GetVoices().Count() == 0 || g_espeak->GetVoices().Count() == 0) {
        state.SkipWithError("no voices from espeak");
        return;
    }
    double callSeconds = 0;
    for (auto _ : state) {
        waitForSilence(300ms);
        const std::int64_t p0 = g_recorder->position();
        const auto t0 = Clock::now();
        voxmira::speakWithVoiceAt(*g_both, 0, Hello);
        callSeconds += seconds(Clock::now() - t0);
        std::optional<std::int64_t> first;
        while (!(first = g_recorder->firstLoud(p0)) && Clock::now() - t0 < 10s)
            std::this_thread::sleep_for(1ms);
        if (!first) {
            std::fprintf(stderr, "Utterance/espeak: no sound within 10 s\n");
            state.SetIterationTime(10.0);
            continue;
        }
        state.SetIterationTime(std::max(0.0, seconds(*g_recorder->timeOf(*first) - t0)));
    }
    state.counters["sequence_call_ms"] = benchmark::Counter(callSeconds * 1000 / double(state.iterations()));
    g_both->Disconnect();
}

void DisconnectToSilence(benchmark::State& state, const std::string& name)
{
    SpeechVoice* voice = engine(name);
    if (!voice || voice->GetVoices().Count() == 0) {
        state.SkipWithError(("no voices from " + name).c_str());
        return;
    }
    const std::string text = longText();
    double callSeconds = 0;
    for (auto _ : state) {
        voice->Disconnect();
        waitForSilence(300ms);
        const std::int64_t p0 = g_recorder->position();
        voice->Speak(text, Flags);
        const auto started = Clock::now();
        while (!g_recorder->firstLoud(p0) && Clock::now() - started < 10s)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(500ms);
        // Release in the middle of a sound, not in a pause between words.
        while (!loudIn(g_recorder->position() - SinkRecorder::Rate / 50, g_recorder->position()))
            std::this_thread::sleep_for(1ms);
        const std::int64_t p1 = g_recorder->position();
        const auto t1 = Clock::now();
        voice->Disconnect();
        callSeconds += seconds(Clock::now() - t1);
        std::this_thread::sleep_for(1500ms);
        const auto after = g_recorder->samples(p1, g_recorder->position());
        std::int64_t last = -1;
        for (std::size_t i = 0; i < after.size(); ++i)
            if (std::abs(int(after[i])) > SinkRecorder::LoudThreshold)
                last = p1 + static_cast<std::int64_t>(i);
        state.SetIterationTime(last < 0 ? 0.0 : std::max(0.0, seconds(*g_recorder->timeOf(last) - t1)));
    }
    state.counters["disconnect_call_ms"] = benchmark::Counter(callSeconds * 1000 / double(state.iterations()));
}

double p95(const std::vector<double>& v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<std::size_t>(0.95 * double(s.size())))];
}

void registerFor(const std::string& name)
{
    for (auto* b : {benchmark::RegisterBenchmark(("FirstSound/" + name).c_str(), FirstSound, name),
                    benchmark::RegisterBenchmark(("DisconnectToSilence/" + name).c_str(), DisconnectToSilence, name)})
        b->UseManualTime()->Iterations(1)->Repetitions(50)->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("PULSE_SERVER")) {
        std::fprintf(stderr, "bench_speech: run inside scripts/desktop-session (no PulseAudio session)\n");
        return 2;
    }
    g_recorder = std::make_unique<SinkRecorder>();
    if (!g_recorder->waitUntilFlowing(20s)) {
        std::fprintf(stderr, "bench_speech: the null sink's monitor delivers no samples\n");
        return 2;
    }
    g_espeak = std::make_unique<voxmira::SpeechVoiceEspeak>("en_US.UTF-8");
    g_speechd = std::make_unique<voxmira::SpeechVoiceSpeechd>();
    QElapsedTimer connect;
    connect.start();
    g_speechd->start();
    while (!g_speechd->settled() && connect.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::fprintf(stderr, "bench_speech: speech-dispatcher connected and listed %d voices in %lld ms%s%s\n",
                 g_speechd->GetVoices().Count(), static_cast<long long>(connect.elapsed()),
                 g_speechd->failure().empty() ? "" : ": ", g_speechd->failure().c_str());
    // The first utterance of each engine starts its sound stream and, for the service, the
    // synthesizer module: a one-off cost of the run, not of each utterance.
    for (SpeechVoice* v : {static_cast<SpeechVoice*>(g_espeak.get()), static_cast<SpeechVoice*>(g_speechd.get())}) {
        try {
            v->Speak(Hello, Flags);
            std::this_thread::sleep_for(2s);
            v->Disconnect();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_speech: %s\n", e.what());
        }
    }
    registerFor("espeak");
    // espeak-ng's voices come first in the collection, as in the program.
    g_both = std::make_unique<voxmira::SpeechVoiceComposite>(
        std::vector<SpeechVoice*>{g_espeak.get(), g_speechd.get()});
    benchmark::RegisterBenchmark("Utterance/espeak", Utterance)
        ->UseManualTime()->Iterations(1)->Repetitions(50)->ComputeStatistics("p95", p95)->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
    registerFor("speechd");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_both.reset();
    g_espeak.reset();
    g_speechd.reset();
    g_recorder.reset();
    return 0;
}

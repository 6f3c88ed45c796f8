// Cleaning a captured text that is read whole every tick: 10 MB of UTF-16 with the symbols the
// cleaning replaces spread through it.
#include "speech/core/SpeechText.h"

#include <benchmark/benchmark.h>

#include <string>

static void CleanSpeechText10MB(benchmark::State& state)
{
    const std::u16string piece = u"  Save && Exit, a<b, &File > more plain text here ";
    std::u16string text;
    while (text.size() * 2 < 10u * 1024 * 1024)
        text += piece;
    for (auto _ : state)
        benchmark::DoNotOptimize(voxmira::CleanSpeechText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size() * 2));
}
BENCHMARK(CleanSpeechText10MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// One frame of the magnifier on the real screen: capture round the pointer (X11, MIT-SHM),
// enlargement by pixel repetition, crosshair. Needs an X display (run it inside
// scripts/desktop-session). Reports the median and the 99th percentile of 1000 frames.
#include "magnifier/ZoomFramePainter.h"
#include "magnifier/linux/ScreenGrabberX11.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace voxmira;

namespace {

ScreenGrabberX11& grabber()
{
    static std::unique_ptr<ScreenGrabberX11> instance = std::make_unique<ScreenGrabberX11>();
    return *instance;
}

void BM_ZoomFrame(benchmark::State& state)
{
    const int width = int(state.range(0)), height = int(state.range(1)), step = int(state.range(2));
    std::vector<std::uint32_t> picture(std::size_t(width) * std::size_t(height));
    const PixelRows rows{picture.data(), width, height, width};
    ZoomFramePainter painter;
    const ZoomSize screen = grabber().virtualScreenSize();
    const ZoomPoint pointer{screen.width / 2, screen.height / 2};
    std::vector<double> ms;
    ms.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        // Every frame in full, as when the screen round the pointer keeps changing.
        painter.forget();
        const auto start = std::chrono::steady_clock::now();
        painter.paint(grabber(), pointer, step, true, rows);
        benchmark::DoNotOptimize(picture.data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1)];
    state.counters["shm"] = grabber().usesSharedMemory() ? 1 : 0;
    state.SetLabel(std::to_string(2 * step) + "x");
}

} // namespace

// Default view (511 x 180) and a large one, at 2x and 8x.
BENCHMARK(BM_ZoomFrame)
    ->Args({511, 180, 1})->Args({511, 180, 4})->Args({1200, 800, 1})->Args({1200, 800, 4})
    ->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    try {
        grabber();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_zoom_frame: %s (run it inside scripts/desktop-session)\n", e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

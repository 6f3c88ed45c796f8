// One frame of the About window's rain at the window's size (446 x 374, 110 drops): the
// drops' steps drawn onto the window's surface, and the same followed by the window's repaint
// that shows it. Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. Reports
// the median and the 99th percentile of 2000 frames.
#include "about/TAboutBox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace voxmira;

namespace {

std::unique_ptr<TAboutBox> makeBox()
{
    AboutBoxSetup setup;
    setup.productName = QStringLiteral("Voxmira");
    setup.versionText = QStringLiteral("1.3");
    setup.makerSite = QStringLiteral("www.mirtane.invalid");
    auto box = std::make_unique<TAboutBox>(std::move(setup));
    box->setAttribute(Qt::WA_DeleteOnClose, false);
    return box;
}

void BM_RainFrame(benchmark::State& state)
{
    const bool repaint = state.range(0) != 0;
    auto box = makeBox();
    box->show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    ms.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        box->tmTimerTimer();
        if (repaint)
            box->repaint();
        benchmark::DoNotOptimize(box->rainSurface().constBits());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000.0);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, (ms.size() * 99 + 99) / 100 - 1)];
    state.counters["drops"] = box->rain().dropCount();
    state.SetLabel(repaint ? "drawn and shown" : "drawn");
}

} // namespace

BENCHMARK(BM_RainFrame)->Arg(0)->Arg(1)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

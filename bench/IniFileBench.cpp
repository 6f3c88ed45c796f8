// Every settings write and read goes to the disk, so their cost is what the program pays on
// each option change. Measured on a 20-key file in a fresh temporary folder.
#include "common/IniFile.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

class SettingsFile {
public:
    SettingsFile()
    {
        std::random_device rd;
        m_dir = fs::temp_directory_path() / ("voxmira-ini-bench-" + std::to_string(rd()));
        fs::create_directories(m_dir);
        voxmira::IniFile ini(file());
        for (int i = 0; i < 20; ++i)
            ini.writeString("Settings", "Key" + std::to_string(i), "Value number " + std::to_string(i));
    }
    ~SettingsFile()
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    fs::path file() const { return m_dir / "settings.ini"; }

private:
    fs::path m_dir;
};

void BM_WriteOneKey(benchmark::State& state)
{
    SettingsFile settings;
    voxmira::IniFile ini(settings.file());
    int n = 0;
    for (auto _ : state)
        ini.writeInteger("Settings", "Key10", ++n); // a changing value, so every write is real
}
BENCHMARK(BM_WriteOneKey)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_ReadOneKey(benchmark::State& state)
{
    SettingsFile settings;
    const voxmira::IniFile ini(settings.file());
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.readString("Settings", "Key10", ""));
}
BENCHMARK(BM_ReadOneKey)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// Importing a text run file pair of 32 channels and 400,000 reading lines
// (a profile of about 51 MB of readings), as the Import command does it,
// beside reading the readings file's bytes raw. Time ("x_raw": the import
// over the raw read), and memory: the peak growth of a process importing the
// pair over the bytes of the profile's readings ("peak_x_profile"), in a
// child process of its own from memory fresh from the system; the readings
// are read as they come, not held whole beside the profile (within 1.3).
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/runfile.h"
#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kChannels = 32;
constexpr int kLines = 400000;

// The pair, written once per run; the header's path.
const std::string& runFile()
{
    static const std::string path = [] {
        const auto folder = benchfloor::RunFolder();
        const std::string header = (folder / "line.#00").string();
        std::ofstream h(header, std::ios::binary);
        h << "Run name\tLine 3\r\nRecord interval\t00:00:01\r\nChannel";
        for (int c = 0; c < kChannels; ++c)
            h << "\tT" << c + 1;
        h << "\r\nNumber of Analogue channels\t" << kChannels << "\r\nNumber of readings\t" << kLines
          << "\r\nWhen loaded\t03/15/2005 11:00:00\r\n";
        std::ofstream r((folder / "line.#01").string(), std::ios::binary);
        char value[32];
        for (int l = 0; l < kLines; ++l) {
            r << "03/15/2005 10:30:00\tInterval reading";
            for (int c = 0; c < kChannels; ++c) {
                std::snprintf(value, sizeof value, "\t%.1f", 20.0 + c + (l % 3000) * 0.05);
                r << value;
            }
            r << "\r\n";
        }
        return header;
    }();
    return path;
}

std::string readingsFile() { return std::filesystem::path(runFile()).replace_extension(".#01").string(); }

bool import()
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "run.qrv", 0, 0, 0);
    return qrv::ImportRunFile(runFile(), doc) && doc.GetSampleCount() == kLines;
}

double g_rawMs = 0;

void BM_ReadReadingsRaw(benchmark::State& state)
{
    const std::string path = readingsFile();
    const size_t size = size_t(std::filesystem::file_size(path));
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!benchfloor::ReadIntoFreshMemory(path, size))
            state.SkipWithError("no memory");
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    g_rawMs = ms / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_ReadReadingsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportRunFile(benchmark::State& state)
{
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        benchfloor::ForgetKeptMemory();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!import())
            state.SkipWithError("import failed");
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ms /= double(std::max<int64_t>(state.iterations(), 1));
    if (g_rawMs > 0)
        state.counters["x_raw"] = ms / g_rawMs;
    const int64_t peak = benchfloor::PeakGrowthBytes(import);
    if (peak > 0) {
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["peak_x_profile"] = double(peak) / (double(kChannels) * kLines * 4);
    } else {
        state.SkipWithError("the peak could not be measured");
    }
}
BENCHMARK(BM_ImportRunFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

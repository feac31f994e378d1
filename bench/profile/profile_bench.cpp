// Opening a long profile (32 probes x 216,000 samples, six hours at 100 ms,
// with asynchronous readings) and building its merged sample table, beside
// reading the same file's bytes raw: into memory fresh from the system, as
// an open has it (its page faults are part of the floor), and into a warm,
// reused buffer. The open, and the open with the merged table, report their
// times as multiples of the fresh raw read ("x_raw") and of the warm one
// ("x_warm"). Compare the ratios within one run.
#include "data/profiledocument.h"
#include "data/samplereader.h"
#include "platform/file/file.h"
#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kProbes = 32;
constexpr int kSamples = 216000;
constexpr int kInterval = 100;

const std::string& profileFile()
{
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / "qrv_profile_bench";
        std::filesystem::create_directories(dir);
        const auto p = (dir / "long.qrv").string();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "long", 0, 0, 0);
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(kInterval);
        doc.SetSampleCount(kSamples);
        doc.SetOvenStartSample(600);
        std::vector<qrv::ReadingWord> words(kSamples);
        for (int p = 0; p < kProbes; ++p) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(20.0 + p + (s % 3000) * 0.05);
            doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
        }
        // Four probes with a reading every 250 ms of their own.
        std::vector<qrv::AsynchSample> samples(60000);
        for (int p = 0; p < 4; ++p) {
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = {int64_t(i) * 250 + p * 7, qrv::EncodeTemperature(30.0 + double(i % 100))};
            doc.AddAsynchBlock(p, 0, kSamples - 1, int32_t(samples.size()), samples.data());
        }
        doc.SaveAs(p);
        return p;
    }();
    return path;
}

// Milliseconds of one raw read, once it has run (the raw reads run first).
double g_rawMs = 0, g_warmMs = 0;

void BM_ReadBytesRaw(benchmark::State& state)
{
    const std::string& path = profileFile();
    benchfloor::TimeFreshReads(state, path, std::filesystem::file_size(path), g_rawMs);
}
BENCHMARK(BM_ReadBytesRaw)->Unit(benchmark::kMillisecond);

void BM_ReadBytesRawWarm(benchmark::State& state)
{
    const std::string& path = profileFile();
    std::vector<char> bytes(std::filesystem::file_size(path));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    g_warmMs = benchfloor::PerIterationMs(state, start);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBytesRawWarm)->Unit(benchmark::kMillisecond);

// The open alone, against the same two raw reads.
void BM_OpenProfile(benchmark::State& state)
{
    const std::string& path = profileFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CProfileDocument doc;
        qrv::File file(path, qrv::File::Read);
        doc.Read(file, kDocProfile);
        benchmark::DoNotOptimize(doc.GetSampleCount());
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_raw", g_rawMs}, {"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfile)->Unit(benchmark::kMillisecond);

void BM_OpenProfileAndBuildMergedTable(benchmark::State& state)
{
    const std::string& path = profileFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CProfileDocument doc;
        qrv::File file(path, qrv::File::Read);
        doc.Read(file, kDocProfile);
        CSampleReader reader(doc);
        reader.PrepareRows();
        benchmark::DoNotOptimize(reader.GetMergedTable()->GetRowCount());
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_raw", g_rawMs}, {"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfileAndBuildMergedTable)->Unit(benchmark::kMillisecond);

// A live run of 216,000 polls into one profile: each poll adds one sample.
void BM_LiveAppend(benchmark::State& state)
{
    const std::vector<qrv::ReadingWord> readings(kProbes, qrv::EncodeTemperature(25));
    for (auto _ : state) {
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "live", 0, 0, 0);
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(kInterval);
        doc.SetSampleCapacity(kSamples);
        const double start = 45000.0;
        for (int s = 0; s < kSamples; ++s)
            doc.AppendReadings(start + double(s) * kInterval / 86400000.0 + 1e-9, readings.data(), kProbes);
        benchmark::DoNotOptimize(doc.GetSampleCount());
    }
}
BENCHMARK(BM_LiveAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

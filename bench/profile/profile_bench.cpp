// Opening a long profile (32 probes x 216,000 samples, six hours at 100 ms,
// with asynchronous readings) and building its merged sample table, beside
// reading the same file's bytes raw. Two floors: the bytes read into memory
// fresh from the system, and into a warm, reused buffer. The open runs both
// ways too: from memory fresh from the system (what the process kept from
// earlier opens given back first, outside the timing) against the fresh
// read ("x_raw"), and with the memory of earlier opens at hand against the
// warm read ("x_warm"); "x_first" is the first open of the process over the
// first fresh read, and for the merged table a program's first open over
// the fresh read. Compare the ratios within one run.
//
// Memory: a longer profile (about 80 MB) opened in a child process of its
// own; its peak growth over the file's size ("peak_x_file"), for the open
// alone, for the open with the merged table, and for the open with the
// results engine, every probe read at every row as the readings sheet and a
// report's data pages read them and the largest spread over all probes;
// with asynchronous readings and without (as an exchange import makes it).
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/samplereader.h"
#include "platform/file/file.h"
#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kProbes = 32;
constexpr int kSamples = 216000;
constexpr int kInterval = 100;

const std::filesystem::path& benchFolder() { return benchfloor::RunFolder(); }

// A profile of kProbes probes and `samples` samples at kInterval, four
// probes with `asynch` readings each, 250 ms apart (none without).
void writeProfile(const std::string& path, int samples, size_t asynch)
{
    CProfileDocument doc;
    doc.InitNew(kDocProfile, "long", 0, 0, 0);
    doc.SetProbeCount(kProbes);
    doc.SetSampleInterval(kInterval);
    doc.SetSampleCount(samples);
    doc.SetOvenStartSample(600);
    std::vector<qrv::ReadingWord> words(static_cast<size_t>(samples));
    for (int p = 0; p < kProbes; ++p) {
        for (int s = 0; s < samples; ++s)
            words[size_t(s)] = qrv::EncodeTemperature(20.0 + p + (s % 3000) * 0.05);
        doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
    std::vector<qrv::AsynchSample> readings(asynch);
    for (int p = 0; p < 4 && asynch > 0; ++p) {
        for (size_t i = 0; i < readings.size(); ++i)
            readings[i] = {int64_t(i) * 250 + p * 7, qrv::EncodeTemperature(30.0 + double(i % 100))};
        doc.AddAsynchBlock(p, 0, samples - 1, int32_t(readings.size()), readings.data());
    }
    if (!doc.SaveAs(path)) {
        std::fprintf(stderr, "profile_bench: %s could not be written\n", path.c_str());
        std::exit(2);
    }
}

const std::string& profileFile()
{
    static const std::string path = [] {
        const auto p = (benchFolder() / "long.qrv").string();
        writeProfile(p, kSamples, 60000);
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

bool openProfile(CProfileDocument& doc, const std::string& path)
{
    qrv::File file(path, qrv::File::Read);
    return doc.Read(file, kDocProfile);
}

// The open alone, with the memory of earlier opens at hand.
void BM_OpenProfile(benchmark::State& state)
{
    const std::string& path = profileFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CProfileDocument doc;
        openProfile(doc, path);
        benchmark::DoNotOptimize(doc.GetSampleCount());
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfile)->Unit(benchmark::kMillisecond);

// Milliseconds per iteration of `step`, each run after `prepare`, which is not timed.
template <class Prepare, class Step>
double timeEachAfter(benchmark::State& state, Prepare prepare, Step step)
{
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        step();
        ms += benchfloor::ElapsedMs(start);
    }
    return ms / double(std::max<int64_t>(state.iterations(), 1));
}

// The open from memory fresh from the system, as the first open of a program has it.
void BM_OpenProfileFresh(benchmark::State& state)
{
    const std::string& path = profileFile();
    const double ms = timeEachAfter(state, benchfloor::ForgetKeptMemory, [&] {
        const auto began = std::chrono::steady_clock::now();
        CProfileDocument doc;
        openProfile(doc, path);
        benchmark::DoNotOptimize(doc.GetSampleCount());
        benchfloor::NoteFirst("open", benchfloor::ElapsedMs(began));
    });
    benchfloor::ReportMultiples(state, ms, {{"x_raw", g_rawMs}});
    benchfloor::ReportFirst(state, "open", "read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfileFresh)->Unit(benchmark::kMillisecond);

void openWithTable(const std::string& path)
{
    CProfileDocument doc;
    openProfile(doc, path);
    CSampleReader reader(doc);
    reader.PrepareRows();
    benchmark::DoNotOptimize(reader.GetMergedTable()->GetRowCount());
}

// The open with the merged table, as the results and the graphs read it.
void BM_OpenProfileAndBuildMergedTable(benchmark::State& state)
{
    const std::string& path = profileFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        openWithTable(path);
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfileAndBuildMergedTable)->Unit(benchmark::kMillisecond);

// The same where no layout of the table is kept from an earlier open (a
// profile opened for the first time): x_warm over the warm read (aim:
// within 4).
void BM_OpenProfileAndBuildMergedTableFirstTime(benchmark::State& state)
{
    const std::string& path = profileFile();
    const double ms = timeEachAfter(state, CMergedSampleTable::ForgetKeptLayouts, [&] { openWithTable(path); });
    benchfloor::ReportMultiples(state, ms, {{"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfileAndBuildMergedTableFirstTime)->Unit(benchmark::kMillisecond);

// The same as a program's first open has it: no layout kept and the memory
// of earlier opens given back to the system. x_first: its time over the
// read into fresh memory, the floor measured the same way.
void BM_OpenProfileAndBuildMergedTableFirstInProgram(benchmark::State& state)
{
    const std::string& path = profileFile();
    const double ms = timeEachAfter(
        state,
        [] {
            CMergedSampleTable::ForgetKeptLayouts();
            benchfloor::ForgetKeptMemory();
        },
        [&] { openWithTable(path); });
    benchfloor::ReportMultiples(state, ms, {{"x_first", g_rawMs}, {"x_warm", g_warmMs}});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}
BENCHMARK(BM_OpenProfileAndBuildMergedTableFirstInProgram)->Unit(benchmark::kMillisecond);

// The profiles of the memory figures: 32 probes x 648,000 samples (18 hours
// at 100 ms, about 80 MB), four probes with asynchronous readings or none.
const std::string& memoryProfileFile(bool asynch)
{
    static const std::string with = [] {
        const auto p = (benchFolder() / "memory.qrv").string();
        writeProfile(p, 648000, 180000);
        return p;
    }();
    static const std::string without = [] {
        const auto p = (benchFolder() / "memory-regular.qrv").string();
        writeProfile(p, 648000, 0);
        return p;
    }();
    return asynch ? with : without;
}

// Peak memory of an open over the file's size, in a child process of its own.
void BM_OpenPeakMemory(benchmark::State& state)
{
    const std::string& path = memoryProfileFile(state.range(0) != 0);
    const double file = double(std::filesystem::file_size(path));
    const bool table = state.range(1) == 1;
    const bool results = state.range(1) == 2;
    int64_t peak = -1;
    for (auto _ : state) {
        peak = benchfloor::PeakGrowthBytes([&] {
            CMergedSampleTable::ForgetKeptLayouts();
            CProfileDocument doc;
            if (!openProfile(doc, path) || doc.GetSampleCount() <= 0)
                return false;
            if (results) {
                CProfileResults engine(doc);
                const int32_t rows = engine.GetRowCount();
                if (rows <= 0)
                    return false;
                uint64_t sum = 0;
                for (int p = 0; p < doc.GetProbeCount(); ++p) {
                    const auto readings = engine.Readings(p);
                    for (int32_t r = 0; r < rows; ++r)
                        sum += readings.at(r);
                }
                int cold = 0, hot = 0;
                int32_t row = 0;
                engine.GetMaximumSpread(0, doc.GetSampleCount() - 1, true, true, cold, hot, row);
                benchmark::DoNotOptimize(sum);
            }
            if (table) {
                CSampleReader reader(doc);
                reader.PrepareRows();
                if (!reader.GetMergedTable() || reader.GetMergedTable()->GetRowCount() <= 0)
                    return false;
            }
            return true;
        });
        if (peak <= 0) {
            state.SkipWithError("the peak could not be measured");
            break;
        }
    }
    if (peak > 0) {
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["file_MB"] = file / 1e6;
        state.counters["peak_x_file"] = double(peak) / file;
    }
}
BENCHMARK(BM_OpenPeakMemory)
    ->ArgNames({"asynch", "use"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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

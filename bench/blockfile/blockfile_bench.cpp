// Reading and writing a block file of about 50 MB (a long profile: 32 probes
// of readings in int32 blocks plus small keyed blocks) beside the same bytes
// read and written raw. The floor of a read is the file's bytes read into
// memory never touched before, as an open has it: its page faults are part
// of the floor. The block file read reports its time as a multiple of that
// floor ("x_floor", which should stay within 3) and of a read into a warm,
// reused buffer ("x_warm"); "x_first" is the first open in the process over
// the first read (and, on the raw write, the first save over the first raw
// write).
#include "data/subdocument.h"
#include "platform/file/file.h"
#include "bench/floor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        auto d = benchfloor::RunFolder() / "blockfile";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

const std::string& sourceFile()
{
    static const std::string path = [] {
        const auto p = (folder() / "profile.qrv").string();
        CSubDocument doc;
        constexpr int kProbes = 32, kSamples = 400000;  // 32 x 400,000 x 4 bytes = 51 MB
        std::vector<int32_t> readings(kSamples);
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int i = 0; i < kSamples; ++i)
                readings[size_t(i)] = (300 + probe + i % 200) * 1000;
            CDataDisk* b = doc.GetBlock(100, probe, CDataDisk::KindLong, 0);
            b->AppendLongs(readings.data(), readings.size());
            for (int k = 0; k < 50; ++k)
                doc.SetLongValue(200 + k, probe, k, 0);
        }
        doc.SaveAs(p);
        return p;
    }();
    return path;
}

// Milliseconds of one read of each floor, once it has run (the floors run first).
double g_freshMs = 0, g_warmMs = 0;

// The file read into memory fresh from the system each time, not zeroed first.
void BM_RawRead(benchmark::State& state)
{
    const std::string& path = sourceFile();
    benchfloor::TimeFreshReads(state, path, std::filesystem::file_size(path), g_freshMs);
}

// The same into one buffer used again for every read.
void BM_RawReadWarm(benchmark::State& state)
{
    const std::string& path = sourceFile();
    const auto size = std::filesystem::file_size(path);
    std::vector<char> bytes(size);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        qrv::File f(path, qrv::File::Read);
        f.read(bytes.data(), size);
        benchmark::DoNotOptimize(bytes.data());
    }
    g_warmMs = benchfloor::PerIterationMs(state, start);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_BlockFileRead(benchmark::State& state)
{
    const std::string& path = sourceFile();
    const double ms = benchfloor::TimePasses(state, "open", [&] {
        CSubDocument doc;
        doc.Open(path, 6);
        benchmark::DoNotOptimize(doc.GetFirstBlock());
        return true;
    });
    benchfloor::ReportMultiples(state, ms, {{"x_floor", g_freshMs}, {"x_warm", g_warmMs}});
    benchfloor::ReportFirst(state, "open", "read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void BM_BlockFileWrite(benchmark::State& state)
{
    CSubDocument doc;
    doc.Open(sourceFile(), 6);
    const auto out = (folder() / "out.qrv").string();
    benchfloor::TimePasses(state, "save", [&] { return doc.SaveAs(out); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(sourceFile())));
}

void BM_RawWrite(benchmark::State& state)
{
    const auto size = std::filesystem::file_size(sourceFile());
    std::vector<char> bytes(size, 1);
    const auto out = folder() / "raw.out";
    benchfloor::TimePasses(state, "raw write", [&] {
        qrv::AtomicFile f(out);  // the same temporary-file, sync and rename as a save
        f.file().write(bytes.data(), bytes.size());
        f.commit();
        return true;
    });
    // The first save over the first raw write (the save runs before).
    benchfloor::ReportFirst(state, "save", "raw write");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

}  // namespace

BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

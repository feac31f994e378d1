// Reading and writing a block file of about 50 MB (a long profile: 32 probes
// of readings in int32 blocks plus small keyed blocks) beside the same bytes
// read and written raw. The block file path should stay within 3x of raw.
#include "data/subdocument.h"
#include "platform/file/file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / "qrv_blockfile_bench";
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

void BM_BlockFileRead(benchmark::State& state)
{
    const std::string& path = sourceFile();
    for (auto _ : state) {
        CSubDocument doc;
        doc.Open(path, 6);
        benchmark::DoNotOptimize(doc.GetFirstBlock());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void BM_RawRead(benchmark::State& state)
{
    const std::string& path = sourceFile();
    const auto size = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::vector<char> bytes(size);
        qrv::File f(path, qrv::File::Read);
        f.read(bytes.data(), size);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_BlockFileWrite(benchmark::State& state)
{
    CSubDocument doc;
    doc.Open(sourceFile(), 6);
    const auto out = (folder() / "out.qrv").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.SaveAs(out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(sourceFile())));
}

void BM_RawWrite(benchmark::State& state)
{
    const auto size = std::filesystem::file_size(sourceFile());
    std::vector<char> bytes(size, 1);
    const auto out = folder() / "raw.out";
    for (auto _ : state) {
        qrv::AtomicFile f(out);  // the same temporary-file, sync and rename as a save
        f.file().write(bytes.data(), bytes.size());
        f.commit();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

}  // namespace

BENCHMARK(BM_BlockFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockFileWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond);

// Export and import of a 32-probe x 216,000-sample profile as exchange text;
// the rate is the text file's size over the time taken, in MB/s.
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/profiledocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kProbes = 32;
constexpr int32_t kSamples = 216000;

std::filesystem::path benchFolder()
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qrvbench.XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return dir;
}

void buildProfile(CProfileDocument& doc)
{
    doc.InitNew(kDocProfile, "bench.qrv", 0, 0, 0);
    doc.SetProbeCount(kProbes);
    doc.SetSampleInterval(1000);
    doc.SetSampleCount(kSamples);
    doc.SetDateTime(ZLM_START_RUN_DATE_TIME, 45000.25);
    std::vector<uint32_t> words(static_cast<size_t>(kSamples));
    for (int p = 0; p < kProbes; ++p) {
        for (int32_t s = 0; s < kSamples; ++s)
            words[size_t(s)] = qrv::EncodeTemperature(20.0 + p + (s % 2000) * 0.1);
        doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
}

const std::string& exportedFile()
{
    static const std::string path = [] {
        CProfileDocument doc;
        buildProfile(doc);
        const std::string p = (benchFolder() / "bench.csv").string();
        WriteProfileCsv(doc, p);
        return p;
    }();
    return path;
}

void BM_Export(benchmark::State& state)
{
    CProfileDocument doc;
    buildProfile(doc);
    const std::string path = (benchFolder() / "export.csv").string();
    for (auto _ : state) {
        if (!WriteProfileCsv(doc, path))
            state.SkipWithError("write failed");
    }
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_Import(benchmark::State& state)
{
    const std::string& path = exportedFile();
    for (auto _ : state) {
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "read.qrv", 0, 0, 0);
        if (!ImportTextProfile(path, doc) || doc.GetSampleCount() != kSamples)
            state.SkipWithError("import failed");
    }
    const auto bytes = std::filesystem::file_size(path);
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(2);

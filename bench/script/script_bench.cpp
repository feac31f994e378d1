// A template script that reads every reading of a 12-probe x 100,000-sample
// profile through "MyObject": once probe by probe (varProbeValues) and once
// as the whole table with times and names (ZLM_ALL_PROBE_VALUES). Each run is
// a complete host run: permission, a fresh engine, the script, release.
// Counter x_first: a script's first run in the process over the first plain
// pass in C++ that decodes and sums every reading.
#include "bench/floor.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "platform/registry/registry.h"
#include "script/scripthost.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kProbes = 12;
constexpr int kSamples = 100000;

using Bytes = std::vector<uint8_t>;

void u16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void u32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// One block: payload length, tag, index, reserved, declared size high, kind, declared size low.
void block(Bytes& out, int16_t tag, int16_t index, uint16_t kind, const Bytes& payload)
{
    const uint32_t declared = kind == 4 ? uint32_t(payload.size()) : 0;
    u32(out, uint32_t(payload.size()));
    u16(out, uint16_t(tag));
    u16(out, uint16_t(index));
    u32(out, 0);
    u16(out, uint16_t(declared >> 16));
    u16(out, kind);
    u16(out, uint16_t(declared & 0xFFFF));
    out.insert(out.end(), payload.begin(), payload.end());
}

// The profile file: 12 probes of 100,000 readings at 1 s.
std::string writeProfile(const fs::path& folder)
{
    Bytes file;
    Bytes info;
    for (int32_t v : {kProbes, kSamples, 1000, 1, 0})
        u32(info, uint32_t(v));
    block(file, 17, 1, 5, info);
    for (int p = 0; p < kProbes; ++p) {
        Bytes words;
        words.reserve(size_t(kSamples) * 4);
        for (int s = 0; s < kSamples; ++s)
            u32(words, qrv::EncodeTemperature(20.0 + p + 150.0 * std::sin(s / 5000.0)));
        block(file, 18, int16_t(p), 4, words);
    }
    const fs::path path = folder / "bench.qrv";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path.string();
}

struct Setup {
    Setup()
    {
        std::string pattern = (fs::temp_directory_path() / "qrvbench.XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        qrv::registry::Registry::instance().setFiles(folder / "user.reg", folder / "machine.reg", true);
        qrv::WriteSettingInt("General", "MacroSecurity", 1);
        profile = std::make_unique<CProfileDocument>();
        profile->Open(writeProfile(folder), kDocProfile);
    }
    ~Setup()
    {
        profile.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
    std::unique_ptr<CProfileDocument> profile;
};

Setup& setup()
{
    static Setup s;
    return s;
}

// The floor: every reading of the profile decoded and summed once in C++;
// milliseconds of its first pass.
double firstPassMs(CProfileDocument& doc)
{
    static const double ms = [&doc] {
        const auto start = std::chrono::steady_clock::now();
        double total = 0;
        for (int probe = 0; probe < kProbes; ++probe) {
            size_t n = 0;
            const qrv::ReadingWord* words = doc.PeekProbeReadings(probe, n);
            for (size_t s = 0; s < n; ++s)
                total += qrv::DecodeTemperature(words[s]);
        }
        benchmark::DoNotOptimize(total);
        return benchfloor::ElapsedMs(start);
    }();
    return ms;
}

void runScript(benchmark::State& state, const std::string& script)
{
    CProfileDocument& doc = *setup().profile;
    if (doc.GetSampleCount() != kSamples || doc.GetProbeCount() != kProbes) {
        state.SkipWithError("the profile did not open");
        return;
    }
    benchfloor::NoteFirst("pass", firstPassMs(doc));
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (!qrv::script::RunScript(doc, script, 1, false)) {
            state.SkipWithError(doc.GetScriptErrorText().c_str());
            return;
        }
        benchfloor::NoteFirst(script, benchfloor::ElapsedMs(began));
    }
    benchfloor::ReportFirst(state, script, "pass");
    state.counters["readings/s"] =
        benchmark::Counter(double(kProbes) * kSamples * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ReadEveryReadingProbeByProbe(benchmark::State& state)
{
    runScript(state, R"(
Dim p, k, v, n, total, count
n = MyObject.varDocProperty(ZLM_NUMBER_OF_READINGS)
For p = 1 To MyObject.varDocProperty(ZLM_NUMBER_OF_PROBES)
  v = MyObject.varProbeValues(p)
  For k = 1 To n
    total = total + v(k)
  Next
  count = count + n
Next
MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = count
)");
}
BENCHMARK(BM_ReadEveryReadingProbeByProbe)->Unit(benchmark::kMillisecond);

void BM_ReadEveryReadingAsOneTable(benchmark::State& state)
{
    runScript(state, R"(
Dim t, r, c, rows, cols, total
t = MyObject.varDocPropertyEx(ZLM_ALL_PROBE_VALUES, 0)
rows = UBound(t, 1) - 1
cols = UBound(t, 2)
For c = 2 To cols
  For r = 2 To rows
    total = total + t(r, c)
  Next
Next
MyObject.varDocProperty(ZLM_TEMPORY_NOTES) = total
)");
}
BENCHMARK(BM_ReadEveryReadingAsOneTable)->Unit(benchmark::kMillisecond);

}  // namespace

// What a file manager asks of a long profile (32 probes x 216,000 samples,
// 27.6 MB): its thumbnail and its detail columns with the tip.
//
// As the user meets it: the file manager starts the thumbnailer (ThumbPane)
// and the helper (curaval-fileinfo --info) as new processes, timed beside a
// process that only reads the file whole into fresh memory. Counter x_first:
// the first run of the program over the first run of the read; x_runs the
// same over all runs; peak_mib the program's largest resident size. Aims:
// the thumbnail within 0.3 of the read, its peak within 10 MiB (it reads the
// block headers and the preview only); the columns and tip within 2.
//
// In process, rerun (warm heap, the file in the page cache): the same
// through the profile reader, over the file read into fresh memory ("x_raw").
#include "bench/floor.h"
#include "shell/client/readerclient.h"
#include "shell/columns/columns.h"
#include "shell/infotip/infotip.h"
#include "shell/thumbnail/thumbnail.h"
#include "tests/shell/profilefixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

constexpr int kProbes = 32;
constexpr int kSamples = 216000;

const std::string& profileFile()
{
    static const std::string path = [] {
        const auto p = (benchfloor::RunFolder() / "long.qrv").string();
        fixture::File f;
        f.longs(17, 1, {kProbes, kSamples, 100, 1});
        f.text(10, 3, "$3$Paints\\Blue.prd");
        f.text(21, 0, "Line 3");
        f.text(21, 2, "10234");
        f.text(21, 7, "17");
        f.date(5, fixture::kDownload);
        f.date(6, fixture::kStartRun);
        f.raw(24, 0, fixture::bitmapFile(100, 50, [](int x, int) { return x < 50 ? 0xFF0000u : 0x0000FFu; }));
        std::vector<uint32_t> words(kSamples);
        for (int16_t probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = fixture::temperature(20.0 + probe + (s % 3000) * 0.05);
            f.readings(probe, words);
        }
        f.write(p);
        return p;
    }();
    return path;
}

double g_rawMs = 0;

// The reader lives in the suite's program folder, not beside the bench.
const bool g_readerFolder = (qrv::shell::UseReaderFolder(QRV_BIN_DIR), true);

// --- As the file manager starts them ---------------------------------------------------------

double g_readProgramMs = 0;

void BM_ReadFileProgram(benchmark::State& state)
{
    benchfloor::UseOwnSettings();
    benchfloor::TimeProgram(state, "read", {benchfloor::ReadFloorProgram(), profileFile()}, &g_readProgramMs);
}
BENCHMARK(BM_ReadFileProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// A program run per iteration, reported against the read's program.
void TimeHelper(benchmark::State& state, const std::string& name, const std::vector<std::string>& argv)
{
    benchfloor::UseOwnSettings();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double ms = 0;
    if (!benchfloor::TimeProgram(state, name, argv, &ms))
        return;
    benchfloor::ReportFirst(state, name, "read");
    benchfloor::ReportMultiples(state, ms, {{"x_runs", g_readProgramMs}});
}

void BM_ThumbPaneProgram(benchmark::State& state)
{
    const std::string png = (benchfloor::RunFolder() / "thumb-program.png").string();
    TimeHelper(state, "thumbpane", {QRV_BIN_DIR "/ThumbPane", "-s", "128", profileFile(), png});
}
BENCHMARK(BM_ThumbPaneProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileInfoProgram(benchmark::State& state)
{
    TimeHelper(state, "fileinfo", {QRV_BIN_DIR "/curaval-fileinfo", "--info", profileFile()});
}
BENCHMARK(BM_FileInfoProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- In process, rerun -----------------------------------------------------------------------

void BM_ReadBytesRaw(benchmark::State& state)
{
    const std::string& path = profileFile();
    benchfloor::TimeFreshReads(state, path, std::filesystem::file_size(path), g_rawMs);
}
BENCHMARK(BM_ReadBytesRaw)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state)
{
    const std::string& path = profileFile();
    const std::string png = (benchfloor::RunFolder() / "thumb.png").string();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (qrv::shell::MakeThumbnail(path, 128, png) != qrv::shell::ThumbnailResult::Written) {
            state.SkipWithError("no thumbnail");
            break;
        }
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_raw", g_rawMs}});
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

void BM_ColumnsAndTip(benchmark::State& state)
{
    const std::string& path = profileFile();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A new handler per file, as a folder listing asks: nothing cached.
        qrv::shell::CProfileColumns columns;
        qrv::com::Variant value;
        for (uint32_t i = 0; i < 5; ++i) {
            qrv::shell::ColumnInfo info{};
            columns.GetColumnInfo(i, info);
            columns.GetItemData(info.format, info.propertyId, {path, 0}, value);
        }
        std::string tip;
        qrv::shell::BuildInfoTip(path, tip);
        benchmark::DoNotOptimize(tip.data());
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_raw", g_rawMs}});
}
BENCHMARK(BM_ColumnsAndTip)->Unit(benchmark::kMillisecond);

}  // namespace

// The web page of a 32-probe x 100,000-sample profile file with three result
// columns (page, graph picture and results table, written by the HTML
// writer), as the user meets it:
//
// - The first export after opening the profile. Each iteration opens the
//   profile anew (a new document and graph view, the graph drawn once on
//   screen), outside the timing, then writes the page. Its floor is made
//   the same way on a profile opened anew: the graph drawn once at the
//   picture's size and encoded as the page's picture, and the page's own
//   bytes written. Counter x_first: the first export over that floor (aim:
//   within 1.5).
// - The second export of the unchanged profile, over writing the same
//   bytes into new files: counter x_write (aim: within 5). Nothing of the
//   first export is taken again unless nothing it came from has changed.
//
// x_write_drawn is the same page with the pictures drawn and encoded anew
// (after any change to what the graph shows); BM_PageSteps/1 shows what
// computing the results table costs.
#include "bench/floor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/doctypes.h"
#include "data/profiledocument.h"
#include "data/resultcolumn.h"
#include "data/srcdoc.h"
#include "graph/base/graph.h"
#include "views/export/graphimages.h"
#include "views/export/htmlreport.h"
#include "views/export/htmltext.h"
#include "views/graphview/graphview.h"
#include "views/results/resultstable.h"

namespace {

constexpr int kProbes = 32;
constexpr int kSamples = 100000;

using Clock = std::chrono::steady_clock;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "views_export_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

// The profile's file, written once into the run's folder.
const std::string& profileFile()
{
    static const std::string path = [] {
        const std::string p = (benchfloor::RunFolder() / "10234-17__Export.qrv").string();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "bench", 0, 0, 0);
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(1000);
        doc.SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(static_cast<size_t>(kSamples));
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(20.0 + 180.0 * (1 - std::exp(-s / (3000.0 + 150.0 * probe))));
            doc.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        // Results of its own: the maximum over the run, the average over the
        // shown span and the peak difference between the probes.
        const struct {
            int kind, range;
        } columns[] = {{0, -2}, {4, -1}, {9, -2}};
        doc.SetOption(4, int32_t(std::size(columns)));
        for (size_t k = 0; k < std::size(columns); ++k) {
            CResultColumn column;
            column.SetKind(columns[k].kind);
            column.SetZoomRange(columns[k].range);
            column.SetIncludeAir(true);
            column.SetIncludeVirtual(1);
            doc.SetResultColumn(0, int(k), column, "$$");
        }
        return doc.SaveAs(p) ? p : std::string();
    }();
    return path;
}

// A profile as the user has it just after opening it: its document read
// from its file and its graph view, the graph drawn once on screen.
struct Opened {
    std::unique_ptr<CSrcDoc> doc;
    std::unique_ptr<CViewGraphContainer> view;
};

Opened open()
{
    ensureApp();
    Opened made;
    made.doc = std::make_unique<CSrcDoc>();
    made.doc->OpenDocumentOfType(profileFile(), kDocProfile);
    made.view = std::make_unique<CViewGraphContainer>(ViewContext{made.doc.get(), nullptr, nullptr});
    made.view->resize(800, 436);
    made.view->OnInitialUpdate();
    QImage shown;
    made.view->RenderGraphToDib(shown, made.view->GetGraphRect(), made.view->GetGraphType());
    return made;
}

const std::filesystem::path& folder()
{
    static const std::filesystem::path made = [] {
        const auto f = benchfloor::RunFolder() / "export";
        std::filesystem::create_directories(f);
        return f;
    }();
    return made;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool writeBytes(const std::string& path, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// What the first export wrote: the page's bytes and the picture's.
std::string g_pageBytes, g_pictureBytes;
double g_firstMs = 0, g_secondMs = 0, g_floorMs = 0, g_writeMs = 0, g_drawnMs = 0;

void BM_HtmlExportFirstAndSecond(benchmark::State& state)
{
    const std::string page = (folder() / "page.htm").string();
    double first = 0, second = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Opened opened = open();
        state.ResumeTiming();
        qrv::views::HtmlReportFiles files;
        std::string error;
        const auto began = Clock::now();
        if (!qrv::views::WriteHtmlReport(*opened.view, "", page, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double firstMs = benchfloor::ElapsedMs(began);
        first += firstMs;
        benchfloor::NoteFirst("export", firstMs);
        state.PauseTiming();
        g_pageBytes = readAll(page);
        g_pictureBytes = readAll(files.image);
        const auto again = Clock::now();
        if (!qrv::views::WriteHtmlReport(*opened.view, "", page, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        second += benchfloor::ElapsedMs(again);
        state.ResumeTiming();
    }
    g_firstMs = first / double(state.iterations());
    g_secondMs = second / double(state.iterations());
    state.counters["first_ms"] = g_firstMs;
    state.counters["second_ms"] = g_secondMs;
    state.counters["bytes"] = double(g_pageBytes.size() + g_pictureBytes.size());
}

// The floor of the first export, on a profile opened anew each time: the
// graph drawn once at the picture's size and encoded as the page's picture
// (as the page draws it), and the page's bytes written.
void BM_FirstExportFloor(benchmark::State& state)
{
    if (g_pageBytes.empty()) {
        state.SkipWithError("the export has not run");
        return;
    }
    const std::string page = (folder() / "floor.htm").string();
    const std::string picture = (folder() / "floor.jpg").string();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Opened opened = open();
        state.ResumeTiming();
        const auto began = Clock::now();
        const qrv::Rect r = opened.view->GetGraphRect();
        std::string error;
        if (!qrv::views::SaveGraphImage(*opened.view, opened.view->GetGraphType(), qrv::views::ImageFormat::Jpeg,
                                        QSize(r.width(), r.height()), picture, error) ||
            !writeBytes(page, g_pageBytes)) {
            state.SkipWithError("the floor failed");
            return;
        }
        const double ms = benchfloor::ElapsedMs(began);
        total += ms;
        benchfloor::NoteFirst("floor", ms);
    }
    g_floorMs = total / double(state.iterations());
}

// The same bytes written into new files: the floor of the second export.
void BM_WriteSameBytes(benchmark::State& state)
{
    if (g_pageBytes.empty()) {
        state.SkipWithError("the export has not run");
        return;
    }
    const std::string page = (folder() / "copy.htm").string();
    const std::string picture = (folder() / "copy.jpg").string();
    g_writeMs = benchfloor::TimePasses(state, "write", [&] {
        return writeBytes(page, g_pageBytes) && writeBytes(picture, g_pictureBytes);
    });
}

// The same page with its pictures drawn and encoded anew each time: the
// graph told to draw again, as any change to what it shows does.
void BM_HtmlExportPicturesDrawn(benchmark::State& state)
{
    static Opened opened = open();
    const std::string page = (folder() / "drawn.htm").string();
    qrv::views::HtmlReportFiles files;
    g_drawnMs = benchfloor::TimePasses(state, "drawn", [&] {
        opened.view->InvalidateContent(false);
        std::string error;
        return qrv::views::WriteHtmlReport(*opened.view, "", page, files, error);
    });
}

void BM_HtmlExportOverFloors(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_firstMs);
    benchfloor::ReportMultiples(state, g_firstMs, {{"x_first", g_floorMs}});
    benchfloor::ReportMultiples(state, g_secondMs, {{"x_write", g_writeMs}});
    benchfloor::ReportMultiples(state, g_drawnMs, {{"x_write_drawn", g_writeMs}});
    state.counters["first_ms"] = g_firstMs;
    state.counters["floor_ms"] = g_floorMs;
    state.counters["second_ms"] = g_secondMs;
    state.counters["write_ms"] = g_writeMs;
}

}  // namespace

BENCHMARK(BM_HtmlExportFirstAndSecond)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FirstExportFloor)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlExportPicturesDrawn)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HtmlExportOverFloors)->Iterations(1);

namespace {

// The steps of the page, one at a time.
void BM_PageSteps(benchmark::State& state)
{
    static Opened opened = open();
    CProfileDocument* p = opened.doc->GetProfileDocument();
    for (auto _ : state) {
        QImage image;
        switch (state.range(0)) {
        case 0: opened.view->RenderGraphToDib(image, opened.view->GetGraphRect(), 0); break;
        case 1: {
            qrv::views::ResultsTable table;
            qrv::views::BuildResultsTable(p, table, 0, 0);
            benchmark::DoNotOptimize(table.cells.data());
            break;
        }
        case 3: benchmark::DoNotOptimize(qrv::views::BuildResultsHtml(p, 0, false)); break;
        case 2: {
            std::vector<std::string> l, v;
            qrv::views::GetRunInformation(p, l, v);
            break;
        }
        }
    }
}

}  // namespace

BENCHMARK(BM_PageSteps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

namespace {

// The first results table of a profile opened anew: what the first page
// computes beside its picture.
void BM_FirstResultsTable(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Opened opened = open();
        state.ResumeTiming();
        const auto began = Clock::now();
        qrv::views::ResultsTable table;
        qrv::views::BuildResultsTable(opened.doc->GetProfileDocument(), table, 0, 0);
        benchmark::DoNotOptimize(table.cells.data());
        total += benchfloor::ElapsedMs(began);
        state.counters["rows"] = table.rows;
        state.counters["columns"] = table.columns;
        state.counters["samples"] = opened.doc->GetProfileDocument()->GetSampleCount();
    }
    state.counters["table_ms"] = total / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_FirstResultsTable)->Unit(benchmark::kMillisecond)->Iterations(5);

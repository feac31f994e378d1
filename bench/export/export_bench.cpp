// The web page of a 32-probe x 100,000-sample profile (page, graph picture
// and results table, written by the HTML writer) beside writing the same
// bytes into fresh files. Counter x_write: the export's time over the
// write's (aim: within 5).
//
// The export is measured as the program runs it for a profile the user has
// open and has not changed since its last page, preview or mail: its results
// table and its encoded pictures were made once already and are taken again
// while nothing they come from changed. x_write_drawn is the same page with
// the pictures drawn and encoded anew (after any change to what the graph
// shows); BM_PageSteps/1 shows what computing the results table costs.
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

#include "bench/floor.h"
#include "data/doctypes.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "graph/base/graph.h"
#include "views/export/htmlreport.h"
#include "views/export/htmltext.h"
#include "views/results/resultstable.h"
#include "views/graphview/graphview.h"

namespace {

constexpr int kProbes = 32;
constexpr int kSamples = 100000;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "views_export_bench";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_CONFIG_HOME", "/tmp/qrv-export-bench-config", 1);
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

struct Fixture {
    std::unique_ptr<CSrcDoc> doc;
    std::unique_ptr<CViewGraphContainer> view;
    std::filesystem::path folder;
};

Fixture& fixture()
{
    static Fixture f = [] {
        ensureApp();
        Fixture made;
        made.doc = std::make_unique<CSrcDoc>();
        made.doc->CreateSubDocument(kDocProfile);
        auto* p = made.doc->GetProfileDocument();
        p->InitNew(kDocProfile, "bench", 0, 0, 0);
        p->SetProbeCount(kProbes);
        p->SetSampleInterval(1000);
        p->SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(static_cast<size_t>(kSamples));
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] =
                    qrv::EncodeTemperature(20.0 + 180.0 * (1 - std::exp(-s / (3000.0 + 150.0 * probe))));
            p->SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        p->ReloadCachedValues();
        made.view = std::make_unique<CViewGraphContainer>(ViewContext{made.doc.get(), nullptr, nullptr});
        made.view->resize(800, 436);
        made.view->OnInitialUpdate();
        made.folder = std::filesystem::temp_directory_path() / "qrv-export-bench";
        std::filesystem::create_directories(made.folder);
        // The profile as the user has it open: its graph drawn once, its
        // results computed, a page of it written once (a preview).
        QImage shown;
        made.view->RenderGraphToDib(shown, made.view->GetGraphRect(), made.view->GetGraphType());
        CGraph* graph = made.view->GetGraph();
        qrv::views::CurrentResultsTable(p, graph ? graph->GetTemperatureUnit() : made.view->DefaultTemperatureUnit());
        qrv::views::HtmlReportFiles files;
        std::string error;
        qrv::views::WriteHtmlReport(*made.view, "", (made.folder / "preview.htm").string(), files, error);
        return made;
    }();
    return f;
}

// What the last export wrote: each file's bytes.
std::vector<std::pair<std::string, std::string>> g_written;
double g_exportMs = 0;
double g_writeMs = 0;

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void BM_HtmlExport(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string page = (f.folder / "page.htm").string();
    qrv::views::HtmlReportFiles files;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string error;
        if (!qrv::views::WriteHtmlReport(*f.view, "", page, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    g_exportMs = benchfloor::PerIterationMs(state, start);
    g_written.clear();
    int64_t bytes = 0;
    for (const std::string& path : {page, files.image}) {
        if (path.empty())
            continue;
        g_written.emplace_back(path + ".copy", readAll(path));
        bytes += int64_t(g_written.back().second.size());
    }
    state.counters["bytes"] = double(bytes);
    benchfloor::ReportMultiples(state, g_exportMs, {{"x_write", g_writeMs}});
}

double g_drawnMs = 0;

// The same page with its pictures drawn and encoded anew each time: the
// graph told to draw again, as any change to what it shows does.
void BM_HtmlExportPicturesDrawn(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string page = (f.folder / "page.htm").string();
    qrv::views::HtmlReportFiles files;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        f.view->InvalidateContent(false);
        std::string error;
        if (!qrv::views::WriteHtmlReport(*f.view, "", page, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    g_drawnMs = benchfloor::PerIterationMs(state, start);
}

// The floor: the same bytes written into new files.
void BM_WriteSameBytes(benchmark::State& state)
{
    if (g_written.empty()) {
        state.SkipWithError("the export has not run");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const auto& [path, bytes] : g_written) {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    g_writeMs = benchfloor::PerIterationMs(state, start);
}

void BM_HtmlExportOverWrite(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_exportMs);
    benchfloor::ReportMultiples(state, g_exportMs, {{"x_write", g_writeMs}});
    if (g_writeMs > 0)
        state.counters["x_write_drawn"] = g_drawnMs / g_writeMs;
}

}  // namespace

BENCHMARK(BM_HtmlExport)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_HtmlExportPicturesDrawn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlExportOverWrite)->Iterations(1);

namespace {

// The steps of the page, one at a time.
void BM_PageSteps(benchmark::State& state)
{
    Fixture& f = fixture();
    CProfileDocument* p = f.doc->GetProfileDocument();
    for (auto _ : state) {
        QImage image;
        switch (state.range(0)) {
        case 0: f.view->RenderGraphToDib(image, f.view->GetGraphRect(), 0); break;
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

// From opening a long profile (32 probes x 216,000 samples) to its graph
// painted in a graph view of 1920 x 1080, beside its two parts measured on
// their own the way the profile and graph benches measure them: reading the
// profile file, and one 2-D redraw of the whole run. Counter x_sum: the
// view's time over the sum of the two parts (aim: at most 1.3); x_first the
// same for the first time in the process. And one
// frame of the turning 3-D graph of that profile in the same view, rendered
// in software: counter x_tick, its time over the 50 ms of the spin timer.
#include "bench/floor.h"
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/doctypes.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "graph/host/headlessgraphhost.h"
#include "graph/twod/graph2d.h"
#include "platform/file/file.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "views/graphview/graphview.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kProbes = 32;
constexpr int kSamples = 216000;

using Clock = std::chrono::steady_clock;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "views_graph_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

const std::string& profileFile()
{
    static const std::string path = [] {
        const auto dir = benchfloor::RunFolder();
        const auto p = (dir / "long.qrv").string();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "long", 0, 0, 0);
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(1000);
        doc.SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(kSamples);
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(
                    20.0 + 180.0 * (1 - std::exp(-s / (3000.0 + 150.0 * probe))) + 2.0 * std::sin(s / (37.0 + probe)));
            doc.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        doc.SaveAs(p);
        return p;
    }();
    return path;
}

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Reading the file into a profile, as the profile bench does.
double openSeconds(const std::string& path)
{
    const auto start = Clock::now();
    CProfileDocument doc;
    qrv::File file(path, qrv::File::Read);
    doc.Read(file, kDocProfile);
    benchmark::DoNotOptimize(doc.GetSampleCount());
    return seconds(start);
}

// One redraw of the whole run, as the graph bench does (after a first paint
// that lays the graph out).
double redrawSeconds(CSrcDoc& doc)
{
    qrv::graph::HeadlessGraphHost host(&doc, {0, 0, kWidth, kHeight});
    C2DGraph graph(&host, false);
    graph.SetTextLayout(nullptr, 16, 2);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    qrv::gdi::PainterTarget target(&image);
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image, 96));
    graph.Paint(dc, &doc, {0, 0, kWidth, kHeight}, 0);
    const auto start = Clock::now();
    graph.Paint(dc, &doc, {0, 0, kWidth, kHeight}, 0);
    return seconds(start);
}

void BM_OpenProfileToGraphPainted(benchmark::State& state)
{
    ensureApp();
    const std::string& path = profileFile();
    qrv::WriteSettingInt("OverView", "SmoothLines", 0);
    std::vector<double> total, open, redraw;
    for (auto _ : state) {
        CSrcDoc doc;
        CViewGraphContainer view(ViewContext{&doc, nullptr, nullptr});
        view.resize(kWidth, kHeight + 36);
        view.OnInitialUpdate();
        QImage screen(view.size(), QImage::Format_RGB32);

        const auto start = Clock::now();
        doc.OpenDocumentOfType(path, kDocProfile);
        view.render(&screen);
        total.push_back(seconds(start));

        state.PauseTiming();
        open.push_back(openSeconds(path));
        redraw.push_back(redrawSeconds(doc));
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    };
    state.counters["open_ms"] = median(open) * 1000;
    state.counters["redraw_ms"] = median(redraw) * 1000;
    state.counters["view_ms"] = median(total) * 1000;
    state.counters["x_sum"] = median(total) / (median(open) + median(redraw));
    // The first time in the process, as the user meets it, over its parts' first.
    benchfloor::NoteFirst("view", total.empty() ? 0 : total.front() * 1000);
    benchfloor::NoteFirst("parts", open.empty() ? 0 : (open.front() + redraw.front()) * 1000);
    benchfloor::ReportFirst(state, "view", "parts");
}
BENCHMARK(BM_OpenProfileToGraphPainted)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThreeDSpinFrame(benchmark::State& state)
{
    ensureApp();
    CSrcDoc doc;
    doc.OpenDocumentOfType(profileFile(), kDocProfile);
    CViewGraphContainer view(ViewContext{&doc, nullptr, nullptr});
    view.resize(kWidth, kHeight + 36);
    view.OnInitialUpdate();
    view.SetGraphType(1);
    QImage screen(view.size(), QImage::Format_RGB32);
    view.render(&screen);  // builds the surface
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = Clock::now();
        view.OnSpinTimer();
        view.render(&screen);
        frames.push_back(seconds(start));
    }
    std::sort(frames.begin(), frames.end());
    const double median = frames.empty() ? 0 : frames[frames.size() / 2];
    state.counters["frame_ms"] = median * 1000;
    state.counters["x_tick"] = median / 0.050;
}
BENCHMARK(BM_ThreeDSpinFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

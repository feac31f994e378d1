// A 2-D redraw of a 32-probe run of 216,000 samples at 1920 x 1080: the whole
// run and a zoomed window, against a plain QPainter polyline over the same
// curves after min/max decimation per pixel column. Counters: x_polyline,
// the graph's redraw time over the polyline's; for the zoom steps also
// median_ms, the median redraw after a new window (the curves reduced afresh);
// x_first, the graph's first paint in the process (layout, curves reduced)
// over the polyline's first drawing with its decimation.
// The overlay benchmarks move a rubber band or the time cursor with the
// mouse and repaint as the view does: the retained image copied, the overlay
// drawn over it; full_redraw_ms beside them is a full redraw of the same run.
#include "bench/floor.h"
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/doctypes.h"
#include "data/srcdoc.h"
#include "graph/host/headlessgraphhost.h"
#include "graph/twod/graph2d.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kProbes = 32;
constexpr int kSamples = 216000;

using Clock = std::chrono::steady_clock;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "graph_redraw_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

double reading(int p, int s)
{
    return 20.0 + 180.0 * (1 - std::exp(-s / (3000.0 + 150.0 * p))) + 2.0 * std::sin(s / (37.0 + p));
}

// One profile for every benchmark: 60 hours at one sample a second.
CSrcDoc& profile()
{
    static std::unique_ptr<CSrcDoc> doc = [] {
        qrv::WriteSettingInt("OverView", "SmoothLines", 0);
        auto d = std::make_unique<CSrcDoc>();
        d->CreateSubDocument(kDocProfile);
        CProfileDocument& p = *d->GetProfileDocument();
        p.InitNew(kDocProfile, "bench", 0, 0, 0);
        p.SetProbeCount(kProbes);
        p.SetSampleInterval(1000);
        p.SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(kSamples);
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(reading(probe, s));
            p.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        p.ReloadCachedValues();
        p.AllocZoomTable(0);
        return d;
    }();
    return *doc;
}

struct Surface {
    QImage image{kWidth, kHeight, QImage::Format_RGB32};
    qrv::gdi::PainterTarget target{&image};
    qrv::gdi::DC dc{target, qrv::gdi::DeviceInfo::Image(image, 96)};
};

// The plain polyline over the curves of [x0, x1] seconds, reduced to each
// column's first, lowest, highest and last sample, mapped as the graph maps.
double polylineSeconds(const C2DGraph& graph, double x0, double x1, int runs)
{
    const CGraphPlotArea& area = graph.PlotArea();
    std::vector<QPolygon> curves;
    for (int probe = 0; probe < kProbes; ++probe) {
        QPolygon poly;
        int column = INT32_MIN, lo = 0, hi = 0, first = 0, last = 0;
        const auto flush = [&] {
            if (column == INT32_MIN)
                return;
            poly << QPoint(column, first) << QPoint(column, lo) << QPoint(column, hi) << QPoint(column, last);
        };
        for (int s = std::max(0, int(x0)); s <= std::min(kSamples - 1, int(x1)); ++s) {
            const int x = area.XValueToPixel(float(s));
            const int y = area.YValueToPixel(float(reading(probe, s)), 1);
            if (x != column) {
                flush();
                column = x;
                first = lo = hi = y;
            }
            lo = std::min(lo, y);
            hi = std::max(hi, y);
            last = y;
        }
        flush();
        curves.push_back(poly);
    }
    // The median of many runs: on a busy machine a mean of a few swings by
    // more than the ratio it is the denominator of.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            for (int probe = 0; probe < kProbes; ++probe) {
                painter.setPen(QColor::fromHsv(probe * 11, 255, 200));
                painter.drawPolyline(curves[size_t(probe)]);
            }
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void redraw(benchmark::State& state, double x0, double x1, bool zoomSteps)
{
    ensureApp();
    CSrcDoc& doc = profile();
    qrv::graph::HeadlessGraphHost host(&doc, {0, 0, kWidth, kHeight});
    C2DGraph graph(&host, false);
    graph.SetTextLayout(nullptr, 16, 2);
    graph.PlotArea().SetRange(float(x0), 230, float(x1), 0, 1);
    Surface surface;
    // The first paint lays out and fills the cache: the user's first sight
    // of the window, beside the first plain drawing (decimation included).
    const std::string key = std::to_string(x0) + "-" + std::to_string(x1) + (zoomSteps ? " steps" : "");
    const auto firstStart = Clock::now();
    graph.Paint(surface.dc, &doc, {0, 0, kWidth, kHeight}, 0);
    benchfloor::NoteFirst(key, benchfloor::ElapsedMs(firstStart));
    const auto floorStart = Clock::now();
    polylineSeconds(graph, x0, x1, 1);
    benchfloor::NoteFirst(key + " polyline", benchfloor::ElapsedMs(floorStart));

    std::vector<double> times;
    int step = 0;
    for (auto _ : state) {
        if (zoomSteps) {
            // Each step moves the window by a tenth of its width: every
            // curve is reduced again from the samples in view.
            const double shift = (x1 - x0) / 10 * (++step % 10);
            graph.PlotArea().SetRange(float(x0 + shift), 230, float(x1 + shift), 0, 1);
        }
        const auto start = Clock::now();
        graph.Paint(surface.dc, &doc, {0, 0, kWidth, kHeight}, 0);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::ClobberMemory();
    }
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? 0 : times[times.size() / 2];
    state.counters["median_ms"] = median * 1000;
    state.counters["x_polyline"] = median / polylineSeconds(graph, x0, x1, 21);
    benchfloor::ReportFirst(state, key, key + " polyline");
}

// A drag over the whole run at full width: every iteration is one mouse move
// and one repaint of the view from the retained image.
void overlay(benchmark::State& state, bool timeCursor)
{
    ensureApp();
    CSrcDoc& doc = profile();
    qrv::graph::HeadlessGraphHost host(&doc, {0, 0, kWidth, kHeight});
    C2DGraph graph(&host, false);
    graph.SetTextLayout(nullptr, 16, 2);
    graph.PlotArea().SetRange(0, 230, float(kSamples), 0, 1);
    Surface retained;
    const auto fullStart = Clock::now();
    graph.Paint(retained.dc, &doc, {0, 0, kWidth, kHeight}, 0);
    const double full = std::chrono::duration<double>(Clock::now() - fullStart).count();
    retained.target.End();
    if (timeCursor) {
        graph.OnUpdate(nullptr, {HINT_TIME_CURSOR, int64_t(kSamples / 2)});
        host.onHint = [&](const qrv::graph::UpdateHint& h) { graph.OnUpdate(nullptr, h); };
    }
    QImage frame = retained.image.copy();
    qrv::gdi::PainterTarget frameTarget(&frame);
    qrv::gdi::DC frameDC(frameTarget, qrv::gdi::DeviceInfo::Image(frame, 96));
    graph.DrawOverlay(frameDC);  // places the time cursor
    const qrv::Rect plot = graph.PlotArea().GetPixelRect(1);
    const qrv::Point start{timeCursor ? graph.GetCursorX() : plot.left + 50, plot.top + 50};
    graph.OnMouseMove(start.x, start.y);
    graph.OnLButtonDown();
    host.Clear();
    int step = 0;
    for (auto _ : state) {
        ++step;
        graph.OnMouseMove(plot.left + 60 + (step * 7) % (plot.width() - 120), plot.top + 80 + step % 300);
        frameDC.DrawImage({0, 0, kWidth, kHeight}, retained.image);
        graph.DrawOverlay(frameDC);
        benchmark::ClobberMemory();
    }
    graph.OnLButtonUp(1);
    frameTarget.End();
    if (host.contentInvalidations != 0)
        state.SkipWithError("the retained image was thrown away during the drag");
    state.counters["full_redraw_ms"] = full * 1000;
}

void BM_Overlay2D_RubberBand_FullRun(benchmark::State& state) { overlay(state, false); }
void BM_Overlay2D_TimeCursor_FullRun(benchmark::State& state) { overlay(state, true); }

void BM_Redraw2D_FullRun(benchmark::State& state) { redraw(state, 0, kSamples, false); }
void BM_Redraw2D_ZoomedWindow(benchmark::State& state) { redraw(state, 100000, 110800, false); }
void BM_Redraw2D_ZoomStep_FullRun(benchmark::State& state) { redraw(state, 0, kSamples, true); }
void BM_Redraw2D_ZoomStep_Window(benchmark::State& state) { redraw(state, 100000, 110800, true); }

BENCHMARK(BM_Redraw2D_FullRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw2D_ZoomedWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw2D_ZoomStep_FullRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw2D_ZoomStep_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlay2D_RubberBand_FullRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlay2D_TimeCursor_FullRun)->Unit(benchmark::kMillisecond);

}  // namespace

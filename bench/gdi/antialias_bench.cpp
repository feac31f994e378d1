// One million anti-aliased line segments into a 1920 x 1080 image: the
// painter that reads back and blends pixels beside QPainter's own
// anti-aliased lines. Both report segments per second (items_per_second).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graph/drawing/antialiaspainter.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSegments = 1000000;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "gdi_antialias_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

struct Segment {
    int x0, y0, x1, y1;
};

// Deterministic segments: short ones, as a curve's polyline gives them
// (each within 32 pixels), or long ones across the image.
const std::vector<Segment>& segments(bool longOnes)
{
    static std::vector<Segment> shortSet, longSet;
    std::vector<Segment>& set = longOnes ? longSet : shortSet;
    if (!set.empty())
        return set;
    uint32_t s = longOnes ? 12345u : 678u;
    const auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    set.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        Segment g;
        g.x0 = int(next() % kWidth);
        g.y0 = int(next() % kHeight);
        if (longOnes) {
            g.x1 = int(next() % kWidth);
            g.y1 = int(next() % kHeight);
        } else {
            g.x1 = std::min(kWidth - 1, std::max(0, g.x0 + int(next() % 65) - 32));
            g.y1 = std::min(kHeight - 1, std::max(0, g.y0 + int(next() % 65) - 32));
        }
        set.push_back(g);
    }
    return set;
}

void BM_AntiAliasPainter(benchmark::State& state)
{
    ensureApp();
    const bool longOnes = state.range(0) != 0;
    const auto& segs = segments(longOnes);
    const int count = longOnes ? kSegments / 10 : kSegments;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        qrv::gdi::PainterTarget target(&image);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image, 96));
        CAntiAliasPainter painter;
        for (int i = 0; i < count; ++i) {
            const Segment& g = segs[size_t(i)];
            painter.Line(dc, g.x0, g.y0, g.x1, g.y1, qrv::rgb(20, 60, uint8_t(i)));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetLabel(longOnes ? "100k long segments" : "1M short segments");
}

void BM_QPainterAntialiased(benchmark::State& state)
{
    ensureApp();
    const bool longOnes = state.range(0) != 0;
    const auto& segs = segments(longOnes);
    const int count = longOnes ? kSegments / 10 : kSegments;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < count; ++i) {
            const Segment& g = segs[size_t(i)];
            p.setPen(QPen(QColor(20, 60, i & 0xFF), 1.0));
            p.drawLine(QPointF(g.x0, g.y0), QPointF(g.x1, g.y1));
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetLabel(longOnes ? "100k long segments" : "1M short segments");
}

}  // namespace

BENCHMARK(BM_AntiAliasPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterAntialiased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

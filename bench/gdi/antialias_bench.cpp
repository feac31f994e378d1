// One million anti-aliased line segments into a 1920 x 1080 image: the
// painter that reads back and blends pixels beside QPainter's own
// anti-aliased lines. Both report segments per second (items_per_second);
// the QPainter benchmarks also x_first, the first pass of ours in the
// process over QPainter's first.
#include "bench/floor.h"
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graph/drawing/antialiaspainter.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

namespace {

// Two pairs of benchmarks draw the same precomputed lines, once through the program's own drawing
// code and once straight through QPainter, into images of one size and format. The geometry is
// built on first use, before the timing loops, and kept in function statics, so reruns and both
// sides of a pair share it. First passes go into a process-wide table under string keys, which the
// QPainter side reads back to form its ratio. It therefore has to run after its counterpart, and
// the registrations keep that order.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSegments = 1000000;

void ensureApp()
{
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static rather than locals. The static pointer makes later calls do nothing.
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
    // Each set is filled once and not changed afterwards, so returned references stay valid.
    static std::vector<Segment> shortSet, longSet;
    std::vector<Segment>& set = longOnes ? longSet : shortSet;
    if (!set.empty())
        return set;
    uint32_t s = longOnes ? 12345u : 678u;
    const auto next = [&s] {
        // The seeds are fixed and unsigned arithmetic wraps modulo 2^32, so the sequence repeats
        // exactly from run to run.
        s = s * 1664525u + 1013904223u;
        // The lowest bit of such a generator merely alternates, which would show in the remainders
        // taken below; dropping eight bits avoids that and leaves a value that fits an int.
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
            // The remainder is 0 to 64, so the step is -32 to 32; the cast comes before the
            // subtraction because an unsigned value would wrap. With x0 = 10 and a remainder of 5,
            // the sum is -17 and is clamped to 0.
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
    // Long segments use the first tenth of their set; the item count below uses this same number,
    // so the rates remain per segment.
    const int count = longOnes ? kSegments / 10 : kSegments;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // BM_QPainterAntialiased rebuilds this key from the same argument to find the time, so the two
    // spellings must match.
    const std::string firstKey = "painter " + std::to_string(state.range(0));
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        qrv::gdi::PainterTarget target(&image);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image, 96));
        CAntiAliasPainter painter;
        for (int i = 0; i < count; ++i) {
            const Segment& g = segs[size_t(i)];
            painter.Line(dc, g.x0, g.y0, g.x1, g.y1, qrv::rgb(20, 60, uint8_t(i)));
        }
        benchmark::DoNotOptimize(image.constBits());
        benchfloor::NoteFirst(firstKey, benchfloor::ElapsedMs(began));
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
    const std::string firstKey = "qpainter " + std::to_string(state.range(0));
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int i = 0; i < count; ++i) {
            const Segment& g = segs[size_t(i)];
            // The colour matches the other painter's: blue runs from 0 to 255 and starts again at
            // segment 256. Both sides thus meet a new colour with each segment.
            p.setPen(QPen(QColor(20, 60, i & 0xFF), 1.0));
            p.drawLine(QPointF(g.x0, g.y0), QPointF(g.x1, g.y1));
        }
        // Ending the painter here puts any pending drawing inside the measured time.
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        benchfloor::NoteFirst(firstKey, benchfloor::ElapsedMs(began));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
    state.SetLabel(longOnes ? "100k long segments" : "1M short segments");
    // A ratio above 1 means the program's painter was slower on its first pass. If it was filtered
    // out of the run, neither counter appears.
    benchfloor::ReportFirst(state, "painter " + std::to_string(state.range(0)), firstKey);
}

}  // namespace

BENCHMARK(BM_AntiAliasPainter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterAntialiased)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// A curve of a million points: a walk by the short segments' steps.
const std::vector<QPoint>& walk()
{
    static std::vector<QPoint> pts;
    if (!pts.empty())
        return pts;
    const auto& segs = segments(false);
    QPoint p(kWidth / 2, kHeight / 2);
    // One more point than segments, so the curve has exactly kSegments lines.
    pts.reserve(segs.size() + 1);
    pts.push_back(p);
    for (const Segment& g : segs) {
        // Only the segment's step is used, added to the previous point and clamped: from x = 1910
        // a step of 20 ends at 1919.
        p = QPoint(std::clamp(p.x() + g.x1 - g.x0, 0, kWidth - 1), std::clamp(p.y() + g.y1 - g.y0, 0, kHeight - 1));
        pts.push_back(p);
    }
    return pts;
}

// The device context's own (aliased, cosmetic) polyline drawing, segment by
// segment through LineTo, beside QPainter drawing the same lines directly:
// the cost of the layer for a curve of a million points.
void BM_DcLineTo(benchmark::State& state)
{
    ensureApp();
    const auto& pts = walk();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const std::string firstKey = std::string("dc");
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        qrv::gdi::PainterTarget target(&image);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(image, 96));
        dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 1, qrv::rgb(200, 0, 0)));
        // Sets the start of the first line, which is why the loop begins at point 1.
        dc.MoveTo(pts[0].x(), pts[0].y());
        for (size_t i = 1; i < pts.size(); ++i)
            dc.LineTo(pts[i].x(), pts[i].y());
        benchmark::DoNotOptimize(image.constBits());
        benchfloor::NoteFirst(firstKey, benchfloor::ElapsedMs(began));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
}

void BM_QPainterAliasedLines(benchmark::State& state)
{
    ensureApp();
    const auto& pts = walk();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    const std::string firstKey = std::string("qpainter lines");
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        QPainter p(&image);
        QPen pen(QColor(200, 0, 0));
        // Width 0 makes a Qt pen cosmetic: one pixel wide under any transform.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // Separate drawLine calls, not one drawPolyline, match the LineTo calls one for one.
        for (size_t i = 1; i < pts.size(); ++i)
            p.drawLine(pts[i - 1], pts[i]);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        benchfloor::NoteFirst(firstKey, benchfloor::ElapsedMs(began));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSegments);
    benchfloor::ReportFirst(state, "dc", firstKey);
}

}  // namespace

BENCHMARK(BM_DcLineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QPainterAliasedLines)->Unit(benchmark::kMillisecond);

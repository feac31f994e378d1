// Lines whose ends lie far outside the surface (a deep zoom puts curve points
// millions of pixels away): the styled-line walk and the anti-aliased painter
// step only where pixels can show, keep the picture and do not overflow.
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "graph/drawing/antialiaspainter.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

using namespace qrv;
using namespace qrv::gdi;

namespace {

// The recorded dash segments that touch the box [0, 200) x [0, 200).
std::vector<std::string> dashesInBox(const RecordingTarget& rec)
{
    std::vector<std::string> out;
    for (const RecordedCall& c : rec.Calls()) {
        if (c.op != "LineTo" || c.points.size() != 2)
            continue;
        const QPoint a = c.points[0], b = c.points[1];
        const bool inside = std::max(a.x(), b.x()) >= 0 && std::min(a.x(), b.x()) < 200 &&
                            std::max(a.y(), b.y()) >= 0 && std::min(a.y(), b.y()) < 200;
        if (inside)
            out.push_back(c.Brief());
    }
    return out;
}

struct Walk {
    std::vector<std::string> dashes;
    size_t calls = 0;
    int32_t index = 0, remaining = 0;
};

// Walks one styled line on a surface of `size` pixels (a huge surface walks
// every step, as before any clipping).
Walk walk(int size, Point from, Point to)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({size, size}));
    const int32_t pattern[] = {7, 3, 2, 3};
    CStyledLine line(&dc, pattern, 4);
    line.MoveTo(from);
    line.LineTo(to);
    return {dashesInBox(rec), rec.Calls().size(), line.GetPatternIndex(), line.GetRemaining()};
}

}  // namespace

TEST(FarLines, StyledLineSkipsWhatCannotShowAndKeepsTheRhythm)
{
    struct Case {
        Point from, to;
    };
    const Case cases[] = {
        {{-300000, 50}, {300001, 50}},           // horizontal, both ends far off
        {{-100003, -50000}, {100000, 50001}},    // diagonal through the box
        {{60, -200000}, {61, 200007}},           // steep
        {{100, 100}, {400000, 12345}},           // starts inside, ends far off
    };
    for (const Case& c : cases) {
        const Walk all = walk(800000, c.from, c.to);
        const Walk clipped = walk(200, c.from, c.to);
        EXPECT_FALSE(all.dashes.empty());
        EXPECT_EQ(clipped.dashes, all.dashes) << c.from.x << "," << c.from.y;
        EXPECT_EQ(clipped.index, all.index);
        EXPECT_EQ(clipped.remaining, all.remaining);
        EXPECT_LT(clipped.calls, 400u);  // only the dashes near the box were drawn
    }
}

TEST(FarLines, StyledLineMissingTheBoxDrawsNothingButMovesOn)
{
    const Walk all = walk(800000, {-500000, -300}, {500003, -300});
    const Walk clipped = walk(200, {-500000, -300}, {500003, -300});
    EXPECT_TRUE(clipped.dashes.empty());
    EXPECT_EQ(clipped.index, all.index);
    EXPECT_EQ(clipped.remaining, all.remaining);
}

TEST(FarLines, AntiAliasedLineWithEndsNearTheIntegerLimits)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterTarget target(&image);
    DC dc(target, DeviceInfo::Image(image, 96));
    CAntiAliasPainter painter;
    const auto start = std::chrono::steady_clock::now();
    // Differences of these ends do not fit 32 bits.
    painter.Line(dc, -2000000000, 12, 2000000000, 28, 0);
    painter.Line(dc, 40, -2100000000, 44, 2100000000, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 1.0);
    // Row 20 at the middle column (12 + 16 / 2), column 42 at the middle row.
    EXPECT_LT(qRed(image.pixel(32, 20)), 128);
    EXPECT_LT(qRed(image.pixel(42, 32)), 128);
    EXPECT_EQ(qRed(image.pixel(32, 40)), 255);
    EXPECT_EQ(qRed(image.pixel(10, 32)), 255);
}

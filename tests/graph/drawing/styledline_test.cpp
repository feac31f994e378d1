// Styled lines: the pattern table, the stepped dash walk across vertices, the
// Bezier toolkit and dashed Bezier segments.
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "graph/drawing/styledline.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

using namespace qrv;
using namespace qrv::gdi;

namespace {

struct Recorder {
    RecordingTarget rec;
    DC dc{rec, DeviceInfo::Display({200, 200})};
};

}  // namespace

// ------------------------------------------------------------------ patterns

TEST(StyledLinePattern, TableOfStyles)
{
    struct Case {
        int style;
        bool flag;
        std::vector<int32_t> want;
    } cases[] = {
        {0, false, {}},
        {1, false, {6, 2}},
        {2, false, {2, 2}},
        {3, false, {6, 2, 2, 2}},
        {4, false, {6, 2, 2, 2, 2, 2}},
        {5, false, {6, 2, 2, 2, 2, 2, 2, 2}},
        {6, false, {6, 4}},
        {7, false, {2, 4}},
        {8, false, {6, 4, 2, 4}},
        {9, false, {6, 4, 2, 4, 2, 4}},
        {10, false, {6, 4, 2, 4, 2, 4, 2, 4}},
        {11, false, {6, 4, 2, 4, 2, 4, 2, 4}},
        {40, false, {6, 4, 2, 4, 2, 4, 2, 4}},
        {1, true, {4, 4}},
        {3, true, {4, 4, 1, 4}},
        {8, true, {4, 8, 1, 8}},
    };
    for (const Case& c : cases) {
        int32_t out[8] = {};
        const int32_t n = CStyledLine::MakePattern(out, c.flag, 2, c.style);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.want) << "style " << c.style << " flag " << c.flag;
    }
}

// ------------------------------------------------------------ the dash walk

TEST(StyledLineWalk, WithoutPatternDrawsLikeTheDeviceContext)
{
    Recorder r;
    CStyledLine line(&r.dc, nullptr, 0);
    line.MoveTo(0, 0);
    line.LineTo(10, 5);
    const Point bez[3] = {{20, 0}, {30, 10}, {40, 5}};
    line.PolyBezierTo(bez);
    const std::vector<std::string> want = {"LineTo 0,0 10,5", "PolyBezierTo 10,5 20,0 30,10 40,5"};
    EXPECT_EQ(r.rec.Briefs(), want);
    EXPECT_EQ(line.GetPosition(), (Point{40, 5}));
}

TEST(StyledLineWalk, DashesAlongOneSegment)
{
    Recorder r;
    const int32_t pattern[] = {3, 2};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    line.LineTo(10, 0);
    const std::vector<std::string> want = {"LineTo 0,0 3,0", "LineTo 5,0 8,0"};
    EXPECT_EQ(r.rec.Briefs(), want);
    // The last gap ended exactly at the end: a new dash begins there.
    EXPECT_EQ(line.GetPatternIndex(), 0);
    EXPECT_EQ(line.GetRemaining(), 3);
}

TEST(StyledLineWalk, DiagonalStepsCountOne)
{
    Recorder r;
    const int32_t pattern[] = {2, 2};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    line.LineTo(6, 6);
    const std::vector<std::string> want = {"LineTo 0,0 2,2", "LineTo 4,4 6,6"};
    EXPECT_EQ(r.rec.Briefs(), want);
}

TEST(StyledLineWalk, RhythmRunsOnAcrossVertices)
{
    Recorder r;
    const int32_t pattern[] = {4, 2};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    line.LineTo(2, 0);
    line.LineTo(2, 5);
    const std::vector<std::string> want = {"LineTo 0,0 2,0", "LineTo 2,0 2,2", "LineTo 2,4 2,5"};
    EXPECT_EQ(r.rec.Briefs(), want);
    // MoveTo starts the pattern again.
    line.MoveTo(50, 50);
    EXPECT_EQ(line.GetPatternIndex(), 0);
    EXPECT_EQ(line.GetRemaining(), 4);
}

TEST(StyledLineWalk, DashEndingAtAVertexIsNotDrawnTwice)
{
    Recorder r;
    const int32_t pattern[] = {3, 2};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    line.LineTo(3, 0);
    line.LineTo(6, 0);
    const std::vector<std::string> want = {"LineTo 0,0 3,0", "LineTo 5,0 6,0"};
    EXPECT_EQ(r.rec.Briefs(), want);
}

TEST(StyledLineWalk, ZeroLengthLineChangesNothing)
{
    Recorder r;
    const int32_t pattern[] = {3, 2};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(4, 4);
    line.LineTo(5, 4);
    const int32_t index = line.GetPatternIndex(), remaining = line.GetRemaining();
    r.rec.Clear();
    line.LineTo(5, 4);
    EXPECT_TRUE(r.rec.Calls().empty());
    EXPECT_EQ(line.GetPatternIndex(), index);
    EXPECT_EQ(line.GetRemaining(), remaining);
}

TEST(StyledLineWalk, ZeroLengthElementLastsUntilMoveTo)
{
    Recorder r;
    const int32_t pattern[] = {2, 0};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    line.LineTo(10, 0);
    line.LineTo(10, 10);
    // The dash ends after two steps and the empty gap never runs out.
    const std::vector<std::string> want = {"LineTo 0,0 2,0"};
    EXPECT_EQ(r.rec.Briefs(), want);
    EXPECT_LT(line.GetRemaining(), 0);
}

// The dash rhythm on the pixels of an image, around a corner.
TEST(StyledLineWalk, PixelsOfADashedCorner)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterTarget t(&image);
    DC dc(t, DeviceInfo::Image(image, 96));
    const int32_t pattern[] = {3, 2};
    CStyledLine line(&dc, pattern, 2);
    line.MoveTo(0, 5);
    line.LineTo(4, 5);
    line.LineTo(4, 15);
    std::set<std::pair<int, int>> ink, want;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink.insert({x, y});
    for (int x = 0; x < 3; ++x)
        want.insert({x, 5});
    for (int y : {6, 7, 8, 11, 12, 13})
        want.insert({4, y});
    EXPECT_EQ(ink, want);
}

// --------------------------------------------------------------------- Bezier

TEST(Bezier, PointRoundsHalfUpTowardZero)
{
    EXPECT_EQ(CBezierPoint(-1.7, 2.5).ToPoint(), (Point{-1, 3}));
    EXPECT_EQ(CBezierPoint(-0.4, 2.49).ToPoint(), (Point{0, 2}));
    EXPECT_DOUBLE_EQ(CBezierPoint(0, 0).Distance(CBezierPoint(3, 4)), 5.0);
}

TEST(Bezier, SplitHalfAndSplitAt)
{
    const CBezier c(Point{0, 0}, Point{0, 100}, Point{100, 100}, Point{100, 0});
    CBezier a, b;
    c.SplitHalf(a, b);
    EXPECT_DOUBLE_EQ(a.p3.x, 50);
    EXPECT_DOUBLE_EQ(a.p3.y, 75);
    EXPECT_DOUBLE_EQ(a.p1.y, 50);
    EXPECT_DOUBLE_EQ(b.p2.x, 100);
    EXPECT_DOUBLE_EQ(b.p2.y, 50);

    CBezier rest = c;
    CBezier first;
    rest.SplitAt(0.25, first);
    const CBezierPoint at = c.PointAt(0.25);
    EXPECT_DOUBLE_EQ(first.p3.x, at.x);
    EXPECT_DOUBLE_EQ(rest.p0.y, at.y);
    EXPECT_DOUBLE_EQ(rest.p3.x, 100);
    // Both pieces follow the original curve.
    EXPECT_NEAR(first.PointAt(0.5).x, c.PointAt(0.125).x, 1e-9);
    EXPECT_NEAR(rest.PointAt(0.5).y, c.PointAt(0.625).y, 1e-9);

    Point pts[4];
    first.GetPoints(pts);
    EXPECT_EQ(pts[0], (Point{0, 0}));
    EXPECT_EQ(pts[1], (Point{0, 25}));
}

TEST(Bezier, Length)
{
    EXPECT_NEAR(CBezier(Point{0, 0}, Point{10, 0}, Point{20, 0}, Point{30, 0}).Length(0.5), 30.0, 1e-9);
    // A quarter circle of radius 100 from its Bezier approximation.
    const double k = 100 * 0.5522847498;
    const CBezier q(CBezierPoint(100, 0), CBezierPoint(100, k), CBezierPoint(k, 100), CBezierPoint(0, 100));
    EXPECT_NEAR(q.Length(0.01), 100 * M_PI / 2, 0.1);
    EXPECT_NEAR(q.Length(0.5), 100 * M_PI / 2, 1.0);
}

TEST(Bezier, ParameterForLength)
{
    const CBezier line(Point{0, 0}, Point{10, 0}, Point{20, 0}, Point{30, 0});
    int32_t n = 15;
    EXPECT_NEAR(line.ParameterForLength(n), 0.5, 0.02);
    EXPECT_EQ(n, 0);
    n = 10;
    const double t = line.ParameterForLength(n);
    EXPECT_NEAR(line.PointAt(t).x, 10, 0.5);
    EXPECT_EQ(n, 0);
    // Longer than the curve: 1 and the rest left over.
    n = 45;
    EXPECT_DOUBLE_EQ(line.ParameterForLength(n), 1.0);
    EXPECT_EQ(n, 15);
    double d = 40.0;
    EXPECT_DOUBLE_EQ(line.ParameterForLength(d), 1.0);
    EXPECT_DOUBLE_EQ(d, 10.0);
    // Nothing to walk.
    n = 0;
    EXPECT_DOUBLE_EQ(line.ParameterForLength(n), 0.0);
    EXPECT_EQ(n, 0);
}

TEST(Bezier, EllipseControlPoints)
{
    Point out[13];
    EllipseToBezier(Rect{0, 0, 100, 50}, out);
    const Point want[13] = {{0, 25},  {0, 12},  {23, 0},   {50, 0},   {77, 0},   {100, 12}, {100, 25},
                            {100, 38}, {77, 50}, {50, 50}, {23, 50}, {0, 38},   {0, 25}};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
}

TEST(StyledLineBezier, DashesAlongTheArcLength)
{
    Recorder r;
    const int32_t pattern[] = {10, 5};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    const Point pts[3] = {{10, 0}, {20, 0}, {30, 0}};
    line.PolyBezierTo(pts);
    const auto& calls = r.rec.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].op, "PolyBezierTo");
    EXPECT_EQ(calls[0].points.front(), QPoint(0, 0));
    EXPECT_EQ(calls[0].points.back(), QPoint(10, 0));
    EXPECT_EQ(calls[1].points.front(), QPoint(15, 0));
    EXPECT_EQ(calls[1].points.back(), QPoint(25, 0));
    EXPECT_EQ(line.GetPosition(), (Point{30, 0}));
    // The last gap ended at the curve's end; the next dash runs on into a line.
    r.rec.Clear();
    line.LineTo(40, 0);
    const std::vector<std::string> want = {"LineTo 30,0 40,0"};
    EXPECT_EQ(r.rec.Briefs(), want);
}

TEST(StyledLineBezier, AllZeroPatternDrawsTheCurveWhole)
{
    Recorder r;
    const int32_t pattern[] = {0, 0};
    CStyledLine line(&r.dc, pattern, 2);
    line.MoveTo(0, 0);
    const Point pts[3] = {{10, 20}, {30, 20}, {40, 0}};
    line.PolyBezierTo(pts);
    ASSERT_FALSE(r.rec.Calls().empty());
    EXPECT_EQ(r.rec.Calls().back().points.back(), QPoint(40, 0));
    EXPECT_EQ(line.GetPosition(), (Point{40, 0}));
}

TEST(StrokeStyledPath, DashedGeometricStroke)
{
    Recorder r;
    r.dc.SelectPen(Pen(PenStyle::Solid, 1, rgb(1, 2, 3)));
    StrokeStyledPath(r.dc, 2, 1, rgb(255, 0, 0), 0, 10, 20, 10);  // dashes 6, gaps 2
    ASSERT_EQ(r.rec.Calls().size(), 1u);
    const RecordedCall& c = r.rec.Calls()[0];
    EXPECT_EQ(c.op, "StrokePath");
    const std::vector<QPoint> want = {{0, 10}, {6, 10}, {8, 10}, {14, 10}, {16, 10}, {20, 10}};
    EXPECT_EQ(c.points, want);
    EXPECT_TRUE(c.pen.geometric);
    EXPECT_EQ(c.pen.width, 2);
    EXPECT_EQ(c.pen.cap, LineCap::Flat);
    EXPECT_EQ(c.pen.join, LineJoin::Miter);
    EXPECT_EQ(c.pen.colour, rgb(255, 0, 0));
    EXPECT_EQ(r.dc.GetPen().colour, rgb(1, 2, 3));  // restored
}

// The anti-aliased painter on images: Wu line pixels and weights, ellipses,
// arcs, the degenerate shapes, clipping, and the fall-back without pixels.
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "graph/drawing/antialiaspainter.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

using namespace qrv;
using namespace qrv::gdi;

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0;

struct Canvas {
    explicit Canvas(int w = 64, int h = 64) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        target = std::make_unique<PainterTarget>(&image);
        dc = std::make_unique<DC>(*target, DeviceInfo::Image(image, 96));
    }
    Colour At(int x, int y) const
    {
        const QRgb v = image.pixel(x, y);
        return rgb(qRed(v), qGreen(v), qBlue(v));
    }
    int Grey(int x, int y) const { return qRed(image.pixel(x, y)); }
    QRect InkBox() const
    {
        QRect r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (At(x, y) != kWhite)
                    r = r.united(QRect(x, y, 1, 1));
        return r;
    }

    QImage image;
    std::unique_ptr<PainterTarget> target;
    std::unique_ptr<DC> dc;
};

}  // namespace

// ---------------------------------------------------------------------- lines

TEST(AntiAliasLine, HorizontalLineIsPlainAndLeavesTheNeighbourRow)
{
    Canvas c;
    CAntiAliasPainter p;
    p.Line(*c.dc, 5, 10, 20, 10, kBlack);
    for (int x = 5; x <= 20; ++x) {
        EXPECT_EQ(c.At(x, 10), kBlack) << x;
        EXPECT_EQ(c.At(x, 11), kWhite) << x;
        EXPECT_EQ(c.At(x, 9), kWhite) << x;
    }
    EXPECT_EQ(c.InkBox(), QRect(5, 10, 16, 1));
}

TEST(AntiAliasLine, WeightsOfAHalfSlope)
{
    Canvas c;
    CAntiAliasPainter p;
    const Colour col = rgb(100, 200, 50);
    p.Line(*c.dc, 0, 0, 10, 5, col);
    // End points in the plain colour.
    EXPECT_EQ(c.At(0, 0), col);
    EXPECT_EQ(c.At(10, 5), col);
    // x = 1: y = 0.5, both pixels half and half over white:
    // trunc(255 * 0.5) + trunc(c * 0.5) per channel.
    const Colour half = rgb(127 + 50, 127 + 100, 127 + 25);
    EXPECT_EQ(c.At(1, 0), half);
    EXPECT_EQ(c.At(1, 1), half);
    // x = 2: y = 1.0 exactly: the pixel on the line takes the colour, the next keeps white.
    EXPECT_EQ(c.At(2, 1), col);
    EXPECT_EQ(c.At(2, 2), kWhite);
    EXPECT_EQ(c.At(2, 0), kWhite);
}

TEST(AntiAliasLine, WeightsOfAQuarterSlopeAlongY)
{
    Canvas c;
    CAntiAliasPainter p;
    p.Line(*c.dc, 10, 10, 13, 22, kBlack);  // steps along y, x grows by 1/4
    // y = 11: x = 10.25: the near pixel keeps a quarter of white, its neighbour three quarters.
    EXPECT_EQ(c.Grey(10, 11), 63);
    EXPECT_EQ(c.Grey(11, 11), 191);
    // y = 12: x = 10.5.
    EXPECT_EQ(c.Grey(10, 12), 127);
    EXPECT_EQ(c.Grey(11, 12), 127);
    EXPECT_EQ(c.Grey(12, 11), 255);
    EXPECT_EQ(c.Grey(9, 11), 255);
}

TEST(AntiAliasLine, DirectionDoesNotMatter)
{
    const int cases[][4] = {{3, 4, 50, 20}, {3, 4, 20, 50}, {3, 40, 50, 4}, {10, 10, 40, 40}, {5, 30, 60, 31}};
    for (const auto& k : cases) {
        Canvas a, b;
        CAntiAliasPainter p;
        p.Line(*a.dc, k[0], k[1], k[2], k[3], rgb(20, 40, 200));
        p.Line(*b.dc, k[2], k[3], k[0], k[1], rgb(20, 40, 200));
        EXPECT_EQ(a.image, b.image) << k[0] << "," << k[1] << " " << k[2] << "," << k[3];
        EXPECT_EQ(a.At(k[0], k[1]), rgb(20, 40, 200));
        EXPECT_EQ(a.At(k[2], k[3]), rgb(20, 40, 200));
    }
}

TEST(AntiAliasLine, ZeroLengthSetsOnePixel)
{
    Canvas c;
    CAntiAliasPainter p;
    p.Line(*c.dc, 7, 9, 7, 9, kBlack);
    EXPECT_EQ(c.InkBox(), QRect(7, 9, 1, 1));
}

TEST(AntiAliasLine, OffTheImageIsSafe)
{
    Canvas c;
    CAntiAliasPainter p;
    p.Line(*c.dc, -40, -3, 100, 7, kBlack);
    p.Line(*c.dc, -1000, -1000, 1000, 1000, kBlack);
    EXPECT_EQ(c.At(10, 10), kBlack);  // on the diagonal
    // Every pixel stays between its old colour and the drawing colour.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Colour v = c.At(x, y);
            EXPECT_TRUE(redOf(v) == greenOf(v) && greenOf(v) == blueOf(v)) << x << "," << y;
        }
}

TEST(AntiAliasLine, HonoursTheClipRegion)
{
    Canvas c;
    c.dc->IntersectClipRect(Rect{10, 10, 30, 30});
    c.dc->ExcludeClipRect(Rect{18, 18, 22, 22});
    CAntiAliasPainter p;
    p.Line(*c.dc, 0, 0, 63, 40, kBlack);
    p.Line(*c.dc, 0, 0, 40, 40, kBlack);
    const QRect ink = c.InkBox();
    EXPECT_TRUE(QRect(10, 10, 20, 20).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width();
    EXPECT_EQ(c.At(20, 20), kWhite);
    EXPECT_EQ(c.At(25, 25), kBlack);
    p.Ellipse(*c.dc, 0, 0, 60, 60, kBlack);
    EXPECT_TRUE(QRect(10, 10, 20, 20).contains(c.InkBox()));
}

TEST(AntiAliasLine, PolylineAndPolygon)
{
    Canvas a, b;
    CAntiAliasPainter p;
    const Point pts[] = {{5, 5}, {40, 12}, {30, 50}};
    p.Polygon(*a.dc, pts, 3, kBlack);
    p.Line(*b.dc, 5, 5, 40, 12, kBlack);
    p.Line(*b.dc, 40, 12, 30, 50, kBlack);
    p.Line(*b.dc, 5, 5, 30, 50, kBlack);
    EXPECT_EQ(a.image, b.image);
}

// ------------------------------------------------------------------- ellipses

TEST(AntiAliasEllipse, RowLimitAndAxisPixels)
{
    Canvas c;
    CAntiAliasPainter p;
    // a = 20, b = 10, h = sqrt(500): k = trunc(10 / (h / 10)) = 4.
    EXPECT_EQ(p.Ellipse(*c.dc, 10, 10, 50, 30, kBlack), 4);
    EXPECT_EQ(c.At(50, 20), kBlack);  // right end
    EXPECT_EQ(c.At(10, 20), kBlack);  // left end
    EXPECT_EQ(c.At(30, 30), kBlack);  // bottom
    EXPECT_EQ(c.At(30, 10), kBlack);  // top
    EXPECT_EQ(c.At(30, 20), kWhite);  // centre
    // The outer neighbours of the axis ends keep their colour (weight 1).
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 41, 21));
    // Symmetric through the centre.
    for (int y = 10; y <= 30; ++y)
        for (int x = 10; x <= 50; ++x)
            EXPECT_EQ(c.At(x, y), c.At(60 - x, 40 - y)) << x << "," << y;
}

TEST(AntiAliasEllipse, HalfSizeZeroDrawsALineOrNothing)
{
    Canvas c;
    CAntiAliasPainter p;
    EXPECT_EQ(p.Ellipse(*c.dc, 10, 10, 11, 40, kBlack), 0);  // a = 0: vertical line
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 1, 31));
    Canvas d;
    EXPECT_EQ(p.Ellipse(*d.dc, 5, 20, 45, 21, kBlack), 0);  // b = 0: horizontal line
    EXPECT_EQ(d.InkBox(), QRect(5, 20, 41, 1));
    Canvas e;
    p.Ellipse(*e.dc, 30, 30, 30, 30, kBlack);
    p.Arc(*e.dc, 30, 30, 31, 31, 0, 270, kBlack);
    p.Pie(*e.dc, 30, 30, 30, 30, 10, 200, kBlack);
    EXPECT_TRUE(QRect(29, 29, 3, 3).contains(e.InkBox()));
    Canvas f;
    p.Arc(*f.dc, 20, 10, 21, 50, 0, 180, kBlack);  // the lower half of a vertical line
    EXPECT_EQ(f.InkBox(), QRect(20, 30, 1, 21));
    p.RoundRect(*f.dc, 40, 10, 41, 30, 0, 0, kBlack);
    EXPECT_EQ(f.At(40, 20), kBlack);
}

TEST(AntiAliasArc, QuarterStaysInItsQuadrant)
{
    struct Case {
        float from, to;
        QRect quadrant;
    } cases[] = {
        {0, 90, QRect(30, 30, 34, 34)},     // clockwise on screen: lower right
        {90, 180, QRect(0, 30, 31, 34)},    // lower left
        {180, 270, QRect(0, 0, 31, 31)},    // upper left
        {270, 360, QRect(30, 0, 34, 31)},   // upper right
        {-90, 0, QRect(30, 0, 34, 31)},     // the same quarter by a negative angle
    };
    for (const Case& k : cases) {
        Canvas c;
        CAntiAliasPainter p;
        p.Arc(*c.dc, 10, 10, 50, 50, k.from, k.to, kBlack);
        const QRect ink = c.InkBox();
        ASSERT_FALSE(ink.isEmpty()) << k.from;
        EXPECT_TRUE(k.quadrant.contains(ink)) << k.from << ": " << ink.x() << "," << ink.y() << " "
                                              << ink.width() << "x" << ink.height();
        EXPECT_GE(ink.width(), 15) << k.from;
        EXPECT_GE(ink.height(), 15) << k.from;
    }
}

TEST(AntiAliasArc, FullTurnMatchesTheEllipseOutline)
{
    Canvas a;
    CAntiAliasPainter p;
    p.Arc(*a.dc, 10, 10, 50, 50, 0, 360, kBlack);
    Canvas b;
    p.Ellipse(*b.dc, 10, 10, 50, 50, kBlack);
    EXPECT_EQ(a.InkBox(), b.InkBox());
}

TEST(AntiAliasArc, PieAndChordEdges)
{
    Canvas c;
    CAntiAliasPainter p;
    p.Pie(*c.dc, 10, 10, 50, 50, 0, 90, kBlack);
    EXPECT_EQ(c.At(30, 30), kBlack);  // the centre, where the radii meet
    EXPECT_EQ(c.At(40, 30), kBlack);  // on the start radius
    EXPECT_NE(c.At(30, 40), kWhite);  // on the end radius, ending one pixel outwards at (31, 49)
    EXPECT_NE(c.At(31, 49), kWhite);
    Canvas d;
    p.Chord(*d.dc, 10, 10, 50, 50, 0, 90, kBlack);
    EXPECT_EQ(d.At(30, 30), kWhite);
    EXPECT_NE(d.At(40, 40), kWhite);  // on the chord
}

TEST(AntiAliasShapes, SmallRoundRectIsAnEllipse)
{
    Canvas a, b;
    CAntiAliasPainter p;
    p.RoundRect(*a.dc, 10, 10, 30, 50, 30, 10, kBlack);
    p.Ellipse(*b.dc, 10, 10, 30, 50, kBlack);
    EXPECT_EQ(a.image, b.image);
    Canvas c;
    p.RoundRect(*c.dc, 10, 10, 50, 40, 10, 10, kBlack);
    EXPECT_EQ(c.At(30, 10), kBlack);  // top edge
    EXPECT_EQ(c.At(50, 25), kBlack);  // right edge
    EXPECT_EQ(c.At(10, 10), kWhite);  // the corner is rounded off
}

TEST(AntiAliasShapes, BezierWithLevelInnerPointsIsALine)
{
    Canvas a, b;
    CAntiAliasPainter p;
    const Point pts[] = {{5, 5}, {20, 30}, {40, 30}, {60, 50}};
    p.PolyBezier(*a.dc, pts, 4, kBlack);
    p.Line(*b.dc, 5, 5, 60, 50, kBlack);
    EXPECT_EQ(a.image, b.image);
}

TEST(AntiAliasShapes, BezierFollowsItsCurve)
{
    Canvas c;
    CAntiAliasPainter p;
    const Point pts[] = {{5, 55}, {5, 5}, {55, 10}, {55, 55}};
    p.PolyBezier(*c.dc, pts, 4, kBlack);
    EXPECT_EQ(c.At(5, 55), kBlack);
    EXPECT_NE(c.At(55, 55), kWhite);
    // The middle of the curve at t = 0.5 is (30, 20).
    bool near = false;
    for (int y = 18; y <= 22; ++y)
        for (int x = 28; x <= 32; ++x)
            near |= c.At(x, y) != kWhite;
    EXPECT_TRUE(near);
    EXPECT_EQ(c.At(30, 40), kWhite);
}

TEST(AntiAliasPainter, WithoutPixelsDrawsThroughTheDeviceContext)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({100, 100}));
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetViewportExt(2, 2);
    CAntiAliasPainter p;
    p.Line(dc, 1, 2, 30, 40, rgb(9, 8, 7));
    p.Ellipse(dc, 10, 10, 30, 20, rgb(9, 8, 7));
    const std::vector<std::string> want = {"LineTo 1,2 30,40", "Ellipse 10,10 31,21"};
    EXPECT_EQ(rec.Briefs(), want);  // device pixels, whatever the mapping
    EXPECT_EQ(rec.Calls()[0].pen.colour, rgb(9, 8, 7));
    EXPECT_EQ(dc.GetMapMode(), MapMode::Anisotropic);  // the state comes back
    EXPECT_EQ(dc.GetPen().colour, kBlack);
}

TEST(AntiAliasPainter, RadiansToDegrees)
{
    EXPECT_DOUBLE_EQ(RadiansToDegrees(3.141592), 180.0);
    EXPECT_DOUBLE_EQ(RadiansToDegrees(0), 0.0);
}

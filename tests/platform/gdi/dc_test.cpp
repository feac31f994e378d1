// Device context over an image: mapping, pens, brushes, mix modes, clipping,
// regions, paths, text placement and saved states, checked pixel by pixel.
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

#include "platform/gdi/bufferdc.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

using namespace qrv;
using namespace qrv::gdi;

namespace {

constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0x000000;
constexpr Colour kRed = rgb(255, 0, 0);

// A white RGB32 image with a device context on it.
struct Canvas {
    explicit Canvas(int w = 64, int h = 64, int dpi = 96) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(Qt::white);
        target = std::make_unique<PainterTarget>(&image);
        dc = std::make_unique<DC>(*target, DeviceInfo::Image(image, dpi));
    }
    Colour At(int x, int y) const
    {
        const QRgb v = image.pixel(x, y);
        return rgb(qRed(v), qGreen(v), qBlue(v));
    }
    // Every pixel that is not white.
    std::set<std::pair<int, int>> Ink() const
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (At(x, y) != kWhite)
                    out.insert({x, y});
        return out;
    }
    QRect InkBox() const
    {
        QRect r;
        for (auto [x, y] : Ink())
            r = r.united(QRect(x, y, 1, 1));
        return r;
    }

    QImage image;
    std::unique_ptr<PainterTarget> target;
    std::unique_ptr<DC> dc;
};

}  // namespace

// ------------------------------------------------------------------- mapping

TEST(DcMapping, TextModeIsIdentityWithOrigins)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({100, 100}));
    EXPECT_EQ(dc.LPtoDP(Point{5, 7}), (Point{5, 7}));
    dc.SetWindowOrg(10, 20);
    dc.SetViewportOrg(1, 2);
    EXPECT_EQ(dc.LPtoDP(Point{15, 27}), (Point{6, 9}));
    EXPECT_EQ(dc.DPtoLP(Point{6, 9}), (Point{15, 27}));
    // Extents are ignored outside the scalable modes.
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(100, 100);
    EXPECT_EQ(dc.LPtoDP(Point{15, 27}), (Point{6, 9}));
}

TEST(DcMapping, MetricAndEnglishModesScaleByResolionWithYUp)
{
    RecordingTarget rec;
    DeviceInfo dev = DeviceInfo::Display({1000, 1000}, 254);  // one pixel per 0.1 mm
    DC dc(rec, dev);
    struct Case {
        MapMode mode;
        Point logical;
        Point device;
    } cases[] = {
        {MapMode::LoMetric, {100, 100}, {100, -100}},
        {MapMode::HiMetric, {1000, -500}, {100, 50}},
        {MapMode::LoEnglish, {100, -100}, {254, 254}},
        {MapMode::HiEnglish, {500, 0}, {127, 0}},
        {MapMode::Twips, {1440, -720}, {254, 127}},
    };
    for (const Case& c : cases) {
        dc.SetMapMode(c.mode);
        EXPECT_EQ(dc.LPtoDP(c.logical), c.device) << int(c.mode);
        EXPECT_EQ(dc.DPtoLP(c.device), c.logical) << int(c.mode);
    }
}

TEST(DcMapping, AnisotropicAndIsotropicExtents)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({400, 400}));
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(400, -200);
    dc.SetViewportOrg(0, 200);
    EXPECT_EQ(dc.LPtoDP(Point{50, 50}), (Point{200, 100}));
    EXPECT_EQ(dc.LPtoDP(Size{10, 10}), (Size{40, 20}));
    dc.SetMapMode(MapMode::Isotropic);  // keeps the extents, equal scales
    EXPECT_EQ(dc.LPtoDP(Point{50, 50}), (Point{100, 100}));
    EXPECT_EQ(dc.DPtoLP(Point{100, 100}), (Point{50, 50}));
}

// ---------------------------------------------------------- lines and shapes

TEST(DcDrawing, CosmeticLineLeavesOutItsLastPixel)
{
    Canvas c;
    c.dc->MoveTo(2, 3);
    c.dc->LineTo(8, 3);
    std::set<std::pair<int, int>> want;
    for (int x = 2; x < 8; ++x)
        want.insert({x, 3});
    EXPECT_EQ(c.Ink(), want);
    EXPECT_EQ(c.dc->GetCurrentPosition(), (Point{8, 3}));
}

TEST(DcDrawing, RectangleExcludesRightAndBottomEdges)
{
    Canvas c;
    c.dc->SelectPen(Pen(PenStyle::Solid, 1, kBlack));
    c.dc->SelectBrush(Brush(kRed));
    c.dc->Rectangle(Rect{10, 10, 20, 16});
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 10, 6));
    EXPECT_EQ(c.At(10, 10), kBlack);
    EXPECT_EQ(c.At(19, 15), kBlack);
    EXPECT_EQ(c.At(15, 12), kRed);
    // FillRect takes the brush without the pen, same exclusive edges.
    c.dc->FillRect(Rect{30, 30, 34, 33}, Brush(kBlack));
    EXPECT_EQ(c.At(30, 30), kBlack);
    EXPECT_EQ(c.At(33, 32), kBlack);
    EXPECT_EQ(c.At(34, 32), kWhite);
    EXPECT_EQ(c.At(33, 33), kWhite);
}

TEST(DcDrawing, GeometricPenScalesWithTheMappingCosmeticDoesNot)
{
    Canvas c(80, 80);
    c.dc->SetMapMode(MapMode::Anisotropic);
    c.dc->SetWindowExt(1, 1);
    c.dc->SetViewportExt(4, 4);
    c.dc->SelectPen(Pen::Geometric(PenStyle::Solid, 2, kBlack, LineCap::Flat, LineJoin::Miter));
    c.dc->MoveTo(2, 5);
    c.dc->LineTo(18, 5);  // device y 20, 8 pixels thick
    int thick = 0;
    for (int y = 0; y < 40; ++y)
        thick += c.At(40, y) == kBlack;
    EXPECT_EQ(thick, 8);
    c.dc->SelectPen(Pen(PenStyle::Solid, 1, kBlack));
    c.dc->MoveTo(2, 15);
    c.dc->LineTo(18, 15);  // device y 60, one pixel
    int thin = 0;
    for (int y = 41; y < 80; ++y)
        thin += c.At(40, y) == kBlack;
    EXPECT_EQ(thin, 1);
}

TEST(DcDrawing, ArcRunsCounterClockwiseFromStartToEnd)
{
    Canvas c;
    c.dc->SelectPen(Pen(PenStyle::Solid, 1, kBlack));
    // From the right-hand end of the horizontal axis to the top: the upper right quarter.
    c.dc->Arc(Rect{10, 10, 51, 51}, Point{60, 30}, Point{30, 0});
    const QRect ink = c.InkBox();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 29);
    EXPECT_LE(ink.bottom(), 31);
    EXPECT_GE(ink.right(), 48);
    EXPECT_LE(ink.top(), 11);
}

TEST(DcDrawing, PolygonFillModesDiffer)
{
    // A pentagram: its centre is outside with alternate fill, inside with winding.
    const Point star[] = {{32, 2}, {50, 60}, {2, 22}, {62, 22}, {14, 60}};
    for (FillMode mode : {FillMode::Alternate, FillMode::Winding}) {
        Canvas c;
        c.dc->SelectPen(Pen::Null());
        c.dc->SelectBrush(Brush(kBlack));
        c.dc->SetPolyFillMode(mode);
        c.dc->Polygon(star, 5);
        EXPECT_EQ(c.At(32, 34), mode == FillMode::Winding ? kBlack : kWhite);
        EXPECT_EQ(c.At(32, 12), kBlack);
    }
}

// ---------------------------------------------------------------- mix modes

TEST(DcRop, XorAndNotXorDrawTwiceRestore)
{
    for (Rop2 rop : {Rop2::XorPen, Rop2::NotXorPen, Rop2::Not}) {
        Canvas c;
        c.dc->FillSolidRect(Rect{0, 0, 32, 64}, rgb(10, 100, 200));
        const QImage before = c.image.copy();
        c.dc->SetROP2(rop);
        c.dc->SelectPen(Pen(PenStyle::Solid, 1, rgb(255, 0, 128)));
        c.dc->MoveTo(5, 5);
        c.dc->LineTo(50, 40);
        c.dc->LineTo(50, 60);
        EXPECT_NE(c.image, before) << int(rop);
        c.dc->MoveTo(5, 5);
        c.dc->LineTo(50, 40);
        c.dc->LineTo(50, 60);
        EXPECT_EQ(c.image, before) << int(rop);
    }
}

TEST(DcRop, XorPixelValues)
{
    Canvas c;
    c.dc->FillSolidRect(Rect{0, 0, 64, 64}, rgb(0x12, 0x34, 0x56));
    c.dc->SetROP2(Rop2::XorPen);
    c.dc->SelectPen(Pen(PenStyle::Solid, 1, rgb(0xFF, 0x0F, 0x00)));
    c.dc->MoveTo(0, 1);
    c.dc->LineTo(10, 1);
    EXPECT_EQ(c.At(3, 1), rgb(0x12 ^ 0xFF, 0x34 ^ 0x0F, 0x56));
    c.dc->SetROP2(Rop2::NotXorPen);
    c.dc->MoveTo(0, 2);
    c.dc->LineTo(10, 2);
    EXPECT_EQ(c.At(3, 2), rgb(~(0x12 ^ 0xFF) & 0xFF, ~(0x34 ^ 0x0F) & 0xFF, ~0x56 & 0xFF));
}

TEST(DcRop, FocusRectTwiceRestores)
{
    Canvas c;
    const QImage before = c.image.copy();
    c.dc->DrawFocusRect(Rect{5, 5, 40, 30});
    EXPECT_NE(c.image, before);
    c.dc->DrawFocusRect(Rect{5, 5, 40, 30});
    EXPECT_EQ(c.image, before);
}

// ---------------------------------------------------------------- brushes

TEST(DcBrush, HatchGapsFollowTheBackgroundMode)
{
    for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
        Canvas c;
        c.dc->FillSolidRect(Rect{0, 0, 64, 64}, kRed);
        c.dc->SetBkMode(mode);
        c.dc->SetBkColor(rgb(0, 255, 0));
        c.dc->FillRect(Rect{8, 8, 40, 40}, Brush::Hatched(HatchStyle::Horizontal, kBlack));
        int black = 0, green = 0, red = 0;
        for (int y = 8; y < 40; ++y) {
            const Colour v = c.At(20, y);
            black += v == kBlack;
            green += v == rgb(0, 255, 0);
            red += v == kRed;
        }
        EXPECT_GT(black, 2);
        EXPECT_EQ(black + green + red, 32);
        if (mode == BkMode::Opaque)
            EXPECT_EQ(red, 0);
        else
            EXPECT_EQ(green, 0);
        EXPECT_EQ(c.At(40, 20), kRed);  // the right edge is outside
    }
}

// ----------------------------------------------------------------- clipping

TEST(DcClip, IntersectAndExcludeLimitDrawingAndPixels)
{
    Canvas c;
    c.dc->IntersectClipRect(Rect{10, 10, 30, 30});
    c.dc->ExcludeClipRect(Rect{15, 15, 20, 20});
    c.dc->FillSolidRect(Rect{0, 0, 64, 64}, kBlack);
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 20, 20));
    EXPECT_EQ(c.At(17, 17), kWhite);
    EXPECT_EQ(c.dc->SetPixel(5, 5, kRed), kInvalidColour);
    EXPECT_EQ(c.dc->SetPixel(12, 12, kRed), kRed);
    EXPECT_EQ(c.dc->GetPixel(12, 12), kRed);
    EXPECT_EQ(c.dc->GetPixel(17, 17), kInvalidColour);
    EXPECT_FALSE(c.dc->PtVisible(17, 17));
    EXPECT_TRUE(c.dc->PtVisible(11, 11));
    EXPECT_EQ(c.dc->GetClipBox(), (Rect{10, 10, 30, 30}));
    c.dc->SelectClipRgn(nullptr);
    EXPECT_EQ(c.dc->SetPixel(5, 5, kRed), kRed);
}

TEST(DcClip, WindingPolygonRegionAndSaveRestore)
{
    Canvas c;
    const Point tri[] = {{0, 0}, {40, 0}, {0, 40}};
    const Region rgn = Region::FromPolygon(tri, 3, FillMode::Winding);
    const int saved = c.dc->SaveDC();
    c.dc->SelectClipRgn(&rgn);
    c.dc->SelectPen(Pen(PenStyle::Solid, 1, kRed));
    c.dc->FillSolidRect(Rect{0, 0, 64, 64}, kBlack);
    EXPECT_EQ(c.At(5, 5), kBlack);
    EXPECT_EQ(c.At(35, 35), kWhite);
    ASSERT_TRUE(c.dc->RestoreDC(saved));
    EXPECT_FALSE(c.dc->HasClip());
    EXPECT_EQ(c.dc->GetPen().colour, kBlack);
    c.dc->FillSolidRect(Rect{30, 30, 40, 40}, kRed);
    EXPECT_EQ(c.At(35, 35), kRed);
}

// --------------------------------------------------------- regions and paths

TEST(DcRegion, FrameRgnDrawsABorderOfTheGivenWidth)
{
    Canvas c;
    const Region r = Region::FromRect(Rect{10, 10, 40, 30});
    c.dc->FrameRgn(r, Brush(kBlack), 3, 2);
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 30, 20));
    EXPECT_EQ(c.At(12, 20), kBlack);
    EXPECT_EQ(c.At(13, 20), kWhite);
    EXPECT_EQ(c.At(37, 20), kBlack);
    EXPECT_EQ(c.At(20, 11), kBlack);
    EXPECT_EQ(c.At(20, 12), kWhite);
    EXPECT_EQ(c.At(20, 28), kBlack);
}

TEST(DcPath, StrokeFillAndRegionFromAPath)
{
    Canvas c;
    c.dc->BeginPath();
    c.dc->MoveTo(10, 10);
    c.dc->LineTo(50, 10);
    c.dc->LineTo(50, 50);
    c.dc->CloseFigure();
    c.dc->EndPath();
    c.dc->SelectBrush(Brush(kRed));
    c.dc->FillPath();
    EXPECT_EQ(c.At(45, 20), kRed);
    EXPECT_EQ(c.At(15, 40), kWhite);

    c.dc->BeginPath();
    c.dc->Rectangle(Rect{0, 0, 20, 20});
    c.dc->EndPath();
    const Region r = c.dc->PathToRegion();
    EXPECT_TRUE(r.Contains(Point{5, 5}));
    EXPECT_FALSE(r.Contains(Point{25, 5}));
    // Nothing is drawn while a path is open.
    const QImage before = c.image.copy();
    c.dc->BeginPath();
    c.dc->MoveTo(0, 60);
    c.dc->LineTo(60, 60);
    EXPECT_EQ(c.image, before);
    c.dc->EndPath();
    c.dc->SelectPen(Pen::Geometric(PenStyle::Solid, 3, kBlack, LineCap::Flat, LineJoin::Miter));
    c.dc->StrokePath();
    EXPECT_EQ(c.At(30, 59), kBlack);
    EXPECT_EQ(c.At(30, 60), kBlack);
}

// ----------------------------------------------------------------------- text

TEST(DcText, FontsByLogicalHeightAndPointSize)
{
    RecordingTarget rec;
    DeviceInfo printer = DeviceInfo::Display({4960, 7016}, 600);
    printer.technology = Technology::RasterPrinter;
    DC dc(rec, printer);
    const Font f = dc.PointFont(100);  // 10 points at 600 dpi
    EXPECT_EQ(f.height, -83);
    dc.SelectFont(f);
    const TextMetrics tm = dc.GetTextMetrics();
    EXPECT_GE(tm.height, 83);
    EXPECT_LE(tm.height, 100);
    EXPECT_EQ(tm.height, tm.ascent + tm.descent);

    // A cell height asks for ascent + descent.
    Font cell;
    cell.height = 40;
    dc.SelectFont(cell);
    EXPECT_NEAR(dc.GetTextMetrics().height, 40, 1);

    // Twice the mapping scale, half the logical extent.
    dc.SelectFont(f);
    const Size wide = dc.GetTextExtent("Profile 123");
    dc.SetMapMode(MapMode::Anisotropic);
    dc.SetWindowExt(2, 2);
    dc.SetViewportExt(1, 1);
    Font twice = f;
    twice.height = 2 * f.height;
    dc.SelectFont(twice);
    const Size half = dc.GetTextExtent("Profile 123");
    EXPECT_NEAR(half.cx, 2 * wide.cx, 2);
    EXPECT_GT(wide.cx, 300);
}

TEST(DcText, AlignmentPlacesTheInk)
{
    Canvas c(200, 100);
    Font f;
    f.height = -30;
    c.dc->SelectFont(f);
    c.dc->SetBkMode(BkMode::Transparent);
    c.dc->SetTextAlign(TextAlign::Center | TextAlign::Baseline);
    c.dc->TextOut(100, 60, "HHH");
    QRect ink = c.InkBox();
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_EQ(ink.bottom(), 59);

    Canvas d(200, 100);
    d.dc->SelectFont(f);
    d.dc->SetBkMode(BkMode::Transparent);
    d.dc->SetTextAlign(TextAlign::Right | TextAlign::Top);
    d.dc->TextOut(150, 20, "HHH");
    ink = d.InkBox();
    EXPECT_LE(ink.right(), 150);
    EXPECT_GE(ink.right(), 140);
    EXPECT_GE(ink.top(), 20);
    EXPECT_LE(ink.top(), 30);
}

TEST(DcText, OpaqueBackgroundAndDrawTextCentring)
{
    Canvas c(200, 100);
    Font f;
    f.height = -20;
    c.dc->SelectFont(f);
    c.dc->SetBkMode(BkMode::Opaque);
    c.dc->SetBkColor(kRed);
    c.dc->TextOut(10, 10, "HH");
    const Size ext = c.dc->GetTextExtent("HH");
    EXPECT_EQ(c.At(10, 10), kRed);
    EXPECT_EQ(c.At(10 + ext.cx - 1, 10 + ext.cy - 1), kRed);
    EXPECT_EQ(c.At(10 + ext.cx + 1, 10), kWhite);

    Canvas d(200, 100);
    d.dc->SelectFont(f);
    d.dc->SetBkMode(BkMode::Transparent);
    Rect r{0, 50, 200, 100};
    const int h = d.dc->DrawText("HH", r, DT::Center | DT::VCenter | DT::SingleLine);
    EXPECT_EQ(h, ext.cy);
    const QRect ink = d.InkBox();
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_NEAR(ink.center().y(), 75, 5);

    Rect calc{0, 0, 0, 0};
    d.dc->DrawText("HH\nH", calc, DT::CalcRect);
    EXPECT_NEAR(calc.width(), ext.cx, 1);
    EXPECT_EQ(calc.height(), 2 * ext.cy);
}

TEST(DcText, EscapementRotatesText)
{
    Canvas c(100, 200);
    Font f;
    f.height = -20;
    f.escapement = 900;  // upwards
    c.dc->SelectFont(f);
    c.dc->SetBkMode(BkMode::Transparent);
    c.dc->TextOut(50, 150, "HHHHH");
    const QRect ink = c.InkBox();
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_LE(ink.bottom(), 150);
}

// ------------------------------------------------------------- double buffer

TEST(BufferDc, DrawsOffScreenThenCopiesTheClipBox)
{
    Canvas c;
    c.dc->IntersectClipRect(Rect{10, 10, 50, 40});
    {
        BufferDC buffer(*c.dc);
        ASSERT_TRUE(buffer.IsBuffered());
        DC& dc = buffer.dc();
        EXPECT_EQ(dc.GetWindowOrg(), (Point{10, 10}));
        dc.FillSolidRect(Rect{0, 0, 64, 64}, kRed);
        dc.FillSolidRect(Rect{20, 20, 30, 30}, kBlack);
        EXPECT_EQ(c.At(25, 25), kWhite);  // nothing on the target yet
    }
    EXPECT_EQ(c.At(25, 25), kBlack);
    EXPECT_EQ(c.At(12, 12), kRed);
    EXPECT_EQ(c.At(5, 5), kWhite);
    EXPECT_EQ(c.InkBox(), QRect(10, 10, 40, 30));
}

TEST(BufferDc, PrinterDrawsStraightIntoTheTarget)
{
    RecordingTarget rec;
    DeviceInfo printer = DeviceInfo::Display({1000, 1000}, 300);
    printer.technology = Technology::RasterPrinter;
    DC dc(rec, printer);
    BufferDC buffer(dc);
    EXPECT_FALSE(buffer.IsBuffered());
    EXPECT_EQ(&buffer.dc(), &dc);
}

TEST(DcPen, StyledCosmeticGapsFollowTheBackgroundMode)
{
    for (BkMode mode : {BkMode::Opaque, BkMode::Transparent}) {
        Canvas c;
        c.dc->FillSolidRect(Rect{0, 0, 64, 64}, kRed);
        c.dc->SetBkMode(mode);
        c.dc->SetBkColor(rgb(0, 255, 0));
        c.dc->SelectPen(Pen(PenStyle::Dot, 1, kBlack));
        c.dc->MoveTo(0, 10);
        c.dc->LineTo(60, 10);
        int black = 0, green = 0, red = 0;
        for (int x = 0; x < 60; ++x) {
            const Colour v = c.At(x, 10);
            black += v == kBlack;
            green += v == rgb(0, 255, 0);
            red += v == kRed;
        }
        EXPECT_GE(black, 20) << int(mode);
        EXPECT_LE(black, 40) << int(mode);
        EXPECT_EQ(black + green + red, 60);
        EXPECT_EQ(mode == BkMode::Opaque ? red : green, 0) << int(mode);
    }
}

TEST(DcText, DrawTextBreaksWordsAndEllipsises)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({400, 400}));
    Font f;
    f.height = -16;
    dc.SelectFont(f);
    const int w = dc.GetTextExtent("Temperature").cx;
    Rect r{0, 0, w + 4, 200};
    const int h = dc.DrawText("Temperature above limit", r, DT::WordBreak);
    const int line = dc.GetTextMetrics().height;
    ASSERT_GE(rec.Calls().size(), 2u);
    EXPECT_EQ(rec.Calls()[0].text, QString("Temperature"));
    EXPECT_EQ(rec.Calls()[1].points[0].y(), line);
    EXPECT_EQ(h, int(rec.Calls().size()) * line);

    rec.Clear();
    Rect narrow{0, 0, w, 20};
    dc.DrawText("Temperature above limit", narrow, DT::SingleLine | DT::EndEllipsis | DT::NoPrefix);
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_TRUE(rec.Calls()[0].text.endsWith(QChar(0x2026)));
    EXPECT_LE(dc.GetTextExtent(rec.Calls()[0].text).cx, w);

    rec.Clear();
    Rect any{0, 0, 300, 20};
    dc.DrawText("&Save && close", any, DT::SingleLine);
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].text, QString("Save & close"));
}

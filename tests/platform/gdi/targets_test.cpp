// One drawing through the device context into every kind of target: an
// image, a PDF, an SVG file, a scaled preview and the recorder.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QSvgGenerator>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "tests/support/tempdir.h"

using namespace qrv;
using namespace qrv::gdi;

namespace {

constexpr Colour kBlue = rgb(0, 0, 255);
constexpr Colour kRed = rgb(255, 0, 0);

// A small graph-like figure in a 200 x 150 logical area.
void drawFigure(DC& dc)
{
    dc.FillSolidRect(Rect{20, 20, 120, 80}, kBlue);
    dc.SelectPen(Pen::Geometric(PenStyle::Solid, 3, kRed, LineCap::Flat, LineJoin::Miter));
    dc.MoveTo(10, 140);
    dc.LineTo(190, 100);
    dc.SelectPen(Pen(PenStyle::Solid, 1, 0));
    dc.SelectBrush(Brush::Hatched(HatchStyle::DiagCross, rgb(0, 128, 0)));
    const Point tri[] = {{140, 20}, {190, 20}, {165, 70}};
    dc.Polygon(tri, 3);
    Font f;
    f.height = -14;
    dc.SelectFont(f);
    dc.SetBkMode(BkMode::Transparent);
    dc.TextOut(20, 90, "Zone 1");
}

QByteArray readAll(const std::filesystem::path& p)
{
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isBlue(QRgb v) { return qBlue(v) > 200 && qRed(v) < 60 && qGreen(v) < 60; }

}  // namespace

TEST(GdiTargets, RecordingShowsTheCallsOfASmallFigure)
{
    RecordingTarget rec;
    DC dc(rec, DeviceInfo::Display({200, 100}));
    dc.SetViewportOrg(10, 20);
    dc.SelectPen(Pen(PenStyle::Dash, 1, kRed));
    dc.Rectangle(Rect{0, 0, 50, 30});
    dc.MoveTo(0, 0);
    dc.LineTo(50, 30);
    dc.TextOut(5, 40, "Oven");
    dc.IntersectClipRect(Rect{0, 0, 100, 50});
    const Point pts[] = {{0, 0}, {10, 5}, {20, 0}};
    dc.Polyline(pts, 3);
    dc.BeginPath();
    dc.MoveTo(1, 1);
    dc.LineTo(9, 1);
    dc.EndPath();
    dc.StrokePath();

    const std::vector<std::string> want = {
        "Rectangle 10,20 60,50",
        "LineTo 10,20 60,50",
        "TextOut 15,60 \"Oven\"",
        "Clip 10,20 110,70",
        "Polyline 10,20 20,25 30,20",
        "StrokePath 11,21 19,21",
    };
    EXPECT_EQ(rec.Briefs(), want);
    EXPECT_EQ(rec.Calls()[0].pen.style, PenStyle::Dash);
    EXPECT_EQ(rec.Calls()[0].pen.colour, kRed);
    EXPECT_TRUE(rec.Calls()[0].fill);
    // No pixels behind a recorder.
    EXPECT_EQ(dc.GetPixel(1, 1), kInvalidColour);
}

TEST(GdiTargets, SameFigureReachesImagePdfAndSvg)
{
    TempDir dir;

    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterTarget t(&image);
        DC dc(t, DeviceInfo::Image(image, 96));
        drawFigure(dc);
    }
    EXPECT_TRUE(isBlue(image.pixel(70, 50)));
    EXPECT_EQ(image.pixel(70, 85), qRgb(255, 255, 255));
    EXPECT_NE(image.pixel(100, 118), qRgb(255, 255, 255));  // on the red line

    const auto svgPath = dir / "figure.svg";
    {
        QSvgGenerator gen;
        gen.setFileName(QString::fromStdString(svgPath.string()));
        gen.setSize(QSize(200, 150));
        gen.setViewBox(QRect(0, 0, 200, 150));
        gen.setResolution(96);
        PainterTarget t(&gen);
        DC dc(t, DeviceInfo::Picture({200, 150}, 96));
        EXPECT_TRUE(dc.IsMetafile());
        drawFigure(dc);
    }
    const QByteArray svg = readAll(svgPath);
    EXPECT_TRUE(svg.contains("<svg"));
    EXPECT_TRUE(svg.contains("Zone 1"));
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage back(200, 150, QImage::Format_RGB32);
    back.fill(Qt::white);
    {
        QPainter p(&back);
        renderer.render(&p);
    }
    EXPECT_TRUE(isBlue(back.pixel(70, 50)));
    EXPECT_EQ(back.pixel(70, 85), qRgb(255, 255, 255));

    const auto pdfPath = dir / "figure.pdf";
    {
        QPdfWriter writer(QString::fromStdString(pdfPath.string()));
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        const DeviceInfo dev = DeviceInfo::Paged(writer);
        EXPECT_TRUE(dev.IsPrinting());
        EXPECT_EQ(dev.Caps(Cap::LogPixelsX), 300);
        EXPECT_EQ(dev.Caps(Cap::PhysicalWidth), 2480);
        EXPECT_EQ(dev.Caps(Cap::PhysicalOffsetX), 118);
        EXPECT_EQ(dev.Caps(Cap::HorzRes), 2480 - 2 * 118);
        EXPECT_EQ(dev.Caps(Cap::RasterOps), 0);
        PainterTarget t(&writer);
        DC dc(t, dev);
        drawFigure(dc);
    }
    const QByteArray pdf = readAll(pdfPath);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("Liberation"));  // the text's font went in with it
}

TEST(GdiTargets, PrinterMeasurementsDrawnIntoAScaledPreview)
{
    DeviceInfo printer = DeviceInfo::Display({4960, 7016}, 600);
    printer.technology = Technology::RasterPrinter;
    printer.rasterOps = false;

    QImage preview(496, 702, QImage::Format_RGB32);
    preview.fill(Qt::white);
    PainterTarget t(&preview, QTransform::fromScale(0.1, 0.1));
    DC dc(t, printer);
    EXPECT_EQ(t.PixelImage(), nullptr);  // device pixels are not image pixels
    dc.FillSolidRect(Rect{600, 600, 1200, 1200}, kBlue);
    EXPECT_TRUE(isBlue(preview.pixel(90, 90)));
    EXPECT_EQ(preview.pixel(59, 90), qRgb(255, 255, 255));
    EXPECT_EQ(preview.pixel(120, 90), qRgb(255, 255, 255));
    // Pixels are read through the scale.
    EXPECT_EQ(dc.GetPixel(900, 900), kBlue);

    // Text is measured in printer units whatever the target.
    RecordingTarget rec;
    DC measure(rec, printer);
    dc.SelectFont(dc.PointFont(120));
    measure.SelectFont(measure.PointFont(120));
    EXPECT_EQ(dc.GetTextExtent("Cure index"), measure.GetTextExtent("Cure index"));
    EXPECT_GT(dc.GetTextExtent("Cure index").cx, 400);
}

TEST(GdiTargets, PictureRecordsAndReplays)
{
    QPicture picture;
    {
        PainterTarget t(&picture);
        DC dc(t, DeviceInfo::Picture({200, 150}, 96));
        dc.ExcludeClipRect(Rect{0, 0, 10, 10});
        EXPECT_EQ(dc.GetClipBox(), (Rect{0, 0, 200, 150}));
        drawFigure(dc);
    }
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        picture.play(&p);
    }
    EXPECT_TRUE(isBlue(image.pixel(70, 50)));
    EXPECT_EQ(image.pixel(70, 85), qRgb(255, 255, 255));
}

/*
 * Checks the plot area's conversions between time, value or distance and pixels, and the defaults,
 * key and line width of an annotation. Conversions need both a range and a rectangle for an axis,
 * so the tests set these before reading results. Degenerate input, such as an empty range, an
 * empty rectangle or a line speed of zero or less, must still give finite results.
 */
#include "graph/records/annotation.h"
#include "graph/records/plotarea.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlotArea, MapsValuesBothWays)
{
    CGraphPlotArea area;
    area.SetLineSpeed(3600.0);  // one distance unit per second
    // Arguments run start time, top value, end time, bottom value, axis. With the rectangle below,
    // 1000 s span 1000 pixels and 200 units span 200, so one pixel is one second or one unit.
    area.SetRange(0.0f, 200.0f, 1000.0f, 0.0f, 1);
    EXPECT_EQ(area.GetPixelRect(1), (qrv::Rect{0, 0, 0, 0})) << "nothing mapped before a rectangle";
    area.SetRect({100, 50, 1100, 250}, 1);
    EXPECT_TRUE(area.IsMapped());
    EXPECT_EQ(area.GetPixelRect(1), (qrv::Rect{100, 50, 1100, 250}));
    EXPECT_EQ(area.XValueToPixel(500.0f), 600);
    EXPECT_EQ(area.YValueToPixel(100.0f, 1), 150);
    EXPECT_DOUBLE_EQ(area.PixelToXValue(600), 500.0);
    EXPECT_DOUBLE_EQ(area.PixelToYValue(150, 1), 100.0);
    // 250 units at one per second take 250 s, and the left edge adds 100.
    EXPECT_EQ(area.DistanceToPixel(250.0), 350);
    EXPECT_DOUBLE_EQ(area.PixelToDistance(350), 250.0);
    EXPECT_TRUE(area.PtInPlot({100, 50}, 1));
    // The right and bottom edges still count as inside.
    EXPECT_TRUE(area.PtInPlot({1100, 250}, 1));
    EXPECT_FALSE(area.PtInPlot({1101, 250}, 1));

    float xs, top, xe, bottom;
    area.GetValueRect(xs, top, xe, bottom, 1);
    EXPECT_FLOAT_EQ(xs, 0.0f);
    EXPECT_FLOAT_EQ(top, 200.0f);
    EXPECT_FLOAT_EQ(xe, 1000.0f);
    EXPECT_FLOAT_EQ(bottom, 0.0f);
}

TEST(PlotArea, RoundingTruncatesTowardZeroAfterAddingHalf)
{
    CGraphAxisMap map;
    map.SetMapping({0, 0, 100, 100}, 0.0f, 100.0f, 100.0f, 0.0f, 0.0, 1);
    EXPECT_EQ(map.XToPixel(2.5f), 3);    // 3.0
    EXPECT_EQ(map.XToPixel(2.4f), 2);    // 2.9
    EXPECT_EQ(map.XToPixel(-2.5f), -2);  // -2.0
    EXPECT_EQ(map.XToPixel(-0.7f), 0);   // -0.2 truncates toward zero, not down
    // The offset from the bottom is what gets rounded: 0.4 + 0.5 truncates to 0, while 0.5 + 0.5
    // gives 1 and so 100 - 1 = 99. Rounding the final position 99.5 would give 100 instead.
    EXPECT_EQ(map.YToPixel(0.4f, 1), 100);
    EXPECT_EQ(map.YToPixel(0.5f, 1), 99);
}

TEST(PlotArea, EmptyRangesAndOtherAxes)
{
    CGraphPlotArea area;
    area.SetRange(10.0f, 5.0f, 10.0f, 5.0f, 3);
    area.SetRect({0, 0, 400, 300}, 3);
    EXPECT_EQ(area.XValueToPixel(11.0f), 1) << "an empty x range gives one pixel per second";
    // The empty value range also falls back to one pixel per unit: 6 is one above the bottom value
    // 5, hence 300 - 1.
    EXPECT_EQ(area.YValueToPixel(6.0f, 3), 299);
    // Mapping axis 3 leaves axis 1 unmapped.
    EXPECT_EQ(area.GetPixelRect(1).top, 0);
    EXPECT_EQ(area.GetPixelRect(1).bottom, 0);
    // Without a line speed every column is distance 0 and distances do not divide by zero.
    EXPECT_DOUBLE_EQ(area.PixelToDistance(200), 0.0);
    EXPECT_EQ(area.DistanceToPixel(5.0), 0);
    // Out-of-range axes are ignored rather than read past the arrays.
    area.SetRange(0, 1, 2, 3, 11);
    EXPECT_FALSE(area.PtInPlot({0, 0}, -1));
}

TEST(PlotArea, EmptyRectangleAndNegativeLineSpeedMapToNothing)
{
    CGraphPlotArea area;
    area.SetLineSpeed(-5000);
    area.SetRange(0.0f, 250.0f, 600.0f, 0.0f, 1);
    area.SetRect({50, 40, 50, 40}, 1);  // a view too small to hold a plot
    EXPECT_FALSE(area.HasArea());
    // No infinite or undefined values reach a readout.
    for (int pixel : {0, 50, 400}) {
        EXPECT_TRUE(std::isfinite(area.PixelToXValue(pixel))) << pixel;
        EXPECT_TRUE(std::isfinite(area.PixelToYValue(pixel, 1))) << pixel;
        EXPECT_DOUBLE_EQ(area.PixelToDistance(pixel), 0.0) << pixel;
    }
    // With no usable speed, a distance lands on the left edge, here 50.
    EXPECT_EQ(area.DistanceToPixel(1000.0), 50);
    area.SetRect({50, 40, 650, 290}, 1);
    EXPECT_TRUE(area.HasArea());
}

TEST(Annotation, DefaultsKeysAndWidth)
{
    // The key is the first number times 1000 plus the second.
    CGraphAnnotation a(2, 5);
    EXPECT_EQ(a.m_Key, 2005);
    EXPECT_EQ(a.m_Text, "***");
    EXPECT_EQ(a.m_ArrowFlags, 3);
    EXPECT_EQ(a.m_PenWidth, 1);
    EXPECT_EQ(a.m_ArrowSize, 0);
    // 0x18001 keeps 0x8001, which is 32769 - 65536 = -32767 as a signed value.
    a.SetLine(-1, 0x18001, 1, 0xFF, 2);
    EXPECT_EQ(a.m_PenWidth, -32767) << "only the low 16 bits of the width, read back signed";
    CGraphAnnotation b;
    b.Copy(a);
    EXPECT_EQ(b.m_PenWidth, -32767);
    EXPECT_EQ(b.m_Key, 2005);
    b.SetKey(1, 3);
    EXPECT_EQ(b.m_Key, 1003);
    EXPECT_EQ(CGraphAnnotation().m_Kind, 0);
}

}  // namespace

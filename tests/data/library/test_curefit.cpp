// Cure segments fitted from a paint type's cure points: the worked figures,
// the order of points, and pairs that cannot be fitted.
#include "data/cure.h"
#include "data/productdocument.h"
#include "data/readingword.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Point {
    double celsius;
    double minutes;
};

// A paint type with the points in the order given and the cure style.
void fill(CProductDocument& paint, int style, const std::vector<Point>& points)
{
    paint.SetValue(CProductDocument::kCureModel, style);
    paint.SetValue(CProductDocument::kCurePointCount, int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        paint.SetCurePoint(int(i), int32_t(std::lround(points[i].minutes * 6000)),
                           int32_t(qrv::EncodeTemperature(points[i].celsius)));
}

struct FitCase {
    const char* what;
    int style;
    std::vector<Point> points;
    double at;         // evaluated here (°C)
    double expected;   // minutes
};

class CureFitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(CureFitTable, TheCurePassesThroughThePointsAndGivesTheWorkedValue)
{
    const FitCase& c = GetParam();
    CProductDocument paint;
    fill(paint, c.style, c.points);
    std::vector<CCureSegment> segments;
    FitCureSegments(paint, segments);
    ASSERT_EQ(segments.size(), c.points.size());
    const int k = CureSegmentAt(segments, c.at);
    ASSERT_GE(k, 0);
    EXPECT_NEAR(CureSegmentTime(segments[size_t(k)], c.style, c.at), c.expected, 0.0005) << c.what;
    // Every point lies on the curve of the segment it begins (or ends).
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        EXPECT_NEAR(CureSegmentTime(segments[i], c.style, segments[i].m_Temperature), segments[i].m_Time, 1e-6);
        EXPECT_NEAR(CureSegmentTime(segments[i], c.style, segments[i + 1].m_Temperature), segments[i + 1].m_Time, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Worked, CureFitTable,
    ::testing::Values(FitCase{"exponential", 0, {{150, 20}, {200, 10}}, 175, 14.142},
                      FitCase{"linear", 1, {{150, 20}, {200, 10}}, 175, 15.0},
                      FitCase{"exponential, points in falling order", 0, {{200, 10}, {150, 20}}, 175, 14.142},
                      FitCase{"three points, upper segment", 1, {{120, 40}, {150, 20}, {200, 10}}, 160, 18.0},
                      FitCase{"below the first point the first segment goes on", 1, {{150, 20}, {200, 10}}, 100, 30.0},
                      FitCase{"above the last point the last fitted segment goes on", 1, {{150, 20}, {200, 10}},
                              250, 0.0}));

TEST(CureFit, ExponentialCoefficientsOfTheWorkedPair)
{
    CProductDocument paint;
    fill(paint, 0, {{150, 20}, {200, 10}});
    std::vector<CCureSegment> s;
    FitCureSegments(paint, s);
    EXPECT_NEAR(s[0].m_c, std::log(2.0) / -50.0, 1e-9);
    EXPECT_NEAR(s[0].m_B, 160.0, 1e-6);
    EXPECT_EQ(s[1].m_B, 0.0) << "the last segment's coefficients are not used";
}

TEST(CureFit, SortingKeepsEachPointsIndexInThePaintType)
{
    CProductDocument paint;
    fill(paint, 0, {{200, 10}, {120, 40}, {150, 20}});
    std::vector<CCureSegment> s;
    FitCureSegments(paint, s);
    ASSERT_EQ(s.size(), 3u);
    const std::vector<std::pair<double, int>> expected = {{120, 1}, {150, 2}, {200, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(s[i].m_Temperature, expected[i].first);
        EXPECT_EQ(s[i].m_Index, expected[i].second);
    }
}

struct DegenerateCase {
    const char* what;
    int style;
    std::vector<Point> points;
};

class CureFitDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

// Pairs that cannot be fitted give zeros, never infinities or NaN, and the
// curve evaluates to 0 minutes there.
TEST_P(CureFitDegenerate, GivesZeroCoefficients)
{
    const DegenerateCase& c = GetParam();
    CProductDocument paint;
    fill(paint, c.style, c.points);
    std::vector<CCureSegment> s;
    FitCureSegments(paint, s);
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0].m_B, 0.0) << c.what;
    EXPECT_EQ(s[0].m_c, 0.0) << c.what;
    EXPECT_EQ(s[0].m_Slope, 0.0) << c.what;
    EXPECT_EQ(s[0].m_Intercept, 0.0) << c.what;
    EXPECT_EQ(CureSegmentTime(s[0], c.style, 170.0), 0.0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Sets, CureFitDegenerate,
                         ::testing::Values(DegenerateCase{"equal temperatures, exponential", 0, {{150, 20}, {150, 10}}},
                                           DegenerateCase{"equal temperatures, linear", 1, {{150, 20}, {150, 10}}},
                                           DegenerateCase{"a zero time", 0, {{150, 0}, {200, 10}}},
                                           DegenerateCase{"both times zero", 0, {{150, 0}, {200, 0}}},
                                           DegenerateCase{"a new paint type without points", 0, {{0, 0}, {0, 0}}}));

TEST(CureFit, APaintTypeOfOnePointStillGetsTwoSegments)
{
    CProductDocument paint;
    paint.SetValue(CProductDocument::kCurePointCount, 1);
    std::vector<CCureSegment> s;
    FitCureSegments(paint, s);
    EXPECT_EQ(s.size(), 2u) << "the point count reads as at least 2";
}

}  // namespace

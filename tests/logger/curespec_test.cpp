// Cure windows from typed pairs and from paint types of the library.
#include "data/doctypes.h"
#include "data/productdocument.h"
#include "data/readingword.h"
#include "logger/curespec.h"
#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace qrv;
using namespace qrv::logger;

namespace {

// Encodes degrees Celsius into the 32-bit integer form in which the specification and the paint
// document hold temperatures.
int32_t T(double celsius) { return int32_t(EncodeTemperature(celsius)); }
// Times count in hundredths of a second, so one minute is 60 * 100 = 6000.
constexpr int32_t kMinute = 6000;

struct Point {
    double celsius;
    int32_t time;
};

// Reads only the first m_PointCount entries and decodes the temperatures, so the tests can compare
// plain degrees.
std::vector<Point> Points(const CCureSpecification& s)
{
    std::vector<Point> out;
    for (int i = 0; i < s.m_PointCount; ++i)
        out.push_back({DecodeTemperature(s.m_Temperatures[i]), s.m_Times[i]});
    return out;
}

TEST(CureSpecificationTest, MadeFromTypedPairs)
{
    struct Case {
        const char* name;
        int32_t temps[4];
        // A slot with time 0 is unused, whatever its temperature holds. The expected points run in
        // ascending time, not in input order, and the middle point is the mean of both pairs: (180
        // + 150) / 2 = 165 at (10 + 20) / 2 = 15 minutes.
        int32_t times[4];
        std::vector<Point> expected;
    } cases[] = {
        {"two pairs get a middle point",
         {T(150), T(180), 0, 0},
         {20 * kMinute, 10 * kMinute, 0, 0},
         {{180, 10 * kMinute}, {165, 15 * kMinute}, {150, 20 * kMinute}}},
        {"one pair is tripled", {T(160), 0, 0, 0}, {5 * kMinute, 0, 0, 0},
         {{160, 5 * kMinute}, {160, 5 * kMinute}, {160, 5 * kMinute}}},
        {"four pairs lose the third in time order",
         {T(200), T(190), T(180), T(170)},
         {1 * kMinute, 2 * kMinute, 3 * kMinute, 4 * kMinute},
         {{200, 1 * kMinute}, {190, 2 * kMinute}, {170, 4 * kMinute}}},
        {"all times 0", {T(200), T(190), T(180), T(170)}, {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCureSpecification s = MakeCureSpecification(c.temps, c.times);
        const std::vector<Point> got = Points(s);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // size of the first.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].celsius, c.expected[i].celsius, 0.001) << i;
            EXPECT_EQ(got[i].time, c.expected[i].time) << i;
        }
    }
}

TEST(CureSpecificationTest, SameWithinTheSecond)
{
    const int32_t temps[4] = {T(150), T(180), 0, 0};
    const int32_t times[4] = {20 * kMinute, 10 * kMinute, 0, 0};
    CCureSpecification a = MakeCureSpecification(temps, times);
    CCureSpecification b = a;
    // Moves the time inside its second. Here it is 60000 with remainder 0, so it becomes 60050,
    // still second 600. The next step of 100 gives 60150, which is second 601 and no longer the
    // same cure.
    b.m_Times[0] += 50 - (b.m_Times[0] % 100 >= 50 ? 50 : 0);
    EXPECT_TRUE(IsSameCure(a, b));
    b.m_Times[0] += 100;
    EXPECT_FALSE(IsSameCure(a, b));
    EXPECT_TRUE(IsValidCure(a));
}

class CureFromPaintTest : public ::testing::Test {
protected:
    void SetUp() override { registry::Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true); }
    // The registry is one shared instance, so it is configured anew here instead of staying on
    // this test's files.
    void TearDown() override { registry::Registry::instance().configure("ZLM Curaval"); }
    // Refills the one document of the fixture and returns a reference to it, so a result from an
    // earlier call changes with the next one.
    CProductDocument& Paint(const std::vector<Point>& points, double low, double high)
    {
        paint.InitNew(kDocProduct, "Primer", 0, 0, 0);
        // Value 3 takes the number of points, 5 and 6 the lower and upper temperature limits.
        // SetCurePoint below takes the time before the temperature, the reverse of Point.
        paint.SetValue(3, int32_t(points.size()));
        paint.SetValue(5, T(low));
        paint.SetValue(6, T(high));
        for (size_t i = 0; i < points.size(); ++i)
            paint.SetCurePoint(int(i), points[i].time, T(points[i].celsius));
        return paint;
    }
    TempDir dir;
    CProductDocument paint;
};

TEST_F(CureFromPaintTest, TwoPointsAreStretchedAlongOneCurve)
{
    CureFit fit;
    const CCureSpecification s =
        CreateCureFromProduct(Paint({{200, 10 * kMinute}, {160, 30 * kMinute}}, 150, 220), &fit);
    ASSERT_EQ(s.m_PointCount, 2);
    const std::vector<Point> got = Points(s);
    EXPECT_NEAR(got[0].celsius, 220, 0.001);
    EXPECT_NEAR(got[1].celsius, 150, 0.001);
    EXPECT_LT(got[0].time, 10 * kMinute);
    EXPECT_GT(got[1].time, 30 * kMinute);
    // Both ends lie on the curve through the paint's own points.
    const double b = std::log(30.0 / 10.0) / (160 - 200);
    // The curve is time = a * exp(b * celsius) in minutes. Here b = -ln(3) / 40 and a = 2430,
    // which gives about 5.77 minutes at 220 and 39.48 at 150 degrees.
    const double a = 10.0 / std::exp(b * 200);
    EXPECT_NEAR(fit.b[0], b, 1e-6);
    // The tolerance of 1 is a hundredth of a second and leaves room for the rounding to whole
    // units.
    EXPECT_NEAR(got[0].time, a * std::exp(b * 220) * kMinute, 1);
    EXPECT_NEAR(got[1].time, a * std::exp(b * 150) * kMinute, 1);
}

// A curve needs two different temperatures: equal ones would make the divisor of b zero, and a
// single point has no slope.
TEST_F(CureFromPaintTest, NoWindowWithoutACurve)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
    } cases[] = {
        {"same temperature", {{180, 10 * kMinute}, {180, 20 * kMinute}}},
        {"one point", {{180, 10 * kMinute}}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateCureFromProduct(Paint(c.points, 150, 220)).m_PointCount, 0);
    }
}

// From 170 to 200 degrees the time grows from 5 to 10 minutes, against the falling curve, so the
// first point is dropped. The other two still stretch to both limits.
TEST_F(CureFromPaintTest, ThreePointsRisingAtTheStartKeepTheLaterTwo)
{
    const CCureSpecification s = CreateCureFromProduct(
        Paint({{170, 5 * kMinute}, {200, 10 * kMinute}, {160, 30 * kMinute}}, 150, 220));
    ASSERT_EQ(s.m_PointCount, 2);
    EXPECT_NEAR(DecodeTemperature(s.m_Temperatures[0]), 220, 0.001);
    EXPECT_NEAR(DecodeTemperature(s.m_Temperatures[1]), 150, 0.001);
}

// At 100 degrees the curve gives 300 * 3^2.5, about 4677 minutes, so the later end is held at
// kMaxCureTime.
TEST_F(CureFromPaintTest, LongTimesAreCut)
{
    const CCureSpecification s =
        CreateCureFromProduct(Paint({{200, 300 * kMinute}, {160, 900 * kMinute}}, 100, 220));
    ASSERT_EQ(s.m_PointCount, 2);
    EXPECT_EQ(s.m_Times[1], kMaxCureTime);
}

}  // namespace

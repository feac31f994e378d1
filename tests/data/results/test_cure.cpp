// Cure index and cure curve: the worked cases of the cure models, a
// two-point paint type against a reference computed here from the model's
// own formula, and the faults of a specification whose cure time cannot be
// computed (no falling or infinite index).
#include "data/cure.h"
#include "data/productdocument.h"
#include "data/profileresults.h"
#include "tests/data/results/resultstest.h"

#include <cmath>

using namespace resultstest;
using namespace qrv::cure;

namespace {

constexpr int32_t kMinutes = 6000;  // hundredths of a second

CureTable table(int32_t model, double lower, double upper, std::vector<std::pair<double, double>> points)
{
    CureTable t;
    t.model = model;
    t.lower = T(lower);
    t.upper = T(upper);
    std::vector<CurePoint> p;
    for (auto [celsius, minutes] : points)
        p.push_back({T(celsius), int32_t(std::lround(minutes * kMinutes))});
    BuildSegments(t, p);
    return t;
}

double percentOf(const CureTable& t, const std::vector<ReadingWord>& r, double intervalMs = 1000)
{
    return SumReadings(t, r.data(), r.size(), intervalMs).percent;
}

// Paint type with its cure points written into the profile's own copy (the
// profile's blocks of tag 8).
void setPaint(CProfileDocument& doc, int32_t model, double lower, double upper,
              std::vector<std::pair<double, double>> points)
{
    ASSERT_NE(doc.GetOwnProductDocument(), nullptr);
    doc.SetLongValue(8, 1, model, CProductDocument::kCureModel);
    doc.SetLongValue(8, 1, int32_t(T(lower)), CProductDocument::kMinTemperature);
    doc.SetLongValue(8, 1, int32_t(T(upper)), CProductDocument::kMaxTemperature);
    doc.SetLongValue(8, 1, int32_t(points.size()), CProductDocument::kCurePointCount);
    for (size_t i = 0; i < points.size(); ++i) {
        doc.SetLongValue(8, 3, int32_t(std::lround(points[i].second * kMinutes)), int(i));
        doc.SetLongValue(8, 4, int32_t(T(points[i].first)), int(i));
    }
}

}  // namespace

TEST(Cure, WorkedCasesOfBothModels)
{
    for (int32_t model : {kExponential, kLinear}) {
        SCOPED_TRACE(model);
        const CureTable t = table(model, 50, 250, {{200, 10}, {180, 20}});
        ASSERT_EQ(t.segments.size(), 2u);
        EXPECT_DOUBLE_EQ(t.segments[0].m_Temperature, 180.0);  // sorted
        EXPECT_EQ(t.segments[0].m_Index, 1);
        EXPECT_NEAR(percentOf(t, std::vector<ReadingWord>(1200, T(180))), 100.0, 1e-9);
        EXPECT_NEAR(percentOf(t, std::vector<ReadingWord>(600, T(200))), 100.0, 1e-9);
    }
}

TEST(Cure, TwoPointPaintTypeAgainstAnIndependentReference)
{
    // Exponential: cure time falls from 30 minutes at 160 to 8 minutes at
    // 200, so t(T) = 30 * (8 / 30) ^ ((T - 160) / 40) for every T (one segment,
    // also extrapolated below 160 and above 200, up to the upper limit 205).
    const CureTable t = table(kExponential, 150, 205, {{160, 30}, {200, 8}});
    std::vector<ReadingWord> r;
    double reference = 0;
    bool capped = false;
    for (int s = 0; s < 900; ++s) {
        const double celsius = 140.0 + s * 0.08;  // 140 .. 211.92
        r.push_back(T(celsius));
        const double used = std::min(qrv::DecodeTemperature(T(celsius)), 205.0);
        if (qrv::DecodeTemperature(T(celsius)) < 150.0)
            continue;
        capped |= qrv::DecodeTemperature(T(celsius)) > 205.0;
        const double minutes = 30.0 * std::pow(8.0 / 30.0, (used - 160.0) / 40.0);
        reference += 2000.0 / (minutes * 60000.0) * 100.0;  // 2 s samples
    }
    const CureSum sum = SumReadings(t, r.data(), r.size(), 2000);
    EXPECT_TRUE(sum.counted);
    EXPECT_EQ(sum.capped, capped);
    EXPECT_TRUE(capped);
    EXPECT_EQ(sum.faults, 0);
    EXPECT_NEAR(sum.percent, reference, reference * 1e-9);

    // Linear: t(T) = 30 + (T - 160) * (8 - 30) / 40, never 0 below the upper limit.
    const CureTable l = table(kLinear, 150, 205, {{160, 30}, {200, 8}});
    double linear = 0;
    for (ReadingWord w : r) {
        const double c = qrv::DecodeTemperature(w);
        if (c < 150.0)
            continue;
        const double used = std::min(c, 205.0);
        linear += 2000.0 / ((30.0 + (used - 160.0) * (8.0 - 30.0) / 40.0) * 60000.0) * 100.0;
    }
    EXPECT_NEAR(SumReadings(l, r.data(), r.size(), 2000).percent, linear, linear * 1e-9);
}

// The sums take each magnitude's contribution from a table filled a run of
// magnitudes at a time: over a paint type of several points (segment
// boundaries inside the runs), faulty stretches, readings in every order and
// other words, they must agree with Contribute reading by reading.
TEST(Cure, SumsAgreeWithContributionsReadingByReading)
{
    const struct {
        int32_t model;
        std::vector<std::pair<double, double>> points;
    } cases[] = {{kExponential, {{140, 60}, {160, 30}, {180, 18}, {200, 8}, {230, 2}}},
                 {kLinear, {{140, 60}, {160, 30}, {200, 8}}},      // time 0 at 229.1: faulty above
                 {kExponential, {{150, 40}, {170, 0}, {190, 9}}}};  // one faulty segment
    uint32_t state = 99;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (const auto& c : cases) {
        const CureTable t = table(c.model, 120, 250, c.points);
        std::vector<ReadingWord> r;
        for (int i = 0; i < 6000; ++i) {
            const uint32_t pick = next() % 16;
            // Sweeps up and down over the whole range, jumps, and other words.
            const double celsius = pick < 10 ? 110 + (i % 1500) * 0.1 : pick < 14 ? 110 + (next() % 150000) * 0.001 : 0;
            r.push_back(pick == 14 ? qrv::kReadingSensorFault : pick == 15 ? qrv::EncodeHumidity(50) : T(celsius));
        }
        // Then long stretches of temperatures that all count, capped in some.
        for (int i = 0; i < 5000; ++i)
            r.push_back(T((i < 2500 ? 121 + 0.05 * i : 252) + (next() % 100) * 0.001));
        // In pieces through one cache, as the engine sums ranges of probes.
        ContributionCache cache(t, 400);
        for (size_t from = 0; from < r.size(); from += 1700) {
            const size_t n = std::min<size_t>(1700, r.size() - from);
            double expected = 0;
            int faults = 0;
            bool capped = false, counted = false;
            for (size_t i = from; i < from + n; ++i) {
                const Contribution k = Contribute(t, r[i], 400);
                counted |= k.counts;
                capped |= k.capped;
                faults += k.fault;
                expected += k.value;
            }
            SCOPED_TRACE(from);
            const CureSum part = SumReadings(cache, r.data() + from, n);
            EXPECT_NEAR(part.percent, expected * 100, expected * 100 * 1e-12);
            EXPECT_EQ(part.faults, faults);
            EXPECT_EQ(part.capped, capped);
            EXPECT_EQ(part.counted, counted);
        }
        for (int m = 0; m < 200; ++m) {
            const ReadingWord w = T(115 + m * 0.7);
            const Contribution got = cache.Get(w), want = Contribute(t, w, 400);
            EXPECT_EQ(got.counts, want.counts);
            EXPECT_EQ(got.fault, want.fault);
            EXPECT_NEAR(got.value, want.value, want.value * 1e-13);
        }
    }
}

// The curve after each reading: readings that add nothing (other words,
// below the lower limit, faulty) repeat the entry before them.
TEST(Cure, CumulativeCurveAgainstRunningContributions)
{
    // Linear, faulty from 220 degrees up (the time reaches 0 there).
    const CureTable t = table(kLinear, 150, 250, {{180, 20}, {200, 10}});
    std::vector<ReadingWord> r;
    for (int i = 0; i < 3000; ++i) {
        const int pick = i % 11;
        r.push_back(pick == 3   ? qrv::kReadingSensorFault
                    : pick == 7 ? qrv::EncodeHumidity(40)
                    : i > 2500  ? T(225)  // faulty
                                : T(140 + (i % 700) * 0.1));
    }
    ContributionCache cache(t, 1000);
    std::vector<float> curve(r.size(), -1.0f);
    const CureSum sum = CumulativeCure(cache, r.data(), r.size(), 1.0, curve.data());
    double total = 0;
    int faults = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const Contribution c = Contribute(t, r[i], 1000);
        faults += c.fault;
        if (c.counts && !c.fault && c.value > 0) {
            total += c.value;
            EXPECT_NEAR(curve[i], total * 100, total * 100 * 1e-6) << i;
        } else {
            EXPECT_EQ(curve[i], i ? curve[i - 1] : 0.0f) << i;
        }
    }
    EXPECT_EQ(sum.faults, faults);
    EXPECT_GT(faults, 0);
    EXPECT_TRUE(sum.counted);
    EXPECT_NEAR(sum.percent, total * 100, total * 100 * 1e-12);
}

TEST(Cure, LimitsAndCountingRules)
{
    const CureTable t = table(kExponential, 50, 250, {{200, 10}, {180, 20}});
    // Above the upper limit counts as the upper limit and sets the capped flag.
    const Contribution hot = Contribute(t, T(300), 1000);
    EXPECT_TRUE(hot.counts);
    EXPECT_TRUE(hot.capped);
    EXPECT_DOUBLE_EQ(hot.value, Contribute(t, T(250), 1000).value);
    // Below the lower limit, other kinds and error words do not count.
    EXPECT_FALSE(Contribute(t, T(49.9), 1000).counts);
    EXPECT_FALSE(Contribute(t, qrv::EncodeHumidity(80), 1000).counts);
    EXPECT_FALSE(Contribute(t, qrv::kReadingOverRange, 1000).counts);
    EXPECT_FALSE(Contribute(t, 0, 1000).counts);
    // A model other than 0 and 1 counts readings and adds nothing.
    const CureTable none = table(2, 50, 250, {{200, 10}, {180, 20}});
    const CureSum s = SumReadings(none, std::vector<ReadingWord>(10, T(200)).data(), 10, 1000);
    EXPECT_TRUE(s.counted);
    EXPECT_EQ(s.percent, 0.0);
}

TEST(Cure, FaultsNeverMakeTheIndexFallOrRunAway)
{
    // Linear through (180, 20 min) and (200, 10 min): the time reaches 0 at
    // 220 degrees and is negative above it.
    const CureTable t = table(kLinear, 50, 250, {{180, 20}, {200, 10}});
    EXPECT_TRUE(Contribute(t, T(220), 1000).fault);
    EXPECT_TRUE(Contribute(t, T(230), 1000).fault);
    EXPECT_FALSE(Contribute(t, T(210), 1000).fault);
    std::vector<ReadingWord> r(600, T(200));
    r.insert(r.end(), 100, T(230));
    const CureSum s = SumReadings(t, r.data(), r.size(), 1000);
    EXPECT_EQ(s.faults, 100);
    EXPECT_NEAR(s.percent, 100.0, 1e-9);  // the faulty readings added nothing
    EXPECT_TRUE(std::isfinite(s.percent));

    // Two points at the same temperature: no finite coefficients in either
    // model; a zero cure time: none in the exponential model.
    const struct {
        std::vector<std::pair<double, double>> points;
        int32_t model;
    } bad[] = {{{{200, 10}, {200, 20}}, kExponential},
               {{{200, 10}, {200, 20}}, kLinear},
               {{{180, 0}, {200, 10}}, kExponential}};
    for (const auto& b : bad) {
        const CureTable t2 = table(b.model, 50, 250, b.points);
        EXPECT_TRUE(t2.segments[0].m_bFault);
        EXPECT_EQ(t2.segments[0].m_B, 0.0);
        EXPECT_EQ(t2.segments[0].m_c, 0.0);
        EXPECT_EQ(t2.segments[0].m_Slope, 0.0);
        EXPECT_EQ(t2.segments[0].m_Intercept, 0.0);
        const Contribution c = Contribute(t2, T(190), 1000);
        EXPECT_TRUE(c.counts);
        EXPECT_TRUE(c.fault);
        EXPECT_EQ(c.value, 0.0);
    }
    // Linear with a zero time is a finite line whose time is 0 at that point.
    const CureTable zero = table(kLinear, 50, 250, {{180, 0}, {200, 10}});
    EXPECT_FALSE(zero.segments[0].m_bFault);
    EXPECT_TRUE(Contribute(zero, T(180), 1000).fault);
    EXPECT_FALSE(Contribute(zero, T(190), 1000).fault);
}

TEST(Cure, SegmentLookUp)
{
    const CureTable t = table(kExponential, 0, 400, {{200, 10}, {150, 40}, {250, 5}});
    EXPECT_EQ(FindSegment(t, qrv::ReadingMagnitude(T(100)))->m_Index, 1);  // below the lowest: segment 0
    EXPECT_EQ(FindSegment(t, qrv::ReadingMagnitude(T(199.9)))->m_Index, 1);
    EXPECT_EQ(FindSegment(t, qrv::ReadingMagnitude(T(200)))->m_Index, 0);
    EXPECT_EQ(FindSegment(t, qrv::ReadingMagnitude(T(300)))->m_Index, 0);  // the last point is never looked up
}

class CureProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProfileSpec spec;
        // Probe 0 holds 180 degrees for 1200 s; probe 1 starts below the lower limit.
        spec.probes = {std::vector<ReadingWord>(1201, T(180)),
                       curve(1201, [](int s) { return s < 100 ? 40.0 : 200.0; })};
        build(doc, spec);
        setPaint(doc, kExponential, 50, 250, {{200, 10}, {180, 20}});
    }
    CProfileDocument doc;
};

TEST_F(CureProfile, IndexLeavesOutTheEndRowAndTheCurveCountsEverySample)
{
    CProfileResults r(doc);
    double percent = 0;
    int32_t capped = -1, linear = -1;
    bool fault = true;
    ASSERT_TRUE(r.GetCureIndex(0, 1200, 0, percent, capped, linear, &fault));
    EXPECT_NEAR(percent, 100.0, 1e-9);
    EXPECT_EQ(capped, 0);
    EXPECT_EQ(linear, 0);
    EXPECT_FALSE(fault);
    std::vector<float> curve;
    ASSERT_TRUE(r.GetCureCurve(0, curve, capped));
    ASSERT_EQ(curve.size(), 1201u);
    EXPECT_NEAR(curve[1199], 100.0, 1e-3);
    EXPECT_NEAR(curve[1200], 100.0 + 100.0 / 1200.0, 1e-3);

    ASSERT_TRUE(r.GetCureCurve(1, curve, capped));
    EXPECT_EQ(curve[0], 0.0f);
    EXPECT_EQ(curve[99], 0.0f);
    EXPECT_NEAR(curve[100], 100.0 / 600.0, 1e-4);
    EXPECT_NEAR(curve[699], 100.0, 1e-3);
}

TEST_F(CureProfile, CurveOfReadingsShorterThanTheRunHoldsItsLastEntry)
{
    // Probe 1 keeps only its first 600 readings (a damaged file).
    const std::vector<ReadingWord> words(600, T(200));
    doc.SetStructValue(18, 1, words.data(), int(words.size() * 4));
    CProfileResults r(doc);
    std::vector<float> curve;
    int32_t capped = -1;
    ASSERT_TRUE(r.GetCureCurve(1, curve, capped));
    ASSERT_EQ(curve.size(), 1201u);
    EXPECT_NEAR(curve[599], 100.0, 1e-3);  // 600 s at 200 degrees: 10 minutes
    EXPECT_EQ(curve[600], curve[599]);
    EXPECT_EQ(curve[1200], curve[599]);
    EXPECT_EQ(capped, 0);
    EXPECT_FALSE(r.GetCureCurve(7, curve, capped));  // no such probe
}

TEST_F(CureProfile, LinearFlagAndFaultOfTheIndex)
{
    setPaint(doc, kLinear, 50, 250, {{180, 20}, {200, 10}});
    CProfileResults r(doc);
    double percent = 0;
    int32_t capped = 0, linear = 0;
    ASSERT_TRUE(r.GetCureIndex(0, 1200, 0, percent, capped, linear));
    EXPECT_EQ(linear, 1);
    EXPECT_NEAR(percent, 100.0, 1e-9);
    EXPECT_EQ(r.GetCureTable().segments.size(), 2u);
}

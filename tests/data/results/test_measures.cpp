// The measures on curves whose answers follow in closed form: a ramp, a
// trapezoid (rise, plateau, fall), a step, gaps holding error words, and
// rows at their own times; first on plain arrays, then through a profile
// read on the regular grid (growing) and through its merged table.
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "tests/data/results/plainwalk.h"
#include "tests/data/results/resultstest.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <numeric>

using namespace resultstest;
using namespace qrv::measures;
using qrv::kReadingNoValue;

namespace {

struct Series {
    std::vector<ReadingWord> readings;
    std::vector<int64_t> times;
    RowSeries view() const { return {readings.data(), times.data(), int32_t(readings.size())}; }
};

Series regular(const std::vector<ReadingWord>& readings, int64_t interval = 1000)
{
    Series s{readings, {}};
    for (size_t i = 0; i < readings.size(); ++i)
        s.times.push_back(int64_t(i) * interval);
    return s;
}

double ramp(int s) { return 20.0 + 0.5 * s; }

}  // namespace

TEST(Measures, RampExtremesAverageAndSpread)
{
    const Series s = regular(curve(600, ramp));
    const RowSeries v = s.view();
    EXPECT_EQ(Maximum(v, 0, 599), T(ramp(599)));
    EXPECT_EQ(Minimum(v, 0, 599), T(20.0));
    EXPECT_EQ(MaximumRow(v, 0, 599), 599);
    EXPECT_EQ(MinimumRow(v, 0, 599, v.readings[0]), 0);
    EXPECT_EQ(MaximumRow(v, 100, 200), 200);
    EXPECT_EQ(MinimumRow(v, 100, 200, v.readings[100]), 100);
    // Magnitudes 320000 + 500 s: their mean is 320000 + 500 * 299.5 exactly.
    EXPECT_EQ(Average(v, 0, 599), (1u << 24) | 469750u);
    // Population deviation of 0.5 s over s = 0..599: 0.5 * sqrt((n^2 - 1) / 12).
    EXPECT_NEAR(StandardDeviation(v, 0, 599), 0.5 * std::sqrt((600.0 * 600.0 - 1) / 12.0), 1e-9);
    // An end beyond the rows is clipped; a start after the end finds nothing.
    EXPECT_EQ(Maximum(v, 590, 100000), T(ramp(599)));
    EXPECT_EQ(Maximum(v, 10, 5), 0u);
    EXPECT_EQ(Minimum(v, 10, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Average(v, 10, 5), qrv::kReadingNoValue);
    EXPECT_EQ(MaximumRow(v, 10, 5), -1);
}

TEST(Measures, EqualMaximaReportTheEarlierRow)
{
    const Series s = regular(curve(300, trapezoid));
    EXPECT_EQ(MaximumRow(s.view(), 0, 299), 100);
    EXPECT_EQ(Maximum(s.view(), 0, 299), T(220.0));
    EXPECT_EQ(MinimumRow(s.view(), 50, 299, s.readings[50]), 299);
}

TEST(Measures, RangeWithoutValidReadingsGivesTheSentinels)
{
    const Series s = regular(std::vector<ReadingWord>(20, qrv::kReadingSensorFault));
    const RowSeries v = s.view();
    int64_t t = -1;
    int32_t row = -1;
    double rate = 0;
    int32_t kind = 0;
    EXPECT_EQ(Maximum(v, 0, 19), 0u);
    EXPECT_EQ(Minimum(v, 0, 19), 0xFFFFFFFFu);
    EXPECT_EQ(Average(v, 0, 19), qrv::kReadingNoValue);
    EXPECT_EQ(StandardDeviation(v, 0, 19), 0.0);
    EXPECT_EQ(MaximumRow(v, 0, 19), -1);
    EXPECT_EQ(MinimumRow(v, 0, 19, v.readings[0]), -1);
    EXPECT_FALSE(TimeAbove(v, 0, 19, T(10), true, t));
    EXPECT_EQ(t, 0);
    EXPECT_FALSE(TimeBetween(v, 0, 19, T(10), T(20), t));
    EXPECT_FALSE(RiseThrough(v, 0, 19, T(10), row));
    EXPECT_EQ(row, 0);
    EXPECT_FALSE(RiseThroughBackward(v, 0, 19, T(10), row));
    EXPECT_FALSE(FallBelow(v, 0, 19, T(10), row));
    EXPECT_FALSE(LargestRate(v, 0, 19, 10, true, rate, kind, row));
}

TEST(Measures, TimeAboveCountsHalfIntervalsAroundEachRow)
{
    const Series s = regular(curve(600, ramp));
    const RowSeries v = s.view();
    int64_t t = 0;
    // 170 degrees is reached exactly at sample 300; rows 300..599 qualify, the
    // last row of the profile has no half after it.
    ASSERT_TRUE(TimeAbove(v, 0, 599, T(170.0), true, t));
    EXPECT_EQ(t, 300 * 1000 - 500);
    ASSERT_TRUE(TimeAbove(v, 0, 599, T(170.0), false, t));
    EXPECT_EQ(t, 299 * 1000 - 500);
    // Every reading of the range above: rows times the interval, less half an
    // interval at row 0 and half at the last row of the profile.
    ASSERT_TRUE(TimeAbove(v, 0, 599, T(0.0), true, t));
    EXPECT_EQ(t, 600 * 1000 - 1000);
    ASSERT_TRUE(TimeAbove(v, 10, 19, T(0.0), true, t));
    EXPECT_EQ(t, 10 * 1000);
    // A level of another kind: no reading of that kind, nothing found.
    EXPECT_FALSE(TimeAbove(v, 0, 599, qrv::EncodeHumidity(50), true, t));
}

TEST(Measures, TrapezoidCrossingsAndTimesBetweenLevels)
{
    const Series s = regular(curve(300, trapezoid));
    const RowSeries v = s.view();
    int32_t row = 0;
    ASSERT_TRUE(RiseThrough(v, 0, 299, T(100.0), row));
    EXPECT_EQ(row, 40);
    ASSERT_TRUE(RiseThroughBackward(v, 0, 299, T(100.0), row));
    EXPECT_EQ(row, 260);
    ASSERT_TRUE(FallBelow(v, 40, 300, T(100.0), row));
    EXPECT_EQ(row, 261);
    EXPECT_FALSE(FallBelow(v, 40, 261, T(100.0), row));  // the end row is left out
    // A curve that starts above a level has no rising crossing of it.
    EXPECT_FALSE(RiseThrough(v, 100, 299, T(100.0), row));

    int64_t t = 0;
    // 100 < T <= 150: samples 41..65 rising and 235..259 falling.
    ASSERT_TRUE(TimeBetween(v, 0, 299, T(100.0), T(150.0), t));
    EXPECT_EQ(t, 50 * 1000);
    // At or above 200: 90..99, the plateau 100..199, 200..210.
    ASSERT_TRUE(TimeAbove(v, 0, 299, T(200.0), true, t));
    EXPECT_EQ(t, 121 * 1000);
    ASSERT_TRUE(TimeAbove(v, 0, 299, T(200.0), false, t));
    EXPECT_EQ(t, 119 * 1000);
}

TEST(Measures, RatesOverTheWindow)
{
    const Series s = regular(curve(300, trapezoid));
    const RowSeries v = s.view();
    double rate = 0;
    int32_t kind = 0, row = -1;
    ASSERT_TRUE(LargestRate(v, 0, 299, 10, true, rate, kind, row));
    EXPECT_DOUBLE_EQ(rate, 2.0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(row, 5);  // rows 0..4 have no row i - 5
    ASSERT_TRUE(LargestRate(v, 0, 299, 10, false, rate, kind, row));
    EXPECT_DOUBLE_EQ(rate, -2.0);
    EXPECT_EQ(row, 205);

    // A step of 100 degrees at sample 50 is spread over the window of 10 s.
    const Series step = regular(curve(100, [](int i) { return i < 50 ? 100.0 : 200.0; }));
    ASSERT_TRUE(LargestRate(step.view(), 0, 99, 10, true, rate, kind, row));
    EXPECT_DOUBLE_EQ(rate, 10.0);
    EXPECT_EQ(row, 45);
    ASSERT_TRUE(LargestRate(step.view(), 0, 99, 10, false, rate, kind, row));
    EXPECT_DOUBLE_EQ(rate, 0.0);
    EXPECT_EQ(row, 5);
}

TEST(Measures, GapsOfErrorWordsAreSkipped)
{
    std::vector<ReadingWord> r = curve(600, ramp);
    r[300] = qrv::kReadingOverRange;
    r[599] = 0;  // no value
    r[0] = qrv::kReadingSensorFault;
    const Series s = regular(r);
    const RowSeries v = s.view();
    int64_t t = 0;
    int32_t row = 0;
    ASSERT_TRUE(TimeAbove(v, 0, 599, T(170.0), true, t));
    // Rows 301..598: whole intervals, 598 still has its half toward 599.
    EXPECT_EQ(t, 298 * 1000);
    ASSERT_TRUE(RiseThrough(v, 0, 599, T(170.0), row));
    EXPECT_EQ(row, 301);
    EXPECT_EQ(Maximum(v, 0, 599), T(ramp(598)));
    EXPECT_EQ(Minimum(v, 0, 599), T(ramp(1)));
    // The first row's error word: its low 24 bits start the row search.
    EXPECT_EQ(MaximumRow(v, 0, 599), 598);
    EXPECT_EQ(MinimumRow(v, 0, 599, v.readings[0]), 1);
    uint64_t sum = 0;
    for (int i = 1; i < 599; ++i)
        if (i != 300)
            sum += 320000 + 500 * i;
    EXPECT_EQ(Average(v, 0, 599), (1u << 24) | uint32_t(sum / 597));
    EXPECT_TRUE(StartsWithTemperature(v, 0, 599));
    std::vector<ReadingWord> humid = r;
    humid[1] = qrv::EncodeHumidity(40);
    EXPECT_FALSE(StartsWithTemperature(regular(humid).view(), 0, 599));
}

TEST(Measures, RowsAtTheirOwnTimes)
{
    // Rows 0, 10, 20, 25, 30 and 40 seconds: 300 degrees at 25 s only.
    Series s{{T(150), T(150), T(150), T(300), T(150), T(150)}, {0, 10000, 20000, 25000, 30000, 40000}};
    const RowSeries v = s.view();
    int64_t t = 0;
    ASSERT_TRUE(TimeAbove(v, 0, 5, T(200), true, t));
    EXPECT_EQ(t, 5000);  // half of 5 s before and half of 5 s after
    ASSERT_TRUE(TimeAbove(v, 0, 5, T(100), true, t));
    EXPECT_EQ(t, 40000);
    EXPECT_EQ(MaximumRow(v, 0, 5), 3);
    double rate = 0;
    int32_t kind = 0, row = 0;
    // Window 2: the pair (i + 1, i - 1); rows 2 and 4 lie 10 s apart.
    ASSERT_TRUE(LargestRate(v, 0, 5, 2, true, rate, kind, row));
    EXPECT_DOUBLE_EQ(rate, 150.0 / 15.0);
    EXPECT_EQ(row, 2);
    // Two rows at the same time give no rate instead of an infinite one.
    Series same{{T(100), T(200), T(100)}, {0, 1000, 1000}};
    ASSERT_TRUE(LargestRate(same.view(), 0, 2, 2, true, rate, kind, row));
    EXPECT_TRUE(std::isfinite(rate));
}


// Long random curves (several blocks of the passes) with error words, zeros,
// other kinds and many equal values; every range kind, both forms of the row
// times (given row by row, and on a grid by its step).
TEST(Measures, PassesAgreeWithThePlainWalks)
{
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 240; ++round) {
        const int n = 1 + int(next() % (round % 4 == 0 ? 40u : 1500u));
        std::vector<ReadingWord> r(size_t(n), 0u);
        const uint32_t levels = 4 + next() % 200;
        // Every third curve holds temperatures only (the passes take whole
        // blocks of them at once); the others mix in every other word.
        const bool temperaturesOnly = round % 3 == 1;
        for (auto& w : r) {
            const uint32_t pick = temperaturesOnly ? 3 + (next() % 21 ? 2 : 0) : next() % 24;
            w = pick == 0   ? qrv::kReadingSensorFault
                : pick == 1 ? 0u
                : pick == 2 ? qrv::EncodeHumidity(double(next() % 50))
                : pick == 3 ? (qrv::kReadingKindTemperature9 << 24) | (320000u + next() % levels)
                : pick == 4 ? (1u << 24) | 0xFFFFFFu
                            : T(20.0 + double(next() % levels) * 0.001);
        }
        const Series timed = regular(r, 400);
        RowSeries grid = timed.view();
        grid.times = nullptr;
        grid.step = 400;
        const int32_t first = int32_t(next() % uint32_t(n + 2)) - 1, last = int32_t(next() % uint32_t(n + 2)) - 1;
        const ReadingWord level = T(20.0 + double(next() % levels) * 0.001);
        const ReadingWord upper = T(20.0 + double(next() % levels) * 0.001);
        const ReadingWord start = r[size_t(std::clamp(first, 0, n - 1))];
        for (const RowSeries& v : {timed.view(), grid}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (v.times ? " timed" : " grid"));
            const Summary got = Summarize(v, first, last, start), want = plainwalk::summary(v, first, last, start);
            EXPECT_EQ(got.maximum, want.maximum);
            EXPECT_EQ(got.minimum, want.minimum);
            EXPECT_EQ(got.average, want.average);
            EXPECT_EQ(got.maximumRow, want.maximumRow);
            EXPECT_EQ(got.minimumRow, want.minimumRow);
            EXPECT_EQ(Maximum(v, first, last), want.maximum);
            EXPECT_EQ(MinimumRow(v, first, last, start), want.minimumRow);
            const double sd = plainwalk::deviation(v, first, last);
            EXPECT_NEAR(StandardDeviation(v, first, last), sd, 1e-9 * (1 + sd));
            for (const bool inclusive : {true, false}) {
                int64_t t = -1, expected = -1;
                EXPECT_EQ(TimeAbove(v, first, last, level, inclusive, t),
                          plainwalk::timeAbove(v, first, last, level, inclusive, expected));
                EXPECT_EQ(t, expected);
            }
            int64_t t = -1, expected = -1;
            EXPECT_EQ(TimeBetween(v, first, last, level, upper, t),
                      plainwalk::timeBetween(v, first, last, level, upper, expected));
            EXPECT_EQ(t, expected);
            int32_t row = -1, expectedRow = -1;
            int32_t a = first, b = last;
            const bool inside = plainwalk::in(v, a, b);
            EXPECT_EQ(RiseThrough(v, first, last, level, row), inside && plainwalk::rise(v, a, b, 1, level, expectedRow));
            EXPECT_EQ(row, inside ? expectedRow : 0);
            EXPECT_EQ(RiseThroughBackward(v, first, last, level, row),
                      inside && plainwalk::rise(v, b, a, -1, level, expectedRow));
            EXPECT_EQ(row, inside ? expectedRow : 0);
        }
    }
}

// The largest spread over probes, row by row as the plain walk defines it:
// random columns (ties, error words, other kinds) over several tiles of rows.
TEST(Measures, LargestSpreadAgreesWithThePlainWalk)
{
    uint32_t state = 4242;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 60; ++round) {
        const size_t probes = 1 + next() % 7;
        const int32_t rows = 1 + int32_t(next() % 1800);
        std::vector<std::vector<ReadingWord>> data(probes, std::vector<ReadingWord>(size_t(rows)));
        std::vector<const ReadingWord*> columns;
        for (auto& c : data) {
            for (auto& w : c) {
                const uint32_t pick = next() % 12;
                w = pick == 0 ? qrv::kReadingOverRange : pick == 1 ? qrv::EncodeHumidity(70) : T(double(next() % 40));
            }
            columns.push_back(c.data());
        }
        const int32_t first = int32_t(next() % uint32_t(rows)), last = int32_t(next() % uint32_t(rows));
        int32_t row = -1;
        size_t cold = 0, hot = 0;
        const bool found = plainwalk::largestSpread(columns.data(), probes, first, last, row, cold, hot);
        SCOPED_TRACE(round);
        int32_t gotRow = -1;
        size_t gotCold = 99, gotHot = 99;
        ASSERT_EQ(LargestSpread(columns.data(), probes, first, last, gotRow, gotCold, gotHot), found);
        if (found) {
            EXPECT_EQ(gotRow, row);
            EXPECT_EQ(gotCold, cold);
            EXPECT_EQ(gotHot, hot);
        }
    }
}

// The largest rate looks only at the pairs that can hold it; it must find
// exactly what a plain search over every pair finds, row by row and on a grid.
TEST(Measures, LargestRateAgreesWithAPlainSearch)
{
    uint32_t state = 777;
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 300; ++round) {
        const int n = 2 + int(next() % (round % 5 >= 3 ? 1500u : 120u));
        Series series;
        int64_t t = 0;
        const bool uneven = round % 3 == 0;
        const bool temperaturesOnly = round % 4 == 1;
        for (int i = 0; i < n; ++i) {
            const uint32_t pick = temperaturesOnly ? 3 + (next() % 9 ? 3 : 0) : next() % 20;
            // Mostly temperatures on a few levels (equal differences are common),
            // some humidity, errors and zeros.
            series.readings.push_back(pick == 0   ? qrv::kReadingSensorFault
                                      : pick == 1 ? 0u
                                      : pick == 2 ? qrv::EncodeHumidity(double(next() % 30))
                                      : pick == 3 ? (qrv::kReadingKindTemperature9 << 24) | (300000u + next() % 9000u)
                                      : pick == 4 ? (qrv::kReadingKindGloss << 24) | (next() % 9000u)
                                      : pick == 5 ? (2u << 24) | (next() % 9000u)
                                                  : T(20.0 + double(next() % 12) * 0.25 + (round % 2 ? i * 0.5 : 0)));
            series.times.push_back(t);
            t += uneven ? int64_t(next() % 3) * 500 : 1000;  // uneven rows, some at the same time
        }
        const RowSeries v = series.view();
        const int32_t window = 1 + int32_t(next() % 12);
        const int32_t first = int32_t(next() % uint32_t(n)) - 2, last = int32_t(next() % uint32_t(n + 3));
        for (const bool rise : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "round " << round << (rise ? " rise" : " fall"));
            double rate = -7, expectedRate = -7;
            int32_t kind = -1, row = -1, expectedKind = -1, expectedRow = -1;
            const bool found = LargestRate(v, first, last, window, rise, rate, kind, row);
            ASSERT_EQ(found, plainwalk::largestRate(v, first, last, window, rise, expectedRate, expectedKind, expectedRow));
            if (!uneven) {
                // The same rows on a grid given by its step.
                RowSeries grid = v;
                grid.times = nullptr;
                grid.step = 1000;
                double gridRate = -7;
                int32_t gridKind = -1, gridRow = -1;
                EXPECT_EQ(LargestRate(grid, first, last, window, rise, gridRate, gridKind, gridRow), found);
                if (found) {
                    EXPECT_EQ(gridRate, expectedRate);
                    EXPECT_EQ(gridKind, expectedKind);
                    EXPECT_EQ(gridRow, expectedRow);
                }
            }
            if (uneven) {
                // Rows at their own times, with each pair's inverse time
                // given: most rows are passed over by their rough rates.
                const auto inverse = qrv::measures::InversePairSpans(v, window);
                ASSERT_TRUE(inverse);
                double fastRate = -7;
                int32_t fastKind = -1, fastRow = -1;
                EXPECT_EQ(LargestRate(v, first, last, window, rise, fastRate, fastKind, fastRow, inverse.get()), found);
                if (found) {
                    EXPECT_EQ(fastRate, expectedRate);
                    EXPECT_EQ(fastKind, expectedKind);
                    EXPECT_EQ(fastRow, expectedRow);
                }
            }
            if (!found)
                continue;
            EXPECT_EQ(rate, expectedRate);
            EXPECT_EQ(kind, expectedKind);
            EXPECT_EQ(row, expectedRow);
        }
    }
}

// --- Through a profile --------------------------------------------------------------

class ProfileMeasures : public ::testing::TestWithParam<bool> {};

TEST_P(ProfileMeasures, SameAnswersOnTheGridAndInTheMergedTable)
{
    const bool growing = GetParam();
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(300, trapezoid), curve(300, [](int s) { return trapezoid(s) - 10.0; })};
    spec.capacity = growing ? 400 : 0;
    build(doc, spec);
    CProfileResults r(doc);
    EXPECT_EQ(r.GetRowCount(), 300);
    EXPECT_EQ(r.GetProbeMaximum(0, 300, 0), T(220));
    EXPECT_EQ(r.GetProbeMinimum(0, 300, 1), T(10));
    EXPECT_EQ(r.FindMaximumRow(0, 300, 0), 100);
    EXPECT_EQ(r.FindMinimumRow(0, 300, 0), 0);
    int64_t t = 0;
    ASSERT_TRUE(r.GetTimeAbove(0, 300, 0, T(200), t, true));
    EXPECT_EQ(t, 121000);
    ASSERT_TRUE(r.GetRisingTimeBetween(0, 300, 0, T(100), T(150), t));
    EXPECT_EQ(t, 25000);
    ASSERT_TRUE(r.GetFallingTimeBetween(0, 300, 0, T(100), T(150), t));
    EXPECT_EQ(t, 25000);
    EXPECT_FALSE(r.GetRisingTimeBetween(0, 300, 0, T(150), T(100), t));
    int32_t row = 0;
    ASSERT_TRUE(r.FindRiseThrough(0, 300, 1, T(100), row));
    EXPECT_EQ(row, 45);
    ASSERT_TRUE(r.FindFallBelow(row, 300, 1, T(100), row));
    EXPECT_EQ(row, 256);
    EXPECT_EQ(r.GetStandardDeviation(10, 10, 0), 0.0);
    EXPECT_TRUE(r.StartsWithTemperature(0));
    int cold = -1, hot = -1;
    ASSERT_TRUE(r.GetMaximumSpread(0, 300, true, true, cold, hot, row));
    EXPECT_EQ(cold, 1);
    EXPECT_EQ(hot, 0);
    EXPECT_EQ(row, 0);  // 10 degrees everywhere: the first row holds it
    EXPECT_EQ(r.GetMaximumTemperature(0, 300, 0), T(220));
    EXPECT_EQ(r.GetMinimumTemperature(0, 300, 0), T(10));
}

INSTANTIATE_TEST_SUITE_P(GridAndMerged, ProfileMeasures, ::testing::Values(false, true));

TEST(ProfileMeasuresMerged, AsynchronousRowsTakePartWithTheirTimes)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.interval = 10000;
    spec.ovenStart = 1;
    spec.probes = {std::vector<ReadingWord>(10, T(150)), std::vector<ReadingWord>(10, T(100))};
    build(doc, spec);
    const qrv::AsynchSample at25{25000, T(300)};
    doc.GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(0, 0, 0, 1, &at25));
    CProfileResults r(doc);
    ASSERT_EQ(r.GetRowCount(), 11);
    EXPECT_EQ(r.FindMaximumRow(0, 10, 0), 3);
    // Row times count from the oven start: 25 s - 10 s.
    EXPECT_EQ(r.GetRowTime(3), 15000);
    int64_t t = 0;
    ASSERT_TRUE(r.GetTimeAbove(0, 10, 0, T(200), t, true));
    EXPECT_EQ(t, 5000);
    // Probe 1 has no sample at 25 s: its row there holds no value.
    EXPECT_EQ(r.GetProbeAverage(0, 10, 1), T(100));
    int cold = -1, hot = -1;
    int32_t row = 0;
    ASSERT_TRUE(r.GetMaximumSpread(0, 10, true, true, cold, hot, row));
    EXPECT_EQ(row, 0);  // at 25 s only probe 0 reads: no spread there
}

// A probe's times count over its own rows: its regular samples' and its own
// asynchronous readings'. A row made for another probe's reading holds only
// the no-value fill for this probe and neither counts nor splits its
// intervals: two profiles with the same regular readings, one of them with
// asynchronous readings of other probes, give a probe without asynchronous
// readings the same times (and the same cells).
TEST(ProfileMeasuresMerged, OtherProbesAsynchronousReadingsLeaveAProbesTimesAlone)
{
    struct Case {
        const char* name;
        int32_t interval, ovenStart;
        int64_t every, offset;
        std::vector<uint16_t> asynchronous;  // the probes that read at their own times
    };
    const Case cases[] = {
        {"four probes every 2 s at 0.4 s", 400, 0, 2000, 130, {1, 2, 3, 4}},
        {"every 2 s on the samples' own times", 1000, 3, 2000, 0, {1, 2}},
        {"one probe more often than the samples", 1000, 0, 300, 70, {4}},
        {"rows an hour apart", 3600000, 1, 2500000, 1234, {1, 3}},
    };
    const int32_t samples = 600;
    auto shape = [&](int p) {
        return [p](int s) { return 20.0 + 200.0 * std::sin(3.14159 * s / samples) + 2.0 * (s % 5) + p; };
    };
    std::vector<CResultColumn> columns;
    for (const auto& [kind, lower, upper] : std::vector<std::tuple<int, double, double>>{
             {10, 180, 0}, {17, 180, 0}, {13, 100, 180}, {10, 100, 0}, {14, 0, 0}, {0, 0, 0}, {4, 0, 0}}) {
        CResultColumn c;
        c.SetKind(kind);
        c.SetZoomRange(-2);
        c.SetIncludeAir(true);
        c.SetParameter(0, int32_t(T(lower)));
        c.SetParameter(1, int32_t(T(upper)));
        columns.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSpec spec;
        spec.interval = c.interval;
        spec.ovenStart = c.ovenStart;
        for (int p = 0; p < 5; ++p)
            spec.probes.push_back(curve(samples, shape(p)));
        CProfileDocument plain, merged;
        build(plain, spec);
        build(merged, spec);
        for (CProfileDocument* doc : {&plain, &merged})
            setPaintType(*doc, 0, 50, 250, {{180, 20 * 6000}, {200, 10 * 6000}});
        for (const uint16_t p : c.asynchronous) {
            std::vector<qrv::AsynchSample> async;
            for (int64_t t = c.offset + 17 * p; t < int64_t(samples) * c.interval; t += c.every)
                async.push_back({t, T(shape(p)(int(t / c.interval)) + 0.3)});
            merged.AddAsynchBlock(p, 0, samples - 1, int32_t(async.size()), async.data());
        }
        CProfileResults a(plain), b(merged);
        ASSERT_GT(b.GetRowCount(), a.GetRowCount());
        const std::pair<int32_t, int32_t> ranges[] = {{0, samples}, {0, samples - 1}, {37, 411}, {200, 200}};
        for (const auto& [start, end] : ranges) {
            SCOPED_TRACE(::testing::Message() << "range " << start << ".." << end);
            for (const ReadingWord level : {T(100), T(180), T(230)}) {
                for (const bool inclusive : {true, false}) {
                    int64_t ta = -1, tb = -2;
                    EXPECT_EQ(a.GetTimeAbove(start, end, 0, level, ta, inclusive),
                              b.GetTimeAbove(start, end, 0, level, tb, inclusive));
                    EXPECT_EQ(ta, tb);
                }
                int64_t ta = -1, tb = -2;
                EXPECT_EQ(a.GetTimeBetween(start, end, 0, T(60), level, ta),
                          b.GetTimeBetween(start, end, 0, T(60), level, tb));
                EXPECT_EQ(ta, tb);
            }
            double pa = -1, pb = -2;
            int32_t capped = 0, linear = 0;
            EXPECT_EQ(a.GetCureIndex(start, end, 0, pa, capped, linear),
                      b.GetCureIndex(start, end, 0, pb, capped, linear));
            EXPECT_EQ(pa, pb);
        }
        std::string ta, tb;
        for (const CResultColumn& column : columns) {
            a.FormatColumnValue(column, 0, ta, 0);
            b.FormatColumnValue(column, 0, tb, 0);
            EXPECT_EQ(ta, tb) << "kind " << column.GetKind();
        }
    }
}

// The first measure asked of a new engine: a probe without asynchronous
// readings is read on its regular samples through the table's row map,
// which is known only once the rows are laid out. Another probe's
// asynchronous row before the maximum moves the maximum's row by one.
TEST(ProfileMeasuresMerged, FirstMeasureOfANewEngineReadsTheRowsLaidOut)
{
    ProfileSpec spec;
    spec.probes = {curve(20, [](int s) { return s == 12 ? 250.0 : 100.0 + s; }), curve(20, [](int) { return 90.0; })};
    CProfileDocument doc;
    build(doc, spec);
    const qrv::AsynchSample other{4500, T(95)};
    doc.AddAsynchBlock(1, 0, 19, 1, &other);
    {
        CProfileResults r(doc);
        EXPECT_EQ(r.FindMaximumRow(0, 20, 0), 13);  // sample 12 after the row at 4.5 s
    }
    {
        CProfileResults r(doc);
        EXPECT_EQ(r.GetProbeMaximum(0, 20, 0), T(250));
        int64_t t = 0;
        ASSERT_TRUE(r.GetTimeAbove(0, 20, 0, T(200), t, true));
        EXPECT_EQ(t, 1000);
    }
    {
        CProfileResults r(doc);
        int32_t row = 0;
        ASSERT_TRUE(r.FindRiseThrough(0, 20, 0, T(200), row));
        EXPECT_EQ(row, 13);
    }
}

// The shares of a probe with asynchronous readings of its own, worked by
// hand: regular samples each second, probe 0 reads 300 degrees at 4.5 s,
// probe 1 reads at 2.5 s, 4.8 s and 6.5 s.
TEST(ProfileMeasuresMerged, AProbesOwnAsynchronousReadingSplitsOnlyItsOwnIntervals)
{
    ProfileSpec spec;
    spec.probes = {std::vector<ReadingWord>(10, T(100)), std::vector<ReadingWord>(10, T(100)),
                   std::vector<ReadingWord>(10, T(100))};
    CProfileDocument doc;
    build(doc, spec);
    const qrv::AsynchSample own{4500, T(300)};
    const qrv::AsynchSample other[] = {{2500, T(100)}, {4800, T(100)}, {6500, T(100)}};
    doc.AddAsynchBlock(0, 0, 9, 1, &own);
    doc.AddAsynchBlock(1, 0, 9, 3, other);
    CProfileResults r(doc);
    ASSERT_EQ(r.GetRowCount(), 14);
    int64_t t = 0;
    // Half of 4.0-4.5 s and half of 4.5-5.0 s; the row at 4.8 s is probe 1's.
    ASSERT_TRUE(r.GetTimeAbove(0, 10, 0, T(200), t, true));
    EXPECT_EQ(t, 500);
    // Every own row of each probe reads at least 100: the run's 9 s.
    for (int p = 0; p < 3; ++p) {
        ASSERT_TRUE(r.GetTimeAbove(0, 10, p, T(100), t, true));
        EXPECT_EQ(t, 9000) << p;
    }
    // Between 50 and 150: probe 0 without its 0.5 s around 4.5 s.
    ASSERT_TRUE(r.GetTimeBetween(0, 10, 0, T(50), T(150), t));
    EXPECT_EQ(t, 8500);
}

// The engine reads a probe's rows where the profile keeps them: readings
// replaced since (shorter, so moved elsewhere) are read where they are now,
// never where they were.
TEST(ProfileMeasuresInPlace, ReadingsReplacedWhileTheEngineLivesAreReadAnew)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(400, [](int) { return 100.0; }), curve(400, [](int s) { return 20.0 + s; })};
    build(doc, spec);
    CProfileResults r(doc);
    EXPECT_EQ(r.GetProbeMaximum(0, 399, 0), T(100));
    const std::vector<ReadingWord> hotter(200, T(250));
    doc.SetStructValue(18, 0, hotter.data(), int(hotter.size() * 4));
    // Past the 200 readings left the rows hold 0: no reading.
    EXPECT_EQ(r.GetProbeMaximum(0, 300, 0), T(250));
    EXPECT_EQ(r.GetProbeMinimum(250, 350, 0), 0xFFFFFFFFu);
    EXPECT_EQ(r.GetProbeMaximum(0, 399, 1), T(20.0 + 399));
}

TEST(ProfileMeasuresFlags, SkipFlagsAndSpreadProbes)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(50, [](int) { return 100.0; }), curve(50, [](int) { return 300.0; }),
                   curve(50, [](int) { return 50.0; })};
    build(doc, spec);
    doc.GetProbeDocument()->SetAirProbe(1, true);
    doc.GetProbeDocument()->SetProbeEnabled(2, false);
    CProfileResults r(doc);
    EXPECT_EQ(r.GetMaximumTemperature(0, 50, 0), T(300));
    EXPECT_EQ(r.GetMaximumTemperature(0, 50, CProfileResults::kSkipAir), T(100));
    EXPECT_EQ(r.GetMinimumTemperature(0, 50, 0), T(50));
    EXPECT_EQ(r.GetMinimumTemperature(0, 50, CProfileResults::kSkipDisabled), T(100));
    int cold = -1, hot = -1;
    int32_t row = 0;
    ASSERT_TRUE(r.GetMaximumSpread(0, 50, true, false, cold, hot, row));
    EXPECT_EQ(cold, 0);
    EXPECT_EQ(hot, 1);
    EXPECT_FALSE(r.GetMaximumSpread(0, 50, false, false, cold, hot, row));  // one probe left: no spread
}

TEST(ProfileMeasuresRobustness, DamagedCountsAndRangesGiveTheSentinels)
{
    for (int32_t interval : {0, -1000, 5}) {
        SCOPED_TRACE(interval);
        CProfileDocument doc;
        ProfileSpec spec;
        spec.interval = interval;
        spec.probes = {curve(40, [](int s) { return 100.0 + s; })};
        build(doc, spec);
        CProfileResults r(doc);
        double rate = 0;
        int32_t kind = 0, row = 0;
        int64_t t = -1;
        // No time passes between rows: no rate, and no time is negative.
        EXPECT_FALSE(interval <= 0 && r.FindLargestRise(0, 40, 0, rate, kind, row));
        r.GetTimeAbove(0, 40, 0, T(0), t, true);
        EXPECT_GE(t, 0);
        EXPECT_TRUE(qrv::IsValidReading(r.GetProbeMaximum(0, 40, 0)));
    }
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(40, [](int s) { return 100.0 + s; })};
    build(doc, spec);
    CProfileResults r(doc);
    // Probes and ranges that do not exist.
    EXPECT_EQ(r.GetProbeMaximum(0, 40, 5), 0u);
    EXPECT_EQ(r.GetProbeMinimum(0, 40, -1), 0xFFFFFFFFu);
    EXPECT_EQ(r.FindMaximumRow(1000, 2000, 0), -1);
    EXPECT_EQ(r.GetProbeMaximum(30, 10, 0), 0u);
    int64_t t = 0;
    EXPECT_FALSE(r.GetTimeAbove(50, 60, 0, T(0), t, true));
    double percent = 1;
    int32_t capped = 1, linear = 1;
    EXPECT_FALSE(r.GetCureIndex(0, 40, 7, percent, capped, linear));
    EXPECT_EQ(percent, 0.0);
    CResultColumn column;
    column.SetKind(0);
    column.SetZoomRange(57);  // a zone the profile does not have
    std::string text;
    EXPECT_TRUE(r.FormatColumnValue(column, 0, text, 0));
    // An empty profile.
    CProfileDocument empty;
    build(empty, {});
    CProfileResults e(empty);
    EXPECT_EQ(e.GetRowCount(), 0);
    EXPECT_EQ(e.GetProbeMaximum(0, 10, 0), 0u);
    int a = 0, b = 0;
    int32_t row = 0;
    EXPECT_FALSE(e.GetMaximumSpread(0, 10, true, true, a, b, row));
    std::vector<float> curve;
    EXPECT_FALSE(e.GetCureCurve(0, curve, capped));
}

// Rates of a probe read on its regular samples among the rows of a merged
// table: the pairs coded by their later sample find exactly what the listed
// pairs find, for every window and range; with more gaps than codes the
// coding gives up (and the listed pairs are used).
TEST(Measures, CodedPairsOfRegularRowsAgreeWithTheListedPairs)
{
    std::mt19937 random(31);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // Regular samples with 0 to 3 rows of asynchronous times between
        // them; every fifth round many blocks of pairs, with equal largest
        // differences in several of them.
        const int32_t samples = 2 + int32_t(random() % (round % 5 == 4 ? 4000 : 400));
        std::vector<int32_t> sampleOfRow, rowOfSample;
        for (int32_t a = 0; a < samples; ++a) {
            rowOfSample.push_back(int32_t(sampleOfRow.size()));
            sampleOfRow.push_back(a);
            for (int k = int(random() % (round % 3 == 0 ? 2 : 4)); k > 0; --k)
                sampleOfRow.push_back(-1);
        }
        const int32_t rows = int32_t(sampleOfRow.size());
        std::vector<ReadingWord> readings(static_cast<size_t>(samples));
        for (auto& w : readings) {
            const int pick = int(random() % 16);
            w = pick == 0   ? kReadingNoValue
                : pick == 1 ? qrv::EncodeHumidity(double(random() % 30))
                : pick == 2 ? (qrv::kReadingKindTemperature9 << 24) | (300000u + uint32_t(random() % 900))
                            : T(20.0 + double(random() % 8) * 0.5);
        }
        const int64_t interval = round % 4 == 0 ? 0 : 400;
        for (const int32_t window : {10, 3, 1, 0, -4, 40}) {
            SCOPED_TRACE(::testing::Message() << "window " << window);
            const auto coded = qrv::measures::CodePairsOfRegularRows(sampleOfRow.data(), rowOfSample.data(), rows,
                                                                     samples, window, interval);
            const auto listed = qrv::measures::PairsOfRegularRows(sampleOfRow.data(), rows, window, interval);
            if (!coded.usable) {
                EXPECT_GT(listed.gap.size(), qrv::measures::kMaxCodedGaps);
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                const int32_t first = int32_t(random() % uint32_t(rows + 4)) - 2;
                const int32_t last = k == 0 ? rows - 1 : int32_t(random() % uint32_t(rows + 4)) - 2;
                for (const bool rise : {true, false}) {
                    double rate = -7, expectedRate = -7;
                    int32_t kind = -1, row = -1, expectedKind = -1, expectedRow = -1;
                    const bool found = qrv::measures::LargestRateOfPairs(readings.data(), listed, first, last, rise,
                                                                         expectedRate, expectedKind, expectedRow);
                    ASSERT_EQ(qrv::measures::LargestRateOfCodedPairs(readings.data(), coded, first, last, rise, rate,
                                                                     kind, row),
                              found)
                        << first << ".." << last;
                    if (found) {
                        EXPECT_EQ(rate, expectedRate);
                        EXPECT_EQ(kind, expectedKind);
                        EXPECT_EQ(row, expectedRow);
                    }
                }
            }
        }
    }
}

// The largest difference of all pairs may lie in a pair that no two rows
// make (its earlier row is an asynchronous time's): the largest of the pairs
// taken is then found in the first block that holds it, not in the block of
// the pair left out.
TEST(Measures, CodedPairsPassOverALeftOutPairOfTheLargestDifference)
{
    // An asynchronous row after every fifth sample; a steady rise, so every
    // pair taken has the same difference.
    const int32_t samples = 2000;
    std::vector<int32_t> sampleOfRow, rowOfSample;
    for (int32_t a = 0; a < samples; ++a) {
        rowOfSample.push_back(int32_t(sampleOfRow.size()));
        sampleOfRow.push_back(a);
        if (a % 5 == 4)
            sampleOfRow.push_back(-1);
    }
    const int32_t rows = int32_t(sampleOfRow.size());
    std::vector<ReadingWord> readings(static_cast<size_t>(samples));
    for (int32_t a = 0; a < samples; ++a)
        readings[size_t(a)] = T(20.0 + 0.01 * a);
    const int32_t window = 4;
    const auto coded =
        qrv::measures::CodePairsOfRegularRows(sampleOfRow.data(), rowOfSample.data(), rows, samples, window, 400);
    ASSERT_TRUE(coded.usable);
    // A jump at a sample far into the run whose pair is left out.
    int32_t leftOut = 1500;
    while (coded.code[size_t(leftOut)] != 0)
        ++leftOut;
    readings[size_t(leftOut)] = T(150);
    const auto listed = qrv::measures::PairsOfRegularRows(sampleOfRow.data(), rows, window, 400);
    double rate = 0, expectedRate = 0;
    int32_t kind = 0, row = -1, expectedKind = 0, expectedRow = -1;
    ASSERT_TRUE(qrv::measures::LargestRateOfPairs(readings.data(), listed, 0, rows - 1, true, expectedRate,
                                                  expectedKind, expectedRow));
    ASSERT_TRUE(
        qrv::measures::LargestRateOfCodedPairs(readings.data(), coded, 0, rows - 1, true, rate, kind, row));
    EXPECT_EQ(rate, expectedRate);
    EXPECT_EQ(row, expectedRow);
    EXPECT_LT(row, 1000);
}

// Every measure of the engine on profiles with asynchronous readings against
// the plain walk over the reader's merged table, whose rows hold every
// probe's reading: probes with and without asynchronous readings, times equal
// to regular samples, before the first and after the last, repeated times.
TEST(ProfileMeasuresMerged, EveryMeasureAgreesWithThePlainWalkOverTheTable)
{
    std::mt19937 random(20261217);
    auto word = [&](int base) -> ReadingWord {
        const int pick = int(random() % 20);
        if (pick == 0)
            return kReadingNoValue;
        if (pick == 1)
            return qrv::EncodeHumidity(double(random() % 9000) / 100.0);
        return T(base + double(random() % 4000) / 100.0);
    };
    for (int round = 0; round < 14; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        // Every other round read as a large table would be: each probe with
        // asynchronous readings laid out alone when a measure reads it, its
        // shares of time made by the engine for it alone.
        const bool large = round % 2 == 1;
        const size_t usual = CProfileResults::SetSmallTableLimit(0);
        CProfileResults::SetSmallTableLimit(large ? 0 : usual);
        struct Restore {
            size_t usual;
            ~Restore() { CProfileResults::SetSmallTableLimit(usual); }
        } restore{usual};
        const int probes = 3 + int(random() % 3), samples = 40 + int(random() % 160);
        ProfileSpec spec;
        // The last rounds' rows lie hours apart: shares of time beyond 32-bit
        // sums; in round 10 every regular sample is at time 0 (an interval a
        // file holds as 0), ahead of every asynchronous row.
        spec.interval = round >= 12 ? 9000000 : round == 10 ? 0 : round % 4 == 3 ? 1500 : 1000;
        spec.ovenStart = int32_t(random() % 5);
        for (int p = 0; p < probes; ++p) {
            std::vector<ReadingWord> v(static_cast<size_t>(samples));
            for (auto& w : v)
                w = word(100 + 20 * p);
            spec.probes.push_back(v);
        }
        CProfileDocument doc;
        build(doc, spec);
        // Asynchronous readings for one or two probes, in one or more blocks.
        for (int b = 0, blocks = 1 + int(random() % 4); b < blocks; ++b) {
            std::vector<qrv::AsynchSample> async;
            const int64_t span = int64_t(samples + 3) * spec.interval;
            for (int i = 0, n = 5 + int(random() % 60); i < n; ++i) {
                int64_t t = int64_t(random() % uint64_t(span + 2000)) - 1000;
                if (random() % 4 == 0 && spec.interval > 0)
                    t = t / spec.interval * spec.interval;  // on a regular sample's time
                async.push_back({t, word(150)});
            }
            // Blocks in time order as loggers write them in most rounds,
            // in any order in some.
            if (b % 2 == 0 || round % 3 != 0)
                std::sort(async.begin(), async.end(), [](auto& x, auto& y) { return x.time < y.time; });
            doc.GetAsynchBlocks().push_back(
                qrv::NewAsynchBlockOfData(uint16_t(b % 2), 0, 0, uint16_t(async.size()), async.data()));
        }

        CSampleReader reader(doc);
        reader.PrepareRows();
        const int32_t rows = reader.GetMergedTable()->GetRowCount();
        std::vector<int64_t> times(static_cast<size_t>(rows));
        for (int32_t r = 0; r < rows; ++r)
            times[size_t(r)] = reader.GetRowTime(r);
        std::vector<std::vector<ReadingWord>> table(static_cast<size_t>(probes),
                                                    std::vector<ReadingWord>(static_cast<size_t>(rows)));
        for (int p = 0; p < probes; ++p)
            for (int32_t r = 0; r < rows; ++r)
                table[size_t(p)][size_t(r)] = reader.GetReadingAt(r, p);

        // The table against its definition: a regular sample's row holds the
        // probes' readings there, an asynchronous time's row each probe's
        // reading from the blocks (the linear look-up) or no value.
        const CMergedSampleTable& merged = *reader.GetMergedTable();
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t a = merged.GetSampleOfRow()[r];
            const int64_t at = merged.GetRowTime(r);
            for (int p = 0; p < probes; ++p) {
                ReadingWord expected = kReadingNoValue;
                if (a >= 0) {
                    ASSERT_EQ(at, int64_t(a) * spec.interval);
                    expected = reader.GetProbeReading(p, a);
                } else {
                    for (const auto& block : doc.GetAsynchBlocks())
                        for (size_t i = 0; i < block.SampleCount(); ++i)
                            if (block.m_Probe == p && block.Sample(i).time == at)
                                expected = merged.LookupAsynchReading(p, at);
                }
                ASSERT_EQ(reader.GetReadingAt(r, p), expected) << r << " " << p;
            }
        }

        CProfileResults engine(doc);
        ASSERT_EQ(engine.GetRowCount(), rows);
        for (int32_t r = 0; r < rows; ++r)
            ASSERT_EQ(engine.GetRowTime(r), times[size_t(r)]) << r;
        const std::pair<int32_t, int32_t> ranges[] = {
            {0, samples}, {0, samples - 1}, {3, samples / 2}, {samples / 3, samples / 3}, {samples - 2, samples + 4}};
        const ReadingWord levels[] = {T(125), T(150), T(100)};
        for (int p = 0; p < probes; ++p) {
            SCOPED_TRACE(::testing::Message() << "probe " << p);
            const RowSeries s{table[size_t(p)].data(), times.data(), rows};
            // The probe's own rows: the regular samples' and its own asynchronous readings'.
            std::vector<uint8_t> own(static_cast<size_t>(rows));
            for (int32_t r = 0; r < rows; ++r) {
                own[size_t(r)] = merged.GetSampleOfRow()[r] >= 0;
                for (const auto& block : doc.GetAsynchBlocks())
                    for (size_t i = 0; i < block.SampleCount(); ++i)
                        own[size_t(r)] |= block.m_Probe == p && block.Sample(i).time == merged.GetRowTime(r);
            }
            for (const auto& [start, end] : ranges) {
                SCOPED_TRACE(::testing::Message() << "range " << start << ".." << end);
                const int32_t first = reader.RowOfSample(start), last = reader.RowOfSample(end);
                const Summary expected = plainwalk::summary(s, first, last, engine.GetReader().GetProbeReading(p, start));
                {
                    // A new engine's first question, answered before the table's columns are made.
                    CProfileResults fresh(doc);
                    EXPECT_EQ(fresh.FindMinimumRow(start, end, p), expected.minimumRow);
                    EXPECT_EQ(fresh.FindMaximumRow(start, end, p), expected.maximumRow);
                    EXPECT_EQ(fresh.GetProbeMaximum(start, end, p), expected.maximum);
                    EXPECT_EQ(fresh.GetProbeMinimum(start, end, p), expected.minimum);
                    EXPECT_EQ(fresh.GetProbeAverage(start, end, p), expected.average);
                }
                EXPECT_EQ(engine.GetProbeMaximum(start, end, p), expected.maximum);
                EXPECT_EQ(engine.GetProbeMinimum(start, end, p), expected.minimum);
                EXPECT_EQ(engine.GetProbeAverage(start, end, p), expected.average);
                EXPECT_EQ(engine.FindMaximumRow(start, end, p), expected.maximumRow);
                EXPECT_EQ(engine.FindMinimumRow(start, end, p), expected.minimumRow);
                if (start < end) {
                    EXPECT_NEAR(engine.GetStandardDeviation(start, end, p), plainwalk::deviation(s, first, last), 1e-9);
                }
                double rate = 0, expectedRate = 0;
                int32_t kind = 0, row = 0, expectedKind = 0, expectedRow = 0;
                // The usual window, short and odd ones, none, and one turned round.
                for (const int32_t window : {10, 3, 1, 0, -4}) {
                    for (bool up : {true, false}) {
                        const bool found = up ? engine.FindLargestRise(start, end, p, rate, kind, row, window)
                                              : engine.FindLargestFall(start, end, p, rate, kind, row, window);
                        ASSERT_EQ(found, plainwalk::largestRate(s, first, last, window, up, expectedRate,
                                                                expectedKind, expectedRow))
                            << window;
                        if (found) {
                            EXPECT_EQ(rate, expectedRate) << window;
                            EXPECT_EQ(row, expectedRow) << window;
                            EXPECT_EQ(kind, expectedKind) << window;
                        }
                    }
                }
                for (const ReadingWord level : levels) {
                    int64_t t = 0, expectedTime = 0;
                    for (bool inclusive : {true, false}) {
                        EXPECT_EQ(engine.GetTimeAbove(start, end, p, level, t, inclusive),
                                  plainwalk::timeAbove(s, first, last, level, inclusive, expectedTime, own.data()));
                        EXPECT_EQ(t, expectedTime);
                    }
                    EXPECT_EQ(engine.GetTimeBetween(start, end, p, level, T(160), t),
                              plainwalk::timeBetween(s, first, last, level, T(160), expectedTime, own.data()));
                    EXPECT_EQ(t, expectedTime);
                    const int32_t lastRow = std::min(last, rows - 1);
                    int32_t expectedUp = 0, expectedDown = 0;
                    const bool up = plainwalk::rise(s, std::max(first, 0), lastRow, 1, level, expectedUp);
                    const bool down = plainwalk::rise(s, lastRow, std::max(first, 0), -1, level, expectedDown);
                    EXPECT_EQ(engine.FindRiseThrough(start, end, p, level, row), up && first <= lastRow);
                    if (up && first <= lastRow) {
                        EXPECT_EQ(row, expectedUp);
                    }
                    EXPECT_EQ(engine.FindRiseThroughBackward(start, end, p, level, row), down && first <= lastRow);
                    if (down && first <= lastRow) {
                        EXPECT_EQ(row, expectedDown);
                    }
                    // The first reading below the level from a row on, up to the end's row.
                    for (int32_t from : {0, first, rows / 2}) {
                        int32_t below = -1;
                        for (int32_t r = std::max(from, 0); r < std::min(last, rows); ++r) {
                            const ReadingWord w = s.readings[r];
                            if (qrv::IsValidReading(w) && qrv::ReadingKind(w) == qrv::ReadingKind(level) &&
                                qrv::ReadingMagnitude(w) < qrv::ReadingMagnitude(level)) {
                                below = r;
                                break;
                            }
                        }
                        EXPECT_EQ(engine.FindFallBelow(from, end, p, level, row), below >= 0) << from;
                        if (below >= 0) {
                            EXPECT_EQ(row, below) << from;
                        }
                    }
                }
            }
            // The first valid reading over all rows.
            bool expectedStart = false;
            for (int32_t r = 0; r < rows; ++r)
                if (qrv::IsValidReading(s.readings[r])) {
                    expectedStart = qrv::ReadingKind(s.readings[r]) == qrv::kReadingKindTemperature;
                    break;
                }
            EXPECT_EQ(engine.StartsWithTemperature(p), expectedStart);
            // On a large table the rows handed out make every column: until
            // the last probe another engine hands them out, so that the
            // measures above go on laying out one probe at a time.
            CProfileResults other(doc);
            CProfileResults& rowsOf = large && p + 1 < probes ? other : engine;
            const RowSeries laidOut = rowsOf.Series(p);
            ASSERT_EQ(laidOut.rows, rows);
            EXPECT_TRUE(std::equal(laidOut.readings, laidOut.readings + rows, table[size_t(p)].begin()));
            // Read row by row where they are kept: the same readings.
            const CProfileResults::RowReadings byRow = rowsOf.Readings(p);
            for (int32_t r = -1; r <= rows; ++r)
                ASSERT_EQ(byRow.at(r), r < 0 || r >= rows ? kReadingNoValue : table[size_t(p)][size_t(r)]) << r;
        }
        std::vector<const ReadingWord*> columns;
        for (const auto& c : table)
            columns.push_back(c.data());
        int cold = -1, hot = -1;
        int32_t row = 0, expectedRow = 0;
        size_t expectedCold = 0, expectedHot = 0;
        const bool spread =
            plainwalk::largestSpread(columns.data(), columns.size(), 0, std::min(reader.RowOfSample(samples), rows - 1),
                                     expectedRow, expectedCold, expectedHot);
        ASSERT_EQ(engine.GetMaximumSpread(0, samples, true, true, cold, hot, row), spread);
        if (spread) {
            EXPECT_EQ(row, expectedRow);
            EXPECT_EQ(cold, int(expectedCold));
            EXPECT_EQ(hot, int(expectedHot));
        }
    }
}

// The largest spread of a long merged table, whose probes read through the
// row map are laid out a stretch of rows at a time: readings of a few values
// make the largest spread come back in many stretches, and the first row of
// it still wins; a larger one late in the run wins over them.
TEST(ProfileMeasuresMerged, SpreadOfALongTableIsTheFirstLargestOverEveryStretch)
{
    std::mt19937 random(20261218);
    for (const bool lateLargest : {false, true}) {
        SCOPED_TRACE(lateLargest ? "a larger spread late in the run" : "equal spreads all along");
        const int probes = 4, samples = 50000;
        ProfileSpec spec;
        spec.interval = 1000;
        for (int p = 0; p < probes; ++p) {
            std::vector<ReadingWord> v(static_cast<size_t>(samples));
            for (auto& w : v) {
                const int pick = int(random() % 40);
                w = pick == 0 ? kReadingNoValue : pick == 1 ? qrv::EncodeHumidity(50) : T(100 + int(random() % 4));
            }
            spec.probes.push_back(v);
        }
        if (lateLargest)
            spec.probes[2][size_t(samples - 100)] = T(200);
        CProfileDocument doc;
        build(doc, spec);
        std::vector<qrv::AsynchSample> async;
        for (int i = 0; i < 20000; ++i)
            async.push_back({int64_t(i) * 2400 + 700, T(100 + int(random() % 4))});
        doc.GetAsynchBlocks().push_back(
            qrv::NewAsynchBlockOfData(uint16_t(1), 0, 0, uint16_t(async.size()), async.data()));

        CSampleReader reader(doc);
        reader.PrepareRows();
        const int32_t rows = reader.GetMergedTable()->GetRowCount();
        ASSERT_GT(rows, 3 * 16384);
        std::vector<std::vector<ReadingWord>> table(static_cast<size_t>(probes),
                                                    std::vector<ReadingWord>(static_cast<size_t>(rows)));
        for (int p = 0; p < probes; ++p)
            for (int32_t r = 0; r < rows; ++r)
                table[size_t(p)][size_t(r)] = reader.GetReadingAt(r, p);
        std::vector<const ReadingWord*> columns;
        for (const auto& c : table)
            columns.push_back(c.data());
        int32_t expectedRow = 0;
        size_t expectedCold = 0, expectedHot = 0;
        ASSERT_TRUE(plainwalk::largestSpread(columns.data(), columns.size(), 0, rows - 1, expectedRow, expectedCold,
                                             expectedHot));
        if (lateLargest)
            EXPECT_GT(expectedRow, rows - 1000);

        CProfileResults engine(doc);
        int cold = -1, hot = -1;
        int32_t row = -1;
        ASSERT_TRUE(engine.GetMaximumSpread(0, samples, true, true, cold, hot, row));
        EXPECT_EQ(row, expectedRow);
        EXPECT_EQ(cold, int(expectedCold));
        EXPECT_EQ(hot, int(expectedHot));
    }
}

// --- Tables made again ---------------------------------------------------------------

namespace {
// What a results table shows of each probe, from a new engine.
struct TableAnswers {
    int32_t rows = 0;
    std::vector<int64_t> times, above;
    std::vector<ReadingWord> maximum, average;
    std::vector<double> rise;
    std::vector<int32_t> riseRow;
    bool operator==(const TableAnswers&) const = default;
};
TableAnswers tableAnswers(CProfileDocument& doc)
{
    CProfileResults r(doc);
    TableAnswers out;
    out.rows = r.GetRowCount();
    for (int32_t row = 0; row < out.rows; ++row)
        out.times.push_back(r.GetRowTime(row));
    const int32_t end = doc.GetSampleCount();
    for (int p = 0; p < doc.GetProbeCount(); ++p) {
        out.maximum.push_back(r.GetProbeMaximum(0, end, p));
        out.average.push_back(r.GetProbeAverage(0, end, p));
        int64_t t = -1;
        r.GetTimeAbove(0, end, p, T(150), t, true);
        out.above.push_back(t);
        double rate = 0;
        int32_t kind = 0, row = -1;
        r.FindLargestRise(0, end, p, rate, kind, row, 10);
        out.rise.push_back(rate);
        out.riseRow.push_back(row);
    }
    return out;
}
TableAnswers freshTableAnswers(CProfileDocument& doc)
{
    CMergedSampleTable::ForgetKeptLayouts();
    return tableAnswers(doc);
}
}  // namespace

// Tables made again on an unchanged profile share the rows made for the
// first one; a change of the grid or of the asynchronous blocks makes new
// ones, and the columns always hold the readings as they are now.
TEST(ProfileMeasuresMerged, TablesMadeAgainShareTheirRowsAndFollowEveryChange)
{
    CProfileDocument doc;
    ProfileSpec spec;
    spec.probes = {curve(60, [](int s) { return 100.0 + 3 * s; }), curve(60, [](int s) { return 200.0 - s; }),
                   curve(60, [](int s) { return 140.0 + (s % 7) * 4; })};
    build(doc, spec);
    auto samplesAt = [](int64_t offset, double base, int n) {
        std::vector<qrv::AsynchSample> out;
        for (int i = 0; i < n; ++i)
            out.push_back({offset + 2300 * int64_t(i), T(base + 5 * i)});
        return out;
    };
    const auto first = samplesAt(130, 120, 25), second = samplesAt(770, 90, 20);
    doc.GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(0, 0, 0, uint16_t(first.size()), first.data()));
    doc.GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(1, 0, 0, uint16_t(second.size()), second.data()));

    TableAnswers previous = freshTableAnswers(doc);
    ASSERT_GT(previous.rows, 60);
    {
        CMergedSampleTable a(doc, CMergedSampleTable::AsynchronousColumnsOnly{});
        CMergedSampleTable b(doc, CMergedSampleTable::AsynchronousColumnsOnly{});
        EXPECT_EQ(a.GetLayout(), b.GetLayout());
    }
    EXPECT_EQ(tableAnswers(doc), previous);

    const auto replaced = samplesAt(1210, 260, 30);
    const std::vector<ReadingWord> colder(60, T(40));
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"interval", [&] { doc.SetSampleInterval(1500); }},
        {"block moved to another probe", [&] { doc.GetAsynchBlocks()[1].m_Probe = 2; }},
        {"samples of a block replaced",
         [&] {
             doc.GetAsynchBlocks()[0] =
                 qrv::NewAsynchBlockOfData(0, 0, 0, uint16_t(replaced.size()), replaced.data());
         }},
        {"block added with the samples of another",
         [&] {
             qrv::CAsynchBlockOfData copy = doc.GetAsynchBlocks()[0];
             copy.m_Probe = 1;
             doc.GetAsynchBlocks().push_back(copy);
         }},
        {"regular readings of a probe with asynchronous readings",
         [&] { doc.SetStructValue(18, 0, colder.data(), int(colder.size() * 4)); }},
        {"sample count", [&] { doc.SetSampleCount(70); }},
        // Fewer samples than the capacity: a growing profile, read on its regular grid.
        {"sample count lowered", [&] { doc.SetSampleCount(50); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        tableAnswers(doc);  // the rows as they were kept
        change();
        const TableAnswers kept = tableAnswers(doc);
        EXPECT_NE(kept, previous);
        EXPECT_EQ(kept, freshTableAnswers(doc));
        previous = kept;
    }
}

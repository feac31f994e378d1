// The per-column reduction of long curves: the same pixels as joining every
// sample, runs broken at invalid readings, and a cache that lives as long as
// the zoom window and the document stay.
#include "tests/graph/twod/graphtest.h"

#include <random>

#include "graph/twod/curvecache.h"

using namespace graphtest;
using qrv::Point;
using qrv::graph::HeadlessGraphHost;

namespace {

QImage drawRuns(const std::vector<std::vector<Point>>& runs)
{
    Canvas c(400, 300);
    c.dc->SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle::Solid, 0, 0));
    for (const auto& r : runs)
        if (r.size() >= 2)
            c.dc->Polyline(r.data(), int(r.size()));
    c.Finish();
    return c.image;
}

bool ink(const QImage& im, int x, int y)
{
    return x >= 0 && y >= 0 && x < im.width() && y < im.height() && qRed(im.pixel(x, y)) == 0;
}

// Per column, the rows of the highest and the lowest ink.
std::vector<std::pair<int, int>> inkSpans(const QImage& im)
{
    std::vector<std::pair<int, int>> spans;
    for (int x = 0; x < im.width(); ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < im.height(); ++y)
            if (ink(im, x, y)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top >= 0)
            spans.emplace_back(top, bottom);
    }
    return spans;
}

// Ink of `a` with no ink of `b` within one pixel.
int strayPixels(const QImage& a, const QImage& b)
{
    int stray = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!ink(a, x, y))
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = ink(b, x + dx, y + dy);
            stray += near ? 0 : 1;
        }
    return stray;
}

}  // namespace

TEST(ColumnReduction, DrawsTheSamePixelsAsEverySegment)
{
    // Random walks of many samples per column, with gaps of invalid readings
    // that end runs in the middle of a column, and a lone spike.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> noise(-40, 40);
        const int samples = 2000 + int(seed) * 1500;
        std::vector<std::vector<Point>> all(1);
        CCurveRuns runs;
        {
            CColumnReducer reducer(runs);
            int y = 150;
            for (int k = 0; k < samples; ++k) {
                if (k % 1001 == 500 + int(seed)) {
                    reducer.Break();
                    all.emplace_back();
                    continue;
                }
                y = std::clamp(y + noise(random) / 10, 5, 295);
                const Point p{10 + int(int64_t(k) * 380 / samples), k == samples / 3 ? 290 : y};
                reducer.Add(p);
                all.back().push_back(p);
            }
        }
        std::vector<std::vector<Point>> reduced;
        for (size_t r = 0; r < runs.RunCount(); ++r) {
            int32_t n = 0;
            const Point* p = runs.Run(r, n);
            reduced.emplace_back(p, p + n);
        }
        EXPECT_EQ(reduced.size(), all.size()) << seed;
        EXPECT_LT(runs.points.size(), 4u * 400u + 4u * all.size()) << seed;
        const QImage a = drawRuns(reduced), b = drawRuns(all);
        // Every column spans the same rows, to within the one end pixel a
        // rasteriser may leave out of a line.
        const auto sa = inkSpans(a), sb = inkSpans(b);
        ASSERT_EQ(sa.size(), sb.size()) << seed;
        for (size_t x = 0; x < sa.size(); ++x) {
            EXPECT_NEAR(sa[x].first, sb[x].first, 1) << seed << " " << x;
            EXPECT_NEAR(sa[x].second, sb[x].second, 1) << seed << " " << x;
        }
        EXPECT_LE(strayPixels(a, b), 0) << seed;
        EXPECT_LE(strayPixels(b, a), 0) << seed;
    }
}

TEST(ColumnReduction, CacheLivesWithTheWindow)
{
    qrv::WriteSettingInt("OverView", "SmoothLines", 0);
    ProfileSpec spec;
    for (int p = 0; p < 3; ++p)
        spec.probes.push_back(curve(5000, [p](int s) { return 50.0 + (s % 700) * 0.2 + p; }));
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    EXPECT_EQ(g.CurveCache().Builds(), 3u);
    EXPECT_EQ(g.CurveCache().SummaryBuilds(), 3u);
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    EXPECT_EQ(g.CurveCache().Builds(), 3u);  // unchanged window: nothing read again

    g.SetZoomWindow(100, 900, 200, 40, 1);  // a zoom step
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    EXPECT_EQ(g.CurveCache().Builds(), 6u);
    EXPECT_EQ(g.CurveCache().SummaryBuilds(), 3u);  // the readings' summaries stay

    g.OnUpdate(nullptr, UpdateHint(HINT_LIVE_READINGS));  // readings appended
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    EXPECT_GT(g.CurveCache().Builds(), 6u);
    EXPECT_EQ(g.CurveCache().SummaryBuilds(), 6u);
    const uint64_t before = g.CurveCache().Builds();
    ++host.generation;  // the document changed
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    EXPECT_EQ(g.CurveCache().Builds(), before + 3);
}

// Columns of many samples are reduced from the readings' block summaries: the
// runs must be point for point those of reading every sample, whatever the
// gaps, kinds, probe shift, excluded kind and window.
TEST(ColumnReduction, SummaryGivesTheRunsOfEverySample)
{
    using qrv::ReadingWord;
    struct Case {
        int samples;
        int64_t shift;
        int32_t excluded;
        int64_t first, last;  // the window in samples
        int columns;
        bool reversed;        // a time axis drawn right to left
    };
    const Case cases[] = {
        {60000, 0, 0, -1, 60000, 500, false},      // the whole run in 500 columns
        {60000, 37, 0, -900, 61000, 480, false},   // shifted, the window past both ends
        {60000, -53, 3, 10000, 30000, 333, false}, // humidity excluded
        {60000, 5, 0, 0, 59999, 97, true},         // few wide columns, mirrored
        {3001, 0, 0, 0, 3000, 640, false},         // fewer samples than columns
        {40000, 0, 0, 20000, 20150, 20, false},    // a narrow window
    };
    for (unsigned seed = 1; seed <= 3; ++seed) {
        for (const Case& c : cases) {
            std::mt19937 random(seed * 977u + unsigned(c.samples));
            std::uniform_int_distribution<int> step(-300, 300), pick(0, 999);
            std::vector<ReadingWord> data(size_t(c.samples));
            int32_t level = 350000;  // 50 degrees
            for (size_t k = 0; k < data.size(); ++k) {
                const int p = pick(random);
                level = std::clamp(level + step(random), 280000, 560000);
                ReadingWord w = (qrv::kReadingKindTemperature << 24) | uint32_t(level);
                if ((k / 4000) % 5 == 3)
                    w = (qrv::kReadingKindTemperature << 24) | 400000u;  // a plateau: rows tie
                if (p < 3)
                    w = qrv::kReadingSensorFault;  // lone error words
                else if (p < 5)
                    w = 0;                         // no value
                else if (p < 7)
                    w = (qrv::kReadingKindHumidity << 24) | uint32_t(pick(random) * 10);
                else if (p == 7)
                    w = (qrv::kReadingKindTemperature << 24) | 800000u;  // a spike
                if ((k / 7000) % 6 == 4 && k % 7000 < 900)
                    w = qrv::kReadingNoValue;      // a long gap
                data[k] = w;
            }
            CGraphAxisMap map;
            const float x0 = float(c.first), x1 = float(c.last);
            map.SetMapping({20, 10, 20 + c.columns, 410}, c.reversed ? x1 : x0, 300, c.reversed ? x0 : x1, -20, 0, 1);
            map.SetMapping({20, 10, 20 + c.columns, 410}, c.reversed ? x1 : x0, 100, c.reversed ? x0 : x1, 0, 0, 3);
            std::vector<CColumnSpan> spans;
            CutColumns(c.first, c.last, [&](int64_t k) { return map.XToPixel(float(k)); }, spans);
            // The spans cut the window where the column changes, and nowhere else.
            ASSERT_FALSE(spans.empty());
            EXPECT_EQ(spans.front().first, c.first);
            EXPECT_EQ(spans.back().last, c.last);
            for (size_t i = 0; i < spans.size(); ++i) {
                EXPECT_EQ(map.XToPixel(float(spans[i].first)), spans[i].x);
                EXPECT_EQ(map.XToPixel(float(spans[i].last)), spans[i].x);
                if (i > 0) {
                    EXPECT_EQ(spans[i].first, spans[i - 1].last + 1);
                    EXPECT_NE(spans[i].x, spans[i - 1].x);
                }
            }
            CReadingSummary summary;
            summary.Build(data.data(), data.size());
            CCurveReduction r;
            r.data = data.data();
            r.words = data.size();
            r.shift = c.shift;
            r.excludedKind = c.excluded;
            r.map = &map;
            CCurveRuns fast, slow;
            ReduceCurve(r, spans, &summary, fast);
            ReduceCurve(r, spans, nullptr, slow);
            EXPECT_EQ(fast.starts, slow.starts) << seed << " " << c.samples << " " << c.first;
            ASSERT_EQ(fast.points.size(), slow.points.size()) << seed << " " << c.samples << " " << c.first;
            for (size_t i = 0; i < fast.points.size(); ++i)
                ASSERT_EQ(fast.points[i], slow.points[i]) << seed << " " << c.samples << " " << c.first << " @" << i;
            EXPECT_GT(slow.points.size(), 0u);
        }
    }
}

// A cache handed to one temporary graph after another (as the pictures of a
// view are drawn) hears of no change: it checks the readings themselves.
// Unchanged readings are not reduced again, whatever the document's
// generation; a reading changed in place (no hint, same count) is; and every
// picture is the picture of a graph with a cache of its own.
TEST(ColumnReduction, SharedCacheChecksTheReadings)
{
    qrv::WriteSettingInt("OverView", "SmoothLines", 0);
    ProfileSpec spec;
    for (int p = 0; p < 3; ++p)
        spec.probes.push_back(curve(20000, [p](int s) { return 40.0 + (s % 900) * 0.15 + 3 * p; }));
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    CCurveColumnCache shared;
    shared.SetContentChecked(true);
    shared.SetWindowsKept(2);
    auto picture = [&](qrv::Rect rect, bool share) {
        C2DGraph g(&host, false);
        if (share)
            g.ShareCurveCache(&shared);
        Canvas c(rect.width(), rect.height());
        paint(g, *c.dc, doc.get(), rect);
        c.Finish();
        return c.image;
    };
    const qrv::Rect big{0, 0, 640, 480}, small{0, 0, 320, 240};
    const QImage first = picture(big, true);
    EXPECT_EQ(shared.Builds(), 3u);
    EXPECT_EQ(shared.SummaryBuilds(), 3u);
    EXPECT_EQ(first, picture(big, false)) << "the same pixels as a graph's own cache";

    ++host.generation;  // the view's generation counts nothing here
    EXPECT_EQ(picture(big, true), first);
    EXPECT_EQ(shared.Builds(), 3u);
    // Another size between two pictures of the first: both windows are kept.
    const QImage other = picture(small, true);
    EXPECT_EQ(other, picture(small, false));
    EXPECT_EQ(shared.Builds(), 6u);
    EXPECT_EQ(picture(big, true), first);
    EXPECT_EQ(shared.Builds(), 6u);
    EXPECT_EQ(shared.SummaryBuilds(), 3u);

    // The middle probe's readings rewritten, no hint sent (within the run's
    // extremes, so the window stays).
    CProfileDocument& profile = profileOf(*doc);
    std::vector<qrv::ReadingWord> words =
        curve(20000, [](int s) { return s > 6000 && s < 9000 ? 60.0 : 40.0 + (s % 900) * 0.15 + 3; });
    profile.SetStructValue(18, 1, words.data(), int(words.size() * 4));
    profile.ReloadCachedValues();
    const QImage changed = picture(big, true);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed, picture(big, false));
    EXPECT_EQ(shared.Builds(), 7u) << "only the changed probe is reduced again";
    EXPECT_EQ(shared.SummaryBuilds(), 4u);
}

// The stamps themselves: the same buffer with one word changed, or drawn
// with another shift, is other readings.
TEST(ColumnReduction, StampsTellReadingsChangedInPlace)
{
    std::vector<qrv::ReadingWord> words(1000, T(50));
    CCurveColumnCache plain;
    EXPECT_EQ(plain.Stamp(words.data(), words.size(), 0, 0), 0u) << "a graph's own cache takes no stamps";
    CCurveColumnCache cache;
    cache.SetContentChecked(true);
    const int doc = 0;
    const uint64_t before = cache.Stamp(words.data(), words.size(), 0, 0);
    EXPECT_NE(before, 0u);
    EXPECT_NE(cache.Stamp(words.data(), words.size(), 4, 0), before);
    EXPECT_NE(cache.Stamp(words.data(), words.size() - 1, 0, 0), before);
    cache.Summary(&doc, 0, words.data(), words.size(), before);
    cache.Store(&doc, 0, before);
    EXPECT_EQ(cache.Stamp(words.data(), words.size(), 0, 0), before);
    EXPECT_NE(cache.Find(&doc, 0, before), nullptr);

    words[777] = T(80);
    const uint64_t after = cache.Stamp(words.data(), words.size(), 0, 0);
    EXPECT_NE(after, before);
    EXPECT_EQ(cache.Find(&doc, 0, after), nullptr);
    const CReadingSummary& summary = cache.Summary(&doc, 0, words.data(), words.size(), after);
    EXPECT_EQ(cache.SummaryBuilds(), 2u);
    EXPECT_EQ(summary.Range(0, words.size() - 1).hi, qrv::ReadingMagnitude(T(80)));
}

// The block summaries against the readings taken one by one, over ranges of
// every length, for runs of one kind, of kinds beyond the bit set, of kind 0
// (where a zero word holds no value), of error words, and mixed.
TEST(ColumnReduction, SummaryRangesMatchEveryWord)
{
    using qrv::ReadingWord;
    const std::function<ReadingWord(size_t)> runs[] = {
        [](size_t k) { return (qrv::kReadingKindTemperature << 24) | uint32_t(300000 + (k * 7919) % 90000); },
        [](size_t k) { return (40u << 24) | uint32_t((k * 31) % 5000); },
        [](size_t k) { return k % 5 == 0 ? ReadingWord(0) : ReadingWord((k * 13) % 700); },
        [](size_t) { return qrv::kReadingSensorFault; },
        [](size_t k) {
            return k % 3 == 0 ? qrv::kReadingNoValue
                              : ((k % 2 ? qrv::kReadingKindHumidity : qrv::kReadingKindTemperature) << 24) |
                                    uint32_t(1000 + k % 400);
        },
    };
    std::mt19937 random(7);
    std::vector<ReadingWord> data;
    // Runs of every kind above, of lengths that fall across block edges.
    for (int r = 0; r < 60; ++r) {
        const auto& make = runs[size_t(r) % std::size(runs)];
        const size_t length = 1 + random() % 90;
        for (size_t k = 0; k < length; ++k)
            data.push_back(make(data.size()));
    }
    CReadingSummary summary;
    summary.Build(data.data(), data.size());
    std::uniform_int_distribution<size_t> at(0, data.size() - 1);
    for (int trial = 0; trial < 3000; ++trial) {
        size_t a = at(random), b = at(random);
        if (a > b)
            std::swap(a, b);
        CReadingSummary::Node expected;
        for (size_t i = a; i <= b; ++i) {
            const ReadingWord w = data[i];
            if (!qrv::IsValidReading(w)) {
                expected.kinds |= CReadingSummary::kInvalid;
                continue;
            }
            const uint32_t kind = qrv::ReadingKind(w);
            expected.kinds |= kind < 30 ? 1u << kind : CReadingSummary::kHighKinds;
            expected.lo = std::min(expected.lo, qrv::ReadingMagnitude(w));
            expected.hi = std::max(expected.hi, qrv::ReadingMagnitude(w));
        }
        const CReadingSummary::Node got = summary.Range(a, b);
        ASSERT_EQ(got.kinds, expected.kinds) << a << ".." << b;
        ASSERT_EQ(got.lo, expected.lo) << a << ".." << b;
        ASSERT_EQ(got.hi, expected.hi) << a << ".." << b;
    }
}

#include "data/cure.h"

#include "data/productdocument.h"
#include "data/widepass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace qrv::cure {

void BuildSegments(CureTable& table, const std::vector<CurePoint>& points)
{
    table.segments.assign(points.size(), CCureSegment());
    for (size_t i = 0; i < points.size(); ++i) {
        CCureSegment& s = table.segments[i];
        s.m_Temperature = DecodeTemperature(points[i].temperature);
        s.m_Time = points[i].hundredths / 100.0 / 60.0;
        s.m_Magnitude = ReadingMagnitude(points[i].temperature);
        s.m_Index = int32_t(i);
    }
    // Exchange passes until nothing moves: equal temperatures keep their order.
    auto& seg = table.segments;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < seg.size(); ++i) {
            if (seg[i + 1].m_Temperature < seg[i].m_Temperature) {
                std::swap(seg[i], seg[i + 1]);
                swapped = true;
            }
        }
    }
    for (size_t i = 0; i + 1 < seg.size(); ++i) {
        CCureSegment& s = seg[i];
        const double Ti = seg[i].m_Temperature, ti = seg[i].m_Time;
        const double Tj = seg[i + 1].m_Temperature, tj = seg[i + 1].m_Time;
        bool ok = true;
        if (table.model == kExponential) {
            const double c = std::log(ti / tj) / (Ti - Tj);
            const double B = tj / std::exp(c * Tj);
            ok = std::isfinite(c) && std::isfinite(B);
            s.m_c = c;
            s.m_B = B;
        } else if (table.model == kLinear) {
            const double slope = (ti - tj) / (Ti - Tj);
            const double intercept = ti - slope * Ti;
            ok = std::isfinite(slope) && std::isfinite(intercept);
            s.m_Slope = slope;
            s.m_Intercept = intercept;
        }
        if (!ok) {
            s.m_B = s.m_c = s.m_Slope = s.m_Intercept = 0;
            s.m_bFault = true;
        }
    }
}

void ReadPaintType(CSubDocument& holder, int32_t& model, ReadingWord& lower, ReadingWord& upper,
                   std::vector<CurePoint>& points)
{
    CSubDocument::PreserveModified keep(holder);
    model = holder.GetLongValue(8, 1, CProductDocument::kCureModel, 0);
    lower = ReadingWord(holder.GetLongValue(8, 1, CProductDocument::kMinTemperature, 0));
    upper = ReadingWord(holder.GetLongValue(8, 1, CProductDocument::kMaxTemperature, 0));
    const int32_t n = std::clamp(holder.GetLongValue(8, 1, CProductDocument::kCurePointCount, 0), 2, kMaxCurePoints);
    points.assign(size_t(n), CurePoint());
    for (int32_t i = 0; i < n; ++i) {
        points[size_t(i)].hundredths = holder.GetLongValue(8, 3, i, 0);
        points[size_t(i)].temperature = ReadingWord(holder.GetLongValue(8, 4, i, 0));
    }
}

const CCureSegment* FindSegment(const CureTable& table, uint32_t magnitude)
{
    const auto& seg = table.segments;
    if (seg.size() < 2)
        return nullptr;
    size_t found = 0;
    for (size_t i = 1; i + 1 < seg.size(); ++i)
        if (magnitude >= seg[i].m_Magnitude)
            found = i;
    return &seg[found];
}

namespace {

// What a reading of magnitude m (kind 1, between the limits) contributes
// with segment s: -1 when the value is not a finite number >= 0.
inline double segmentValue(int32_t model, const CCureSegment* s, uint32_t m, double intervalMs)
{
    if (model != kExponential && model != kLinear)
        return 0;  // counts, adds nothing
    const double T = DecodeTemperature((kReadingKindTemperature << 24) | m);
    double minutes = 0;
    if (s && !s->m_bFault)
        minutes = model == kExponential ? s->m_B * std::exp(s->m_c * T) : T * s->m_Slope + s->m_Intercept;
    const double v = intervalMs / (minutes * 60.0 * 1000.0);
    if (!s || s->m_bFault || !std::isfinite(v) || v < 0)
        return -1;
    return v;
}

}  // namespace

Contribution Contribute(const CureTable& table, ReadingWord reading, double intervalMs)
{
    Contribution c;
    if (!IsValidReading(reading) || ReadingKind(reading) != kReadingKindTemperature)
        return c;
    uint32_t m = ReadingMagnitude(reading);
    if (m < ReadingMagnitude(table.lower))
        return c;
    c.counts = true;
    if (m > ReadingMagnitude(table.upper)) {
        c.capped = true;
        m = ReadingMagnitude(table.upper);
    }
    const double v = segmentValue(table.model, FindSegment(table, m), m, intervalMs);
    if (v < 0)
        c.fault = true;
    else
        c.value = v;
    return c;
}

ContributionCache::ContributionCache(const CureTable& table, double intervalMs)
    : m_table(table), m_interval(intervalMs)
{
    m_lower = ReadingMagnitude(table.lower);
    m_upper = ReadingMagnitude(table.upper);
    if (m_upper >= m_lower && m_upper - m_lower < kMaxCachedMagnitudes) {
        // One entry a magnitude from the lower to the upper limit, and one
        // more that is 0: where the readings that do not count are looked up.
        m_entries = size_t(m_upper - m_lower) + 2;
        m_memo.reset(new (std::nothrow) double[m_entries]);
        if (m_memo)
            m_memo[m_entries - 1] = 0;
        else
            m_entries = 0;
    }
}

Contribution ContributionCache::Get(ReadingWord reading)
{
    if (!m_memo || !IsValidReading(reading) || ReadingKind(reading) != kReadingKindTemperature)
        return Contribute(m_table, reading, m_interval);
    uint32_t m = ReadingMagnitude(reading);
    Contribution c;
    if (m < m_lower)
        return c;
    c.counts = true;
    if (m > m_upper) {
        c.capped = true;
        m = m_upper;
    }
    const double v = memo(m);
    if (v < 0)
        c.fault = true;
    else
        c.value = v;
    return c;
}

double ContributionCache::memo(uint32_t m)
{
    const uint32_t offset = m - m_lower;
    fill(offset, offset);
    return m_memo[offset];
}

void ContributionCache::fill(uint32_t from, uint32_t to)
{
    // The computed entries are one run of offsets, widened to take in
    // from..to; the segment is followed upward instead of being looked up
    // for every magnitude.
    auto fillRun = [this](uint32_t a, uint32_t b) {
        const auto& seg = m_table.segments;
        const CCureSegment* s = FindSegment(m_table, m_lower + a);
        size_t at = s ? size_t(s - seg.data()) : 0;
        for (uint32_t i = a; i <= b;) {
            const uint32_t m = m_lower + i;
            while (s && at + 2 < seg.size() && m >= seg[at + 1].m_Magnitude)
                s = &seg[++at];
            // The magnitudes up to the next segment's point (or to b).
            uint32_t end = b;
            if (s && at + 2 < seg.size() && seg[at + 1].m_Magnitude > m)
                end = std::min<uint64_t>(b, uint64_t(seg[at + 1].m_Magnitude) - 1 - m_lower);
            if (m_table.model == kExponential && s && !s->m_bFault) {
                // interval / (B e^(cT) minutes) = K e^(-cT): each thousandth of
                // a degree multiplies e^(-cT) by e^(-c / 1000). Taken afresh
                // every 32 magnitudes, the product stays within a few units in
                // the last place of the direct value.
                const double K = m_interval / (s->m_B * 60.0 * 1000.0);
                const double ratio = std::exp(-s->m_c / 1000.0);
                for (uint32_t j = i; j <= end;) {
                    const uint32_t stop = std::min<uint64_t>(end, uint64_t(j) + 31);
                    double e = std::exp(-s->m_c * DecodeTemperature((kReadingKindTemperature << 24) | (m_lower + j)));
                    for (; j <= stop; ++j, e *= ratio) {
                        double v = K * e;
                        if (!(v < 1e300))  // out of range, or about to be: as Contribute has it
                            v = segmentValue(m_table.model, s, m_lower + j, m_interval);
                        const bool ok = std::isfinite(v) && v >= 0;
                        m_anyFault |= !ok;
                        m_memo[j] = ok ? v : -1.0;
                    }
                    if (stop == end)
                        break;
                }
            } else {
                for (uint32_t j = i; j <= end; ++j) {
                    const double v = segmentValue(m_table.model, s, m_lower + j, m_interval);
                    m_anyFault |= v < 0;
                    m_memo[j] = v;
                }
            }
            if (end == b)
                break;
            i = end + 1;
        }
    };
    if (m_filledFrom > m_filledTo) {
        fillRun(from, to);
        m_filledFrom = from;
        m_filledTo = to;
        return;
    }
    if (from < m_filledFrom) {
        fillRun(from, m_filledFrom - 1);
        m_filledFrom = from;
    }
    if (to > m_filledTo) {
        fillRun(m_filledTo + 1, to);
        m_filledTo = to;
    }
}

CureSum SumReadings(const CureTable& table, const ReadingWord* readings, size_t count, double intervalMs)
{
    ContributionCache cache(table, intervalMs);
    return SumReadings(cache, readings, count);
}

namespace {

// Look-up offsets of a run of readings: the magnitude (at most the upper
// limit) less the lower limit for a temperature at or above it, `none` for
// every other word; which ones count and are capped; the smallest and largest
// offset of those that count.
struct Offsets {
    uint32_t counted = 0, capped = 0;
    uint32_t lowest = UINT32_MAX, highest = 0;
};
QRV_WIDE void lookUpOffsets(const ReadingWord* w, size_t n, uint32_t lower, uint32_t upper, uint32_t none,
                            uint32_t* out, Offsets& o)
{
    // Mostly every reading of a run is a temperature at or above the lower
    // limit: taken so first, and again word by word when one is not.
    uint32_t otherKind = 0, smallest = UINT32_MAX, largest = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = w[i];
        const uint32_t m = x & kReadingMagnitudeMask;
        otherKind |= (x >> 24) ^ kReadingKindTemperature;
        smallest = std::min(smallest, m);
        largest = std::max(largest, m);
        out[i] = std::min(m, upper) - lower;
    }
    if (n && !otherKind && smallest >= lower) {
        o.counted = 1;
        o.capped = largest > upper;
        o.lowest = std::min(smallest, upper) - lower;
        o.highest = std::min(largest, upper) - lower;
        return;
    }
    uint32_t counted = 0, capped = 0, lowest = UINT32_MAX, highest = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t x = w[i];
        const uint32_t m = x & kReadingMagnitudeMask;
        const uint32_t c = uint32_t((x >> 24) == kReadingKindTemperature) & uint32_t(m >= lower);
        const uint32_t keep = 0u - c;
        const uint32_t offset = std::min(m, upper) - lower;
        out[i] = (offset & keep) | (none & ~keep);
        counted |= c;
        capped |= c & uint32_t(m > upper);
        lowest = std::min(lowest, offset | ~keep);
        highest = std::max(highest, offset & keep);
    }
    o.counted = counted;
    o.capped = capped;
    o.lowest = lowest;
    o.highest = highest;
}

constexpr size_t kRun = 1024;

}  // namespace

template <class Run>
void ContributionCache::lookUpRuns(const ReadingWord* readings, size_t count, CureSum& sum, Run&& run)
{
    uint32_t offsets[kRun];
    const uint32_t none = uint32_t(m_entries - 1);
    for (size_t r0 = 0; r0 < count; r0 += kRun) {
        const size_t n = std::min(kRun, count - r0);
        Offsets o;
        lookUpOffsets(readings + r0, n, m_lower, m_upper, none, offsets, o);
        if (o.counted) {
            sum.counted = true;
            sum.capped |= o.capped != 0;
            fill(o.lowest, o.highest);
        }
        run(r0, n, static_cast<const uint32_t*>(offsets), o.counted != 0);
    }
}

namespace {

// The contributions of a run are added in kLanes interleaved sums: reading i
// adds to sum i mod kLanes (runs are whole multiples of kLanes long but the
// last), and the sums are added up in one fixed order at the end, so every way
// of adding them up gives the same result to the last bit.
constexpr size_t kLanes = 16;

void addLookedUp(const double* memo, const uint32_t* offsets, size_t n, double* sums)
{
    // Sums held here, where nothing the loop reads can alias them.
    double s[kLanes];
    std::copy(sums, sums + kLanes, s);
    for (size_t i = 0; i < n; i += kLanes)
        for (size_t k = 0; k < kLanes; ++k)
            s[k] += memo[offsets[i + k]];
    std::copy(s, s + kLanes, sums);
}

}  // namespace

CureSum CumulativeCure(ContributionCache& cache, const ReadingWord* readings, size_t count, double scale,
                       float* curve)
{
    CureSum sum;
    double total = 0;
    float last = 0;
    auto entry = [&](double v) {
        total += v;
        last = float(total * 100.0 / scale);
        return last;
    };
    if (!cache.m_memo) {
        for (size_t i = 0; i < count; ++i) {
            const Contribution c = cache.Get(readings[i]);
            sum.counted |= c.counts;
            sum.capped |= c.capped;
            sum.faults += c.fault;
            curve[i] = c.counts && !c.fault ? entry(c.value) : last;
        }
        sum.percent = total * 100.0;
        return sum;
    }
    // Readings that do not count and faulty ones add 0, which leaves the
    // running sum as it is.
    const double* memo = cache.m_memo.get();
    cache.lookUpRuns(readings, count, sum, [&](size_t r0, size_t n, const uint32_t* offsets, bool counted) {
        if (!counted) {
            std::fill(curve + r0, curve + r0 + n, last);
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            const double v = memo[offsets[i]];
            sum.faults += v < 0;
            curve[r0 + i] = entry(v < 0 ? 0.0 : v);
        }
    });
    sum.percent = total * 100.0;
    return sum;
}

CureSum SumReadings(ContributionCache& cache, const ReadingWord* readings, size_t count)
{
    CureSum sum;
    if (cache.m_memo) {
        // A faulty entry is negative: it adds nothing and is counted.
        static_assert(kRun % kLanes == 0);
        const double* memo = cache.m_memo.get();
        double sums[kLanes] = {};
        int faults = 0;
        cache.lookUpRuns(readings, count, sum, [&](size_t, size_t n, const uint32_t* offsets, bool counted) {
            if (!counted)
                return;
            size_t i = 0;
            if (!cache.m_anyFault) {
                // Nothing faulty has been computed: plain sums.
                i = n - n % kLanes;
                addLookedUp(memo, offsets, i, sums);
            }
            for (; i < n; ++i) {
                const double v = memo[offsets[i]];
                faults += v < 0;
                sums[i % kLanes] += v < 0 ? 0.0 : v;
            }
        });
        // Pairs of neighbouring sums, then pairs of those, and so on.
        for (size_t width = 1; width < kLanes; width *= 2)
            for (size_t k = 0; k < kLanes; k += 2 * width)
                sums[k] += sums[k + width];
        sum.faults = faults;
        sum.percent = sums[0] * 100.0;
        return sum;
    }
    double total = 0;
    for (size_t i = 0; i < count; ++i) {
        const Contribution c = cache.Get(readings[i]);
        if (!c.counts)
            continue;
        sum.counted = true;
        sum.capped |= c.capped;
        if (c.fault)
            ++sum.faults;
        else
            total += c.value;
    }
    sum.percent = total * 100.0;
    return sum;
}

}  // namespace qrv::cure

void FitCureSegments(CProductDocument& paint, std::vector<CCureSegment>& segments)
{
    qrv::cure::CureTable table;
    qrv::ReadingWord lower = 0, upper = 0;
    std::vector<qrv::cure::CurePoint> points;
    qrv::cure::ReadPaintType(paint, table.model, lower, upper, points);
    qrv::cure::BuildSegments(table, points);
    segments = std::move(table.segments);
}

double CureSegmentTime(const CCureSegment& segment, int style, double celsius)
{
    if (style == qrv::cure::kLinear)
        return segment.m_Slope * celsius + segment.m_Intercept;
    return segment.m_B * std::exp(segment.m_c * celsius);
}

int CureSegmentAt(const std::vector<CCureSegment>& segments, double celsius)
{
    if (segments.size() < 2)
        return -1;
    for (int k = int(segments.size()) - 2; k > 0; --k)
        if (segments[size_t(k)].m_Temperature <= celsius)
            return k;
    return 0;
}

#include "data/cure.h"

#include "data/productdocument.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
    if (table.model != kExponential && table.model != kLinear)
        return c;  // counts, adds nothing
    const double T = DecodeTemperature((kReadingKindTemperature << 24) | m);
    const CCureSegment* s = FindSegment(table, m);
    double minutes = 0;
    if (s && !s->m_bFault)
        minutes = table.model == kExponential ? s->m_B * std::exp(s->m_c * T) : T * s->m_Slope + s->m_Intercept;
    const double v = intervalMs / (minutes * 60.0 * 1000.0);
    if (!s || s->m_bFault || !std::isfinite(v) || v < 0) {
        c.fault = true;
        return c;
    }
    c.value = v;
    return c;
}

ContributionCache::ContributionCache(const CureTable& table, double intervalMs)
    : m_table(table), m_interval(intervalMs)
{
    m_lower = ReadingMagnitude(table.lower);
    m_upper = ReadingMagnitude(table.upper);
    if (m_upper >= m_lower && m_upper - m_lower < kMaxCachedMagnitudes)
        m_memo.assign(size_t(m_upper - m_lower) + 1, std::numeric_limits<double>::quiet_NaN());
}

Contribution ContributionCache::Get(ReadingWord reading)
{
    if (m_memo.empty() || !IsValidReading(reading) || ReadingKind(reading) != kReadingKindTemperature)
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
    double& v = m_memo[m - m_lower];
    if (std::isnan(v)) {
        const Contribution computed = Contribute(m_table, (kReadingKindTemperature << 24) | m, m_interval);
        v = computed.fault ? -1.0 : computed.value;
    }
    return v;
}

CureSum SumReadings(const CureTable& table, const ReadingWord* readings, size_t count, double intervalMs)
{
    ContributionCache cache(table, intervalMs);
    return SumReadings(cache, readings, count);
}

CureSum SumReadings(ContributionCache& cache, const ReadingWord* readings, size_t count)
{
    CureSum sum;
    double total = 0;
    if (!cache.m_memo.empty()) {
        // Every contribution these readings need is computed first, so that
        // the sum is one plain pass that calls nothing. A reading that is not
        // a valid temperature does not count (as Contribute has it).
        for (size_t i = 0; i < count; ++i) {
            const ReadingWord w = readings[i];
            if (IsValidReading(w) && ReadingKind(w) == kReadingKindTemperature) {
                const uint32_t m = std::min(ReadingMagnitude(w), cache.m_upper);
                if (m >= cache.m_lower && std::isnan(cache.m_memo[m - cache.m_lower]))
                    cache.memo(m);
            }
        }
        const double* memo = cache.m_memo.data();
        const uint32_t lower = cache.m_lower, upper = cache.m_upper;
        bool counted = false, capped = false;
        int faults = 0;
        for (size_t i = 0; i < count; ++i) {
            const ReadingWord w = readings[i];
            if (!IsValidReading(w) || ReadingKind(w) != kReadingKindTemperature)
                continue;
            uint32_t m = ReadingMagnitude(w);
            if (m < lower)
                continue;
            counted = true;
            if (m > upper) {
                capped = true;
                m = upper;
            }
            const double v = memo[m - lower];
            if (v < 0)
                ++faults;
            else
                total += v;
        }
        sum.counted = counted;
        sum.capped = capped;
        sum.faults = faults;
        sum.percent = total * 100.0;
        return sum;
    }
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

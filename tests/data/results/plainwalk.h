// Each measure of the results engine as the plain row-by-row walk that
// defines it: what the tests and the fuzz target hold the engine's passes to.
#pragma once

#include "data/measures.h"
#include "data/readingword.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace plainwalk {

using qrv::ReadingWord;
using qrv::measures::RowSeries;
using qrv::measures::Summary;

// Each measure as the plain walk over the rows that defines it.
inline bool in(const RowSeries& s, int32_t& first, int32_t& last)
{
    first = std::max<int32_t>(first, 0);
    last = std::min<int32_t>(last, s.rows - 1);
    return first <= last;
}
inline Summary summary(const RowSeries& s, int32_t first, int32_t last, ReadingWord start)
{
    Summary out;
    if (!in(s, first, last))
        return out;
    bool any = false;
    uint32_t maxM = 0, minM = 0xFFFFFF, maxRowM = qrv::ReadingMagnitude(s.readings[first]);
    uint32_t minRowM = qrv::IsValidReading(start) ? qrv::ReadingMagnitude(start) : 0xFFFFFF;
    int32_t maxRow = first, minRow = first;
    uint64_t sum = 0, count = 0;
    uint32_t kind = 0;
    for (int32_t r = first; r <= last; ++r) {
        const ReadingWord w = s.readings[r];
        if (!qrv::IsValidReading(w))
            continue;
        const uint32_t m = qrv::ReadingMagnitude(w);
        if (!any || m > maxM) {
            out.maximum = w;
            maxM = m;
            any = true;
        }
        if (m < minM) {
            out.minimum = w;
            minM = m;
        }
        if (r > first && m > maxRowM) {
            maxRow = r;
            maxRowM = m;
        }
        if (r > first && m < minRowM) {
            minRow = r;
            minRowM = m;
        }
        sum += m;
        ++count;
        kind = qrv::ReadingKind(w);
    }
    if (count)
        out.average = (kind << 24) | uint32_t(sum / count);
    out.maximumRow = qrv::IsValidReading(s.readings[maxRow]) ? maxRow : -1;
    out.minimumRow = qrv::IsValidReading(s.readings[minRow]) ? minRow : -1;
    return out;
}
inline double deviation(const RowSeries& s, int32_t first, int32_t last)
{
    const ReadingWord a = summary(s, first, last, 0).average;
    if (!qrv::IsValidReading(a) || !in(s, first, last))
        return 0;
    double sum = 0;
    int n = 0;
    for (int32_t r = first; r <= last; ++r)
        if (qrv::IsValidReading(s.readings[r])) {
            const double d = qrv::DecodeReadingValue(a) - qrv::DecodeReadingValue(s.readings[r]);
            sum += d * d;
            ++n;
        }
    return n ? std::sqrt(sum / n) : 0;
}
// Row i's share of time: half the time to the row before it and half the
// time to the row after it, among the rows that `own` marks (every row
// when null): a probe's own rows in a merged table.
inline int64_t share(const RowSeries& s, int32_t i, const uint8_t* own = nullptr)
{
    int32_t before = i - 1, after = i + 1;
    while (own && before >= 0 && !own[before])
        --before;
    while (own && after < s.rows && !own[after])
        ++after;
    return (before >= 0 ? (s.timeAt(i) - s.timeAt(before)) / 2 : 0) +
           (after < s.rows ? (s.timeAt(after) - s.timeAt(i)) / 2 : 0);
}
// The shares of the valid rows that pass `counts`; false when no valid row passes `finds`.
template <class Finds, class Counts>
bool shares(const RowSeries& s, int32_t first, int32_t last, Finds finds, Counts counts, int64_t& t,
            const uint8_t* own = nullptr)
{
    t = 0;
    bool found = false;
    if (!in(s, first, last))
        return false;
    for (int32_t i = first; i <= last; ++i) {
        const ReadingWord w = s.readings[i];
        if (!qrv::IsValidReading(w) || !finds(w))
            continue;
        found = true;
        if (counts(w))
            t += share(s, i, own);
    }
    return found;
}
inline bool timeAbove(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, bool inclusive, int64_t& t,
                      const uint8_t* own = nullptr)
{
    const uint32_t lm = qrv::ReadingMagnitude(level);
    auto sameKind = [&](ReadingWord w) { return qrv::ReadingKind(w) == qrv::ReadingKind(level); };
    return shares(s, first, last, sameKind, [&](ReadingWord w) {
        return inclusive ? qrv::ReadingMagnitude(w) >= lm : qrv::ReadingMagnitude(w) > lm;
    }, t, own);
}
inline bool timeBetween(const RowSeries& s, int32_t first, int32_t last, ReadingWord lo, ReadingWord hi, int64_t& t,
                        const uint8_t* own = nullptr)
{
    return shares(s, first, last, [](ReadingWord) { return true; }, [&](ReadingWord w) {
        return qrv::ReadingKind(w) == qrv::ReadingKind(lo) && qrv::ReadingMagnitude(w) > qrv::ReadingMagnitude(lo) &&
               qrv::ReadingMagnitude(w) <= qrv::ReadingMagnitude(hi);
    }, t, own);
}
// Walking from `from` toward `to`: the first reading at or above the level after one below it.
inline bool rise(const RowSeries& s, int32_t from, int32_t to, int step, ReadingWord level, int32_t& row)
{
    row = 0;
    bool below = false;
    for (int32_t r = from; r != to + step; r += step) {
        const ReadingWord w = s.readings[r];
        if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::ReadingKind(level))
            continue;
        if (qrv::ReadingMagnitude(w) < qrv::ReadingMagnitude(level))
            below = true;
        else if (below) {
            row = r;
            return true;
        }
    }
    return false;
}
// The largest (smallest) rate of a pair of rows, pair by pair.
inline bool largestRate(const RowSeries& s, int32_t first, int32_t last, int32_t window, bool rise, double& rate,
                        int32_t& kind, int32_t& row)
{
    bool found = false;
    first = std::max<int32_t>(first, 0);
    last = std::min<int32_t>(last, s.rows - 1);
    const int64_t ahead = window / 2, behind = ahead - window;
    for (int64_t i = first; i <= last; ++i) {
        const int64_t a = i + ahead, b = i + behind;
        if (a < 0 || b < 0 || a >= s.rows || b >= s.rows)
            continue;
        const ReadingWord wa = s.readings[a], wb = s.readings[b];
        if (!qrv::IsValidReading(wa) || !qrv::IsValidReading(wb))
            continue;
        // Two readings of one scale: their difference in whole steps
        // (thousandths of a degree, hundredths of a percent).
        const uint32_t ka = qrv::ReadingKind(wa), kb = qrv::ReadingKind(wb);
        auto thousandths = [](uint32_t k) { return k == 1 || k == 9; };
        auto hundredths = [](uint32_t k) { return k == 3 || k == 8; };
        const double steps = double(int64_t(qrv::ReadingMagnitude(wa)) - int64_t(qrv::ReadingMagnitude(wb)));
        const double ms = double(s.timeAt(a) - s.timeAt(b));
        const double r = thousandths(ka) && thousandths(kb) ? steps / ms
                         : hundredths(ka) && hundredths(kb)
                             ? 10 * steps / ms
                             : (qrv::DecodeReadingValue(wa) - qrv::DecodeReadingValue(wb)) * 1000.0 / ms;
        if (!std::isfinite(r))
            continue;
        if (!found || (rise ? r > rate : r < rate)) {
            rate = r;
            kind = int32_t(qrv::ReadingKind(wa));
            row = int32_t(i);
            found = true;
        }
    }
    return found;
}

// The first row of the largest spread of temperatures over the columns.
inline bool largestSpread(const ReadingWord* const* columns, size_t count, int32_t first, int32_t last, int32_t& row,
                          size_t& cold, size_t& hot)
{
    bool found = false;
    uint32_t largest = 0;
    for (int32_t r = first; r <= last; ++r) {
        bool any = false;
        uint32_t hi = 0, lo = 0;
        size_t hiAt = 0, loAt = 0;
        for (size_t k = 0; k < count; ++k) {
            const ReadingWord w = columns[k][r];
            if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                continue;
            const uint32_t m = qrv::ReadingMagnitude(w);
            if (!any) {
                hi = lo = m;
                hiAt = loAt = k;
                any = true;
            } else if (m < lo) {
                lo = m;
                loAt = k;
            } else if (m > hi) {
                hi = m;
                hiAt = k;
            }
        }
        if (any && hi - lo > largest) {
            largest = hi - lo;
            cold = loAt;
            hot = hiAt;
            row = r;
            found = true;
        }
    }
    return found;
}
}  // namespace plainwalk

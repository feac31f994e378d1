// Every cell of a results table worked out the plain way, apart from the
// results engine: the profile's rows laid out one by one (regular samples
// moved by their probes' shifts, the asynchronous times merged after the
// regular sample whose interval holds them), each measure as the walk over
// those rows that defines it, the cure table built and looked up point by
// point, and the cell texts from the unit formatters. Nothing here keeps
// layouts, packs shares or takes rows in blocks: it is what the tests and
// the table fuzz target hold the engine's cells to.
#pragma once

#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "data/resultcolumn.h"
#include "settings/settings.h"
#include "settings/units.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace plainresults {

using qrv::ReadingWord;

constexpr ReadingWord kNoValue = 0x80000005u;

inline bool valid(ReadingWord w) { return w != 0 && !(w & 0x80000000u); }
inline uint32_t magnitude(ReadingWord w) { return w & 0xFFFFFFu; }
inline uint32_t kind(ReadingWord w) { return (w >> 24) & 0x7Fu; }

class PlainResults {
public:
    explicit PlainResults(CProfileDocument& doc) : m_doc(doc)
    {
        CSubDocument::PreserveModified keep(doc);
        m_probes = std::max(0, doc.GetProbeCount());
        m_samples = std::max(0, doc.GetSampleCount());
        m_interval = std::max<int64_t>(0, doc.GetSampleInterval());
        m_ovenStart = doc.GetOvenStartSample();
        m_growing = doc.IsGrowing();
        // Every probe's readings as its buffer holds them, and its shift.
        m_raw.assign(size_t(m_probes), std::vector<ReadingWord>());
        m_shifts.assign(size_t(m_probes), 0);
        for (int p = 0; p < m_probes; ++p) {
            ReadingWord* buffer = nullptr;
            if (!doc.AllocateProbe(p, buffer) || !buffer)
                continue;
            m_raw[size_t(p)].assign(buffer, buffer + m_samples);
            m_shifts[size_t(p)] = doc.GetProbeShift(p);
            doc.FreeProbe(p, buffer, false);
        }
        layOutRows();
        CProbeDocument* layout = doc.GetProbeDocument();
        for (int p = 0; p < m_probes; ++p) {
            m_air.push_back(layout && layout->IsAirProbe(p));
            m_enabled.push_back(!layout || layout->IsProbeEnabled(p));
            m_computed.push_back(doc.IsComputedProbe(p));
        }
    }

    int32_t rows() const { return int32_t(m_times.size()); }
    // Row times as the engine gives them: a complete profile's count from
    // the oven start, a growing profile's from the first sample.
    int64_t rowTime(int32_t r) const
    {
        if (r < 0 || r >= rows())
            return 0;
        return m_growing ? m_times[size_t(r)] : m_times[size_t(r)] - int64_t(m_ovenStart) * m_interval;
    }
    ReadingWord at(int p, int32_t r) const
    {
        return p >= 0 && p < m_probes && r >= 0 && r < rows() ? m_cells[size_t(p)][size_t(r)] : kNoValue;
    }
    // The first row at or after the sample's time (the sample itself on a growing profile).
    int32_t rowOfSample(int32_t n) const
    {
        if (m_growing)
            return n;
        const int64_t t = int64_t(n) * m_interval;
        for (int32_t r = 0; r < rows(); ++r)
            if (m_times[size_t(r)] >= t)
                return r;
        return rows();
    }
    // The probe's reading at sample s moved by its shift: the one its buffer
    // holds at s - shift, no value outside the run.
    ReadingWord regularReading(int p, int32_t s) const
    {
        if (p < 0 || p >= m_probes || m_raw[size_t(p)].empty())
            return kNoValue;
        const int64_t at = int64_t(s) - m_shifts[size_t(p)];
        return at >= 0 && at < m_samples ? m_raw[size_t(p)][size_t(at)] : kNoValue;
    }

    // --- Measures of one probe over the rows of a range ------------------------------
    void range(int32_t start, int32_t end, int32_t& first, int32_t& last) const
    {
        first = std::max(rowOfSample(start), 0);
        last = std::min(rowOfSample(end), rows() - 1);
    }
    ReadingWord maximum(int32_t start, int32_t end, int p) const
    {
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        ReadingWord held = 0;
        for (int32_t r = first; r <= last; ++r)
            if (valid(at(p, r)) && (held == 0 || magnitude(at(p, r)) > magnitude(held)))
                held = at(p, r);
        return held;
    }
    ReadingWord minimum(int32_t start, int32_t end, int p) const
    {
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        ReadingWord held = 0xFFFFFFFFu;
        uint32_t bound = 0xFFFFFF;
        for (int32_t r = first; r <= last; ++r)
            if (valid(at(p, r)) && magnitude(at(p, r)) < bound) {
                held = at(p, r);
                bound = magnitude(held);
            }
        return held;
    }
    ReadingWord average(int32_t start, int32_t end, int p) const
    {
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        uint64_t sum = 0, count = 0;
        uint32_t lastKind = 0;
        for (int32_t r = first; r <= last; ++r)
            if (valid(at(p, r))) {
                sum += magnitude(at(p, r));
                ++count;
                lastKind = kind(at(p, r));
            }
        return count ? (lastKind << 24) | uint32_t(sum / count) : kNoValue;
    }
    double deviation(int32_t start, int32_t end, int p) const
    {
        if (start >= end)
            return 0;
        const double m = qrv::DecodeReadingValue(average(start, end, p));
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        double sum = 0;
        int n = 0;
        for (int32_t r = first; r <= last; ++r)
            if (valid(at(p, r))) {
                const double d = m - qrv::DecodeReadingValue(at(p, r));
                sum += d * d;
                ++n;
            }
        return n == 0 || sum == 0 ? 0 : std::sqrt(sum / n);
    }
    // The row of the largest (smallest) reading: held from the range's first
    // row, with the magnitude of the word there (the largest) or of the
    // reading at the start sample (the smallest, 0xFFFFFF without one), and
    // moved to each later valid row strictly beyond it; -1 when the row held
    // has no valid reading.
    int32_t extremeRow(int32_t start, int32_t end, int p, bool largest) const
    {
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        if (first > last)
            return -1;
        int32_t held = first;
        const ReadingWord atStart = regularReading(p, start);
        uint32_t m = largest ? magnitude(at(p, first)) : valid(atStart) ? magnitude(atStart) : 0xFFFFFF;
        for (int32_t r = first + 1; r <= last; ++r)
            if (valid(at(p, r)) && (largest ? magnitude(at(p, r)) > m : magnitude(at(p, r)) < m)) {
                held = r;
                m = magnitude(at(p, r));
            }
        return valid(at(p, held)) ? held : -1;
    }
    int32_t maximumRow(int32_t start, int32_t end, int p) const { return extremeRow(start, end, p, true); }
    int32_t minimumRow(int32_t start, int32_t end, int p) const { return extremeRow(start, end, p, false); }
    // Rates of the readings a window of rows apart (rows i + 5 and i - 5),
    // in decoded units per second; two readings of one scale from their
    // whole steps, so that equal rates compare equal.
    bool largestRate(int32_t start, int32_t end, int p, bool rise, double& rate, int32_t& rateKind,
                     int32_t& row) const
    {
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        bool found = false;
        for (int32_t i = first; i <= last; ++i) {
            const int32_t a = i + 5, b = i - 5;
            if (b < 0 || a >= rows() || !valid(at(p, a)) || !valid(at(p, b)))
                continue;
            const ReadingWord wa = at(p, a), wb = at(p, b);
            const double ms = double(m_times[size_t(a)] - m_times[size_t(b)]);
            const double steps = double(int64_t(magnitude(wa)) - int64_t(magnitude(wb)));
            auto thousandths = [](uint32_t k) { return k == 1 || k == 9; };
            auto hundredths = [](uint32_t k) { return k == 3 || k == 8; };
            double r = 0;
            if (thousandths(kind(wa)) && thousandths(kind(wb)))
                r = steps / ms;
            else if (hundredths(kind(wa)) && hundredths(kind(wb)))
                r = 10 * steps / ms;
            else
                r = (qrv::DecodeReadingValue(wa) - qrv::DecodeReadingValue(wb)) * 1000.0 / ms;
            if (!std::isfinite(r))
                continue;
            if (!found || (rise ? r > rate : r < rate)) {
                rate = r;
                rateKind = int32_t(kind(wa));
                row = i;
                found = true;
            }
        }
        return found;
    }
    bool startsWithTemperature(int p) const
    {
        int32_t first = 0, last = 0;
        range(0, m_samples, first, last);
        for (int32_t r = first; r <= last; ++r)
            if (valid(at(p, r)))
                return kind(at(p, r)) == 1;
        return false;
    }
    // A row's share of the probe's time: half the time to its own row
    // before and half the time to its own row after (its own rows: the
    // regular samples' and those of its own asynchronous readings).
    int64_t share(int p, int32_t r) const
    {
        int32_t before = r - 1, after = r + 1;
        while (before >= 0 && !own(p, before))
            --before;
        while (after < rows() && !own(p, after))
            ++after;
        return (before >= 0 ? (m_times[size_t(r)] - m_times[size_t(before)]) / 2 : 0) +
               (after < rows() ? (m_times[size_t(after)] - m_times[size_t(r)]) / 2 : 0);
    }
    // The shares of the range's valid rows that `counts` takes; false when
    // no valid row is one that `finds` takes.
    template <class Finds, class Counts>
    bool sharesOf(int32_t start, int32_t end, int p, Finds finds, Counts counts, int64_t& time) const
    {
        time = 0;
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        bool found = false;
        for (int32_t r = first; r <= last; ++r) {
            const ReadingWord w = at(p, r);
            if (!valid(w) || !finds(w))
                continue;
            found = true;
            if (counts(w))
                time += share(p, r);
        }
        return found;
    }
    bool timeAbove(int32_t start, int32_t end, int p, ReadingWord level, bool inclusive, int64_t& time) const
    {
        return sharesOf(
            start, end, p, [&](ReadingWord w) { return kind(w) == kind(level); },
            [&](ReadingWord w) {
                return inclusive ? magnitude(w) >= magnitude(level) : magnitude(w) > magnitude(level);
            },
            time);
    }
    bool timeBetween(int32_t start, int32_t end, int p, ReadingWord lower, ReadingWord upper, int64_t& time) const
    {
        return sharesOf(
            start, end, p, [](ReadingWord) { return true; },
            [&](ReadingWord w) {
                return kind(w) == kind(lower) && magnitude(w) > magnitude(lower) && magnitude(w) <= magnitude(upper);
            },
            time);
    }
    // The first reading at or above the level after one below it, walking
    // forward (or backward) over the range's rows.
    bool crossing(int32_t start, int32_t end, int p, ReadingWord level, bool backward, int32_t& row) const
    {
        row = 0;
        int32_t first = 0, last = 0;
        range(start, end, first, last);
        bool below = false;
        for (int32_t k = 0; k <= last - first; ++k) {
            const int32_t r = backward ? last - k : first + k;
            const ReadingWord w = at(p, r);
            if (!valid(w) || kind(w) != kind(level))
                continue;
            if (magnitude(w) < magnitude(level)) {
                below = true;
            } else if (below) {
                row = r;
                return true;
            }
        }
        return false;
    }
    // The time from the crossing of level a to that of level b, both rising
    // (in that order), or both falling (b's before a's).
    bool timeBetweenCrossings(int32_t start, int32_t end, int p, ReadingWord a, ReadingWord b, bool falling,
                              int64_t& time) const
    {
        int32_t ra = 0, rb = 0;
        if (!crossing(start, end, p, a, falling, ra) || !crossing(start, end, p, b, falling, rb) ||
            (falling ? rb >= ra : ra >= rb))
            return false;
        time = falling ? rowTime(ra) - rowTime(rb) : rowTime(rb) - rowTime(ra);
        return true;
    }
    ReadingWord columnMaximum(const CResultColumn& column) const
    {
        int32_t start = 0, end = 0;
        m_doc.GetZoomRange(column.GetZoomRange(), start, end);
        ReadingWord held = 0;
        for (int p = 0; p < m_probes; ++p) {
            if (!m_enabled[size_t(p)] || (!column.GetIncludeAir() && m_air[size_t(p)]) ||
                (column.GetIncludeVirtual() == 0 && m_computed[size_t(p)]))
                continue;
            const ReadingWord w = maximum(start, end, p);
            if (kind(w) == 1 && w > held)
                held = w;
        }
        return held;
    }

    // --- Cure ------------------------------------------------------------------------
    struct Segment {
        double temperature = 0, time = 0, B = 0, c = 0, slope = 0, intercept = 0;
        uint32_t magnitude = 0;
        bool fault = false;
    };
    // The cure index over the rows of start up to the row of end, excluded;
    // `fault` when a counted reading's contribution is not a finite number >= 0.
    bool cureIndex(int32_t start, int32_t end, int p, double& percent, bool& linear, bool& fault) const
    {
        percent = 0;
        linear = false;
        fault = false;
        if (!m_doc.GetOwnProductDocument())
            return false;
        CSubDocument::PreserveModified keep(m_doc);
        const int32_t model = m_doc.GetLongValue(8, 1, CProductDocument::kCureModel, 0);
        const ReadingWord lower = ReadingWord(m_doc.GetLongValue(8, 1, CProductDocument::kMinTemperature, 0));
        const ReadingWord upper = ReadingWord(m_doc.GetLongValue(8, 1, CProductDocument::kMaxTemperature, 0));
        const int32_t n = std::max(2, m_doc.GetLongValue(8, 1, CProductDocument::kCurePointCount, 0));
        std::vector<Segment> seg(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const ReadingWord t = ReadingWord(m_doc.GetLongValue(8, 4, i, 0));
            seg[size_t(i)].temperature = qrv::DecodeTemperature(t);
            seg[size_t(i)].time = m_doc.GetLongValue(8, 3, i, 0) / 100.0 / 60.0;
            seg[size_t(i)].magnitude = magnitude(t);
        }
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (size_t i = 0; i + 1 < seg.size(); ++i)
                if (seg[i + 1].temperature < seg[i].temperature) {
                    std::swap(seg[i], seg[i + 1]);
                    swapped = true;
                }
        }
        for (size_t i = 0; i + 1 < seg.size(); ++i) {
            Segment& s = seg[i];
            const double Ti = seg[i].temperature, ti = seg[i].time, Tj = seg[i + 1].temperature,
                         tj = seg[i + 1].time;
            if (model == 0) {
                s.c = std::log(ti / tj) / (Ti - Tj);
                s.B = tj / std::exp(s.c * Tj);
                s.fault = !std::isfinite(s.c) || !std::isfinite(s.B);
            } else if (model == 1) {
                s.slope = (ti - tj) / (Ti - Tj);
                s.intercept = ti - s.slope * Ti;
                s.fault = !std::isfinite(s.slope) || !std::isfinite(s.intercept);
            }
        }
        const int32_t first = std::max(rowOfSample(start), 0), endRow = std::min(rowOfSample(end), rows());
        double sum = 0;
        bool counted = false;
        for (int32_t r = first; r < endRow; ++r) {
            const ReadingWord w = at(p, r);
            if (!valid(w) || kind(w) != 1 || magnitude(w) < magnitude(lower))
                continue;
            counted = true;
            const uint32_t m = std::min(magnitude(w), magnitude(upper));
            if (model != 0 && model != 1)
                continue;
            size_t found = 0;
            for (size_t i = 0; i + 1 < seg.size(); ++i)
                if (i == 0 || m >= seg[i].magnitude)
                    found = i;
            const Segment& s = seg[found];
            const double T = qrv::DecodeTemperature((1u << 24) | m);
            const double minutes = model == 0 ? s.B * std::exp(s.c * T) : T * s.slope + s.intercept;
            const double v = double(m_interval) / (minutes * 60 * 1000);
            if (s.fault || !std::isfinite(v) || v < 0)
                fault = true;
            else
                sum += v;
        }
        if (!counted)
            return false;
        percent = sum * 100;
        linear = model == 1;
        return true;
    }

    // --- Cells -------------------------------------------------------------------------
    static std::string notAvailable()
    {
        const std::string s = qrv::LoadResourceString(1304);
        return s.empty() ? "@127@N/A" : s;
    }
    static std::string reading(ReadingWord w, int unit)
    {
        std::string t;
        if (!valid(w) || kind(w) == 1)
            qrv::FormatTemperature(t, w, unit);
        else if (kind(w) == 3)
            qrv::FormatPercentReading(t, w);
        else if (kind(w) == 8)
            qrv::FormatPlainReading(t, w);
        else
            t = "*ER";
        return t;
    }
    static std::string valueOfKind(int k, double v, int unit)
    {
        std::string t;
        if (k == 1) {
            qrv::FormatTemperatureDifference(t, qrv::EncodeTemperature(v), unit);
        } else if (k == 3 || k == 8) {
            // No sign in these words: a falling rate is written with one.
            if (k == 3)
                qrv::FormatPercentReading(t, qrv::EncodeHumidity(std::fabs(v)));
            else
                qrv::FormatPlainReading(t, qrv::EncodeGloss(std::fabs(v)));
            if (v < 0 && t.find_first_of("123456789") != std::string::npos)
                t.insert(0, "-");
        } else {
            t = "*ER";
        }
        return t;
    }
    static std::string duration(int64_t ms)
    {
        std::string t;
        qrv::FormatDuration(t, int(std::clamp<int64_t>(ms / 10, INT32_MIN + 1, INT32_MAX)), 0);
        return t;
    }
    int32_t parameter(const CResultColumn& column, int i, int p) const
    {
        const int32_t value = column.GetParameter(i);
        switch (column.GetParameterSource(i)) {
        case 1:
        case 2:
            if (!m_doc.GetOwnProductDocument())
                return value;
            {
                CSubDocument::PreserveModified keep(m_doc);
                return m_doc.GetLongValue(8, 1,
                                          column.GetParameterSource(i) == 1 ? CProductDocument::kMaxTemperature
                                                                            : CProductDocument::kMinTemperature,
                                          0);
            }
        case 3: return int32_t(columnMaximum(column));
        case 4: {
            if (p == -1)
                return value;
            int32_t start = 0, end = 0;
            m_doc.GetZoomRange(column.GetZoomRange(), start, end);
            return int32_t(maximum(start, end, p));
        }
        default: return value;
        }
    }
    // The cell of the probe in the column; `found` the row time a time cell names (-1: none).
    std::string cell(const CResultColumn& column, int p, int unit, int64_t& found) const
    {
        found = -1;
        int32_t start = 0, end = 0;
        m_doc.GetZoomRange(column.GetZoomRange(), start, end);
        const int k = column.GetKind();
        const bool air = p >= 0 && p < m_probes && m_air[size_t(p)];
        const bool computed = p >= 0 && p < m_probes && m_computed[size_t(p)];
        if (!column.GetIncludeAir() && air && column.GetIncludeVirtual() == 0 && computed && k != 9)
            return notAvailable();
        const ReadingWord p0 = ReadingWord(parameter(column, 0, p)), p1 = ReadingWord(parameter(column, 1, p));
        auto timeText = [&](int32_t row) {
            found = rowTime(row);
            std::string t;
            m_doc.FormatSampleTime64(found, 0, 0, t);
            return t;
        };
        const bool gated = k >= 10 && k <= 17 && k != 14;
        if (gated && !startsWithTemperature(p))
            return notAvailable();
        int64_t t = 0;
        switch (k) {
        case 0: return reading(maximum(start, end, p), unit);
        case 2: return reading(minimum(start, end, p), unit);
        case 4: return reading(average(start, end, p), unit);
        case 1:
        case 3: {
            const int32_t row = k == 1 ? maximumRow(start, end, p) : minimumRow(start, end, p);
            return row == -1 ? std::string() : timeText(row);
        }
        case 5:
        case 6:
        case 7:
        case 8: {
            double rate = 0;
            int32_t rateKind = 0, row = 0;
            if (!largestRate(start, end, p, k <= 6, rate, rateKind, row))
                return {};
            return k == 5 || k == 7 ? valueOfKind(rateKind, rate, unit) : timeText(row);
        }
        case 10:
            if (!timeAbove(start, end, p, p0, true, t))
                return {};
            return (t / 10 < column.GetDuration(0) ? "@127@" : "") + duration(t);
        case 11: return timeBetweenCrossings(start, end, p, p0, p1, false, t) ? duration(t) : "***";
        case 12: return timeBetweenCrossings(start, end, p, p0, p1, true, t) ? duration(t) : "***";
        case 13: return timeBetween(start, end, p, p0, p1, t) ? duration(t) : std::string();
        case 14: {
            if (!startsWithTemperature(p))
                return "@127@*NA";
            double percent = 0;
            bool linear = false, fault = false;
            if (!cureIndex(start, end, p, percent, linear, fault))
                return "***";
            if (fault || !std::isfinite(percent))
                return "@127@***";
            char buf[48];
            std::snprintf(buf, sizeof buf, linear ? "%ld%%" : "%ld", long(std::min(percent + 0.5, 2.0e9)));
            return (percent < 100.0 || percent > 500.0 ? "@127@" : "") + std::string(buf);
        }
        case 15:
        case 16: {
            int32_t row = 0;
            return crossing(start, end, p, p0, k == 16, row) ? timeText(row) : std::string();
        }
        case 17: return timeAbove(start, end, p, p0, false, t) ? duration(t) : std::string();
        case 18: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f", deviation(start, end, p));
            std::string s = buf;
            if (const size_t dot = s.find('.'); dot != std::string::npos)
                s.replace(dot, 1, qrv::GetUnitText(1));
            return s;
        }
        default: return {};
        }
    }

private:
    bool own(int p, int32_t r) const { return m_own[size_t(p)][size_t(r)] != 0; }

    // The rows: on a growing profile its regular samples; on a complete one
    // every regular sample and, after the regular sample whose interval
    // holds it, every distinct asynchronous time (times before the first
    // sample left out, those after the last sample's interval at the end).
    void layOutRows()
    {
        const auto& blocks = m_doc.GetAsynchBlocks();
        std::set<int64_t> distinct;
        if (!m_growing)
            for (const auto& block : blocks)
                for (size_t i = 0; i < block.SampleCount(); ++i)
                    distinct.insert(block.Sample(i).time);
        std::vector<int64_t> asynch(distinct.begin(), distinct.end());
        std::vector<int32_t> sampleOf;
        size_t next = 0;
        while (next < asynch.size() && asynch[next] < 0)
            ++next;
        for (int32_t a = 0; a <= m_samples; ++a) {
            const int64_t t0 = int64_t(a) * m_interval;
            if (a < m_samples) {
                m_times.push_back(t0);
                sampleOf.push_back(a);
            }
            for (; next < asynch.size() && (a == m_samples || asynch[next] < t0 + m_interval); ++next) {
                m_times.push_back(asynch[next]);
                sampleOf.push_back(-1);
            }
        }
        m_cells.assign(size_t(m_probes), std::vector<ReadingWord>(m_times.size(), kNoValue));
        m_own.assign(size_t(m_probes), std::vector<uint8_t>(m_times.size(), 0));
        for (size_t r = 0; r < m_times.size(); ++r) {
            for (int p = 0; p < m_probes; ++p) {
                if (sampleOf[r] >= 0) {
                    m_cells[size_t(p)][r] = regularReading(p, sampleOf[r]);
                    m_own[size_t(p)][r] = 1;
                    continue;
                }
                // The probe's asynchronous reading at this time: the first
                // sample of the time in a block, a later block over an earlier one.
                for (const auto& block : blocks) {
                    if (block.m_Probe != p)
                        continue;
                    for (size_t i = 0; i < block.SampleCount(); ++i)
                        if (block.Sample(i).time == m_times[r]) {
                            m_cells[size_t(p)][r] = block.Sample(i).reading;
                            m_own[size_t(p)][r] = 1;
                            break;
                        }
                }
            }
        }
    }

    CProfileDocument& m_doc;
    int m_probes = 0;
    int32_t m_samples = 0;
    int64_t m_interval = 0;
    int32_t m_ovenStart = 0;
    bool m_growing = false;
    std::vector<std::vector<ReadingWord>> m_raw;  // by probe and sample, as held
    std::vector<int64_t> m_shifts;
    std::vector<int64_t> m_times;                     // by row, since the start of the run
    std::vector<std::vector<ReadingWord>> m_cells;    // by probe and row
    std::vector<std::vector<uint8_t>> m_own;          // the probe's own rows
    std::vector<uint8_t> m_air, m_enabled, m_computed;
};

}  // namespace plainresults

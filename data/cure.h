// Cure of a coating: a paint type's table of cure points (temperature, time)
// and its model turned into a table of segments, and what one reading
// contributes to the cure index.
//
// Model 0 (exponential): cure time in minutes = B * exp(c * T) between two
// neighbouring points. Model 1 (linear): cure time = slope * T + intercept.
// Every reading held for one sample interval at T contributes
// interval / cure time(T) of the full cure; the sum in percent is the cure
// index (100 % = exactly cured).
//
// A segment whose coefficients are not finite (two points at the same
// temperature, a time of 0) is marked faulty, and a contribution that comes
// out infinite, not a number or negative (the linear model extrapolated past
// the point where its time reaches 0) is never added: the caller is told, so
// that the cure cell can show an error mark instead of a falling or
// unbounded index.
#pragma once

#include "data/readingword.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CProductDocument;
class CSubDocument;

// One segment of a cure specification: the lower cure point of the segment
// and the coefficients of both models between it and the next point. The
// last segment of a table carries no coefficients and is never looked up.
class CCureSegment {
public:
    CCureSegment() = default;
    virtual ~CCureSegment() = default;

    double m_B = 0;             // exponential model
    double m_c = 0;             // exponent per degree Celsius
    double m_Temperature = 0;   // degrees Celsius
    double m_Time = 0;          // minutes
    double m_Slope = 0;         // linear model: minutes per degree
    double m_Intercept = 0;     // minutes
    uint32_t m_Magnitude = 0;   // the cure point's temperature word, bits 0-23
    int32_t m_Index = 0;        // the cure point's position in the paint type
    bool m_bFault = false;      // the coefficients could not be computed (set to 0)
};

namespace qrv::cure {

enum Model : int32_t { kExponential = 0, kLinear = 1 };

// The cure specification as the engine uses it: model, limits and segments
// sorted by temperature.
struct CureTable {
    int32_t model = kExponential;
    ReadingWord lower = 0;   // readings below it do not cure
    ReadingWord upper = 0;   // readings above it cure as if they were at it
    std::vector<CCureSegment> segments;

    bool empty() const { return segments.empty(); }
};

// A cure point as the paint type gives it.
struct CurePoint {
    ReadingWord temperature = 0;  // kind 1
    int32_t hundredths = 0;       // cure time
};

// Builds the segments from the points: sorted by temperature (a stable
// exchange sort, equal temperatures keep their order), coefficients of
// segment i from points i and i + 1 by the model; a pair whose coefficients
// are not finite gets all four set to 0 and the fault mark.
void BuildSegments(CureTable& table, const std::vector<CurePoint>& points);

// Reads model (value 1), point count (value 3, never below 2, at most
// kMaxCurePoints), lower and upper temperature (values 5 and 6) and the
// points of a paint type from the document that holds its blocks (tag 8:
// the paint type itself, or a profile with its own copy), by key.
void ReadPaintType(CSubDocument& holder, int32_t& model, ReadingWord& lower, ReadingWord& upper,
                   std::vector<CurePoint>& points);
constexpr int kMaxCurePoints = 1024;

// The segment for a temperature magnitude: the one whose lower point is the
// highest point at or below it, segment 0 below the lowest point. Null for a
// table of fewer than two points.
const CCureSegment* FindSegment(const CureTable& table, uint32_t magnitude);

// What one reading contributes, for a sample interval in milliseconds.
struct Contribution {
    bool counts = false;  // valid, kind 1, at or above the lower temperature
    bool capped = false;  // above the upper temperature
    bool fault = false;   // counted, but its value is not a finite number >= 0
    double value = 0;     // fraction of the full cure; 0 when it does not count or is faulty
};
Contribution Contribute(const CureTable& table, ReadingWord reading, double intervalMs);

struct CureSum;
class ContributionCache;
CureSum SumReadings(ContributionCache& cache, const ReadingWord* readings, size_t count);
CureSum CumulativeCure(ContributionCache& cache, const ReadingWord* readings, size_t count, double scale,
                       float* curve);

// Contributions by reading, each temperature computed once: a table over the
// magnitudes from the lower to the upper temperature, filled as readings
// ask for them. Gives exactly what Contribute gives.
class ContributionCache {
public:
    ContributionCache(const CureTable& table, double intervalMs);
    Contribution Get(ReadingWord reading);

private:
    friend CureSum SumReadings(ContributionCache& cache, const ReadingWord* readings, size_t count);
    friend CureSum CumulativeCure(ContributionCache& cache, const ReadingWord* readings, size_t count, double scale,
                                  float* curve);
    // The memo of a magnitude from the lower to the upper one, computed when missing.
    double memo(uint32_t m);
    // Every entry from..to (offsets from the lower magnitude) computed.
    void fill(uint32_t from, uint32_t to);
    // The readings in runs: the look-up offsets of each run (those that do
    // not count look up a 0) and the entries the counted ones need computed,
    // before `run(first, n, offsets, counted)` takes the run.
    template <class Run>
    void lookUpRuns(const ReadingWord* readings, size_t count, CureSum& sum, Run&& run);

    const CureTable& m_table;
    double m_interval;
    uint32_t m_lower = 0, m_upper = 0;
    // By offset from the lower magnitude, and a last entry of 0; -1 for a
    // faulty one. Only the entries of the run m_filledFrom..m_filledTo are
    // computed (none while from > to).
    std::unique_ptr<double[]> m_memo;
    size_t m_entries = 0;
    uint32_t m_filledFrom = 1, m_filledTo = 0;
    bool m_anyFault = false;  // some entry computed is faulty
};
constexpr uint32_t kMaxCachedMagnitudes = 1u << 22;

// Sums the contributions of a run of readings (a plain array); the
// percentage is sum * 100. Faulty contributions are left out and counted.
struct CureSum {
    double percent = 0;
    bool counted = false;
    bool capped = false;
    int faults = 0;
};
CureSum SumReadings(const CureTable& table, const ReadingWord* readings, size_t count, double intervalMs);
// The same with a cache kept by the caller over several runs (same table and interval).
CureSum SumReadings(ContributionCache& cache, const ReadingWord* readings, size_t count);
// The cure so far after each reading, in percent over `scale`, into curve[0..count):
// one running sum in reading order (a reading that adds nothing repeats the
// entry before it, 0 before the first). Returns what SumReadings returns.
CureSum CumulativeCure(ContributionCache& cache, const ReadingWord* readings, size_t count, double scale,
                       float* curve);

}  // namespace qrv::cure

// Fills `segments` from the paint type's cure points (one per point, value 3
// of the paint type) and fits them as BuildSegments does, by the paint
// type's cure style: sorted by temperature, segment k from point k to k + 1.
// A pair that cannot be fitted (equal temperatures, a time of 0) keeps all
// four coefficients at 0, so it evaluates to 0 minutes.
void FitCureSegments(CProductDocument& paint, std::vector<CCureSegment>& segments);

// The curve's time in minutes at `celsius` by segment `k` and cure style
// (0 exponential, 1 linear).
double CureSegmentTime(const CCureSegment& segment, int style, double celsius);

// The segment a temperature falls in, for drawing and reading the curve:
// the highest k <= n - 2 whose point is not above it, 0 below all points;
// -1 for fewer than two segments.
int CureSegmentAt(const std::vector<CCureSegment>& segments, double celsius);

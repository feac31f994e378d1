// The measures of one probe's rows: extremes, average and spread, rates,
// times above and between levels, and crossings. Each is one pass over the
// rows of its range, written so that the compiler can take many rows at a
// time; each gives the answer of the plain row-by-row walk its comment
// describes (the standard deviation of temperatures and the rates of two
// readings of one scale from whole steps, so exactly).
#pragma once

#include "data/readingword.h"
#include "data/widepass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv::measures {

// One probe's readings by row and the row times (milliseconds), `rows` long.
// `step` is the time between every two neighbouring rows when the rows lie on
// a regular grid, and -1 when they do not: the time measures then count rows
// instead of adding up their shares. On a grid `times` may be left null: row
// r is then at start + r * step; otherwise row r is at start + times[r].
struct RowSeries {
    const ReadingWord* readings = nullptr;
    const int64_t* times = nullptr;
    int32_t rows = 0;
    int64_t step = -1;
    int64_t start = 0;

    ReadingWord at(int64_t r) const { return r >= 0 && r < rows ? readings[r] : kReadingNoValue; }
    // The time of a row of the series.
    int64_t timeAt(int64_t r) const { return times ? start + times[r] : start + r * step; }
    int64_t time(int64_t r) const { return r >= 0 && r < rows ? timeAt(r) : 0; }
};

// Rows first..last, both included, clipped to the series. Every function
// below takes rows, not samples.
ReadingWord Maximum(const RowSeries& s, int32_t first, int32_t last);
ReadingWord Minimum(const RowSeries& s, int32_t first, int32_t last);
int32_t MaximumRow(const RowSeries& s, int32_t first, int32_t last);
// `startReading` is the probe's reading at the range's start sample.
int32_t MinimumRow(const RowSeries& s, int32_t first, int32_t last, ReadingWord startReading);
ReadingWord Average(const RowSeries& s, int32_t first, int32_t last);
double StandardDeviation(const RowSeries& s, int32_t first, int32_t last);
// The same around an average already taken (the Average of the same range).
double StandardDeviationAround(const RowSeries& s, int32_t first, int32_t last, ReadingWord average);
// Largest rising (rise true) or falling rate in decoded units per second over
// a window of rows; the rows of a pair may lie outside the range.
// `inverseSpans` (for a series with row times, from InversePairSpans with the
// same window) lets it pass over most rows without walking them one by one.
bool LargestRate(const RowSeries& s, int32_t first, int32_t last, int32_t window, bool rise, double& rate,
                 int32_t& kind, int32_t& row, const float* inverseSpans = nullptr);
// For each row of a series with row times: 1 / the milliseconds its pair of
// rows for the window spans (0 where the pair leaves the series or spans no
// time). Null without the times or the memory.
LargeArray<float> InversePairSpans(const RowSeries& s, int32_t window);
// Pairs of rows a window apart in groups that span one time each, in flat
// arrays: group g's pairs are entries start[g]..start[g + 1] - 1, in row
// order; entry k pairs the reading at later[k] with the one gap[g] places
// before it, and stands for row row[k]. Made once, read for every probe.
struct RatePairs {
    std::vector<int64_t> ms, gap;
    std::vector<size_t> start;
    LargeArray<int32_t> row, later;
    // Room for one group's readings, used again by every call.
    LargeArray<ReadingWord> laterWords, earlierWords;
};
// The pairs of rows whose two rows both hold a regular sample
// (sampleOfRow >= 0), whose rows lie at sample x interval: a pair spans the
// count of samples between its rows times the interval. The readings are
// then those of the regular samples, by sample.
RatePairs PairsOfRegularRows(const int32_t* sampleOfRow, int32_t rows, int32_t window, int64_t interval);
// LargestRate over rows first..last where only the listed pairs can hold
// two readings: the best rate, and the first row among equal ones.
bool LargestRateOfPairs(const ReadingWord* readings, const RatePairs& pairs, int32_t first, int32_t last, bool rise,
                        double& rate, int32_t& kind, int32_t& row);
// The same pairs of regular rows by their later sample: a regular sample is
// the later reading of at most one pair (that of the row window / 2 rows
// before its own), so one code per sample names the group of its pair's gap
// in samples (0: none). Made once, read for every probe with one plain pass
// per group; not usable when the gaps fall into more than kMaxCodedGaps groups.
constexpr size_t kMaxCodedGaps = 16;
struct CodedPairs {
    bool usable = false;
    std::vector<int64_t> gap, ms;
    LargeArray<uint8_t> code;
    const int32_t* rowOfSample = nullptr;  // the rows of the regular samples
    int32_t samples = 0;
    int64_t ahead = 0;  // a pair's row lies this many rows before its later row
};
CodedPairs CodePairsOfRegularRows(const int32_t* sampleOfRow, const int32_t* rowOfSample, int32_t rows,
                                  int32_t samples, int32_t window, int64_t interval);
// LargestRateOfPairs over the coded pairs: the same answer.
bool LargestRateOfCodedPairs(const ReadingWord* readings, const CodedPairs& pairs, int32_t first, int32_t last,
                             bool rise, double& rate, int32_t& kind, int32_t& row);
// The kind of the first valid reading is a temperature.
bool StartsWithTemperature(const RowSeries& s, int32_t first, int32_t last);
bool TimeAbove(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, bool inclusive, int64_t& time);
bool TimeBetween(const RowSeries& s, int32_t first, int32_t last, ReadingWord lower, ReadingWord upper,
                 int64_t& time);
// The same two over rows that stand for some rows of a longer sequence:
// weights[r] is row r's share there (half the time to the row before it and
// half to the row after it in that sequence); null weights: the rows' own shares.
// `narrow`, when given, holds the same weights, each below kNarrowWeight
// (`weights` may then be null).
constexpr uint32_t kNarrowWeight = uint32_t(1) << 16;
bool TimeAboveWeighted(const RowSeries& s, int32_t first, int32_t last, const int64_t* weights, ReadingWord level,
                       bool inclusive, int64_t& time, const uint16_t* narrow = nullptr);
bool TimeBetweenWeighted(const RowSeries& s, int32_t first, int32_t last, const int64_t* weights, ReadingWord lower,
                         ReadingWord upper, int64_t& time, const uint16_t* narrow = nullptr);
bool RiseThrough(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, int32_t& row);
bool RiseThroughBackward(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, int32_t& row);
// Rows first up to `end`, `end` excluded.
bool FallBelow(const RowSeries& s, int32_t first, int32_t end, ReadingWord level, int32_t& row);

// Over the rows first..last (within the columns) of several probes' columns:
// the first row of the largest spread between the smallest and the largest
// temperature (kind 1) of the probes there, and the columns that hold them
// (the first of each). False when no row has two different temperatures.
bool LargestSpread(const ReadingWord* const* columns, size_t count, int32_t first, int32_t last, int32_t& row,
                   size_t& coldest, size_t& hottest);

// Maximum, Minimum, Average, MaximumRow and MinimumRow of one range in a
// single pass, each with exactly the answer of its own function.
struct Summary {
    ReadingWord maximum = 0;
    ReadingWord minimum = 0xFFFFFFFFu;
    ReadingWord average = kReadingNoValue;
    int32_t maximumRow = -1;
    int32_t minimumRow = -1;
    // The valid readings: their count; whether all of them are temperatures
    // in thousandths of a degree, and then the sums of their magnitudes and
    // of their squared magnitudes (exact).
    uint32_t valid = 0;
    bool allThousandths = false;
    uint64_t magnitudes = 0;
    unsigned __int128 squares = 0;
};
Summary Summarize(const RowSeries& s, int32_t first, int32_t last, ReadingWord startReading);
// The standard deviation around `average` from the sums of a summary of the
// same range, without another pass. False when the readings or the average
// are not all temperatures in thousandths: StandardDeviationAround then.
bool DeviationFromSums(const Summary& summary, ReadingWord average, double& deviation);

}  // namespace qrv::measures

#include "data/measures.h"

#include "data/widepass.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

namespace qrv::measures {
namespace {

constexpr uint32_t kMask = kReadingMagnitudeMask;
constexpr uint32_t kFirstValid = 1, kLastValid = 0x7FFFFFFFu;

// A word carries a value: bit 31 clear and not 0, so positive as a signed word.
inline bool valid(uint32_t w) { return int32_t(w) > 0; }

// The kinds decoded as thousandths over -300 degrees, and those decoded as hundredths.
inline bool thousandths(uint32_t w)
{
    static_assert((kReadingKindTemperature | 8) == kReadingKindTemperature9);
    return ((w >> 24) | 8) == kReadingKindTemperature9;  // kinds 1 and 9; an error word gives 0x88 and up
}
// Not 0 unless the word is a thousandths word.
inline uint32_t notThousandths(uint32_t w) { return ((w >> 24) | 8) ^ kReadingKindTemperature9; }
inline bool hundredths(uint32_t w)
{
    const uint32_t k = w >> 24;
    return (k == kReadingKindHumidity) | (k == kReadingKindGloss);
}

// Rows first..last clipped to the series; false when nothing is left.
bool clip(const RowSeries& s, int32_t& first, int32_t& last)
{
    first = std::max<int32_t>(first, 0);
    last = std::min<int32_t>(last, s.rows - 1);
    return first <= last;
}

// The valid words of one kind whose magnitudes lie in lo..hi are one run of
// word values, from + 0 .. from + span: a word is in it when word - from,
// taken unsigned, is at most span.
struct WordRun {
    uint32_t from = 1;
    uint32_t span = 0;
    bool empty = true;
};
WordRun kindRun(uint32_t kind, uint32_t lo, uint32_t hi)
{
    WordRun run;
    if (lo > hi || hi > kMask || kind > 0x7F)
        return run;
    const uint32_t a = std::max<uint32_t>((kind << 24) | lo, kFirstValid);  // the word 0 holds no value
    const uint32_t b = (kind << 24) | hi;
    if (a > b)
        return run;
    run.from = a;
    run.span = b - a;
    run.empty = false;
    return run;
}
constexpr WordRun kAnyValid{kFirstValid, kLastValid - kFirstValid, false};

constexpr size_t kBlock = 64;

// The first word of w[0..n) in the run, n when none.
QRV_WIDE size_t firstInRun(const uint32_t* w, size_t n, uint32_t from, uint32_t span)
{
    size_t i0 = 0;
    for (; i0 + kBlock <= n; i0 += kBlock) {
        uint32_t any = 0;
        for (size_t i = 0; i < kBlock; ++i)
            any |= uint32_t(w[i0 + i] - from <= span);
        if (any)
            break;
    }
    for (size_t i = i0; i < n; ++i)
        if (w[i] - from <= span)
            return i;
    return n;
}

// The last word of w[0..n) in the run, n when none.
QRV_WIDE size_t lastInRun(const uint32_t* w, size_t n, uint32_t from, uint32_t span)
{
    size_t i1 = n;
    for (; i1 >= kBlock; i1 -= kBlock) {
        uint32_t any = 0;
        for (size_t i = i1 - kBlock; i < i1; ++i)
            any |= uint32_t(w[i] - from <= span);
        if (any)
            break;
    }
    for (size_t i = i1; i-- > 0;)
        if (w[i] - from <= span)
            return i;
    return n;
}

QRV_WIDE uint32_t countInRun(const uint32_t* w, size_t n, uint32_t from, uint32_t span)
{
    uint32_t count = 0;
    for (size_t i = 0; i < n; ++i)
        count += uint32_t(w[i] - from <= span);
    return count;
}

// The first valid word of w[0..n) of magnitude m, n when none.
size_t firstOfMagnitude(const uint32_t* w, size_t n, uint32_t m)
{
    for (size_t i = 0; i < n; ++i)
        if (valid(w[i]) && (w[i] & kMask) == m)
            return i;
    return n;
}

// Largest and smallest magnitude, sum of magnitudes and count of the valid
// words; count of the thousandths words and the sum of their squared
// magnitudes (exact). Blocks of kStatBlock words also leave their largest
// and smallest magnitude, so that the first word of an extreme is found
// without another pass.
constexpr size_t kStatBlock = 256;
struct Stats {
    uint32_t maxM = 0;
    uint32_t minM = 0xFFFFFFFFu;
    uint64_t sum = 0;
    uint32_t count = 0;
    uint32_t thousandths = 0;
    unsigned __int128 squares = 0;
};
QRV_WIDE void validStats(const uint32_t* w, size_t n, Stats& out, uint32_t* blockMax, uint32_t* blockMin)
{
    uint32_t mx = 0, mn = 0xFFFFFFFFu, count = 0, thousandthCount = 0;
    uint64_t sum = 0;
    unsigned __int128 squares = 0;
    for (size_t i0 = 0, b = 0; i0 < n; i0 += kStatBlock, ++b) {
        const size_t e = std::min(n, i0 + kStatBlock);
        // 256 magnitudes of 24 bits add up to less than 2^32, their squares
        // to less than 2^56.
        uint32_t bmx = 0, bmn = 0xFFFFFFFFu, partial = 0, c = 0, t = 0;
        uint64_t sq = 0;
        // Mostly every word of a block is a temperature: then every one
        // counts. Otherwise mostly every word is a temperature or holds no
        // value (a row of another probe's own time): the valid ones count,
        // all of them thousandths.
        uint32_t other = 0, otherValid = 0;
        for (size_t i = i0; i < e; ++i) {
            const uint32_t x = w[i];
            other |= notThousandths(x);
            otherValid |= notThousandths(x) & (0u - uint32_t(int32_t(x) > 0));
        }
        if (other && !otherValid) {
            for (size_t i = i0; i < e; ++i) {
                const uint32_t x = w[i];
                const uint32_t v = uint32_t(int32_t(x) > 0);
                const uint32_t keep = 0u - v;
                const uint32_t m = x & kMask & keep;
                bmx = std::max(bmx, m);
                bmn = std::min(bmn, m | ~keep);
                partial += m;
                c += v;
                sq += uint64_t(m) * m;
            }
            t = c;
        } else if (!other) {
            for (size_t i = i0; i < e; ++i) {
                const uint32_t m = w[i] & kMask;
                bmx = std::max(bmx, m);
                bmn = std::min(bmn, m);
                partial += m;
                sq += uint64_t(m) * m;
            }
            c = t = uint32_t(e - i0);
        } else {
            for (size_t i = i0; i < e; ++i) {
                const uint32_t x = w[i];
                const uint32_t v = uint32_t(int32_t(x) > 0);
                const uint32_t keep = 0u - v;  // all ones for a valid word
                const uint32_t m = x & kMask;
                bmx = std::max(bmx, m & keep);
                bmn = std::min(bmn, m | ~keep);
                partial += m & keep;
                c += v;
                const uint32_t th = uint32_t(thousandths(x));
                const uint64_t mt = m & (0u - th);
                sq += mt * mt;
                t += th;
            }
        }
        blockMax[b] = bmx;
        blockMin[b] = bmn;
        mx = std::max(mx, bmx);
        mn = std::min(mn, bmn);
        sum += partial;
        count += c;
        thousandthCount += t;
        squares += sq;
    }
    out.maxM = mx;
    out.minM = mn;
    out.sum = sum;
    out.count = count;
    out.thousandths = thousandthCount;
    out.squares = squares;
}

constexpr size_t kRateBlock = 256;
// `Masked`: only the pairs whose code is `value` are taken; the others count
// as pairs without two valid readings.
template <bool Masked>
[[gnu::always_inline]] inline void largestStepsOf(const uint32_t* p, const uint32_t* q, const uint8_t* code,
                                                  uint8_t value, size_t n, int32_t* blockT, int32_t* blockH,
                                                  uint32_t* blockMixed)
{
    for (size_t i0 = 0, b = 0; i0 < n; i0 += kRateBlock, ++b) {
        const size_t e = std::min(n, i0 + kRateBlock);
        int32_t bt = INT32_MIN, bh = INT32_MIN;
        uint32_t mixed = 0;
        // Mostly every pair of a block is of two temperatures: then only the
        // differences are taken.
        uint32_t other = 0;
        for (size_t i = i0; i < e; ++i)
            other |= notThousandths(p[i]) | notThousandths(q[i]);
        if (!other) {
            for (size_t i = i0; i < e; ++i) {
                const int32_t d = int32_t(p[i] & kMask) - int32_t(q[i] & kMask);
                if constexpr (Masked) {
                    const uint32_t on = uint32_t(code[i] == value);
                    bt = std::max(bt, int32_t((uint32_t(d) & (0u - on)) | (0x80000000u & (on - 1u))));
                } else {
                    bt = std::max(bt, d);
                }
            }
            blockT[b] = bt;
            blockH[b] = bh;
            blockMixed[b] = 0;
            continue;
        }
        for (size_t i = i0; i < e; ++i) {
            const uint32_t x = p[i], y = q[i];
            const uint32_t on = Masked ? uint32_t(code[i] == value) : 1u;
            const int32_t d = int32_t(x & kMask) - int32_t(y & kMask);
            const uint32_t t2 = uint32_t(thousandths(x)) & uint32_t(thousandths(y));
            const uint32_t h2 = uint32_t(hundredths(x)) & uint32_t(hundredths(y));
            const uint32_t tt = t2 & on, hh = h2 & on;
            // INT32_MIN where the pair is not of the scale, d where it is.
            const int32_t dt = int32_t((uint32_t(d) & (0u - tt)) | (0x80000000u & (tt - 1u)));
            const int32_t dh = int32_t((uint32_t(d) & (0u - hh)) | (0x80000000u & (hh - 1u)));
            bt = std::max(bt, dt);
            bh = std::max(bh, dh);
            mixed += uint32_t(valid(x)) & uint32_t(valid(y)) & (1u - t2) & (1u - h2) & on;
        }
        blockT[b] = bt;
        blockH[b] = bh;
        blockMixed[b] = mixed;
    }
}

// Over pairs (p[i], q[i]) in blocks of kRateBlock: the largest p - q in
// magnitude steps of the pairs of two thousandths words and of the pairs of
// two hundredths words (INT32_MIN for none), and the count of the other pairs
// of two valid words.
QRV_WIDE void largestSteps(const uint32_t* p, const uint32_t* q, size_t n, int32_t* blockT, int32_t* blockH,
                           uint32_t* blockMixed)
{
    largestStepsOf<false>(p, q, nullptr, 0, n, blockT, blockH, blockMixed);
}

// The same over the pairs whose code is `value`.
QRV_WIDE void largestStepsMasked(const uint32_t* p, const uint32_t* q, const uint8_t* code, uint8_t value, size_t n,
                                 int32_t* blockT, int32_t* blockH, uint32_t* blockMixed)
{
    largestStepsOf<true>(p, q, code, value, n, blockT, blockH, blockMixed);
}

// The sum of the weights of the words of w[0..n) in the run.
QRV_WIDE int64_t weightsInRun(const uint32_t* w, const int64_t* weight, size_t n, uint32_t from, uint32_t span)
{
    int64_t t = 0;
    for (size_t i = 0; i < n; ++i)
        t += weight[i] & (0 - int64_t(w[i] - from <= span));
    return t;
}

// The same with weights below kNarrowWeight in 16 bits: 65,536 of them add
// up to less than 2^32, so blocks of 4,096 are added in 32 bits.
QRV_WIDE int64_t narrowWeightsInRun(const uint32_t* w, const uint16_t* weight, size_t n, uint32_t from, uint32_t span)
{
    int64_t t = 0;
    for (size_t i0 = 0; i0 < n; i0 += 4096) {
        const size_t e = std::min(n, i0 + 4096);
        uint32_t partial = 0;
        for (size_t i = i0; i < e; ++i)
            partial += uint32_t(weight[i]) & (0u - uint32_t(w[i] - from <= span));  // every weight read: no masked loads
        t += partial;
    }
    return t;
}

// Half of the time to the row before and half of the time to the row after:
// the share of row i in a time above or between levels.
inline int64_t rowShare(const RowSeries& s, int32_t i)
{
    int64_t t = 0;
    if (i > 0)
        t += (s.timeAt(i) - s.timeAt(i - 1)) / 2;
    if (i + 1 < s.rows)
        t += (s.timeAt(i + 1) - s.timeAt(i)) / 2;
    return t;
}

// The shares of the rows first..last whose words lie in the run.
int64_t sharesInRun(const RowSeries& s, int32_t first, int32_t last, const WordRun& run)
{
    if (run.empty)
        return 0;
    auto in = [&](int32_t i) { return s.readings[i] - run.from <= run.span; };
    if (s.step >= 0) {
        // On a regular grid every row has two half steps, the first and the
        // last row of the series one.
        const int64_t half = s.step / 2;
        const int64_t count = countInRun(s.readings + first, size_t(last - first + 1), run.from, run.span);
        int64_t t = count * 2 * half;
        if (first == 0 && in(0))
            t -= half;
        if (last == s.rows - 1 && in(last))
            t -= half;
        return t;
    }
    int64_t t = 0;
    for (int32_t i = first; i <= last; ++i)
        if (in(i))
            t += rowShare(s, i);
    return t;
}

bool anyInRun(const RowSeries& s, int32_t first, int32_t last, const WordRun& run)
{
    return !run.empty && firstInRun(s.readings + first, size_t(last - first + 1), run.from, run.span) <
                             size_t(last - first + 1);
}

}  // namespace

ReadingWord Maximum(const RowSeries& s, int32_t first, int32_t last)
{
    return Summarize(s, first, last, kReadingNoValue).maximum;
}

ReadingWord Minimum(const RowSeries& s, int32_t first, int32_t last)
{
    return Summarize(s, first, last, kReadingNoValue).minimum;
}

int32_t MaximumRow(const RowSeries& s, int32_t first, int32_t last)
{
    return Summarize(s, first, last, kReadingNoValue).maximumRow;
}

int32_t MinimumRow(const RowSeries& s, int32_t first, int32_t last, ReadingWord startReading)
{
    return Summarize(s, first, last, startReading).minimumRow;
}

ReadingWord Average(const RowSeries& s, int32_t first, int32_t last)
{
    return Summarize(s, first, last, kReadingNoValue).average;
}

Summary Summarize(const RowSeries& s, int32_t first, int32_t last, ReadingWord startReading)
{
    // What the row-by-row walks give:
    // - maximum (minimum): the first valid word of the greatest (smallest)
    //   magnitude; no minimum when the smallest is 0xFFFFFF;
    // - average: the mean magnitude of the valid words, truncated, with the
    //   kind of the last of them;
    // - maximumRow: held from the first row (its magnitude, valid or not) and
    //   moved to each later valid row of a greater magnitude;
    // - minimumRow: the same from the start reading (0xFFFFFF when it has no
    //   value) toward smaller magnitudes;
    // - either row is -1 when the row it ends on holds no value.
    Summary out;
    if (!clip(s, first, last))
        return out;
    const uint32_t* w = s.readings;
    const uint32_t w0 = w[first], m0 = w0 & kMask;
    // The rows after the first in one pass; the first row is added by hand,
    // as the row searches start from it.
    const size_t restN = size_t(last - first);
    const uint32_t* rest = w + first + 1;
    std::vector<uint32_t> blocks(2 * (restN / kStatBlock + 1));
    uint32_t* blockMax = blocks.data();
    uint32_t* blockMin = blockMax + restN / kStatBlock + 1;
    Stats later;
    validStats(rest, restN, later, blockMax, blockMin);
    // The first valid word of the rest of magnitude m, which is the largest
    // (smallest) of the rest: in the first block whose largest (smallest) it is.
    auto firstInRest = [&](uint32_t m, const uint32_t* extremes) -> size_t {
        size_t b = 0;
        while (extremes[b] != m)
            ++b;
        const size_t from = b * kStatBlock;
        return from + firstOfMagnitude(rest + from, std::min(kStatBlock, restN - from), m);
    };
    Stats all = later;
    if (valid(w0)) {
        all.maxM = std::max(all.maxM, m0);
        all.minM = std::min(all.minM, m0);
        all.sum += m0;
        all.count += 1;
        all.thousandths += thousandths(w0);
        all.squares += thousandths(w0) ? uint64_t(m0) * m0 : 0;
    }
    if (all.count) {
        const bool firstIsMax = valid(w0) && m0 == all.maxM;
        out.maximum = firstIsMax ? w0 : rest[firstInRest(all.maxM, blockMax)];
        if (all.minM < kMask) {
            const bool firstIsMin = valid(w0) && m0 == all.minM;
            out.minimum = firstIsMin ? w0 : rest[firstInRest(all.minM, blockMin)];
        }
        const size_t lastValid = size_t(first) + lastInRun(w + first, restN + 1, kAnyValid.from, kAnyValid.span);
        out.average = (ReadingKind(w[lastValid]) << 24) | (uint32_t(all.sum / all.count) & kMask);
    }
    int32_t maxRow = first, minRow = first;
    if (later.count && later.maxM > m0)
        maxRow = first + 1 + int32_t(firstInRest(later.maxM, blockMax));
    const uint32_t h0 = IsValidReading(startReading) ? ReadingMagnitude(startReading) : kMask;
    if (later.count && later.minM < h0)
        minRow = first + 1 + int32_t(firstInRest(later.minM, blockMin));
    out.maximumRow = valid(w[maxRow]) ? maxRow : -1;
    out.minimumRow = valid(w[minRow]) ? minRow : -1;
    out.valid = all.count;
    out.allThousandths = all.thousandths == all.count;
    out.magnitudes = all.sum;
    out.squares = all.squares;
    return out;
}

bool DeviationFromSums(const Summary& summary, ReadingWord average, double& deviation)
{
    deviation = 0;
    if (!IsValidReading(average) || !thousandths(average) || !summary.allThousandths)
        return false;
    if (summary.valid == 0)
        return true;
    // Readings and average in thousandths of a degree: the squared
    // differences add up exactly, as sum m^2 - 2 a sum m + n a^2.
    const __int128 a = ReadingMagnitude(average);
    const __int128 squares = __int128(summary.squares) - 2 * a * __int128(summary.magnitudes) +
                             __int128(summary.valid) * a * a;
    if (squares > 0)
        deviation = std::sqrt(double(squares) / 1.0e6 / double(summary.valid));
    return true;
}

double StandardDeviation(const RowSeries& s, int32_t first, int32_t last)
{
    const Summary summary = Summarize(s, first, last, kReadingNoValue);
    double deviation = 0;
    if (DeviationFromSums(summary, summary.average, deviation))
        return deviation;
    return StandardDeviationAround(s, first, last, summary.average);
}

double StandardDeviationAround(const RowSeries& s, int32_t first, int32_t last, ReadingWord average)
{
    // The root of the mean square of (average - reading) over the valid
    // readings, each decoded; 0 when there is none or every one equals it.
    if (!IsValidReading(average) || !clip(s, first, last))
        return 0;
    double deviation = 0;
    if (thousandths(average) && DeviationFromSums(Summarize(s, first, last, kReadingNoValue), average, deviation))
        return deviation;
    const double m = DecodeReadingValue(average);
    double sum = 0;
    uint64_t count = 0;
    for (int32_t r = first; r <= last; ++r) {
        const ReadingWord w = s.readings[r];
        if (!IsValidReading(w))
            continue;
        const double d = m - DecodeReadingValue(w);
        sum += d * d;
        ++count;
    }
    if (count == 0 || sum == 0)
        return 0;
    return std::sqrt(sum / double(count));
}

namespace {
// The rate of a pair per second: the difference of the decoded readings over
// the time between them. Two readings of one scale differ by a whole number
// of steps, and that number is used as it is (a thousandth of a degree, a
// hundredth of a percent), so that equal differences give equal rates.
inline double pairRate(ReadingWord later, ReadingWord earlier, int64_t ms)
{
    const int64_t steps = int64_t(ReadingMagnitude(later)) - int64_t(ReadingMagnitude(earlier));
    if (thousandths(later) && thousandths(earlier))
        return double(steps) / double(ms);
    if (hundredths(later) && hundredths(earlier))
        return double(10 * steps) / double(ms);
    return (DecodeReadingValue(later) - DecodeReadingValue(earlier)) * 1000.0 / double(ms);
}
}  // namespace

namespace {
// Of n pairs (later[k], earlier[k]) of readings that all span the same time,
// the ones that can hold the largest (rise) or smallest rate, in order: of
// the pairs of one scale only the first of the largest difference in steps,
// and each pair of readings of two scales.
// With `code`, only the pairs whose code is `value` are taken.
template <class Visit>
void candidatePairs(const uint32_t* later, const uint32_t* earlier, size_t n, bool rise, Visit visit,
                    const uint8_t* code = nullptr, uint8_t value = 0)
{
    if (n == 0)
        return;
    const uint32_t* p = rise ? later : earlier;
    const uint32_t* q = rise ? earlier : later;
    const size_t blocks = (n + kRateBlock - 1) / kRateBlock;
    std::vector<int32_t> steps(2 * blocks);
    std::vector<uint32_t> mixed(blocks);
    int32_t* blockT = steps.data();
    int32_t* blockH = blockT + blocks;
    largestSteps(p, q, n, blockT, blockH, mixed.data());
    if (code) {
        // The pairs taken are some of all: a block's largest of them is at
        // most its largest of all. Of each scale the blocks that can hold
        // the largest taken are those whose largest of all reaches it; it is
        // at least that of the block with the largest of all. Those blocks
        // get their largest of the pairs taken, every other block none (its
        // count of pairs of two scales stays that of all its pairs: blocks
        // are walked by it, pair by pair with the code).
        std::vector<int32_t> taken(2 * blocks, INT32_MIN);
        std::vector<uint8_t> exact(blocks, 0);
        auto take = [&](size_t b) {
            if (exact[b])
                return;
            exact[b] = 1;
            const size_t b0 = b * kRateBlock;
            uint32_t twoScales = 0;
            largestStepsMasked(p + b0, q + b0, code + b0, value, std::min(n, b0 + kRateBlock) - b0, &taken[b],
                               &taken[blocks + b], &twoScales);
        };
        for (const int32_t* all : {blockT, blockH}) {
            const size_t top = size_t(std::max_element(all, all + blocks) - all);
            if (all[top] == INT32_MIN)
                continue;
            take(top);
            const int32_t floor = taken[size_t(all - blockT) + top];
            for (size_t b = 0; b < blocks; ++b)
                if (all[b] != INT32_MIN && all[b] >= floor)
                    take(b);
        }
        std::copy(taken.begin(), taken.end(), steps.begin());
    }
    auto taken = [&](size_t i) { return !code || code[i] == value; };
    // The first pair of a scale at its largest difference; n for none.
    auto firstLargest = [&](const int32_t* block, bool (*scale)(uint32_t)) -> size_t {
        const int32_t best = *std::max_element(block, block + blocks);
        if (best == INT32_MIN)
            return n;
        const size_t b = size_t(std::find(block, block + blocks, best) - block);
        for (size_t i = b * kRateBlock;; ++i)
            if (taken(i) && scale(p[i]) && scale(q[i]) && int32_t(p[i] & kMask) - int32_t(q[i] & kMask) == best)
                return i;
    };
    const size_t t = firstLargest(blockT, thousandths), h = firstLargest(blockH, hundredths);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t b0 = b * kRateBlock, b1 = std::min(n, b0 + kRateBlock);
        const bool hasT = t >= b0 && t < b1, hasH = h >= b0 && h < b1;
        if (!hasT && !hasH && !mixed[b])
            continue;
        for (size_t i = b0; i < b1; ++i) {
            const uint32_t x = p[i], y = q[i];
            const bool twoScales = valid(x) && valid(y) && !(thousandths(x) && thousandths(y)) &&
                                   !(hundredths(x) && hundredths(y)) && taken(i);
            if (i == t || i == h || twoScales)
                visit(i);
        }
    }
}
}  // namespace

namespace {
// Floats as signed integers in the same order (no NaN among them), so that
// the passes take their largest with integer steps.
inline int32_t floatToOrdered(float f)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    return i ^ ((i >> 31) & 0x7FFFFFFF);
}
inline float orderedToFloat(int32_t i)
{
    i ^= (i >> 31) & 0x7FFFFFFF;
    float f;
    std::memcpy(&f, &i, 4);
    return f;
}

// Over pairs (p[i], q[i]) in blocks of kRateBlock: the largest rough rate,
// sign x steps x inverse[i] (steps of a hundredths pair count ten), of the
// pairs of two readings of one scale whose inverse is not 0, as an ordered
// integer (that of minus infinity for none), and the count of the pairs of
// two valid readings of two scales.
QRV_WIDE void roughRates(const uint32_t* p, const uint32_t* q, const float* inverse, size_t n, float sign,
                         int32_t* blockBest, uint32_t* blockMixed)
{
    const int32_t none = floatToOrdered(-std::numeric_limits<float>::infinity());
    for (size_t i0 = 0, b = 0; i0 < n; i0 += kRateBlock, ++b) {
        const size_t e = std::min(n, i0 + kRateBlock);
        int32_t best = none;
        uint32_t mixed = 0;
        for (size_t i = i0; i < e; ++i) {
            const uint32_t x = p[i], y = q[i];
            const uint32_t tt = uint32_t(thousandths(x)) & uint32_t(thousandths(y));
            const uint32_t hh = uint32_t(hundredths(x)) & uint32_t(hundredths(y));
            const int32_t d = (int32_t(x & kMask) - int32_t(y & kMask)) * int32_t(tt + 10 * hh);
            const float v = inverse[i];
            int32_t k = std::bit_cast<int32_t>(float(d) * v * sign);
            k ^= (k >> 31) & 0x7FFFFFFF;
            // All ones for a pair of one scale whose inverse is not 0.
            const uint32_t on = 0u - ((tt | hh) & uint32_t((std::bit_cast<uint32_t>(v) << 1) != 0));
            best = std::max(best, int32_t((uint32_t(k) & on) | (uint32_t(none) & ~on)));
            mixed += uint32_t(valid(x)) & uint32_t(valid(y)) & (1u - tt) & (1u - hh);
        }
        blockBest[b] = best;
        blockMixed[b] = mixed;
    }
}
}  // namespace

namespace {
// out[k] = 1 / (later[k] - earlier[k]), 0 for a difference of 0.
QRV_WIDE void inverseDifferences(const int64_t* later, const int64_t* earlier, size_t n, float* out)
{
    for (size_t k = 0; k < n; ++k) {
        const int64_t ms = later[k] - earlier[k];
        out[k] = ms != 0 ? float(1.0 / double(ms)) : 0.0f;
    }
}
}  // namespace

LargeArray<float> InversePairSpans(const RowSeries& s, int32_t window)
{
    const int64_t ahead = window / 2;
    const int64_t behind = ahead - window;
    const int64_t rows = std::max<int32_t>(s.rows, 0);
    LargeArray<float> out = AllocateLargeArray<float>(size_t(rows));
    if (!out || !s.times)
        return LargeArray<float>();
    // The rows whose pair lies inside the series: from..to - 1.
    const int64_t from = std::min<int64_t>(rows, std::max<int64_t>({0, -ahead, -behind}));
    const int64_t to = std::max<int64_t>(from, std::min<int64_t>({rows, rows - ahead, rows - behind}));
    std::fill(out.get(), out.get() + from, 0.0f);
    inverseDifferences(s.times + from + ahead, s.times + from + behind, size_t(to - from), out.get() + from);
    std::fill(out.get() + to, out.get() + rows, 0.0f);
    return out;
}

bool LargestRate(const RowSeries& s, int32_t first, int32_t last, int32_t window, bool rise, double& rate,
                 int32_t& kind, int32_t& row, const float* inverseSpans)
{
    // The pair of each row i is the readings window / 2 rows after it and
    // window - window / 2 rows before it. The answer is the largest
    // (smallest) finite rate of a pair of two valid readings, at the first
    // row that has it, with the kind of the later reading.
    if (!clip(s, first, last))
        return false;
    const int64_t ahead = window / 2;
    const int64_t behind = ahead - window;
    // Only rows whose pair lies inside the series can give a rate.
    const int64_t from = std::max<int64_t>({first, -behind, -ahead});
    const int64_t to = std::min<int64_t>({last, s.rows - 1 - ahead, s.rows - 1 - behind});
    if (from > to)
        return false;
    bool found = false;
    auto consider = [&](int64_t i) {
        const int64_t a = i + ahead, b = i + behind;
        const ReadingWord wa = s.readings[a], wb = s.readings[b];
        if (!IsValidReading(wa) || !IsValidReading(wb))
            return;
        const double r = pairRate(wa, wb, s.timeAt(a) - s.timeAt(b));
        if (!std::isfinite(r))
            return;  // two rows at the same time give no rate
        if (!found || (rise ? r > rate : r < rate)) {
            rate = r;
            kind = int32_t(ReadingKind(wa));
            row = int32_t(i);
            found = true;
        }
    };
    if ((s.step <= 0 || window <= 0) && inverseSpans && s.times) {
        // Rows at their own times: each pair's rate taken roughly first (in
        // single precision, from the inverse of its time), and only the
        // blocks of rows that can hold the best rate, or a pair of readings
        // of two scales, walked row by row.
        const size_t n = size_t(to - from + 1);
        const size_t blocks = (n + kRateBlock - 1) / kRateBlock;
        std::vector<int32_t> best(blocks);
        std::vector<uint32_t> mixed(blocks);
        roughRates(s.readings + from + ahead, s.readings + from + behind, inverseSpans + from, n, rise ? 1.0f : -1.0f,
                   best.data(), mixed.data());
        const int32_t top = *std::max_element(best.begin(), best.end());
        // Every rough rate lies within a few parts in 10^7 of the rate: a
        // block whose best lies further below the best of all holds no row
        // of the best rate.
        const double roughTop = double(orderedToFloat(top));
        const bool any = top != floatToOrdered(-std::numeric_limits<float>::infinity());
        const double floor = roughTop - std::fabs(roughTop) * 1e-5 - 1e-30;
        for (size_t b = 0; b < blocks; ++b) {
            if (!mixed[b] && !(any && double(orderedToFloat(best[b])) >= floor))
                continue;
            const int64_t i0 = from + int64_t(b * kRateBlock);
            const int64_t i1 = std::min<int64_t>(to, i0 + int64_t(kRateBlock) - 1);
            for (int64_t i = i0; i <= i1; ++i)
                consider(i);
        }
        return found;
    }
    if (s.step <= 0 || window <= 0) {
        for (int64_t i = from; i <= to; ++i)
            consider(i);
        return found;
    }
    // On a regular grid every pair spans the same time.
    const size_t n = size_t(to - from + 1);
    candidatePairs(s.readings + from + ahead, s.readings + from + behind, n, rise,
                   [&](size_t i) { consider(from + int64_t(i)); });
    return found;
}

namespace {
// The readings of n pairs: the one at a[k] and the one `gap` places before it.
QRV_WIDE void gatherPairs(const uint32_t* readings, const int32_t* a, int64_t gap, size_t n, uint32_t* later,
                          uint32_t* earlier)
{
    for (size_t k = 0; k < n; ++k) {
        later[k] = readings[a[k]];
        earlier[k] = readings[a[k] - gap];
    }
}

// The pairs of rows from..to - 1 into their groups: group(i) gives row i's
// group (or -1 for none) and later(i) the place of its later reading; two
// passes, the first counting. False without the memory.
template <class Group, class Later>
bool fillPairs(RatePairs& out, int64_t from, int64_t to, Group group, Later later)
{
    const size_t groups = out.ms.size();
    std::vector<size_t> count(groups, 0);
    for (int64_t i = from; i < to; ++i)
        if (const int64_t g = group(i); g >= 0)
            ++count[size_t(g)];
    out.start.assign(groups + 1, 0);
    size_t largest = 0;
    for (size_t g = 0; g < groups; ++g) {
        out.start[g + 1] = out.start[g] + count[g];
        largest = std::max(largest, count[g]);
    }
    const size_t pairs = out.start.back();
    out.row = AllocateLargeArray<int32_t>(pairs);
    out.later = AllocateLargeArray<int32_t>(pairs);
    out.laterWords = AllocateLargeArray<ReadingWord>(largest);
    out.earlierWords = AllocateLargeArray<ReadingWord>(largest);
    if (!out.row || !out.later || !out.laterWords || !out.earlierWords)
        return false;
    std::vector<size_t> at(out.start.begin(), out.start.end() - 1);
    for (int64_t i = from; i < to; ++i) {
        if (const int64_t g = group(i); g >= 0) {
            const size_t k = at[size_t(g)]++;
            out.row[k] = int32_t(i);
            out.later[k] = int32_t(later(i));
        }
    }
    return true;
}

// The rows i whose pair lies inside rows 0..rows - 1: from..to - 1.
void pairRows(int32_t rows, int32_t window, int64_t& ahead, int64_t& behind, int64_t& from, int64_t& to)
{
    ahead = window / 2;
    behind = ahead - window;
    from = std::max<int64_t>({0, -behind, -ahead});
    to = std::min<int64_t>({rows, rows - ahead, rows - behind});
}
}  // namespace

RatePairs PairsOfRegularRows(const int32_t* sampleOfRow, int32_t rows, int32_t window, int64_t interval)
{
    RatePairs out;
    int64_t ahead = 0, behind = 0, from = 0, to = 0;
    pairRows(rows, window, ahead, behind, from, to);
    // Groups by the count of samples between the two rows.
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (int64_t i = from; i < to; ++i) {
        const int32_t a = sampleOfRow[i + ahead], b = sampleOfRow[i + behind];
        if (a >= 0 && b >= 0) {
            lo = std::min<int64_t>(lo, int64_t(a) - b);
            hi = std::max<int64_t>(hi, int64_t(a) - b);
        }
    }
    if (lo > hi)
        return out;
    for (int64_t gap = lo; gap <= hi; ++gap) {
        out.gap.push_back(gap);
        out.ms.push_back(gap * interval);
    }
    const bool made = fillPairs(
        out, from, to,
        [&](int64_t i) {
            const int32_t a = sampleOfRow[i + ahead], b = sampleOfRow[i + behind];
            return a >= 0 && b >= 0 ? int64_t(a) - b - lo : -1;
        },
        [&](int64_t i) { return sampleOfRow[i + ahead]; });
    if (!made)
        out = RatePairs();  // without the memory no pair is listed
    return out;
}

bool LargestRateOfPairs(const ReadingWord* readings, const RatePairs& pairs, int32_t first, int32_t last, bool rise,
                        double& rate, int32_t& kind, int32_t& row)
{
    bool found = false;
    ReadingWord* later = pairs.laterWords.get();
    ReadingWord* earlier = pairs.earlierWords.get();
    const int32_t* rows = pairs.row.get();
    for (size_t g = 0; g + 1 < pairs.start.size(); ++g) {
        const int64_t ms = pairs.ms[g];
        if (ms == 0)
            continue;  // rows at the same time give no rate
        const size_t r0 = size_t(std::lower_bound(rows + pairs.start[g], rows + pairs.start[g + 1], first) - rows);
        const size_t r1 = size_t(std::upper_bound(rows + r0, rows + pairs.start[g + 1], last) - rows);
        if (r0 >= r1)
            continue;
        const size_t n = r1 - r0;
        gatherPairs(readings, pairs.later.get() + r0, pairs.gap[g], n, later, earlier);
        // Over a negative time (a window turned round) the largest rate is
        // that of the smallest difference.
        candidatePairs(later, earlier, n, rise == (ms > 0), [&](size_t k) {
            const ReadingWord wa = later[k], wb = earlier[k];
            if (!IsValidReading(wa) || !IsValidReading(wb))
                return;
            const double r = pairRate(wa, wb, ms);
            const int32_t at = rows[r0 + k];
            if (!std::isfinite(r))
                return;
            if (!found || (rise ? r > rate : r < rate) || (r == rate && at < row)) {
                rate = r;
                kind = int32_t(ReadingKind(wa));
                row = at;
                found = true;
            }
        });
    }
    return found;
}

CodedPairs CodePairsOfRegularRows(const int32_t* sampleOfRow, const int32_t* rowOfSample, int32_t rows,
                                  int32_t samples, int32_t window, int64_t interval)
{
    CodedPairs out;
    if (!sampleOfRow || !rowOfSample)
        return out;  // without the maps' memory: not usable
    int64_t ahead = 0, behind = 0, from = 0, to = 0;
    pairRows(rows, window, ahead, behind, from, to);
    const size_t n = size_t(std::max<int32_t>(samples, 0));
    out.code = AllocateLargeArray<uint8_t>(n);
    if (!out.code)
        return out;
    size_t last = 0;  // the group of the last pair: mostly that of the next one too
    for (size_t a = 0; a < n; ++a) {
        const int64_t i = int64_t(rowOfSample[a]) - ahead;
        uint8_t c = 0;
        if (i >= from && i < to) {
            if (const int32_t b = sampleOfRow[i + behind]; b >= 0) {
                const int64_t gap = int64_t(a) - b;
                if (last >= out.gap.size() || out.gap[last] != gap) {
                    last = size_t(std::find(out.gap.begin(), out.gap.end(), gap) - out.gap.begin());
                    if (last == out.gap.size()) {
                        if (last == kMaxCodedGaps)
                            return CodedPairs();
                        out.gap.push_back(gap);
                        out.ms.push_back(gap * interval);
                    }
                }
                c = uint8_t(last + 1);
            }
        }
        out.code[a] = c;
    }
    out.rowOfSample = rowOfSample;
    out.samples = int32_t(n);
    out.ahead = ahead;
    out.usable = true;
    return out;
}

bool LargestRateOfCodedPairs(const ReadingWord* readings, const CodedPairs& pairs, int32_t first, int32_t last,
                             bool rise, double& rate, int32_t& kind, int32_t& row)
{
    bool found = false;
    const int32_t* rowOf = pairs.rowOfSample;
    const int64_t n = pairs.samples;
    if (!pairs.usable || n == 0 || first > last)
        return false;
    // The later samples of the pairs of rows first..last: those whose rows
    // lie `ahead` rows after them (rows grow with samples).
    const int64_t A0 = std::lower_bound(rowOf, rowOf + n, int64_t(first) + pairs.ahead,
                                        [](int32_t r, int64_t v) { return r < v; }) - rowOf;
    const int64_t A1 = std::upper_bound(rowOf, rowOf + n, int64_t(last) + pairs.ahead,
                                        [](int64_t v, int32_t r) { return v < r; }) - rowOf - 1;
    for (size_t g = 0; g < pairs.gap.size(); ++g) {
        const int64_t ms = pairs.ms[g];
        if (ms == 0)
            continue;  // rows at the same time give no rate
        const int64_t gap = pairs.gap[g];
        // Both readings of every pair passed over lie within the samples.
        const int64_t a0 = std::max<int64_t>({A0, gap, 0});
        const int64_t a1 = std::min<int64_t>({A1, n - 1 + gap, n - 1});
        if (a0 > a1)
            continue;
        const uint32_t* later = readings + a0;
        const uint32_t* earlier = readings + (a0 - gap);
        candidatePairs(
            later, earlier, size_t(a1 - a0 + 1), rise == (ms > 0),
            [&](size_t k) {
                const ReadingWord wa = later[k], wb = earlier[k];
                if (!IsValidReading(wa) || !IsValidReading(wb))
                    return;
                const double r = pairRate(wa, wb, ms);
                if (!std::isfinite(r))
                    return;
                const int32_t at = int32_t(rowOf[a0 + int64_t(k)] - pairs.ahead);
                if (!found || (rise ? r > rate : r < rate) || (r == rate && at < row)) {
                    rate = r;
                    kind = int32_t(ReadingKind(wa));
                    row = at;
                    found = true;
                }
            },
            pairs.code.get() + a0, uint8_t(g + 1));
    }
    return found;
}

bool StartsWithTemperature(const RowSeries& s, int32_t first, int32_t last)
{
    if (!clip(s, first, last))
        return false;
    const size_t n = size_t(last - first + 1);
    const size_t at = firstInRun(s.readings + first, n, kAnyValid.from, kAnyValid.span);
    return at < n && ReadingKind(s.readings[size_t(first) + at]) == kReadingKindTemperature;
}

bool TimeAbove(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, bool inclusive, int64_t& time)
{
    return TimeAboveWeighted(s, first, last, nullptr, level, inclusive, time);
}

bool TimeBetween(const RowSeries& s, int32_t first, int32_t last, ReadingWord lower, ReadingWord upper,
                 int64_t& time)
{
    return TimeBetweenWeighted(s, first, last, nullptr, lower, upper, time);
}

namespace {
// The shares of the rows first..last whose words lie in the run: the
// weights given, or the rows' own shares.
int64_t sharesOrWeights(const RowSeries& s, int32_t first, int32_t last, const int64_t* weights,
                        const uint16_t* narrow, const WordRun& run)
{
    if (!weights && !narrow)
        return sharesInRun(s, first, last, run);
    if (run.empty)
        return 0;
    const size_t n = size_t(last - first + 1);
    if (narrow)
        return narrowWeightsInRun(s.readings + first, narrow + first, n, run.from, run.span);
    return weightsInRun(s.readings + first, weights + first, n, run.from, run.span);
}
}  // namespace

bool TimeAboveWeighted(const RowSeries& s, int32_t first, int32_t last, const int64_t* weights, ReadingWord level,
                       bool inclusive, int64_t& time, const uint16_t* narrow)
{
    // The shares of the valid rows of the level's kind above (or at) the
    // level; false when the range has no valid row of that kind.
    time = 0;
    if (!clip(s, first, last))
        return false;
    const uint32_t kind = ReadingKind(level), lm = ReadingMagnitude(level);
    if (!anyInRun(s, first, last, kindRun(kind, 0, kMask)))
        return false;
    time = sharesOrWeights(s, first, last, weights, narrow, kindRun(kind, inclusive ? lm : lm + 1, kMask));
    return true;
}

bool TimeBetweenWeighted(const RowSeries& s, int32_t first, int32_t last, const int64_t* weights, ReadingWord lower,
                         ReadingWord upper, int64_t& time, const uint16_t* narrow)
{
    // The shares of the valid rows of the lower level's kind above the lower
    // and at or below the upper level; false when the range has no valid row.
    time = 0;
    if (!clip(s, first, last))
        return false;
    if (!anyInRun(s, first, last, kAnyValid))
        return false;
    time = sharesOrWeights(s, first, last, weights, narrow,
                           kindRun(ReadingKind(lower), ReadingMagnitude(lower) + 1, ReadingMagnitude(upper)));
    return true;
}

namespace {
// Valid words of the level's kind below it, and at or above it.
WordRun belowLevel(ReadingWord level)
{
    const uint32_t lm = ReadingMagnitude(level);
    return lm == 0 ? WordRun() : kindRun(ReadingKind(level), 0, lm - 1);
}
WordRun atOrAboveLevel(ReadingWord level) { return kindRun(ReadingKind(level), ReadingMagnitude(level), kMask); }

// The first row of the level's kind at or above the level after one below
// it, walking from the first row toward the last (or from the last toward
// the first).
bool riseThrough(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, bool backward, int32_t& row)
{
    row = 0;
    if (!clip(s, first, last))
        return false;
    const WordRun below = belowLevel(level), above = atOrAboveLevel(level);
    if (below.empty || above.empty)
        return false;
    const uint32_t* w = s.readings + first;
    const size_t n = size_t(last - first + 1);
    size_t a = n;
    if (backward) {
        const size_t b = lastInRun(w, n, below.from, below.span);
        a = b < n ? lastInRun(w, b, above.from, above.span) : n;
        if (a >= b)
            return false;
    } else {
        const size_t b = firstInRun(w, n, below.from, below.span);
        if (b >= n)
            return false;
        a = b + 1 + firstInRun(w + b + 1, n - b - 1, above.from, above.span);
        if (a >= n)
            return false;
    }
    row = first + int32_t(a);
    return true;
}
}  // namespace

bool RiseThrough(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, int32_t& row)
{
    return riseThrough(s, first, last, level, false, row);
}

bool RiseThroughBackward(const RowSeries& s, int32_t first, int32_t last, ReadingWord level, int32_t& row)
{
    return riseThrough(s, first, last, level, true, row);
}

bool FallBelow(const RowSeries& s, int32_t first, int32_t end, ReadingWord level, int32_t& row)
{
    // The first row of the level's kind below the level.
    row = 0;
    int32_t last = end - 1;
    if (!clip(s, first, last))
        return false;
    const WordRun below = belowLevel(level);
    if (below.empty)
        return false;
    const size_t n = size_t(last - first + 1);
    const size_t at = firstInRun(s.readings + first, n, below.from, below.span);
    if (at >= n)
        return false;
    row = first + int32_t(at);
    return true;
}

namespace {
// Rows r0..r1 of every column into the largest and smallest temperature
// magnitude of each row (0 and 0xFFFFFFFF where none).
QRV_WIDE void rowExtremes(const uint32_t* const* columns, size_t count, size_t r0, size_t r1, uint32_t* hi,
                          uint32_t* lo)
{
    const size_t n = r1 - r0;
    std::fill(hi, hi + n, 0u);
    std::fill(lo, lo + n, 0xFFFFFFFFu);
    for (size_t k = 0; k < count; ++k) {
        const uint32_t* w = columns[k] + r0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t keep = 0u - uint32_t((w[i] >> 24) == kReadingKindTemperature);
            const uint32_t m = w[i] & kMask;
            hi[i] = std::max(hi[i], m & keep);
            lo[i] = std::min(lo[i], m | ~keep);
        }
    }
}
}  // namespace

bool LargestSpread(const ReadingWord* const* columns, size_t count, int32_t first, int32_t last, int32_t& row,
                   size_t& coldest, size_t& hottest)
{
    // The first row whose spread beats every row before it and 0.
    if (count == 0 || first > last)
        return false;
    constexpr size_t kTile = 512;
    uint32_t hi[kTile], lo[kTile];
    uint32_t largest = 0;
    int64_t at = -1;
    for (size_t r0 = size_t(first); r0 <= size_t(last); r0 += kTile) {
        const size_t r1 = std::min(size_t(last) + 1, r0 + kTile);
        rowExtremes(columns, count, r0, r1, hi, lo);
        for (size_t i = 0; i < r1 - r0; ++i) {
            if (lo[i] <= kMask && hi[i] - lo[i] > largest) {
                largest = hi[i] - lo[i];
                at = int64_t(r0 + i);
            }
        }
    }
    if (at < 0)
        return false;
    // The probes of that row: the first of the smallest and of the largest.
    row = int32_t(at);
    bool any = false;
    uint32_t h = 0, l = 0;
    for (size_t k = 0; k < count; ++k) {
        const ReadingWord w = columns[k][at];
        if ((w >> 24) != kReadingKindTemperature)
            continue;
        const uint32_t m = w & kMask;
        if (!any || m < l) {
            l = m;
            coldest = k;
        }
        if (!any || m > h) {
            h = m;
            hottest = k;
        }
        any = true;
    }
    return true;
}

}  // namespace qrv::measures

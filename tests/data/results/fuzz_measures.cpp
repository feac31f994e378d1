// Holds the results engine's passes to the plain row-by-row walks on
// whatever rows the input makes: any range, level, window and reading words,
// with row times given row by row and on a grid. A disagreement traps.
#include "data/cure.h"
#include "data/measures.h"
#include "tests/data/results/plainwalk.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace qrv::measures;
using qrv::ReadingWord;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

template <class T>
T take(const uint8_t*& data, size_t& size)
{
    T v{};
    if (size >= sizeof v) {
        std::memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
    }
    return v;
}

// A reading word from two bytes: mostly temperatures on a few hundred
// levels (so that equal values and equal differences are common), some of
// the other kinds, error words, 0 and the extreme magnitudes.
ReadingWord word(uint16_t v)
{
    const uint32_t low = v & 0x1FFF;
    switch (v >> 13) {
    case 5: return (qrv::kReadingKindTemperature9 << 24) | (300000 + low * 7);
    case 6: return (qrv::kReadingKindHumidity << 24) | low;
    case 7: {
        static const ReadingWord special[] = {0u,
                                              qrv::kReadingSensorFault,
                                              qrv::kReadingNoValue,
                                              (1u << 24) | 0xFFFFFFu,
                                              (1u << 24),
                                              (2u << 24) | low,
                                              (qrv::kReadingKindGloss << 24) | low,
                                              low};
        return special[low % 8];
    }
    default: return (qrv::kReadingKindTemperature << 24) | (300000 + low * 7);
    }
}

void measures(const RowSeries& v, int32_t first, int32_t last, ReadingWord level, ReadingWord upper, int32_t window)
{
    const ReadingWord start = v.rows ? v.readings[std::clamp(first, 0, v.rows - 1)] : 0;
    const Summary got = Summarize(v, first, last, start), want = plainwalk::summary(v, first, last, start);
    check(got.maximum == want.maximum && got.minimum == want.minimum && got.average == want.average &&
          got.maximumRow == want.maximumRow && got.minimumRow == want.minimumRow);
    const double sd = plainwalk::deviation(v, first, last);
    check(std::fabs(StandardDeviation(v, first, last) - sd) <= 1e-9 * (1 + sd));
    for (const bool inclusive : {true, false}) {
        int64_t t = -1, expected = -1;
        check(TimeAbove(v, first, last, level, inclusive, t) ==
              plainwalk::timeAbove(v, first, last, level, inclusive, expected));
        check(t == expected);
    }
    int64_t t = -1, expected = -1;
    check(TimeBetween(v, first, last, level, upper, t) == plainwalk::timeBetween(v, first, last, level, upper, expected));
    check(t == expected);
    int32_t a = first, b = last;
    const bool inside = plainwalk::in(v, a, b);
    for (const bool backward : {false, true}) {
        int32_t row = -1, expectedRow = 0;
        const bool found = backward ? RiseThroughBackward(v, first, last, level, row)
                                    : RiseThrough(v, first, last, level, row);
        const bool walked = inside && (backward ? plainwalk::rise(v, b, a, -1, level, expectedRow)
                                                : plainwalk::rise(v, a, b, 1, level, expectedRow));
        check(found == walked && row == (walked ? expectedRow : 0));
    }
    for (const bool rise : {true, false}) {
        double rate = 0, expectedRate = 0;
        int32_t kind = -1, row = -1, expectedKind = -1, expectedRow = -1;
        const bool found = LargestRate(v, first, last, window, rise, rate, kind, row);
        check(found == plainwalk::largestRate(v, first, last, window, rise, expectedRate, expectedKind, expectedRow));
        check(!found || (rate == expectedRate && kind == expectedKind && row == expectedRow));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int32_t first = take<int16_t>(data, size), last = take<int16_t>(data, size);
    const ReadingWord level = word(take<uint16_t>(data, size)), upper = word(take<uint16_t>(data, size));
    const int32_t window = take<int8_t>(data, size);
    const uint8_t flags = take<uint8_t>(data, size);
    const int64_t interval = take<uint16_t>(data, size);
    std::vector<ReadingWord> readings;
    while (size >= 2 && readings.size() < 4096)
        readings.push_back(word(take<uint16_t>(data, size)));
    const int32_t n = int32_t(readings.size());

    std::vector<int64_t> times(readings.size());
    for (int32_t r = 0; r < n; ++r)
        times[size_t(r)] = int64_t(r) * interval;
    RowSeries timed{readings.data(), times.data(), n};
    RowSeries grid{readings.data(), nullptr, n};
    grid.step = interval;
    measures(timed, first, last, level, upper, window);
    measures(grid, first, last, level, upper, window);

    // The largest spread over up to four columns cut from the readings.
    const size_t columns = 1 + flags % 4, rows = readings.size() / columns;
    std::vector<const ReadingWord*> cut;
    for (size_t k = 0; k < columns; ++k)
        cut.push_back(readings.data() + k * rows);
    const int32_t lo = std::clamp<int32_t>(first, 0, int32_t(rows)), hi = std::min<int32_t>(last, int32_t(rows) - 1);
    int32_t row = -1, expectedRow = -1;
    size_t cold = 0, hot = 0, expectedCold = 0, expectedHot = 0;
    const bool spread = LargestSpread(cut.data(), columns, lo, hi, row, cold, hot);
    check(spread == plainwalk::largestSpread(cut.data(), columns, lo, hi, expectedRow, expectedCold, expectedHot));
    check(!spread || (row == expectedRow && cold == expectedCold && hot == expectedHot));

    // Cure sums against the contributions reading by reading.
    qrv::cure::CureTable table;
    table.model = flags & 4 ? qrv::cure::kLinear : qrv::cure::kExponential;
    table.lower = level;
    table.upper = upper;
    qrv::cure::BuildSegments(table, {{word(1000), 3000}, {word(3000), 1000}, {word(5000), 200}});
    qrv::cure::ContributionCache cache(table, double(interval));
    const qrv::cure::CureSum sum = qrv::cure::SumReadings(cache, readings.data(), readings.size());
    double expectedSum = 0;
    int faults = 0;
    bool counted = false, capped = false;
    for (ReadingWord w : readings) {
        const qrv::cure::Contribution c = qrv::cure::Contribute(table, w, double(interval));
        expectedSum += c.value;
        faults += c.fault;
        counted |= c.counts;
        capped |= c.capped;
    }
    check(sum.counted == counted && sum.capped == capped && sum.faults == faults);
    check(std::fabs(sum.percent - expectedSum * 100) <= 1e-9 * (1 + expectedSum * 100));
    return 0;
}

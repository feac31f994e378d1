// The sample reader and the merged sample table against a slow reference
// written straight from the rules: regular rows moved by each probe's shift,
// asynchronous times merged after the regular sample whose window holds them,
// later blocks overriding earlier ones, and row times counted from the oven
// start at any interval.
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/samplereader.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using qrv::EncodeTemperature;
using qrv::kReadingNoValue;
using qrv::ReadingWord;

namespace {

struct BlockSpec {
    int probe;
    std::vector<qrv::AsynchSample> samples;
};

struct Case {
    const char* name;
    int32_t interval;
    int32_t samples;
    int probes;
    int32_t ovenStart;
    int32_t lineSpeed;            // 0: no set-up
    std::vector<int32_t> lags;    // mm, per probe
    std::vector<BlockSpec> blocks;
};

ReadingWord regularWord(int p, int32_t s) { return EncodeTemperature(20.0 + p * 100 + s * 0.5); }

// The profile of a case, complete (merged mode) unless `growing`.
void buildProfile(CProfileDocument& doc, const Case& c, TempDir& dir, bool growing = false)
{
    ASSERT_TRUE(doc.InitNew(kDocProfile, c.name, 0, 0, 0));
    doc.SetProbeCount(c.probes);
    doc.SetSampleInterval(c.interval);
    doc.SetOvenStartSample(c.ovenStart);
    if (growing)
        doc.SetSampleCapacity(c.samples + 100);
    doc.SetSampleCount(c.samples);
    for (int p = 0; p < c.probes; ++p) {
        std::vector<ReadingWord> words(size_t(c.samples));
        for (int32_t s = 0; s < c.samples; ++s)
            words[size_t(s)] = regularWord(p, s);
        doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
    CProbeDocument* layout = doc.GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    layout->SetLayoutValue(7, 0);  // lags as stored
    for (size_t p = 0; p < c.lags.size(); ++p)
        layout->SetProbeLag(int(p), c.lags[p]);
    if (c.lineSpeed > 0) {
        ASSERT_TRUE(doc.SetLink(0, libraryfiles::writeOvenAndSetup(dir / "Oven", {1000}, c.lineSpeed)));
    }
    for (const auto& b : c.blocks)
        doc.GetAsynchBlocks().push_back(qrv::NewAsynchBlockOfData(uint16_t(b.probe), 0, 0,
                                                                  uint16_t(b.samples.size()), b.samples.data()));
}

// The case's profile written to `path`, after `change` (if any) changed it.
void saveCase(const Case& c, TempDir& dir, const std::string& path,
              const std::function<void(CProfileDocument&)>& change = {})
{
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    if (change)
        change(doc);
    ASSERT_TRUE(doc.SaveAs(path));
}

int32_t referenceShift(const Case& c, int p)
{
    if (c.lineSpeed <= 0 || c.interval <= 0 || size_t(p) >= c.lags.size())
        return 0;
    const double x = c.lags[size_t(p)] * 1000.0 / (c.lineSpeed / 3600.0);
    return int32_t(x / c.interval + 0.5);
}

ReadingWord referenceRegular(const Case& c, int p, int32_t s)
{
    const int64_t at = int64_t(s) - referenceShift(c, p);
    return at >= 0 && at < c.samples ? regularWord(p, int32_t(at)) : kReadingNoValue;
}

ReadingWord referenceLookup(const Case& c, int p, int64_t t)
{
    ReadingWord found = kReadingNoValue;
    for (const auto& b : c.blocks) {
        if (b.probe != p)
            continue;
        for (const auto& s : b.samples)
            if (s.time == t) {
                found = s.reading;
                break;
            }
    }
    return found;
}

struct Row {
    int64_t time;
    std::vector<ReadingWord> readings;
};

std::vector<Row> referenceTable(const Case& c, bool withRegular)
{
    std::vector<int64_t> times;
    for (const auto& b : c.blocks)
        for (const auto& s : b.samples)
            if (std::find(times.begin(), times.end(), s.time) == times.end())
                times.push_back(s.time);
    std::sort(times.begin(), times.end());
    auto asynchRow = [&](int64_t t) {
        Row r{t, {}};
        for (int p = 0; p < c.probes; ++p)
            r.readings.push_back(referenceLookup(c, p, t));
        return r;
    };
    std::vector<Row> rows;
    if (!withRegular) {
        for (int64_t t : times)
            rows.push_back(asynchRow(t));
        return rows;
    }
    const int64_t iv = std::max(0, c.interval);
    for (int32_t a = 0; a <= c.samples; ++a) {
        const int64_t t0 = a * iv;
        const int64_t t1 = a == c.samples ? std::numeric_limits<int64_t>::max() : (a + 1) * iv;
        if (a < c.samples) {
            Row r{t0, {}};
            for (int p = 0; p < c.probes; ++p)
                r.readings.push_back(referenceRegular(c, p, a));
            rows.push_back(r);
        }
        for (int64_t t : times)
            if (t >= t0 && t < t1)
                rows.push_back(asynchRow(t));
    }
    return rows;
}

std::vector<Case> cases()
{
    const ReadingWord w1 = EncodeTemperature(61), w2 = EncodeTemperature(62), w3 = EncodeTemperature(63);
    std::vector<Case> all;
    // 10 s, the one interval at which the old oven-start reduction was right.
    all.push_back({"ten", 10000, 12, 3, 2, 0, {}, {
        {0, {{-500, w1}, {20000, w1}, {25000, w2}, {25000, w3}, {500000, w2}}},  // duplicate time: first counts
        {2, {{25000, w3}, {40000, w1}}},
        {0, {{40000, w3}}},  // a later block overrides an earlier one
    }});
    // 1 s with probe lags: shifts 0, 3 and 2 samples.
    all.push_back({"lagged", 1000, 30, 3, 5, 3600000, {0, 3000, 1500}, {
        {1, {{2000, w1}, {2001, w2}, {2001, w3}, {2999, w3}, {29999, w1}, {30000, w2}}},  // one ordered block
    }});
    // A run written in blocks one after the other; probe 1's second block
    // starts at the time its first one ends, where the later block counts.
    all.push_back({"blocks", 1000, 20, 2, 0, 0, {}, {
        {0, {{500, w1}, {1500, w2}, {1500, w3}}},
        {1, {{700, w1}, {2500, w2}}},
        {0, {{2500, w3}, {4000, w1}}},
        {1, {{2500, w3}, {9000, w1}}},
        {0, {{9500, w2}}},
    }});
    // Three probes logging at shared times, each in blocks one after the
    // other, listed interleaved; the second blocks of probes 1 and 2 start
    // before their first ones end, and probe 0 repeats a time in a block.
    all.push_back({"sequences", 500, 16, 3, 0, 0, {}, {
        {0, {{0, w1}, {250, w1}, {750, w2}, {750, w3}}},
        {1, {{250, w2}, {750, w1}, {1250, w1}}},
        {2, {{100, w3}, {2000, w1}, {3000, w2}}},
        {0, {{1250, w2}, {2000, w3}, {7999, w1}}},
        {1, {{1200, w3}, {6001, w2}}},
        {2, {{1250, w1}, {2500, w2}}},
    }});
    // 2.5 s and probes from 32 up, which must not alias onto lower ones.
    all.push_back({"wide", 2500, 10, 40, 1, 0, {}, {
        {33, {{5000, w1}, {6000, w2}}},
        {1, {{6000, w3}}},
        {39, {{7500, w1}}},
    }});
    // An interval a file holds as 0.
    all.push_back({"zero", 0, 5, 2, 0, 0, {}, {{1, {{0, w1}, {10, w2}, {-3, w3}}}}});
    // No asynchronous readings: one row per regular sample.
    all.push_back({"regular", 750, 40, 2, 4, 7200000, {100, 900}, {}});
    all.push_back({"regularzero", 0, 6, 2, 1, 0, {}, {}});
    // Many blocks at random times, an odd interval.
    Case random{"random", 730, 400, 8, 17, 5000000, {0, 10, 250, 600, 0, 1200, 35, 4000}, {}};
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int64_t> time(-2000, 400LL * 730 + 5000);
    std::uniform_int_distribution<int> probe(0, 9);  // 8 and 9 are beyond the probes
    for (int b = 0; b < 30; ++b) {
        BlockSpec spec{probe(gen), {}};
        for (int i = 0; i < 40; ++i)
            spec.samples.push_back({i % 7 == 0 ? int64_t(i / 7) * 730 : time(gen),
                                    EncodeTemperature(double(gen() % 1000) / 3.0)});
        random.blocks.push_back(spec);
    }
    all.push_back(random);
    return all;
}

class SampleReaderTest : public ::testing::TestWithParam<Case> {
protected:
    TempDir dir;
};

TEST_P(SampleReaderTest, MergedRowsMatchTheReference)
{
    const Case& c = GetParam();
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    for (int p = 0; p < c.probes; ++p)
        ASSERT_EQ(doc.GetProbeShift(p), referenceShift(c, p)) << "probe " << p;

    const std::vector<Row> expected = referenceTable(c, true);
    CSampleReader reader(doc);
    ASSERT_TRUE(reader.IsMergedMode());
    EXPECT_EQ(reader.GetRowTime(0), 0);  // no table yet: a missing row
    ASSERT_TRUE(reader.PrepareRows());
    ASSERT_NE(reader.GetMergedTable(), nullptr);
    ASSERT_EQ(reader.GetMergedTable()->GetRowCount(), int(expected.size()));
    EXPECT_EQ(doc.GetRowCount(), c.blocks.empty() ? c.samples : int32_t(expected.size()));
    const int64_t ovenStartTime = int64_t(c.ovenStart) * c.interval;
    int32_t visited = 0;
    int32_t r = 0;
    for (bool more = reader.FirstRow(r) && !expected.empty(); more; more = reader.NextRow(r)) {
        const Row& row = expected[size_t(r)];
        ASSERT_EQ(reader.GetMergedTable()->GetRowTime(r), row.time) << "row " << r;
        EXPECT_EQ(reader.GetRowTime(r), row.time - ovenStartTime) << "row " << r;
        int64_t hundredths = 0;
        int32_t ms = 0;
        ASSERT_TRUE(reader.GetRowTimeSplit(r, hundredths, ms));
        EXPECT_EQ(hundredths, row.time / 10);
        EXPECT_EQ(ms, row.time % 1000);
        for (int p = 0; p < c.probes; ++p)
            ASSERT_EQ(reader.GetReadingAt(r, p), row.readings[size_t(p)]) << "row " << r << " probe " << p;
        ++visited;
    }
    EXPECT_EQ(visited, int32_t(expected.size()));
    EXPECT_EQ(reader.GetReadingAt(int32_t(expected.size()), 0), kReadingNoValue);
    EXPECT_EQ(reader.GetReadingAt(0, c.probes), kReadingNoValue);

    for (int32_t n = -1; n <= c.samples + 1; ++n) {
        const int64_t t = int64_t(n) * c.interval;
        const auto first = std::find_if(expected.begin(), expected.end(), [t](const Row& row) { return row.time >= t; });
        EXPECT_EQ(reader.RowOfSample(n), int32_t(first - expected.begin())) << "sample " << n;
    }
    for (int p = 0; p < c.probes; ++p)
        for (int64_t t : {int64_t(-500), int64_t(6000), int64_t(25000), int64_t(123456)})
            EXPECT_EQ(reader.GetMergedTable()->LookupAsynchReading(p, t), referenceLookup(c, p, t));
}

// The same rows from the profile written to a file and opened again, where
// the reader reads each probe's readings where the opened profile keeps them.
TEST_P(SampleReaderTest, MergedRowsOfTheProfileOpenedFromItsFile)
{
    const Case& c = GetParam();
    const auto path = (dir / (std::string(c.name) + ".qrv")).string();
    saveCase(c, dir, path);
    CProfileDocument doc;
    ASSERT_TRUE(doc.Open(path, kDocProfile));
    const std::vector<Row> expected = referenceTable(c, true);
    CSampleReader reader(doc);
    ASSERT_TRUE(reader.PrepareRows());
    ASSERT_NE(reader.GetMergedTable(), nullptr);
    ASSERT_EQ(reader.GetMergedTable()->GetRowCount(), int(expected.size()));
    for (int32_t r = 0; r < int32_t(expected.size()); ++r)
        for (int p = 0; p < c.probes; ++p)
            ASSERT_EQ(reader.GetReadingAt(r, p), expected[size_t(r)].readings[size_t(p)]) << "row " << r << " probe " << p;
    for (int p = 0; p < c.probes; ++p) {
        size_t words = 0;
        EXPECT_EQ(reader.GetLoadedBuffer(p), doc.PeekProbeReadings(p, words)) << "probe " << p << " was copied";
    }
    EXPECT_EQ(doc.GetHandedOutBuffers(), c.probes);
    reader.ReleaseAllProbes();
    EXPECT_EQ(doc.GetHandedOutBuffers(), 0);
}

TEST_P(SampleReaderTest, AsynchronousOnlyTable)
{
    const Case& c = GetParam();
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    const std::vector<Row> expected = referenceTable(c, false);
    CSampleReader reader(doc);
    ASSERT_TRUE(reader.PrepareMergedTable());
    const CMergedSampleTable* table = reader.GetMergedTable();
    ASSERT_EQ(table->GetRowCount(), int(expected.size()));
    for (size_t r = 0; r < expected.size(); ++r) {
        EXPECT_EQ(table->GetRowTime(int(r)), expected[r].time);
        const ReadingWord* row = table->GetRow(int(r));
        ASSERT_NE(row, nullptr);
        for (int p = 0; p < c.probes; ++p)
            ASSERT_EQ(row[p], expected[r].readings[size_t(p)]) << "row " << r << " probe " << p;
    }
    // A table exists: PrepareRows keeps it.
    reader.PrepareRows();
    EXPECT_EQ(reader.GetMergedTable(), table);

    // Each probe's readings read from the blocks alone are its column's.
    for (int p = 0; p < c.probes; ++p) {
        std::vector<std::pair<int64_t, ReadingWord>> read, column;
        ForEachAsynchReading(doc, p, [&](int64_t t, ReadingWord w) { read.emplace_back(t, w); });
        for (const Row& row : expected)
            if (row.readings[size_t(p)] != kReadingNoValue)
                column.emplace_back(row.time, row.readings[size_t(p)]);
        EXPECT_EQ(read, column) << "probe " << p;
    }
}

TEST_P(SampleReaderTest, GrowingProfileReadsTheRegularGrid)
{
    const Case& c = GetParam();
    CProfileDocument doc;
    buildProfile(doc, c, dir, true);
    CSampleReader reader(doc);
    EXPECT_FALSE(reader.IsMergedMode());
    reader.PrepareRows();
    EXPECT_EQ(reader.GetMergedTable(), nullptr);
    int32_t visited = 0, r = 0;
    for (bool more = reader.FirstRow(r) && c.samples > 0; more; more = reader.NextRow(r)) {
        EXPECT_EQ(reader.GetRowTime(r), int64_t(r) * c.interval);
        EXPECT_EQ(reader.RowOfSample(r), r);
        for (int p = 0; p < c.probes; ++p)
            ASSERT_EQ(reader.GetReadingAt(r, p), referenceRegular(c, p, r));
        ++visited;
    }
    EXPECT_EQ(visited, c.samples);
    EXPECT_EQ(doc.GetRowCount(), c.samples);
}

// The results engine reads a profile without asynchronous readings straight
// from its probes, not through the reader's rows: its rows, times, row
// lookups and one-pass summaries must be exactly the reader's, complete or
// growing, with shifted probes and readings shorter than the run.
TEST_P(SampleReaderTest, EngineRowsMatchTheReader)
{
    const Case& c = GetParam();
    for (const bool growing : {false, true}) {
        SCOPED_TRACE(growing ? "growing" : "complete");
        CProfileDocument doc;
        buildProfile(doc, c, dir, growing);
        if (c.probes > 1 && c.samples > 2) {
            // The last probe's readings stop short of the run: the rest reads as 0.
            std::vector<ReadingWord> words(size_t(c.samples - 2), EncodeTemperature(77));
            doc.SetStructValue(18, c.probes - 1, words.data(), int(words.size() * 4));
        }
        CProfileResults engine(doc);
        CSampleReader reader(doc);
        ASSERT_TRUE(reader.PrepareRows());
        const int32_t rows = growing ? c.samples : reader.GetMergedTable()->GetRowCount();
        ASSERT_EQ(engine.GetRowCount(), rows);
        for (int32_t r = 0; r < rows; ++r)
            ASSERT_EQ(engine.GetRowTime(r), reader.GetRowTime(r)) << "row " << r;
        std::vector<std::vector<ReadingWord>> columns(size_t(c.probes));
        for (int p = 0; p < c.probes; ++p) {
            const auto series = engine.Series(p);
            ASSERT_EQ(series.rows, rows);
            for (int32_t r = 0; r < rows; ++r) {
                columns[size_t(p)].push_back(reader.GetReadingAt(r, p));
                ASSERT_EQ(series.at(r), columns[size_t(p)].back()) << "row " << r << " probe " << p;
            }
        }
        for (int32_t n = -3; n <= c.samples + 3; ++n)
            EXPECT_EQ(engine.RowOfSample(n), reader.RowOfSample(n)) << "sample " << n;
        const int32_t n = c.samples;
        const std::pair<int32_t, int32_t> ranges[] = {{0, n - 1}, {2, n / 2}, {n - 3, n + 5}, {-4, 3}, {n + 1, n + 9}};
        std::vector<int64_t> times(static_cast<size_t>(rows), 0);
        for (int32_t r = 0; r < rows; ++r)
            times[size_t(r)] = reader.GetRowTime(r);
        for (int p = 0; p < c.probes; ++p) {
            const qrv::measures::RowSeries series{columns[size_t(p)].data(), times.data(), rows};
            for (const auto& [start, end] : ranges) {
                reader.SelectProbe(p);
                const auto expected = qrv::measures::Summarize(series, reader.RowOfSample(start),
                                                               reader.RowOfSample(end), reader.GetReading(start));
                EXPECT_EQ(engine.GetProbeMaximum(start, end, p), expected.maximum) << p << " " << start;
                EXPECT_EQ(engine.GetProbeMinimum(start, end, p), expected.minimum) << p << " " << start;
                EXPECT_EQ(engine.GetProbeAverage(start, end, p), expected.average) << p << " " << start;
                EXPECT_EQ(engine.FindMaximumRow(start, end, p), expected.maximumRow) << p << " " << start;
                EXPECT_EQ(engine.FindMinimumRow(start, end, p), expected.minimumRow) << p << " " << start;
            }
        }
        // The engine's reader, asked for, has its rows prepared.
        EXPECT_EQ(engine.GetReader().GetMergedTable() != nullptr, !growing);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SampleReaderTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SampleReader, ShiftedReadingsAndSingleProbeMode)
{
    TempDir dir;
    // Lag 3000 mm at 3,600,000 mm/h and 1 s: a shift of 3 samples.
    Case c{"shift", 1000, 10, 2, 0, 3600000, {0, 3000}, {}};
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    CSampleReader reader(doc, 1);
    EXPECT_EQ(reader.GetCurrentProbe(), 1);
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(reader.GetReading(s), kReadingNoValue);
    EXPECT_EQ(reader.GetReading(3), regularWord(1, 0));
    EXPECT_EQ(reader.GetReading(9), regularWord(1, 6));  // the last three stored readings never show
    EXPECT_EQ(reader.GetReading(13), kReadingNoValue);
    EXPECT_EQ(reader.GetRawReading(9), regularWord(1, 9));
    EXPECT_EQ(doc.GetHandedOutBuffers(), 1);
    EXPECT_EQ(reader.GetProbeReading(0, 4), regularWord(0, 4));
    EXPECT_EQ(reader.GetCurrentProbe(), 1);
    EXPECT_EQ(doc.GetHandedOutBuffers(), 1);  // one probe held at a time
    reader.LoadAllProbes();
    EXPECT_EQ(doc.GetHandedOutBuffers(), 2);
    reader.ReleaseAllProbes();
    EXPECT_EQ(doc.GetHandedOutBuffers(), 0);

    CSampleReader none(doc, 5);
    EXPECT_EQ(none.GetCurrentProbe(), -1);
    EXPECT_EQ(none.GetReading(0), kReadingNoValue);
    {
        CSampleReader held(doc, 0);
        EXPECT_EQ(doc.GetHandedOutBuffers(), 1);
    }
    EXPECT_EQ(doc.GetHandedOutBuffers(), 0);
}

TEST(SampleReader, Conversions)
{
    TempDir dir;
    Case c{"conv", 2000, 100, 1, 10, 0, {}, {}};
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    CSampleReader reader(doc);
    EXPECT_EQ(reader.GetStartOffset(), 10);
    EXPECT_EQ(reader.SecondsToSample(4.0), 12);
    EXPECT_EQ(reader.SecondsToSample(-4.0), 8);
    EXPECT_DOUBLE_EQ(reader.SampleToSeconds(13), 6.0);
    EXPECT_EQ(reader.SampleToHundredths(13), 600);
    EXPECT_EQ(reader.SecondsToAbsoluteSample(4.9), 2);
    EXPECT_DOUBLE_EQ(reader.SampleToAbsoluteSeconds(3), 6.0);
    EXPECT_EQ(reader.SampleToAbsoluteHundredths(3), 600);

    doc.SetSampleInterval(5);
    CSampleReader fast(doc);
    EXPECT_EQ(fast.SecondsToSample(1234.0), 0);
}

TEST(SampleReader, RowTimeSplitOfAnAsynchronousRow)
{
    TempDir dir;
    Case c{"split", 1000, 20, 1, 0, 0, {}, {{0, {{12345, EncodeTemperature(5)}}}}};
    CProfileDocument doc;
    buildProfile(doc, c, dir);
    CSampleReader reader(doc);
    reader.PrepareRows();
    const int32_t r = reader.RowOfSample(12) + 1;  // directly after regular sample 12
    int64_t hundredths = 0;
    int32_t ms = 0;
    ASSERT_TRUE(reader.GetRowTimeSplit(r, hundredths, ms));
    EXPECT_EQ(hundredths, 1234);
    EXPECT_EQ(ms, 345);
    EXPECT_FALSE(reader.GetRowTimeSplit(999, hundredths, ms));
}

// A reader keeps the readings it loaded while the profile's readings are
// replaced (a script, a save of a range): it reads what it loaded, from
// memory that stays valid.
TEST(SampleReader, LoadedReadingsOutliveAChangeOfTheProfilesReadings)
{
    TempDir dir;
    Case c{"change", 1000, 50, 2, 0, 0, {}, {}};
    const auto path = (dir / "change.qrv").string();
    saveCase(c, dir, path);
    CProfileDocument doc;
    ASSERT_TRUE(doc.Open(path, kDocProfile));
    CSampleReader reader(doc);
    reader.LoadAllProbes();
    const std::vector<ReadingWord> other(50, EncodeTemperature(-5));
    ASSERT_TRUE(doc.SetStructValue(18, 1, other.data(), int(other.size() * 4)));
    ASSERT_TRUE(reader.SelectProbe(1));
    for (int32_t s = 0; s < 50; ++s)
        ASSERT_EQ(reader.GetReading(s), regularWord(1, s)) << s;
    // A new reader reads the new readings.
    CSampleReader fresh(doc, 1);
    EXPECT_EQ(fresh.GetReading(7), EncodeTemperature(-5));
}

// Readings shorter than the sample count (a damaged file) read as held,
// then 0, as before the open read them where they are.
TEST(SampleReader, ShortReadingsOfAnOpenedProfileEndInZeros)
{
    TempDir dir;
    Case c{"short", 1000, 20, 2, 0, 0, {}, {}};
    const auto path = (dir / "short.qrv").string();
    saveCase(c, dir, path, [](CProfileDocument& doc) {
        std::vector<ReadingWord> part(8);
        for (int32_t s = 0; s < 8; ++s)
            part[size_t(s)] = regularWord(1, s);
        doc.SetStructValue(18, 1, part.data(), int(part.size() * 4));
    });
    CProfileDocument doc;
    ASSERT_TRUE(doc.Open(path, kDocProfile));
    ASSERT_EQ(doc.GetSampleCount(), 20);
    CSampleReader reader(doc, 1);
    for (int32_t s = 0; s < 20; ++s)
        EXPECT_EQ(reader.GetReading(s), s < 8 ? regularWord(1, s) : ReadingWord(0)) << s;
    ASSERT_TRUE(reader.SelectProbe(0));
    EXPECT_EQ(reader.GetReading(19), regularWord(0, 19));
}

// The rows' layout of a profile is kept for the same file opened again,
// and never given to a profile whose asynchronous readings differ.
TEST(SampleReader, LayoutIsKeptForTheSameReadingsOpenedAgain)
{
    TempDir dir;
    const ReadingWord w1 = EncodeTemperature(61), w2 = EncodeTemperature(62);
    Case c{"kept", 1000, 30, 2, 0, 0, {}, {{0, {{1500, w1}, {2500, w2}}}, {1, {{2500, w1}}}}};
    const auto path = (dir / "kept.qrv").string();
    const auto changed = (dir / "changed.qrv").string();
    {
        CProfileDocument doc;
        buildProfile(doc, c, dir);
        ASSERT_TRUE(doc.SaveAs(path));
        doc.GetAsynchBlocks().back() = qrv::NewAsynchBlockOfData(1, 0, 0, 1, std::vector<qrv::AsynchSample>{{3500, w1}}.data());
        ASSERT_TRUE(doc.SaveAs(changed));
    }
    CMergedSampleTable::ForgetKeptLayouts();
    CProfileDocument first, again, other;
    ASSERT_TRUE(first.Open(path, kDocProfile));
    ASSERT_TRUE(again.Open(path, kDocProfile));
    ASSERT_TRUE(other.Open(changed, kDocProfile));
    CSampleReader a(first), b(again), o(other);
    a.PrepareRows();
    b.PrepareRows();
    o.PrepareRows();
    EXPECT_EQ(a.GetMergedTable()->GetLayout(), b.GetMergedTable()->GetLayout());
    EXPECT_NE(a.GetMergedTable()->GetLayout(), o.GetMergedTable()->GetLayout());
    ASSERT_EQ(b.GetMergedTable()->GetRowCount(), 32);
    ASSERT_EQ(o.GetMergedTable()->GetRowCount(), 33);
    const int32_t at = b.RowOfSample(2) + 1;  // 2500 ms
    EXPECT_EQ(b.GetReadingAt(at, 0), w2);
    EXPECT_EQ(b.GetReadingAt(at, 1), w1);
    EXPECT_EQ(o.GetReadingAt(at, 0), w2);
    EXPECT_EQ(o.GetReadingAt(at, 1), kReadingNoValue);
    EXPECT_EQ(o.GetReadingAt(o.RowOfSample(3) + 1, 1), w1);  // 3500 ms
}

}  // namespace

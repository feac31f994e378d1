// The reader's merged rows keep a column only for the probes with
// asynchronous readings and read every other probe through the row map from
// its regular readings. Every row and probe must read exactly as the table
// with a column for every probe reads it, on generated profiles with probe
// shifts, readings shorter than the run, error and zero words, asynchronous
// blocks of several probes (overriding one another, times before the run
// and after it, probes beyond 31 and beyond the probe count), made in memory
// and opened from their files.
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/samplereader.h"
#include "tests/data/profile/libraryfiles.h"
#include "tests/support/tempdir.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using qrv::EncodeTemperature;
using qrv::kReadingNoValue;
using qrv::ReadingWord;

namespace {

struct Generated {
    const char* name;
    int32_t interval;
    int32_t samples;
    int probes;
    int32_t lineSpeed;          // mm per hour; 0: no set-up, no shifts
    int asynchProbes;           // probes 0 .. asynchProbes - 1 (and one beyond the count) get blocks
    int blocksPerProbe;
    int samplesPerBlock;
    int shortProbes;            // the last probes' readings stop short of the run
    unsigned seed;
};

// Reading words of every kind a file may hold: temperatures, error words and 0.
ReadingWord anyWord(std::mt19937& gen)
{
    switch (gen() % 10) {
    case 0:
        return 0;
    case 1:
        return 0x80000000u | (gen() % 6);
    default:
        return EncodeTemperature(double(gen() % 40000) / 100.0 - 50.0);
    }
}

void buildGenerated(CProfileDocument& doc, const Generated& g, TempDir& dir)
{
    std::mt19937 gen(g.seed);
    ASSERT_TRUE(doc.InitNew(kDocProfile, g.name, 0, 0, 0));
    doc.SetProbeCount(g.probes);
    doc.SetSampleInterval(g.interval);
    doc.SetOvenStartSample(g.samples / 7);
    doc.SetSampleCount(g.samples);
    for (int p = 0; p < g.probes; ++p) {
        const bool shorter = p >= g.probes - g.shortProbes;
        std::vector<ReadingWord> words(size_t(shorter ? g.samples * 2 / 3 : g.samples));
        for (auto& w : words)
            w = anyWord(gen);
        if (!words.empty())
            doc.SetStructValue(18, p, words.data(), int(words.size() * 4));
    }
    CProbeDocument* layout = doc.GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    layout->SetLayoutValue(7, 0);
    for (int p = 0; p < g.probes; ++p)
        layout->SetProbeLag(p, int32_t(gen() % 4) * 700);  // shifts of 0 to a few samples
    if (g.lineSpeed > 0) {
        ASSERT_TRUE(doc.SetLink(0, libraryfiles::writeOvenAndSetup(dir / g.name, {1000}, g.lineSpeed)));
    }
    const int64_t span = int64_t(g.samples + 3) * std::max(g.interval, 1);
    std::uniform_int_distribution<int64_t> time(-span / 20, span);
    std::vector<int> owners;
    for (int p = 0; p < g.asynchProbes; ++p)
        owners.push_back(p);
    if (g.asynchProbes > 0)
        owners.push_back(g.probes + 1);  // a block of a probe the profile does not have
    for (int b = 0; b < g.blocksPerProbe; ++b) {
        for (const int probe : owners) {
            std::vector<qrv::AsynchSample> samples;
            for (int i = 0; i < g.samplesPerBlock; ++i) {
                // Some on the regular grid, some shared between probes, the rest anywhere.
                const int64_t t = i % 5 == 0   ? int64_t(gen() % uint32_t(g.samples + 2)) * g.interval
                                  : i % 5 == 1 ? int64_t(i) * 997
                                               : time(gen);
                samples.push_back({t, anyWord(gen)});
            }
            doc.GetAsynchBlocks().push_back(
                qrv::NewAsynchBlockOfData(uint16_t(probe), 0, 0, uint16_t(samples.size()), samples.data()));
        }
    }
}

std::vector<Generated> generatedCases()
{
    return {
        {"plain", 1000, 300, 4, 0, 0, 0, 0, 0, 1},
        {"plainshifted", 500, 400, 6, 3600000, 0, 0, 0, 2, 2},
        {"oneprobe", 1000, 250, 5, 3600000, 1, 3, 30, 1, 3},
        {"several", 730, 500, 8, 5000000, 4, 4, 60, 2, 4},
        {"wide", 2500, 200, 40, 7200000, 36, 1, 12, 3, 5},
        {"zerointerval", 0, 60, 3, 0, 2, 2, 10, 1, 6},
        {"noregular", 1000, 0, 3, 0, 2, 2, 10, 0, 7},
        {"denseasynch", 100, 1000, 6, 3600000, 6, 2, 400, 1, 8},
    };
}

class MergedColumnsTest : public ::testing::TestWithParam<Generated> {
protected:
    TempDir dir;

    // Every row and probe of the reader (and of its table's rows) against
    // the table with every probe's column, made from the same loaded buffers.
    static void compareWithFullColumns(CProfileDocument& doc)
    {
        CSampleReader reader(doc);
        ASSERT_TRUE(reader.PrepareRows());
        const CMergedSampleTable* table = reader.GetMergedTable();
        ASSERT_NE(table, nullptr);
        const CMergedSampleTable full(doc, true, &reader);
        const int rows = full.GetRowCount();
        const int probes = full.GetProbeCount();
        ASSERT_EQ(table->GetRowCount(), rows);
        ASSERT_EQ(table->GetProbeCount(), probes);
        ASSERT_EQ(doc.GetRowCount(), doc.GetAsynchBlocks().empty() ? doc.GetSampleCount() : rows);
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(reader.GetRowTime(r) + int64_t(doc.GetOvenStartSample()) * doc.GetSampleInterval(),
                      full.GetRowTime(r));
            const ReadingWord* row = table->GetRow(r);
            ASSERT_NE(row, nullptr);
            for (int p = 0; p < probes; ++p) {
                const ReadingWord expected = full.GetColumn(p)[r];
                ASSERT_EQ(reader.GetReadingAt(r, p), expected) << "row " << r << " probe " << p;
                ASSERT_EQ(row[p], expected) << "row " << r << " probe " << p;
            }
        }
        for (const int r : {-1, rows, rows + 5})
            EXPECT_EQ(reader.GetReadingAt(r, 0), kReadingNoValue);
        EXPECT_EQ(reader.GetReadingAt(0, probes), kReadingNoValue);
        EXPECT_EQ(reader.GetReadingAt(0, -1), kReadingNoValue);
        // The row maps and times, also where the table makes them only when asked.
        const int32_t n = full.GetRegularSampleCount();
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(table->GetTimes()[r], full.GetTimes()[r]);
            ASSERT_EQ(table->GetSampleOfRow()[r], full.GetSampleOfRow()[r]);
        }
        for (int32_t a = 0; a < n; ++a)
            ASSERT_EQ(table->GetRowOfSample()[a], full.GetRowOfSample()[a]);
        for (int32_t s = -2; s <= doc.GetSampleCount() + 2; ++s)
            EXPECT_EQ(table->FindRow(s), full.FindRow(s)) << "sample " << s;
        for (int p = 0; p < probes; ++p) {
            bool asynch = false;
            for (const auto& b : doc.GetAsynchBlocks())
                asynch = asynch || (b.m_Probe == p && b.SampleCount() > 0);
            // Only the probes with asynchronous readings have a column of their own.
            EXPECT_EQ(table->GetColumn(p) != nullptr, asynch) << "probe " << p;
            EXPECT_EQ(table->AsynchronousRowsOf(p), full.AsynchronousRowsOf(p));
        }

        // A table whose columns are made later reads the same rows before and after.
        CMergedSampleTable later(doc, CMergedSampleTable::AsynchronousColumnsLater{});
        ASSERT_EQ(later.GetRowCount(), rows);
        std::vector<ReadingWord> laid(static_cast<size_t>(rows));
        bool anyColumn = false;
        for (int p = 0; p < probes; ++p)
            anyColumn = anyColumn || table->GetColumn(p);
        for (int made = 0; made < 2; ++made) {
            if (made == 1)
                ASSERT_EQ(later.MakeColumns(), anyColumn);
            for (int p = 0; p < probes; ++p) {
                ASSERT_EQ(later.GetColumn(p) != nullptr, made == 1 && table->GetColumn(p)) << "probe " << p;
                ASSERT_TRUE(later.LayOutColumn(p, laid.data()) || rows == 0);
                for (int r = 0; r < rows; ++r) {
                    ASSERT_EQ(laid[size_t(r)], full.GetColumn(p)[r]) << "row " << r << " probe " << p;
                    ASSERT_EQ(later.GetReading(r, p), full.GetColumn(p)[r]) << "row " << r << " probe " << p;
                }
            }
        }

        // The rows of the asynchronous times alone.
        CSampleReader times(doc);
        ASSERT_TRUE(times.PrepareMergedTable());
        const CMergedSampleTable fullTimes(doc, false);
        ASSERT_EQ(times.GetMergedTable()->GetRowCount(), fullTimes.GetRowCount());
        for (int r = 0; r < fullTimes.GetRowCount(); ++r)
            for (int p = 0; p < probes; ++p)
                ASSERT_EQ(times.GetReadingAt(r, p), fullTimes.GetColumn(p)[r]) << "row " << r << " probe " << p;
    }
};

TEST_P(MergedColumnsTest, ReaderRowsMatchTheFullColumnTable)
{
    CProfileDocument doc;
    buildGenerated(doc, GetParam(), dir);
    compareWithFullColumns(doc);
}

TEST_P(MergedColumnsTest, ReaderRowsOfTheOpenedFileMatchTheFullColumnTable)
{
    const Generated& g = GetParam();
    const auto path = (dir / (std::string(g.name) + ".qrv")).string();
    {
        CProfileDocument doc;
        buildGenerated(doc, g, dir);
        ASSERT_TRUE(doc.SaveAs(path));
    }
    CProfileDocument doc;
    ASSERT_TRUE(doc.Open(path, kDocProfile));
    compareWithFullColumns(doc);
}

// The rows read what they read when they were prepared: the probes given
// back, or the profile's readings replaced, change nothing.
TEST_P(MergedColumnsTest, RowsOutliveReleasedProbesAndChangedReadings)
{
    const Generated& g = GetParam();
    CProfileDocument doc;
    buildGenerated(doc, g, dir);
    CSampleReader reader(doc);
    ASSERT_TRUE(reader.PrepareRows());
    const int rows = reader.GetMergedTable()->GetRowCount();
    std::vector<ReadingWord> before;
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < g.probes; ++p)
            before.push_back(reader.GetReadingAt(r, p));
    reader.ReleaseAllProbes();
    EXPECT_EQ(doc.GetHandedOutBuffers(), 0);
    const std::vector<ReadingWord> other(size_t(g.samples), EncodeTemperature(-7));
    for (int p = 0; p < g.probes && !other.empty(); ++p)
        ASSERT_TRUE(doc.SetStructValue(18, p, other.data(), int(other.size() * 4)));
    size_t k = 0;
    for (int r = 0; r < rows; ++r)
        for (int p = 0; p < g.probes; ++p, ++k)
            ASSERT_EQ(reader.GetReadingAt(r, p), before[k]) << "row " << r << " probe " << p;
}

INSTANTIATE_TEST_SUITE_P(Generated, MergedColumnsTest, ::testing::ValuesIn(generatedCases()),
                         [](const ::testing::TestParamInfo<Generated>& info) { return std::string(info.param.name); });

// A profile without asynchronous readings is read with no column copy at all.
TEST(MergedColumns, ProfileWithoutAsynchronousReadingsCopiesNoColumn)
{
    TempDir dir;
    CProfileDocument doc;
    buildGenerated(doc, {"none", 1000, 500, 5, 3600000, 0, 0, 0, 1, 11}, dir);
    CSampleReader reader(doc);
    ASSERT_TRUE(reader.PrepareRows());
    const CMergedSampleTable* table = reader.GetMergedTable();
    ASSERT_EQ(table->GetRowCount(), 500);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(table->GetColumn(p), nullptr) << "probe " << p;
    for (int32_t r = 0; r < 500; ++r) {
        EXPECT_EQ(reader.GetRowTime(r), (int64_t(r) - doc.GetOvenStartSample()) * 1000);
        for (int p = 0; p < 5; ++p)
            ASSERT_EQ(reader.GetReadingAt(r, p), reader.GetProbeReading(p, r)) << "row " << r << " probe " << p;
    }
    EXPECT_EQ(reader.RowOfSample(-3), 0);
    EXPECT_EQ(reader.RowOfSample(250), 250);
    EXPECT_EQ(reader.RowOfSample(900), 500);
}

}  // namespace

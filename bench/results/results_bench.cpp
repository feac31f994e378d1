// The results engine on a long run: 32 probes x 216,000 samples (a day at
// 0.4 s). Every measure over the full range for all probes, and a whole
// results table (engine made, every cell of every probe and column), beside
// a plain loop that only sums every reading once: the memory-bound floor.
// The same table on the same run with asynchronous readings of four probes
// (a reading every 2 s of their own) reports its time as a multiple of that
// floor too ("x_floor"), the floor timed again after every table; on that
// run the floor also passes over the asynchronous readings. "x_first" is a
// table's first run in the process over the floor timed after it.
#include "bench/floor.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kProbes = 32;
constexpr int32_t kSamples = 216000;

using qrv::ReadingWord;

ReadingWord T(double c) { return qrv::EncodeTemperature(c); }

// Rise, hold and fall with a little ripple, different for every probe.
double reading(int p, int32_t s)
{
    const double x = double(s) / kSamples;
    const double shape = x < 0.3 ? x / 0.3 : x < 0.7 ? 1.0 : (1.0 - x) / 0.3;
    return 20.0 + (180.0 + p) * shape + 0.8 * std::sin(s * 0.01 + p);
}

// The zoom table and a paint type of two cure points.
void setUpPaintType(CProfileDocument& d)
{
    d.AllocZoomTable(0);
    d.SetLongValue(8, 1, 0, 1);
    d.SetLongValue(8, 1, int32_t(T(50)), 5);
    d.SetLongValue(8, 1, int32_t(T(250)), 6);
    d.SetLongValue(8, 1, 2, 3);
    d.SetLongValue(8, 3, 20 * 6000, 0);
    d.SetLongValue(8, 4, int32_t(T(180)), 0);
    d.SetLongValue(8, 3, 10 * 6000, 1);
    d.SetLongValue(8, 4, int32_t(T(200)), 1);
}

CProfileDocument& profile()
{
    static std::unique_ptr<CProfileDocument> doc = [] {
        auto d = std::make_unique<CProfileDocument>();
        d->InitNew(kDocProfile, "bench", 0, 0, 0);
        d->SetProbeCount(kProbes);
        d->SetSampleInterval(400);
        d->SetSampleCount(kSamples);
        std::vector<ReadingWord> words(kSamples);
        for (int p = 0; p < kProbes; ++p) {
            for (int32_t s = 0; s < kSamples; ++s)
                words[size_t(s)] = T(reading(p, s));
            d->SetStructValue(18, p, words.data(), int(words.size() * 4));
        }
        setUpPaintType(*d);
        return d;
    }();
    return *doc;
}

// The same run with four probes that also read every 2 s at their own
// times: its results come from the merged sample table.
CProfileDocument& asynchronousProfile()
{
    static std::unique_ptr<CProfileDocument> doc = [] {
        auto d = std::make_unique<CProfileDocument>();
        d->InitNew(kDocProfile, "bench-asynchronous", 0, 0, 0);
        CProfileDocument& regular = profile();
        d->SetProbeCount(kProbes);
        d->SetSampleInterval(400);
        d->SetSampleCount(kSamples);
        for (int p = 0; p < kProbes; ++p) {
            size_t words = 0;
            const ReadingWord* readings = regular.PeekProbeReadings(p, words);
            d->SetStructValue(18, p, readings, int(words * 4));
        }
        setUpPaintType(*d);
        const int32_t count = int32_t(int64_t(kSamples) * 400 / 2000);
        std::vector<qrv::AsynchSample> samples(static_cast<size_t>(count));
        for (int p = 0; p < 4; ++p) {
            for (int32_t i = 0; i < count; ++i)
                samples[size_t(i)] = {int64_t(i) * 2000 + 130 + p * 17, T(reading(p, i * 5) + 0.3)};
            d->AddAsynchBlock(p, 0, kSamples - 1, count, samples.data());
        }
        return d;
    }();
    return *doc;
}

CProfileResults& engine()
{
    static std::unique_ptr<CProfileResults> e = [] {
        auto r = std::make_unique<CProfileResults>(profile());
        r->GetRowCount();  // rows copied once
        return r;
    }();
    return *e;
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The floor: every reading summed once, straight from the probes' buffers.
void BM_Floor_SumEveryReading(benchmark::State& state)
{
    CProfileDocument& doc = profile();
    std::vector<ReadingWord*> buffers(kProbes, nullptr);
    for (int p = 0; p < kProbes; ++p)
        doc.AllocateProbe(p, buffers[size_t(p)]);
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int p = 0; p < kProbes; ++p)
            for (int32_t s = 0; s < kSamples; ++s)
                sum += buffers[size_t(p)][s];
        benchmark::DoNotOptimize(sum);
    }
    for (int p = 0; p < kProbes; ++p)
        doc.FreeProbe(p, buffers[size_t(p)], false);
    state.SetBytesProcessed(int64_t(state.iterations()) * kProbes * kSamples * 4);
}
BENCHMARK(BM_Floor_SumEveryReading)->Unit(benchmark::kMillisecond);

template <class F>
void allProbes(benchmark::State& state, F f)
{
    CProfileResults& r = engine();
    for (auto _ : state)
        for (int p = 0; p < kProbes; ++p)
            f(r, p);
    state.SetBytesProcessed(int64_t(state.iterations()) * kProbes * kSamples * 4);
}

// Extremes, their rows and the average (and the sums of the deviation): each
// of them is this one pass over a probe's rows.
void BM_Summary(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        const auto series = r.Series(p);
        benchmark::DoNotOptimize(qrv::measures::Summarize(series, 0, kSamples - 1, series.readings[0]));
    });
}
BENCHMARK(BM_Summary)->Unit(benchmark::kMillisecond);
void BM_StandardDeviation(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        const auto series = r.Series(p);
        benchmark::DoNotOptimize(qrv::measures::StandardDeviation(series, 0, kSamples - 1));
    });
}
void BM_LargestRise(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        double rate = 0;
        int32_t kind = 0, row = 0;
        benchmark::DoNotOptimize(r.FindLargestRise(0, kSamples, p, rate, kind, row, 10));
    });
}
void BM_LargestFall(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        double rate = 0;
        int32_t kind = 0, row = 0;
        benchmark::DoNotOptimize(r.FindLargestFall(0, kSamples, p, rate, kind, row, 10));
    });
}
void BM_TimeAbove(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        int64_t t = 0;
        benchmark::DoNotOptimize(r.GetTimeAbove(0, kSamples, p, T(180), t, true));
    });
}
void BM_TimeBetween(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        int64_t t = 0;
        benchmark::DoNotOptimize(r.GetTimeBetween(0, kSamples, p, T(100), T(180), t));
    });
}
void BM_RisingAndFallingTimes(benchmark::State& s)
{
    allProbes(s, [](CProfileResults& r, int p) {
        int64_t t = 0;
        benchmark::DoNotOptimize(r.GetRisingTimeBetween(0, kSamples, p, T(100), T(180), t));
        benchmark::DoNotOptimize(r.GetFallingTimeBetween(0, kSamples, p, T(100), T(180), t));
    });
}
// The engine keeps cure sums by probe and range: this times the sums themselves.
void BM_CureIndex(benchmark::State& s)
{
    double percent = 0;
    int32_t capped = 0, linear = 0;
    engine().GetCureIndex(0, kSamples, 0, percent, capped, linear);  // the cure table built
    qrv::cure::ContributionCache cache(engine().GetCureTable(), 400.0);
    allProbes(s, [&](CProfileResults& r, int p) {
        benchmark::DoNotOptimize(qrv::cure::SumReadings(cache, r.Series(p).readings, size_t(kSamples)));
    });
}

void BM_CureCurve(benchmark::State& s)
{
    std::vector<float> curve(kSamples);
    allProbes(s, [&](CProfileResults& r, int p) {
        int32_t capped = 0;
        benchmark::DoNotOptimize(r.GetCureCurve(p, curve.data(), capped));
    });
}
void BM_MaximumSpread(benchmark::State& state)
{
    CProfileResults& r = engine();
    for (auto _ : state) {
        int a = 0, b = 0;
        int32_t row = 0;
        benchmark::DoNotOptimize(r.GetMaximumSpread(0, kSamples, true, true, a, b, row));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kProbes * kSamples * 4);
}
BENCHMARK(BM_StandardDeviation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestRise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestFall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeAbove)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeBetween)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RisingAndFallingTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CureIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CureCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaximumSpread)->Unit(benchmark::kMillisecond);

// A results table: the engine made on the profile and every cell of a
// template with the usual columns, for every probe.
std::vector<CResultColumn> tableColumns()
{
    std::vector<CResultColumn> out;
    auto add = [&](int kind, double level0 = 0, double level1 = 0) {
        CResultColumn c;
        c.SetKind(kind);
        c.SetZoomRange(-2);
        c.SetIncludeAir(true);
        if (level0 != 0)
            c.SetParameter(0, int32_t(T(level0)));
        if (level1 != 0)
            c.SetParameter(1, int32_t(T(level1)));
        out.push_back(c);
    };
    add(0);
    add(1);
    add(2);
    add(3);
    add(4);
    add(5);
    add(10, 180);
    add(11, 100, 180);
    add(13, 100, 180);
    add(14);
    add(15, 150);
    add(18);
    return out;
}

// Milliseconds of the floor's pass over every reading of a profile, taken
// now: the regular readings of every probe and, on a profile with
// asynchronous readings, those too (read from their blocks' samples). The
// best of three passes (the later ones find the readings in the caches, as
// the floor's own benchmark does).
double floorPassMs(CProfileDocument& doc)
{
    static std::map<CProfileDocument*, std::vector<ReadingWord*>> kept;
    std::vector<ReadingWord*>& buffers = kept[&doc];
    if (buffers.empty()) {
        buffers.assign(kProbes, nullptr);
        for (int p = 0; p < kProbes; ++p)
            doc.AllocateProbe(p, buffers[size_t(p)]);
    }
    double best = 0;
    for (int pass = 0; pass < 3; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (int p = 0; p < kProbes; ++p)
            for (int32_t s = 0; s < kSamples; ++s)
                sum += buffers[size_t(p)][s];
        for (const auto& block : doc.GetAsynchBlocks()) {
            const uint8_t* bytes = block.m_Samples->Bytes().data();
            for (size_t i = 0, n = block.SampleCount(); i < n; ++i) {
                ReadingWord w;
                std::memcpy(&w, bytes + i * qrv::kAsynchSampleSize + 8, 4);
                sum += w;
            }
        }
        benchmark::DoNotOptimize(sum);
        const double ms = elapsedMs(start);
        best = pass == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Whole results tables of a profile, timed against the floor: after every
// table (outside the timing) the floor's pass is timed again, so that the
// multiple ("x_floor") compares times taken under the same load of the
// machine. `before` runs outside the timing before every table.
template <class Before>
void timeTables(benchmark::State& state, const std::string& name, CProfileDocument& doc, Before before)
{
    const auto columns = tableColumns();
    std::string text;
    double tablesMs = 0, floorsMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        CProfileResults r(doc);
        for (int p = 0; p < kProbes; ++p)
            for (const auto& c : columns)
                r.FormatColumnValue(c, p, text, 0);
        benchmark::DoNotOptimize(text);
        const double tableMs = elapsedMs(start);
        tablesMs += tableMs;
        state.PauseTiming();
        const double floorMs = floorPassMs(doc);
        floorsMs += floorMs;
        benchfloor::NoteFirst(name + " table", tableMs);
        benchfloor::NoteFirst(name + " floor", floorMs);
        state.ResumeTiming();
    }
    if (floorsMs > 0)
        state.counters["x_floor"] = tablesMs / floorsMs;
    benchfloor::ReportFirst(state, name + " table", name + " floor");
    state.SetBytesProcessed(int64_t(state.iterations()) * kProbes * kSamples * 4);
}
void timeTables(benchmark::State& state, const std::string& name, CProfileDocument& doc)
{
    timeTables(state, name, doc, [] {});
}

void BM_ResultsTable_EngineAndCells(benchmark::State& state) { timeTables(state, "engine", profile()); }
BENCHMARK(BM_ResultsTable_EngineAndCells)->Unit(benchmark::kMillisecond);

// The same table on the run with asynchronous readings, as every drawing
// makes it again: the rows of its merged table, which follow from the
// regular grid and the asynchronous samples alone, are kept between tables.
void BM_ResultsTable_Asynchronous(benchmark::State& state) { timeTables(state, "asynchronous", asynchronousProfile()); }
BENCHMARK(BM_ResultsTable_Asynchronous)->Unit(benchmark::kMillisecond);
// The first table after the asynchronous samples have changed: the rows made anew.
void BM_ResultsTable_AsynchronousFirst(benchmark::State& state)
{
    timeTables(state, "asynchronous first", asynchronousProfile(), [] { CMergedSampleTable::ForgetKeptLayouts(); });
}
BENCHMARK(BM_ResultsTable_AsynchronousFirst)->Unit(benchmark::kMillisecond);

// The same table with the time of each column (its kind: milliseconds) in
// the label: where a table's time goes, column by column in table order.
void timeColumns(benchmark::State& state, CProfileDocument& doc)
{
    const auto columns = tableColumns();
    std::string text;
    std::vector<double> ms(columns.size(), 0.0);
    int64_t tables = 0;
    for (auto _ : state) {
        CProfileResults r(doc);
        for (int p = 0; p < kProbes; ++p)
            for (size_t c = 0; c < columns.size(); ++c) {
                const auto t0 = std::chrono::steady_clock::now();
                r.FormatColumnValue(columns[c], p, text, 0);
                ms[c] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            }
        ++tables;
    }
    std::string label;
    char part[32];
    for (size_t c = 0; c < columns.size(); ++c) {
        std::snprintf(part, sizeof part, "%d:%.2f ", columns[c].GetKind(), ms[c] / double(std::max<int64_t>(tables, 1)));
        label += part;
    }
    state.SetLabel(label);
}
void BM_ResultsTable_ByColumn(benchmark::State& state) { timeColumns(state, profile()); }
BENCHMARK(BM_ResultsTable_ByColumn)->Unit(benchmark::kMillisecond);
// The same on the run with asynchronous readings (the first column's time
// includes the rows' preparation).
void BM_ResultsTable_AsynchronousByColumn(benchmark::State& state) { timeColumns(state, asynchronousProfile()); }
BENCHMARK(BM_ResultsTable_AsynchronousByColumn)->Unit(benchmark::kMillisecond);

// The cells alone: a fresh engine for every table, made outside the timing.
void BM_ResultsTable_CellsOnly(benchmark::State& state)
{
    const auto columns = tableColumns();
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        auto r = std::make_unique<CProfileResults>(profile());
        r->GetRowCount();
        state.ResumeTiming();
        for (int p = 0; p < kProbes; ++p)
            for (const auto& c : columns)
                r->FormatColumnValue(c, p, text, 0);
        benchmark::DoNotOptimize(text);
        state.PauseTiming();
        r.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kProbes * kSamples * 4);
}
BENCHMARK(BM_ResultsTable_CellsOnly)->Unit(benchmark::kMillisecond);


void BM_EngineConstruction(benchmark::State& state)
{
    CProfileDocument& doc = profile();
    for (auto _ : state) {
        CProfileResults r(doc);
        benchmark::DoNotOptimize(r.GetRowCount());
    }
}
BENCHMARK(BM_EngineConstruction)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The sample reader alone: all probes loaded and the merged table built.
void BM_ReaderPrepareRows(benchmark::State& state)
{
    CProfileDocument& doc = profile();
    for (auto _ : state) {
        CSampleReader reader(doc);
        reader.PrepareRows();
        benchmark::DoNotOptimize(reader.GetMergedTable());
    }
}
BENCHMARK(BM_ReaderPrepareRows)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_EngineWithoutRows(benchmark::State& state)
{
    CProfileDocument& doc = profile();
    for (auto _ : state) {
        CProfileResults r(doc);
        benchmark::DoNotOptimize(&r);
    }
}
BENCHMARK(BM_EngineWithoutRows)->Unit(benchmark::kMillisecond);

}  // namespace

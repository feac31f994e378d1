// The one way consumers read a profile's readings.
//
// `CSampleReader` hides where a probe's readings live (the profile's raw
// block, a live buffer or a computed array), the per-probe sample shift that
// aligns probes lagging behind the leading edge of the product, and
// asynchronous readings. Readings normally form a regular grid, one word per
// probe and sample at the profile's interval. A complete profile is read in
// merged mode: its rows come from a `CMergedSampleTable`, which merges the
// regular samples and every asynchronous time stamp into one time-ordered
// table. A profile that is still growing is always read on the regular grid.
#pragma once

#include "data/readingword.h"
#include "data/widepass.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CProfileDocument;
class CSampleReader;

class CMergedSampleTable {
public:
    // Builds the table: with regular rows it holds one row per regular sample
    // and one per asynchronous time at or after the first sample; without,
    // one row per asynchronous time. Every probe gets a column of its own.
    // `loaded`: a reader whose loaded buffers and shifts the regular rows may
    // take instead of reading the profile's readings where it keeps them.
    CMergedSampleTable(CProfileDocument& profile, bool withRegularRows, const CSampleReader* loaded = nullptr);
    // The same rows, where only the probes that have asynchronous readings
    // get a column; the others are read through the row map from their
    // regular readings (GetReading), which the table holds on to.
    struct AsynchronousColumnsOnly {};
    CMergedSampleTable(CProfileDocument& profile, AsynchronousColumnsOnly, bool withRegularRows = true,
                       const CSampleReader* loaded = nullptr);
    // The same, where the columns are filled only by MakeColumns: until
    // then a probe with asynchronous readings is read through the row map
    // and its own readings (GetReading, LayOutColumn), and has no column.
    struct AsynchronousColumnsLater {};
    CMergedSampleTable(CProfileDocument& profile, AsynchronousColumnsLater);
    // Fills the columns not filled yet; false without the memory.
    bool MakeColumns();
    // Whether probe p gets a column of its own (made or still to be made).
    bool HasColumn(int p) const
    {
        return p >= 0 && size_t(p) < m_columnAt.size() && m_columnAt[size_t(p)] >= 0;
    }
    // Probe p's readings of every row, as its column holds them, written
    // to `into` (room for every row); false without the probe.
    bool LayOutColumn(int p, qrv::ReadingWord* into) const;

    // What the rows follow from alone: the regular grid (sample count and
    // interval) and the asynchronous samples, whose buffers never change
    // once made. Tables of profiles whose grid and asynchronous blocks are
    // the same share one layout: a few recent ones are kept, so that the
    // tables made again for every drawing of an unchanged profile only fill
    // their columns.
    struct Layout;
    const std::shared_ptr<const Layout>& GetLayout() const { return m_layout; }
    // Drops the kept layouts (their memory goes back when no table holds them).
    static void ForgetKeptLayouts();

    int GetRowCount() const { return m_nRows; }
    int GetProbeCount() const { return m_nProbes; }
    // Probe p's reading at row r: its column's, or else its regular reading
    // of the row's sample moved by its shift (no value at the row of an
    // asynchronous time or where the shift leaves the run, 0 past the
    // readings the profile holds); no value without the row or the probe.
    qrv::ReadingWord GetReading(int r, int p) const;
    // The readings of row r (one per probe, then a spare word), null when
    // there is no such row. The rows are laid out when first asked for.
    const qrv::ReadingWord* GetRow(int r) const;
    // Probe p's readings of every row, in row order; null without the probe
    // or its column.
    const qrv::ReadingWord* GetColumn(int p) const;
    // The regular sample of each row (-1 for a row of an asynchronous time),
    // and the row of each regular sample (sample count entries). Made when
    // first asked for where the rows are the regular samples alone; null
    // without the memory.
    const int32_t* GetSampleOfRow() const;
    const int32_t* GetRowOfSample() const;
    int32_t GetRegularSampleCount() const { return m_nRegular; }
    // Time of row r in milliseconds since the start of the run; 0 without the row.
    int64_t GetRowTime(int r) const;
    // The times of every row, in row order (as the row maps, made when
    // first asked for; null without the memory).
    const int64_t* GetTimes() const;
    // First row whose time is at or after n x interval; the row count when none.
    int FindRow(int32_t n) const;
    // The reading of probe p at time t from the profile's asynchronous blocks
    // (a later block overrides an earlier one; within a block the first sample
    // with that time counts); no value when none has that time.
    qrv::ReadingWord LookupAsynchReading(int p, int64_t t) const;
    // The rows at whose times probe p has asynchronous readings of its own,
    // in row order, each once.
    std::vector<int32_t> AsynchronousRowsOf(int p) const;

private:
    void build(bool withRegularRows, bool allColumns, bool fillNow);
    void buildOrEmpty(bool withRegularRows, bool allColumns, bool fillNow = true);
    // Which probes get a column, and where the others' regular readings are
    // (every probe's, when the columns are filled later).
    void planColumns(bool allColumns, bool everyRegular);
    void fillColumns();
    // visit(row, reading) for each of probe p's asynchronous readings that
    // has a row, in row order.
    template <class Visit>
    void forEachAsynchronousRow(int p, Visit visit) const;
    // The regular sample of row r (the row is there).
    int32_t sampleOfRow(int r) const { return m_sampleOfRow ? m_sampleOfRow[r] : r; }

    CProfileDocument& m_profile;
    const CSampleReader* m_pLoaded = nullptr;
    int m_nProbes = 0;
    int m_nRows = 0;
    int64_t m_interval = 0;
    std::shared_ptr<const Layout> m_layout;
    // The layout's maps; null where the rows are the regular samples alone.
    const int64_t* m_times = nullptr;
    const int32_t* m_sampleOfRow = nullptr;
    // Probe p's readings of every row start at m_columnAt[p] x rows (-1: no column).
    qrv::LargeArray<qrv::ReadingWord> m_columns;
    std::vector<int> m_columnAt;
    // The regular readings of a probe without a column, held while the table lives.
    struct Regular {
        const qrv::ReadingWord* words = nullptr;
        size_t held = 0;
        int64_t shift = 0;
        std::shared_ptr<const void> keep;
    };
    std::vector<Regular> m_regular;
    int32_t m_nRegular = 0;
    // The same row by row (probes + 1 words a row), made on the first GetRow.
    mutable std::unique_ptr<qrv::ReadingWord[]> m_rows;
};

// Probe p's asynchronous readings in time order, each time once, as a merged
// table's column holds them (a later block overrides an earlier one; within
// a block the first sample with a time counts). Times are the samples' own.
// Read from the blocks, without the rows of a table.
void ForEachAsynchReading(const CProfileDocument& profile, int p,
                          const std::function<void(int64_t time, qrv::ReadingWord reading)>& visit);

class CSampleReader {
public:
    // Reads probe n; the start offset is 0 until the probe is loaded.
    CSampleReader(CProfileDocument& profile, int n);
    // No probe selected; the start offset is the profile's oven-start sample.
    explicit CSampleReader(CProfileDocument& profile);
    ~CSampleReader();
    CSampleReader(const CSampleReader&) = delete;
    CSampleReader& operator=(const CSampleReader&) = delete;

    bool SelectProbe(int n);
    bool LoadAllProbes();
    bool ReleaseAllProbes();
    int GetCurrentProbe() const { return m_nCurrent; }
    // Probe p's loaded readings (null when not loaded) and its sample shift.
    const qrv::ReadingWord* GetLoadedBuffer(int p) const
    {
        return p >= 0 && p < m_nProbes ? m_buffers[size_t(p)] : nullptr;
    }
    int32_t GetShift(int p) const { return p >= 0 && p < m_nProbes ? m_shifts[size_t(p)] : 0; }
    int GetProbeCount() const { return m_nProbes; }
    int32_t GetStartOffset() const { return m_nStartOffset; }

    // Reading of the current probe at sample s moved by its shift.
    qrv::ReadingWord GetReading(int32_t s) const;
    // Reading of the current probe at index s without shift.
    qrv::ReadingWord GetRawReading(int32_t s) const;
    qrv::ReadingWord GetProbeReading(int p, int32_t s);

    // Conversions between samples and times; the relative forms count from
    // the start offset.
    int32_t SecondsToSample(double seconds) const;
    double SampleToSeconds(int32_t s) const;
    int32_t SampleToHundredths(int32_t s) const;
    int32_t SecondsToAbsoluteSample(double seconds) const;
    double SampleToAbsoluteSeconds(int32_t s) const;
    int32_t SampleToAbsoluteHundredths(int32_t s) const;

    // Rows.
    bool PrepareRows();
    bool PrepareMergedTable();
    const CMergedSampleTable* GetMergedTable() const { return m_pTable.get(); }
    // Regular mode r x interval; merged mode the row's time less the oven
    // start's time (oven-start sample x interval); 0 without the row.
    int64_t GetRowTime(int32_t r) const;
    bool GetRowTimeSplit(int32_t r, int64_t& hundredths, int32_t& milliseconds) const;
    int32_t RowOfSample(int32_t n) const;
    qrv::ReadingWord GetReadingAt(int32_t r, int p);
    bool FirstRow(int32_t& r) const;
    bool NextRow(int32_t& r) const;
    // True when rows come from the merged table (a complete profile).
    bool IsMergedMode() const;

private:
    friend class CMergedSampleTable;  // takes the loaded buffers and what keeps them
    bool loadProbe(int n);
    void releaseProbe(int n);
    void releaseAll();

    CProfileDocument& m_profile;
    int m_nProbes = 0;
    std::vector<int32_t> m_shifts;
    // Loaded readings (read only, borrowed from the profile) and what keeps each alive.
    std::vector<const qrv::ReadingWord*> m_buffers;
    std::vector<std::shared_ptr<const void>> m_keep;
    int m_nCurrent = -1;
    int32_t m_nStartOffset = 0;
    bool m_bAllLoaded = false;
    std::unique_ptr<CMergedSampleTable> m_pTable;
};

// The results engine: every number of a profile that a table, report, graph
// or export shows is computed here, from the profile's readings through its
// sample reader, and never written back.
//
// Measures take ranges of sample indices of the profile's regular grid (both
// ends included unless said otherwise); each maps them to rows of the
// reader (the sample itself on a growing profile, a row of the merged table
// on a complete one) and walks the rows once. Nothing found is told by
// sentinels: reading word 0 (maximum), 0xFFFFFFFF (minimum), 0x80000005
// (average), row -1, or false.
//
// Each probe's row readings are one contiguous array, so every measure is a
// plain pass over memory. A profile without asynchronous readings has exactly
// the rows of its regular grid: a probe that no shift moves is read where the
// profile keeps its readings (checked before each use, so that readings the
// profile has moved or replaced since are never read), the others are copied
// once, and the reader loads its probes and builds its merged table only when
// it is asked for. On a complete profile with asynchronous readings the
// engine builds the merged table itself, from the readings where the profile
// keeps them, and reads each probe's column of it as it stands; the columns
// are made when a measure first needs one.
#pragma once

#include "data/cure.h"
#include "data/measures.h"
#include "data/readingword.h"
#include "data/samplereader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

class CProfileDocument;
class CProbeDocument;
class CProductDocument;
class CResultColumn;

namespace qrv {
class CLoggerLimit;
struct CResultEvent;
using CResultEventList = std::vector<CResultEvent>;
}  // namespace qrv


class CProfileResults {
public:
    struct TableRows;
    explicit CProfileResults(CProfileDocument& profile);
    virtual ~CProfileResults();
    CProfileResults(const CProfileResults&) = delete;
    CProfileResults& operator=(const CProfileResults&) = delete;

    CProfileDocument& GetProfile() const { return m_profile; }
    // The engine's reader, its probes loaded and its rows prepared.
    CSampleReader& GetReader();
    CProbeDocument* GetProbeDocument() const { return m_pProbes; }

    void SetSpan(int32_t start, int32_t end)
    {
        m_nSpanStart = start;
        m_nSpanEnd = end;
    }
    int32_t GetSpanStart() const { return m_nSpanStart; }
    int32_t GetSpanEnd() const { return m_nSpanEnd; }

    // --- Measures of one probe ------------------------------------------------
    qrv::ReadingWord GetProbeMaximum(int32_t start, int32_t end, int probe);
    qrv::ReadingWord GetProbeMinimum(int32_t start, int32_t end, int probe);
    qrv::ReadingWord GetProbeAverage(int32_t start, int32_t end, int probe);
    double GetStandardDeviation(int32_t start, int32_t end, int probe);
    int32_t FindMaximumRow(int32_t start, int32_t end, int probe);
    int32_t FindMinimumRow(int32_t start, int32_t end, int probe);
    bool FindLargestRise(int32_t start, int32_t end, int probe, double& rate, int32_t& kind, int32_t& row,
                         int32_t window = 10);
    bool FindLargestFall(int32_t start, int32_t end, int probe, double& rate, int32_t& kind, int32_t& row,
                         int32_t window = 10);
    bool StartsWithTemperature(int probe);
    bool GetTimeAbove(int32_t start, int32_t end, int probe, qrv::ReadingWord level, int64_t& time, bool inclusive);
    bool GetTimeBetween(int32_t start, int32_t end, int probe, qrv::ReadingWord lower, qrv::ReadingWord upper,
                        int64_t& time);
    // Out row: the row of the crossing (0 when none).
    bool FindRiseThrough(int32_t start, int32_t end, int probe, qrv::ReadingWord level, int32_t& row);
    bool FindRiseThroughBackward(int32_t start, int32_t end, int probe, qrv::ReadingWord level, int32_t& row);
    // From a row (not a sample) up to the row of the end sample, excluded.
    bool FindFallBelow(int32_t firstRow, int32_t end, int probe, qrv::ReadingWord level, int32_t& row);
    bool GetRisingTimeBetween(int32_t start, int32_t end, int probe, qrv::ReadingWord first, qrv::ReadingWord second,
                              int64_t& time);
    bool GetFallingTimeBetween(int32_t start, int32_t end, int probe, qrv::ReadingWord first,
                               qrv::ReadingWord second, int64_t& time);

    // --- Measures over probes ---------------------------------------------------
    // Out row: the row of the largest spread between the coldest and the
    // hottest probe taking part.
    bool GetMaximumSpread(int32_t start, int32_t end, bool includeAir, bool includeVirtual, int& coldest,
                          int& hottest, int32_t& row);
    enum SkipFlags : int { kSkipAir = 1, kSkipVirtual = 2, kSkipDisabled = 4 };
    qrv::ReadingWord GetMaximumTemperature(int32_t start, int32_t end, int flags);
    qrv::ReadingWord GetMinimumTemperature(int32_t start, int32_t end, int flags);
    qrv::ReadingWord GetColumnMaximumTemperature(const CResultColumn& column);

    // --- Cure --------------------------------------------------------------------
    // Rows from the row of start up to the row of end, excluded. `fault`
    // (when given) is set when a counted reading's contribution could not be
    // computed as a finite number >= 0; such readings add nothing.
    bool GetCureIndex(int32_t start, int32_t end, int probe, double& percent, int32_t& capped, int32_t& linear,
                      bool* fault = nullptr);
    // One entry per sample of the run (sample count entries): the cumulative
    // cure in percent of the probe's raw readings (no lag shift).
    bool GetCureCurve(int probe, float* curve, int32_t& capped);
    bool GetCureCurve(int probe, std::vector<float>& curve, int32_t& capped);
    bool BuildCureTable(CProductDocument* paint);
    bool GetExponentialCureCoefficients(uint32_t magnitude, CProductDocument* paint, double& B, double& c);
    bool GetLinearCureCoefficients(uint32_t magnitude, CProductDocument* paint, double& slope, double& intercept);
    void ClearCureTable();
    void CreateCureSegments(int n);
    double GetCureScale() const { return 1.0; }
    const qrv::cure::CureTable& GetCureTable() const { return m_cure; }

    // --- Result-table cells and events -------------------------------------------
    // Always true; the cell text of the column for the probe.
    bool FormatColumnValue(const CResultColumn& column, int probe, std::string& text, int temperatureUnit);
    // Low 32 bits of the row time of the last time-type cell (-1: none).
    int32_t GetFoundTime() const { return int32_t(m_nFoundTime); }
    int64_t GetFoundTime64() const { return m_nFoundTime; }
    void BuildColumnEvents(const CResultColumn& column, int probe, int temperatureUnit, const std::string& probeName,
                           const std::string& columnTitle, qrv::CResultEventList& events);
    void CheckLimit(const qrv::CLoggerLimit& limit, int temperatureUnit, const std::string& probeName,
                    qrv::CResultEventList& events, bool inverted);

    // --- Rows ------------------------------------------------------------------------
    int32_t GetRowCount();
    int32_t RowOfSample(int32_t sample);
    int64_t GetRowTime(int32_t row);
    // The probe's readings by row (lag-shifted) and the row times. On a
    // merged table a probe without asynchronous readings is laid out by row
    // for it, and kept so for the engine's life: for measures, not for
    // reading rows one by one.
    qrv::measures::RowSeries Series(int probe);
    // The same readings read row by row where they are kept, without a copy:
    // for the readings sheet, a report's data pages, single cells.
    struct RowReadings {
        const qrv::ReadingWord* readings = nullptr;  // by row, or by regular sample with the map
        const int32_t* sampleOfRow = nullptr;       // the row map (null: readings are by row)
        int32_t rows = 0;
        qrv::ReadingWord at(int64_t r) const
        {
            if (r < 0 || r >= rows)
                return qrv::kReadingNoValue;
            if (!sampleOfRow)
                return readings[r];
            const int32_t a = sampleOfRow[r];
            return a >= 0 ? readings[a] : qrv::kReadingNoValue;
        }
    };
    RowReadings Readings(int probe);

    // The size of a merged table's columns up to which the measures make
    // them all at once (16 MB); over it they lay out one probe at a time.
    // Returns the limit it replaces (tests read small tables as large ones).
    static size_t SetSmallTableLimit(size_t bytes);

private:
    void ensureRows();
    // The shared rows of the table's layout, made when no engine kept them
    // (null without the memory).
    static std::shared_ptr<TableRows> tableRows(const CMergedSampleTable& table);
    // Rows straight from the probes' readings: a profile without asynchronous
    // readings has exactly the rows of its regular grid.
    void fillRegularGrid();
    // Probe p's column of the grid; false without the memory for a copy.
    bool gridColumn(int p);
    // Probe p's row readings (null without rows).
    const qrv::ReadingWord* column(int probe);
    // The reader with every probe loaded and its rows prepared, on first use.
    CSampleReader& reader();
    // Probe's reading at sample s moved by its shift (the reader's GetReading).
    qrv::ReadingWord shiftedReading(int probe, int32_t s);
    void ensureProbeFlags();
    bool rowRange(int32_t start, int32_t end, int probe, qrv::measures::RowSeries& s, int32_t& first,
                  int32_t& last);
    CProductDocument* paintType() const;
    // On a merged table: the probe has no column of its own and is read on
    // its regular samples through the table's row map.
    bool mapped(int probe) const;
    // A probe's shares of time on a merged table, by row: over its own rows
    // (the regular samples' and its own asynchronous readings'), 0 at the
    // rows of other probes' readings; in 16 bits when every one fits.
    struct OwnShares {
        bool made = false;
        qrv::LargeArray<int64_t> wide;
        qrv::LargeArray<uint16_t> narrow;
    };
    static OwnShares makeOwnShares(const CMergedSampleTable& table, int probe);
    // Those of a probe with a column of the table (null without the memory).
    const OwnShares* ownShares(int probe);
    // A time measure over the probe's own rows of a range: `measure`(series,
    // first, last, wide shares, narrow shares), both null for the rows' own.
    template <class Measure>
    bool timeOfShares(int32_t start, int32_t end, int probe, int64_t& time, Measure measure);
    // How many regular samples are at or before time t (row times).
    int32_t regularSamplesUpTo(int64_t t) const;
    // The regular samples whose rows lie in firstRow..lastRow.
    void regularSamples(int32_t firstRow, int32_t lastRow, int32_t& a0, int32_t& a1) const;
    // The row of a regular sample (-1 stays -1).
    int32_t rowOfRegular(int32_t a) const;
    // A mapped probe's readings by row of the table, laid out in `into`
    // (again only when its readings moved).
    struct LaidOut {
        const qrv::ReadingWord* source = nullptr;
        std::vector<qrv::ReadingWord> rows;
    };
    const qrv::ReadingWord* layOut(int probe, LaidOut& into);
    qrv::measures::RowSeries tableSeries(const qrv::ReadingWord* rows) const;
    // The rising crossing walking forward, or backward.
    bool crossing(int32_t start, int32_t end, int probe, qrv::ReadingWord level, int32_t& row, bool backward);
    bool largestRate(int probe, const qrv::measures::RowSeries& s, int32_t first, int32_t last, int32_t window,
                     bool rise, double& rate, int32_t& kind, int32_t& row);
    // The one-pass summary of a probe over a range, kept for the engine's life.
    const qrv::measures::Summary& summary(int32_t start, int32_t end, int probe);
    // The rows a measure reads of a probe with asynchronous readings: its
    // column of the table when the columns are made (at once where they are
    // small), else its rows laid out alone in one buffer the next such probe
    // takes over; null without the memory.
    const qrv::ReadingWord* measureRows(int probe);
    // Whether the table's columns, and the shares of time of every probe
    // that has one, are small enough to be held all at once.
    bool tableIsSmall() const;
    int32_t parameter(const CResultColumn& column, int i, int probe);
    void timeText(int64_t rowTime, std::string& text);

    CProfileDocument& m_profile;
    CProbeDocument* m_pProbes = nullptr;
    std::unique_ptr<CSampleReader> m_pReader;
    bool m_bReaderReady = false;
    // The rows are the regular grid (no asynchronous readings): row r is
    // sample r, and each probe's column holds its shifted readings.
    bool m_bGridRows = false;
    bool m_bGridMerged = false;  // the grid read as a complete profile's table
    int32_t m_nGridSamples = 0;
    int64_t m_nGridInterval = 0;  // never negative
    int64_t m_nGridStart = 0;     // time of row 0
    int32_t m_nSpanStart = 0;
    int32_t m_nSpanEnd = 0;
    int m_nCurrentProbe = 0;
    qrv::cure::CureTable m_cure;
    std::unique_ptr<qrv::cure::ContributionCache> m_pCureCache;  // over the table and the interval
    qrv::cure::ContributionCache& cureCache();
    double m_cureScale = 1.0;
    int64_t m_nFoundTime = -1;

    // Row readings of every probe, one contiguous column each, and the row times.
    bool m_bRowsReady = false;
    int32_t m_nRows = 0;
    int m_nProbes = 0;
    std::vector<const qrv::ReadingWord*> m_columns;
    // The column is the profile's own readings (checked before each use).
    std::vector<uint8_t> m_borrowed;
    std::vector<std::unique_ptr<qrv::ReadingWord[]>> m_owned;  // grid columns moved by a shift
    std::unique_ptr<qrv::ReadingWord[]> m_readings;  // a growing profile's rows: probe p's column at p x rows
    std::vector<int64_t> m_times;
    // A complete profile with asynchronous readings: its merged table, whose
    // columns and times are the rows; a row's time is its table time plus the offset.
    std::unique_ptr<CMergedSampleTable> m_pTable;
    const int64_t* m_pTimes = nullptr;
    int64_t m_nTimeOffset = 0;
    // Probes without asynchronous readings: their columns hold their regular
    // readings, read through the table's row map.
    std::vector<uint8_t> m_mapped;
    std::vector<LaidOut> m_laidOut;  // by probe, for Series
    // See measureRows: the rows of probe m_nAloneProbe (-1: none yet); and
    // on a large table the shares of time of probe m_nSharesProbe, made by
    // this engine alone rather than kept for the engines after it.
    std::unique_ptr<qrv::ReadingWord[]> m_alone;
    int m_nAloneProbe = -1;
    OwnShares m_aloneShares;
    int m_nSharesProbe = -1;
    // What follows from the table's rows alone (shares of time, pairs of
    // rows), shared by the engines on tables of one layout.
    std::shared_ptr<TableRows> m_pTableRows;
    std::map<int32_t, qrv::LargeArray<float>> m_inverseSpans;  // by window, rows of a growing profile
    std::map<int32_t, qrv::measures::RatePairs> m_ratePairs;  // by window, when the coded pairs are not usable
    // Probe flags of the layout and the profile, read once.
    bool m_bFlagsReady = false;
    std::vector<uint8_t> m_air, m_enabled, m_computed;
    std::map<std::tuple<int, int32_t, int32_t>, qrv::measures::Summary> m_summaries;
    // Standard deviations and cure sums, kept by probe and range.
    std::map<std::tuple<int, int32_t, int32_t>, double> m_deviations;
    std::map<std::tuple<int, int32_t, int32_t>, qrv::cure::CureSum> m_cureSums;
};

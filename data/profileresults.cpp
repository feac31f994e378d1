#include "data/profileresults.h"
#include "data/keptrecent.h"

#include "data/probedocument.h"
#include "data/productdocument.h"
#include "data/profiledocument.h"
#include "data/resultcolumn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

using qrv::kReadingNoValue;
using qrv::ReadingWord;

// --- CProfileResults -------------------------------------------------------------

using namespace qrv::measures;

CProfileResults::CProfileResults(CProfileDocument& profile) : m_profile(profile)
{
    // The reader loads its probes only when it is asked for: a profile
    // without asynchronous readings is read straight from its probes.
    m_pReader = std::make_unique<CSampleReader>(profile);
    m_pProbes = profile.GetProbeDocument();
}

CSampleReader& CProfileResults::reader()
{
    if (!m_bReaderReady) {
        m_bReaderReady = true;
        m_pReader->PrepareRows();
        m_pReader->SelectProbe(m_nCurrentProbe);
    }
    return *m_pReader;
}

CSampleReader& CProfileResults::GetReader() { return reader(); }

void CProfileResults::fillRegularGrid()
{
    m_bGridRows = true;
    m_nProbes = m_pReader->GetProbeCount();
    const int32_t n = std::max<int32_t>(0, m_profile.GetSampleCount());
    const int64_t interval = m_profile.GetSampleInterval();
    m_bGridMerged = m_pReader->IsMergedMode();
    m_nGridSamples = n;
    // A negative interval (a damaged file) would run the rows backward in
    // time; it is taken as 0.
    m_nGridInterval = std::max<int64_t>(0, interval);
    m_nRows = n;
    // A complete profile's rows count from the oven start, a growing one's from the first sample.
    m_nGridStart = m_bGridMerged ? -int64_t(m_profile.GetOvenStartSample()) * interval : 0;
    m_columns.assign(size_t(m_nProbes), nullptr);
    m_borrowed.assign(size_t(m_nProbes), 0);
    m_owned.clear();
    m_owned.resize(size_t(m_nProbes));
    for (int p = 0; p < m_nProbes; ++p) {
        if (!gridColumn(p)) {
            // Without the memory the engine has no rows.
            m_nRows = 0;
            return;
        }
    }
}

bool CProfileResults::gridColumn(int p)
{
    const int32_t n = m_nGridSamples;
    size_t have = 0;
    const ReadingWord* source = m_profile.PeekProbeReadings(p, have);
    const int64_t shift = m_profile.GetProbeShift(p);
    const size_t at = size_t(p);
    if (shift == 0 && source && have >= size_t(n)) {
        // The probe's own readings are its rows.
        m_columns[at] = source;
        m_borrowed[at] = 1;
        return true;
    }
    m_borrowed[at] = 0;
    m_columns[at] = nullptr;
    if (!m_owned[at] && n > 0) {
        m_owned[at].reset(new (std::nothrow) ReadingWord[size_t(n)]);
        if (!m_owned[at])
            return false;
    }
    // Its readings moved by its shift, no value where the shift leaves the
    // run, and 0 past readings shorter than the run.
    ReadingWord* column = m_owned[at].get();
    const int64_t from = std::clamp<int64_t>(shift, 0, n), to = std::clamp<int64_t>(int64_t(n) + shift, 0, n);
    std::fill(column, column + from, kReadingNoValue);
    if (from < to) {
        const int64_t first = from - shift;
        const int64_t copied = std::clamp<int64_t>(int64_t(have) - first, 0, to - from);
        if (copied > 0)
            std::memcpy(column + from, static_cast<const void*>(source + first), size_t(copied) * sizeof(ReadingWord));
        std::fill(column + from + copied, column + to, ReadingWord(0));
    }
    std::fill(column + std::max(from, to), column + n, kReadingNoValue);
    m_columns[at] = column;
    return true;
}

const ReadingWord* CProfileResults::column(int probe)
{
    ensureRows();
    if (probe < 0 || probe >= m_nProbes || m_nRows == 0)
        return nullptr;
    const size_t at = size_t(probe);
    if (!m_columns[at] && m_pTable && !mapped(probe)) {
        // The table's columns, made at the first measure that needs one;
        // without the memory the probe has no rows.
        if (!m_pTable->MakeColumns())
            return nullptr;
        for (int p = 0; p < m_nProbes; ++p)
            if (!mapped(p))
                m_columns[size_t(p)] = m_pTable->GetColumn(p);
        // The measures read the columns from now on.
        m_alone.reset();
        m_nAloneProbe = -1;
    }
    if (m_borrowed[at]) {
        // The profile may have moved or replaced the readings since (a live
        // run growing, a channel rebuilt): never read where they were.
        size_t have = 0;
        const ReadingWord* now = m_profile.PeekProbeReadings(probe, have);
        if ((now != m_columns[at] || have < size_t(m_nGridSamples) || m_profile.GetProbeShift(probe) != 0) &&
            !gridColumn(probe))
            return nullptr;
    }
    return m_columns[at];
}

ReadingWord CProfileResults::shiftedReading(int probe, int32_t s)
{
    ensureRows();
    if (m_bGridRows && s >= 0 && s < m_nRows && probe >= 0 && probe < m_nProbes) {
        const ReadingWord* rows = column(probe);
        return rows ? rows[s] : kReadingNoValue;
    }
    // The probe's reading where the profile keeps it, as a buffer of the
    // profile holds it: 0 past the readings it has.
    if (probe < 0 || probe >= m_profile.GetProbeCount())
        return kReadingNoValue;
    const int64_t at = int64_t(s) - m_profile.GetProbeShift(probe);
    if (at < 0 || at >= m_profile.GetSampleCount())
        return kReadingNoValue;
    size_t have = 0;
    const ReadingWord* source = m_profile.PeekProbeReadings(probe, have);
    ReadingWord w = 0;
    if (size_t(at) < have)
        std::memcpy(&w, static_cast<const void*>(source + at), sizeof w);
    return w;
}

CProfileResults::~CProfileResults()
{
    ClearCureTable();
    m_pReader.reset();
}

// What follows from the table's rows alone, shared by the engines on tables
// of one layout: the shares of time of each probe that has asynchronous
// readings, and the pairs of rows by window. Filled under the mutex; what is
// filled is never changed, so engines read it without the lock.
struct CProfileResults::TableRows {
    std::shared_ptr<const CMergedSampleTable::Layout> layout;
    std::mutex mutex;
    std::map<int, OwnShares> ownShares;                      // by probe
    std::map<int32_t, qrv::LargeArray<float>> inverseSpans;  // for the probes read in the table's rows
    std::map<int32_t, CodedPairs> codedPairs;                // for the others
};

namespace {
// The rows of the layouts made last; never destroyed, as engines may outlive
// the other statics at exit.
qrv::KeptRecent<CProfileResults::TableRows, 2>& keptTableRows()
{
    static auto* kept = new qrv::KeptRecent<CProfileResults::TableRows, 2>;
    return *kept;
}

// The value kept by key in `made`, made by `make` when missing.
template <class Map, class Make>
auto& madeOnce(Map& made, int32_t key, Make make)
{
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, make()).first;
    return it->second;
}
}  // namespace

std::shared_ptr<CProfileResults::TableRows> CProfileResults::tableRows(const CMergedSampleTable& table)
{
    const auto& layout = table.GetLayout();
    if (!layout)
        return nullptr;
    if (auto kept = keptTableRows().Find([&](const TableRows& rows) { return rows.layout == layout; }))
        return kept;
    auto made = std::make_shared<TableRows>();
    made->layout = layout;
    keptTableRows().Keep(made);
    return made;
}

namespace {
// Each own row's share into `shares` (0 elsewhere): half the time to the
// own row before it and half the time to the own row after it. False when
// a share is above `largest`.
template <class T>
bool sharesOfOwnRows(const int64_t* times, const int32_t* sampleOf, int32_t rows, const std::vector<int32_t>& asynch,
                     T* shares, int64_t largest)
{
    std::fill_n(shares, rows, T(0));
    size_t next = 0;  // the probe's next asynchronous row
    int32_t previous = -1;
    int64_t held = 0;  // the previous own row's share so far
    bool fits = true;
    for (int32_t r = 0; r < rows; ++r) {
        const bool own = sampleOf[r] >= 0 || (next < asynch.size() && asynch[next] == r);
        if (!own)
            continue;
        if (next < asynch.size() && asynch[next] == r)
            ++next;
        int64_t half = 0;
        if (previous >= 0) {
            // The times are in order: every half is at least 0.
            half = (times[r] - times[previous]) >> 1;
            held += half;
            fits = fits && held <= largest;
            shares[previous] = T(held);
        }
        previous = r;
        held = half;
    }
    if (previous >= 0) {
        fits = fits && held <= largest;
        shares[previous] = T(held);
    }
    return fits;
}
}  // namespace

CProfileResults::OwnShares CProfileResults::makeOwnShares(const CMergedSampleTable& table, int probe)
{
    // A probe's time is counted over its own rows: the regular samples' and
    // those of its own asynchronous readings. A row made for another probe's
    // reading holds no reading of this one and does not split its
    // intervals. Mostly every share fits 16 bits: made so at once, and
    // again in 64 bits when one does not.
    OwnShares out;
    const int32_t rows = table.GetRowCount();
    const std::vector<int32_t> asynch = table.AsynchronousRowsOf(probe);
    out.narrow = qrv::AllocateLargeArray<uint16_t>(size_t(rows));
    if (!out.narrow)
        return out;
    if (sharesOfOwnRows(table.GetTimes(), table.GetSampleOfRow(), rows, asynch, out.narrow.get(),
                        int64_t(kNarrowWeight) - 1)) {
        out.made = true;
        return out;
    }
    out.narrow.reset();
    out.wide = qrv::AllocateLargeArray<int64_t>(size_t(rows));
    if (!out.wide)
        return out;
    sharesOfOwnRows(table.GetTimes(), table.GetSampleOfRow(), rows, asynch, out.wide.get(), INT64_MAX);
    out.made = true;
    return out;
}

const CProfileResults::OwnShares* CProfileResults::ownShares(int probe)
{
    if (!m_pTableRows || !m_pTable)
        return nullptr;
    if (!tableIsSmall()) {
        // A probe's shares take two bytes or more a row: on a large table
        // those of one probe at a time, let go with the engine.
        if (m_nSharesProbe != probe) {
            m_aloneShares = OwnShares();  // the last probe's go before the next's are made
            m_aloneShares = makeOwnShares(*m_pTable, probe);
            m_nSharesProbe = probe;
        }
        const OwnShares& own = m_aloneShares;
        return own.made && (own.narrow || own.wide) ? &own : nullptr;
    }
    std::lock_guard lock(m_pTableRows->mutex);
    auto it = m_pTableRows->ownShares.find(probe);
    if (it == m_pTableRows->ownShares.end())
        it = m_pTableRows->ownShares.emplace(probe, makeOwnShares(*m_pTable, probe)).first;
    return it->second.made && (it->second.narrow || it->second.wide) ? &it->second : nullptr;
}

void CProfileResults::ensureRows()
{
    if (m_bRowsReady)
        return;
    m_bRowsReady = true;
    if (m_profile.GetAsynchBlocks().empty()) {
        fillRegularGrid();
        return;
    }
    if (!m_profile.IsGrowing()) {
        // A complete profile: the rows of its merged table. A probe with
        // asynchronous readings is read in its column of the table; any
        // other probe on its regular samples, through the table's row map.
        m_nProbes = std::max(0, m_profile.GetProbeCount());
        m_pTable = std::make_unique<CMergedSampleTable>(m_profile, CMergedSampleTable::AsynchronousColumnsLater{});
        m_nRows = m_pTable->GetRowCount();
        m_pTimes = m_pTable->GetTimes();
        // The row maps, made now if the table makes them only when asked
        // for; without the memory the engine has no rows. The map by sample
        // is made only when the rates ask for it.
        if (!m_pTimes || !m_pTable->GetSampleOfRow())
            m_nRows = 0;
        // Row times count from the oven start (the reader's row times).
        m_nTimeOffset = -int64_t(m_profile.GetOvenStartSample()) * m_profile.GetSampleInterval();
        m_nGridSamples = m_pTable->GetRegularSampleCount();
        m_nGridInterval = std::max<int64_t>(0, m_profile.GetSampleInterval());
        m_columns.assign(size_t(m_nProbes), nullptr);
        m_borrowed.assign(size_t(m_nProbes), 0);
        m_owned.clear();
        m_owned.resize(size_t(m_nProbes));
        m_mapped.assign(size_t(m_nProbes), 0);
        m_laidOut.clear();
        m_laidOut.resize(size_t(m_nProbes));
        // The columns of the probes with asynchronous readings are made
        // when a measure first asks for one (column).
        for (int p = 0; p < m_nProbes && m_nRows > 0; ++p) {
            if (!m_pTable->HasColumn(p)) {
                m_mapped[size_t(p)] = 1;
                if (!gridColumn(p))
                    m_nRows = 0;
            }
        }
        m_pTableRows = tableRows(*m_pTable);
        if (!m_pTableRows)
            m_nRows = 0;
        return;
    }
    // A growing profile is read on its regular grid.
    CSampleReader& reader = this->reader();
    m_nProbes = reader.GetProbeCount();
    const int previous = reader.GetCurrentProbe();
    m_nRows = std::max<int32_t>(0, m_profile.GetSampleCount());
    // One block for every probe's column; without the memory the engine has no rows.
    const size_t words = size_t(m_nProbes) * size_t(m_nRows);
    m_readings.reset(words ? new (std::nothrow) ReadingWord[words] : nullptr);
    if (words && !m_readings) {
        m_nRows = 0;
        return;
    }
    m_times.resize(size_t(m_nRows));
    m_pTimes = m_times.data();
    m_nTimeOffset = 0;
    m_columns.assign(size_t(m_nProbes), nullptr);
    m_borrowed.assign(size_t(m_nProbes), 0);
    for (int p = 0; p < m_nProbes && m_readings; ++p)
        m_columns[size_t(p)] = m_readings.get() + size_t(p) * size_t(m_nRows);
    // A negative interval (a damaged file) would run the rows backward in
    // time; it is taken as 0, as the merged table takes it.
    const int64_t interval = std::max<int64_t>(0, m_profile.GetSampleInterval());
    for (int32_t r = 0; r < m_nRows; ++r)
        m_times[size_t(r)] = int64_t(r) * interval;
    for (int p = 0; p < m_nProbes; ++p) {
        ReadingWord* column = m_readings.get() + size_t(p) * size_t(m_nRows);
        if (!reader.SelectProbe(p)) {
            std::fill_n(column, m_nRows, kReadingNoValue);
            continue;
        }
        for (int32_t s = 0; s < m_nRows; ++s)
            column[s] = reader.GetReading(s);
    }
    if (previous >= 0)
        reader.SelectProbe(previous);
}

void CProfileResults::ensureProbeFlags()
{
    if (m_bFlagsReady)
        return;
    m_bFlagsReady = true;
    const int n = m_pReader->GetProbeCount();
    m_air.assign(size_t(n), 0);
    m_enabled.assign(size_t(n), 1);
    m_computed.assign(size_t(n), 0);
    CSubDocument::PreserveModified keep(m_profile);
    for (int p = 0; p < n; ++p) {
        if (m_pProbes) {
            m_air[size_t(p)] = m_pProbes->IsAirProbe(p) ? 1 : 0;
            m_enabled[size_t(p)] = m_pProbes->IsProbeEnabled(p) ? 1 : 0;
        }
        m_computed[size_t(p)] = m_profile.IsComputedProbe(p) ? 1 : 0;
    }
}

int32_t CProfileResults::GetRowCount()
{
    ensureRows();
    return m_nRows;
}

int32_t CProfileResults::RowOfSample(int32_t sample)
{
    ensureRows();
    if (!m_bGridRows)
        return m_pTable ? m_pTable->FindRow(sample) : sample;
    if (!m_bGridMerged)
        return sample;
    // The first row at or after the sample's time, as the merged table finds it.
    return m_nGridInterval > 0 ? std::clamp<int32_t>(sample, 0, m_nGridSamples) : 0;
}

int64_t CProfileResults::GetRowTime(int32_t row)
{
    ensureRows();
    if (row < 0 || row >= m_nRows)
        return 0;
    return m_bGridRows ? m_nGridStart + int64_t(row) * m_nGridInterval : m_pTimes[size_t(row)] + m_nTimeOffset;
}

RowSeries CProfileResults::Series(int probe)
{
    ensureRows();
    RowSeries s;
    if (m_bGridRows) {
        // Row times follow from the interval.
        s.step = m_nGridInterval;
        s.start = m_nGridStart;
    } else {
        s.times = m_pTimes;
        s.start = m_nTimeOffset;
    }
    if (const ReadingWord* rows = mapped(probe) ? layOut(probe, m_laidOut[size_t(probe)]) : column(probe)) {
        s.readings = rows;
        s.rows = m_nRows;
    }
    return s;
}

CProfileResults::RowReadings CProfileResults::Readings(int probe)
{
    ensureRows();
    RowReadings r;
    if (const ReadingWord* readings = column(probe)) {
        r.readings = readings;
        r.sampleOfRow = mapped(probe) ? m_pTable->GetSampleOfRow() : nullptr;
        r.rows = m_nRows;
    }
    return r;
}

bool CProfileResults::mapped(int probe) const
{
    return !m_bGridRows && probe >= 0 && size_t(probe) < m_mapped.size() && m_mapped[size_t(probe)];
}

int32_t CProfileResults::regularSamplesUpTo(int64_t t) const
{
    if (t < 0)
        return 0;
    if (m_nGridInterval == 0)
        return m_nGridSamples;
    return int32_t(std::min<int64_t>(m_nGridSamples, t / m_nGridInterval + 1));
}

// From the row maps of the rows themselves: a regular row names its sample;
// regular samples are at multiples of the interval, each before the
// asynchronous row of its time, so those before an asynchronous row are
// the ones not after its time. No map by sample is needed.
void CProfileResults::regularSamples(int32_t firstRow, int32_t lastRow, int32_t& a0, int32_t& a1) const
{
    const int32_t* sampleOf = m_pTable->GetSampleOfRow();
    const int32_t first = std::max<int32_t>(firstRow, 0), last = std::min<int32_t>(lastRow, m_nRows - 1);
    a0 = first >= m_nRows ? m_nGridSamples : sampleOf[first] >= 0 ? sampleOf[first] : regularSamplesUpTo(m_pTimes[first]);
    a1 = last < 0 ? -1 : sampleOf[last] >= 0 ? sampleOf[last] : regularSamplesUpTo(m_pTimes[last]) - 1;
}

int32_t CProfileResults::rowOfRegular(int32_t a) const
{
    if (a < 0 || a >= m_nGridSamples)
        return -1;
    // At an interval of 0 every regular sample is at time 0, ahead of the rest.
    if (m_nGridInterval == 0)
        return a;
    // The first row at its time is the sample's own.
    return int32_t(std::lower_bound(m_pTimes, m_pTimes + m_nRows, int64_t(a) * m_nGridInterval) - m_pTimes);
}

const ReadingWord* CProfileResults::layOut(int probe, LaidOut& into)
{
    const ReadingWord* regular = column(probe);
    if (!regular)
        return nullptr;
    if (into.source != regular || into.rows.size() != size_t(m_nRows)) {
        into.rows.resize(size_t(m_nRows));
        const int32_t* sampleOf = m_pTable->GetSampleOfRow();
        for (int32_t r = 0; r < m_nRows; ++r)
            into.rows[size_t(r)] = sampleOf[r] >= 0 ? regular[sampleOf[r]] : kReadingNoValue;
        into.source = regular;
    }
    return into.rows.data();
}

RowSeries CProfileResults::tableSeries(const ReadingWord* rows) const
{
    RowSeries s;
    s.times = m_pTimes;
    s.start = m_nTimeOffset;
    if (rows) {
        s.readings = rows;
        s.rows = m_nRows;
    }
    return s;
}

bool CProfileResults::rowRange(int32_t start, int32_t end, int probe, RowSeries& s, int32_t& first, int32_t& last)
{
    // The rows first: whether the probe is read through the table's row
    // map is known only then.
    ensureRows();
    m_nCurrentProbe = probe;
    if (m_bReaderReady)
        m_pReader->SelectProbe(probe);
    if (mapped(probe)) {
        // The probe's regular samples: each measure maps its rows.
        s = RowSeries();
        s.readings = column(probe);
        s.rows = s.readings ? m_nGridSamples : 0;
        s.step = m_nGridInterval;
    } else if (m_pTable) {
        s = tableSeries(measureRows(probe));
    } else {
        s = Series(probe);
    }
    first = RowOfSample(start);
    last = RowOfSample(end);
    return m_nRows > 0 && s.readings;
}

const Summary& CProfileResults::summary(int32_t start, int32_t end, int probe)
{
    const auto key = std::make_tuple(probe, start, end);
    const auto it = m_summaries.find(key);
    if (it != m_summaries.end()) {
        m_nCurrentProbe = probe;
        if (m_bReaderReady)
            m_pReader->SelectProbe(probe);
        return it->second;
    }
    RowSeries s;
    int32_t first = 0, last = 0;
    Summary made;
    if (rowRange(start, end, probe, s, first, last)) {
        const ReadingWord startReading = shiftedReading(probe, start);
        if (!mapped(probe)) {
            made = Summarize(s, first, last, startReading);
        } else if (first < m_nRows && m_pTable->GetSampleOfRow()[first] < 0) {
            // The range starts at a row of an asynchronous time, which the
            // searches for the extremes' rows start from: laid out by row
            // for this once.
            LaidOut once;
            made = Summarize(tableSeries(layOut(probe, once)), first, last, startReading);
        } else {
            int32_t a0 = 0, a1 = 0;
            regularSamples(first, last, a0, a1);
            made = Summarize(s, a0, a1, startReading);
            made.maximumRow = rowOfRegular(made.maximumRow);
            made.minimumRow = rowOfRegular(made.minimumRow);
        }
    }
    return m_summaries.emplace(key, made).first->second;
}

namespace {
// Up to this, one pass making every column is quicker than laying each out
// when it is read, and the shares serve the engines made after.
std::atomic<size_t> g_smallTableBytes{size_t(16) << 20};
}  // namespace

size_t CProfileResults::SetSmallTableLimit(size_t bytes) { return g_smallTableBytes.exchange(bytes); }

bool CProfileResults::tableIsSmall() const
{
    size_t columns = 0;
    for (int p = 0; p < m_nProbes; ++p)
        columns += !mapped(p);
    return columns * size_t(m_nRows) * sizeof(ReadingWord) <= g_smallTableBytes.load();
}

const ReadingWord* CProfileResults::measureRows(int probe)
{
    if (m_bGridRows || !m_pTable || mapped(probe) || probe < 0 || probe >= m_nProbes || m_nRows == 0 ||
        m_columns[size_t(probe)] || tableIsSmall())
        return column(probe);
    // On a large table the columns of every probe with asynchronous readings
    // are not held at once beside the profile for the measures: each is laid
    // out when a measure reads it, in the rows the one before had. The
    // results go probe by probe, and what they find is kept, so this is
    // mostly once or twice a probe.
    if (m_nAloneProbe == probe)
        return m_alone.get();
    m_nAloneProbe = -1;
    if (!m_alone)
        m_alone.reset(new (std::nothrow) ReadingWord[size_t(m_nRows)]);
    if (!m_alone || !m_pTable->LayOutColumn(probe, m_alone.get()))
        return nullptr;
    m_nAloneProbe = probe;
    return m_alone.get();
}

ReadingWord CProfileResults::GetProbeMaximum(int32_t start, int32_t end, int probe)
{
    return summary(start, end, probe).maximum;
}

ReadingWord CProfileResults::GetProbeMinimum(int32_t start, int32_t end, int probe)
{
    return summary(start, end, probe).minimum;
}

ReadingWord CProfileResults::GetProbeAverage(int32_t start, int32_t end, int probe)
{
    return summary(start, end, probe).average;
}

double CProfileResults::GetStandardDeviation(int32_t start, int32_t end, int probe)
{
    if (start >= end)
        return 0;
    const auto key = std::make_tuple(probe, start, end);
    if (const auto it = m_deviations.find(key); it != m_deviations.end()) {
        m_nCurrentProbe = probe;
        if (m_bReaderReady)
            m_pReader->SelectProbe(probe);
        return it->second;
    }
    const Summary& made = summary(start, end, probe);
    double deviation = 0;
    if (!DeviationFromSums(made, made.average, deviation)) {
        RowSeries s;
        int32_t first = 0, last = 0;
        deviation = 0;
        if (rowRange(start, end, probe, s, first, last)) {
            if (mapped(probe))
                regularSamples(first, last, first, last);
            deviation = StandardDeviationAround(s, first, last, made.average);
        }
    }
    m_deviations.emplace(key, deviation);
    return deviation;
}

int32_t CProfileResults::FindMaximumRow(int32_t start, int32_t end, int probe)
{
    return summary(start, end, probe).maximumRow;
}

int32_t CProfileResults::FindMinimumRow(int32_t start, int32_t end, int probe)
{
    return summary(start, end, probe).minimumRow;
}

bool CProfileResults::FindLargestRise(int32_t start, int32_t end, int probe, double& rate, int32_t& kind,
                                      int32_t& row, int32_t window)
{
    RowSeries s;
    int32_t first = 0, last = 0;
    return rowRange(start, end, probe, s, first, last) && largestRate(probe, s, first, last, window, true, rate, kind, row);
}

bool CProfileResults::FindLargestFall(int32_t start, int32_t end, int probe, double& rate, int32_t& kind,
                                      int32_t& row, int32_t window)
{
    RowSeries s;
    int32_t first = 0, last = 0;
    return rowRange(start, end, probe, s, first, last) &&
           largestRate(probe, s, first, last, window, false, rate, kind, row);
}

bool CProfileResults::largestRate(int probe, const RowSeries& s, int32_t first, int32_t last, int32_t window, bool rise,
                                  double& rate, int32_t& kind, int32_t& row)
{
    if (!mapped(probe)) {
        if (m_bGridRows || !s.times)
            return LargestRate(s, first, last, window, rise, rate, kind, row);
        auto make = [&] { return InversePairSpans(s, window); };
        if (!m_pTableRows) {
            // A growing profile's rows, kept by this engine alone.
            return LargestRate(s, first, last, window, rise, rate, kind, row,
                               madeOnce(m_inverseSpans, window, make).get());
        }
        const float* inverse = nullptr;
        {
            std::lock_guard lock(m_pTableRows->mutex);
            inverse = madeOnce(m_pTableRows->inverseSpans, window, make).get();
        }
        return LargestRate(s, first, last, window, rise, rate, kind, row, inverse);
    }
    // Rates pair rows a window apart in the table: of a probe read on its
    // regular samples, only rows that both hold one can give a rate. Each
    // sample is the later reading of at most one such pair, so mostly a few
    // plain passes over the samples find the best one.
    const CodedPairs* coded = nullptr;
    {
        std::lock_guard lock(m_pTableRows->mutex);
        coded = &madeOnce(m_pTableRows->codedPairs, window, [&] {
            return CodePairsOfRegularRows(m_pTable->GetSampleOfRow(), m_pTable->GetRowOfSample(), m_nRows,
                                          m_nGridSamples, window, m_nGridInterval);
        });
    }
    if (coded->usable)
        return LargestRateOfCodedPairs(s.readings, *coded, first, last, rise, rate, kind, row);
    const RatePairs& pairs = madeOnce(m_ratePairs, window, [&] {
        return PairsOfRegularRows(m_pTable->GetSampleOfRow(), m_nRows, window, m_nGridInterval);
    });
    return LargestRateOfPairs(s.readings, pairs, first, last, rise, rate, kind, row);
}

bool CProfileResults::StartsWithTemperature(int probe)
{
    RowSeries s;
    int32_t first = 0, last = 0;
    if (!rowRange(0, m_profile.GetSampleCount(), probe, s, first, last))
        return false;
    if (mapped(probe))
        regularSamples(first, last, first, last);
    return qrv::measures::StartsWithTemperature(s, first, last);
}

template <class Measure>
bool CProfileResults::timeOfShares(int32_t start, int32_t end, int probe, int64_t& time, Measure measure)
{
    time = 0;
    RowSeries s;
    int32_t first = 0, last = 0;
    if (!rowRange(start, end, probe, s, first, last))
        return false;
    if (m_bGridRows || !m_pTable)
        return measure(s, first, last, nullptr, nullptr);
    if (!mapped(probe)) {
        const OwnShares* shares = ownShares(probe);
        return shares && measure(s, first, last, shares->wide.get(), shares->narrow.get());
    }
    // The probe's own rows are the regular samples: their grid's shares.
    regularSamples(first, last, first, last);
    return measure(s, first, last, nullptr, nullptr);
}

bool CProfileResults::GetTimeAbove(int32_t start, int32_t end, int probe, ReadingWord level, int64_t& time,
                                   bool inclusive)
{
    return timeOfShares(start, end, probe, time,
                        [&](const RowSeries& s, int32_t first, int32_t last, const int64_t* wide, const uint16_t* narrow) {
                            return TimeAboveWeighted(s, first, last, wide, level, inclusive, time, narrow);
                        });
}

bool CProfileResults::GetTimeBetween(int32_t start, int32_t end, int probe, ReadingWord lower, ReadingWord upper,
                                     int64_t& time)
{
    return timeOfShares(start, end, probe, time,
                        [&](const RowSeries& s, int32_t first, int32_t last, const int64_t* wide, const uint16_t* narrow) {
                            return TimeBetweenWeighted(s, first, last, wide, lower, upper, time, narrow);
                        });
}

bool CProfileResults::crossing(int32_t start, int32_t end, int probe, ReadingWord level, int32_t& row, bool backward)
{
    row = 0;
    RowSeries s;
    int32_t first = 0, last = 0;
    if (!rowRange(start, end, probe, s, first, last))
        return false;
    auto find = backward ? &RiseThroughBackward : &RiseThrough;
    if (!mapped(probe))
        return find(s, first, last, level, row);
    regularSamples(first, last, first, last);
    if (!find(s, first, last, level, row))
        return false;
    row = rowOfRegular(row);
    return true;
}

bool CProfileResults::FindRiseThrough(int32_t start, int32_t end, int probe, ReadingWord level, int32_t& row)
{
    return crossing(start, end, probe, level, row, false);
}

bool CProfileResults::FindRiseThroughBackward(int32_t start, int32_t end, int probe, ReadingWord level,
                                              int32_t& row)
{
    return crossing(start, end, probe, level, row, true);
}

bool CProfileResults::FindFallBelow(int32_t firstRow, int32_t end, int probe, ReadingWord level, int32_t& row)
{
    row = 0;
    RowSeries s;
    int32_t first = 0, last = 0;
    if (!rowRange(0, end, probe, s, first, last))
        return false;
    if (!mapped(probe))
        return FallBelow(s, firstRow, last, level, row);
    // Rows firstRow up to the end row, excluded: the regular samples there.
    int32_t a0 = 0, a1 = 0;
    regularSamples(firstRow, last - 1, a0, a1);
    if (!FallBelow(s, a0, a1 + 1, level, row))
        return false;
    row = rowOfRegular(row);
    return true;
}

bool CProfileResults::GetRisingTimeBetween(int32_t start, int32_t end, int probe, ReadingWord firstLevel,
                                           ReadingWord secondLevel, int64_t& time)
{
    int32_t r1 = 0, r2 = 0;
    if (!FindRiseThrough(start, end, probe, firstLevel, r1) || !FindRiseThrough(start, end, probe, secondLevel, r2) ||
        r1 >= r2)
        return false;
    time = GetRowTime(r2) - GetRowTime(r1);
    return true;
}

bool CProfileResults::GetFallingTimeBetween(int32_t start, int32_t end, int probe, ReadingWord firstLevel,
                                            ReadingWord secondLevel, int64_t& time)
{
    int32_t f1 = 0, f2 = 0;
    if (!FindRiseThroughBackward(start, end, probe, firstLevel, f1) ||
        !FindRiseThroughBackward(start, end, probe, secondLevel, f2) || f2 >= f1)
        return false;
    time = GetRowTime(f1) - GetRowTime(f2);
    return true;
}

bool CProfileResults::GetMaximumSpread(int32_t start, int32_t end, bool includeAir, bool includeVirtual, int& coldest,
                                       int& hottest, int32_t& row)
{
    ensureRows();
    ensureProbeFlags();
    std::vector<RowReadings> readings;
    std::vector<int> probes;
    readings.reserve(size_t(m_nProbes) + 1);
    probes.reserve(size_t(m_nProbes) + 1);
    size_t mappedCount = 0;
    for (int p = 0; p < m_nProbes; ++p) {
        if (!m_enabled[size_t(p)] || (!includeAir && m_air[size_t(p)]) || (!includeVirtual && m_computed[size_t(p)]))
            continue;
        const RowReadings r = Readings(p);
        if (!r.readings)
            continue;
        probes.push_back(p);
        readings.push_back(r);
        mappedCount += r.sampleOfRow != nullptr;
    }
    const int32_t first = std::max<int32_t>(0, RowOfSample(start));
    const int32_t last = std::min<int32_t>(RowOfSample(end), m_nRows - 1);
    const size_t count = readings.size();
    std::vector<const ReadingWord*> columns(count);
    // Probes read through the row map are laid out by row a stretch at a
    // time, so that the spread needs no copy of every probe's rows; the
    // first row of the largest spread over all stretches wins.
    constexpr int32_t kStretch = 16384;
    std::vector<ReadingWord> laid(mappedCount * size_t(kStretch));
    uint32_t largest = 0;
    bool found = false;
    for (int32_t r0 = first; r0 <= last; r0 += std::min(kStretch, last - r0 + 1)) {
        const int32_t n = std::min(kStretch, last - r0 + 1);
        for (size_t k = 0, m = 0; k < count; ++k) {
            const RowReadings& source = readings[k];
            if (!source.sampleOfRow) {
                columns[k] = source.readings + r0;
                continue;
            }
            ReadingWord* into = laid.data() + m++ * size_t(kStretch);
            for (int32_t i = 0; i < n; ++i)
                into[i] = source.at(r0 + i);
            columns[k] = into;
        }
        int32_t at = 0;
        size_t c = 0, h = 0;
        if (!LargestSpread(columns.data(), count, 0, n - 1, at, c, h))
            continue;
        const uint32_t spread = qrv::ReadingMagnitude(columns[h][at]) - qrv::ReadingMagnitude(columns[c][at]);
        if (!found || spread > largest) {
            found = true;
            largest = spread;
            row = r0 + at;
            coldest = probes[c];
            hottest = probes[h];
        }
    }
    return found;
}

ReadingWord CProfileResults::GetMaximumTemperature(int32_t start, int32_t end, int flags)
{
    ensureProbeFlags();
    ReadingWord held = 0;
    for (int p = 0; p < m_pReader->GetProbeCount(); ++p) {
        if (((flags & kSkipAir) && m_air[size_t(p)]) || ((flags & kSkipVirtual) && m_computed[size_t(p)]) ||
            ((flags & kSkipDisabled) && !m_enabled[size_t(p)]))
            continue;
        const ReadingWord w = GetProbeMaximum(start, end, p);
        if (qrv::ReadingKind(w) == qrv::kReadingKindTemperature && w > held)
            held = w;
    }
    return held;
}

ReadingWord CProfileResults::GetMinimumTemperature(int32_t start, int32_t end, int flags)
{
    ensureProbeFlags();
    ReadingWord held = 0xFFFFFFFFu;
    for (int p = 0; p < m_pReader->GetProbeCount(); ++p) {
        if (((flags & kSkipAir) && m_air[size_t(p)]) || ((flags & kSkipVirtual) && m_computed[size_t(p)]) ||
            ((flags & kSkipDisabled) && !m_enabled[size_t(p)]))
            continue;
        const ReadingWord w = GetProbeMinimum(start, end, p);
        if (qrv::ReadingKind(w) == qrv::kReadingKindTemperature && w < held)
            held = w;
    }
    return held;
}

ReadingWord CProfileResults::GetColumnMaximumTemperature(const CResultColumn& column)
{
    int32_t start = 0, end = 0;
    m_profile.GetZoomRange(column.GetZoomRange(), start, end);
    int flags = kSkipDisabled;
    if (!column.GetIncludeAir())
        flags |= kSkipAir;
    if (column.GetIncludeVirtual() == 0)
        flags |= kSkipVirtual;
    return GetMaximumTemperature(start, end, flags);
}

// --- Cure ------------------------------------------------------------------------------

CProductDocument* CProfileResults::paintType() const { return m_profile.GetOwnProductDocument(); }

void CProfileResults::ClearCureTable()
{
    m_cureSums.clear();
    m_pCureCache.reset();
    m_cure.segments.clear();
}

qrv::cure::ContributionCache& CProfileResults::cureCache()
{
    if (!m_pCureCache)
        m_pCureCache = std::make_unique<qrv::cure::ContributionCache>(m_cure, double(m_profile.GetSampleInterval()));
    return *m_pCureCache;
}

void CProfileResults::CreateCureSegments(int n)
{
    ClearCureTable();
    m_cure.segments.assign(size_t(std::clamp(n, 0, qrv::cure::kMaxCurePoints)), CCureSegment());
    m_pCureCache.reset();
}

bool CProfileResults::BuildCureTable(CProductDocument* paint)
{
    if (!m_cure.segments.empty())
        return true;
    if (!paint)
        return false;
    std::vector<qrv::cure::CurePoint> points;
    // The profile's own copy of its paint type lives in the profile's blocks:
    // they are read by key from the profile itself.
    CSubDocument& holder = paint == m_profile.GetOwnProductDocument() ? static_cast<CSubDocument&>(m_profile)
                                                                       : static_cast<CSubDocument&>(*paint);
    qrv::cure::ReadPaintType(holder, m_cure.model, m_cure.lower, m_cure.upper, points);
    qrv::cure::BuildSegments(m_cure, points);
    m_cureScale = GetCureScale();
    return true;
}

bool CProfileResults::GetExponentialCureCoefficients(uint32_t magnitude, CProductDocument* paint, double& B, double& c)
{
    BuildCureTable(paint);
    if (const CCureSegment* s = qrv::cure::FindSegment(m_cure, magnitude)) {
        B = s->m_B;
        c = s->m_c;
    }
    return true;
}

bool CProfileResults::GetLinearCureCoefficients(uint32_t magnitude, CProductDocument* paint, double& slope,
                                                double& intercept)
{
    BuildCureTable(paint);
    if (const CCureSegment* s = qrv::cure::FindSegment(m_cure, magnitude)) {
        slope = s->m_Slope;
        intercept = s->m_Intercept;
    }
    return true;
}

bool CProfileResults::GetCureIndex(int32_t start, int32_t end, int probe, double& percent, int32_t& capped,
                                   int32_t& linear, bool* fault)
{
    percent = 0;
    capped = 0;
    linear = 0;
    if (fault)
        *fault = false;
    CProductDocument* paint = paintType();
    if (!paint || !BuildCureTable(paint))
        return false;
    qrv::cure::CureSum sum;
    const auto key = std::make_tuple(probe, start, end);
    if (const auto it = m_cureSums.find(key); it != m_cureSums.end()) {
        m_nCurrentProbe = probe;
        if (m_bReaderReady)
            m_pReader->SelectProbe(probe);
        sum = it->second;
    } else {
        RowSeries s;
        int32_t first = 0, endRow = 0;
        if (!rowRange(start, end, probe, s, first, endRow))
            return false;
        first = std::max<int32_t>(first, 0);
        endRow = std::min<int32_t>(endRow, m_nRows);
        if (first >= endRow)
            return false;
        if (mapped(probe)) {
            // The regular samples of rows first up to endRow, excluded.
            int32_t last = 0;
            regularSamples(first, endRow - 1, first, last);
            endRow = last + 1;
            if (first >= endRow)
                return false;
        }
        sum = qrv::cure::SumReadings(cureCache(), s.readings + first, size_t(endRow - first));
        m_cureSums.emplace(key, sum);
    }
    if (!sum.counted)
        return false;
    percent = sum.percent / m_cureScale;
    capped = sum.capped ? 1 : 0;
    linear = m_cure.model == qrv::cure::kLinear ? 1 : 0;
    if (fault)
        *fault = sum.faults > 0;
    return true;
}

bool CProfileResults::GetCureCurve(int probe, float* curve, int32_t& capped)
{
    capped = 0;
    CProductDocument* paint = paintType();
    if (!paint || (!curve && m_profile.GetSampleCount() > 0) || !BuildCureTable(paint))
        return false;
    m_nCurrentProbe = probe;
    if (m_bReaderReady)
        m_pReader->SelectProbe(probe);
    // The probe's raw readings, as the profile keeps them; past readings
    // shorter than the run there is no reading.
    const size_t n = size_t(std::max<int32_t>(0, m_profile.GetSampleCount()));
    size_t have = 0;
    const ReadingWord* raw = m_profile.PeekProbeReadings(probe, have);
    have = raw ? std::min(have, n) : 0;
    const qrv::cure::CureSum sum = qrv::cure::CumulativeCure(cureCache(), raw, have, m_cureScale, curve);
    if (n > have)
        std::fill(curve + have, curve + n, have ? curve[have - 1] : 0.0f);
    capped = sum.capped ? 1 : 0;
    return sum.counted;
}

bool CProfileResults::GetCureCurve(int probe, std::vector<float>& curve, int32_t& capped)
{
    std::vector<float> out(size_t(std::max<int32_t>(0, m_profile.GetSampleCount())), 0.0f);
    if (!GetCureCurve(probe, out.data(), capped))
        return false;
    curve = std::move(out);
    return true;
}

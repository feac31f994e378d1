#include "data/samplereader.h"
#include "platform/base/numeric.h"

#include "data/profiledocument.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

using qrv::kReadingNoValue;
using qrv::ReadingWord;

namespace {

}  // namespace

// --- CMergedSampleTable ------------------------------------------------------

CMergedSampleTable::CMergedSampleTable(CProfileDocument& profile, bool withRegularRows, const CSampleReader* loaded)
    : m_profile(profile), m_pLoaded(loaded)
{
    try {
        build(withRegularRows);
    } catch (const std::bad_alloc&) {
        // Out of memory: a table without rows, which readers treat as missing rows.
        m_nRows = 0;
        m_times.clear();
        m_readings.reset();
    }
}

void CMergedSampleTable::build(bool withRegularRows)
{
    CProfileDocument& profile = m_profile;
    m_nProbes = std::max(0, profile.GetProbeCount());
    const int32_t n = std::max(0, profile.GetSampleCount());
    // A negative interval in a damaged file would leave the regular rows out
    // of time order; it is taken as 0 here.
    m_interval = std::max<int64_t>(0, profile.GetSampleInterval());
    const auto& blocks = profile.GetAsynchBlocks();

    // The distinct asynchronous times: one sort.
    std::vector<int64_t> times;
    for (const auto& block : blocks)
        for (size_t i = 0, c = block.SampleCount(); i < c; ++i)
            times.push_back(block.Sample(i).time);
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    // Row of every distinct time (-1: not shown), and the rows of the regular samples.
    std::vector<int32_t> rowOfTime(times.size(), -1);
    std::vector<int32_t> regularRow;
    if (!withRegularRows) {
        m_nRows = int(times.size());
        m_times = times;
        for (size_t k = 0; k < times.size(); ++k)
            rowOfTime[k] = int32_t(k);
    } else {
        // Times before the first regular sample are left out; every other time
        // follows the regular sample whose window holds it. One linear merge.
        const size_t firstShown = size_t(std::lower_bound(times.begin(), times.end(), 0) - times.begin());
        m_nRows = int(size_t(n) + (times.size() - firstShown));
        m_times.reserve(size_t(m_nRows));
        regularRow.resize(size_t(n));
        size_t k = firstShown;
        for (int32_t a = 0; a <= n; ++a) {
            const int64_t t0 = int64_t(a) * m_interval;
            const bool last = a == n;
            const int64_t t1 = t0 + m_interval;
            if (!last) {
                regularRow[size_t(a)] = int32_t(m_times.size());
                m_times.push_back(t0);
            }
            while (k < times.size() && times[k] >= t0 && (last || times[k] < t1)) {
                rowOfTime[k] = int32_t(m_times.size());
                m_times.push_back(times[k]);
                ++k;
            }
        }
    }

    const size_t stride = size_t(m_nProbes) + 1;
    if (m_nProbes > 0) {
        // Every word is written below: regular rows by the probes' readings,
        // asynchronous rows by no value and their samples, the spare word by 0.
        m_readings.reset(new ReadingWord[size_t(m_nRows) * stride]);
        for (size_t r = 0; r < size_t(m_nRows); ++r)
            m_readings[r * stride + size_t(m_nProbes)] = 0;
        // Asynchronous rows: no value for every probe without a sample at that time.
        for (size_t k = 0; k < times.size(); ++k)
            if (rowOfTime[k] >= 0)
                std::fill_n(m_readings.get() + size_t(rowOfTime[k]) * stride, m_nProbes, kReadingNoValue);
        // Blocks in list order, so a later block overrides an earlier one;
        // within a block only the first sample of a time counts.
        std::vector<int32_t> seenInBlock(times.size(), -1);
        for (size_t b = 0; b < blocks.size(); ++b) {
            const auto& block = blocks[b];
            const int p = block.m_Probe;
            if (p >= m_nProbes)
                continue;
            for (size_t i = 0, c = block.SampleCount(); i < c; ++i) {
                const qrv::AsynchSample s = block.Sample(i);
                const size_t k = size_t(std::lower_bound(times.begin(), times.end(), s.time) - times.begin());
                if (seenInBlock[k] == int32_t(b))
                    continue;
                seenInBlock[k] = int32_t(b);
                if (rowOfTime[k] >= 0)
                    m_readings[size_t(rowOfTime[k]) * stride + size_t(p)] = s.reading;
            }
        }
        // Regular rows: each probe's readings moved by its shift, taken from
        // the reader's loaded buffers when it has them, row by row.
        if (withRegularRows) {
            std::vector<const ReadingWord*> buffers(size_t(m_nProbes), nullptr);
            std::vector<ReadingWord*> owned(size_t(m_nProbes), nullptr);
            std::vector<int32_t> shifts(size_t(m_nProbes), 0);
            for (int j = 0; j < m_nProbes; ++j) {
                const ReadingWord* b = m_pLoaded ? m_pLoaded->GetLoadedBuffer(j) : nullptr;
                if (b) {
                    shifts[size_t(j)] = m_pLoaded->GetShift(j);
                } else if (profile.AllocateProbe(j, owned[size_t(j)]) && owned[size_t(j)]) {
                    b = owned[size_t(j)];
                    shifts[size_t(j)] = profile.GetProbeShift(j);
                }
                buffers[size_t(j)] = b;
            }
            for (int32_t a = 0; a < n; ++a) {
                ReadingWord* row = m_readings.get() + size_t(regularRow[size_t(a)]) * stride;
                for (int j = 0; j < m_nProbes; ++j) {
                    const int64_t at = int64_t(a) - shifts[size_t(j)];
                    const ReadingWord* b = buffers[size_t(j)];
                    row[j] = b && at >= 0 && at < n ? b[at] : kReadingNoValue;
                }
            }
            for (int j = 0; j < m_nProbes; ++j)
                if (owned[size_t(j)])
                    profile.FreeProbe(j, owned[size_t(j)], false);
        }
    }
}

const ReadingWord* CMergedSampleTable::GetRow(int r) const
{
    if (m_nProbes == 0 || r < 0 || r >= m_nRows)
        return nullptr;
    return m_readings.get() + size_t(r) * (size_t(m_nProbes) + 1);
}

int64_t CMergedSampleTable::GetRowTime(int r) const
{
    return r >= 0 && r < m_nRows ? m_times[size_t(r)] : 0;
}

int CMergedSampleTable::FindRow(int32_t n) const
{
    const int64_t t = int64_t(n) * m_interval;
    return int(std::lower_bound(m_times.begin(), m_times.end(), t) - m_times.begin());
}

ReadingWord CMergedSampleTable::LookupAsynchReading(int p, int64_t t) const
{
    ReadingWord found = kReadingNoValue;
    for (const auto& block : m_profile.GetAsynchBlocks()) {
        if (block.m_Probe != p)
            continue;
        for (size_t i = 0, c = block.SampleCount(); i < c; ++i) {
            const qrv::AsynchSample s = block.Sample(i);
            if (s.time == t) {
                found = s.reading;
                break;
            }
        }
    }
    return found;
}

// --- CSampleReader ---------------------------------------------------------------

CSampleReader::CSampleReader(CProfileDocument& profile, int n) : m_profile(profile)
{
    m_nProbes = std::max(0, profile.GetProbeCount());
    m_shifts.assign(size_t(m_nProbes), 0);
    m_buffers.assign(size_t(m_nProbes), nullptr);
    m_nStartOffset = 0;
    SelectProbe(n);
}

CSampleReader::CSampleReader(CProfileDocument& profile) : m_profile(profile)
{
    m_nProbes = std::max(0, profile.GetProbeCount());
    m_shifts.assign(size_t(m_nProbes), 0);
    m_buffers.assign(size_t(m_nProbes), nullptr);
    m_nStartOffset = profile.GetOvenStartSample();
}

CSampleReader::~CSampleReader()
{
    m_pTable.reset();
    releaseAll();
}

bool CSampleReader::loadProbe(int n)
{
    m_shifts[size_t(n)] = m_profile.GetProbeShift(n);
    m_nStartOffset = m_profile.GetOvenStartSample();
    releaseProbe(n);
    return m_profile.AllocateProbe(n, m_buffers[size_t(n)]);
}

void CSampleReader::releaseProbe(int n)
{
    if (m_buffers[size_t(n)])
        m_profile.FreeProbe(n, m_buffers[size_t(n)], false);
    m_buffers[size_t(n)] = nullptr;
}

void CSampleReader::releaseAll()
{
    for (int p = 0; p < m_nProbes; ++p)
        releaseProbe(p);
}

bool CSampleReader::SelectProbe(int n)
{
    if (n < 0 || n >= m_nProbes)
        return false;
    if (m_buffers[size_t(n)] && (n == m_nCurrent || m_bAllLoaded)) {
        m_nCurrent = n;  // all loaded: switching costs nothing
        return true;
    }
    if (!m_bAllLoaded)
        releaseAll();
    const bool ok = loadProbe(n);
    m_nCurrent = n;
    return ok;
}

bool CSampleReader::LoadAllProbes()
{
    for (int p = 0; p < m_nProbes; ++p)
        if (!m_buffers[size_t(p)])
            loadProbe(p);
    m_bAllLoaded = true;
    return true;
}

bool CSampleReader::ReleaseAllProbes()
{
    if (m_bAllLoaded) {
        releaseAll();
        m_bAllLoaded = false;
    }
    return true;
}

ReadingWord CSampleReader::GetReading(int32_t s) const
{
    if (m_nCurrent < 0 || !m_buffers[size_t(m_nCurrent)])
        return kReadingNoValue;
    const int64_t at = int64_t(s) - m_shifts[size_t(m_nCurrent)];
    if (at < 0 || at >= m_profile.GetSampleCount())
        return kReadingNoValue;
    return m_buffers[size_t(m_nCurrent)][at];
}

ReadingWord CSampleReader::GetRawReading(int32_t s) const
{
    if (m_nCurrent < 0 || !m_buffers[size_t(m_nCurrent)] || s < 0 || s >= m_profile.GetSampleCount())
        return kReadingNoValue;
    return m_buffers[size_t(m_nCurrent)][s];
}

ReadingWord CSampleReader::GetProbeReading(int p, int32_t s)
{
    const int previous = m_nCurrent;
    if (!SelectProbe(p))
        return kReadingNoValue;
    const ReadingWord w = GetReading(s);
    if (previous >= 0 && previous != p)
        SelectProbe(previous);
    return w;
}

int32_t CSampleReader::SecondsToSample(double seconds) const
{
    const int32_t interval = m_profile.GetSampleInterval();
    if (std::abs(int64_t(interval)) < 10)
        return 0;
    return qrv::SaturatingInt32(seconds * 1000.0 / interval + 0.5 + m_nStartOffset);
}

double CSampleReader::SampleToSeconds(int32_t s) const
{
    return double(m_profile.GetSampleInterval()) * (double(s) - m_nStartOffset) / 1000.0;
}

int32_t CSampleReader::SampleToHundredths(int32_t s) const { return qrv::SaturatingInt32(SampleToSeconds(s) * 100.0); }

int32_t CSampleReader::SecondsToAbsoluteSample(double seconds) const
{
    const int32_t interval = m_profile.GetSampleInterval();
    if (interval == 0)
        return 0;
    return qrv::SaturatingInt32(seconds * 1000.0 / interval + 0.5);
}

double CSampleReader::SampleToAbsoluteSeconds(int32_t s) const
{
    return double(m_profile.GetSampleInterval()) * s / 1000.0;
}

int32_t CSampleReader::SampleToAbsoluteHundredths(int32_t s) const
{
    return qrv::SaturatingInt32(SampleToAbsoluteSeconds(s) * 100.0);
}

bool CSampleReader::IsMergedMode() const { return !m_profile.IsGrowing(); }

bool CSampleReader::PrepareRows()
{
    LoadAllProbes();
    if (IsMergedMode() && !m_pTable)
        m_pTable = std::make_unique<CMergedSampleTable>(m_profile, true, this);
    return true;
}

bool CSampleReader::PrepareMergedTable()
{
    if (IsMergedMode() && !m_pTable)
        m_pTable = std::make_unique<CMergedSampleTable>(m_profile, false);
    return true;
}

int64_t CSampleReader::GetRowTime(int32_t r) const
{
    const int64_t interval = m_profile.GetSampleInterval();
    if (!IsMergedMode())
        return r >= 0 && r < m_profile.GetSampleCount() ? int64_t(r) * interval : 0;
    if (!m_pTable || r < 0 || r >= m_pTable->GetRowCount())
        return 0;
    return m_pTable->GetRowTime(r) - int64_t(m_profile.GetOvenStartSample()) * interval;
}

bool CSampleReader::GetRowTimeSplit(int32_t r, int64_t& hundredths, int32_t& milliseconds) const
{
    hundredths = 0;
    milliseconds = 0;
    if (!IsMergedMode()) {
        if (r < 0 || r >= m_profile.GetSampleCount())
            return false;
        hundredths = int64_t(SampleToAbsoluteSeconds(r) * 100.0);
        return true;
    }
    if (!m_pTable || r < 0 || r >= m_pTable->GetRowCount())
        return false;
    const int64_t t = m_pTable->GetRowTime(r);
    hundredths = t / 10;
    milliseconds = int32_t(t % 1000);
    return true;
}

int32_t CSampleReader::RowOfSample(int32_t n) const
{
    if (!IsMergedMode())
        return n;
    return m_pTable ? m_pTable->FindRow(n) : 0;
}

ReadingWord CSampleReader::GetReadingAt(int32_t r, int p)
{
    if (!IsMergedMode())
        return GetProbeReading(p, r);
    const ReadingWord* row = m_pTable ? m_pTable->GetRow(r) : nullptr;
    if (!row || p < 0 || p >= m_pTable->GetProbeCount())
        return kReadingNoValue;
    return row[p];
}

bool CSampleReader::FirstRow(int32_t& r) const
{
    r = 0;
    return true;
}

bool CSampleReader::NextRow(int32_t& r) const
{
    ++r;
    if (!IsMergedMode())
        return r < m_profile.GetSampleCount();
    return r < (m_pTable ? m_pTable->GetRowCount() : 0);
}

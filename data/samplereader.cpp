#include "data/samplereader.h"
#include "data/keptrecent.h"
#include "platform/base/numeric.h"

#include "data/profiledocument.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <mutex>
#include <new>

using qrv::kReadingNoValue;
using qrv::ReadingWord;

namespace {

// A probe's regular reading of sample a moved by its shift: no value where
// the shift leaves the run's n samples, 0 past the `held` readings it has.
ReadingWord ShiftedReading(const ReadingWord* words, size_t held, int64_t n, int64_t shift, int64_t a)
{
    const int64_t at = a - shift;
    if (at < 0 || at >= n)
        return kReadingNoValue;
    return size_t(at) < held ? words[at] : 0;
}

// A block's stored samples: 12 bytes each, a 64-bit time and a reading word
// (little-endian host). The time and the reading of sample i.
int64_t sampleTime(const uint8_t* bytes, size_t i)
{
    int64_t t;
    std::memcpy(&t, bytes + i * qrv::kAsynchSampleSize, 8);
    return t;
}
ReadingWord sampleReading(const uint8_t* bytes, size_t i)
{
    ReadingWord w;
    std::memcpy(&w, bytes + i * qrv::kAsynchSampleSize + 8, 4);
    return w;
}

// Merges two runs of times in order into `out` (room for both), each time
// once; the count written. Branch-free: both runs move on at an equal time.
size_t mergeDistinct(const int64_t* a, const int64_t* aEnd, const int64_t* b, const int64_t* bEnd, int64_t* out)
{
    if (a == aEnd && b == bEnd)
        return 0;
    // The first time taken apart, so that `out` may be `a` itself (one run
    // made distinct in place): nothing is written ahead of what is read.
    int64_t last;
    if (b == bEnd || (a != aEnd && *a <= *b)) {
        last = *a++;
        b += b != bEnd && *b == last;
    } else {
        last = *b++;
    }
    out[0] = last;
    int64_t* o = out + 1;
    while (a != aEnd && b != bEnd) {
        const int64_t x = *a, y = *b;
        const int64_t t = x < y ? x : y;
        a += x <= y;
        b += y <= x;
        *o = t;
        o += t != last;
        last = t;
    }
    for (const int64_t* rest = a != aEnd ? a : b, *end = a != aEnd ? aEnd : bEnd; rest != end; ++rest) {
        *o = *rest;
        o += *rest != last;
        last = *rest;
    }
    return size_t(o - out);
}

// The times of every asynchronous sample at or after `from`, each once and
// in time order, written to `out` (room for every sample of the blocks);
// their count. The samples are copied probe by probe, each probe's blocks in
// list order, so that blocks written one after the other (as loggers write a
// run) make one stretch in time order; a block out of order is sorted on
// its own. The stretches are then merged pairwise, each merge one pass.
size_t writeDistinctTimes(const qrv::CAsynchBlockList& blocks, int64_t from, int64_t* out)
{
    std::vector<uint32_t> order;
    size_t total = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        if (blocks[b].SampleCount() > 0) {
            order.push_back(uint32_t(b));
            total += blocks[b].SampleCount();
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t x, uint32_t y) { return blocks[x].m_Probe < blocks[y].m_Probe; });
    std::vector<size_t> runs{0};  // where each stretch starts, then the end
    size_t w = 0;
    for (const uint32_t b : order) {
        const uint8_t* bytes = blocks[b].m_Samples->Bytes().data();
        const size_t start = w;
        for (size_t i = 0, n = blocks[b].SampleCount(); i < n; ++i) {
            const int64_t t = sampleTime(bytes, i);
            out[w] = t;
            w += t >= from;
        }
        if (w == start)
            continue;
        bool ordered = true;
        for (size_t k = start + 1; k < w; ++k)
            ordered &= out[k - 1] <= out[k];
        if (!ordered)
            std::sort(out + start, out + w);
        if (start > 0 && out[start - 1] > out[start])
            runs.push_back(start);
    }
    runs.push_back(w);
    if (w == 0)
        return 0;
    if (runs.size() == 2)
        return mergeDistinct(out, out + w, out + w, out + w, out);  // in place: never ahead of the reading
    // Room to merge into, given back to the system at once (not kept for
    // later passes): the layout's next array takes its place.
    std::unique_ptr<int64_t[]> spare(new int64_t[total]);
    int64_t* source = out;
    int64_t* target = spare.get();
    while (runs.size() > 2) {
        std::vector<size_t> merged{0};
        size_t written = 0;
        size_t i = 0;
        for (; i + 2 < runs.size(); i += 2) {
            written += mergeDistinct(source + runs[i], source + runs[i + 1], source + runs[i + 1], source + runs[i + 2],
                                     target + written);
            merged.push_back(written);
        }
        if (i + 1 < runs.size()) {
            written += mergeDistinct(source + runs[i], source + runs[i + 1], nullptr, nullptr, target + written);
            merged.push_back(written);
        }
        runs.swap(merged);
        std::swap(source, target);
    }
    if (source != out)
        std::memcpy(out, source, runs.back() * sizeof(int64_t));
    return runs.back();
}

}  // namespace

// --- CMergedSampleTable ------------------------------------------------------

struct CMergedSampleTable::Layout {
    // What the rows were made from: the grid and, by block in list order,
    // the sample buffers (held, so that a buffer seen here is never another
    // one at the same address) and the blocks' probes. A profile whose
    // buffers hold the same samples (the same file opened again) gets the
    // layout too; its buffers are then held instead, so that its next
    // tables are known by the buffers alone (only under the keeper's lock).
    int32_t samples = 0;
    int64_t interval = 0;
    bool withRegularRows = true;
    mutable std::vector<std::shared_ptr<const qrv::CSampleBuffer>> buffers;
    std::vector<uint16_t> blockProbes;

    int rows = 0;
    // The rows are the regular samples alone: the maps follow from the
    // interval and are made only when someone asks for them.
    bool regularOnly = false;
    mutable qrv::LargeArray<int64_t> times;
    mutable qrv::LargeArray<int32_t> sampleOfRow;  // -1 for a row of an asynchronous time
    mutable qrv::LargeArray<int32_t> rowOfSample;  // made when first asked for
    mutable std::once_flag regularMapsMade, rowOfSampleMade;
    // Rows at or after this time hold asynchronous readings (earlier ones are left out).
    int64_t from = INT64_MIN;

    void makeRegularMaps() const
    {
        std::call_once(regularMapsMade, [this] {
            if (!regularOnly)
                return;
            auto t = qrv::AllocateLargeArray<int64_t>(size_t(rows));
            auto a = qrv::AllocateLargeArray<int32_t>(size_t(rows));
            if (!t || !a)
                return;
            for (int r = 0; r < rows; ++r) {
                t[size_t(r)] = int64_t(r) * interval;
                a[size_t(r)] = r;
            }
            times = std::move(t);
            sampleOfRow = std::move(a);
        });
    }
    const int64_t* Times() const
    {
        makeRegularMaps();
        return times.get();
    }
    const int32_t* SampleOfRow() const
    {
        makeRegularMaps();
        return sampleOfRow.get();
    }
    const int32_t* RowOfSample() const
    {
        std::call_once(rowOfSampleMade, [this] {
            const int32_t* of = SampleOfRow();
            auto map = qrv::AllocateLargeArray<int32_t>(size_t(samples));
            if (!map || !of)
                return;
            for (int r = 0; r < rows; ++r)
                if (of[r] >= 0)
                    map[size_t(of[r])] = r;
            rowOfSample = std::move(map);
        });
        return rowOfSample.get();
    }

    bool MadeFrom(const CProfileDocument& profile, int32_t n, int64_t step, bool regularRows) const
    {
        const auto& blocks = profile.GetAsynchBlocks();
        if (samples != n || interval != step || withRegularRows != regularRows || buffers.size() != blocks.size())
            return false;
        bool same = true;
        for (size_t b = 0; b < blocks.size(); ++b) {
            const auto& mine = buffers[b];
            const auto& theirs = blocks[b].m_Samples;
            if (blockProbes[b] != blocks[b].m_Probe || !mine != !theirs ||
                (mine && mine->SizeInBytes() != theirs->SizeInBytes()))
                return false;
            same = same && mine == theirs;
        }
        if (same)
            return true;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (buffers[b] != blocks[b].m_Samples && buffers[b] && !buffers[b]->SameBytes(*blocks[b].m_Samples))
                return false;
        for (size_t b = 0; b < blocks.size(); ++b)
            buffers[b] = blocks[b].m_Samples;
        return true;
    }
};

namespace {

// The layouts made last. Never destroyed: tables may outlive the other
// statics at exit.
qrv::KeptRecent<const CMergedSampleTable::Layout, 2>& keptLayouts()
{
    static auto* kept = new qrv::KeptRecent<const CMergedSampleTable::Layout, 2>;
    return *kept;
}

// The rows of a profile's regular samples (or none) and asynchronous times.
std::shared_ptr<const CMergedSampleTable::Layout> makeLayout(const CProfileDocument& profile, int32_t n,
                                                             int64_t interval, bool withRegularRows)
{
    auto layout = std::make_shared<CMergedSampleTable::Layout>();
    layout->samples = n;
    layout->interval = interval;
    layout->withRegularRows = withRegularRows;
    const auto& blocks = profile.GetAsynchBlocks();
    for (const auto& block : blocks) {
        layout->buffers.push_back(block.m_Samples);
        layout->blockProbes.push_back(block.m_Probe);
    }

    // Rows: the regular samples and the distinct asynchronous times in time
    // order, a regular sample first at an equal time; with regular rows,
    // times before the first sample are left out. The distinct asynchronous
    // times are written after the regular rows' room in the times and the
    // rows laid out over them in one pass from the front: row a + k, written
    // after asynchronous time k is read, is never past time k + 1.
    const int64_t from = withRegularRows ? 0 : INT64_MIN;
    size_t total = 0;
    for (const auto& block : blocks)
        total += block.SampleCount();
    size_t distinct = 0;
    if (total > 0) {
        layout->times = qrv::AllocateLargeArray<int64_t>(size_t(n) + total);
        if (!layout->times)
            throw std::bad_alloc();
        distinct = writeDistinctTimes(blocks, from, layout->times.get() + n);
    }
    const size_t rows = size_t(n) + distinct;
    if (rows > size_t(INT32_MAX))
        throw std::bad_alloc();
    if (distinct == 0) {
        // One row per regular sample: nothing to keep but the count.
        layout->times.reset();
        layout->regularOnly = true;
        layout->rows = int(rows);
        return layout;
    }
    layout->sampleOfRow = qrv::AllocateLargeArray<int32_t>(rows);
    if (!layout->sampleOfRow)
        throw std::bad_alloc();
    layout->from = from;
    int64_t* times = layout->times.get();
    int32_t* sampleOfRow = layout->sampleOfRow.get();
    size_t r = 0;
    int32_t a = 0;
    int64_t regular = 0;  // the time of regular sample a
    for (size_t k = 0; k < distinct; ++k) {
        const int64_t t = times[size_t(n) + k];
        for (; a < n && regular <= t; ++a, regular += interval) {
            times[r] = regular;
            sampleOfRow[r++] = a;
        }
        times[r] = t;
        sampleOfRow[r++] = -1;
    }
    for (; a < n; ++a, regular += interval) {
        times[r] = regular;
        sampleOfRow[r++] = a;
    }
    layout->rows = int(rows);
    return layout;
}

// The rows of `Columns` columns in one pass: the regular reading at the
// row of a regular sample, no value at the row of an asynchronous time
// (`n` > 0 regular samples).
template <size_t Columns>
void gatherRegular(const int32_t* sampleOfRow, size_t rows, const ReadingWord* const* regular,
                   ReadingWord* const* column)
{
    for (size_t r = 0; r < rows; ++r) {
        const int32_t a = sampleOfRow[r];
        const size_t at = size_t(a < 0 ? 0 : a);
        for (size_t k = 0; k < Columns; ++k) {
            const ReadingWord v = regular[k][at];
            column[k][r] = a < 0 ? kReadingNoValue : v;
        }
    }
}

}  // namespace

void CMergedSampleTable::ForgetKeptLayouts() { keptLayouts().Forget(); }

CMergedSampleTable::CMergedSampleTable(CProfileDocument& profile, bool withRegularRows, const CSampleReader* loaded)
    : m_profile(profile), m_pLoaded(loaded)
{
    buildOrEmpty(withRegularRows, true);
}

CMergedSampleTable::CMergedSampleTable(CProfileDocument& profile, AsynchronousColumnsOnly, bool withRegularRows,
                                       const CSampleReader* loaded)
    : m_profile(profile), m_pLoaded(loaded)
{
    buildOrEmpty(withRegularRows, false);
}

CMergedSampleTable::CMergedSampleTable(CProfileDocument& profile, AsynchronousColumnsLater) : m_profile(profile)
{
    buildOrEmpty(true, false, false);
}

void CMergedSampleTable::buildOrEmpty(bool withRegularRows, bool allColumns, bool fillNow)
{
    try {
        build(withRegularRows, allColumns, fillNow);
    } catch (const std::bad_alloc&) {
        // Out of memory: a table without rows, which readers treat as missing rows.
        m_nRows = 0;
        m_layout.reset();
        m_times = nullptr;
        m_columns.reset();
        m_columnAt.clear();
        m_regular.clear();
        m_sampleOfRow = nullptr;
        m_nRegular = 0;
    }
}

void CMergedSampleTable::build(bool withRegularRows, bool allColumns, bool fillNow)
{
    m_nProbes = std::max(0, m_profile.GetProbeCount());
    const int32_t n = withRegularRows ? std::max(0, m_profile.GetSampleCount()) : 0;
    // A negative interval in a damaged file would leave the regular rows out
    // of time order; it is taken as 0 here.
    m_interval = std::max<int64_t>(0, m_profile.GetSampleInterval());

    m_layout = keptLayouts().Find(
        [&](const Layout& layout) { return layout.MadeFrom(m_profile, n, m_interval, withRegularRows); });
    if (!m_layout) {
        m_layout = makeLayout(m_profile, n, m_interval, withRegularRows);
        keptLayouts().Keep(m_layout);
    }
    m_nRows = m_layout->rows;
    m_nRegular = n;
    m_times = m_layout->regularOnly ? nullptr : m_layout->times.get();
    m_sampleOfRow = m_layout->regularOnly ? nullptr : m_layout->sampleOfRow.get();
    planColumns(allColumns, !fillNow);
    if (fillNow)
        fillColumns();
}

void CMergedSampleTable::planColumns(bool allColumns, bool everyRegular)
{
    CProfileDocument& profile = m_profile;
    const auto& blocks = profile.GetAsynchBlocks();
    const int32_t n = m_nRegular;
    if (m_nProbes == 0)
        return;
    // Which probes get a column: every probe, or those with asynchronous readings.
    m_columnAt.assign(size_t(m_nProbes), allColumns ? 0 : -1);
    if (!allColumns)
        for (const auto& block : blocks)
            if (block.m_Probe < m_nProbes && block.SampleCount() > 0)
                m_columnAt[block.m_Probe] = 0;
    int columns = 0;
    for (int p = 0; p < m_nProbes; ++p)
        if (m_columnAt[size_t(p)] == 0)
            m_columnAt[size_t(p)] = columns++;
    // The others are read where their regular readings are, from the
    // reader's loaded buffers or where the profile keeps them.
    if (!allColumns && n > 0) {
        m_regular.resize(size_t(m_nProbes));
        for (int p = 0; p < m_nProbes; ++p) {
            if (m_columnAt[size_t(p)] >= 0 && !everyRegular)
                continue;
            Regular& g = m_regular[size_t(p)];
            if (const ReadingWord* buffer = m_pLoaded ? m_pLoaded->GetLoadedBuffer(p) : nullptr) {
                g.words = buffer;
                g.held = size_t(std::max(profile.GetSampleCapacity(), 1));
                g.shift = m_pLoaded->GetShift(p);
                g.keep = m_pLoaded->m_keep[size_t(p)];
            } else {
                g.words = profile.PeekProbeReadings(p, g.held, &g.keep);
                g.shift = profile.GetProbeShift(p);
            }
        }
    }
}

bool CMergedSampleTable::MakeColumns()
{
    if (m_columns)
        return true;
    if (m_nRows == 0 || std::none_of(m_columnAt.begin(), m_columnAt.end(), [](int at) { return at >= 0; }))
        return false;
    try {
        fillColumns();
    } catch (const std::bad_alloc&) {
        m_columns.reset();
    }
    return bool(m_columns);
}

bool CMergedSampleTable::LayOutColumn(int p, ReadingWord* into) const
{
    if (p < 0 || p >= m_nProbes || m_nRows == 0 || !into)
        return false;
    if (const ReadingWord* column = GetColumn(p)) {
        std::copy(column, column + m_nRows, into);
        return true;
    }
    // Its regular reading moved by its shift at the row of each regular
    // sample, no value elsewhere, then its own asynchronous readings.
    const size_t rows = size_t(m_nRows);
    const Regular* g = size_t(p) < m_regular.size() ? &m_regular[size_t(p)] : nullptr;
    if (g && g->words && g->shift == 0 && g->held >= size_t(m_nRegular) && m_sampleOfRow) {
        // Read where they are: one plain pass.
        const ReadingWord* regular = g->words;
        gatherRegular<1>(m_sampleOfRow, rows, &regular, &into);
    } else {
        for (size_t r = 0; r < rows; ++r) {
            const int32_t a = sampleOfRow(int(r));
            into[r] = a < 0 || !g ? kReadingNoValue : ShiftedReading(g->words, g->held, m_nRegular, g->shift, a);
        }
    }
    if (HasColumn(p))
        forEachAsynchronousRow(p, [into](int32_t r, ReadingWord reading) { into[r] = reading; });
    return true;
}

void CMergedSampleTable::fillColumns()
{
    CProfileDocument& profile = m_profile;
    const int32_t n = m_nRegular;
    const size_t rows = size_t(m_nRows);
    if (m_nProbes == 0)
        return;
    int columns = 0;
    for (const int at : m_columnAt)
        columns += at >= 0;
    if (columns == 0)
        return;
    m_columns = qrv::AllocateLargeArray<ReadingWord>(size_t(columns) * rows);
    if (!m_columns)
        throw std::bad_alloc();

    // Each probe's column: its regular readings moved by its shift at the
    // regular rows (no value where the shift leaves the run, 0 past the
    // readings the profile holds), no value at the asynchronous rows.
    std::vector<qrv::LargeArray<ReadingWord>> moved;
    std::vector<const ReadingWord*> regulars;
    std::vector<ReadingWord*> targets;
    for (int p = 0; p < m_nProbes; ++p) {
        if (m_columnAt[size_t(p)] < 0)
            continue;
        ReadingWord* column = m_columns.get() + size_t(m_columnAt[size_t(p)]) * rows;
        const ReadingWord* buffer = m_pLoaded ? m_pLoaded->GetLoadedBuffer(p) : nullptr;
        size_t held = 0;
        int64_t shift = 0;
        if (buffer) {
            held = size_t(std::max(profile.GetSampleCapacity(), 1));
            shift = m_pLoaded->GetShift(p);
        } else {
            buffer = profile.PeekProbeReadings(p, held);
            shift = profile.GetProbeShift(p);
        }
        const ReadingWord* regular = buffer;
        if (shift != 0 || held < size_t(n)) {
            moved.push_back(qrv::AllocateLargeArray<ReadingWord>(size_t(n)));
            ReadingWord* into = moved.back().get();
            if (!into)
                throw std::bad_alloc();
            for (int32_t a = 0; a < n; ++a)
                into[size_t(a)] = ShiftedReading(buffer, held, n, shift, a);
            regular = into;
        }
        if (rows == size_t(n)) {
            std::copy(regular, regular + n, column);
            continue;
        }
        regulars.push_back(regular);
        targets.push_back(column);
    }
    // Each row written once: up to four columns in one pass over the rows.
    if (n == 0) {
        for (ReadingWord* column : targets)
            std::fill(column, column + rows, kReadingNoValue);
        targets.clear();
    }
    size_t c = 0;
    for (; c + 4 <= targets.size(); c += 4)
        gatherRegular<4>(m_sampleOfRow, rows, regulars.data() + c, targets.data() + c);
    for (; c < targets.size(); ++c)
        gatherRegular<1>(m_sampleOfRow, rows, regulars.data() + c, targets.data() + c);
    // The asynchronous readings over them.
    for (int p = 0; p < m_nProbes; ++p) {
        if (m_columnAt[size_t(p)] < 0)
            continue;
        ReadingWord* column = m_columns.get() + size_t(m_columnAt[size_t(p)]) * rows;
        forEachAsynchronousRow(p, [column](int32_t r, ReadingWord reading) { column[r] = reading; });
    }
}

ReadingWord CMergedSampleTable::GetReading(int r, int p) const
{
    if (r < 0 || r >= m_nRows || p < 0 || p >= m_nProbes)
        return kReadingNoValue;
    if (const int at = m_columnAt.empty() ? -1 : m_columnAt[size_t(p)]; at >= 0 && m_columns)
        return m_columns[size_t(at) * size_t(m_nRows) + size_t(r)];
    const int32_t a = sampleOfRow(r);
    if (a < 0 && HasColumn(p) && m_times)
        return LookupAsynchReading(p, m_times[r]);  // its column not made yet
    if (a < 0 || size_t(p) >= m_regular.size())
        return kReadingNoValue;
    const Regular& g = m_regular[size_t(p)];
    return ShiftedReading(g.words, g.held, m_nRegular, g.shift, a);
}

const int32_t* CMergedSampleTable::GetSampleOfRow() const
{
    return m_sampleOfRow ? m_sampleOfRow : m_layout ? m_layout->SampleOfRow() : nullptr;
}

const int32_t* CMergedSampleTable::GetRowOfSample() const { return m_layout ? m_layout->RowOfSample() : nullptr; }

const int64_t* CMergedSampleTable::GetTimes() const
{
    return m_times ? m_times : m_layout ? m_layout->Times() : nullptr;
}

const ReadingWord* CMergedSampleTable::GetRow(int r) const
{
    if (m_nProbes == 0 || r < 0 || r >= m_nRows)
        return nullptr;
    const size_t stride = size_t(m_nProbes) + 1, rows = size_t(m_nRows);
    if (!m_rows) {
        m_rows.reset(new (std::nothrow) ReadingWord[rows * stride]);
        if (!m_rows)
            return nullptr;
        for (size_t row = 0; row < rows; ++row) {
            for (int p = 0; p < m_nProbes; ++p)
                m_rows[row * stride + size_t(p)] = GetReading(int(row), p);
            m_rows[row * stride + size_t(m_nProbes)] = 0;
        }
    }
    return m_rows.get() + size_t(r) * stride;
}

const ReadingWord* CMergedSampleTable::GetColumn(int p) const
{
    if (p < 0 || p >= m_nProbes || !m_columns || m_columnAt[size_t(p)] < 0)
        return nullptr;
    return m_columns.get() + size_t(m_columnAt[size_t(p)]) * size_t(m_nRows);
}

std::vector<int32_t> CMergedSampleTable::AsynchronousRowsOf(int p) const
{
    std::vector<int32_t> rows;
    if (p < 0 || p >= m_nProbes)
        return rows;
    forEachAsynchronousRow(p, [&rows](int32_t r, ReadingWord) { rows.push_back(r); });
    return rows;
}

int64_t CMergedSampleTable::GetRowTime(int r) const
{
    if (r < 0 || r >= m_nRows)
        return 0;
    return m_times ? m_times[size_t(r)] : int64_t(r) * m_interval;
}

int CMergedSampleTable::FindRow(int32_t n) const
{
    if (!m_times) {
        // Row a is regular sample a, at a x interval (all at 0 at an interval of 0).
        return m_interval > 0 ? std::clamp<int>(n, 0, m_nRows) : 0;
    }
    const int64_t t = int64_t(n) * m_interval;
    return int(std::lower_bound(m_times, m_times + m_nRows, t) - m_times);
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

namespace {

template <class Visit>
void forEachOwnReading(const CProfileDocument& profile, int p, Visit&& visit)
{
    const auto& blocks = profile.GetAsynchBlocks();
    std::vector<size_t> own;
    for (size_t b = 0; b < blocks.size(); ++b)
        if (blocks[b].m_Probe == p && blocks[b].SampleCount() > 0)
            own.push_back(b);
    if (own.empty())
        return;
    // Blocks each in time order, each starting after the last time of the
    // one before (as loggers write a run, in blocks of a limited size): read
    // straight through, the first sample of a time counting.
    bool inSequence = true;
    int64_t last = INT64_MIN;
    for (size_t k = 0; k < own.size() && inSequence; ++k) {
        const uint8_t* bytes = blocks[own[k]].m_Samples->Bytes().data();
        const size_t n = blocks[own[k]].SampleCount();
        inSequence = k == 0 || sampleTime(bytes, 0) > last;
        for (size_t i = 1; i < n && inSequence; ++i)
            inSequence = sampleTime(bytes, i - 1) <= sampleTime(bytes, i);
        last = sampleTime(bytes, n - 1);
    }
    if (inSequence) {
        for (const size_t b : own) {
            const uint8_t* bytes = blocks[b].m_Samples->Bytes().data();
            for (size_t i = 0, n = blocks[b].SampleCount(); i < n; ++i) {
                const int64_t t = sampleTime(bytes, i);
                if (i == 0 || t != sampleTime(bytes, i - 1))
                    visit(t, sampleReading(bytes, i));
            }
        }
        return;
    }
    // Otherwise this probe's samples sorted by time, stably, so that at one
    // time they stay in the order of the blocks and of their samples.
    struct Own {
        int64_t time;
        uint32_t block;
        ReadingWord reading;
    };
    std::vector<Own> samples;
    for (const size_t b : own) {
        const uint8_t* bytes = blocks[b].m_Samples->Bytes().data();
        for (size_t i = 0, n = blocks[b].SampleCount(); i < n; ++i)
            samples.push_back({sampleTime(bytes, i), uint32_t(b), sampleReading(bytes, i)});
    }
    std::stable_sort(samples.begin(), samples.end(), [](const Own& x, const Own& y) { return x.time < y.time; });
    for (size_t k = 0; k < samples.size();) {
        // The first sample of the last block at this time.
        size_t chosen = k, end = k + 1;
        for (; end < samples.size() && samples[end].time == samples[k].time; ++end)
            if (samples[end].block != samples[end - 1].block)
                chosen = end;
        visit(samples[k].time, samples[chosen].reading);
        k = end;
    }
}

}  // namespace

void ForEachAsynchReading(const CProfileDocument& profile, int p,
                          const std::function<void(int64_t, ReadingWord)>& visit)
{
    forEachOwnReading(profile, p, visit);
}

template <class Visit>
void CMergedSampleTable::forEachAsynchronousRow(int p, Visit visit) const
{
    if (!m_times || !m_sampleOfRow || !m_layout)
        return;
    const int64_t* times = m_times;
    const int32_t* sampleOfRow = m_sampleOfRow;
    const size_t rows = size_t(m_nRows);
    // Rows are in order of (time, asynchronous after regular); the row of an
    // asynchronous time t is the first that is not before (t, asynchronous).
    auto before = [&](size_t r, int64_t t) { return times[r] < t || (times[r] == t && sampleOfRow[r] >= 0); };
    size_t r = 0;
    const int64_t from = m_layout->from;
    forEachOwnReading(m_profile, p, [&](int64_t t, ReadingWord reading) {
        if (t < from)
            return;
        // The next reading is mostly a few rows on: looked for there first,
        // then galloping.
        size_t low = r;
        for (int k = 0; k < 8 && low < rows && before(low, t); ++k)
            ++low;
        size_t step = 1;
        if (low < rows && before(low, t))
            while (low + step < rows && before(low + step, t)) {
                low += step;
                step *= 2;
            }
        size_t high = std::min(rows, low + step + 1);
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (before(mid, t))
                low = mid + 1;
            else
                high = mid;
        }
        r = low;
        if (r < rows && times[r] == t && sampleOfRow[r] < 0)
            visit(int32_t(r), reading);
    });
}

// --- CSampleReader ---------------------------------------------------------------

CSampleReader::CSampleReader(CProfileDocument& profile, int n) : m_profile(profile)
{
    m_nProbes = std::max(0, profile.GetProbeCount());
    m_shifts.assign(size_t(m_nProbes), 0);
    m_buffers.assign(size_t(m_nProbes), nullptr);
    m_keep.resize(size_t(m_nProbes));
    m_nStartOffset = 0;
    SelectProbe(n);
}

CSampleReader::CSampleReader(CProfileDocument& profile) : m_profile(profile)
{
    m_nProbes = std::max(0, profile.GetProbeCount());
    m_shifts.assign(size_t(m_nProbes), 0);
    m_buffers.assign(size_t(m_nProbes), nullptr);
    m_keep.resize(size_t(m_nProbes));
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
    return m_profile.BorrowProbe(n, m_buffers[size_t(n)], m_keep[size_t(n)]);
}

void CSampleReader::releaseProbe(int n)
{
    if (m_buffers[size_t(n)])
        m_profile.ReturnProbe(n, m_buffers[size_t(n)], m_keep[size_t(n)]);
    m_buffers[size_t(n)] = nullptr;
    m_keep[size_t(n)].reset();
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
    // Only the probes with asynchronous readings get columns; the others
    // are read from their loaded buffers through the row map.
    if (IsMergedMode() && !m_pTable)
        m_pTable = std::make_unique<CMergedSampleTable>(m_profile, CMergedSampleTable::AsynchronousColumnsOnly{}, true,
                                                        this);
    return true;
}

bool CSampleReader::PrepareMergedTable()
{
    if (IsMergedMode() && !m_pTable)
        m_pTable = std::make_unique<CMergedSampleTable>(m_profile, CMergedSampleTable::AsynchronousColumnsOnly{}, false);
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
    return m_pTable ? m_pTable->GetReading(r, p) : kReadingNoValue;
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

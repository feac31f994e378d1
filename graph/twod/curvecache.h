// Long curves drawn through the samples in view: the points of each pixel
// column are reduced to the first, the lowest, the highest and the last (in
// the order they came). All segments inside one column are vertical, so the
// picture is that of joining every sample: the same span in every column,
// spikes included (up to the end pixels a rasteriser leaves out). Invalid
// readings break a curve into separate runs. The reduced curves are kept per
// zoom window, so repainting an unchanged window reads no samples.
//
// A column of many samples is not read sample by sample: a summary of each
// probe's readings (the smallest and largest magnitude and the kinds of every
// block of 16 readings, and of every pair of blocks above them, made in one
// pass when the readings are first drawn) gives a column's lowest and highest
// reading and where each first occurs in a number of steps that grows with
// the logarithm of the column's samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "data/readingword.h"
#include "graph/records/plotarea.h"
#include "platform/base/types.h"

// Polylines in pixels: run r is points[starts[r]] .. points[starts[r + 1] - 1].
struct CCurveRuns {
    std::vector<qrv::Point> points;
    std::vector<uint32_t> starts;

    size_t RunCount() const { return starts.size(); }
    const qrv::Point* Run(size_t r, int32_t& count) const
    {
        const size_t end = r + 1 < starts.size() ? starts[r + 1] : points.size();
        count = int32_t(end - starts[r]);
        return points.data() + starts[r];
    }
    void Clear()
    {
        points.clear();
        starts.clear();
    }
};

// Builds CCurveRuns from points given in time order: each column keeps its
// first point, its lowest and highest (in the order they came) and its last.
class CColumnReducer {
public:
    explicit CColumnReducer(CCurveRuns& out) : m_out(out) {}
    ~CColumnReducer() { Break(); }

    void Add(qrv::Point p)
    {
        if (!m_inRun) {
            m_out.starts.push_back(uint32_t(m_out.points.size()));
            m_inRun = true;
            startColumn(p);
            return;
        }
        if (p.x != m_first.x) {
            flush();
            startColumn(p);
            return;
        }
        ++m_seq;
        if (p.y < m_min.y) {
            m_min = p;
            m_minSeq = m_seq;
        }
        if (p.y > m_max.y) {
            m_max = p;
            m_maxSeq = m_seq;
        }
        m_last = p;
    }
    // An invalid reading: the run ends.
    void Break()
    {
        if (!m_inRun)
            return;
        flush();
        m_inRun = false;
    }

private:
    void startColumn(qrv::Point p)
    {
        m_first = m_min = m_max = m_last = p;
        m_seq = m_minSeq = m_maxSeq = 0;
    }
    void push(qrv::Point p)
    {
        const size_t runStart = m_out.starts.back();
        if (m_out.points.size() > runStart && m_out.points.back() == p)
            return;
        m_out.points.push_back(p);
    }
    void flush()
    {
        push(m_first);
        push(m_minSeq <= m_maxSeq ? m_min : m_max);
        push(m_minSeq <= m_maxSeq ? m_max : m_min);
        push(m_last);
    }

    CCurveRuns& m_out;
    bool m_inRun = false;
    qrv::Point m_first, m_min, m_max, m_last;
    uint32_t m_seq = 0, m_minSeq = 0, m_maxSeq = 0;
};

// Block summaries of one probe's readings.
class CReadingSummary {
public:
    // Words a leaf summarises: the summaries of a probe take about a tenth of
    // its readings' memory (a quarter would be more than an open profile may
    // cost beside its file), and a range scans at most two part-leaves.
    static constexpr size_t kBlock = 64;
    // Bits of Node::kinds: bit k for a valid reading of kind k below 30,
    // bit 30 for a valid reading of a higher kind, bit 31 for an invalid word.
    static constexpr uint32_t kHighKinds = 1u << 30;
    static constexpr uint32_t kInvalid = 1u << 31;
    struct Node {
        uint32_t lo = 0xFFFFFFFFu;  // smallest magnitude of the valid readings
        uint32_t hi = 0;            // largest
        uint32_t kinds = 0;
    };

    // One pass over the readings; the summary refers to them afterwards.
    void Build(const qrv::ReadingWord* data, size_t words);
    const qrv::ReadingWord* Data() const { return m_data; }
    size_t Words() const { return m_words; }
    // Over the readings [a, b] (inclusive, a <= b < Words()).
    Node Range(size_t a, size_t b) const;
    // The first reading of [a, b] whose magnitude gives `holds`, when `mayHold`
    // of a block's summary answers exactly whether some reading of it does;
    // SIZE_MAX when none.
    template <class NodeTest, class WordTest>
    size_t First(size_t a, size_t b, const NodeTest& mayHold, const WordTest& holds) const;

    static void Add(Node& n, const Node& o)
    {
        n.lo = o.lo < n.lo ? o.lo : n.lo;
        n.hi = o.hi > n.hi ? o.hi : n.hi;
        n.kinds |= o.kinds;
    }

private:
    const qrv::ReadingWord* m_data = nullptr;
    size_t m_words = 0;
    // m_levels[0]: one node per whole block; each level above joins pairs.
    std::vector<std::vector<Node>> m_levels;
};

template <class NodeTest, class WordTest>
size_t CReadingSummary::First(size_t a, size_t b, const NodeTest& mayHold, const WordTest& holds) const
{
    size_t i = a;
    for (; i <= b && i % kBlock != 0; ++i)
        if (holds(m_data[i]))
            return i;
    if (i > b)
        return SIZE_MAX;
    const size_t first = i / kBlock, end = (b + 1) / kBlock;
    if (first < end && !m_levels.empty()) {
        // The nodes that tile blocks [first, end), left to right.
        struct At {
            size_t level, index;
        };
        At left[64], right[64];
        size_t nl = 0, nr = 0;
        size_t l = first, r = end, level = 0;
        while (l < r) {
            if (l & 1)
                left[nl++] = {level, l++};
            if (r & 1)
                right[nr++] = {level, --r};
            l >>= 1;
            r >>= 1;
            ++level;
        }
        while (nr > 0)
            left[nl++] = right[--nr];
        for (size_t n = 0; n < nl; ++n) {
            At at = left[n];
            if (!mayHold(m_levels[at.level][at.index]))
                continue;
            while (at.level > 0) {
                --at.level;
                at.index *= 2;
                if (!mayHold(m_levels[at.level][at.index]))
                    ++at.index;
            }
            for (size_t k = at.index * kBlock; k < (at.index + 1) * kBlock; ++k)
                if (holds(m_data[k]))
                    return k;
            return SIZE_MAX;  // not reached when mayHold is exact
        }
        i = end * kBlock;
    }
    for (; i <= b; ++i)
        if (holds(m_data[i]))
            return i;
    return SIZE_MAX;
}

// The samples [first, last] of a window cut where their pixel column changes.
struct CColumnSpan {
    int64_t first, last;
    int32_t x;
};

// How one probe's readings are placed: sample k holds data[k - shift] (no
// value outside the data) at column x of its span; a reading's row is its
// value on the axis of its kind.
struct CCurveReduction {
    const qrv::ReadingWord* data = nullptr;
    size_t words = 0;
    int64_t shift = 0;
    int32_t excludedKind = 0;
    const CGraphAxisMap* map = nullptr;
};

// Spans of equal column over [first, last]: `columnOf` must not decrease or
// must not increase with the sample (the time axis maps monotonically).
template <class ColumnOf>
void CutColumns(int64_t first, int64_t last, const ColumnOf& columnOf, std::vector<CColumnSpan>& spans)
{
    spans.clear();
    for (int64_t k = first; k <= last;) {
        const int32_t x = columnOf(k);
        int64_t lo = k, step = 1;
        while (lo + step <= last && columnOf(lo + step) == x) {
            lo += step;
            step *= 2;
        }
        int64_t hi = lo + step <= last ? lo + step : last + 1;
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (columnOf(mid) == x)
                lo = mid;
            else
                hi = mid;
        }
        spans.push_back({k, lo, x});
        k = lo + 1;
    }
}

// The value of a valid reading as the curves place it.
inline double CurveValue(qrv::ReadingWord w)
{
    return qrv::ReadingKind(w) == qrv::kReadingKindTemperature
               ? double(qrv::ReadingMagnitude(w)) / 1000.0 - 300.0
               : qrv::DecodeReadingValue(w);
}

// Reduces one probe over the spans into `out`. With a summary of the same
// readings, columns of many samples are reduced from it; the points are the
// same as reading every sample.
void ReduceCurve(const CCurveReduction& r, const std::vector<CColumnSpan>& spans, const CReadingSummary* summary,
                 CCurveRuns& out);

// Reduced curves of one zoom window, by (document, probe).
//
// A graph's own cache learns of changes to its document from the hints the
// graph gets. A cache that outlives those hints (one kept for the temporary
// graphs that draw pictures) checks the readings themselves instead: each
// curve and summary carries the stamp of the readings it was made from (of
// the block holding them, or a fingerprint of words kept elsewhere, with
// their count and the probe's shift), and is taken again only for the same
// stamp.
class CCurveColumnCache {
public:
    // Everything the pixels of a reduced curve depend on.
    struct Window {
        uint64_t generation = 0;
        qrv::Rect axes;
        float values[4 + 2 * 11] = {};  // x window, then top and bottom of every axis
        int32_t s0 = 0, s1 = 0;
        int32_t excludedKind = 0;
        bool operator==(const Window& o) const;
    };

    // Stamps of the readings for every curve and summary (see above).
    void SetContentChecked(bool checked) { m_checked = checked; }
    bool ContentChecked() const { return m_checked; }
    // The stamp of `words` readings of a probe drawn with `shift`; 0 when the
    // cache does not check content. `blockStamp` is the stamp of the block
    // the words are in (which changes with every change of them), or 0 for
    // words kept elsewhere: their fingerprint is taken then.
    uint64_t Stamp(const qrv::ReadingWord* data, size_t words, int64_t shift, uint64_t blockStamp) const;

    // How many windows' curves are kept (the most recently used; 1 unless
    // set): pictures of other sizes or kinds between two of the same size
    // then find theirs again.
    void SetWindowsKept(size_t windows) { m_windowsKept = windows < 1 ? 1 : windows; }
    // Makes `w` the window of Find and Store: its curves when kept, none
    // otherwise (dropping the least recently used window's beyond the number
    // kept).
    void Use(const Window& w);
    // The curve kept for (document, probe) in the window in use from
    // readings of `stamp`, null when none.
    const CCurveRuns* Find(const void* doc, int probe, uint64_t stamp = 0) const;
    CCurveRuns& Store(const void* doc, int probe, uint64_t stamp = 0);
    // Drops the reduced curves and the readings' summaries.
    void Invalidate();
    // The summary of a probe's readings, made when there is none for these
    // readings (their place, count and stamp) since the last Invalidate.
    const CReadingSummary& Summary(const void* doc, int probe, const qrv::ReadingWord* data, size_t words,
                                   uint64_t stamp = 0);
    // How often summaries were made (for tests of their life).
    uint64_t SummaryBuilds() const { return m_summaryBuilds; }
    size_t Size() const { return m_windows.empty() ? 0 : m_windows.front().curves.size(); }
    // How often curves were reduced afresh (for tests of the cache's life).
    uint64_t Builds() const { return m_builds; }

private:
    struct KeptCurve {
        CCurveRuns runs;
        uint64_t stamp = 0;
    };
    struct KeptSummary {
        CReadingSummary summary;
        uint64_t stamp = 0;
    };
    struct WindowCurves {
        Window window;
        std::map<std::pair<const void*, int>, KeptCurve> curves;
    };
    bool m_checked = false;
    size_t m_windowsKept = 1;
    // The window in use first, then the others kept, most recent first.
    std::vector<WindowCurves> m_windows;
    uint64_t m_builds = 0;
    std::map<std::pair<const void*, int>, KeptSummary> m_summaries;
    uint64_t m_summaryBuilds = 0;
};

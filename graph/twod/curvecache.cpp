/*
 * Reduces each probe's readings to a few points per pixel column and keeps the results, so that
 * repainting an unchanged window can skip the work. A caller names the window with Use, asks Find
 * with the readings' Stamp, and on a miss lets ReduceCurve fill the runs that Store hands out.
 * Find and Store work on the front window, so Use has to come first. Summaries are kept apart from
 * the windows: a new zoom drops no summary, while Invalidate clears both.
 */
#include "graph/twod/curvecache.h"

#include "data/contenthash.h"
#include "data/widepass.h"

#include <algorithm>
#include <cstring>

bool CCurveColumnCache::Window::operator==(const Window& o) const
{
    // The axis values are compared byte by byte, so 0.0 and -0.0 count as different; that costs at
    // most one needless reduction.
    return generation == o.generation && axes == o.axes && s0 == o.s0 && s1 == o.s1 &&
           excludedKind == o.excludedKind && std::memcmp(values, o.values, sizeof values) == 0;
}

void CCurveColumnCache::Use(const Window& w)
{
    // The window in use stands first and the others follow by last use. With A, B, C kept, using C
    // gives C, A, B.
    auto kept = std::find_if(m_windows.begin(), m_windows.end(), [&](const WindowCurves& c) { return c.window == w; });
    if (kept == m_windows.end()) {
        // The last window goes before the new one is inserted, which ends the life of the runs
        // Find or Store returned for it.
        if (m_windows.size() >= m_windowsKept)
            m_windows.pop_back();
        m_windows.insert(m_windows.begin(), WindowCurves{w, {}});
    } else {
        std::rotate(m_windows.begin(), kept, kept + 1);
    }
}

uint64_t CCurveColumnCache::Stamp(const qrv::ReadingWord* data, size_t words, int64_t shift,
                                  uint64_t blockStamp) const
{
    if (!m_checked)
        return 0;
    qrv::ContentHash hash;
    hash.AddNumber(uint64_t(shift));
    hash.AddNumber(data ? words : 0);
    hash.AddNumber(blockStamp);
    // A block stamp already covers the content, so the address is hashed instead of the words; it
    // tells apart probes that share one block. Words without a block stamp are hashed in full.
    if (data && blockStamp != 0)
        hash.AddNumber(uint64_t(reinterpret_cast<uintptr_t>(data)));
    else if (data)
        hash.Add(data, words * sizeof(qrv::ReadingWord));
    // 0 stands for "not checked": a stamp never is.
    return hash.Value() | 1;
}

const CCurveRuns* CCurveColumnCache::Find(const void* doc, int probe, uint64_t stamp) const
{
    if (m_windows.empty())
        return nullptr;
    const auto& curves = m_windows.front().curves;
    const auto it = curves.find({doc, probe});
    // A curve with another stamp counts as missing and stays until Store overwrites it. In a cache
    // that does not check content both stamps are 0, so what is kept matches until Invalidate.
    return it == curves.end() || it->second.stamp != stamp ? nullptr : &it->second.runs;
}

CCurveRuns& CCurveColumnCache::Store(const void* doc, int probe, uint64_t stamp)
{
    ++m_builds;
    // Storing without a preceding Use puts the curve under a default window.
    if (m_windows.empty())
        m_windows.push_back({});
    KeptCurve& kept = m_windows.front().curves[{doc, probe}];
    // The old points are dropped before the caller fills the runs. The reference stays valid while
    // other probes are stored, because map entries do not move.
    kept.runs.Clear();
    kept.stamp = stamp;
    return kept.runs;
}

void CCurveColumnCache::Invalidate()
{
    m_windows.clear();
    m_summaries.clear();
}

const CReadingSummary& CCurveColumnCache::Summary(const void* doc, int probe, const qrv::ReadingWord* data,
                                                  size_t words, uint64_t stamp)
{
    KeptSummary& kept = m_summaries[{doc, probe}];
    // With stamps of 0, readings changed in place at the same address and count go unnoticed here,
    // so Invalidate has to be called for them.
    if (kept.summary.Data() != data || kept.summary.Words() != words || kept.stamp != stamp) {
        kept.summary.Build(data, words);
        kept.stamp = stamp;
        ++m_summaryBuilds;
    }
    return kept.summary;
}

// ------------------------------------------------------------------ summaries

namespace {

// Adds the readings [from, to) to a node, word by word.
void addEachWord(CReadingSummary::Node& n, const qrv::ReadingWord* data, size_t from, size_t to)
{
    uint32_t lo = n.lo, hi = n.hi, kinds = n.kinds;
    for (size_t i = from; i < to; ++i) {
        const qrv::ReadingWord w = data[i];
        // An invalid word sets its bit but leaves the extremes alone, so lo and hi describe valid
        // readings.
        if (!qrv::IsValidReading(w)) {
            kinds |= CReadingSummary::kInvalid;
            continue;
        }
        const uint32_t kind = qrv::ReadingKind(w), m = qrv::ReadingMagnitude(w);
        kinds |= kind < 30 ? 1u << kind : CReadingSummary::kHighKinds;
        lo = m < lo ? m : lo;
        hi = m > hi ? m : hi;
    }
    n.lo = lo;
    n.hi = hi;
    n.kinds = kinds;
}

// Adds the readings [from, to) to a node. Sixteen words at a time first:
// when they share their top byte (one kind, all valid, or all error words,
// as a probe's readings mostly are), the extremes of the words are those of
// their magnitudes and no word needs a look of its own.
QRV_WIDE void addWords(CReadingSummary::Node& n, const qrv::ReadingWord* data, size_t from, size_t to)
{
    constexpr size_t kRun = 16;
    size_t i = from;
    for (; i + kRun <= to; i += kRun) {
        // Bits in which the words differ are those set in any but not in all. Words 0x01000005 and
        // 0x01000009 differ in the low byte alone, so they take the quick path.
        uint32_t low = 0xFFFFFFFFu, high = 0, any = 0, all = 0xFFFFFFFFu;
        for (size_t k = 0; k < kRun; ++k) {
            const uint32_t w = data[i + k];
            low = w < low ? w : low;
            high = w > high ? w : high;
            any |= w;
            all &= w;
        }
        const uint32_t top = any >> 24;
        if (((any ^ all) >> 24) != 0 || top == 0) {
            // Mixed kinds or errors, or kind 0 where a zero word means no value.
            addEachWord(n, data, i, i + kRun);
        } else if (qrv::IsErrorReading(any)) {
            n.kinds |= CReadingSummary::kInvalid;
        } else {
            const uint32_t kind = top & 0x7Fu;
            n.kinds |= kind < 30 ? 1u << kind : CReadingSummary::kHighKinds;
            n.lo = std::min(n.lo, qrv::ReadingMagnitude(low));
            n.hi = std::max(n.hi, qrv::ReadingMagnitude(high));
        }
    }
    // Fewer than sixteen words are left here and are looked at one by one.
    addEachWord(n, data, i, to);
}

}  // namespace

void CReadingSummary::Build(const qrv::ReadingWord* data, size_t words)
{
    m_data = data;
    m_words = data ? words : 0;
    m_levels.clear();
    // Just whole blocks get a node. Of 100 words the first 64 make one node; the other 36 are read
    // directly by Range and First.
    const size_t blocks = m_words / kBlock;
    if (blocks == 0)
        return;
    std::vector<Node> base(blocks);
    for (size_t b = 0; b < blocks; ++b)
        addWords(base[b], data, b * kBlock, (b + 1) * kBlock);
    m_levels.push_back(std::move(base));
    // Each level halves the one below, rounding up: 5 blocks give levels of 5, 3, 2 and 1 nodes.
    // An odd last node is copied up alone.
    while (m_levels.back().size() > 1) {
        const std::vector<Node>& below = m_levels.back();
        std::vector<Node> above((below.size() + 1) / 2);
        for (size_t i = 0; i < above.size(); ++i) {
            above[i] = below[2 * i];
            if (2 * i + 1 < below.size())
                Add(above[i], below[2 * i + 1]);
        }
        // The new level is appended after the last use of the reference to the level below, since
        // appending may move the levels.
        m_levels.push_back(std::move(above));
    }
}


CReadingSummary::Node CReadingSummary::Range(size_t a, size_t b) const
{
    Node n;
    // The head runs up to the next block border. For readings 70 to 300 it covers 70 to 127, one
    // node of level 1 covers blocks 2 and 3, and the tail covers 256 to 300.
    const size_t headEnd = std::min(b + 1, (a + kBlock - 1) / kBlock * kBlock);
    addWords(n, m_data, a, headEnd);
    if (headEnd > b)
        return n;
    size_t l = headEnd / kBlock, r = (b + 1) / kBlock;
    const size_t tail = std::max(headEnd, r * kBlock);
    for (size_t level = 0; l < r && level < m_levels.size(); ++level) {
        // An odd left index is the second half of its pair, so its parent would reach too far
        // left; the node is taken here. The right end is exclusive and is treated likewise.
        if (l & 1)
            Add(n, m_levels[level][l++]);
        if (r & 1)
            Add(n, m_levels[level][--r]);
        l >>= 1;
        r >>= 1;
    }
    addWords(n, m_data, tail, b + 1);
    return n;
}

// ------------------------------------------------------------------ reduction

void ReduceCurve(const CCurveReduction& r, const std::vector<CColumnSpan>& spans, const CReadingSummary* summary,
                 CCurveRuns& out)
{
    const CGraphAxisMap& map = *r.map;
    const int64_t words = int64_t(r.data ? r.words : 0);
    const auto drawable = [&](qrv::ReadingWord w) {
        return qrv::IsValidReading(w) && int32_t(qrv::ReadingKind(w)) != r.excludedKind;
    };
    // Kinds a summary can tell apart from the excluded one.
    const uint32_t excluded = r.excludedKind >= 0 && r.excludedKind < 30 ? 1u << r.excludedKind : 0;
    // Kinds 30 to 127 share one bit, so an excluded kind among them cannot be recognised in a
    // summary and the samples are read instead.
    const bool summarised = summary && summary->Data() == r.data && int64_t(summary->Words()) == words &&
                            (excluded != 0 || r.excludedKind < 0 || r.excludedKind > 127);
    out.points.reserve(out.points.size() + 4 * spans.size());
    // The reducer writes its last column when it is destroyed, so the runs are complete once this
    // function returns.
    CColumnReducer reducer(out);
    for (const CColumnSpan& span : spans) {
        // With a shift of 10, samples 100 to 103 are words 90 to 93.
        const int64_t a = span.first - r.shift, b = span.last - r.shift;
        if (b < 0 || a >= words) {
            reducer.Break();
            continue;
        }
        // Columns of four samples or more: their extremes are found on the
        // magnitudes, and only those rows are mapped.
        if (summarised && a >= 0 && b < words && span.last - span.first >= 3) {
            const CReadingSummary::Node s = summary->Range(size_t(a), size_t(b));
            const uint32_t valid = s.kinds & ~CReadingSummary::kInvalid;
            if ((valid & ~excluded) == 0) {
                // Nothing in the column is drawn: the run ends.
                reducer.Break();
                continue;
            }
            // A single set bit means one kind, except for the bit shared by the high kinds, which
            // may stand for several.
            const bool oneKind = (valid & (valid - 1)) == 0 && valid != CReadingSummary::kHighKinds;
            // An invalid or excluded reading has to break the run where it occurs, which the
            // summary cannot tell; such columns go to the loop over samples below.
            if (!(s.kinds & CReadingSummary::kInvalid) && oneKind && (valid & excluded) == 0) {
                uint32_t kind = 0;
                while (!(valid & (1u << kind)))
                    ++kind;
                const auto row = [&](uint32_t magnitude) {
                    return map.YToPixel(float(CurveValue((kind << 24) | magnitude)), int(kind));
                };
                const qrv::ReadingWord* data = r.data;
                const qrv::Point first{span.x, row(qrv::ReadingMagnitude(data[a]))};
                const qrv::Point last{span.x, row(qrv::ReadingMagnitude(data[b]))};
                const int32_t yLo = row(s.lo), yHi = row(s.hi);
                reducer.Add(first);
                if (yLo != yHi) {
                    // The extreme row that occurs first comes first. A block
                    // holds a reading on the row of the largest magnitude
                    // exactly when its own largest lies on that row (rows
                    // follow magnitudes monotonically); likewise for the
                    // smallest.
                    bool hiFirst = first.y == yHi;
                    // The order is known without a search when the first reading already lies on
                    // one of the extreme rows.
                    if (!hiFirst && first.y != yLo) {
                        const size_t at = summary->First(
                            size_t(a), size_t(b),
                            [&](const CReadingSummary::Node& n) { return row(n.hi) == yHi || row(n.lo) == yLo; },
                            [&](qrv::ReadingWord w) {
                                const int32_t y = row(qrv::ReadingMagnitude(w));
                                return y == yHi || y == yLo;
                            });
                        hiFirst = at != SIZE_MAX && row(qrv::ReadingMagnitude(data[at])) == yHi;
                    }
                    // These points go through the same reducer as single samples would, so it
                    // keeps the same first, extremes and last.
                    reducer.Add({span.x, hiFirst ? yHi : yLo});
                    reducer.Add({span.x, hiFirst ? yLo : yHi});
                }
                reducer.Add(last);
                continue;
            }
        }
        for (int64_t k = span.first; k <= span.last; ++k) {
            const int64_t at = k - r.shift;
            // Samples outside the data count as having no value and break the run.
            const qrv::ReadingWord word = at >= 0 && at < words ? r.data[at] : qrv::kReadingNoValue;
            if (!drawable(word)) {
                reducer.Break();
                continue;
            }
            reducer.Add({span.x, map.YToPixel(float(CurveValue(word)), int(qrv::ReadingKind(word)))});
        }
    }
}

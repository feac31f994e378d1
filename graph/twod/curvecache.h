// Long curves drawn through one pass over the samples in view: the points of
// each pixel column are reduced to the first, the lowest, the highest and the
// last (in the order they came). All segments inside one column are vertical,
// so the picture is that of joining every sample: the same span in every
// column, spikes included (up to the end pixels a rasteriser leaves out). Invalid
// readings break a curve into separate runs. The reduced curves are kept per
// zoom window, so repainting an unchanged window reads no samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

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

// Reduced curves of one zoom window, by (document, probe).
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

    // Drops everything kept when the window differs from the last one.
    void Use(const Window& w);
    // The curve kept for (document, probe), null when none.
    const CCurveRuns* Find(const void* doc, int probe) const;
    CCurveRuns& Store(const void* doc, int probe);
    void Invalidate();
    size_t Size() const { return m_curves.size(); }
    // How often curves were reduced afresh (for tests of the cache's life).
    uint64_t Builds() const { return m_builds; }

private:
    bool m_valid = false;
    Window m_window;
    std::map<std::pair<const void*, int>, CCurveRuns> m_curves;
    uint64_t m_builds = 0;
};

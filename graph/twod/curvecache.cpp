#include "graph/twod/curvecache.h"

#include <algorithm>
#include <cstring>

bool CCurveColumnCache::Window::operator==(const Window& o) const
{
    return generation == o.generation && axes == o.axes && s0 == o.s0 && s1 == o.s1 &&
           excludedKind == o.excludedKind && std::memcmp(values, o.values, sizeof values) == 0;
}

void CCurveColumnCache::Use(const Window& w)
{
    if (m_valid && m_window == w)
        return;
    m_curves.clear();
    m_window = w;
    m_valid = true;
}

const CCurveRuns* CCurveColumnCache::Find(const void* doc, int probe) const
{
    const auto it = m_curves.find({doc, probe});
    return it == m_curves.end() ? nullptr : &it->second;
}

CCurveRuns& CCurveColumnCache::Store(const void* doc, int probe)
{
    ++m_builds;
    CCurveRuns& runs = m_curves[{doc, probe}];
    runs.Clear();
    return runs;
}

void CCurveColumnCache::Invalidate()
{
    m_curves.clear();
    m_valid = false;
}

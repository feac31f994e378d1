#include "graph/records/plotarea.h"
#include "platform/base/numeric.h"

#include <cmath>

namespace {
bool axisOk(int axis) { return axis >= 0 && axis < CGraphAxisMap::kAxes; }
}  // namespace

CGraphAxisMap::CGraphAxisMap()
{
    for (double& s : m_yScale)
        s = 1.0;
}

int CGraphAxisMap::SetMapping(const qrv::Rect& rect, float xMin, float yMax, float xMax, float yMin, double lineSpeed,
                              int axis)
{
    (void)lineSpeed;  // distances go through the plot area's own line speed
    m_rect = rect;
    m_xMin = xMin;
    m_xMax = xMax;
    m_xScale = m_xMax != m_xMin ? double(rect.right - rect.left) / (m_xMax - m_xMin) : 1.0;
    if (axisOk(axis)) {
        m_yMax[axis] = yMax;
        m_yMin[axis] = yMin;
        m_yScale[axis] = m_yMax[axis] != m_yMin[axis] ? double(rect.bottom - rect.top) / (m_yMax[axis] - m_yMin[axis]) : 1.0;
    }
    return 1;
}


double CGraphAxisMap::PixelToX(int32_t column) const
{
    // An empty rectangle has no pixels to map back: the window's start.
    if (m_xScale == 0)
        return m_xMin;
    return double(column - m_rect.left) / m_xScale + m_xMin;
}

double CGraphAxisMap::PixelToY(int32_t row, int axis) const
{
    if (!axisOk(axis))
        return 0.0;
    if (m_yScale[axis] == 0)
        return m_yMax[axis];
    return m_yMax[axis] - double(row - m_rect.top) / m_yScale[axis];
}

double CGraphPlotArea::PixelToYValue(int32_t row, int axis) const { return m_map.PixelToY(row, axis); }
double CGraphPlotArea::PixelToXValue(int32_t column) const { return m_map.PixelToX(column); }
int32_t CGraphPlotArea::YValueToPixel(float value, int axis) const { return m_map.YToPixel(value, axis); }
int32_t CGraphPlotArea::XValueToPixel(float seconds) const { return m_map.XToPixel(seconds); }

int32_t CGraphPlotArea::DistanceToPixel(double distance) const
{
    // Without a line speed no distance maps to a time; the left edge stands in.
    if (m_lineSpeed <= 0)
        return m_map.GetRect().left;
    return m_map.XToPixel(float(distance * 3600.0 / m_lineSpeed));
}

double CGraphPlotArea::PixelToDistance(int32_t column) const
{
    if (m_lineSpeed <= 0)
        return 0.0;
    return m_map.PixelToX(column) * m_lineSpeed / 60.0 / 60.0;
}

void CGraphPlotArea::SetRange(float xStart, float top, float xEnd, float bottom, int axis)
{
    if (!validAxis(axis))
        return;
    m_xStart = xStart;
    m_xEnd = xEnd;
    m_top[axis] = top;
    m_bottom[axis] = bottom;
    if (m_mapped)
        SetRect(m_map.GetRect(), axis);
}

void CGraphPlotArea::SetYRange(float top, float bottom, int axis) { SetRange(m_xStart, top, m_xEnd, bottom, axis); }

void CGraphPlotArea::SetRect(const qrv::Rect& rect, int axis)
{
    if (!validAxis(axis))
        return;
    m_mapped = m_map.SetMapping(rect, m_xStart, m_top[axis], m_xEnd, m_bottom[axis], m_lineSpeed, axis);
    m_topPixel[axis] = YValueToPixel(m_top[axis], axis);
    m_bottomPixel[axis] = YValueToPixel(m_bottom[axis], axis);
    m_leftPixel = XValueToPixel(m_xStart);
    m_rightPixel = XValueToPixel(m_xEnd);
}

bool CGraphAxisMap::HasArea() const { return m_rect.right != m_rect.left && m_rect.bottom != m_rect.top; }

qrv::Rect CGraphPlotArea::GetPixelRect(int axis) const
{
    if (!validAxis(axis))
        return {};
    return {m_leftPixel, m_topPixel[axis], m_rightPixel, m_bottomPixel[axis]};
}

void CGraphPlotArea::GetValueRect(float& xStart, float& top, float& xEnd, float& bottom, int axis) const
{
    if (!validAxis(axis))
        return;
    xStart = float(PixelToXValue(m_leftPixel));
    top = float(PixelToYValue(m_topPixel[axis], axis));
    xEnd = float(PixelToXValue(m_rightPixel));
    bottom = float(PixelToYValue(m_bottomPixel[axis], axis));
}

bool CGraphPlotArea::PtInPlot(const qrv::Point& pt, int axis) const
{
    if (!validAxis(axis))
        return false;
    return m_leftPixel <= pt.x && pt.x <= m_rightPixel && m_topPixel[axis] <= pt.y && pt.y <= m_bottomPixel[axis];
}

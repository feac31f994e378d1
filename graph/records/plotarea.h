// The mapping between values and pixels that every 2-D graph draws through:
// one x axis in seconds and eleven value axes numbered by reading kind, all
// sharing one pixel rectangle. Distances along the conveyor follow from the
// line speed (distance per hour).
#pragma once

#include "platform/base/numeric.h"
#include "platform/base/types.h"

#include <cmath>

#include <cstdint>

class CGraphAxisMap {
public:
    static constexpr int kAxes = 11;

    CGraphAxisMap();
    virtual ~CGraphAxisMap() = default;

    int SetMapping(const qrv::Rect& rect, float xMin, float yMax, float xMax, float yMin, double lineSpeed, int axis);
    // Inline: curves map every sample in view through them.
    int32_t XToPixel(float x) const
    {
        return qrv::SaturatingInt32(m_rect.left + std::trunc((double(x) - m_xMin) * m_xScale + 0.5));
    }
    int32_t YToPixel(float y, int axis) const
    {
        if (axis < 0 || axis >= kAxes)
            return m_rect.bottom;
        return qrv::SaturatingInt32(m_rect.bottom - std::trunc((double(y) - m_yMin[axis]) * m_yScale[axis] + 0.5));
    }
    double PixelToX(int32_t column) const;
    double PixelToY(int32_t row, int axis) const;
    qrv::Rect GetRect() const { return m_rect; }
    // False for an empty rectangle: its pixels map to no time or value (the
    // mapping back then answers the window's start and top).
    bool HasArea() const;

private:
    qrv::Rect m_rect;
    double m_xMin = 0;
    double m_yMax[kAxes] = {};
    double m_yMin[kAxes] = {};
    double m_xMax = 0;
    double m_xScale = 1.0;
    double m_yScale[kAxes];
};

class CGraphPlotArea {
public:
    static constexpr int kAxes = CGraphAxisMap::kAxes;

    CGraphPlotArea() = default;
    virtual ~CGraphPlotArea() = default;

    virtual double PixelToYValue(int32_t row, int axis) const;
    virtual double PixelToXValue(int32_t column) const;
    virtual int32_t YValueToPixel(float value, int axis) const;
    virtual int32_t XValueToPixel(float seconds) const;
    virtual int32_t DistanceToPixel(double distance) const;
    virtual double PixelToDistance(int32_t column) const;

    void SetRange(float xStart, float top, float xEnd, float bottom, int axis);
    void SetYRange(float top, float bottom, int axis);
    void SetRect(const qrv::Rect& rect, int axis);
    qrv::Rect GetPixelRect(int axis) const;
    void GetValueRect(float& xStart, float& top, float& xEnd, float& bottom, int axis) const;
    bool PtInPlot(const qrv::Point& pt, int axis) const;
    void SetLineSpeed(double speed) { m_lineSpeed = speed; }
    double GetLineSpeed() const { return m_lineSpeed; }
    bool IsMapped() const { return m_mapped != 0; }
    // The value window as set (not read back from pixels).
    float GetXStart() const { return m_xStart; }
    float GetXEnd() const { return m_xEnd; }
    float GetTop(int axis) const { return validAxis(axis) ? m_top[axis] : 0.0f; }
    float GetBottom(int axis) const { return validAxis(axis) ? m_bottom[axis] : 0.0f; }
    bool HasArea() const { return m_mapped != 0 && m_map.HasArea(); }
    const CGraphAxisMap& AxisMap() const { return m_map; }

private:
    static bool validAxis(int axis) { return axis >= 0 && axis < kAxes; }

    float m_top[kAxes] = {};
    float m_bottom[kAxes] = {};
    float m_xStart = 0;
    float m_xEnd = 0;
    int32_t m_topPixel[kAxes] = {};
    int32_t m_bottomPixel[kAxes] = {};
    int32_t m_leftPixel = 0;
    int32_t m_rightPixel = 0;
    CGraphAxisMap m_map;
    double m_lineSpeed = 0;
    int32_t m_mapped = 0;
};

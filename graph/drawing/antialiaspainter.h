// Smooth one-pixel outlines drawn straight into a device context's pixels:
// each affected pixel is read back and the drawing colour blended into it.
// Coordinates are device pixels of the context; its clip region is honoured.
// On a context without pixels (printer, PDF, SVG, recording) the shapes are
// drawn as anti-aliased one-pixel vector outlines instead.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace qrv::gdi {
class DC;
}

class CAntiAliasPainter {
public:
    CAntiAliasPainter() = default;
    virtual ~CAntiAliasPainter() = default;

    void Line(qrv::gdi::DC& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, qrv::Colour colour);
    void Polyline(qrv::gdi::DC& dc, const qrv::Point* points, int32_t count, qrv::Colour colour);
    void Polygon(qrv::gdi::DC& dc, const qrv::Point* points, int32_t count, qrv::Colour colour);
    // Returns the row limit k of the second (vertical) pass.
    int32_t Ellipse(qrv::gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    qrv::Colour colour);
    // Angles in degrees, clockwise on the screen from the positive x axis.
    void Arc(qrv::gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, float start,
             float end, qrv::Colour colour);
    void Pie(qrv::gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, float start,
             float end, qrv::Colour colour);
    void Chord(qrv::gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, float start,
               float end, qrv::Colour colour);
    void RoundRect(qrv::gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t cornerWidth, int32_t cornerHeight, qrv::Colour colour);
    void PolyBezier(qrv::gdi::DC& dc, const qrv::Point* points, int32_t count, qrv::Colour colour);
};

double RadiansToDegrees(double radians);

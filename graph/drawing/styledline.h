// Dashed and dotted lines of any pen width whose rhythm runs on across the
// vertices of a polyline, the pattern table of the line styles, and a small
// cubic Bezier toolkit with which Bezier segments are dashed along their arc
// length.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace qrv::gdi {
class DC;
}

// A point with double coordinates; rounds back to integers by adding 0.5 and
// truncating toward zero.
struct CBezierPoint {
    double x = 0;
    double y = 0;

    CBezierPoint() = default;
    CBezierPoint(double px, double py) : x(px), y(py) {}
    explicit CBezierPoint(const qrv::Point& p) : x(p.x), y(p.y) {}

    qrv::Point ToPoint() const { return qrv::Point{int32_t(x + 0.5), int32_t(y + 0.5)}; }
    CBezierPoint operator+(const CBezierPoint& o) const { return {x + o.x, y + o.y}; }
    CBezierPoint operator*(double k) const { return {x * k, y * k}; }
    double Distance(const CBezierPoint& o) const;
};

// A cubic Bezier curve of four control points.
class CBezier {
public:
    CBezier() = default;
    CBezier(const CBezierPoint& a, const CBezierPoint& b, const CBezierPoint& c, const CBezierPoint& d)
        : p0(a), p1(b), p2(c), p3(d)
    {
    }
    CBezier(const qrv::Point& a, const qrv::Point& b, const qrv::Point& c, const qrv::Point& d)
        : p0(a), p1(b), p2(c), p3(d)
    {
    }

    // The control points rounded.
    void GetPoints(qrv::Point out[4]) const;
    // The two halves at t = 0.5.
    void SplitHalf(CBezier& first, CBezier& second) const;
    // Writes the piece from 0 to t to first; this curve becomes the piece from t to 1.
    void SplitAt(double t, CBezier& first);
    // Arc length, the control polygon refined until it is within tolerance of the chord.
    double Length(double tolerance = 0.5) const;
    // The parameter reached after walking length along the curve; length is
    // reduced by what was walked. A curve shorter than length gives 1 and
    // leaves the rest in length.
    double ParameterForLength(int32_t& length) const;
    double ParameterForLength(double& length) const;
    // The point of the curve at t.
    CBezierPoint PointAt(double t) const;

    CBezierPoint p0, p1, p2, p3;

private:
    double ControlLength() const { return p0.Distance(p1) + p1.Distance(p2) + p2.Distance(p3); }
    double Chord() const { return p0.Distance(p3); }
    double Walk(double requested, double& walked) const;
};

// Control points of a closed PolyBezier (13 points) approximating the ellipse
// in the rectangle.
void EllipseToBezier(const qrv::Rect& r, qrv::Point out[13]);

class CStyledLine {
public:
    CStyledLine(qrv::gdi::DC* dc, const int32_t* pattern, int32_t count);
    ~CStyledLine();
    CStyledLine(const CStyledLine&) = delete;
    CStyledLine& operator=(const CStyledLine&) = delete;

    void SetPattern(const int32_t* pattern, int32_t count);
    void Reset();
    void MoveTo(int32_t x, int32_t y);
    void MoveTo(const qrv::Point& p) { MoveTo(p.x, p.y); }
    void LineTo(int32_t x, int32_t y);
    void LineTo(const qrv::Point& p) { LineTo(p.x, p.y); }
    void PolyBezierTo(const qrv::Point pts[3]);

    // Fills out[8] with the dash pattern of a line style for unit length u;
    // returns the number of entries (0 for a solid line).
    static int32_t MakePattern(int32_t out[8], bool flag, int32_t unit, int32_t style);

    qrv::Point GetPosition() const { return m_Position; }
    int32_t GetPatternIndex() const { return m_PatternIndex; }
    int32_t GetRemaining() const { return m_Remaining; }

private:
    // Lines longer than this many steps are walked only where they can show.
    static constexpr int64_t kWalkAll = 4096;
    // Device pixels around the clip box that still count as visible (wide pens).
    static constexpr double kClipMargin = 256;
    // Moves the pattern on by `steps` pixels without drawing.
    void Advance(int64_t steps);
    // The steps of a line from the current position by (dx, dy) that lie in
    // the context's clip box (with a margin): [first, last) of 0..n.
    void VisibleSteps(int64_t dx, int64_t dy, int64_t n, int64_t& first, int64_t& last) const;

    qrv::gdi::DC* m_pDC;
    int32_t m_PatternIndex = 0;
    int32_t m_PatternCount = 0;
    int32_t m_Remaining = 0;
    std::vector<int32_t> m_Pattern;
    qrv::Point m_Position;
};

// A dashed path in the pattern of the style for the unit width from (x1, y1)
// to (x2, y2), stroked with a geometric pen of that width and colour, flat
// ends and mitred joins; the DC's pen is restored.
void StrokeStyledPath(qrv::gdi::DC& dc, int32_t width, int32_t style, qrv::Colour colour, int32_t x1, int32_t y1,
                      int32_t x2, int32_t y2);

// A sample of line style `style` of a style set as the graphs draw it, from
// (x1, y1) to (x2, y2): set 0 with the plain pen styles 0-4 (solid, dash, dot,
// dash-dot, dash-dot-dot; nothing above 4), sets 1 and 2 with the dash
// patterns of StrokeStyledPath. The pickers of line styles draw their items
// with it, so what they show is what the graph draws.
void DrawLineStyle(qrv::gdi::DC& dc, int32_t set, int32_t style, int32_t width, qrv::Colour colour, int32_t x1,
                   int32_t y1, int32_t x2, int32_t y2);

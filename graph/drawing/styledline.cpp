#include "graph/drawing/styledline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/dc.h"

namespace {

// Deeper than any real curve needs; stops runaway halving on odd input.
constexpr int kMaxDepth = 48;

double lengthOf(const CBezier& c, double tolerance, int depth)
{
    const double l = c.p0.Distance(c.p1) + c.p1.Distance(c.p2) + c.p2.Distance(c.p3);
    const double chord = c.p0.Distance(c.p3);
    if (l - chord > tolerance && depth < kMaxDepth) {
        CBezier a, b;
        c.SplitHalf(a, b);
        return lengthOf(a, tolerance, depth + 1) + lengthOf(b, tolerance, depth + 1);
    }
    return l;
}

// The walk behind ParameterForLength: accepts flat pieces while they fit in
// the target length and adds up the parameter they cover.
struct LengthWalk {
    double target;             // T; 0 once reached
    double tolerance = 0.5;
    double parameter = 0;      // P
    double walked = 0;         // A
    int depth = 0;             // d

    void Walk(const CBezier& c)
    {
        if (target == 0)
            return;
        const double l = c.p0.Distance(c.p1) + c.p1.Distance(c.p2) + c.p2.Distance(c.p3);
        const double chord = c.p0.Distance(c.p3);
        if (l - chord <= tolerance && walked + l <= target + tolerance) {
            walked += l;
            parameter += std::ldexp(1.0, -depth);
            if (std::fabs(walked - target) <= tolerance)
                target = 0;
            return;
        }
        if (depth >= kMaxDepth)
            return;
        CBezier a, b;
        c.SplitHalf(a, b);
        ++depth;
        Walk(a);
        if (target != 0)
            Walk(b);
        --depth;
    }
};

}  // namespace

double CBezierPoint::Distance(const CBezierPoint& o) const { return std::hypot(o.x - x, o.y - y); }

void CBezier::GetPoints(qrv::Point out[4]) const
{
    out[0] = p0.ToPoint();
    out[1] = p1.ToPoint();
    out[2] = p2.ToPoint();
    out[3] = p3.ToPoint();
}

void CBezier::SplitHalf(CBezier& first, CBezier& second) const
{
    const CBezierPoint m01 = (p0 + p1) * 0.5, m12 = (p1 + p2) * 0.5, m23 = (p2 + p3) * 0.5;
    const CBezierPoint m012 = (m01 + m12) * 0.5, m123 = (m12 + m23) * 0.5;
    const CBezierPoint m0123 = (m012 + m123) * 0.5;
    first = CBezier(p0, m01, m012, m0123);
    second = CBezier(m0123, m123, m23, p3);
}

void CBezier::SplitAt(double t, CBezier& first)
{
    const double s = 1 - t;
    const CBezierPoint bt = PointAt(t);
    first = CBezier(p0, p0 * s + p1 * t, p0 * (s * s) + p1 * (2 * s * t) + p2 * (t * t), bt);
    const CBezierPoint q1 = p1 * (s * s) + p2 * (2 * s * t) + p3 * (t * t);
    const CBezierPoint q2 = p2 * s + p3 * t;
    *this = CBezier(bt, q1, q2, p3);
}

CBezierPoint CBezier::PointAt(double t) const
{
    const double s = 1 - t;
    return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
}

double CBezier::Length(double tolerance) const { return lengthOf(*this, tolerance, 0); }

double CBezier::Walk(double requested, double& walked) const
{
    LengthWalk w{requested};
    if (w.target > 0)
        w.Walk(*this);
    walked = w.walked;
    return w.parameter;
}

double CBezier::ParameterForLength(int32_t& length) const
{
    // The walked length taken off is a whole number: the same in whole units.
    double left = length;
    const double p = ParameterForLength(left);
    length = int32_t(left);
    return p;
}

double CBezier::ParameterForLength(double& length) const
{
    double t = length;
    double k = 0;
    if (length < 3) {
        // What rounding the start point moved the curve's start by.
        k = p0.Distance(p3) - CBezierPoint(p0.ToPoint()).Distance(p3);
        t += k;
    }
    double walked = 0;
    const double p = Walk(t, walked);
    length -= double(int32_t(walked - k + 0.5));
    return p;
}

void EllipseToBezier(const qrv::Rect& r, qrv::Point out[13])
{
    const int32_t ox = int32_t((r.right - r.left) * 0.2761423749154);
    const int32_t oy = int32_t((r.bottom - r.top) * 0.2761423749154);
    const int32_t xm = (r.left + r.right) / 2, ym = (r.top + r.bottom) / 2;
    out[0] = {r.left, ym};
    out[1] = {r.left, ym - oy};
    out[2] = {xm - ox, r.top};
    out[3] = {xm, r.top};
    out[4] = {xm + ox, r.top};
    out[5] = {r.right, ym - oy};
    out[6] = {r.right, ym};
    out[7] = {r.right, ym + oy};
    out[8] = {xm + ox, r.bottom};
    out[9] = {xm, r.bottom};
    out[10] = {xm - ox, r.bottom};
    out[11] = {r.left, ym + oy};
    out[12] = {r.left, ym};
}

// ------------------------------------------------------------------ CStyledLine

CStyledLine::CStyledLine(qrv::gdi::DC* dc, const int32_t* pattern, int32_t count) : m_pDC(dc)
{
    SetPattern(pattern, count);
}

CStyledLine::~CStyledLine() = default;

void CStyledLine::SetPattern(const int32_t* pattern, int32_t count)
{
    m_Pattern.clear();
    m_PatternCount = (pattern && count > 0) ? count : 0;
    if (m_PatternCount)
        m_Pattern.assign(pattern, pattern + m_PatternCount);
    Reset();
}

void CStyledLine::Reset()
{
    m_PatternIndex = 0;
    m_Remaining = m_PatternCount ? m_Pattern[0] : 0;
}

void CStyledLine::MoveTo(int32_t x, int32_t y)
{
    Reset();
    m_Position = qrv::Point{x, y};
    if (m_pDC)
        m_pDC->MoveTo(x, y);
}

void CStyledLine::Advance(int64_t steps)
{
    // Element by element until the first full cycle, then whole cycles at once.
    int64_t cycle = 0;
    for (int32_t v : m_Pattern) {
        if (v <= 0) {
            cycle = 0;
            break;
        }
        cycle += v;
    }
    bool wrapped = false;
    while (steps > 0) {
        if (m_Remaining <= 0)
            return;  // an element that never runs out: its state lasts
        if (steps < m_Remaining) {
            m_Remaining -= int32_t(steps);
            return;
        }
        steps -= m_Remaining;
        m_PatternIndex = (m_PatternIndex + 1) % m_PatternCount;
        m_Remaining = m_Pattern[size_t(m_PatternIndex)];
        if (!wrapped && m_PatternIndex == 0 && cycle > 0) {
            steps %= cycle;
            wrapped = true;
        }
    }
}

void CStyledLine::LineTo(int32_t x, int32_t y)
{
    if (m_PatternCount == 0) {
        if (m_pDC)
            m_pDC->LineTo(x, y);
        m_Position = qrv::Point{x, y};
        return;
    }
    const int64_t dx = int64_t(x) - m_Position.x, dy = int64_t(y) - m_Position.y;
    const bool alongY = std::llabs(dx) < std::llabs(dy);
    const int64_t n = alongY ? std::llabs(dy) : std::llabs(dx);
    const int64_t m = alongY ? std::llabs(dx) : std::llabs(dy);
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    if (n == 0)
        return;  // nothing to walk; the pattern stays where it is

    // Only the steps that can show are walked pixel by pixel: a line that
    // runs far outside the clip box (a deep zoom) skips the rest
    // arithmetically, keeping the rhythm of the pattern.
    int64_t first = 0, last = n;
    if (n > kWalkAll)
        VisibleSteps(dx, dy, n, first, last);

    // The Bresenham state after i steps: the minor axis has moved
    // floor(i * m / n) times and the error term is n * (1 + that) - i * m.
    const auto stateAt = [&](int64_t i, qrv::Point& p, int64_t& err) {
        const int64_t c = i * m / n;
        const int64_t major = i, minor = c;
        p = m_Position;
        if (alongY) {
            p.y = int32_t(m_Position.y + sy * major);
            p.x = int32_t(m_Position.x + sx * minor);
        } else {
            p.x = int32_t(m_Position.x + sx * major);
            p.y = int32_t(m_Position.y + sy * minor);
        }
        err = n * (1 + c) - i * m;
    };

    qrv::Point cur = m_Position;
    int64_t e = n;
    if (first > 0) {
        Advance(first);
        stateAt(first, cur, e);
        if (m_pDC)
            m_pDC->MoveTo(cur);
    }
    for (int64_t step = first; step < last; ++step) {
        e -= m;
        if (e <= 0) {
            if (alongY)
                cur.x += sx;
            else
                cur.y += sy;
            e += n;
        }
        if (alongY)
            cur.y += sy;
        else
            cur.x += sx;
        if (--m_Remaining == 0) {
            m_PatternIndex = (m_PatternIndex + 1) % m_PatternCount;
            m_Remaining = m_Pattern[size_t(m_PatternIndex)];
            if (m_pDC) {
                if (m_PatternIndex & 1)
                    m_pDC->LineTo(cur);  // a dash has ended
                else
                    m_pDC->MoveTo(cur);  // a dash begins
            }
            if (step == n - 1) {
                m_Position = cur;
                return;
            }
        }
    }
    if (last < n) {
        // The dash in progress ends where the walk stopped; the rest of the
        // line lies outside the clip box.
        if (!(m_PatternIndex & 1) && m_pDC && last > first)
            m_pDC->LineTo(cur);
        Advance(n - last);
        if (m_pDC)
            m_pDC->MoveTo(x, y);
        m_Position = qrv::Point{x, y};
        return;
    }
    if (!(m_PatternIndex & 1) && m_pDC)
        m_pDC->LineTo(x, y);
    m_Position = qrv::Point{x, y};
}

void CStyledLine::VisibleSteps(int64_t dx, int64_t dy, int64_t n, int64_t& first, int64_t& last) const
{
    // Without a context nothing shows: every step is skipped.
    first = last = n;
    if (!m_pDC)
        return;
    const qrv::Rect box = m_pDC->GetClipBox();
    if (box.isEmpty()) {
        // A surface of unknown size without a clip: everything may show.
        if (!m_pDC->HasClip())
            first = 0;
        return;
    }
    // Liang-Barsky on the box widened by a margin for wide pens.
    const double margin = kClipMargin;
    const double x0 = m_Position.x, y0 = m_Position.y;
    const double p[4] = {-double(dx), double(dx), -double(dy), double(dy)};
    const double q[4] = {x0 - (box.left - margin), (box.right + margin) - x0, y0 - (box.top - margin),
                         (box.bottom + margin) - y0};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return;
    first = std::clamp<int64_t>(int64_t(std::floor(t0 * double(n))) - 2, 0, n);
    last = std::clamp<int64_t>(int64_t(std::ceil(t1 * double(n))) + 2, first, n);
}

void CStyledLine::PolyBezierTo(const qrv::Point pts[3])
{
    if (m_PatternCount == 0) {
        if (m_pDC)
            m_pDC->PolyBezierTo(pts, 3);
        m_Position = pts[2];
        return;
    }
    CBezier curve(m_Position, pts[0], pts[1], pts[2]);
    // Draws (inside a dash) or skips (inside a gap) whatever is left of the curve.
    const auto finish = [&] {
        qrv::Point q[4];
        curve.GetPoints(q);
        if (m_pDC) {
            if (m_PatternIndex & 1)
                m_pDC->MoveTo(q[3]);
            else
                m_pDC->PolyBezierTo(q + 1, 3);
        }
        m_Position = pts[2];
    };
    int32_t idle = 0;  // elements in a row that did not move along the curve
    for (;;) {
        if (m_Remaining < 0) {
            // A zero-length element that never runs out: its state lasts.
            finish();
            return;
        }
        int32_t length = m_Remaining;
        const double t = curve.ParameterForLength(length);
        CBezier first;
        curve.SplitAt(t, first);
        qrv::Point q[4];
        first.GetPoints(q);
        const bool empty = q[1] == q[0] && q[2] == q[0] && q[3] == q[0];
        m_Position = q[3];
        if (m_pDC && !empty) {
            if (m_PatternIndex & 1)
                m_pDC->MoveTo(q[3]);
            else
                m_pDC->PolyBezierTo(q + 1, 3);
        }
        m_Remaining = length;
        if (m_Remaining != 0)
            return;
        idle = t > 0 ? 0 : idle + 1;
        if (idle > m_PatternCount) {
            // Every element is empty: the walk would never move on.
            finish();
            return;
        }
        m_PatternIndex = (m_PatternIndex + 1) % m_PatternCount;
        m_Remaining = m_Pattern[size_t(m_PatternIndex)];
    }
}

int32_t CStyledLine::MakePattern(int32_t out[8], bool flag, int32_t unit, int32_t style)
{
    if (style <= 0)
        return 0;
    const int32_t d = flag ? 2 * unit : 3 * unit;
    const int32_t g = flag ? (style > 5 ? 4 * unit : 2 * unit) : (style > 5 ? 2 * unit : unit);
    const int32_t p = flag ? 1 : unit;
    const int kind = style > 5 ? (style >= 10 ? 5 : style - 5) : style;
    int32_t n = 0;
    switch (kind) {
    case 1:
        out[n++] = d;
        out[n++] = g;
        break;
    case 2:
        out[n++] = p;
        out[n++] = g;
        break;
    default: {
        // A dash followed by (kind - 2) dots, each element followed by a gap.
        out[n++] = d;
        out[n++] = g;
        for (int i = 0; i < kind - 2; ++i) {
            out[n++] = p;
            out[n++] = g;
        }
        break;
    }
    }
    return n;
}

void StrokeStyledPath(qrv::gdi::DC& dc, int32_t width, int32_t style, qrv::Colour colour, int32_t x1,
                      int32_t y1, int32_t x2, int32_t y2)
{
    int32_t pattern[8];
    const int32_t n = CStyledLine::MakePattern(pattern, false, width, style);
    dc.BeginPath();
    {
        CStyledLine line(&dc, pattern, n);
        line.MoveTo(x1, y1);
        line.LineTo(x2, y2);
    }
    dc.EndPath();
    const qrv::gdi::Pen old = dc.SelectPen(qrv::gdi::Pen::Geometric(
        qrv::gdi::PenStyle::Solid, width, colour, qrv::gdi::LineCap::Flat, qrv::gdi::LineJoin::Miter));
    dc.StrokePath();
    dc.SelectPen(old);
}

void DrawLineStyle(qrv::gdi::DC& dc, int32_t set, int32_t style, int32_t width, qrv::Colour colour, int32_t x1,
                   int32_t y1, int32_t x2, int32_t y2)
{
    style = std::max<int32_t>(style, 0);
    if (set != 0) {
        StrokeStyledPath(dc, width, style, colour, x1, y1, x2, y2);
        return;
    }
    if (style > 4)
        return;
    const qrv::gdi::Pen old = dc.SelectPen(qrv::gdi::Pen(qrv::gdi::PenStyle(style), width, colour));
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
    dc.SelectPen(old);
}

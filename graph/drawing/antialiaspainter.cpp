/*
 * Draws smooth one-pixel outlines in device coordinates by sharing the colour of a step along the
 * shape between two neighbouring pixels. A call first wraps the context in a Surface, which finds
 * out whether pixels can be reached and applies the clip region. If they can, lines, ellipses and
 * arcs are walked step by step and blended into what is already there, so the background must be
 * painted first. If they cannot, a VectorFallback sets up the context and the context draws the
 * shape itself. Pies, chords, rounded rectangles and Bezier curves are put together from Line, Arc
 * and Ellipse, and nothing is kept from one call to the next.
 */
#include "graph/drawing/antialiaspainter.h"

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/gdi/dc.h"

using qrv::Colour;
using qrv::Point;
namespace gdi = qrv::gdi;

namespace {

// Degrees to radians the way the painter has always converted them.
double toRadians(double degrees) { return degrees / 180.0 * 3.1415; }

// The pixels of a device context as the painter reaches them: straight into
// the memory of a 32-bit image, else through the target's pixel calls. The
// clip region of the context is checked here, pixel by pixel.
class Surface {
public:
    // Keeps a reference to the context's target, and possibly a raw pointer into its image, so a
    // Surface must stay a short-lived local of one drawing call. When the target has no pixels the
    // rest stays at its defaults, and callers must ask HasPixels before they draw.
    explicit Surface(gdi::DC& dc) : m_target(dc.Target())
    {
        m_hasPixels = m_target.HasPixels();
        if (!m_hasPixels)
            return;
        m_clip = dc.GetClipRegion();
        if (m_clip) {
            m_clipBox = m_clip->boundingRect();
            // A region of at most one rectangle equals its bounding box, so the cheap box test in
            // Visible settles it. Other shapes need the slower contains call for a pixel inside
            // the box.
            m_clipIsBox = m_clip->rectCount() <= 1;
        }
        if (QImage* img = m_target.PixelImage()) {
            const auto f = img->format();
            // Both formats store a pixel as one 32-bit value with red in bits 16 to 23, green in 8
            // to 15 and blue in 0 to 7, which is what Set and Blend write. Images of other formats
            // go through the target's pixel calls.
            if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32) {
                m_bits = img->bits();
                m_bpl = int(img->bytesPerLine());
                m_w = img->width();
                m_h = img->height();
                // The box is cut down to the image even without a clip region, because Set and
                // Blend write to raw memory and rely on Visible to keep them inside the buffer.
                if (m_clip)
                    m_clipBox = m_clipBox.intersected(QRect(0, 0, m_w, m_h));
                else
                    m_clipBox = QRect(0, 0, m_w, m_h);
            }
        }
    }

    bool HasPixels() const { return m_hasPixels; }
    // The box outside which nothing is drawn, when one is known.
    bool Bounds(QRect& box) const
    {
        // With neither image memory nor a clip region the box was never filled in. Returning false
        // makes wuLine walk the whole line instead of clipping it against an empty box.
        if (m_bits || m_clip) {
            box = m_clipBox;
            return true;
        }
        return false;
    }

    bool Visible(int x, int y) const
    {
        if (m_bits) {
            if (x < m_clipBox.left() || y < m_clipBox.top() || x > m_clipBox.right() || y > m_clipBox.bottom())
                return false;
            return !m_clip || m_clipIsBox || m_clip->contains(QPoint(x, y));
        }
        return !m_clip || m_clip->contains(QPoint(x, y));
    }

    void Set(int x, int y, Colour c)
    {
        if (!Visible(x, y))
            return;
        if (m_bits) {
            // The row offset is counted in bytes, since rows may be padded, and x in whole pixels.
            // The conversion of y to an unsigned type relies on Visible having turned away
            // negative rows.
            auto* px = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * size_t(m_bpl)) + x;
            *px = 0xFF000000u | (uint32_t(qrv::redOf(c)) << 16) | (uint32_t(qrv::greenOf(c)) << 8) |
                  uint32_t(qrv::blueOf(c));
        } else {
            m_target.SetPixel(QPoint(x, y), c);
        }
    }

    // The pixel keeps f of its old colour and takes 1 - f of the drawing
    // colour, each product truncated before they are added.
    void Blend(int x, int y, float f, Colour c)
    {
        if (!Visible(x, y))
            return;
        // The weight f belongs to the old colour, so a small f means a strongly drawn pixel. With
        // f = 0.25, an old channel of 100 and a drawing channel of 201, the result is 25 + 150 =
        // 175.
        const float g = 1.0f - f;
        if (m_bits) {
            auto* px = reinterpret_cast<uint32_t*>(m_bits + size_t(y) * size_t(m_bpl)) + x;
            const uint32_t old = *px;
            const int r = mix(int((old >> 16) & 0xFF), qrv::redOf(c), f, g);
            const int gr = mix(int((old >> 8) & 0xFF), qrv::greenOf(c), f, g);
            const int b = mix(int(old & 0xFF), qrv::blueOf(c), f, g);
            *px = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(gr) << 8) | uint32_t(b);
            return;
        }
        const Colour old = m_target.GetPixel(QPoint(x, y));
        // A pixel whose old colour cannot be read has nothing to be mixed with and is left alone.
        if (old == gdi::kInvalidColour)
            return;
        m_target.SetPixel(QPoint(x, y), qrv::rgb(mix(qrv::redOf(old), qrv::redOf(c), f, g),
                                                 mix(qrv::greenOf(old), qrv::greenOf(c), f, g),
                                                 mix(qrv::blueOf(old), qrv::blueOf(c), f, g)));
    }

private:
    static int mix(int old, int colour, float f, float g)
    {
        return std::clamp(int(float(old) * f) + int(float(colour) * g), 0, 255);
    }

    gdi::PaintTarget& m_target;
    bool m_hasPixels = false;
    std::optional<QRegion> m_clip;
    QRect m_clipBox;
    bool m_clipIsBox = true;
    uchar* m_bits = nullptr;
    int m_bpl = 0;
    int m_w = 0;
    int m_h = 0;
};

// Where the context has no pixels, the shapes go through its own drawing with
// a smooth one-pixel pen in device units; its state is restored afterwards.
class VectorFallback {
public:
    VectorFallback(gdi::DC& dc, Colour c) : m_dc(dc)
    {
        // The state is saved before anything is changed, so that the destructor can undo the
        // mapping, pen, brush and mode in one go. The object must live until the last drawing call
        // of the shape.
        m_saved = dc.SaveDC();
        dc.SetMapMode(gdi::MapMode::Text);
        dc.SetWindowOrg(0, 0);
        dc.SetViewportOrg(0, 0);
        // Width 0 asks for a pen one device pixel wide whatever the scale, and the null brush
        // keeps closed shapes from being filled.
        dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, c));
        dc.SelectBrush(gdi::Brush::Null());
        dc.SetROP2(gdi::Rop2::CopyPen);
        dc.SetSmoothing(true);
    }
    ~VectorFallback() { m_dc.RestoreDC(m_saved); }

private:
    gdi::DC& m_dc;
    int m_saved;
};

// The range [from, to] of the major coordinate (x when `alongX`) of a line
// from (x0, y0) to (x1, y1), x0 <= x1 along the major axis, whose pixels can
// fall into the box (widened by two pixels); false when none can.
bool visibleSpan(const QRect& box, double a0, double b0, double a1, double b1, bool alongX, int64_t& from,
                 int64_t& to)
{
    const double lo = (alongX ? box.left() : box.top()) - 2.0;
    const double hi = (alongX ? box.right() : box.bottom()) + 2.0;
    const double mlo = (alongX ? box.top() : box.left()) - 2.0;
    const double mhi = (alongX ? box.bottom() : box.right()) + 2.0;
    // Starts with the overlap of line and box along the major axis, then narrows it to where the
    // minor coordinate is inside too. For a box of 0 to 99 both ways and a line from (0, -100) to
    // (400, 100), the slope is 0.5 and row -2 is reached at x = 196. The span would start at 195
    // but end at 101, so nothing can show.
    double t0 = std::max(lo, a0), t1 = std::min(hi, a1);
    if (a1 > a0) {
        // Where the minor coordinate passes the box's other edges.
        const double slope = (b1 - b0) / (a1 - a0);
        if (slope != 0) {
            double u0 = a0 + (mlo - b0) / slope, u1 = a0 + (mhi - b0) / slope;
            if (u0 > u1)
                std::swap(u0, u1);
            // The extra step on either side covers rounding, and a few steps too many do no harm
            // because Visible still tests the pixels.
            t0 = std::max(t0, std::floor(u0) - 1);
            t1 = std::min(t1, std::ceil(u1) + 1);
        } else if (b0 < mlo || b0 > mhi) {
            return false;
        }
    }
    if (t0 > t1)
        return false;
    from = int64_t(std::floor(t0));
    to = int64_t(std::ceil(t1));
    return true;
}

// A line reaching beyond the box (by more than two pixels) walks only the
// steps [from, to] along its major axis that can show; the minor coordinate
// m at `from` moves with it. (a0, b0) to (a1, b1) are the ends as (major,
// minor), a0 <= a1. False when no step can show.
bool clipSteps(const QRect& box, int a0, int b0, int a1, int b1, bool alongX, float slope, int64_t& from,
               int64_t& to, float& m)
{
    const int lo = alongX ? box.left() : box.top(), hi = alongX ? box.right() : box.bottom();
    const int mlo = alongX ? box.top() : box.left(), mhi = alongX ? box.bottom() : box.right();
    // A line that stays near the box keeps its full range and its start value, so its weights are
    // the same as without clipping.
    if (a0 >= lo - 2 && a1 <= hi + 2 && std::min(b0, b1) >= mlo - 2 && std::max(b0, b1) <= mhi + 2)
        return true;
    int64_t a = 0, b = -1;
    if (!visibleSpan(box, a0, b0, a1, b1, alongX, a, b))
        return false;
    // Skipping steps means the minor coordinate must be worked out anew, in double precision
    // because the distance can be long. With a0 = -1000, b0 = 0, slope 0.05 and a first visible
    // step of -2, m becomes 0.05 * 998 = 49.9.
    if (a > from) {
        m = float(double(b0) + double(slope) * double(a - a0));
        from = a;
    }
    // The visible span may reach past the last inner step, so the smaller end counts; otherwise
    // the end pixel would be blended again.
    to = std::min(to, b);
    return true;
}

// Sets both ends in full colour and steps along the longer axis between them, splitting the colour
// between the two pixels around the exact position. From (0, 0) to (4, 1) the slope is 0.25, so at
// x = 1 row 0 takes 0.75 of the colour and row 1 takes 0.25. Exact diagonals go to the second
// branch, and two equal points give a single pixel.
void wuLine(Surface& s, int x0, int y0, int x1, int y1, Colour c)
{
    s.Set(x0, y0, c);
    s.Set(x1, y1, c);
    // Differences in 64 bits: far-off points (a deep zoom) must not overflow.
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    QRect box;
    const bool bounded = s.Bounds(box);
    if (std::llabs(dy) < std::llabs(dx)) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float slope = float(int64_t(y1) - y0) / float(int64_t(x1) - x0);
        // The ends are already set, so the walk covers just the steps between them. For
        // neighbouring points the range is empty.
        int64_t from = int64_t(x0) + 1, to = int64_t(x1) - 1;
        float y = float(y0) + slope;
        if (bounded && !clipSteps(box, x0, y0, x1, y1, true, slope, from, to, y))
            return;
        for (int64_t x = from; x <= to; ++x) {
            // floor equals truncation for the rows of the image; it keeps the
            // weights between 0 and 1 above the top edge as well.
            const int yi = int(std::floor(y));
            const float f = y - float(yi);
            s.Blend(int(x), yi, f, c);
            s.Blend(int(x), yi + 1, 1.0f - f, c);
            y += slope;
        }
    } else if (dy != 0) {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const float slope = float(int64_t(x1) - x0) / float(int64_t(y1) - y0);
        int64_t from = int64_t(y0) + 1, to = int64_t(y1) - 1;
        float x = float(x0) + slope;
        // Here y is the major axis, so the coordinates are handed over in swapped order and the
        // value moved along is x.
        if (bounded && !clipSteps(box, y0, x0, y1, x1, false, slope, from, to, x))
            return;
        for (int64_t y = from; y <= to; ++y) {
            const int xi = int(std::floor(x));
            const float f = x - float(xi);
            s.Blend(xi, int(y), f, c);
            s.Blend(xi + 1, int(y), 1.0f - f, c);
            x += slope;
        }
    }
}

// Whole-number centre and half-axes, the same whichever corners are given first. The halves are
// truncated: left 10 and right 21 give a = 5 and xm = 15, so the curve reaches from 10 to 20.
struct EllipseBox {
    int a, b, xm, ym;
    EllipseBox(int left, int top, int right, int bottom)
        : a(std::abs(right - left) / 2), b(std::abs(bottom - top) / 2), xm((left + right) / 2),
          ym((top + bottom) / 2)
    {
    }
    bool Degenerate() const { return a == 0 || b == 0; }
};

// An ellipse whose half-width or half-height is 0 is the line along its other
// axis (nothing when both are 0).
void degenerateEllipse(Surface& s, const EllipseBox& e, Colour c)
{
    if (e.a == 0 && e.b == 0)
        return;
    wuLine(s, e.xm - e.a, e.ym - e.b, e.xm + e.a, e.ym + e.b, c);
}

// Goes over the columns first, drawing the lower half and, mirrored through the centre, the upper
// half. Where the curve is steep, neighbouring columns lie several rows apart, so a second pass by
// rows closes the sides. The result is the number of rows above and below the centre which that
// pass covers.
int ellipse(Surface& s, int left, int top, int right, int bottom, Colour c)
{
    const EllipseBox e(left, top, right, bottom);
    if (e.Degenerate()) {
        degenerateEllipse(s, e, c);
        return 0;
    }
    const int a = e.a, b = e.b, xm = e.xm, ym = e.ym;
    const double h = std::sqrt(double(a) * a + double(b) * b);
    for (int i = -a; i <= a; ++i) {
        // The lower limit of 0 keeps a rounding error at the outermost columns from reaching the
        // square root. With a = b = 10 and i = 5, t is about 8.66, so row 8 takes 0.34 of the
        // colour and row 9 takes 0.66.
        const float t = float(b) * std::sqrt(std::max(0.0f, 1.0f - float(i) * float(i) / (float(a) * float(a))));
        const int v = int(t);
        const float f = t - float(v);
        s.Blend(xm + i, ym + v, f, c);
        s.Blend(xm + i, ym + v + 1, 1.0f - f, c);
        s.Blend(xm - i, ym - v, f, c);
        s.Blend(xm - i, ym - v - 1, 1.0f - f, c);
    }
    // This is b * b / h, the row where the outline runs at 45 degrees and rows become the better
    // steps. For a = 30 and b = 40, h is 50 and k is 32.
    const int k = int(double(b) / (h / double(b)));
    for (int j = -k; j <= k; ++j) {
        const float t = float(a) * std::sqrt(std::max(0.0f, 1.0f - float(j) * float(j) / (float(b) * float(b))));
        const int u = int(t);
        const float f = t - float(u);
        s.Blend(xm + u, ym + j, f, c);
        s.Blend(xm + u + 1, ym + j, 1.0f - f, c);
        s.Blend(xm - u, ym - j, f, c);
        s.Blend(xm - u - 1, ym - j, 1.0f - f, c);
    }
    return k;
}

// One piece of an arc that stays within one quadrant.
void arcPiece(Surface& s, const EllipseBox& e, double from, double to, Colour c)
{
    const double rs = toRadians(from), re = toRadians(to);
    const int a = e.a, b = e.b, xm = e.xm, ym = e.ym;
    if (e.Degenerate()) {
        if (a == 0 && b == 0)
            return;
        wuLine(s, xm + int(std::lround(a * std::cos(rs))), ym + int(std::lround(b * std::sin(rs))),
               xm + int(std::lround(a * std::cos(re))), ym + int(std::lround(b * std::sin(re))), c);
        return;
    }
    // The start is rounded and the end truncated, and the loops stop before the end. With a = 10
    // and a piece from 0 to 90 degrees the columns run from 10 down to 1, and column 0 is the
    // first of the next piece.
    const int xs = int(std::lround(a * std::cos(rs))), ys = int(std::lround(b * std::sin(rs)));
    const int xe = int(a * std::cos(re)), ye = int(b * std::sin(re));
    // Angles grow clockwise on the screen: the lower half (0 to 180) runs
    // leftwards, the upper half (180 to 360) rightwards.
    double mid = std::fmod((from + to) / 2, 360.0);
    if (mid < 0)
        mid += 360;
    // The middle of the piece decides the half, since its ends may lie exactly on the border
    // between two. A piece from 180 to 270 has its middle at 225 and is drawn above the centre.
    const bool rightwards = mid > 180;
    if (xs != xe) {
        const int step = xe > xs ? 1 : -1;
        int prev = std::abs(ys);
        for (int x = xs; x != xe; x += step) {
            const double t = b * std::sqrt(std::max(0.0, 1.0 - double(x) * x / (double(a) * a)));
            const int v = int(t);
            const float f = float(t - v);
            // A jump of two rows or more from one column to the next means the curve is steep
            // here. Such columns are left out and the row loop below draws that stretch.
            if (std::abs(v - prev) < 2) {
                if (rightwards) {
                    s.Blend(xm + x, ym - v, f, c);
                    s.Blend(xm + x, ym - v - 1, 1.0f - f, c);
                } else {
                    s.Blend(xm + x, ym + v, f, c);
                    s.Blend(xm + x, ym + v + 1, 1.0f - f, c);
                }
            }
            // Updated even when the column was left out, so that drawing resumes as soon as the
            // curve flattens.
            prev = v;
        }
    }
    if (ys != ye) {
        const int step = ye > ys ? 1 : -1;
        const bool growing = ye > ys;
        // The right-hand side where y grows (270 to 90 through 0), else the left.
        const bool right = growing;
        int prev = std::abs(xs);
        for (int y = ys; y != ye; y += step) {
            const double t = a * std::sqrt(std::max(0.0, 1.0 - double(y) * y / (double(b) * b)));
            const int u = int(t);
            const float f = float(t - u);
            // The same test with the axes exchanged: flat stretches are left to the column loop
            // above.
            if (std::abs(u - prev) < 2) {
                if (right) {
                    s.Blend(xm + u, ym + y, f, c);
                    s.Blend(xm + u + 1, ym + y, 1.0f - f, c);
                } else {
                    s.Blend(xm - u, ym + y, f, c);
                    s.Blend(xm - u - 1, ym + y, 1.0f - f, c);
                }
            }
            prev = u;
        }
    }
}

// The span from start clockwise to end, at most one full turn; false when empty.
bool normaliseSpan(double& start, double& end)
{
    // An end of minus infinity would keep the loop below running forever.
    if (!std::isfinite(start) || !std::isfinite(end))
        return false;
    // Brings the start into 0 to 360 and moves the end by the same amount, so -30 to 60 becomes
    // 330 to 420. An end still before the start gains full turns: 350 to 10 becomes 350 to 370.
    const double shift = std::floor(start / 360.0) * 360.0;
    start -= shift;
    end -= shift;
    while (end < start)
        end += 360;
    if (end - start > 360)
        end = start + 360;
    return end > start;
}

void arc(Surface& s, int left, int top, int right, int bottom, double start, double end, Colour c)
{
    if (!normaliseSpan(start, end))
        return;
    const EllipseBox e(left, top, right, bottom);
    double from = start;
    // The first cut is the next multiple of 90 after the start, even when the start is itself a
    // multiple, so no empty piece arises. 30 to 200 is split into 30 to 90, 90 to 180 and 180 to
    // 200, because arcPiece needs a fixed direction for x and y.
    double cut = std::floor(start / 90.0) * 90.0 + 90.0;
    while (from < end) {
        const double to = std::min(cut, end);
        arcPiece(s, e, from, to, c);
        from = to;
        cut += 90.0;
    }
}

// The ends of the radii of a pie or chord: the start point, and the end point
// moved one pixel outwards.
void radiusEnds(int left, int top, int right, int bottom, double start, double end, Point& p, Point& q)
{
    const double a = std::abs(right - left) / 2.0, b = std::abs(bottom - top) / 2.0;
    const int xm = (left + right) / 2, ym = (top + bottom) / 2;
    const double rs = toRadians(start), re = toRadians(end);
    p = Point{xm + int(a * std::cos(rs)), ym + int(b * std::sin(rs))};
    // Truncation pulls the end towards the centre, and the extra pixel pushes it out again along
    // one axis chosen by quadrant. With half-axes of 10, an end at 45 degrees gives (7, 7) and
    // becomes (8, 7), and one at 225 gives (-7, -7) and becomes (-8, -7).
    int w = int(a * std::cos(re)), z = int(b * std::sin(re));
    if (w < 0) {
        if (z <= 0)
            w -= 1;
        else
            z += 1;
    } else {
        if (z < 0)
            z -= 1;
        else
            w += 1;
    }
    q = Point{xm + w, ym + z};
}

qrv::Rect deviceBox(int left, int top, int right, int bottom)
{
    // Sorts the corners and adds one, because the right and bottom edges of a rectangle are
    // exclusive while the painter's corners belong to the shape. Corners (10, 0) and (0, 5) give
    // 0, 0, 11, 6.
    return qrv::Rect{std::min(left, right), std::min(top, bottom), std::max(left, right) + 1,
                     std::max(top, bottom) + 1};
}

// A point at angle degrees (clockwise on screen) far out on the ray from the
// centre, for the device context's own arcs.
Point rayPoint(int xm, int ym, double degrees)
{
    // The long radius keeps rounding to whole pixels from turning the ray noticeably: half a pixel
    // in 4096 is about 0.007 degrees.
    const double r = toRadians(degrees);
    return Point{xm + int(std::lround(4096 * std::cos(r))), ym + int(std::lround(4096 * std::sin(r)))};
}

}  // namespace

void CAntiAliasPainter::Line(gdi::DC& dc, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour)
{
    Surface s(dc);
    if (!s.HasPixels()) {
        VectorFallback v(dc, colour);
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
        return;
    }
    wuLine(s, x0, y0, x1, y1, colour);
}

void CAntiAliasPainter::Polyline(gdi::DC& dc, const Point* points, int32_t count, Colour colour)
{
    if (!points || count < 2)
        return;
    // One Surface serves all segments, so the clip region and image are looked up once rather than
    // per segment.
    Surface s(dc);
    if (!s.HasPixels()) {
        VectorFallback v(dc, colour);
        dc.Polyline(points, count);
        return;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        wuLine(s, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour);
}

void CAntiAliasPainter::Polygon(gdi::DC& dc, const Point* points, int32_t count, Colour colour)
{
    if (!points || count < 2)
        return;
    Surface s(dc);
    if (!s.HasPixels()) {
        VectorFallback v(dc, colour);
        dc.Polyline(points, count);
        dc.MoveTo(points[0]);
        dc.LineTo(points[count - 1]);
        return;
    }
    for (int32_t i = 0; i + 1 < count; ++i)
        wuLine(s, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, colour);
    wuLine(s, points[0].x, points[0].y, points[count - 1].x, points[count - 1].y, colour);
}

int32_t CAntiAliasPainter::Ellipse(gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   Colour colour)
{
    Surface s(dc);
    if (!s.HasPixels()) {
        const EllipseBox e(left, top, right, bottom);
        VectorFallback v(dc, colour);
        if (e.Degenerate()) {
            if (e.a || e.b) {
                dc.MoveTo(e.xm - e.a, e.ym - e.b);
                dc.LineTo(e.xm + e.a, e.ym + e.b);
            }
            return 0;
        }
        dc.Ellipse(deviceBox(left, top, right, bottom));
        // Computes the same row count as the pixel version, so the caller gets the same result on
        // either kind of device.
        const double h = std::sqrt(double(e.a) * e.a + double(e.b) * e.b);
        return int32_t(double(e.b) / (h / double(e.b)));
    }
    return ellipse(s, left, top, right, bottom, colour);
}

void CAntiAliasPainter::Arc(gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, float start,
                            float end, Colour colour)
{
    Surface s(dc);
    if (!s.HasPixels()) {
        double a0 = start, a1 = end;
        // Checked before the fallback is set up, so an empty arc leaves the context's state
        // untouched.
        if (!normaliseSpan(a0, a1))
            return;
        VectorFallback v(dc, colour);
        const EllipseBox e(left, top, right, bottom);
        // Clockwise from start to end on the screen is counter-clockwise from end to start.
        dc.Arc(deviceBox(left, top, right, bottom), rayPoint(e.xm, e.ym, a1), rayPoint(e.xm, e.ym, a0));
        return;
    }
    arc(s, left, top, right, bottom, start, end, colour);
}

void CAntiAliasPainter::Pie(gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom, float start,
                            float end, Colour colour)
{
    Arc(dc, left, top, right, bottom, start, end, colour);
    Point p, q;
    // Takes the angles as they were given. When start and end are equal Arc draws nothing, but
    // both radii are still drawn.
    radiusEnds(left, top, right, bottom, start, end, p, q);
    const int xm = (left + right) / 2, ym = (top + bottom) / 2;
    Line(dc, xm, ym, p.x, p.y, colour);
    Line(dc, xm, ym, q.x, q.y, colour);
}

void CAntiAliasPainter::Chord(gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              float start, float end, Colour colour)
{
    Arc(dc, left, top, right, bottom, start, end, colour);
    Point p, q;
    radiusEnds(left, top, right, bottom, start, end, p, q);
    Line(dc, p.x, p.y, q.x, q.y, colour);
}

void CAntiAliasPainter::RoundRect(gdi::DC& dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                  int32_t cornerWidth, int32_t cornerHeight, Colour colour)
{
    const int e = cornerWidth / 2, g = cornerHeight / 2;
    // Corners that would overlap leave no straight sides, so the shape becomes an ellipse filling
    // the box.
    if (std::abs(right - left) < 2 * e || std::abs(bottom - top) < 2 * g) {
        Ellipse(dc, left, top, right, bottom, colour);
        return;
    }
    // Goes clockwise from the top side, with the sides stopping where the corner arcs begin. The
    // offsets expect left <= right and top <= bottom. For a box of 100 by 60 at the origin with
    // corners of 20 by 20, the top side runs from 10 to 90 and the next arc lies in the box from
    // (80, 0) to (100, 20).
    Line(dc, left + e, top, right - e, top, colour);
    Arc(dc, right - 2 * e, top, right, top + 2 * g, 270, 360, colour);
    Line(dc, right, top + g, right, bottom - g, colour);
    Arc(dc, right - 2 * e, bottom - 2 * g, right, bottom, 0, 90, colour);
    Line(dc, right - e, bottom, left + e, bottom, colour);
    Arc(dc, left, bottom - 2 * g, left + 2 * e, bottom, 90, 180, colour);
    Line(dc, left, bottom - g, left, top + g, colour);
    Arc(dc, left, top, left + 2 * e, top + 2 * g, 180, 270, colour);
}

void CAntiAliasPainter::PolyBezier(gdi::DC& dc, const Point* points, int32_t count, Colour colour)
{
    if (!points || count < 4)
        return;
    // Consecutive curves share an end point, so 7 points make 2 curves. Points left over after the
    // last full curve are ignored.
    const int32_t n = (count - 1) / 3;
    for (int32_t i = 0; i < n; ++i) {
        const Point* p = points + 3 * i;
        if (p[1].y == p[2].y) {
            Line(dc, p[0].x, p[0].y, p[3].x, p[3].y, colour);
            continue;
        }
        const auto dist = [](const Point& a, const Point& b) {
            return std::hypot(double(b.x - a.x), double(b.y - a.y));
        };
        const double len = dist(p[0], p[1]) + dist(p[1], p[2]) + dist(p[2], p[3]);
        Point last = p[0];
        if (len > 0) {
            // The control polygon is at least as long as the curve, so steps of one over its
            // length advance by about a pixel or less on average.
            const double step = 1.0 / len;
            bool haveSlope = false;
            double slope = 0;
            for (double t = 0; t <= 1.0; t += step) {
                const double s = 1 - t;
                const double x = s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x;
                const double y = s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y;
                const Point q{int32_t(x), int32_t(y)};
                // Waits until the curve has moved in both directions. This merges runs within one
                // row or column and keeps the division below from having a zero divisor.
                if (q.x == last.x || q.y == last.y)
                    continue;
                const double sl = double(q.y - last.y) / double(q.x - last.x);
                // A point in the same direction is passed over without moving last, so the next
                // segment starts from the older point and covers the stretch in between.
                if (haveSlope && sl == slope)
                    continue;
                Line(dc, last.x, last.y, q.x, q.y, colour);
                last = q;
                slope = sl;
                haveSlope = true;
            }
        }
        // The loop can stop short of the end because of the points it passes over, so a closing
        // line covers the rest. It goes one pixel further along the longer axis: from (90, 40) to
        // an end of (93, 41) it is drawn to (94, 41).
        Point end = p[3];
        const int dx = end.x - last.x, dy = end.y - last.y;
        if (std::abs(dx) >= std::abs(dy))
            end.x += (dx > 0) - (dx < 0);
        else
            end.y += (dy > 0) - (dy < 0);
        Line(dc, last.x, last.y, end.x, end.y, colour);
    }
}

// Not the exact inverse of toRadians, which uses 3.1415: 180 degrees converted there and back here
// gives about 179.995, so results should not be compared for equality.
double RadiansToDegrees(double radians) { return radians * 180 / 3.141592; }

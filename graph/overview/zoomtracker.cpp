/*
 * Keeps a rectangle that the mouse can move or resize, and draws it with a hatched border and
 * eight handles. HitTest says which part a point grabs; Begin then fixes the starting point and
 * rectangle, Move derives each new rectangle from them, and End reports whether anything changed.
 * Owners can follow a drag live through m_target or read m_rect afterwards.
 */
#include "graph/overview/zoomtracker.h"

#include <algorithm>

#include "platform/gdi/dc.h"

namespace gdi = qrv::gdi;
using qrv::Point;
using qrv::Rect;

namespace {

// Left and top belong to the rectangle, right and bottom do not: a span from 10 to 20 holds 10 but
// not 20.
bool inside(const Rect& r, Point p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; }

Rect normalised(Rect r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// Standard sizing cursors of the system, by resource id.
enum : int { kCursorSizeNWSE = 32642, kCursorSizeNESW = 32643, kCursorSizeWE = 32644, kCursorSizeNS = 32645,
             kCursorSizeAll = 32646 };

}  // namespace

// Handles lie inside the rectangle, against its edges. Were the size 6, a rectangle from 10 to 50
// would have its middle handle at (60 - 6) / 2 = 27, reaching to 33.
Rect CZoomTracker::handleRect(int handle) const
{
    const Rect& r = m_rect;
    const int s = kHandleSize;
    const int cx = (r.left + r.right - s) / 2, cy = (r.top + r.bottom - s) / 2;
    switch (handle) {
    case HitTopLeft: return {r.left, r.top, r.left + s, r.top + s};
    case HitTopRight: return {r.right - s, r.top, r.right, r.top + s};
    case HitBottomRight: return {r.right - s, r.bottom - s, r.right, r.bottom};
    case HitBottomLeft: return {r.left, r.bottom - s, r.left + s, r.bottom};
    case HitTop: return {cx, r.top, cx + s, r.top + s};
    case HitRight: return {r.right - s, cy, r.right, cy + s};
    case HitBottom: return {cx, r.bottom - s, cx + s, r.bottom};
    case HitLeft: return {r.left, cy, r.left + s, cy + s};
    default: return {};
    }
}

bool CZoomTracker::OnBorder(Point pt) const
{
    const Rect outer{m_rect.left - kBorder, m_rect.top - kBorder, m_rect.right + kBorder, m_rect.bottom + kBorder};
    return inside(outer, pt) && !inside(m_rect, pt);
}

CZoomTracker::Hit CZoomTracker::HitTest(Point pt) const
{
    // Handles shrink away on a rectangle too small to hold them apart.
    if (m_rect.width() >= 3 * kHandleSize && m_rect.height() >= 3 * kHandleSize) {
        // Handles are tested before the interior, which contains them and would otherwise hide
        // them.
        for (int h = HitTopLeft; h <= HitLeft; ++h)
            if (inside(handleRect(h), pt))
                return Hit(h);
    }
    if (inside(m_rect, pt) || OnBorder(pt))
        return HitMiddle;
    return HitNothing;
}

int CZoomTracker::CursorOf(Hit hit)
{
    switch (hit) {
    case HitTopLeft:
    case HitBottomRight: return kCursorSizeNWSE;
    case HitTopRight:
    case HitBottomLeft: return kCursorSizeNESW;
    case HitTop:
    case HitBottom: return kCursorSizeNS;
    case HitLeft:
    case HitRight: return kCursorSizeWE;
    case HitMiddle: return kCursorSizeAll;
    // No hit gives 0, which the graph host takes as its default cursor.
    default: return 0;
    }
}

void CZoomTracker::Draw(gdi::DC& dc) const
{
    if (m_rect.isEmpty())
        return;
    const Rect& r = m_rect;
    const int b = kBorder;
    const gdi::Brush hatch = gdi::Brush::Hatched(gdi::HatchStyle::BDiagonal, qrv::rgb(0, 0, 0));
    const gdi::BkMode oldBk = dc.SetBkMode(gdi::BkMode::Transparent);
    // The top and bottom strips include the corners and the side strips fit between them, so no
    // part is hatched twice.
    dc.FillRect({r.left - b, r.top - b, r.right + b, r.top}, hatch);
    dc.FillRect({r.left - b, r.bottom, r.right + b, r.bottom + b}, hatch);
    dc.FillRect({r.left - b, r.top, r.left, r.bottom}, hatch);
    dc.FillRect({r.right, r.top, r.right + b, r.bottom}, hatch);
    dc.SetBkMode(oldBk);
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 1, qrv::rgb(0, 0, 0)));
    // The null brush leaves the graph inside the frame visible.
    const gdi::Brush oldBrush = dc.SelectBrush(gdi::Brush::Null());
    dc.Rectangle(r);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    // The same size limit as in HitTest, so a handle is drawn only when it can be grabbed.
    if (r.width() >= 3 * kHandleSize && r.height() >= 3 * kHandleSize)
        for (int h = HitTopLeft; h <= HitLeft; ++h)
            dc.FillSolidRect(handleRect(h), qrv::rgb(0, 0, 0));
}

void CZoomTracker::Begin(Hit hit, Point pt)
{
    m_hit = hit;
    m_start = pt;
    m_startRect = m_rect;
    m_changed = false;
}

void CZoomTracker::Move(Point pt)
{
    if (m_hit == HitNothing)
        return;
    // Measured from the start of the drag, not from the last move, so an edge dragged past its
    // opposite and back returns to its place.
    const int dx = pt.x - m_start.x, dy = pt.y - m_start.y;
    Rect r = m_startRect;
    switch (m_hit) {
    case HitMiddle: r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; break;
    case HitTopLeft: r.left += dx, r.top += dy; break;
    case HitTopRight: r.right += dx, r.top += dy; break;
    case HitBottomRight: r.right += dx, r.bottom += dy; break;
    case HitBottomLeft: r.left += dx, r.bottom += dy; break;
    case HitTop: r.top += dy; break;
    case HitRight: r.right += dx; break;
    case HitBottom: r.bottom += dy; break;
    case HitLeft: r.left += dx; break;
    default: break;
    }
    // An edge may cross its opposite: from 10 to 50, moving the right edge by -60 gives 10 to -10,
    // which becomes -10 to 10.
    r = normalised(r);
    if (r == m_rect)
        return;
    m_rect = r;
    m_changed = true;
    if (m_target)
        m_target(m_rect);
}

bool CZoomTracker::End()
{
    m_hit = HitNothing;
    // A drag that ends where it began counts as no change, even if the rectangle moved in between.
    return m_changed && !(m_rect == m_startRect);
}

// A rectangle the user moves by its hatched border and resizes by its eight
// handles, which sit inside the rectangle. It draws itself and follows the
// mouse between a press and a release; whoever owns it turns the rectangle
// into values.
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace qrv::gdi {
class DC;
}

class CZoomTracker {
public:
    // What a point hits: a handle (corners clockwise from the top left, then
    // the edges top, right, bottom, left), the middle (inside the rectangle
    // or on its hatched border), or nothing.
    enum Hit : int {
        HitNothing = -1,
        HitTopLeft = 0,
        HitTopRight,
        HitBottomRight,
        HitBottomLeft,
        HitTop,
        HitRight,
        HitBottom,
        HitLeft,
        HitMiddle,
    };
    static constexpr int kHandleSize = 6;
    static constexpr int kBorder = 4;

    qrv::Rect m_rect;
    // The owner's target while set: changes of the rectangle are reported to it.
    std::function<void(const qrv::Rect&)> m_target;

    Hit HitTest(qrv::Point pt) const;
    // True when the point lies on the hatched border (outside the rectangle).
    bool OnBorder(qrv::Point pt) const;
    // The mouse cursor (resource id) over a hit.
    static int CursorOf(Hit hit);
    void Draw(qrv::gdi::DC& dc) const;

    // Tracking: a press on a hit, the moves, the release. Edges may cross
    // (the rectangle is kept normalised). End answers whether it changed.
    void Begin(Hit hit, qrv::Point pt);
    void Move(qrv::Point pt);
    bool End();
    bool IsTracking() const { return m_hit != HitNothing; }

private:
    qrv::Rect handleRect(int handle) const;
    Hit m_hit = HitNothing;
    qrv::Point m_start;
    qrv::Rect m_startRect;
    bool m_changed = false;
};

// A double buffer over a device context: drawing goes into an off-screen
// image the size of the target's clip box, whose window origin sits at the
// box's corner, and is copied onto the target in one piece when the buffer
// is finished (or destroyed). Over a printer, a picture or an empty clip box
// the drawing goes straight into the target.
#pragma once

#include <QImage>

#include <memory>

#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

namespace qrv::gdi {

class BufferDC {
public:
    explicit BufferDC(DC& target);
    ~BufferDC();
    BufferDC(const BufferDC&) = delete;
    BufferDC& operator=(const BufferDC&) = delete;

    // The context to draw into.
    DC& dc() { return m_dc ? *m_dc : m_target; }
    bool IsBuffered() const { return m_dc != nullptr; }
    // Copies the buffer onto the target (once); later drawing is lost.
    void Finish();

private:
    DC& m_target;
    Rect m_box;
    QImage m_image;
    std::unique_ptr<PainterTarget> m_paint;
    std::unique_ptr<DC> m_dc;
    bool m_done = false;
};

}  // namespace qrv::gdi

// Flicker-free painting: a paint handler builds a CBufferDC on the painter it
// was given, draws into dc() as if it were that painter, and when the buffer
// goes out of scope the finished picture is copied onto the target in one
// step, over the target's clip box only. On a printer the drawing goes
// straight through.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <memory>

class CBufferDC {
public:
    explicit CBufferDC(QPainter& target);
    ~CBufferDC();
    CBufferDC(const CBufferDC&) = delete;
    CBufferDC& operator=(const CBufferDC&) = delete;

    // The painter to draw into, in the target's logical coordinates.
    QPainter& dc() { return m_pBuffer ? *m_pBuffer : m_target; }
    bool IsBuffered() const { return m_pBuffer != nullptr; }
    // The target's clip box when the buffer was made (logical coordinates).
    QRect ClipBox() const { return m_rect; }

private:
    QPainter& m_target;
    QRect m_rect;
    QImage m_bitmap;
    std::unique_ptr<QPainter> m_pBuffer;
};

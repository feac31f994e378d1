/*
 * Paints into an off-screen image the size of the target's clip box and draws that image onto the
 * target in the destructor. When no buffer is made, because of printing, an inactive painter, an
 * empty clip or a failed image, dc() hands out the target itself, so callers draw the same way in
 * both cases.
 */
#include "ui/common/bufferdc.h"

#include <QPaintDevice>
#include <QPaintEngine>

namespace {

bool IsPrinting(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    // A painter without a device counts as printing, which keeps ClipBoxOf() from using a null
    // device.
    return !device || device->devType() == QInternal::Printer || device->devType() == QInternal::Picture;
}

// The target's clip box in its logical coordinates; the whole device when it
// has no clip.
QRect ClipBoxOf(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const QRect whole = painter.transform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
    if (!painter.hasClipping())
        return whole;
    return painter.clipBoundingRect().toAlignedRect().intersected(whole);
}

}  // namespace

CBufferDC::CBufferDC(QPainter& target) : m_target(target)
{
    if (IsPrinting(target) || !target.isActive())
        return;
    m_rect = ClipBoxOf(target);
    if (m_rect.isEmpty())
        return;
    const qreal ratio = target.device()->devicePixelRatioF();
    m_bitmap = QImage((m_rect.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    if (m_bitmap.isNull())
        return;
    m_bitmap.setDevicePixelRatio(ratio);
    m_bitmap.fill(Qt::transparent);
    m_pBuffer = std::make_unique<QPainter>(&m_bitmap);
    // With a clip box starting at (40, 20), a point drawn at (40, 20) lands on the image's pixel
    // (0, 0).
    m_pBuffer->translate(-m_rect.topLeft());
    m_pBuffer->setFont(target.font());
    m_pBuffer->setPen(target.pen());
    m_pBuffer->setBrush(target.brush());
    m_pBuffer->setRenderHints(target.renderHints());
}

CBufferDC::~CBufferDC()
{
    if (!m_pBuffer)
        return;
    // Painting on the image must end before the image is drawn.
    m_pBuffer->end();
    m_pBuffer.reset();
    m_target.save();
    m_target.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_target.drawImage(m_rect.topLeft(), m_bitmap);
    m_target.restore();
}

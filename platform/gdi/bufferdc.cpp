#include "platform/gdi/bufferdc.h"

#include <algorithm>

namespace qrv::gdi {

BufferDC::BufferDC(DC& target) : m_target(target)
{
    if (target.IsPrinting() || target.IsMetafile())
        return;
    Rect box = target.GetClipBox();
    box = Rect{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
               std::max(box.top, box.bottom)};
    if (box.isEmpty())
        return;
    m_box = box;
    m_image = QImage(box.width(), box.height(), QImage::Format_RGB32);
    if (m_image.isNull())
        return;
    m_image.fill(Qt::white);
    m_paint = std::make_unique<PainterTarget>(&m_image);
    DeviceInfo info = target.Device();
    info.technology = Technology::RasterDisplay;
    info.rasterOps = true;
    info.printable = info.page = Size{box.width(), box.height()};
    info.printableOffset = Point{};
    m_dc = std::make_unique<DC>(*m_paint, info);
    m_dc->SetWindowOrg(box.left, box.top);
}

BufferDC::~BufferDC() { Finish(); }

void BufferDC::Finish()
{
    if (m_done || !m_dc)
        return;
    m_done = true;
    m_paint->End();
    m_target.DrawImage(m_box, m_image);
}

}  // namespace qrv::gdi

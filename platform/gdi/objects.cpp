#include "platform/gdi/objects.h"

#include <QPolygon>

namespace qrv::gdi {

Region Region::FromRect(const Rect& r)
{
    const int l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    return Region(QRegion(l, t, rr - l, b - t));
}

Region Region::FromEllipse(const Rect& r)
{
    const int l = std::min(r.left, r.right), rr = std::max(r.left, r.right);
    const int t = std::min(r.top, r.bottom), b = std::max(r.top, r.bottom);
    return Region(QRegion(l, t, rr - l, b - t, QRegion::Ellipse));
}

Region Region::FromPolygon(const Point* points, int count, FillMode mode)
{
    if (!points || count < 3)
        return Region();
    QPolygon poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly << QPoint(points[i].x, points[i].y);
    return Region(QRegion(poly, mode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill));
}

void Region::Combine(const Region& a, const Region& b, CombineMode op)
{
    switch (op) {
    case CombineMode::And: m_region = a.m_region.intersected(b.m_region); break;
    case CombineMode::Or: m_region = a.m_region.united(b.m_region); break;
    case CombineMode::Xor: m_region = a.m_region.xored(b.m_region); break;
    case CombineMode::Diff: m_region = a.m_region.subtracted(b.m_region); break;
    case CombineMode::Copy: m_region = a.m_region; break;
    }
}

Rect Region::Box() const
{
    if (m_region.isEmpty())
        return Rect{};
    return fromQRect(m_region.boundingRect());
}

}  // namespace qrv::gdi

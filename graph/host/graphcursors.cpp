#include "graph/host/graphcursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace qrv::graph {
namespace {

constexpr int kSize = 32;

// Black strokes with a white rim, readable on any background.
void stroke(QPainter& p, const QPainterPath& path)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
}

QPainterPath crossHair(QPoint c, int reach)
{
    QPainterPath path;
    path.moveTo(c.x() - reach, c.y());
    path.lineTo(c.x() + reach, c.y());
    path.moveTo(c.x(), c.y() - reach);
    path.lineTo(c.x(), c.y() + reach);
    return path;
}

QPainterPath arrows4(QPoint c, int reach)
{
    QPainterPath path = crossHair(c, reach);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const QPoint tip(c.x() + dx * reach, c.y() + dy * reach);
        path.moveTo(tip.x() - dx * 3 - dy * 3, tip.y() - dy * 3 - dx * 3);
        path.lineTo(tip);
        path.lineTo(tip.x() - dx * 3 + dy * 3, tip.y() - dy * 3 + dx * 3);
    }
    return path;
}

}  // namespace

CursorPicture GraphCursorPicture(int cursorId)
{
    CursorPicture out;
    out.image = QImage(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(Qt::transparent);
    QPainter p(&out.image);
    const QPoint c(15, 15);
    out.hotSpot = c;
    switch (cursorId) {
    case 177:  // inside the plot: a fine cross
        stroke(p, crossHair(c, 10));
        break;
    case 22902:  // over a marker symbol: cross with a small ring
    case 22903: {  // moving a marker: ring with four arrows
        QPainterPath ring;
        ring.addEllipse(QPointF(c), 4, 4);
        stroke(p, cursorId == 22902 ? crossHair(c, 10) : arrows4(c, 11));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 0, 0));
        p.drawPath(ring);
        break;
    }
    case 22904: {  // the time cursor: a vertical line with arrows left and right
        QPainterPath path;
        path.moveTo(c.x(), c.y() - 12);
        path.lineTo(c.x(), c.y() + 12);
        path.moveTo(c.x() - 10, c.y());
        path.lineTo(c.x() - 3, c.y());
        path.moveTo(c.x() - 7, c.y() - 3);
        path.lineTo(c.x() - 10, c.y());
        path.lineTo(c.x() - 7, c.y() + 3);
        path.moveTo(c.x() + 3, c.y());
        path.lineTo(c.x() + 10, c.y());
        path.moveTo(c.x() + 7, c.y() - 3);
        path.lineTo(c.x() + 10, c.y());
        path.lineTo(c.x() + 7, c.y() + 3);
        stroke(p, path);
        break;
    }
    case 22905:  // over a marker label: cross with a small text box
    case 22906: {  // moving a label: text box with four arrows
        stroke(p, cursorId == 22905 ? crossHair(c, 10) : arrows4(c, 11));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRect(c.x() + 3, c.y() - 9, 11, 7));
        p.drawLine(c.x() + 5, c.y() - 6, c.x() + 12, c.y() - 6);
        break;
    }
    default:
        p.end();
        return {};
    }
    return out;
}

}  // namespace qrv::graph

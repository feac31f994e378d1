#include "platform/gdi/dc.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qrv::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A region standing for "no clipping" when one has to be combined.
const QRegion& everything()
{
    static const QRegion r(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
    return r;
}

int unitsPerInch(MapMode m)
{
    switch (m) {
    case MapMode::LoMetric: return 254;
    case MapMode::HiMetric: return 2540;
    case MapMode::LoEnglish: return 100;
    case MapMode::HiEnglish: return 1000;
    case MapMode::Twips: return 1440;
    default: return 0;
    }
}

// Angle in degrees, counter-clockwise as seen on the device (y down), of the
// ray from the centre of box through p, turned into the parametric angle of
// the ellipse inscribed in box (what QPainterPath::arcTo expects).
double parametricAngle(const QRectF& box, QPointF p)
{
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    const double dx = p.x() - c.x(), dy = -(p.y() - c.y());
    if (dx == 0 && dy == 0)
        return 0;
    const double theta = std::atan2(dy, dx);
    const double phi = std::atan2(std::sin(theta) * rx, std::cos(theta) * ry);
    return phi * 180.0 / kPi;
}

QString stripPrefix(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

QString expandTabs(const QString& s)
{
    QString out;
    for (QChar ch : s) {
        if (ch == u'\t') {
            do
                out += u' ';
            while (out.size() % 8);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

DC::DC(PaintTarget& target, const DeviceInfo& device) : m_target(target), m_device(device)
{
    m_st.pen = Pen(PenStyle::Solid, 0, 0);
    m_st.brush = Brush(0xFFFFFF);
}

// ---------------------------------------------------------------- saved state

int DC::SaveDC()
{
    m_saved.push_back(Saved{m_map, m_st, m_font, m_textAlign, m_pos, m_clip});
    return int(m_saved.size());
}

bool DC::RestoreDC(int saved)
{
    const int n = int(m_saved.size());
    const int index = saved < 0 ? n + saved : saved - 1;
    if (index < 0 || index >= n)
        return false;
    const Saved s = m_saved[size_t(index)];
    m_saved.resize(size_t(index));
    m_map = s.map;
    m_st = s.st;
    m_font = s.font;
    m_textAlign = s.textAlign;
    m_pos = s.pos;
    m_devFont.reset();
    if (m_clip != s.clip) {
        m_clip = s.clip;
        ApplyClip();
    }
    return true;
}

// -------------------------------------------------------------------- mapping

MapMode DC::SetMapMode(MapMode mode)
{
    const MapMode old = m_map.mode;
    m_map.mode = mode;
    if (mode == MapMode::Text) {
        m_map.wex = m_map.wey = m_map.vex = m_map.vey = 1;
    } else if (const int upi = unitsPerInch(mode)) {
        m_map.wex = m_map.wey = upi;
        m_map.vex = m_device.dpiX;
        m_map.vey = -m_device.dpiY;
    }
    m_devFont.reset();
    return old;
}

Point DC::SetWindowOrg(int x, int y)
{
    const Point old = GetWindowOrg();
    m_map.wox = x;
    m_map.woy = y;
    return old;
}

Point DC::OffsetWindowOrg(int dx, int dy)
{
    const Point old = GetWindowOrg();
    m_map.wox += dx;
    m_map.woy += dy;
    return old;
}

Point DC::GetWindowOrg() const { return Point{int(m_map.wox), int(m_map.woy)}; }

Size DC::SetWindowExt(int cx, int cy)
{
    const Size old = GetWindowExt();
    if (cx == 0 || cy == 0)
        return old;
    if (m_map.mode == MapMode::Isotropic || m_map.mode == MapMode::Anisotropic) {
        m_map.wex = cx;
        m_map.wey = cy;
        m_devFont.reset();
    }
    return old;
}

Size DC::GetWindowExt() const { return Size{int(std::lround(m_map.wex)), int(std::lround(m_map.wey))}; }

Point DC::SetViewportOrg(int x, int y)
{
    const Point old = GetViewportOrg();
    m_map.vox = x;
    m_map.voy = y;
    return old;
}

Point DC::OffsetViewportOrg(int dx, int dy)
{
    const Point old = GetViewportOrg();
    m_map.vox += dx;
    m_map.voy += dy;
    return old;
}

Point DC::GetViewportOrg() const { return Point{int(m_map.vox), int(m_map.voy)}; }

Size DC::SetViewportExt(int cx, int cy)
{
    const Size old = GetViewportExt();
    if (cx == 0 || cy == 0)
        return old;
    if (m_map.mode == MapMode::Isotropic || m_map.mode == MapMode::Anisotropic) {
        m_map.vex = cx;
        m_map.vey = cy;
        m_devFont.reset();
    }
    return old;
}

Size DC::GetViewportExt() const { return Size{int(std::lround(m_map.vex)), int(std::lround(m_map.vey))}; }

double DC::ScaleX() const
{
    const double sx = m_map.vex / m_map.wex;
    if (m_map.mode != MapMode::Isotropic)
        return sx;
    const double sy = m_map.vey / m_map.wey;
    return std::copysign(std::min(std::fabs(sx), std::fabs(sy)), sx);
}

double DC::ScaleY() const
{
    const double sy = m_map.vey / m_map.wey;
    if (m_map.mode != MapMode::Isotropic)
        return sy;
    const double sx = m_map.vex / m_map.wex;
    return std::copysign(std::min(std::fabs(sx), std::fabs(sy)), sy);
}

QPointF DC::MapF(double x, double y) const
{
    return QPointF((x - m_map.wox) * ScaleX() + m_map.vox, (y - m_map.woy) * ScaleY() + m_map.voy);
}

QPoint DC::Map(int x, int y) const
{
    const QPointF p = MapF(x, y);
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

Point DC::LPtoDP(Point p) const
{
    const QPoint d = Map(p.x, p.y);
    return Point{d.x(), d.y()};
}

Rect DC::LPtoDP(Rect r) const
{
    const Point a = LPtoDP(Point{r.left, r.top}), b = LPtoDP(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Size DC::LPtoDP(Size s) const
{
    return Size{int(std::lround(std::fabs(s.cx * ScaleX()))), int(std::lround(std::fabs(s.cy * ScaleY())))};
}

Point DC::DPtoLP(Point p) const
{
    const double x = (p.x - m_map.vox) / ScaleX() + m_map.wox;
    const double y = (p.y - m_map.voy) / ScaleY() + m_map.woy;
    return Point{int(std::lround(x)), int(std::lround(y))};
}

Rect DC::DPtoLP(Rect r) const
{
    const Point a = DPtoLP(Point{r.left, r.top}), b = DPtoLP(Point{r.right, r.bottom});
    return Rect{a.x, a.y, b.x, b.y};
}

Size DC::DPtoLP(Size s) const
{
    return Size{int(std::lround(std::fabs(s.cx / ScaleX()))), int(std::lround(std::fabs(s.cy / ScaleY())))};
}

QRect DC::MapRect(const Rect& r) const
{
    const QPoint a = Map(r.left, r.top), b = Map(r.right, r.bottom);
    const int l = std::min(a.x(), b.x()), rr = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bb = std::max(a.y(), b.y());
    return QRect(l, t, rr - l, bb - t);
}

// ------------------------------------------------------ objects and attributes

Pen DC::SelectPen(const Pen& pen)
{
    Pen old = m_st.pen;
    m_st.pen = pen;
    if (m_st.pen.width < 0)
        m_st.pen.width = 0;
    return old;
}

Brush DC::SelectBrush(const Brush& brush)
{
    Brush old = m_st.brush;
    m_st.brush = brush;
    return old;
}

Font DC::SelectFont(const Font& font)
{
    Font old = m_font;
    m_font = font;
    m_devFont.reset();
    return old;
}

Font DC::PointFont(int tenthsOfPoint, const QString& face) const
{
    Font f;
    f.face = face;
    const double devHeight = double(tenthsOfPoint) * m_device.dpiY / 720.0;
    const double logical = devHeight / std::fabs(ScaleY());
    f.height = -std::max(1, int(std::lround(logical)));
    return f;
}

Colour DC::SetTextColor(Colour c) { return std::exchange(m_st.textColour, c); }
Colour DC::SetBkColor(Colour c) { return std::exchange(m_st.bkColour, c); }
BkMode DC::SetBkMode(BkMode m) { return std::exchange(m_st.bkMode, m); }
unsigned DC::SetTextAlign(unsigned flags) { return std::exchange(m_textAlign, flags); }
Rop2 DC::SetROP2(Rop2 rop) { return std::exchange(m_st.rop, rop); }
FillMode DC::SetPolyFillMode(FillMode m) { return std::exchange(m_st.fillMode, m); }
bool DC::SetSmoothing(bool on) { return std::exchange(m_st.smooth, on); }

double DC::DevicePenWidth() const
{
    const Pen& p = m_st.pen;
    if (!p.geometric)
        return 0;
    return std::max(1.0, p.width * std::fabs(ScaleX()));
}

void DC::Emit(Primitive&& p)
{
    m_st.penWidth = DevicePenWidth();
    m_target.Draw(p, m_st);
}

void DC::EmitWith(Primitive&& p, const Pen& pen, const Brush& brush, Rop2 rop)
{
    DrawState st = m_st;
    st.pen = pen;
    st.penWidth = 0;
    st.brush = brush;
    st.rop = rop;
    st.smooth = false;
    m_target.Draw(p, st);
}

// --------------------------------------------------------------- lines, curves

Point DC::MoveTo(int x, int y)
{
    const Point old = m_pos;
    m_pos = Point{x, y};
    if (m_pathOpen)
        m_path.moveTo(MapF(x, y));
    return old;
}

void DC::LineTo(int x, int y)
{
    const QPointF a = MapF(m_pos.x, m_pos.y), b = MapF(x, y);
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(a);
        m_path.lineTo(b);
    } else {
        Primitive p;
        p.op = "LineTo";
        p.points = {Map(m_pos), Map(x, y)};
        p.line = QLineF(QPointF(p.points[0]), QPointF(p.points[1]));
        Emit(std::move(p));
    }
    m_pos = Point{x, y};
}

void DC::Polyline(const Point* pts, int count)
{
    if (!pts || count < 2)
        return;
    if (m_pathOpen) {
        m_path.moveTo(MapF(pts[0].x, pts[0].y));
        for (int i = 1; i < count; ++i)
            m_path.lineTo(MapF(pts[i].x, pts[i].y));
        return;
    }
    Primitive p;
    p.op = "Polyline";
    p.points.reserve(size_t(count));
    // Map() with the scales taken once for the whole line.
    const double sx = ScaleX(), sy = ScaleY();
    for (int i = 0; i < count; ++i) {
        const QPointF f((double(pts[i].x) - m_map.wox) * sx + m_map.vox, (double(pts[i].y) - m_map.woy) * sy + m_map.voy);
        p.points.push_back(QPoint(int(std::lround(f.x())), int(std::lround(f.y()))));
    }
    p.path.reserve(count);
    p.path.moveTo(p.points[0]);
    for (int i = 1; i < count; ++i)
        p.path.lineTo(p.points[size_t(i)]);
    Emit(std::move(p));
}

void DC::PolylineTo(const Point* pts, int count)
{
    if (!pts || count < 1)
        return;
    if (m_pathOpen) {
        if (m_path.elementCount() == 0)
            m_path.moveTo(MapF(m_pos.x, m_pos.y));
        for (int i = 0; i < count; ++i)
            m_path.lineTo(MapF(pts[i].x, pts[i].y));
    } else {
        Primitive p;
        p.op = "PolylineTo";
        p.points.push_back(Map(m_pos));
        for (int i = 0; i < count; ++i)
            p.points.push_back(Map(pts[i]));
        p.path.moveTo(p.points[0]);
        for (size_t i = 1; i < p.points.size(); ++i)
            p.path.lineTo(p.points[i]);
        Emit(std::move(p));
    }
    m_pos = pts[count - 1];
}

void DC::PolyBezier(const Point* pts, int count)
{
    if (!pts || count < 4 || (count - 1) % 3 != 0)
        return;
    QPainterPath& target = m_path;
    QPainterPath local;
    QPainterPath& path = m_pathOpen ? target : local;
    path.moveTo(MapF(pts[0].x, pts[0].y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(MapF(pts[i].x, pts[i].y), MapF(pts[i + 1].x, pts[i + 1].y),
                     MapF(pts[i + 2].x, pts[i + 2].y));
    if (m_pathOpen)
        return;
    Primitive p;
    p.op = "PolyBezier";
    for (int i = 0; i < count; ++i)
        p.points.push_back(Map(pts[i]));
    p.path = std::move(local);
    Emit(std::move(p));
}

void DC::PolyBezierTo(const Point* pts, int count)
{
    if (!pts || count < 3 || count % 3 != 0)
        return;
    QPainterPath local;
    QPainterPath& path = m_pathOpen ? m_path : local;
    if (!m_pathOpen || path.elementCount() == 0)
        path.moveTo(MapF(m_pos.x, m_pos.y));
    for (int i = 0; i + 2 < count; i += 3)
        path.cubicTo(MapF(pts[i].x, pts[i].y), MapF(pts[i + 1].x, pts[i + 1].y),
                     MapF(pts[i + 2].x, pts[i + 2].y));
    if (!m_pathOpen) {
        Primitive p;
        p.op = "PolyBezierTo";
        p.points.push_back(Map(m_pos));
        for (int i = 0; i < count; ++i)
            p.points.push_back(Map(pts[i]));
        p.path = std::move(local);
        Emit(std::move(p));
    }
    m_pos = pts[count - 1];
}

void DC::AddArc(QPainterPath& path, const QRect& box, QPoint start, QPoint end, bool moveFirst) const
{
    const QRectF r(box.left(), box.top(), std::max(0, box.width() - 1), std::max(0, box.height() - 1));
    // The direction is counter-clockwise on the device; a mapping that turns
    // one axis over turns the logical direction with it.
    const bool flipped = (ScaleX() < 0) != (ScaleY() < 0);
    double a0 = parametricAngle(r, start), a1 = parametricAngle(r, end);
    if (flipped)
        std::swap(a0, a1);
    double sweep = a1 - a0;
    while (sweep <= 0)
        sweep += 360;
    if (flipped) {
        a0 = a1;
        sweep = -sweep;
    }
    if (moveFirst)
        path.arcMoveTo(r, a0);
    path.arcTo(r, a0, sweep);
}

void DC::Arc(const Rect& r, Point start, Point end)
{
    QPainterPath path;
    AddArc(path, MapRect(r), Map(start), Map(end), true);
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "Arc";
    const QRect b = MapRect(r);
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height()), Map(start), Map(end)};
    p.path = std::move(path);
    Emit(std::move(p));
}

void DC::ArcTo(const Rect& r, Point start, Point end)
{
    QPainterPath local;
    QPainterPath& path = m_pathOpen ? m_path : local;
    if (!m_pathOpen || path.elementCount() == 0)
        path.moveTo(MapF(m_pos.x, m_pos.y));
    AddArc(path, MapRect(r), Map(start), Map(end), false);
    const QPointF endPt = path.currentPosition();
    m_pos = DPtoLP(Point{int(std::lround(endPt.x())), int(std::lround(endPt.y()))});
    if (m_pathOpen)
        return;
    Primitive p;
    p.op = "ArcTo";
    const QRect b = MapRect(r);
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height()), Map(start), Map(end)};
    p.path = std::move(local);
    Emit(std::move(p));
}

// ------------------------------------------------------------- closed shapes

namespace {

// The outline box of a shape: right and bottom edges excluded; a pen drawn
// inside the frame moves in by half its width.
QRectF outlineBox(const QRect& box, const DrawState& st, double penWidth)
{
    QRectF r(box.left(), box.top(), box.width() - 1, box.height() - 1);
    if (st.pen.style == PenStyle::InsideFrame && penWidth > 1) {
        const double h = penWidth / 2;
        r.adjust(h, h, -h, -h);
    }
    return r;
}

}  // namespace

void DC::Rectangle(const Rect& r)
{
    const QRect box = MapRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainterPath path;
    path.addRect(outlineBox(box, m_st, DevicePenWidth()));
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "Rectangle";
    p.points = {box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height())};
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

void DC::Ellipse(const Rect& r)
{
    const QRect box = MapRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainterPath path;
    path.addEllipse(outlineBox(box, m_st, DevicePenWidth()));
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "Ellipse";
    p.points = {box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height())};
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

void DC::RoundRect(const Rect& r, int cornerWidth, int cornerHeight)
{
    const QRect box = MapRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const double cw = std::fabs(cornerWidth * ScaleX()), ch = std::fabs(cornerHeight * ScaleY());
    QPainterPath path;
    path.addRoundedRect(outlineBox(box, m_st, DevicePenWidth()), cw / 2, ch / 2);
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "RoundRect";
    p.points = {box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height()),
                QPoint(int(std::lround(cw)), int(std::lround(ch)))};
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

void DC::Pie(const Rect& r, Point start, Point end)
{
    const QRect box = MapRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainterPath path;
    const QRectF o = outlineBox(box, m_st, DevicePenWidth());
    path.moveTo(o.center());
    AddArc(path, box, Map(start), Map(end), false);
    path.closeSubpath();
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "Pie";
    p.points = {box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height()), Map(start), Map(end)};
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

void DC::Chord(const Rect& r, Point start, Point end)
{
    const QRect box = MapRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QPainterPath path;
    AddArc(path, box, Map(start), Map(end), true);
    path.closeSubpath();
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = "Chord";
    p.points = {box.topLeft(), QPoint(box.left() + box.width(), box.top() + box.height()), Map(start), Map(end)};
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

void DC::Polygon(const Point* pts, int count)
{
    if (!pts || count < 2)
        return;
    PolyPolygon(pts, &count, 1);
}

void DC::PolyPolygon(const Point* pts, const int* counts, int polygons)
{
    if (!pts || !counts || polygons <= 0)
        return;
    QPainterPath path;
    path.setFillRule(m_st.fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    std::vector<QPoint> all;
    int k = 0;
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 2) {
            k += std::max(0, counts[i]);
            continue;
        }
        const QPoint first = Map(pts[k]);
        path.moveTo(first);
        all.push_back(first);
        for (int j = 1; j < counts[i]; ++j) {
            const QPoint q = Map(pts[k + j]);
            path.lineTo(q);
            all.push_back(q);
        }
        path.closeSubpath();
        k += counts[i];
    }
    if (m_pathOpen) {
        m_path.addPath(path);
        return;
    }
    Primitive p;
    p.op = polygons == 1 ? "Polygon" : "PolyPolygon";
    p.points = std::move(all);
    p.path = std::move(path);
    p.fill = true;
    Emit(std::move(p));
}

// ---------------------------------------------------------------------- fills

void DC::FillDeviceRect(const QRect& r, const Brush& brush, const char* op)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    Primitive p;
    p.op = op;
    p.points = {r.topLeft(), QPoint(r.left() + r.width(), r.top() + r.height())};
    p.path.addRect(QRectF(r));
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), brush, Rop2::CopyPen);
}

void DC::FillRect(const Rect& r, const Brush& brush) { FillDeviceRect(MapRect(r), brush, "FillRect"); }

void DC::FillSolidRect(const Rect& r, Colour c) { FillDeviceRect(MapRect(r), Brush(c), "FillSolidRect"); }

void DC::FrameRect(const Rect& r, const Brush& brush)
{
    const QRect b = MapRect(r);
    if (b.width() <= 0 || b.height() <= 0)
        return;
    QRegion frame(b);
    frame -= QRegion(b.adjusted(1, 1, -1, -1));
    Primitive p;
    p.op = "FrameRect";
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRegion(frame);
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), brush, Rop2::CopyPen);
}

void DC::InvertRect(const Rect& r)
{
    const QRect b = MapRect(r);
    if (b.width() <= 0 || b.height() <= 0)
        return;
    Primitive p;
    p.op = "InvertRect";
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRect(QRectF(b));
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), Brush(0), Rop2::Not);
}

void DC::PatBlt(const Rect& r, PatOp op)
{
    const QRect b = MapRect(r);
    if (b.width() <= 0 || b.height() <= 0)
        return;
    Primitive p;
    p.op = "PatBlt";
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRect(QRectF(b));
    p.stroke = false;
    p.fill = true;
    switch (op) {
    case PatOp::PatCopy: EmitWith(std::move(p), Pen::Null(), m_st.brush, Rop2::CopyPen); break;
    case PatOp::PatInvert: EmitWith(std::move(p), Pen::Null(), m_st.brush, Rop2::XorPen); break;
    case PatOp::DstInvert: EmitWith(std::move(p), Pen::Null(), Brush(0), Rop2::Not); break;
    case PatOp::Blackness: EmitWith(std::move(p), Pen::Null(), Brush(0), Rop2::CopyPen); break;
    case PatOp::Whiteness: EmitWith(std::move(p), Pen::Null(), Brush(0xFFFFFF), Rop2::CopyPen); break;
    }
}

void DC::DrawFocusRect(const Rect& r)
{
    const QRect b = MapRect(r);
    if (b.width() <= 0 || b.height() <= 0)
        return;
    Primitive p;
    p.op = "DrawFocusRect";
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRect(QRectF(b.left(), b.top(), b.width() - 1, b.height() - 1));
    Pen dotted(PenStyle::User, 0, 0xFFFFFF);
    dotted.dashes = {1, 1};
    DrawState st = m_st;
    st.pen = dotted;
    st.penWidth = 0;
    st.brush = Brush::Null();
    st.rop = Rop2::XorPen;
    st.bkMode = BkMode::Transparent;
    st.smooth = false;
    m_target.Draw(p, st);
}

// -------------------------------------------------------------------- regions

QRegion DC::RegionToDevice(const Region& rgn) const
{
    QRegion out;
    for (const QRect& r : rgn.qregion())
        out += MapRect(Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    return out;
}

void DC::FillRgn(const Region& rgn, const Brush& brush)
{
    const QRegion d = RegionToDevice(rgn);
    if (d.isEmpty())
        return;
    Primitive p;
    p.op = "FillRgn";
    const QRect b = d.boundingRect();
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRegion(d);
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), brush, Rop2::CopyPen);
}

void DC::PaintRgn(const Region& rgn)
{
    const QRegion d = RegionToDevice(rgn);
    if (d.isEmpty())
        return;
    Primitive p;
    p.op = "PaintRgn";
    const QRect b = d.boundingRect();
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRegion(d);
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), m_st.brush, m_st.rop);
}

void DC::InvertRgn(const Region& rgn)
{
    const QRegion d = RegionToDevice(rgn);
    if (d.isEmpty())
        return;
    Primitive p;
    p.op = "InvertRgn";
    const QRect b = d.boundingRect();
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRegion(d);
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), Brush(0), Rop2::Not);
}

void DC::FrameRgn(const Region& rgn, const Brush& brush, int width, int height)
{
    const QRegion d = RegionToDevice(rgn);
    if (d.isEmpty())
        return;
    const int w = std::max(1, int(std::lround(std::fabs(width * ScaleX()))));
    const int h = std::max(1, int(std::lround(std::fabs(height * ScaleY()))));
    // The frame is what the region loses when it is eroded by w and h.
    QRegion inner = d;
    inner &= d.translated(w, 0);
    inner &= d.translated(-w, 0);
    inner &= d.translated(0, h);
    inner &= d.translated(0, -h);
    const QRegion frame = d.subtracted(inner);
    if (frame.isEmpty())
        return;
    Primitive p;
    p.op = "FrameRgn";
    const QRect b = d.boundingRect();
    p.points = {b.topLeft(), QPoint(b.left() + b.width(), b.top() + b.height())};
    p.path.addRegion(frame);
    p.stroke = false;
    p.fill = true;
    EmitWith(std::move(p), Pen::Null(), brush, Rop2::CopyPen);
}

// --------------------------------------------------------------------- pixels

Colour DC::SetPixel(int x, int y, Colour c)
{
    const QPoint d = Map(x, y);
    if (m_clip && !m_clip->contains(d))
        return kInvalidColour;
    return m_target.SetPixel(d, c) ? c : kInvalidColour;
}

Colour DC::GetPixel(int x, int y) const
{
    const QPoint d = Map(x, y);
    if (m_clip && !m_clip->contains(d))
        return kInvalidColour;
    return m_target.GetPixel(d);
}

void DC::DrawImage(const Rect& dst, const QImage& image, const Rect& src)
{
    if (image.isNull())
        return;
    const QRect s = src.isEmpty() ? image.rect() : toQRect(src);
    m_target.Image(MapRect(dst), image, s);
}

// ----------------------------------------------------------------------- text

QFont DC::DeviceFont() const
{
    if (m_devFont)
        return *m_devFont;
    QFont f(m_font.face);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setWeight(QFont::Weight(std::clamp(m_font.weight > 0 ? m_font.weight : 400, 1, 1000)));
    f.setItalic(m_font.italic);
    f.setUnderline(m_font.underline);
    f.setStrikeOut(m_font.strikeOut);
    const double sy = std::fabs(ScaleY());
    double em;
    if (m_font.height < 0) {
        em = -m_font.height * sy;
    } else if (m_font.height > 0) {
        // A cell height: find the em size whose ascent + descent is that tall.
        QFont probe = f;
        probe.setPixelSize(100);
        const QFontMetricsF fm(probe);
        const double cell = fm.ascent() + fm.descent();
        em = cell > 0 ? m_font.height * sy * 100.0 / cell : m_font.height * sy;
    } else {
        em = 12.0 * m_device.dpiY / 72.0;
    }
    f.setPixelSize(std::max(1, int(std::lround(em))));
    if (m_font.width > 0) {
        const QFontMetricsF fm(f);
        const double natural = fm.averageCharWidth();
        const double want = m_font.width * std::fabs(ScaleX());
        if (natural > 0)
            f.setStretch(std::clamp(int(std::lround(want * 100.0 / natural)), 1, 4000));
    }
    m_devFont = f;
    m_pAdvances = &m_advances[f.key()];
    return f;
}

QFontMetricsF DC::Metrics() const { return QFontMetricsF(DeviceFont()); }

double DC::TextAdvance(const QFontMetricsF& fm, const QString& text) const
{
    if (text.size() > 32)
        return fm.horizontalAdvance(text);
    DeviceFont();
    if (auto it = m_pAdvances->constFind(text); it != m_pAdvances->constEnd())
        return *it;
    if (m_nAdvances >= 1 << 16) {
        // Bounded: a long job of ever new texts starts the cache again.
        m_advances.clear();
        m_nAdvances = 0;
        m_pAdvances = &m_advances[m_devFont->key()];
    }
    const double w = fm.horizontalAdvance(text);
    m_pAdvances->insert(text, w);
    ++m_nAdvances;
    return w;
}

Size DC::GetTextExtent(const QString& text) const
{
    const QFontMetricsF fm = Metrics();
    const double w = TextAdvance(fm, text);
    const double h = std::ceil(fm.ascent()) + std::ceil(fm.descent());
    return Size{int(std::lround(w / std::fabs(ScaleX()))), int(std::lround(h / std::fabs(ScaleY())))};
}

TextMetrics DC::GetTextMetrics() const
{
    const QFontMetricsF fm = Metrics();
    const double sx = std::fabs(ScaleX()), sy = std::fabs(ScaleY());
    const double asc = std::ceil(fm.ascent()), desc = std::ceil(fm.descent());
    TextMetrics m;
    m.ascent = int(std::lround(asc / sy));
    m.descent = int(std::lround(desc / sy));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, int(std::lround((asc + desc - DeviceFont().pixelSize()) / sy)));
    m.externalLeading = std::max(0, int(std::lround(fm.leading() / sy)));
    m.aveCharWidth = int(std::lround(fm.averageCharWidth() / sx));
    m.maxCharWidth = int(std::lround(fm.maxWidth() / sx));
    return m;
}

void DC::TextOut(int x, int y, const QString& text)
{
    if (m_textAlign & TextAlign::UpdateCP) {
        x = m_pos.x;
        y = m_pos.y;
    }
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    const double asc = std::ceil(fm.ascent()), desc = std::ceil(fm.descent());
    const unsigned h = m_textAlign & 6u, v = m_textAlign & 24u;
    const double ox = h == TextAlign::Center ? -w / 2 : h == TextAlign::Right ? -w : 0;
    const double oy = v == TextAlign::Baseline ? 0 : v == TextAlign::Bottom ? -desc : asc;
    const double angle = m_font.escapement / 10.0;
    const double rad = angle * kPi / 180.0;
    const QPointF ref = MapF(x, y);
    TextRun t;
    t.op = "TextOut";
    t.reference = Map(x, y);
    t.origin = QPointF(ref.x() + ox * std::cos(rad) + oy * std::sin(rad),
                       ref.y() - ox * std::sin(rad) + oy * std::cos(rad));
    t.text = text;
    t.font = font;
    t.angle = angle;
    if (m_st.bkMode == BkMode::Opaque && angle == 0)
        t.opaqueRect = QRectF(t.origin.x(), t.origin.y() - asc, w, asc + desc).toAlignedRect();
    m_target.Text(t, m_st);
    if (m_textAlign & TextAlign::UpdateCP) {
        const double advance = (h == TextAlign::Right ? -w : h == TextAlign::Center ? 0 : w) / ScaleX();
        m_pos.x = x + int(std::lround(advance));
    }
}

void DC::ExtTextOut(int x, int y, const Rect* opaque, const Rect* clip, const QString& text)
{
    const QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    const double asc = std::ceil(fm.ascent()), desc = std::ceil(fm.descent());
    const unsigned h = m_textAlign & 6u, v = m_textAlign & 24u;
    const QPointF ref = MapF(x, y);
    TextRun t;
    t.op = "ExtTextOut";
    t.reference = Map(x, y);
    t.origin = QPointF(ref.x() + (h == TextAlign::Center ? -w / 2 : h == TextAlign::Right ? -w : 0),
                       ref.y() + (v == TextAlign::Baseline ? 0 : v == TextAlign::Bottom ? -desc : asc));
    t.text = text;
    t.font = font;
    t.angle = m_font.escapement / 10.0;
    if (opaque)
        t.opaqueRect = MapRect(*opaque);
    else if (m_st.bkMode == BkMode::Opaque && t.angle == 0)
        t.opaqueRect = QRectF(t.origin.x(), t.origin.y() - asc, w, asc + desc).toAlignedRect();
    if (clip)
        t.clipRect = MapRect(*clip);
    m_target.Text(t, m_st);
}

int DC::DrawText(const QString& input, Rect& r, unsigned format)
{
    QFont font = DeviceFont();
    const QFontMetricsF fm(font);
    const QRect box = MapRect(r);
    QString text = input;
    if (!(format & DT::NoPrefix))
        text = stripPrefix(text);
    text.remove(u'\r');
    QStringList lines;
    if (format & DT::SingleLine) {
        text.replace(u'\n', u' ');
        lines << text;
    } else {
        lines = text.split(u'\n');
    }
    if (format & DT::ExpandTabs)
        for (QString& l : lines)
            l = expandTabs(l);
    if ((format & DT::WordBreak) && !(format & DT::SingleLine)) {
        QStringList wrapped;
        for (const QString& l : lines) {
            const QStringList words = l.split(u' ');
            QString cur;
            for (const QString& word : words) {
                const QString trial = cur.isEmpty() ? word : cur + u' ' + word;
                if (!cur.isEmpty() && fm.horizontalAdvance(trial) > box.width()) {
                    wrapped << cur;
                    cur = word;
                } else {
                    cur = trial;
                }
            }
            wrapped << cur;
        }
        lines = wrapped;
    }
    if (format & DT::EndEllipsis)
        for (QString& l : lines)
            if (fm.horizontalAdvance(l) > box.width())
                l = fm.elidedText(l, Qt::ElideRight, box.width());
    const double asc = std::ceil(fm.ascent()), desc = std::ceil(fm.descent());
    const double lineH = asc + desc;
    const double totalH = lineH * lines.size();
    const int logicalH = int(std::lround(totalH / std::fabs(ScaleY())));
    if (format & DT::CalcRect) {
        double maxW = 0;
        for (const QString& l : lines)
            maxW = std::max(maxW, TextAdvance(fm, l));
        const int lw = int(std::ceil(maxW / std::fabs(ScaleX())));
        r.right = r.left + (r.right >= r.left ? lw : -lw);
        r.bottom = r.top + (ScaleY() > 0 ? logicalH : -logicalH);
        return logicalH;
    }
    double top = box.top();
    if (format & DT::SingleLine) {
        if (format & DT::VCenter)
            top = box.top() + (box.height() - lineH) / 2;
        else if (format & DT::Bottom)
            top = box.bottom() + 1 - lineH;
    }
    // Left-aligned text on a transparent background needs no measure.
    const bool measure = (format & (DT::Center | DT::Right)) || m_st.bkMode == BkMode::Opaque;
    for (const QString& l : lines) {
        const double w = measure ? TextAdvance(fm, l) : 0.0;
        double x = box.left();
        if (format & DT::Center)
            x = box.left() + (box.width() - w) / 2;
        else if (format & DT::Right)
            x = box.left() + box.width() - w;
        TextRun t;
        t.op = "DrawText";
        t.reference = QPoint(int(std::lround(x)), int(std::lround(top)));
        t.origin = QPointF(x, top + asc);
        t.text = l;
        t.font = font;
        if (m_st.bkMode == BkMode::Opaque)
            t.opaqueRect = QRectF(x, top, w, lineH).toAlignedRect();
        if (!(format & DT::NoClip))
            t.clipRect = box;
        if (!l.isEmpty())
            m_target.Text(t, m_st);
        top += lineH;
    }
    return logicalH;
}

// ------------------------------------------------------------------- clipping

void DC::ApplyClip() { m_target.SetClip(m_clip); }

void DC::SelectClipRgn(const Region* rgn, CombineMode mode)
{
    if (!rgn) {
        if (mode == CombineMode::Copy && m_clip) {
            m_clip.reset();
            ApplyClip();
        }
        return;
    }
    const QRegion& r = rgn->qregion();
    const QRegion cur = m_clip ? *m_clip : everything();
    switch (mode) {
    case CombineMode::Copy: m_clip = r; break;
    case CombineMode::And: m_clip = cur.intersected(r); break;
    case CombineMode::Or: m_clip = cur.united(r); break;
    case CombineMode::Xor: m_clip = cur.xored(r); break;
    case CombineMode::Diff: m_clip = cur.subtracted(r); break;
    }
    ApplyClip();
}

void DC::IntersectClipRect(const Rect& r)
{
    const Region d(QRegion(MapRect(r)));
    SelectClipRgn(&d, CombineMode::And);
}

void DC::ExcludeClipRect(const Rect& r)
{
    const Region d(QRegion(MapRect(r)));
    SelectClipRgn(&d, CombineMode::Diff);
}

void DC::OffsetClipRgn(int dx, int dy)
{
    if (!m_clip)
        return;
    m_clip->translate(int(std::lround(dx * ScaleX())), int(std::lround(dy * ScaleY())));
    ApplyClip();
}

Rect DC::GetClipBox() const
{
    QRect dev(0, 0, m_device.printable.cx, m_device.printable.cy);
    if (m_clip) {
        // Within the surface, when its size is known.
        const QRect box = m_clip->boundingRect();
        dev = dev.isEmpty() ? box : box.intersected(dev);
    }
    return DPtoLP(Rect{dev.left(), dev.top(), dev.left() + dev.width(), dev.top() + dev.height()});
}

bool DC::PtVisible(int x, int y) const
{
    const QPoint d = Map(x, y);
    return m_clip ? m_clip->contains(d) : true;
}

bool DC::RectVisible(const Rect& r) const
{
    const QRect d = MapRect(r);
    return m_clip ? m_clip->intersects(d) : !d.isEmpty();
}

// ---------------------------------------------------------------------- paths

void DC::BeginPath()
{
    m_path = QPainterPath();
    m_pathOpen = true;
    m_pathDone = false;
}

void DC::EndPath()
{
    if (!m_pathOpen)
        return;
    m_pathOpen = false;
    m_pathDone = true;
}

void DC::AbortPath()
{
    m_path = QPainterPath();
    m_pathOpen = false;
    m_pathDone = false;
}

void DC::CloseFigure()
{
    if (m_pathOpen)
        m_path.closeSubpath();
}

namespace {

std::vector<QPoint> pathPoints(const QPainterPath& path)
{
    std::vector<QPoint> pts;
    pts.reserve(size_t(path.elementCount()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        pts.emplace_back(int(std::lround(e.x)), int(std::lround(e.y)));
    }
    return pts;
}

}  // namespace

void DC::StrokePath()
{
    if (!m_pathDone)
        return;
    Primitive p;
    p.op = "StrokePath";
    p.points = pathPoints(m_path);
    p.path = std::move(m_path);
    p.stroke = true;
    p.fill = false;
    m_path = QPainterPath();
    m_pathDone = false;
    Emit(std::move(p));
}

void DC::FillPath()
{
    if (!m_pathDone)
        return;
    Primitive p;
    p.op = "FillPath";
    p.points = pathPoints(m_path);
    p.path = std::move(m_path);
    p.path.setFillRule(m_st.fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    p.stroke = false;
    p.fill = true;
    m_path = QPainterPath();
    m_pathDone = false;
    Emit(std::move(p));
}

void DC::StrokeAndFillPath()
{
    if (!m_pathDone)
        return;
    Primitive p;
    p.op = "StrokeAndFillPath";
    p.points = pathPoints(m_path);
    p.path = std::move(m_path);
    p.path.setFillRule(m_st.fillMode == FillMode::Winding ? Qt::WindingFill : Qt::OddEvenFill);
    p.stroke = true;
    p.fill = true;
    m_path = QPainterPath();
    m_pathDone = false;
    Emit(std::move(p));
}

Region DC::PathToRegion()
{
    if (!m_pathDone)
        return Region();
    const bool winding = m_st.fillMode == FillMode::Winding;
    QPainterPath path = m_path;
    path.setFillRule(winding ? Qt::WindingFill : Qt::OddEvenFill);
    QRegion out;
    if (winding) {
        for (const QPolygonF& sub : path.toSubpathPolygons())
            out += QRegion(sub.toPolygon(), Qt::WindingFill);
    } else {
        for (const QPolygonF& sub : path.toSubpathPolygons())
            out = out.xored(QRegion(sub.toPolygon(), Qt::OddEvenFill));
    }
    m_path = QPainterPath();
    m_pathDone = false;
    return Region(out);
}

bool DC::SelectClipPath(CombineMode mode)
{
    if (!m_pathDone)
        return false;
    const Region r = PathToRegion();
    SelectClipRgn(&r, mode);
    return true;
}

}  // namespace qrv::gdi

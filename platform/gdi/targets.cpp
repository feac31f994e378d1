#include "platform/gdi/targets.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextLayout>

#include <sstream>

namespace qrv::gdi {

namespace {

QColor qcolour(Colour c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

QPainter::CompositionMode compositionFor(Rop2 rop)
{
    switch (rop) {
    case Rop2::Black: return QPainter::RasterOp_ClearDestination;
    case Rop2::NotMergePen: return QPainter::RasterOp_NotSourceAndNotDestination;
    case Rop2::MaskNotPen: return QPainter::RasterOp_NotSourceAndDestination;
    case Rop2::NotCopyPen: return QPainter::RasterOp_NotSource;
    case Rop2::MaskPenNot: return QPainter::RasterOp_SourceAndNotDestination;
    case Rop2::Not: return QPainter::RasterOp_NotDestination;
    case Rop2::XorPen: return QPainter::RasterOp_SourceXorDestination;
    case Rop2::NotMaskPen: return QPainter::RasterOp_NotSourceOrNotDestination;
    case Rop2::MaskPen: return QPainter::RasterOp_SourceAndDestination;
    case Rop2::NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case Rop2::MergeNotPen: return QPainter::RasterOp_NotSourceOrDestination;
    case Rop2::MergePenNot: return QPainter::RasterOp_SourceOrNotDestination;
    case Rop2::MergePen: return QPainter::RasterOp_SourceOrDestination;
    case Rop2::White: return QPainter::RasterOp_SetDestination;
    case Rop2::Nop:
    case Rop2::CopyPen: break;
    }
    return QPainter::CompositionMode_SourceOver;
}

Qt::BrushStyle hatchPattern(HatchStyle h)
{
    switch (h) {
    case HatchStyle::Horizontal: return Qt::HorPattern;
    case HatchStyle::Vertical: return Qt::VerPattern;
    case HatchStyle::FDiagonal: return Qt::FDiagPattern;
    case HatchStyle::BDiagonal: return Qt::BDiagPattern;
    case HatchStyle::Cross: return Qt::CrossPattern;
    case HatchStyle::DiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::HorPattern;
}

// Dash patterns: cosmetic pens in pixels, geometric pens in units of the width.
QList<qreal> dashPattern(const Pen& pen)
{
    if (pen.style == PenStyle::User) {
        QList<qreal> d;
        for (int v : pen.dashes)
            d << qreal(v > 0 ? v : 1);
        if (d.size() % 2)
            d << d.back();
        if (!pen.geometric || pen.width <= 1)
            return d;
        for (auto& v : d)
            v /= pen.width;
        return d;
    }
    if (!pen.geometric) {
        switch (pen.style) {
        case PenStyle::Dash: return {18, 6};
        case PenStyle::Dot: return {3, 3};
        case PenStyle::DashDot: return {9, 6, 3, 6};
        case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
        default: return {};
        }
    }
    switch (pen.style) {
    case PenStyle::Dash: return {3, 1};
    case PenStyle::Dot: return {1, 1};
    case PenStyle::DashDot: return {3, 1, 1, 1};
    case PenStyle::DashDotDot: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

bool isPlainLine(const QPainterPath& path)
{
    return path.elementCount() == 2 && path.elementAt(0).isMoveTo() && path.elementAt(1).isLineTo();
}

}  // namespace

PainterTarget::PainterTarget(QPaintDevice* device, const QTransform& deviceToSurface)
    : m_toSurface(deviceToSurface), m_identity(deviceToSurface.isIdentity())
{
    if (device && device->devType() == QInternal::Image)
        m_image = static_cast<QImage*>(device);
    m_painter.begin(device);
    m_painter.setTransform(m_toSurface);
    // Mix modes need the raster engine (images, windows, pixmaps) on 32-bit pixels.
    if (m_painter.isActive() && m_painter.paintEngine()->type() == QPaintEngine::Raster) {
        m_rasterOps = true;
        if (m_image) {
            const auto f = m_image->format();
            m_rasterOps = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                          f == QImage::Format_ARGB32_Premultiplied;
        }
    }
}

PainterTarget::PainterTarget(QImage* image, const QTransform& deviceToSurface)
    : PainterTarget(static_cast<QPaintDevice*>(image), deviceToSurface)
{
}

PainterTarget::~PainterTarget() { End(); }

void PainterTarget::End()
{
    Flush();
    if (m_painter.isActive())
        m_painter.end();
}

void PainterTarget::Setup(const DrawState& st, bool withPen, bool withBrush)
{
    if (m_applied) {
        const Applied& a = *m_applied;
        if (a.withPen == withPen && a.withBrush == withBrush && a.rop == st.rop && a.bkMode == st.bkMode &&
            a.bkColour == st.bkColour && a.smooth == st.smooth && a.penWidth == st.penWidth &&
            a.pen == st.pen && a.brush == st.brush)
            return;
    }
    m_applied = Applied{st.pen, st.penWidth, st.brush, st.rop, st.bkMode, st.bkColour, st.smooth, withPen, withBrush};
    QPainter& p = m_painter;
    if (withPen && !st.pen.isNull()) {
        QPen qp(qcolour(st.pen.colour));
        const bool cosmetic = st.penWidth <= 0;
        if (cosmetic) {
            qp.setWidth(0);
            qp.setCapStyle(Qt::FlatCap);  // the end pixel is not drawn, as with classic cosmetic pens
            qp.setJoinStyle(Qt::MiterJoin);
        } else {
            qp.setWidthF(st.penWidth);
            qp.setCapStyle(st.pen.cap == LineCap::Flat     ? Qt::FlatCap
                           : st.pen.cap == LineCap::Square ? Qt::SquareCap
                                                           : Qt::RoundCap);
            qp.setJoinStyle(st.pen.join == LineJoin::Miter   ? Qt::MiterJoin
                            : st.pen.join == LineJoin::Bevel ? Qt::BevelJoin
                                                             : Qt::RoundJoin);
        }
        const QList<qreal> dashes = dashPattern(st.pen);
        if (!dashes.isEmpty())
            qp.setDashPattern(dashes);
        p.setPen(qp);
    } else {
        p.setPen(Qt::NoPen);
    }
    if (withBrush && !st.brush.isNull()) {
        switch (st.brush.style) {
        case BrushStyle::Solid: p.setBrush(qcolour(st.brush.colour)); break;
        case BrushStyle::Hatched:
            p.setBrush(QBrush(qcolour(st.brush.colour), hatchPattern(st.brush.hatch)));
            break;
        case BrushStyle::Pattern:
            p.setBrush(st.brush.pattern.isNull() ? QBrush(Qt::NoBrush) : QBrush(st.brush.pattern));
            break;
        case BrushStyle::Null: p.setBrush(Qt::NoBrush); break;
        }
    } else {
        p.setBrush(Qt::NoBrush);
    }
    p.setBackgroundMode(st.bkMode == BkMode::Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBackground(QBrush(qcolour(st.bkColour)));
    const bool rop = m_rasterOps && st.rop != Rop2::CopyPen;
    p.setCompositionMode(rop ? compositionFor(st.rop) : QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, st.smooth && !rop);
}

void PainterTarget::Draw(const Primitive& prim, const DrawState& st)
{
    Flush();
    if (!m_painter.isActive() || st.rop == Rop2::Nop)
        return;
    const bool stroke = prim.stroke && !st.pen.isNull();
    const bool fill = prim.fill && !st.brush.isNull();
    if (!stroke && !fill)
        return;
    Setup(st, stroke, fill);
    if (prim.line && !fill) {
        m_painter.drawLine(*prim.line);
    } else if (!fill && isPlainLine(prim.path)) {
        const auto a = prim.path.elementAt(0), b = prim.path.elementAt(1);
        m_painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
    } else {
        m_painter.drawPath(prim.path);
    }
}

bool PainterTarget::DrawCachedGlyphs(const TextRun& t)
{
    if (m_nGlyphRuns < 0)
        m_nGlyphRuns = m_painter.paintEngine() && m_painter.paintEngine()->type() == QPaintEngine::Pdf ? 1 : 0;
    if (m_nGlyphRuns == 0 || t.text.size() > 32)
        return false;
    if (!m_pRuns || t.font != m_runsFont) {
        m_runsFont = t.font;
        m_pRuns = &m_glyphRuns[t.font.key()];
    }
    auto it = m_pRuns->constFind(t.text);
    if (it == m_pRuns->constEnd()) {
        if (m_nCachedRuns >= 1 << 16) {
            m_glyphRuns.clear();
            m_nCachedRuns = 0;
            m_pRuns = &m_glyphRuns[t.font.key()];
        }
        // Shaped as drawText shapes it, the glyphs placed from the baseline.
        QTextLayout layout(t.text, t.font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(m_painter.layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
        if (!line.isValid())
            return false;
        QList<QGlyphRun> runs = layout.glyphRuns();
        const qreal baseline = line.y() + line.ascent();
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& at : positions)
                at.ry() -= baseline;
            run.setPositions(positions);
        }
        it = m_pRuns->insert(t.text, runs);
        ++m_nCachedRuns;
    }
    const QColor colour = m_painter.pen().color();
    for (const QGlyphRun& run : *it) {
        if (run.underline() || run.overline() || run.strikeOut()) {
            Flush();
            m_painter.drawGlyphRun(t.origin, run);
            continue;
        }
        if (!m_pending.indexes.isEmpty() && (m_pending.font != run.rawFont() || m_pending.colour != colour))
            Flush();
        if (m_pending.indexes.isEmpty()) {
            m_pending.font = run.rawFont();
            m_pending.colour = colour;
        }
        m_pending.indexes += run.glyphIndexes();
        for (const QPointF& at : run.positions())
            m_pending.positions.push_back(at + t.origin);
    }
    return true;
}

void PainterTarget::Flush()
{
    if (m_pending.indexes.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_pending.font);
    run.setGlyphIndexes(m_pending.indexes);
    run.setPositions(m_pending.positions);
    m_pending.indexes.clear();
    m_pending.positions.clear();
    if (!m_painter.isActive())
        return;
    const QPen pen = m_painter.pen();
    if (pen.color() != m_pending.colour)
        m_painter.setPen(m_pending.colour);
    m_painter.drawGlyphRun(QPointF(), run);
    if (pen.color() != m_pending.colour)
        m_painter.setPen(pen);
}

void PainterTarget::Text(const TextRun& t, const DrawState& st)
{
    if (!m_painter.isActive())
        return;
    QPainter& p = m_painter;
    if (t.angle != 0 || t.clipRect || t.opaqueRect)
        Flush();
    if (t.angle == 0 && !t.clipRect) {
        // Plain text changes only what differs, without a saved state per
        // text: a page of a long table stays one run of text in a PDF.
        bool changed = false;
        if (p.compositionMode() != QPainter::CompositionMode_SourceOver)
            p.setCompositionMode(QPainter::CompositionMode_SourceOver), changed = true;
        if (p.testRenderHint(QPainter::Antialiasing))
            p.setRenderHint(QPainter::Antialiasing, false), changed = true;
        if (p.backgroundMode() != Qt::TransparentMode)
            p.setBackgroundMode(Qt::TransparentMode), changed = true;
        if (t.opaqueRect)
            p.fillRect(*t.opaqueRect, qcolour(st.bkColour));
        if (p.font() != t.font)
            p.setFont(t.font);
        const QColor colour = qcolour(st.textColour);
        if (p.pen().style() != Qt::SolidLine || p.pen().color() != colour || p.pen().widthF() != 0)
            p.setPen(colour), changed = true;
        if (!DrawCachedGlyphs(t))
            p.drawText(t.origin, t.text);
        if (changed)
            ForgetState();
        return;
    }
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBackgroundMode(Qt::TransparentMode);
    if (t.clipRect)
        p.setClipRect(*t.clipRect, m_clip ? Qt::IntersectClip : Qt::ReplaceClip);
    if (t.opaqueRect)
        p.fillRect(*t.opaqueRect, qcolour(st.bkColour));
    p.setFont(t.font);
    p.setPen(qcolour(st.textColour));
    p.translate(t.origin);
    if (t.angle != 0)
        p.rotate(-t.angle);
    p.drawText(QPointF(0, 0), t.text);
    p.restore();
}

void PainterTarget::Image(const QRect& dst, const QImage& image, const QRect& src)
{
    Flush();
    if (!m_painter.isActive() || image.isNull())
        return;
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, dst.size() != src.size());
    m_painter.drawImage(QRectF(dst), image, QRectF(src));
    m_painter.restore();
}

void PainterTarget::SetClip(const std::optional<QRegion>& clip)
{
    Flush();
    m_clip = clip;
    if (!m_painter.isActive())
        return;
    if (clip)
        m_painter.setClipRegion(*clip);
    else
        m_painter.setClipping(false);
}

bool PainterTarget::PixelInClip(QPoint p) const { return !m_clip || m_clip->contains(p); }

Colour PainterTarget::GetPixel(QPoint p)
{
    if (!m_image)
        return kInvalidColour;
    if (!PixelInClip(p))
        return kInvalidColour;
    const QPoint s = m_identity ? p : m_toSurface.map(p);
    if (!m_image->rect().contains(s))
        return kInvalidColour;
    const QRgb v = m_image->pixel(s);
    return rgb(qRed(v), qGreen(v), qBlue(v));
}

bool PainterTarget::SetPixel(QPoint p, Colour c)
{
    if (!m_image || !PixelInClip(p))
        return false;
    const QPoint s = m_identity ? p : m_toSurface.map(p);
    if (!m_image->rect().contains(s))
        return false;
    m_image->setPixel(s, qRgb(redOf(c), greenOf(c), blueOf(c)));
    return true;
}

QImage* PainterTarget::PixelImage() { return m_identity ? m_image : nullptr; }

// ---------------------------------------------------------------------------

std::string RecordedCall::Brief() const
{
    std::ostringstream s;
    s << op;
    for (const QPoint& p : points)
        s << ' ' << p.x() << ',' << p.y();
    if (!text.isEmpty())
        s << " \"" << text.toStdString() << '"';
    return s.str();
}

void RecordingTarget::Draw(const Primitive& p, const DrawState& st)
{
    RecordedCall c;
    c.op = p.op;
    c.points = p.points;
    c.pen = st.pen;
    c.brush = st.brush;
    c.rop = st.rop;
    c.stroke = p.stroke;
    c.fill = p.fill;
    m_calls.push_back(std::move(c));
}

void RecordingTarget::Text(const TextRun& t, const DrawState& st)
{
    RecordedCall c;
    c.op = t.op;
    c.points = {t.reference};
    c.text = t.text;
    c.colour = st.textColour;
    c.rop = st.rop;
    m_calls.push_back(std::move(c));
}

void RecordingTarget::Image(const QRect& dst, const QImage&, const QRect&)
{
    RecordedCall c;
    c.op = "Image";
    c.points = {dst.topLeft(), QPoint(dst.left() + dst.width(), dst.top() + dst.height())};
    m_calls.push_back(std::move(c));
}

void RecordingTarget::SetClip(const std::optional<QRegion>& clip)
{
    RecordedCall c;
    c.op = clip ? "Clip" : "NoClip";
    if (clip) {
        for (const QRect& r : *clip) {
            c.points.push_back(r.topLeft());
            c.points.push_back(QPoint(r.left() + r.width(), r.top() + r.height()));
        }
    }
    m_calls.push_back(std::move(c));
}

bool RecordingTarget::SetPixel(QPoint p, Colour col)
{
    RecordedCall c;
    c.op = "SetPixel";
    c.points = {p};
    c.colour = col;
    m_calls.push_back(std::move(c));
    return true;
}

std::vector<std::string> RecordingTarget::Briefs() const
{
    std::vector<std::string> out;
    out.reserve(m_calls.size());
    for (const auto& c : m_calls)
        out.push_back(c.Brief());
    return out;
}

}  // namespace qrv::gdi

// Paint targets: where a device context's drawing ends up. The device context
// does the logical-to-device mapping and the state keeping; a target receives
// finished primitives in device units and renders (or records) them.
#pragma once

#include <QFont>
#include <QLineF>
#include <QPainterPath>
#include <QPoint>
#include <QRegion>
#include <QString>

#include <optional>
#include <vector>

#include "platform/gdi/objects.h"

class QImage;

namespace qrv::gdi {

// Mix modes applied to pens and brushes (never to text or images). The values
// are the stored codes 1..16.
enum class Rop2 : int {
    Black = 1,
    NotMergePen = 2,
    MaskNotPen = 3,
    NotCopyPen = 4,
    MaskPenNot = 5,
    Not = 6,
    XorPen = 7,
    NotMaskPen = 8,
    MaskPen = 9,
    NotXorPen = 10,
    Nop = 11,
    MergeNotPen = 12,
    CopyPen = 13,
    MergePenNot = 14,
    MergePen = 15,
    White = 16,
};

enum class BkMode : int { Transparent = 1, Opaque = 2 };

// Everything a target needs to render one primitive. Widths and fonts are
// already in device units.
struct DrawState {
    Pen pen;                  // as selected (width in logical units)
    double penWidth = 0;      // device width, 0 for a cosmetic pen
    Brush brush;
    Rop2 rop = Rop2::CopyPen;
    BkMode bkMode = BkMode::Opaque;
    Colour bkColour = 0xFFFFFF;
    Colour textColour = 0;
    FillMode fillMode = FillMode::Alternate;
    bool smooth = false;      // anti-aliased rendering (vector fall-backs only)
};

// One drawing primitive: its name as the caller spelt it, the defining points
// in device units (for recording), and the geometry to render.
struct Primitive {
    const char* op = "";
    std::vector<QPoint> points;
    QPainterPath path;
    std::optional<QLineF> line;  // a plain line, given instead of the path
    bool stroke = true;
    bool fill = false;
};

// Text already placed: the baseline origin in device units (surface
// coordinates before the target's own transform), rotation in degrees
// counter-clockwise, the font at device size.
struct TextRun {
    const char* op = "TextOut";
    QPoint reference;  // the point the caller gave, device units (for recording)
    QPointF origin;
    QString text;
    QFont font;
    double angle = 0;
    std::optional<QRect> opaqueRect;  // filled with the background colour first
    std::optional<QRect> clipRect;    // text is clipped to it
};

class PaintTarget {
public:
    virtual ~PaintTarget() = default;

    virtual void Draw(const Primitive& p, const DrawState& st) = 0;
    virtual void Text(const TextRun& t, const DrawState& st) = 0;
    virtual void Image(const QRect& dst, const QImage& image, const QRect& src) = 0;
    virtual void SetClip(const std::optional<QRegion>& clip) = 0;

    // True when GetPixel and SetPixel reach real pixels (an image target).
    virtual bool HasPixels() const { return false; }
    // Pixel access, in device units; a target without pixels answers
    // kInvalidColour and false.
    virtual Colour GetPixel(QPoint p) { return kInvalidColour; }
    virtual bool SetPixel(QPoint p, Colour c) { return false; }

    // The raster image behind the target when device pixels are image pixels
    // one to one (no scaling), else null. Direct pixel writers use it.
    virtual QImage* PixelImage() { return nullptr; }
};

}  // namespace qrv::gdi

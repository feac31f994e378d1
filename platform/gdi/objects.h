// Drawing objects of the device-context layer: pens, brushes, fonts and
// regions as plain values. The numeric values of the styles are the ones that
// documents and settings store, so a stored pen style converts with a cast.
#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <vector>

#include "platform/base/types.h"

namespace qrv::gdi {

// Colour returned when a pixel cannot be read (outside the clip, no pixels).
constexpr Colour kInvalidColour = 0xFFFFFFFFu;

enum class PenStyle : int {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6,
    User = 7,  // dash and gap lengths from Pen::dashes
};

enum class LineCap : int { Round = 0, Square = 1, Flat = 2 };
enum class LineJoin : int { Round = 0, Bevel = 1, Miter = 2 };

// A pen. A cosmetic pen is one device pixel wide whatever the mapping; a
// geometric pen has a width in logical units that scales with the mapping and
// honours caps and joins. Pen(style, width, colour) follows the classic rule:
// width 0 or 1 is cosmetic, wider pens are geometric with round caps and joins.
struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 0;
    Colour colour = 0;
    bool geometric = false;
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    std::vector<int> dashes;  // for PenStyle::User, alternating dash and gap lengths

    Pen() = default;
    Pen(PenStyle s, int w, Colour c) : style(s), width(w), colour(c), geometric(w > 1) {}
    static Pen Geometric(PenStyle s, int w, Colour c, LineCap cap, LineJoin join)
    {
        Pen p(s, w, c);
        p.geometric = true;
        p.cap = cap;
        p.join = join;
        return p;
    }
    static Pen Null() { return Pen(PenStyle::Null, 0, 0); }
    bool isNull() const { return style == PenStyle::Null; }
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class BrushStyle : int { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };

enum class HatchStyle : int {
    Horizontal = 0,  // -----
    Vertical = 1,    // |||||
    FDiagonal = 2,   // \\\\\ (falling left to right)
    BDiagonal = 3,   // ///// (rising left to right)
    Cross = 4,       // +++++
    DiagCross = 5,   // xxxxx
};

// A brush. Hatch lines take the brush colour; the gaps take the background
// colour when the background mode is opaque and stay untouched when it is
// transparent. A pattern brush tiles its image from the device origin.
struct Brush {
    BrushStyle style = BrushStyle::Solid;
    Colour colour = 0xFFFFFF;
    HatchStyle hatch = HatchStyle::Horizontal;
    QImage pattern;

    Brush() = default;
    explicit Brush(Colour c) : style(BrushStyle::Solid), colour(c) {}
    static Brush Null()
    {
        Brush b;
        b.style = BrushStyle::Null;
        return b;
    }
    static Brush Hatched(HatchStyle h, Colour c)
    {
        Brush b(c);
        b.style = BrushStyle::Hatched;
        b.hatch = h;
        return b;
    }
    static Brush Pattern(const QImage& image)
    {
        Brush b;
        b.style = BrushStyle::Pattern;
        b.pattern = image;
        return b;
    }
    bool isNull() const { return style == BrushStyle::Null; }
    friend bool operator==(const Brush& a, const Brush& b)
    {
        return a.style == b.style && a.colour == b.colour && a.hatch == b.hatch &&
               a.pattern == b.pattern;
    }
};

// A logical font. height < 0 asks for a character (em) height of -height
// logical units, height > 0 for a cell height (ascent + descent) of height
// units, 0 for the default of 12 points. escapement is in tenths of a degree,
// counter-clockwise.
struct Font {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString face = QStringLiteral("Arial");
    friend bool operator==(const Font&, const Font&) = default;
};

enum class FillMode : int { Alternate = 1, Winding = 2 };
enum class CombineMode : int { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

// A region: a set of whole pixels. As a clip region its coordinates are device
// units; FillRgn, FrameRgn, PaintRgn and InvertRgn take them as logical units.
class Region {
public:
    Region() = default;
    explicit Region(const QRegion& r) : m_region(r) {}
    static Region FromRect(const Rect& r);
    static Region FromEllipse(const Rect& r);
    static Region FromPolygon(const Point* points, int count, FillMode mode);

    // this = a (op) b; Copy takes a.
    void Combine(const Region& a, const Region& b, CombineMode op);
    void Offset(int dx, int dy) { m_region.translate(dx, dy); }
    bool Contains(const Point& p) const { return m_region.contains(QPoint(p.x, p.y)); }
    bool IsEmpty() const { return m_region.isEmpty(); }
    Rect Box() const;
    const QRegion& qregion() const { return m_region; }
    friend bool operator==(const Region& a, const Region& b) { return a.m_region == b.m_region; }

private:
    QRegion m_region;
};

inline QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }
inline Rect fromQRect(const QRect& r)
{
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace qrv::gdi

// A device context in the classic sense: logical coordinates with mapping
// modes, selected pen, brush and font, text alignment and background mode,
// clip region, current position, paths and mix modes, over any paint target.
// Coordinates are logical units unless a name says otherwise.
#pragma once

#include <QHash>
#include <QPainterPath>
#include <QString>

#include <optional>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/device.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/target.h"

class QImage;
class QFontMetricsF;

namespace qrv::gdi {

enum class MapMode : int {
    Text = 1,        // one logical unit is one pixel, y down
    LoMetric = 2,    // 0.1 mm, y up
    HiMetric = 3,    // 0.01 mm, y up
    LoEnglish = 4,   // 0.01 inch, y up
    HiEnglish = 5,   // 0.001 inch, y up
    Twips = 6,       // 1/1440 inch, y up
    Isotropic = 7,   // extents chosen by the caller, equal scale on both axes
    Anisotropic = 8, // extents chosen by the caller
};

// Text alignment flags: one horizontal, one vertical, optionally UpdateCP.
namespace TextAlign {
constexpr unsigned Left = 0, Right = 2, Center = 6;
constexpr unsigned Top = 0, Bottom = 8, Baseline = 24;
constexpr unsigned UpdateCP = 1;
}  // namespace TextAlign

// DrawText format flags.
namespace DT {
constexpr unsigned Left = 0x0, Center = 0x1, Right = 0x2;
constexpr unsigned Top = 0x0, VCenter = 0x4, Bottom = 0x8;
constexpr unsigned WordBreak = 0x10, SingleLine = 0x20, ExpandTabs = 0x40;
constexpr unsigned NoClip = 0x100, CalcRect = 0x400, NoPrefix = 0x800;
constexpr unsigned EndEllipsis = 0x8000;
}  // namespace DT

// Block operations with a brush (PatBlt).
enum class PatOp : int { PatCopy, PatInvert, DstInvert, Blackness, Whiteness };

struct TextMetrics {
    int height = 0;           // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

class DC {
public:
    DC(PaintTarget& target, const DeviceInfo& device);
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    PaintTarget& Target() { return m_target; }
    const DeviceInfo& Device() const { return m_device; }
    int GetDeviceCaps(Cap c) const { return m_device.Caps(c); }
    bool IsPrinting() const { return m_device.IsPrinting(); }
    bool IsMetafile() const { return m_device.IsMetafile(); }

    // Saved states: SaveDC returns the new depth; RestoreDC(-1) undoes the last
    // save, RestoreDC(n) returns to the state saved as n. False when none.
    int SaveDC();
    bool RestoreDC(int saved);

    // Mapping.
    MapMode SetMapMode(MapMode mode);
    MapMode GetMapMode() const { return m_map.mode; }
    Point SetWindowOrg(int x, int y);
    Point OffsetWindowOrg(int dx, int dy);
    Point GetWindowOrg() const;
    Size SetWindowExt(int cx, int cy);
    Size GetWindowExt() const;
    Point SetViewportOrg(int x, int y);
    Point OffsetViewportOrg(int dx, int dy);
    Point GetViewportOrg() const;
    Size SetViewportExt(int cx, int cy);
    Size GetViewportExt() const;
    Point LPtoDP(Point p) const;
    Rect LPtoDP(Rect r) const;
    Size LPtoDP(Size s) const;   // magnitudes
    Point DPtoLP(Point p) const;
    Rect DPtoLP(Rect r) const;
    Size DPtoLP(Size s) const;   // magnitudes

    // Objects and attributes; each Select returns the previous object.
    Pen SelectPen(const Pen& pen);
    Brush SelectBrush(const Brush& brush);
    Font SelectFont(const Font& font);
    const Pen& GetPen() const { return m_st.pen; }
    const Brush& GetBrush() const { return m_st.brush; }
    const Font& GetFont() const { return m_font; }
    // A font of the given size in tenths of a point at this device's resolution.
    Font PointFont(int tenthsOfPoint, const QString& face = QStringLiteral("Arial")) const;
    Colour SetTextColor(Colour c);
    Colour GetTextColor() const { return m_st.textColour; }
    Colour SetBkColor(Colour c);
    Colour GetBkColor() const { return m_st.bkColour; }
    BkMode SetBkMode(BkMode m);
    BkMode GetBkMode() const { return m_st.bkMode; }
    unsigned SetTextAlign(unsigned flags);
    unsigned GetTextAlign() const { return m_textAlign; }
    Rop2 SetROP2(Rop2 rop);
    Rop2 GetROP2() const { return m_st.rop; }
    FillMode SetPolyFillMode(FillMode m);
    FillMode GetPolyFillMode() const { return m_st.fillMode; }
    // Anti-aliased rendering of what follows, for vector targets.
    bool SetSmoothing(bool on);

    // Lines and curves.
    Point MoveTo(int x, int y);
    Point MoveTo(Point p) { return MoveTo(p.x, p.y); }
    void LineTo(int x, int y);
    void LineTo(Point p) { LineTo(p.x, p.y); }
    Point GetCurrentPosition() const { return m_pos; }
    void Polyline(const Point* pts, int count);
    void PolylineTo(const Point* pts, int count);
    void PolyBezier(const Point* pts, int count);    // 1 + 3n points
    void PolyBezierTo(const Point* pts, int count);  // 3n points from the current position
    // Arcs run counter-clockwise (as seen with y up) from the ray through
    // start to the ray through end, on the ellipse of the rectangle.
    void Arc(const Rect& r, Point start, Point end);
    void ArcTo(const Rect& r, Point start, Point end);

    // Closed shapes: outlined with the pen, filled with the brush. Rectangles
    // exclude their right and bottom edges.
    void Rectangle(const Rect& r);
    void Ellipse(const Rect& r);
    void RoundRect(const Rect& r, int cornerWidth, int cornerHeight);
    void Pie(const Rect& r, Point start, Point end);
    void Chord(const Rect& r, Point start, Point end);
    void Polygon(const Point* pts, int count);
    void PolyPolygon(const Point* pts, const int* counts, int polygons);

    // Fills without the pen.
    void FillRect(const Rect& r, const Brush& brush);
    void FillSolidRect(const Rect& r, Colour c);
    void FrameRect(const Rect& r, const Brush& brush);
    void InvertRect(const Rect& r);
    void PatBlt(const Rect& r, PatOp op);
    void DrawFocusRect(const Rect& r);  // dotted, drawn with XOR so that a second call removes it

    // Regions (coordinates in logical units).
    void FillRgn(const Region& rgn, const Brush& brush);
    void FrameRgn(const Region& rgn, const Brush& brush, int width, int height);
    void PaintRgn(const Region& rgn);
    void InvertRgn(const Region& rgn);

    // Pixels, where the target holds them (an image); honour the clip region.
    Colour SetPixel(int x, int y, Colour c);  // the colour set, or kInvalidColour
    Colour GetPixel(int x, int y) const;

    // Pictures: the image (or its src part, all of it when src is empty) is
    // stretched into dst.
    void DrawImage(const Rect& dst, const QImage& image, const Rect& src = {});

    // Text.
    void TextOut(int x, int y, const QString& text);
    // With an opaque rectangle (filled with the background colour) and/or a
    // clip rectangle.
    void ExtTextOut(int x, int y, const Rect* opaque, const Rect* clip, const QString& text);
    // Returns the height of the text drawn; with DT::CalcRect measures only and
    // widens or narrows r to the text.
    int DrawText(const QString& text, Rect& r, unsigned format);
    Size GetTextExtent(const QString& text) const;
    TextMetrics GetTextMetrics() const;

    // Clipping (device units for the region, logical for rectangles).
    // A null region removes clipping.
    void SelectClipRgn(const Region* rgn, CombineMode mode = CombineMode::Copy);
    void IntersectClipRect(const Rect& r);
    void ExcludeClipRect(const Rect& r);
    void OffsetClipRgn(int dx, int dy);
    // The smallest rectangle around the visible area, logical units.
    Rect GetClipBox() const;
    bool HasClip() const { return m_clip.has_value(); }
    std::optional<QRegion> GetClipRegion() const { return m_clip; }  // device units
    bool PtVisible(int x, int y) const;
    bool RectVisible(const Rect& r) const;

    // Paths: between BeginPath and EndPath, lines, curves and shapes are
    // collected instead of drawn.
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    bool InPath() const { return m_pathOpen; }
    void StrokePath();
    void FillPath();
    void StrokeAndFillPath();
    Region PathToRegion();  // device units; the path is used up
    bool SelectClipPath(CombineMode mode);
    const QPainterPath& GetPath() const { return m_path; }  // device units

private:
    struct Mapping {
        MapMode mode = MapMode::Text;
        double wox = 0, woy = 0, wex = 1, wey = 1;
        double vox = 0, voy = 0, vex = 1, vey = 1;
    };
    struct Saved {
        Mapping map;
        DrawState st;
        Font font;
        unsigned textAlign;
        Point pos;
        std::optional<QRegion> clip;
    };

    double ScaleX() const;
    double ScaleY() const;
    QPointF MapF(double x, double y) const;
    QPoint Map(int x, int y) const;
    QPoint Map(Point p) const { return Map(p.x, p.y); }
    QRect MapRect(const Rect& r) const;  // normalised, device units
    QPainterPath MapPath(const QPainterPath& logical) const;
    QFont DeviceFont() const;
    QFontMetricsF Metrics() const;
    // The advance of a text in the device font, remembered per font for
    // short texts: tables print the same readings thousands of times, and
    // measuring shapes the text anew each time.
    double TextAdvance(const QFontMetricsF& fm, const QString& text) const;
    double DevicePenWidth() const;
    void Emit(Primitive&& p);
    void EmitWith(Primitive&& p, const Pen& pen, const Brush& brush, Rop2 rop);
    void AddArc(QPainterPath& path, const QRect& box, QPoint start, QPoint end, bool moveFirst) const;
    void FillDeviceRect(const QRect& r, const Brush& brush, const char* op);
    void ApplyClip();
    QRegion RegionToDevice(const Region& rgn) const;

    mutable std::optional<QFont> m_devFont;  // DeviceFont() cache
    // TextAdvance() caches by device font; the current font's is m_pAdvances.
    mutable QHash<QString, QHash<QString, double>> m_advances;
    mutable QHash<QString, double>* m_pAdvances = nullptr;
    mutable size_t m_nAdvances = 0;
    PaintTarget& m_target;
    DeviceInfo m_device;
    Mapping m_map;
    DrawState m_st;
    Font m_font;
    unsigned m_textAlign = 0;
    Point m_pos;
    std::optional<QRegion> m_clip;
    std::vector<Saved> m_saved;
    QPainterPath m_path;
    bool m_pathOpen = false;
    bool m_pathDone = false;
};

}  // namespace qrv::gdi

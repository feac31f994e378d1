// The concrete paint targets: any QPaintDevice through QPainter (window,
// image, printer, PDF, SVG, QPicture) and a recorder for tests.
#pragma once

#include <QImage>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTransform>

#include <string>
#include <vector>

#include "platform/gdi/target.h"

class QPaintDevice;

namespace qrv::gdi {

// Renders through a QPainter. The painter is begun on construction and ended
// by End() or the destructor. deviceToSurface maps the device context's device
// units onto the paint device (identity normally; a scale for a preview of a
// printed page drawn into a smaller image).
class PainterTarget : public PaintTarget {
public:
    explicit PainterTarget(QPaintDevice* device, const QTransform& deviceToSurface = {});
    // Over an image: pixel reads and writes and the mix modes work.
    explicit PainterTarget(QImage* image, const QTransform& deviceToSurface = {});
    ~PainterTarget() override;
    PainterTarget(const PainterTarget&) = delete;
    PainterTarget& operator=(const PainterTarget&) = delete;

    bool IsActive() const { return m_painter.isActive(); }
    // Draws the text held back for one glyph run (see DrawCachedGlyphs);
    // before a new page of a printer, and at the end.
    void Flush();
    void End();

    void Draw(const Primitive& p, const DrawState& st) override;
    void Text(const TextRun& t, const DrawState& st) override;
    void Image(const QRect& dst, const QImage& image, const QRect& src) override;
    void SetClip(const std::optional<QRegion>& clip) override;
    bool HasPixels() const override { return m_image != nullptr; }
    Colour GetPixel(QPoint p) override;
    bool SetPixel(QPoint p, Colour c) override;
    QImage* PixelImage() override;

    // The painter itself; whoever changes its state directly calls
    // ForgetState() afterwards.
    QPainter& painter()
    {
        Flush();
        return m_painter;
    }
    void ForgetState() { m_applied.reset(); }

private:
    struct Applied {
        Pen pen;
        double penWidth;
        Brush brush;
        Rop2 rop;
        BkMode bkMode;
        Colour bkColour;
        bool smooth;
        bool withPen;
        bool withBrush;
        bool operator==(const Applied&) const = default;
    };

    void Setup(const DrawState& st, bool withPen, bool withBrush);
    bool PixelInClip(QPoint p) const;
    // Plain text into a PDF: the glyphs of a short text are shaped once per
    // font and drawn as glyph runs after that (a data table prints the same
    // readings many thousand times). Other devices draw the text itself.
    bool DrawCachedGlyphs(const TextRun& t);

    QPainter m_painter;
    QImage* m_image = nullptr;
    QTransform m_toSurface;
    bool m_identity = true;
    bool m_rasterOps = false;
    std::optional<QRegion> m_clip;
    std::optional<Applied> m_applied;  // what Setup last gave the painter
    int m_nGlyphRuns = -1;               // -1 not yet known, 0 no, 1 a PDF engine
    QHash<QString, QHash<QString, QList<QGlyphRun>>> m_glyphRuns;  // by font key, then text
    QFont m_runsFont;                                   // the font of m_pRuns
    QHash<QString, QList<QGlyphRun>>* m_pRuns = nullptr;
    // Consecutive texts of one colour and font go out as one glyph run: a PDF
    // then holds one text object for a page of readings, not one per reading.
    struct PendingGlyphs {
        QRawFont font;
        QColor colour;
        QList<quint32> indexes;
        QList<QPointF> positions;
    } m_pending;
    size_t m_nCachedRuns = 0;
};

// One call that reached a recording target.
struct RecordedCall {
    std::string op;
    std::vector<QPoint> points;  // device units
    QString text;
    Pen pen;
    Brush brush;
    Rop2 rop = Rop2::CopyPen;
    Colour colour = 0;           // text colour for text, the colour for SetPixel
    bool stroke = false;
    bool fill = false;

    // "LineTo 10,20 30,40" – the op and its points, the way tests compare them.
    std::string Brief() const;
};

// Logs every call with its device coordinates. Holds no pixels.
class RecordingTarget : public PaintTarget {
public:
    void Draw(const Primitive& p, const DrawState& st) override;
    void Text(const TextRun& t, const DrawState& st) override;
    void Image(const QRect& dst, const QImage& image, const QRect& src) override;
    void SetClip(const std::optional<QRegion>& clip) override;
    bool SetPixel(QPoint p, Colour c) override;

    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    // The Brief() of every call, in order.
    std::vector<std::string> Briefs() const;
    void Clear() { m_calls.clear(); }

private:
    std::vector<RecordedCall> m_calls;
};

}  // namespace qrv::gdi

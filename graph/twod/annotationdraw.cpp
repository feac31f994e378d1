// Graph annotations as the 2-D graph draws them: a line between two points
// with optional arrowheads and a label, or a level line across the plot.
#include "graph/twod/graph2d.h"

#include <QString>

#include "graph/records/annotation.h"
#include "platform/gdi/dc.h"

namespace gdi = qrv::gdi;

void C2DGraph::DrawAnnotations(const std::vector<CGraphAnnotation>& annotations)
{
    for (const CGraphAnnotation& a : annotations)
        DrawAnnotation(CGraphAnnotation(a));
}

void C2DGraph::DrawAnnotation(const CGraphAnnotation& a)
{
    // Hidden annotations and calls without a device context draw nothing.
    if (!m_pDC || a.m_Kind == CGraphAnnotation::Hidden)
        return;
    if (a.m_Kind == CGraphAnnotation::Level && !m_bAcrossAnnotations)
        return;
    gdi::DC& dc = *m_pDC;
    // The extent of one letter scales the label gap and the automatic arrow size with the current
    // font.
    const qrv::Size x = dc.GetTextExtent(QStringLiteral("X"));
    const int w = x.cx, h = x.cy;

    int x1, x2;
    // A level line starts at the right edge, so its label is placed from there; other kinds run
    // between their own X values.
    if (a.m_Kind == CGraphAnnotation::Level) {
        const qrv::Rect px = m_plot.GetPixelRect(m_nAxis);
        x1 = px.right;
        x2 = px.left;
    } else {
        x1 = m_plot.XValueToPixel(float(a.m_X1));
        x2 = m_plot.XValueToPixel(float(a.m_X2));
    }
    const int y1 = m_plot.YValueToPixel(float(a.m_Y1), 1);
    const int y2 = m_plot.YValueToPixel(float(a.m_Y2), 1);

    const gdi::Pen oldPen = dc.GetPen();
    // A width of 0 or less draws no line, but arrowheads and label still follow with the pen
    // already selected.
    if (a.m_PenWidth > 0) {
        dc.SelectPen(gdi::Pen(gdi::PenStyle(std::clamp(int(a.m_PenStyle), 0, 6)), a.m_PenWidth, a.m_PenColour));
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    }

    // A size of -1 means a quarter of the letter height, so a height of 16 gives wings of 4
    // pixels.
    const int s = a.m_ArrowSize == -1 ? h / 4 : a.m_ArrowSize;
    // Wings open downwards (d = -s) or upwards (d = s) on the screen.
    const auto head = [&](int px, int py, bool down) {
        const int d = down ? -s : s;
        dc.MoveTo(px - s, py - d);
        dc.LineTo(px, py);
        dc.LineTo(px + s, py - d);
    };
    // The end with the larger value gets its wings below the tip; with equal values both heads
    // have them above.
    if (a.m_ArrowFlags & 1)
        head(x1, y1, a.m_Y1 > a.m_Y2);
    if (a.m_ArrowFlags & 2)
        head(x2, y2, a.m_Y1 < a.m_Y2);

    if (!m_bExportMode) {
        const QString text = QString::fromStdString(a.m_Text);
        const qrv::Size ts = dc.GetTextExtent(text);
        const qrv::Colour oldText = dc.SetTextColor(a.m_TextColour);
        // The label starts right of the first point and moves to its left when it would reach the
        // right axis edge.
        int left = x1 + w / 4;
        if (left + ts.cx >= m_rectAxes.right)
            left = x1 - w / 4 - ts.cx;
        dc.TextOut(left, (y1 + y2) / 2, text);
        dc.SetTextColor(oldText);
    }
    dc.SelectPen(oldPen);
}

// The graph object: every graph of the program (2-D temperature graph, its
// dew-point and cure variants, the zoom overview, the time-above chart, the
// 3-D surface) derives from CGraph. A graph is not a window: its view owns
// one at a time, hands it every paint, mouse, keyboard, status-bar and update
// event, and offers it the commands the view does not handle. The same object
// draws into printer, preview, picture and image device contexts.
//
// On screen the view keeps the drawing in a retained image (Paint) and draws
// the graph's overlay (DrawOverlay) over a copy of it on every repaint; a
// printer gets Paint straight into its device context.
#pragma once

#include <string>
#include <vector>

#include "graph/host/graphhost.h"
#include "platform/base/types.h"
#include "platform/cmd/cmdtarget.h"
#include "platform/gdi/objects.h"

class CSrcDoc;

namespace qrv::gdi {
class DC;
}

// Where the curves of one drawing lie: for every column of the plot, the
// topmost and bottommost row a curve passes through. The printed key is put
// where it hides none of them.
class CCurveFootprint {
public:
    // Forgets every curve; what is drawn inside `area` (clipped to it) is
    // marked from now on. An empty area marks nothing.
    void Reset(const qrv::Rect& area);
    void AddSegment(qrv::Point a, qrv::Point b);
    void AddPolyline(const qrv::Point* points, int count);
    bool IsEmpty() const { return m_bEmpty; }
    // How many columns of the rectangle (left inclusive, right exclusive) a
    // curve crosses between its top and bottom.
    int Covered(const qrv::Rect& r) const;

private:
    void mark(int x, int y0, int y1);
    int m_nLeft = 0;
    int m_nTop = 0, m_nBottom = -1;
    std::vector<int> m_top, m_bottom;
    bool m_bEmpty = true;
};

class CGraph : public qrv::cmd::CmdTarget {
public:
    explicit CGraph(qrv::graph::IGraphHost* view);
    ~CGraph() override = default;
    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    // Commands: the base handles none.
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

    // --- Virtual slots, in order ---------------------------------------------
    // Keeps dc, document and flag; selects the text font when one is set.
    virtual void Draw(qrv::gdi::DC* dc, CSrcDoc* doc, int flag);
    virtual int GetCursorReadout(qrv::Point pt, std::string& xText, std::string& yText, std::string& secondText);
    // Empties the text; true when the pane may be clicked.
    virtual int GetPaneText(std::string& text, int index);
    // Repaints the whole view and answers true.
    virtual int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint);
    virtual void AutoPan(int dx, int dy);
    // The wheel delta is the signed low 16 bits of `delta`.
    virtual int OnMouseWheel(unsigned flags, int32_t delta, int x, int y);
    virtual void OnLButtonDown();
    virtual void OnMouseMove(int x, int y);
    // cancel: 1 when Esc ends the drag.
    virtual void OnLButtonUp(int cancel);
    virtual void OnRButtonDown(int x, int y);
    virtual void OnRButtonHeld(int x, int y);
    virtual void OnRButtonUp(int x, int y);
    virtual int OnSetCursor(int hitTest, int message);
    virtual int Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag);
    virtual void OnChar(unsigned ch, unsigned repeat, unsigned flags);
    virtual void OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual bool GetZoomWindow(float& xStart, float& xEnd, float& top, float& bottom, int& axis);
    virtual bool HasAbsoluteStart();
    virtual bool UseBufferDC();
    // Status-bar panes by resource id.
    virtual int OnPaneRightClick(int pane);
    virtual int OnPaneDoubleClick(int pane);
    virtual int OnPaneClick(int pane);
    virtual void OnViewDestroyed();

    // What the view draws over the retained image on every repaint (time
    // cursor, rubber band, drag feedback). Nothing in the base.
    virtual void DrawOverlay(qrv::gdi::DC& dc);

    // --- Non-virtual operations ---------------------------------------------
    // Draws the graph; see the class comment. `flag` asks for the printed key.
    void Paint(qrv::gdi::DC& dc, CSrcDoc* doc, qrv::Rect rect, int flag);
    void SetTextLayout(const qrv::gdi::Font* font, int lineHeight, int textLines);
    CGraph* SetExportMode(int on);
    void SetPlotRect(const qrv::Rect& r) { m_rectPlot = r; }
    qrv::Rect GetPlotRect() const { return m_rectPlot; }
    // The watermark title of a library document of type `type` in `rect`.
    void DrawDocumentTitle(qrv::gdi::DC& dc, int type, const qrv::Rect& rect);
    // Clips m_pDC to a rectangle in its logical units (a picture is never clipped).
    void ClipToRect(const qrv::Rect& rect);
    bool DrawsInColour() const;
    // The key (legend) of printed graphs in the corner the print settings
    // name; when the curves drawn there would hide behind it, at the place
    // along the plot's top or bottom edge that hides the fewest of them. A
    // key taller than the plot puts its rows in several columns.
    void DrawKey(const qrv::Rect& plot);

    qrv::graph::IGraphHost* GetView() const { return m_pView; }
    int GetTemperatureUnit() const { return m_nTemperatureUnit; }
    bool SmoothLines() const { return m_bSmoothLines != 0; }

protected:
    // Repaint of the whole view: the retained image is drawn again.
    void InvalidateView(bool erase = true);

    int32_t m_nTemperatureUnit = 0;
    uint8_t m_bSmoothLines = 1;
    qrv::graph::IGraphHost* m_pView = nullptr;
    int32_t m_nLineHeight = 0;
    int32_t m_nTextLines = 0;
    const qrv::gdi::Font* m_pTextFont = nullptr;
    qrv::Rect m_rectPlot;
    qrv::Rect m_rectAxes;
    qrv::Point m_ptMouse;
    qrv::gdi::DC* m_pDC = nullptr;
    CSrcDoc* m_pDoc = nullptr;
    int32_t m_bDrawFlag = 0;
    int32_t m_nTitlePointSize = 200;
    int32_t m_bExportMode = 0;
    // The curves of the drawing under way, kept while a printed key is due.
    CCurveFootprint m_footprint;
    bool KeepsFootprint() const;
};

// Strokes the DC's current path with a geometric pen of the colour and width:
// flat ends and mitred joins when `round` is false, round ends and joins when
// it is set. The previous pen is selected again.
void StrokePathWithPen(qrv::Colour colour, qrv::gdi::DC& dc, int width, bool round);

#include "graph/base/graph.h"

#include "data/srcdoc.h"

#include <optional>

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/doctypes.h"
#include "data/srcdoc.h"
#include "graph/base/printsettings.h"
#include "graph/drawing/styledline.h"
#include "platform/gdi/bufferdc.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"

using qrv::Colour;
using qrv::Point;
using qrv::Rect;
namespace gdi = qrv::gdi;

namespace qrv::graph {

int ReadPrintInColor() { return ReadSettingInt("Settings", "In Color", 1); }
int ReadPrintLineThickness() { return ReadSettingInt("Settings", "Line Thickness", 1); }
int ReadPrintSolidLines() { return ReadSettingInt("Settings", "Solid Lines", 1); }
int ReadPrintKeyPosition() { return ReadSettingInt("Settings", "KeyPosition", 1); }
int ReadPrintIncludeEvents() { return ReadSettingInt("Settings", "IncludeEventsInPrintedReport", 1); }

}  // namespace qrv::graph

namespace {

// The face colour of buttons and dialogs, the background of every graph.
constexpr Colour kButtonFace = qrv::rgb(0xF0, 0xF0, 0xF0);

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CGraph::CGraph(qrv::graph::IGraphHost* view) : m_pView(view)
{
    m_bSmoothLines = qrv::ReadSettingInt("OverView", "SmoothLines", 1) == 1;
}

bool CGraph::OnCmdMsg(int, qrv::cmd::CmdMsg&) { return false; }

void CGraph::Draw(gdi::DC* dc, CSrcDoc* doc, int flag)
{
    m_pDC = dc;
    m_pDoc = doc;
    m_bDrawFlag = flag;
    if (dc && m_pTextFont)
        dc->SelectFont(*m_pTextFont);
}

int CGraph::GetCursorReadout(Point, std::string&, std::string&, std::string&) { return 0; }

int CGraph::GetPaneText(std::string& text, int)
{
    text.clear();
    return 0;
}

int CGraph::OnUpdate(const void*, const qrv::graph::UpdateHint&)
{
    InvalidateView(true);
    return 1;
}

void CGraph::AutoPan(int, int) {}
int CGraph::OnMouseWheel(unsigned, int32_t, int, int) { return 0; }
void CGraph::OnLButtonDown() {}
void CGraph::OnMouseMove(int x, int y) { m_ptMouse = {x, y}; }
void CGraph::OnLButtonUp(int) {}
void CGraph::OnRButtonDown(int, int) {}
void CGraph::OnRButtonHeld(int, int) {}
void CGraph::OnRButtonUp(int, int) {}
int CGraph::OnSetCursor(int, int) { return 0; }
int CGraph::Layout(gdi::DC*, const Rect*, Rect*, int) { return 0; }
void CGraph::OnChar(unsigned, unsigned, unsigned) {}
void CGraph::OnKeyDown(unsigned, unsigned, unsigned) {}
bool CGraph::GetZoomWindow(float&, float&, float&, float&, int&) { return false; }
bool CGraph::HasAbsoluteStart() { return false; }
bool CGraph::UseBufferDC() { return true; }
int CGraph::OnPaneRightClick(int) { return 0; }
int CGraph::OnPaneDoubleClick(int) { return 0; }
int CGraph::OnPaneClick(int) { return 0; }
void CGraph::OnViewDestroyed() {}
void CGraph::DrawOverlay(gdi::DC&) {}

void CGraph::InvalidateView(bool erase)
{
    if (m_pView)
        m_pView->InvalidateContent(erase);
}

void CGraph::Paint(gdi::DC& dc, CSrcDoc* doc, Rect rect, int flag)
{
    const Rect savedPlot = m_rectPlot;
    gdi::DC* const savedDC = m_pDC;

    std::unique_ptr<gdi::BufferDC> buffer;
    gdi::DC* drawDC = &dc;
    if (!dc.IsPrinting() && UseBufferDC()) {
        buffer = std::make_unique<gdi::BufferDC>(dc);
        drawDC = &buffer->dc();
        if (buffer->IsBuffered())
            drawDC->FillSolidRect(drawDC->GetClipBox(), kButtonFace);
    }

    m_rectPlot = rect;
    {
        // Drawing only reads the document, but a read may create a value
        // with its default: a painted graph leaves the modified mark alone.
        std::optional<CSubDocument::PreserveModified> keep;
        if (doc && doc->GetSubDocument())
            keep.emplace(*doc->GetSubDocument());
        Draw(drawDC, doc, flag);
    }

    if (savedDC && m_pDC != drawDC) {
        m_pDC = drawDC;
        m_rectPlot = savedPlot;
        Layout(m_pDC, nullptr, nullptr, 1);
    }
    if (buffer)
        buffer->Finish();
    // Nothing may keep the drawing context once it is gone.
    if (m_pDC == drawDC && buffer)
        m_pDC = nullptr;
}

void CGraph::SetTextLayout(const gdi::Font* font, int lineHeight, int textLines)
{
    m_pTextFont = font;
    m_nLineHeight = lineHeight;
    m_nTextLines = textLines;
}

CGraph* CGraph::SetExportMode(int on)
{
    m_bExportMode = on;
    return this;
}

void CGraph::DrawDocumentTitle(gdi::DC& dc, int type, const Rect& rect)
{
    std::string first, second;
    CSrcDoc* doc = m_pDoc ? m_pDoc : (m_pView ? m_pView->GetSrcDoc() : nullptr);
    auto templateName = [&] {
        CTemplateDocument* t = doc ? doc->GetTemplateDocument() : nullptr;
        return t ? t->GetName() : std::string();
    };
    switch (type) {
    case kDocOven:
        first = qrv::LoadResourceString(1117);
        if (COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr)
            second = oven->GetName();
        break;
    case kDocOvenSetup: {
        first = qrv::LoadResourceString(1118);
        COvenSetupDocument* setup = doc ? doc->GetOvenSetupDocument() : nullptr;
        COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
        std::string ovenName = oven ? oven->GetName() : std::string();
        second = ovenName.empty() ? std::string() : ovenName + "\\";
        if (setup)
            second += setup->GetName();
        break;
    }
    case kDocTemplate:
        first = qrv::LoadResourceString(1119);
        second = templateName();
        break;
    case kDocToleranceBand:
        first = "Tolerance";
        second = templateName();
        break;
    case kDocTarvelCurve:
        first = "Tarvel-Cure";
        second = templateName();
        break;
    default:
        return;
    }

    const int v = qrv::ReadSettingInt("Graph Options", "Shadow Direction", 1);
    const int n = qrv::ReadSettingInt("Graph Options", "Shadow Depth", 3);
    const int dy = v / 3 - 1;
    const int dx = v % 3 - 1;

    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    const gdi::Font oldFont = dc.SelectFont(dc.PointFont(m_nTitlePointSize));
    const unsigned oldAlign = dc.SetTextAlign(gdi::TextAlign::Left | gdi::TextAlign::Top);
    const QString firstText = qs(first);
    const qrv::Size ext = dc.GetTextExtent(firstText);
    int x = rect.left + rect.width() / 2 - ext.cx / 2 - n * dx;
    int y = rect.top + rect.height() / 2 - ext.cy / 2 - n * dy;
    const Colour oldColour = dc.SetTextColor(qrv::GetColourSetting(36));
    for (int i = 0; i < n; ++i) {
        dc.TextOut(x, y, firstText);
        x += dx;
        y += dy;
    }
    dc.SetTextColor(qrv::GetColourSetting(37));
    dc.TextOut(x, y, firstText);
    dc.SelectFont(oldFont);
    if (!second.empty()) {
        dc.SetTextColor(0);
        dc.TextOut(x, y + ext.cy, qs(second));
    }
    dc.SetTextColor(oldColour);
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
}

void CGraph::ClipToRect(const Rect& rect)
{
    if (!m_pDC || m_pDC->IsMetafile())
        return;
    // The device context maps logical to device units itself (a preview
    // scales in its target), so the rectangle is given as it is.
    m_pDC->SelectClipRgn(nullptr);
    m_pDC->IntersectClipRect(rect);
}

bool CGraph::DrawsInColour() const
{
    if (m_pDC && m_pDC->IsPrinting())
        return qrv::graph::ReadPrintInColor() != 0;
    return true;
}

void CGraph::DrawKey(const Rect& plot)
{
    const int position = qrv::graph::ReadPrintKeyPosition();
    if (position < 0 || position > 3 || !m_pDC || !m_pDoc || !m_bDrawFlag)
        return;
    CProfileDocument* profile = m_pDoc->GetProfileDocument();
    if (!profile)
        return;
    CSubDocument::PreserveModified keep(*profile);
    gdi::DC& dc = *m_pDC;
    CProbeDocument* probes = profile->GetProbeDocument();

    struct Row {
        int probe;
        QString name;
    };
    std::vector<Row> rows;
    int W = 0, H = 0;
    const int count = profile->CountResultProbes();
    for (int k = 0; k < count; ++k) {
        const int p = profile->GetResultProbe(k);
        if (p < 0 || (probes && !probes->IsProbeEnabled(p)))
            continue;
        std::string name;
        profile->GetProbeName(p, name);
        Row r{p, qs(name)};
        const qrv::Size s = dc.GetTextExtent(r.name);
        W = std::max(W, int(s.cx));
        H = std::max(H, int(s.cy));
        rows.push_back(std::move(r));
    }
    if (H == 0)
        H = dc.GetTextMetrics().height;
    const int L = 5 * H / 2;

    int t = 1;
    bool solid = true;
    if (dc.IsPrinting()) {
        t = qrv::graph::ReadPrintLineThickness();
        solid = qrv::graph::ReadPrintSolidLines() != 0;
    }

    const int c = plot.left, d = plot.top, e = plot.right, b = plot.bottom;
    const int shown = int(rows.size());
    const int columnWidth = W + 6 * L / 5;
    // The key with its rows in k columns side by side, in the corner asked
    // for: its header; `perColumn` gets the rows of a column.
    auto cornerOf = [&](int k, int& perColumn) {
        perColumn = (shown + k - 1) / k;
        Rect r;
        switch (position) {
        case 0:
            r = {c + L, d, c + L + W + 6 * L / 5, d + H};
            break;
        case 1:
            r = {e - W - 6 * L / 5 - H / 2, d, e - H / 2, d + H};
            break;
        case 2:
            r.left = c + 6 * W / 5;
            r.right = r.left + W + 6 * L / 5;
            r.top = d + (b - d) - (perColumn + 2) * H;
            r.bottom = r.top + H;
            break;
        default:
            r = {e - 2 * W - 6 * L / 5 - H / 2, d, e - W - H / 2, d + H};
            r.top += (b - d) - (perColumn + 2) * H;
            r.bottom = r.top + H;
            break;
        }
        if (position == 0 || position == 2)
            r.right = r.left + k * columnWidth;
        else
            r.left = r.right - k * columnWidth;
        return r;
    };
    // A key taller than the plot puts its rows side by side in as many
    // columns as it needs to fit.
    const int fit = std::max(1, (b - d) / H - 2);
    int columns = shown > fit ? (shown + fit - 1) / fit : 1;
    int nRows = 0;  // rows in a column
    Rect header = cornerOf(columns, nRows);

    // The corner asked for, unless the key would hide curves there: then the
    // place along the top or the bottom edge of the plot, from that corner
    // on, that hides the fewest (the first that hides none); when every place
    // hides some, the same with the rows in more, shorter columns.
    if (!m_footprint.IsEmpty()) {
        const int shadow = H / 20 + 1;
        const bool fromRight = position == 1 || position == 3;
        const int step = std::max(1, H / 2);
        int best = INT_MAX;
        for (int k = columns; k <= std::max(1, shown) && best > 0; ++k) {
            int perColumn = 0;
            const Rect corner = cornerOf(k, perColumn);
            const int width = corner.width(), height = H + perColumn * H + H / 4;
            if (k > columns && width + shadow > e - c - H)
                break;
            auto covered = [&](int left, int top) {
                return m_footprint.Covered(Rect{left, top, left + width + shadow, top + height + shadow});
            };
            auto consider = [&](int left, int top) {
                const int n = covered(left, top);
                if (n < best) {
                    best = n;
                    header = {left, top, left + width, top + H};
                    columns = k;
                    nRows = perColumn;
                }
            };
            consider(corner.left, corner.top);
            const int lowest = c + H / 2, highest = e - H / 2 - width - shadow;
            const int topEdge = d, bottomEdge = d + (b - d) - (perColumn + 2) * H;
            const int edges[2] = {position < 2 ? topEdge : bottomEdge, position < 2 ? bottomEdge : topEdge};
            for (int j = 0; j < 2 && best > 0 && highest >= lowest; ++j)
                for (int i = 0; lowest + i * step <= highest && best > 0; ++i)
                    consider(fromRight ? highest - i * step : lowest + i * step, edges[j]);
        }
    }

    const bool colour = qrv::graph::ReadPrintInColor() != 0;
    const Colour oldText = dc.GetTextColor();
    const gdi::BkMode oldMode = dc.SetBkMode(gdi::BkMode::Transparent);
    dc.FillSolidRect(header, colour ? qrv::GetColourSetting(50) : qrv::rgb(255, 255, 255));
    if (colour)
        dc.SetTextColor(qrv::GetColourSetting(49));
    Rect textRect = header;
    dc.DrawText(qs(qrv::LoadResourceString(1232)), textRect,
                gdi::DT::Center | gdi::DT::VCenter | gdi::DT::SingleLine | gdi::DT::NoPrefix);
    dc.SetTextColor(oldText);

    const Rect body{header.left, header.bottom, header.right, header.bottom + nRows * H + H / 4};
    dc.FillSolidRect(body, qrv::rgb(255, 255, 255));
    const gdi::Pen oldPen = dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, 0, 0));
    dc.MoveTo(header.left, header.bottom);
    dc.LineTo(header.right, header.bottom);

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const int left = header.left + int(i) / nRows * columnWidth, top = header.top + 5 * H / 4 + int(i) % nRows * H;
        const Rect row{left, top, left + columnWidth, top + H};
        int flag = 0;
        const Colour probeColour = probes ? probes->GetProbeColour(r.probe, flag) : qrv::GetProbeColour(r.probe);
        const int style = solid ? 0 : (r.probe % 10) + 1;
        const int y = row.top + (H - t) / 2;
        StrokeStyledPath(dc, t, style, probeColour, row.left + L / 5, y, row.left + L / 5 + 3 * L / 5, y);
        Rect nameRect{row.left + L, row.top, row.right, row.bottom};
        dc.DrawText(r.name, nameRect, gdi::DT::Left | gdi::DT::VCenter | gdi::DT::SingleLine | gdi::DT::NoPrefix);
    }

    const Rect whole{header.left, header.top, header.right, body.bottom};
    dc.FrameRect(whole, gdi::Brush(0));
    dc.SelectPen(gdi::Pen(gdi::PenStyle::Solid, std::max(1, H / 10), qrv::rgb(0xC0, 0xC0, 0xC0)));
    dc.MoveTo(whole.left + H / 10, whole.bottom + H / 20);
    dc.LineTo(whole.right + H / 20, whole.bottom + H / 20);
    dc.LineTo(whole.right + H / 20, whole.top + H / 10);
    dc.SelectPen(oldPen);
    dc.SetBkMode(oldMode);
}

bool CGraph::KeepsFootprint() const
{
    const int position = qrv::graph::ReadPrintKeyPosition();
    return m_pDC && m_pDC->IsPrinting() && m_bDrawFlag && position >= 0 && position <= 3;
}

void CCurveFootprint::Reset(const Rect& area)
{
    m_nLeft = area.left;
    m_nTop = area.top;
    m_nBottom = area.bottom;
    const size_t n = area.isEmpty() ? 0 : size_t(area.right - area.left + 1);
    m_top.assign(n, INT_MAX);
    m_bottom.assign(n, INT_MIN);
    m_bEmpty = true;
}

void CCurveFootprint::mark(int x, int y0, int y1)
{
    const int64_t i = int64_t(x) - m_nLeft;
    if (i < 0 || i >= int64_t(m_top.size()))
        return;
    if (y0 > y1)
        std::swap(y0, y1);
    if (y1 < m_nTop || y0 > m_nBottom)
        return;
    y0 = std::max(y0, m_nTop);
    y1 = std::min(y1, m_nBottom);
    m_top[size_t(i)] = std::min(m_top[size_t(i)], y0);
    m_bottom[size_t(i)] = std::max(m_bottom[size_t(i)], y1);
    m_bEmpty = false;
}

void CCurveFootprint::AddSegment(Point a, Point b)
{
    if (m_top.empty())
        return;
    if (a.x > b.x)
        std::swap(a, b);
    if (a.x == b.x) {
        mark(a.x, a.y, b.y);
        return;
    }
    // Each column gets the rows the segment passes through within it.
    const int first = std::max(a.x, m_nLeft), last = std::min(b.x, m_nLeft + int(m_top.size()) - 1);
    const double slope = double(b.y - a.y) / double(b.x - a.x);
    for (int x = first; x <= last; ++x) {
        const double x0 = std::max(double(a.x), x - 0.5), x1 = std::min(double(b.x), x + 0.5);
        const double y0 = a.y + slope * (x0 - a.x), y1 = a.y + slope * (x1 - a.x);
        mark(x, int(std::floor(std::min(y0, y1))), int(std::ceil(std::max(y0, y1))));
    }
}

void CCurveFootprint::AddPolyline(const Point* points, int count)
{
    if (count == 1)
        AddSegment(points[0], points[0]);
    for (int i = 1; i < count; ++i)
        AddSegment(points[i - 1], points[i]);
}

int CCurveFootprint::Covered(const Rect& r) const
{
    int n = 0;
    const int first = std::max(r.left, m_nLeft), last = std::min(r.right, m_nLeft + int(m_top.size()));
    for (int x = first; x < last; ++x) {
        const size_t i = size_t(x - m_nLeft);
        n += m_top[i] <= r.bottom && m_bottom[i] >= r.top;
    }
    return n;
}

void StrokePathWithPen(Colour colour, gdi::DC& dc, int width, bool round)
{
    const gdi::Pen pen = round ? gdi::Pen::Geometric(gdi::PenStyle::Solid, width, colour, gdi::LineCap::Round,
                                                     gdi::LineJoin::Round)
                               : gdi::Pen::Geometric(gdi::PenStyle::Solid, width, colour, gdi::LineCap::Flat,
                                                     gdi::LineJoin::Miter);
    const gdi::Pen old = dc.SelectPen(pen);
    dc.StrokePath();
    dc.SelectPen(old);
}

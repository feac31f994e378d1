#include "graph/twod/kindgraphs.h"

#include "data/doctypes.h"
#include "data/srcdoc.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"
#include "settings/units.h"

namespace {

constexpr int kCureAxis = 9;
constexpr int IDS_GRAPHICAL_CURE = 1233;
constexpr int IDS_CURE = 1234;

}  // namespace

// ------------------------------------------------------------------ dew point

C2DDewPointGraph::C2DDewPointGraph(qrv::graph::IGraphHost* view, bool publish) : C2DGraph(view, false)
{
    m_bDewPointMode = 1;
    m_nExcludedKind = 3;
    m_arrHiddenProbes = {0, 1};
    CSrcDoc* doc = ViewDocument();
    if (CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*profile);
        LoadSecondAxis(profile);
    }
    if (view)
        view->HideExtraPanes(true);
    if (publish)
        PublishHiddenProbes();
}

// ----------------------------------------------------------------------- cure

C2DCureGraph::C2DCureGraph(qrv::graph::IGraphHost* view) : C2DGraph(view, false)
{
    m_nSecondAxis = 0;
    m_nAxis = kCureAxis;
    SetZoom(0, false, true);
    m_bTimeCursor = 0;
}

int C2DCureGraph::GetPaneText(std::string& text, int index)
{
    text.clear();
    switch (index) {
    case 0:
        if (m_nAxisMode == 1)
            qrv::LengthUnitText(text, m_nDistanceUnit);
        else
            TimeAxisHint(text);
        return m_bAxisModeChangeable;
    case 1:
        GetTitleText(1, text);
        return 0;
    default:
        return 0;
    }
}

int C2DCureGraph::OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint)
{
    if (hint.id == HINT_ZOOM_WINDOW && ViewDocument())
        return 1;
    return C2DGraph::OnUpdate(sender, hint);
}

void C2DCureGraph::OnLButtonDown() {}

int C2DCureGraph::Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag)
{
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    if (CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*profile);
        m_plot.SetYRange(profile->GetMaximumCurveTotal() + 10, 0, m_nAxis);
    }
    return C2DGraph::Layout(dc, in, out, flag);
}

int C2DCureGraph::OnPaneClick(int pane)
{
    if (pane == qrv::graph::PaneTemperatureUnit)
        return 0;
    return C2DGraph::OnPaneClick(pane);
}

void C2DCureGraph::SetZoomWindow(float, float, float, float, int) {}

void C2DCureGraph::DrawOverlays() {}

void C2DCureGraph::UpdateSecondAxis(CProfileDocument*) { m_nSecondAxis = 0; }

void C2DCureGraph::DrawCurveLayer()
{
    if (!m_pDC)
        return;
    m_bComputedCurves = 1;
    m_pDC->SelectClipRgn(nullptr);
    DrawAxes(ShowsGrid());
    DrawComputedCurves();
    ClipToPlot();
}

void C2DCureGraph::GetTitleText(int index, std::string& text)
{
    text.clear();
    auto str = [&](int id) { return m_pView ? m_pView->LoadString(id) : qrv::LoadResourceString(id); };
    if (index == 0)
        text = str(IDS_GRAPHICAL_CURE);
    else if (index == 1)
        text = str(IDS_CURE);
}

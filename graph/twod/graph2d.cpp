// The 2-D graph object: construction from the document and the settings,
// units, zoom windows, menu commands, status-bar panes and update hints.
#include "graph/twod/graph2d.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

#include "data/doctypes.h"
#include "data/profileresults.h"
#include "data/resultcolumn.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "graph/records/annotation.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"
#include "settings/units.h"



namespace {

// Reads of document values keep the modified mark of the sub-document.
struct KeepMark {
    explicit KeepMark(CSrcDoc* doc)
    {
        // Without a document or sub-document the guard stays empty, so callers need no check of
        // their own.
        if (doc && doc->GetSubDocument())
            keep.emplace(*doc->GetSubDocument());
    }
    std::optional<CSubDocument::PreserveModified> keep;
};

}  // namespace

// Units come before the zoom because SetZoom reads the temperature unit, and the axis number is
// set before both. Construction sets the window without sending a zoom hint.
C2DGraph::C2DGraph(qrv::graph::IGraphHost* view, bool publish) : CGraph(view)
{
    m_nAxis = 1;
    m_bAxisModeChangeable = 1;
    m_nTimeStyle = 0;
    m_nAxisMode = 0;
    m_nTemperatureUnit = view ? view->DefaultTemperatureUnit() : 0;
    m_ptMouse = {0, 0};
    m_nCursorX = 0;
    m_nCursorSample = -1;
    m_nHighlightSection = -1;

    LoadUnits(1 | 4);
    SetZoom(0, false, true);

    m_bTimeCursor = 1;
    m_nDragMode = 0;
    m_bComputedCurves = 0;
    m_nSecondAxis = 0;

    CSrcDoc* doc = ViewDocument();
    if (CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr) {
        CSubDocument::PreserveModified keep(*profile);
        UpdateSecondAxis(profile);
        m_bComputedCurves = profile->GetOption(14);
        if (view)
            view->SetWideReadoutPane(profile->GetRunDaySpan() > 0);
        // The first dew point probe is hidden together with the last probe of the profile. With
        // six probes and the dew point at index 4, probes 4 and 5 are hidden.
        for (int p = 0; p < profile->GetProbeCount(); ++p) {
            if (profile->IsDewPointProbe(p)) {
                m_arrHiddenProbes.push_back(uint32_t(p));
                m_arrHiddenProbes.push_back(uint32_t(profile->GetProbeCount() - 1));
                break;
            }
        }
        // Computed curves take over the second axis as kind 9, whatever kind UpdateSecondAxis
        // found.
        if (m_bComputedCurves)
            m_nSecondAxis = 9;
    }
    if (view) {
        m_bShowEvents = view->HasFeature(14);
        m_bAcrossAnnotations = view->HasFeature(13);
        view->HideExtraPanes(m_nSecondAxis == 0);
    }
    LoadAxisSettings();
    // A graph built with publish off leaves the profile's hidden probes as they are and sends no
    // hint about them.
    if (publish)
        PublishHiddenProbes();
}

C2DGraph::~C2DGraph() = default;

CSrcDoc* C2DGraph::ViewDocument() const
{
    CSrcDoc* doc = m_pView ? m_pView->GetSrcDoc() : nullptr;
    // A document without a type counts as no document, so callers test just for null.
    return doc && doc->HasDocumentType() ? doc : nullptr;
}

// --------------------------------------------------------------- hidden probes

void C2DGraph::PublishHiddenProbes()
{
    CSrcDoc* doc = ViewDocument();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!profile)
        return;
    // The profile gets the new list before the hint goes out, so views that read it on the hint
    // find the current state.
    profile->SetHiddenProbes(std::vector<int32_t>(m_arrHiddenProbes.begin(), m_arrHiddenProbes.end()));
    if (m_pView)
        m_pView->UpdateMainDocumentViews({HINT_HIDDEN_PROBES, static_cast<const void*>(profile)});
}

bool C2DGraph::IsProbeHidden(int probe) const
{
    return std::find(m_arrHiddenProbes.begin(), m_arrHiddenProbes.end(), uint32_t(probe)) != m_arrHiddenProbes.end();
}

void C2DGraph::LoadSecondAxis(CProfileDocument* profile)
{
    // The order matters: UpdateSecondAxis resets the axis, and the computed curves may then claim
    // it.
    UpdateSecondAxis(profile);
    m_bComputedCurves = profile->GetOption(14);
    if (m_bComputedCurves)
        m_nSecondAxis = 9;
}

void C2DGraph::UpdateSecondAxis(CProfileDocument* profile)
{
    m_nSecondAxis = 0;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        m_nSecondAxis = int32_t(profile->GetFirstNonTemperatureKind());
    }
    // The excluded kind is not drawn, so it gets no axis either; 0 means there is none.
    if (m_nSecondAxis == m_nExcludedKind)
        m_nSecondAxis = 0;
}

// ------------------------------------------------------------------------ units

void C2DGraph::LoadUnits(int flags)
{
    // Bit 1 of the flags loads the distance unit and precision, bit 4 the temperature unit. Line
    // speed and axis mode are handled on every call with a document.
    CSrcDoc* doc = ViewDocument();
    double speed = 10000;
    if (!doc) {
        // Without a document the host's default unit holds, and the axis mode can no longer be
        // changed from the pane.
        m_nTemperatureUnit = m_pView ? m_pView->DefaultTemperatureUnit() : 0;
        m_bAxisModeChangeable = 0;
        if (flags & 1) {
            m_nDistanceUnit = 0;
            m_nDistancePrecision = 0;
        }
    } else {
        KeepMark keep(doc);
        CProductDocument* product = doc->GetProductDocument();
        COvenSetupDocument* setup = doc->GetOvenSetupDocument();
        COvenDocument* oven = doc->GetOvenDocument();
        CTemplateDocument* tmpl = doc->GetTemplateDocument();
        CProfileDocument* based = doc->GetProfileBasedDocument();
        if (flags & 4) {
            // Later sources win: a template overrides the oven, and without a template the product
            // comes before the oven setup.
            if (oven)
                m_nTemperatureUnit = oven->GetTemperatureUnit();
            if (tmpl)
                m_nTemperatureUnit = tmpl->GetTemperatureUnit();
            else if (product)
                m_nTemperatureUnit = product->GetValue(0);
            else if (setup)
                m_nTemperatureUnit = setup->GetTemperatureUnit();
        }
        if (setup) {
            speed = setup->GetLineSpeed();
        } else {
            // Without an oven setup the mode comes from the profile-based document; with neither,
            // the axis is fixed to distance.
            if (based) {
                m_nAxisMode = based->GetOption16();
            } else {
                m_bAxisModeChangeable = 0;
                m_nAxisMode = 1;
            }
            speed = 10000;
        }
        if (flags & 1) {
            if (oven) {
                m_nDistanceUnit = oven->GetDistanceUnit();
                m_nDistancePrecision = int16_t(oven->GetPrecision());
            } else {
                m_nDistanceUnit = 2;
                m_nDistancePrecision = 3;
            }
        }
    }
    // Values other than 1 become 0, so the rest of the class can treat the unit as a two-way
    // choice.
    m_nTemperatureUnit = m_nTemperatureUnit == 1 ? 1 : 0;
    m_plot.SetLineSpeed(speed);
}

void C2DGraph::LoadAxisSettings()
{
    // The four axes share their setting names and differ by index; their colours are settings 69
    // to 72.
    for (int i = 0; i < 4; ++i) {
        m_gridOn[i] = int32_t(qrv::ReadSettingIndexed("Graph Options", "Graph Axis", i, 0));
        m_gridStyles[i] = int32_t(qrv::ReadSettingIndexed("Graph Options", "Graph Axis Style", i, 2));
        m_axisColours[i] = qrv::GetColourSetting(69 + i);
    }
    // Grid lines have separate widths for screen and print, 1 and 2 unless set.
    m_nScreenGridWidth = int32_t(qrv::ReadSettingIndexed("Graph Options", "GridLine thickness", 0, 1));
    m_nPrintGridWidth = int32_t(qrv::ReadSettingIndexed("Graph Options", "GridLine thickness", 1, 2));
}

float C2DGraph::ToDisplayTemperature(float value, int axis) const
{
    // Axis 1 is converted and other axes pass through unchanged: 100 becomes 212 when unit 1 is
    // chosen. FromDisplayTemperature is the inverse.
    return axis == 1 && m_nTemperatureUnit == 1 ? value * 9 / 5 + 32 : value;
}

float C2DGraph::FromDisplayTemperature(float value, int axis) const
{
    return axis == 1 && m_nTemperatureUnit == 1 ? (value - 32) * 5 / 9 : value;
}

bool C2DGraph::HasAbsoluteStart()
{
    CSrcDoc* doc = ViewDocument();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!profile)
        return false;
    CSubDocument::PreserveModified keep(*profile);
    double date = 0;
    struct tm tm {};
    // A stored date of 0 or one that cannot be converted counts as no start time.
    return profile->GetDateTime(ZLM_START_RUN_DATE_TIME, date) && date != 0 && AutomationDateToTm(date, tm);
}

bool C2DGraph::IsRelativeTime()
{
    // Without a start date there are no clock times to show, so the stored choice is ignored. Past
    // this test the document and its profile are known to exist.
    if (!HasAbsoluteStart())
        return true;
    CProfileDocument* profile = ViewDocument()->GetProfileDocument();
    CSubDocument::PreserveModified keep(*profile);
    return profile->GetInfo(ZLM_RELATIVE_TIME) != 0;
}

bool C2DGraph::GetSampleDateTime(int64_t hundredths, double& date, bool absolute)
{
    // The document being drawn goes before the view's own, which may be a different one.
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!profile)
        return false;
    CSubDocument::PreserveModified keep(*profile);
    return profile->GetSampleDateTime(hundredths, date, absolute);
}

void C2DGraph::TimeAxisHint(std::string& text)
{
    // Clock times are hours, minutes and seconds, whatever the duration style.
    qrv::FormatDurationHint(text, IsRelativeTime() ? m_nTimeStyle : 4);
}

bool C2DGraph::FormatTime(int32_t hundredths, int flag, std::string& text)
{
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        // The flag has an effect with a profile alone; otherwise the value is formatted as a plain
        // duration.
        profile->FormatSampleTime(hundredths, flag, m_nTimeStyle, text);
    } else {
        qrv::FormatDuration(text, hundredths, m_nTimeStyle);
    }
    return true;
}

// ------------------------------------------------------------------------- zoom

double C2DGraph::GetLineSpeed()
{
    CSrcDoc* doc = ViewDocument();
    COvenSetupDocument* setup = doc ? doc->GetOvenSetupDocument() : nullptr;
    // The fallback of 10000 matches the one in LoadUnits, so zoom and plot agree on the speed.
    if (!setup)
        return 10000;
    CSubDocument::PreserveModified keep(*setup);
    return setup->GetLineSpeed();
}

double C2DGraph::ZoneLineSpeed() const
{
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    COvenSetupDocument* setup = doc ? doc->GetOvenSetupDocument() : nullptr;
    double v = 10000;
    if (setup) {
        CSubDocument::PreserveModified keep(*setup);
        v = setup->GetLineSpeed();
    }
    // A speed that is not positive comes back as 0, which leaves callers one value to test.
    return v > 0 ? v : 0;
}

double C2DGraph::GetOvenTotals(double& top, double& bottom)
{
    // Both limits are set before the first return and are then only widened: settings of 180 and
    // 220 give a top of 220 and leave the bottom at 15.
    top = 30;
    bottom = 15;
    CSrcDoc* doc = ViewDocument();
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    if (!oven)
        return 0;
    KeepMark keep(doc);
    COvenSetupDocument* setup = doc->GetOvenSetupDocument();
    double length = 0;
    const int zones = oven->GetZoneCount();
    const int controls = oven->GetControlsPerZone();
    for (int i = 0; i < zones; ++i) {
        // Zone lengths and control types count from 1, control settings from 0.
        length += oven->GetZoneLength(i + 1);
        if (!setup)
            continue;
        for (int j = 0; j < controls; ++j) {
            int32_t value = 0;
            // Just controls of type 0 hold a temperature; values of other types must not be
            // decoded as one.
            if (oven->GetControlType(j + 1) != 0 || !setup->GetEffectiveControlSetting(i, j, value))
                continue;
            const double t = qrv::DecodeTemperature(qrv::ReadingWord(value));
            top = std::max(top, t);
            bottom = std::min(bottom, t);
        }
    }
    return length;
}

void C2DGraph::EnforceMinimumSpan(float& xStart, float& xEnd, float& top, float& bottom)
{
    // A short span grows equally on both sides: 10 to 12 lacks 3, so it becomes 8.5 to 13.5. This
    // also avoids an empty range, which could not be mapped to pixels.
    if (xEnd - xStart < 5) {
        const float d = (5 - (xEnd - xStart)) / 2;
        xStart -= d;
        xEnd += d;
    }
    if (top - bottom < 5) {
        const float d = (5 - (top - bottom)) / 2;
        top += d;
        bottom -= d;
    }
}

void C2DGraph::SetZoomWindow(float xStart, float xEnd, float top, float bottom, int axis)
{
    // The span is widened before it is sent, so that the plot and the other views get the same
    // window.
    EnforceMinimumSpan(xStart, xEnd, top, bottom);
    m_plot.SetRange(xStart, top, xEnd, bottom, axis);
    if (m_pView) {
        // The hint points to a local variable, so receivers have to copy the values before the
        // call returns.
        const CZoomRect zoom{top, bottom, xStart, xEnd, axis};
        m_pView->UpdateMainDocumentViews({HINT_ZOOM_WINDOW, static_cast<const void*>(&zoom)});
    }
}

bool C2DGraph::GetZoomWindow(float& xStart, float& xEnd, float& top, float& bottom, int& axis)
{
    m_plot.GetValueRect(xStart, top, xEnd, bottom, m_nAxis);
    axis = m_nAxis;
    return true;
}

void C2DGraph::SetZoom(int kind, bool apply, bool initial)
{
    // Kind 10 goes back to the saved window, 0 shows the full run, 1 the process and 1000 follows
    // live readings. With apply the window is also sent to the other views; initial marks the call
    // from the constructor.
    CSrcDoc* doc = ViewDocument();
    if (kind == 10) {
        // The saved window is stored as start, top, end, bottom, while SetZoomWindow takes both X
        // values first; hence the index order.
        SetZoomWindow(m_rectSavedZoom[0], m_rectSavedZoom[2], m_rectSavedZoom[1], m_rectSavedZoom[3], m_nAxis);
    } else if (!doc) {
        const float top = m_nAxis == 1 ? 1305.0f : 100.0f;
        if (apply)
            SetZoomWindow(0, 10000, top, 0, m_nAxis);
        else
            m_plot.SetRange(0, top, 10000, 0, m_nAxis);
    } else {
        KeepMark keep(doc);
        double T1 = 30, T0 = 15;
        const double L = GetOvenTotals(T1, T0);
        double X0 = 0, X1 = 0;
        const double v = GetLineSpeed();
        if (v > 0) {
            // The time through the oven in seconds: a length of 20000 at a speed of 10000 gives
            // 7200, and the window then runs from -720 to 7920.
            const int64_t d = int64_t(L) * 3600 / int64_t(v);
            if (d > 0) {
                X0 = -0.1 * double(d);
                X1 = 1.1 * double(d);
            }
        }
        // Set once the paint type or the tolerance sections give the limits. Measured extremes
        // then only widen the range; otherwise they replace the defaults.
        bool fixed = false;
        if (CProductDocument* product = doc->GetProductDocument()) {
            // A paint type whose temperatures are not set fixes nothing: the
            // run's own extremes make the window.
            const qrv::ReadingWord upper = qrv::ReadingWord(product->GetValue(6));
            const qrv::ReadingWord lower = qrv::ReadingWord(product->GetValue(5));
            if (qrv::IsValidReading(upper) && qrv::IsValidReading(lower)) {
                T1 = qrv::DecodeTemperature(upper);
                T0 = qrv::DecodeTemperature(lower);
                fixed = true;
            }
        }
        if (CProfileDocument* P = doc->GetProfileBasedDocument()) {
            CSubDocument::PreserveModified keepProfile(*P);
            CSampleReader reader(*P);
            // The largest probe shift widens the sample range at both ends, so that shifted
            // readings are searched too.
            int32_t m = 0;
            for (int p = 0; p < P->GetProbeCount(); ++p)
                m = std::max(m, P->GetProbeShift(p));
            int64_t D = 0;
            const auto& sections = P->GetToleranceSections();
            if (!sections.empty()) {
                // The lower limit starts high so that the sections decide it. The upper limit
                // keeps its earlier value and can only rise.
                T0 = 1000;
                for (const auto& s : sections) {
                    T1 = std::max({T1, qrv::DecodeTemperature(s.m_UpperStart), qrv::DecodeTemperature(s.m_UpperEnd)});
                    T0 = std::min({T0, qrv::DecodeTemperature(s.m_LowerStart), qrv::DecodeTemperature(s.m_LowerEnd)});
                    D += s.m_Duration;
                }
                fixed = true;
            }
            int32_t s0 = -m, s1 = P->GetInfo(ZLM_NUMBER_OF_READINGS) + m;
            // Section durations are in hundredths of a second: a total of 180000 ends the window
            // at 1800 seconds.
            if (D != 0) {
                s1 = reader.SecondsToSample(double(D) / 100);
                X1 = double(D) / 100;
            }
            CProfileResults results(*P);
            const qrv::ReadingWord hi = results.GetMaximumTemperature(s0, s1, 0);
            const qrv::ReadingWord lo = results.GetMinimumTemperature(s0, s1, 0);
            // A run without a valid temperature keeps the range found so far.
            if (qrv::IsValidReading(hi) && qrv::ReadingKind(hi) == qrv::kReadingKindTemperature) {
                const double t = qrv::DecodeTemperature(hi);
                // With limits of 180 and 200 and a run between 25 and 190, the range becomes 25 to
                // 200.
                if (!fixed || t > T1)
                    T1 = t;
            }
            if (qrv::IsValidReading(lo) && qrv::ReadingKind(lo) == qrv::kReadingKindTemperature) {
                const double t = qrv::DecodeTemperature(lo);
                if (!fixed || t < T0)
                    T0 = t;
            }
            const int columns = P->GetOption(4);
            for (int c = 0; c < columns; ++c) {
                CResultColumn column;
                std::string title;
                if (!P->GetResultColumnTitle(0, c, column, title, m_nTemperatureUnit, 0))
                    continue;
                // A column's own temperature parameter raises the top so that its level stays in
                // view. Columns that take it from the probe maximum add nothing beyond the
                // extremes found above.
                if (column.GetKind() == 10 && column.GetParameterSource(0) != CResultColumn::kSourceProbeMaximum) {
                    const int32_t w = P->GetResultColumnParameter(column, 0, -1);
                    if (w > 0)
                        T1 = std::max(T1, qrv::DecodeTemperature(qrv::ReadingWord(w)));
                }
            }
            // The process window stops at the times found so far; the other two kinds stretch it
            // over the whole run.
            if (kind == 0 || kind == 1000) {
                double E = reader.SampleToSeconds(P->GetSampleCount());
                // A live run shows at least 300 seconds, so the time axis does not rescale with
                // each new reading at the start.
                if (kind == 1000 && E < 300)
                    E = 300;
                // The window is extended but not cut here, and the sample limit moves with it so
                // that both describe the same range.
                if (E > X1) {
                    X1 = E;
                    s1 = reader.SecondsToSample(E);
                }
                const double S = reader.SampleToSeconds(0);
                if (S < X0) {
                    X0 = S;
                    s0 = reader.SecondsToSample(S);
                }
            }
            // A plain recalculation, such as the one for live readings, leaves the document's zoom
            // range untouched.
            if (apply || initial)
                doc->GetSubDocument()->SetZoomRange(-1, s0, s1);
        }
        // A tenth of the span is added above and below: 25 to 200 is shown as 7.5 to 217.5.
        const double g = (T1 - T0) * 0.1;
        if (apply) {
            SetZoomWindow(float(X0), float(X1), float(T1 + g), float(T0 - g), m_nAxis);
        } else {
            bool saved = false;
            // A window stored in the profile wins over the computed one at construction, and it is
            // copied so that kind 10 can return to it.
            if (initial && UsesSavedZoom()) {
                if (CProfileDocument* P = doc->GetProfileBasedDocument()) {
                    float z[4];
                    if (P->GetSavedZoom(z)) {
                        std::copy(z, z + 4, m_rectSavedZoom);
                        m_plot.SetRange(z[0], z[1], z[2], z[3], m_nAxis);
                        saved = true;
                    }
                }
            }
            if (!saved) {
                // A flat run still gets a window a few degrees high.
                float x0 = float(X0), x1 = float(X1), top = float(T1 + g), bottom = float(T0 - g);
                EnforceMinimumSpan(x0, x1, top, bottom);
                // Without a stored window the first computed one becomes the window that kind 10
                // restores.
                if (initial) {
                    m_rectSavedZoom[0] = x0;
                    m_rectSavedZoom[1] = top;
                    m_rectSavedZoom[2] = x1;
                    m_rectSavedZoom[3] = bottom;
                }
                m_plot.SetRange(x0, top, x1, bottom, m_nAxis);
            }
        }
    }
    // The windows set here belong to no single zone, so stepping to the next zone starts again at
    // zone 1.
    m_nCurrentZone = 0;
}

bool C2DGraph::ZoomToZone(int n)
{
    CSrcDoc* doc = ViewDocument();
    COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr;
    if (!oven)
        return false;
    KeepMark keep(doc);
    // Going beyond the last zone shows the full window and resets the zone to 0, which lets
    // OnNextZone run in a circle.
    if (oven->GetZoneCount() < n) {
        SetZoom(0, true, false);
        return true;
    }
    double T1 = 30, T0 = 15;
    const double a = double(oven->GetZoneLengthSum(n));
    // The sum is the distance to the start of zone n, so adding the zone's length gives its end.
    const double b = a + oven->GetZoneLength(n);
    if (b <= 0)
        return false;
    // A speed of 0 or less cannot turn distance into time; the window and the current zone then
    // stay as they are.
    const double v = GetLineSpeed();
    if (v <= 0)
        return false;
    // With a zone from 1000 to 1500 and a speed of 10000, the window runs from 360 to 540 seconds.
    const double t0 = a * 3600 / v, t1 = b * 3600 / v;
    if (CProfileDocument* P = doc->GetProfileBasedDocument()) {
        CSubDocument::PreserveModified keepProfile(*P);
        CSampleReader reader(*P);
        CProfileResults results(*P);
        const qrv::ReadingWord hi = results.GetMaximumTemperature(reader.SecondsToSample(t0), reader.SecondsToSample(t1), 0);
        const qrv::ReadingWord lo = results.GetMinimumTemperature(reader.SecondsToSample(t0), reader.SecondsToSample(t1), 0);
        // A zone without valid readings keeps the defaults of 30 and 15 as its starting limits.
        if (qrv::IsValidReading(hi))
            T1 = qrv::DecodeTemperature(hi);
        if (qrv::IsValidReading(lo))
            T0 = qrv::DecodeTemperature(lo);
    }
    if (COvenSetupDocument* setup = doc->GetOvenSetupDocument()) {
        // The zone's set temperatures are included, so the set level stays visible even when the
        // probes did not reach it.
        for (int j = 0; j < oven->GetControlsPerZone(); ++j) {
            int32_t value = 0;
            if (oven->GetControlType(j + 1) != 0 || !setup->GetEffectiveControlSetting(n - 1, j, value))
                continue;
            const double t = qrv::DecodeTemperature(qrv::ReadingWord(value));
            T1 = std::max(T1, t);
            T0 = std::min(T0, t);
        }
    }
    // Room above the peak and below the lowest reading, a tenth of the span
    // as in the full window, so that neither lies on the plot's border.
    const double room = std::max(1.0, (T1 - T0) / 10);
    // Zones are shown on axis 1, the temperature axis, whichever axis is current.
    SetZoomWindow(float(t0), float(t1), float(T1 + room), float(T0 - room), 1);
    m_nCurrentZone = n;
    return true;
}

void C2DGraph::OnNextZone() { ZoomToZone(m_nCurrentZone + 1); }

void C2DGraph::OnPreviousZone()
{
    // Stepping back runs the same circle the other way: from the full window to the last zone, and
    // from zone 1 to the full window.
    if (m_nCurrentZone == 0) {
        CSrcDoc* doc = ViewDocument();
        if (COvenDocument* oven = doc ? doc->GetOvenDocument() : nullptr) {
            int zones = 0;
            {
                // The inner scope ends the guard before the zoom starts, so it covers just the
                // reading of the zone count.
                CSubDocument::PreserveModified keep(*oven);
                zones = oven->GetZoneCount();
            }
            ZoomToZone(zones);
        }
    } else if (m_nCurrentZone == 1) {
        SetZoom(0, true, false);
    } else {
        ZoomToZone(m_nCurrentZone - 1);
    }
}

// --------------------------------------------------------------------- commands

bool C2DGraph::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    // The same ids arrive for two purposes: to ask for a menu entry's state and to run it. An
    // update must change nothing but the entry.
    const bool update = msg.IsUpdate();
    auto setMode = [&](int mode) {
        if (update) {
            msg.ui->Enable(true);
            msg.ui->SetRadio(m_nAxisMode == mode);
            return true;
        }
        // This graph switches at once; the hint brings the other views to the same mode.
        m_nAxisMode = mode;
        InvalidateView(true);
        if (m_pView)
            m_pView->UpdateMainDocumentViews({HINT_AXIS_MODE, int64_t(mode)});
        return true;
    };
    auto setRelative = [&](int word) {
        if (update) {
            msg.ui->Enable(true);
            msg.ui->SetRadio(IsRelativeTime() == (word == 1));
            return true;
        }
        CSrcDoc* doc = ViewDocument();
        CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
        // Choosing the current setting again writes nothing to the profile and sends no hint.
        if (profile && profile->GetInfo(ZLM_RELATIVE_TIME) != word) {
            profile->SetInfo(ZLM_RELATIVE_TIME, word);
            if (m_pView)
                m_pView->UpdateMainDocumentViews(UpdateHint(HINT_RELATIVE_TIME));
        }
        return true;
    };
    // A disabled command still counts as handled, so it is not passed on to the base class.
    auto zoom = [&](auto&& action, bool enabled = true) {
        if (update)
            msg.ui->Enable(enabled);
        else if (enabled)
            action();
        return true;
    };
    switch (id) {
    case ID_GRAPH_AXIS_TIME:
        return setMode(0);
    case ID_GRAPH_AXIS_DISTANCE:
        return setMode(1);
    case ID_GRAPH_AXIS_TIME_DISTANCE:
        return setMode(2);
    case ID_GRAPH_TIME_RELATIVE:
        return setRelative(1);
    case ID_GRAPH_TIME_ABSOLUTE:
        return setRelative(0);
    case ID_GRAPH_ZOOM_FULL:
        return zoom([&] { SetZoom(0, true, false); });
    case ID_GRAPH_ZOOM_PROCESS:
        return zoom([&] { SetZoom(1, true, false); });
    case ID_GRAPH_ZOOM_NEXT_ZONE:
        return zoom([&] { OnNextZone(); });
    case ID_GRAPH_ZOOM_PREVIOUS_ZONE:
        return zoom([&] { OnPreviousZone(); });
    case ID_GRAPH_ZOOM_SAVED: {
        CSrcDoc* doc = ViewDocument();
        // Returning to the saved window is offered for a profile document only, the kind in which
        // OnUpdate stores it.
        return zoom([&] { SetZoom(10, true, false); }, doc && doc->GetProfileDocument());
    }
    default:
        // The zone number is the distance from ID_GRAPH_ZOOM_PROCESS, so the zone ids have to
        // follow it without a gap.
        if (id >= ID_GRAPH_ZOOM_ZONE1 && id <= ID_GRAPH_ZOOM_ZONE10)
            return zoom([&] { ZoomToZone(id - ID_GRAPH_ZOOM_PROCESS); });
        return CGraph::OnCmdMsg(id, msg);
    }
}

// ------------------------------------------------------------------ status bar

int C2DGraph::GetPaneText(std::string& text, int index)
{
    text.clear();
    switch (index) {
    case 0:
        if (m_nAxisMode == 1) {
            qrv::LengthUnitText(text, m_nDistanceUnit);
        } else {
            TimeAxisHint(text);
            // An asterisk marks clock times, to tell them from times counted from the start.
            if (!IsRelativeTime())
                text = "*" + text;
        }
        // The result follows the same flag that OnPaneClick tests before it opens the menu.
        return m_bAxisModeChangeable;
    case 1:
        qrv::TemperatureUnitText(text, m_nTemperatureUnit);
        return 1;
    case 2:
        GetTitleText(2, text);
        // Without a second axis the text is empty and the pane is reported as unused.
        return text.empty() ? 0 : 1;
    default:
        return 0;
    }
}

int C2DGraph::OnPaneClick(int pane)
{
    if (!m_pView)
        return 0;
    if (pane == qrv::graph::PaneTemperatureUnit) {
        // The unit is not changed here. The hint carries the other unit, and OnUpdate stores it,
        // so all views take the same path.
        m_pView->UpdateMainDocumentViews({HINT_TEMPERATURE_UNIT, int64_t(m_nTemperatureUnit == 1 ? 0 : 1)});
    } else if (pane == qrv::graph::PaneXUnit && m_bAxisModeChangeable) {
        qrv::graph::IGraphHost::MenuEdit edit;
        bool separatorGone = false;
        // Without a start date the choice between relative and clock time has no meaning, so both
        // entries go, along with the separator.
        if (!HasAbsoluteStart()) {
            edit.RemoveCommand(ID_GRAPH_TIME_RELATIVE);
            edit.RemoveCommand(ID_GRAPH_TIME_ABSOLUTE);
            edit.RemoveAt(3);
            separatorGone = true;
        }
        if (!m_pView->HasFeature(7)) {
            edit.RemoveCommand(ID_GRAPH_AXIS_DISTANCE);
            edit.RemoveCommand(ID_GRAPH_AXIS_TIME_DISTANCE);
            edit.RemoveCommand(ID_GRAPH_AXIS_TIME);
            // One separator divides the two groups, so it is removed here only if the first step
            // has not already taken it.
            if (!separatorGone)
                edit.RemoveAt(0);
        }
        const qrv::Rect r = m_pView->GetPaneRect(pane);
        m_pView->TrackPopupMenu(205, 0, {{r.left, r.bottom}, r}, edit);
    }
    return 0;
}

void C2DGraph::GetTitleText(int index, std::string& text)
{
    text.clear();
    CSrcDoc* doc = m_pDoc ? m_pDoc : ViewDocument();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    // Texts come from the view when there is one and from the resources otherwise, so titles also
    // work for graphs without a view.
    auto str = [&](int id) { return m_pView ? m_pView->LoadString(id) : qrv::LoadResourceString(id); };
    switch (index) {
    case 0: {
        if (m_pDC && m_pDC->IsMetafile())
            text = str(m_bDewPointMode ? 1350 : 1236);
        // Outside printing, a profile's title replaces the plain text set for a metafile.
        if (!(m_pDC && m_pDC->IsPrinting()) && profile) {
            std::string format = str(m_bDewPointMode ? 1349 : 1290);
            const std::string name = profile->GetTitle();
            // The placeholder is replaced by hand rather than by a formatting call, so a percent
            // sign in the name stays plain text. A format without a placeholder is used as it is.
            const size_t at = format.find("%s");
            text = at == std::string::npos ? format : format.replace(at, 2, name);
        }
        break;
    }
    case 1:
        qrv::TemperatureUnitText(text, m_nTemperatureUnit);
        break;
    case 2:
        // The unit text follows the kind on the second axis; 9 stands for the computed curves, and
        // other values leave the text empty.
        switch (m_nSecondAxis) {
        case 1:
            qrv::TemperatureUnitText(text, m_nTemperatureUnit);
            break;
        case 2: text = "Atmos"; break;
        case 3: text = "% RH"; break;
        case 4: text = "kph"; break;
        case 5: text = "pH"; break;
        case 6: text = "% O"; break;
        case 7: text = "% N"; break;
        case 8: text = "GU"; break;
        case 9: text = str(1234); break;
        case 10: text = "User"; break;
        default: break;
        }
        break;
    case 3: {
        if (!profile)
            break;
        CSubDocument::PreserveModified keep(*profile);
        double date = 0;
        std::string when;
        struct tm tm {};
        // A missing or unreadable start date leaves its place in the text empty.
        if (profile->GetDateTime(ZLM_START_RUN_DATE_TIME, date) && AutomationDateToTm(date, tm)) {
            char buffer[128];
            if (std::strftime(buffer, sizeof buffer, "%c", &tm) > 0)
                when = buffer;
        }
        std::string notes;
        profile->GetInfoText(ZLM_USER_NOTES, notes);
        // Line breaks in the notes become a pilcrow and a space, to keep the text on one line. The
        // replacement contains no line break, so the search moves on.
        for (size_t at = notes.find("\r\n"); at != std::string::npos; at = notes.find("\r\n", at))
            notes.replace(at, 2, "\xC2\xB6 ");
        std::string format = str(1291);
        const size_t a = format.find("%s");
        if (a != std::string::npos) {
            format.replace(a, 2, when);
            // The second search starts behind the inserted date, so text within the date cannot be
            // taken for the placeholder.
            const size_t b = format.find("%s", a + when.size());
            if (b != std::string::npos)
                format.replace(b, 2, notes);
        }
        text = format;
        break;
    }
    case 4: {
        if (!profile)
            break;
        CSubDocument::PreserveModified keep(*profile);
        std::string path;
        // A profile without a link path gets no text at all, not a label with an empty name.
        if (!profile->GetLinkPath(1, path) || path.empty())
            break;
        qrv::StripResourceToken(path);
        std::string format = str(1297);
        const size_t at = format.find("%s");
        text = at == std::string::npos ? format : format.replace(at, 2, path);
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------- update hints

int C2DGraph::OnUpdate(const void*, const UpdateHint& hint)
{
    CSrcDoc* doc = ViewDocument();
    if (!doc)
        return 0;
    CProfileDocument* profile = doc->GetProfileDocument();
    auto repaint = [&](bool erase = true) {
        InvalidateView(erase);
        return 1;
    };
    // A result of 1 means the hint was handled, even where nothing had to be drawn again; 0 means
    // it was not.
    int result = 1;
    switch (hint.id) {
    case HINT_LIVE_READINGS:
        // The readings grow in place, so curves and summaries have to go before the next paint.
        m_curveCache.Invalidate();
        // The window follows the run without a zoom hint, so a live update does not set off
        // another round of updates.
        SetZoom(1000, false, false);
        result = repaint(false);
        break;
    // This id needs its own empty case; the default would drop the cache and repaint for ids below
    // 200.
    case 194:
        break;
    case HINT_AXIS_SETTINGS:
        LoadAxisSettings();
        result = repaint();
        break;
    case HINT_UNITS:
        LoadUnits(1);
        result = repaint();
        break;
    case HINT_ZOOM_WINDOW:
        if (const CZoomRect* z = hint.Pointer<CZoomRect>()) {
            // The sender's axis is ignored and the range is set for this graph's own axis.
            m_plot.SetRange(z->xStart, z->top, z->xEnd, z->bottom, m_nAxis);
            if (profile) {
                const float saved[4] = {z->xStart, z->top, z->xEnd, z->bottom};
                // The window is stored in the profile, where SetZoom can find it when a graph is
                // next built. The curve cache is kept, because its key includes the window.
                profile->SetSavedZoom(saved);
            }
        }
        result = repaint(false);
        break;
    case HINT_HIGHLIGHT_ZONE:
        // Drawn over the retained image with the overlay.
        m_nHighlightZone = int32_t(hint.Number());
        if (m_pView)
            m_pView->InvalidateOverlay();
        break;
    case HINT_UNITS_300:
        LoadUnits(3);
        result = repaint();
        break;
    case HINT_REDRAW_ZONE:
        // The zone is drawn again with the rest of the retained image.
        m_curveCache.Invalidate();
        InvalidateView(false);
        break;
    case HINT_OVEN_START:
        m_curveCache.Invalidate();
        if (profile) {
            CSubDocument::PreserveModified keep(*profile);
            const int64_t now = int64_t(profile->GetOvenStartSample()) * profile->GetSampleInterval();
            // A small move of the oven start keeps the window the user chose; a larger one returns
            // to the full window.
            if (std::llabs(now - m_nLastOvenStart) > 59999)
                SetZoom(0, true, false);
        }
        result = repaint();
        break;
    case HINT_UNITS_ZOOM:
        LoadUnits(3);
        // The hint's number decides whether the change of units also resets the zoom.
        if (hint.Number() == 1)
            SetZoom(0, true, false);
        result = repaint();
        break;
    case HINT_TEMPERATURE_UNIT: {
        const int unit = hint.Number() == 1 ? 1 : 0;
        const bool changed = unit != m_nTemperatureUnit;
        m_nTemperatureUnit = unit;
        // Template and oven take the unit even if this graph already has it; the repaint is what
        // depends on a change.
        if (CTemplateDocument* t = doc->GetTemplateDocument())
            t->SetTemperatureUnit(unit);
        if (COvenDocument* oven = doc->GetOvenDocument())
            oven->SetTemperatureUnit(unit);
        if (changed)
            result = repaint();
        break;
    }
    case HINT_TIME_CURSOR:
        // The cursor belongs to the overlay, so moving it leaves the retained image as it is.
        m_nCursorSample = int32_t(hint.Number(-1));
        if (m_pView)
            m_pView->InvalidateOverlay();
        break;
    case HINT_SECOND_AXIS:
        if (profile) {
            CSubDocument::PreserveModified keep(*profile);
            const int32_t before = m_bComputedCurves;
            LoadSecondAxis(profile);
            // A repaint follows only when the computed curves are switched on or off; a new axis
            // kind alone does not cause one here.
            if (before != m_bComputedCurves)
                result = repaint();
        }
        break;
    case HINT_OVERLAYS:
        // The graph drops its own copies as well as the template's overlays, and the template is
        // recalculated before the repaint.
        m_overlayProfiles.clear();
        m_referenceCurves.clear();
        m_curveCache.Invalidate();
        if (CTemplateDocument* t = doc->GetTemplateDocument()) {
            t->GetOverlayDocuments().clear();
            t->Recalculate();
        }
        result = repaint();
        break;
    case HINT_ZOOM_OUT:
        SetZoom(0, true, false);
        result = repaint();
        break;
    case HINT_HIGHLIGHT_SECTION: {
        const int32_t section = int32_t(hint.Number(-1));
        // A repeated hint for the same section is ignored, which avoids a needless repaint.
        if (section != m_nHighlightSection) {
            m_nHighlightSection = section;
            InvalidateView(true);
        }
        break;
    }
    case HINT_AXIS_MODE:
        m_nAxisMode = int32_t(hint.Number());
        // The template stores the mode too, the same option that LoadUnits reads back from the
        // profile-based document.
        if (CTemplateDocument* t = doc->GetTemplateDocument())
            t->SetOption16(m_nAxisMode);
        result = repaint();
        break;
    case 210: case 212: case 213: case 214: case 215: case 283: case 284:
    case 322: case 326: case 327: case HINT_RELATIVE_TIME: case 334:
        m_curveCache.Invalidate();
        result = repaint();
        break;
    default:
        // Ids below 200 without a case of their own are taken as a change of content, so
        // everything is rebuilt. From 200 on, unknown hints are left unhandled.
        if (hint.id < 200) {
            m_curveCache.Invalidate();
            result = repaint();
        } else {
            result = 0;
        }
        break;
    }
    if (profile) {
        CSubDocument::PreserveModified keep(*profile);
        // The start is noted after the switch, because HINT_OVEN_START compares the new value with
        // the one from the previous hint. Noting it earlier would make the difference 0.
        m_nLastOvenStart = profile->GetOvenStartSample() * profile->GetSampleInterval();
    }
    return result;
}

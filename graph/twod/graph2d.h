// The 2-D graph (graph type 0): a profile as curves of its probes against
// time or distance, and the library documents (oven, oven set-up, template,
// tolerance band, reference cure curve) as the oven's zones with their set
// points, bands and curves. The dew-point and cure graphs and the zoom
// overview derive from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graph/base/graph.h"
#include "graph/records/plotarea.h"
#include "graph/twod/curvecache.h"

class CProfileDocument;
class CSampleReader;
class CTarvelCurveDocument;
class CToleranceBandDocument;
class CGraphAnnotation;
namespace qrv {
class CGraphMarker;
class CLoggerLimit;
}

namespace qrv::graph {
class IGraphHost;
}

// Command ids of the 2-D graph's menus.
enum : int {
    ID_GRAPH_AXIS_TIME = 32888,
    ID_GRAPH_AXIS_DISTANCE = 32889,
    ID_GRAPH_AXIS_TIME_DISTANCE = 32890,
    ID_GRAPH_TIME_RELATIVE = 33085,
    ID_GRAPH_TIME_ABSOLUTE = 33086,
    ID_GRAPH_ZOOM_FULL = 32935,
    ID_GRAPH_ZOOM_PROCESS = 32936,
    ID_GRAPH_ZOOM_ZONE1 = 32937,
    ID_GRAPH_ZOOM_ZONE10 = 32946,
    ID_GRAPH_ZOOM_SAVED = 33056,
    ID_GRAPH_ZOOM_NEXT_ZONE = 32947,
    ID_GRAPH_ZOOM_PREVIOUS_ZONE = 32948,
};

// Mouse cursors of the 2-D graph, by resource id.
enum : int {
    CURSOR_PLOT = 177,
    CURSOR_OVER_MARKER = 22902,
    CURSOR_MOVE_MARKER = 22903,
    CURSOR_TIME_CURSOR = 22904,
    CURSOR_OVER_LABEL = 22905,
    CURSOR_MOVE_LABEL = 22906,
};

// Virtual key codes the graphs take.
enum : unsigned {
    VKEY_ESCAPE = 0x1B,
    VKEY_END = 0x23,
    VKEY_HOME = 0x24,
    VKEY_LEFT = 0x25,
    VKEY_UP = 0x26,
    VKEY_RIGHT = 0x27,
    VKEY_DOWN = 0x28,
    VKEY_7 = 0x37,
    VKEY_NUMPAD2 = 0x62,
    VKEY_NUMPAD4 = 0x64,
    VKEY_NUMPAD6 = 0x66,
    VKEY_NUMPAD7 = 0x67,
    VKEY_NUMPAD8 = 0x68,
};

// Update hints the 2-D graph sends or takes.
enum : int {
    HINT_LIVE_READINGS = 6,
    HINT_AXIS_SETTINGS = 198,
    HINT_UNITS = 280,
    HINT_ZOOM_WINDOW = 281,
    HINT_HIGHLIGHT_ZONE = 282,
    HINT_UNITS_300 = 300,
    HINT_REDRAW_ZONE = 301,
    HINT_OVEN_START = 302,
    HINT_UNITS_ZOOM = 320,
    HINT_TEMPERATURE_UNIT = 321,
    HINT_TIME_CURSOR = 323,
    HINT_TIME_CURSOR_SAMPLE = 329,
    HINT_SECOND_AXIS = 325,
    HINT_OVERLAYS = 328,
    HINT_ZOOM_OUT = 330,
    HINT_HIGHLIGHT_SECTION = 331,
    HINT_AXIS_MODE = 332,
    HINT_RELATIVE_TIME = 333,
    HINT_HIDDEN_PROBES = 400,
};

// The zoom window announced with hint 281: top and bottom on the value axis
// `axis`, start and end in seconds. Two windows are equal when their four
// values are (the axis does not count); all four 0 is an empty window.
struct CZoomRect {
    float top = 0;
    float bottom = 0;
    float xStart = 0;
    float xEnd = 0;
    int32_t axis = 1;
    bool IsEmpty() const { return top == 0 && bottom == 0 && xStart == 0 && xEnd == 0; }
    friend bool operator==(const CZoomRect& a, const CZoomRect& b)
    {
        return a.top == b.top && a.bottom == b.bottom && a.xStart == b.xStart && a.xEnd == b.xEnd;
    }
};

class C2DGraph : public CGraph {
public:
    C2DGraph(qrv::graph::IGraphHost* view, bool publish);
    ~C2DGraph() override;

    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

    // --- Overrides of the base ---------------------------------------------
    void Draw(qrv::gdi::DC* dc, CSrcDoc* doc, int flag) override;
    int GetPaneText(std::string& text, int index) override;
    int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint) override;
    int Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag) override;
    bool GetZoomWindow(float& xStart, float& xEnd, float& top, float& bottom, int& axis) override;
    bool HasAbsoluteStart() override;
    int OnPaneClick(int pane) override;
    void OnLButtonDown() override;
    void OnMouseMove(int x, int y) override;
    void OnLButtonUp(int cancel) override;
    void OnRButtonUp(int x, int y) override;
    void OnRButtonHeld(int x, int y) override;
    int OnMouseWheel(unsigned flags, int32_t delta, int x, int y) override;
    int OnSetCursor(int hitTest, int message) override;
    int GetCursorReadout(qrv::Point pt, std::string& xText, std::string& yText, std::string& secondText) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    void AutoPan(int dx, int dy) override;

    // --- Slots the 2-D graphs add, in order -----------------------------------
    virtual void DrawMarkers(qrv::gdi::DC* dc, CSrcDoc* doc);
    virtual void DrawResultMarkup(CProfileDocument* profile, int table);
    virtual void DrawTimeCursor(qrv::gdi::DC* dc, int mode);
    virtual void DrawTitle();
    virtual void SetZoomWindow(float xStart, float xEnd, float top, float bottom, int axis);
    virtual void DrawOverlays();
    virtual bool UsesSavedZoom() { return true; }
    virtual int GetMarkerKey() { return 1; }
    virtual void UpdateSecondAxis(CProfileDocument* profile);
    virtual void DrawCurveLayer();
    virtual void DrawLoggerLimits();
    virtual void GetTitleText(int index, std::string& text);
    virtual void DrawComputedCurves();
    virtual bool ShowsGrid() { return true; }
    virtual bool DrawEventLabel(qrv::Point pt, const void* event);
    virtual void DrawShadedRun(int32_t first, const std::vector<std::pair<uint32_t, uint32_t>>& pairs,
                               CSampleReader& reader, qrv::Colour colour);
    virtual void DrawDeltaTShading(CProfileDocument* profile);
    virtual bool IsRelativeTime();

    // --- Object, units, zoom -------------------------------------------------------
    void PublishHiddenProbes();
    bool IsProbeHidden(int probe) const;
    void LoadUnits(int flags);
    void LoadAxisSettings();
    float ToDisplayTemperature(float value, int axis) const;
    float FromDisplayTemperature(float value, int axis) const;
    bool GetSampleDateTime(int64_t hundredths, double& date, bool absolute);
    bool FormatTime(int32_t hundredths, int flag, std::string& text);
    // The time axis' pattern: the duration style's hint, or the clock's.
    void TimeAxisHint(std::string& text);
    void SetZoom(int kind, bool apply, bool initial);
    bool ZoomToZone(int zone);
    void OnNextZone();
    void OnPreviousZone();
    double GetOvenTotals(double& top, double& bottom);
    double GetLineSpeed();
    static void EnforceMinimumSpan(float& xStart, float& xEnd, float& top, float& bottom);
    // The zoom menu with the oven's zone names at a screen point.
    void ShowZoneMenu(int x, int y);

    // --- Markers, events, limits, result lines ---------------------------------------
    void DrawMarkersOfKey(qrv::gdi::DC* dc, CSrcDoc* doc, int key);
    // The first marker (of any key) whose symbol, respectively label,
    // rectangle of its last drawing holds the point; null when none does.
    qrv::CGraphMarker* HitMarker(qrv::Point pt) const;
    qrv::CGraphMarker* HitMarkerLabel(qrv::Point pt) const;
    void DrawLimitLine(uint32_t word, qrv::Colour colour, const qrv::CLoggerLimit& limit, const std::string& label);
    static double GetReadingValue(uint32_t word);
    bool DrawLevelLine(double temperature, const std::string& text);

    // --- Drag feedback, drawn with the overlay ---------------------------------------
    void DrawRubberBand(qrv::gdi::DC& dc);
    void DrawLabelLeader(qrv::gdi::DC& dc);
    int GetDragMode() const { return m_nDragMode; }
    int GetCursorSample() const { return m_nCursorSample; }
    int GetCursorX() const { return m_nCursorX; }

    // --- Layout and axes -------------------------------------------------------------
    void DrawAxes(bool grid);
    void DrawValueAxis(bool grid, int gridStyle, qrv::Colour colour, bool left, int axis);
    void DrawTimeAxis(bool grid, int gridStyle, qrv::Colour colour, int row, bool below);
    void DrawDistanceAxis(bool grid, int gridStyle, qrv::Colour colour, int row, bool below);
    // Left edge of the title at the right end of an x axis.
    int AxisEndTitleLeft(int d, const std::string& title) const;
    void DrawAxisEnd(int row, int size, const std::string& title, bool below);
    int GetGridLineWidth(bool horizontal) const;
    void ClipToPlot();
    // Gives the second value axis its fixed window (humidity and kind 8 0-100,
    // cure 0 to the largest cure total + 10); other kinds keep theirs.
    void MapSecondAxis();

    // --- Background layers --------------------------------------------------------------
    void DrawZones(bool setPoints, bool labels);
    void DrawDayBands(CProfileDocument* profile);
    void DrawStartDate(CProfileDocument* profile);
    // Events of the profile (drawn by the graph kinds that show them).
    virtual void DrawEvents();
    // Partial redraws into the view's drawing context (hints 282 and 301).
    bool HighlightZoneHeader(qrv::gdi::DC& dc, int zone);
    bool RedrawZone(qrv::gdi::DC& dc, int zoneIndex);

    // --- Curves, bands, overlays ------------------------------------------------------------
    void DrawProfileCurves(CProfileDocument* profile, int index);
    void DrawTemplateBands();
    void DrawReferenceCurveOverlays();
    void DrawToleranceBand(CToleranceBandDocument* band, int index);
    bool DrawToleranceBandSections(CToleranceBandDocument* band);
    void DrawReferenceCurve(CTarvelCurveDocument* curve, int index);

    // --- Annotations ---------------------------------------------------------------------
    void DrawAnnotations(const std::vector<CGraphAnnotation>& annotations);
    void DrawAnnotation(const CGraphAnnotation& annotation);

    // --- State the view and tests read -------------------------------------------------------
    CGraphPlotArea& PlotArea() { return m_plot; }
    const CGraphPlotArea& PlotArea() const { return m_plot; }
    int GetAxis() const { return m_nAxis; }
    int GetAxisMode() const { return m_nAxisMode; }
    int GetSecondAxis() const { return m_nSecondAxis; }
    int GetTimeStyle() const { return m_nTimeStyle; }
    int GetDistanceUnit() const { return m_nDistanceUnit; }
    int GetCurrentZone() const { return m_nCurrentZone; }
    int GetHighlightZone() const { return m_nHighlightZone; }
    void DrawOverlay(qrv::gdi::DC& dc) override;
    qrv::Rect GetAxesRect() const { return m_rectAxes; }
    const std::vector<uint32_t>& GetHiddenProbes() const { return m_arrHiddenProbes; }
    size_t OverlayProfileCount() const { return m_overlayProfiles.size(); }
    size_t ReferenceCurveCount() const { return m_referenceCurves.size(); }
    // The reduced curves the graph draws from: its own, or the cache handed
    // to it (one that checks its readings' content, kept beside the graph
    // for the temporary graphs that draw pictures). Null: its own again.
    CCurveColumnCache& CurveCache() { return m_pSharedCurves ? *m_pSharedCurves : m_curveCache; }
    void ShareCurveCache(CCurveColumnCache* cache) { m_pSharedCurves = cache; }

protected:
    CSrcDoc* ViewDocument() const;
    // Line speed of the oven set-up, 10000 without one; a speed of 0 or below
    // answers 0 (no zones, no distance axis).
    double ZoneLineSpeed() const;
    // The columns of [a, b] seconds clipped to the window, false when outside.
    bool ZoneColumns(double a, double b, int& left, int& right) const;
    // Step rule shared by the curve operations.
    struct SampleWalk {
        int32_t s0 = 0, s1 = 0, step = 1;
        int width = 1;      // line width
        bool solid = true;
        bool ok = false;
    };
    SampleWalk MakeWalk(CSampleReader& reader, bool plusOneEnd, int widthForStep) const;
    // The pixel row of a reading on the value axis of its kind.
    int RowOf(uint32_t word) const;
    // The samples of the window cut into pixel columns.
    void CutWalkColumns(CProfileDocument& P, int32_t startOffset, const SampleWalk& walk,
                        std::vector<CColumnSpan>& spans) const;
    // One probe's samples in the window reduced per pixel column.
    void ReduceProbe(CProfileDocument& P, int probe, const std::vector<CColumnSpan>& spans, uint64_t stamp,
                     CCurveRuns& out);
    void DrawZoneSetPoints(int zone, int left, int right);
    void DrawZoneLabel(int zone, int left, int right, int top);
    // The label in the zone's second colour, transparent, at the strip's top left.
    void DrawZoneLabelIn(int zone, int left, int right, int top, qrv::Colour colour);
    void ReloadOverlays();
    CProfileDocument* ViewProfile() const;
    // The second axis and the computed-curves option of the profile's template.
    void LoadSecondAxis(CProfileDocument* profile);
    // The marker list index of a marker of the view's profile, -1 when none.
    int MarkerIndex(const qrv::CGraphMarker* marker) const;
    // Screen pixels per 1/25 inch, as measured at the last screen drawing.
    void MeasureUnits(const qrv::gdi::DC& dc);
    qrv::Point ClampToPlot(qrv::Point pt) const;
    bool NearTimeCursor(qrv::Point pt) const;
    void SendCursorSample(int32_t sample);

    std::vector<uint32_t> m_arrHiddenProbes;
    int32_t m_nAxis = 1;
    CGraphPlotArea m_plot;
    int32_t m_bTimeCursor = 1;
    int32_t m_nDragMode = 0;
    int32_t m_nCurrentZone = 0;
    uint8_t m_bDewPointMode = 0;
    int32_t m_nExcludedKind = 0;
    std::vector<std::unique_ptr<CProfileDocument>> m_overlayProfiles;
    std::vector<std::unique_ptr<CTarvelCurveDocument>> m_referenceCurves;
    float m_rectSavedZoom[4] = {0, 0, 0, 0};
    int32_t m_bAxisModeChangeable = 1;
    int32_t m_nTimeStyle = 0;
    int32_t m_nDistanceUnit = 0;
    int16_t m_nDistancePrecision = 0;
    int32_t m_nCursorSample = -1;
    int32_t m_nCursorX = 0;
    int32_t m_bComputedCurves = 0;
    int32_t m_nSecondAxis = 0;
    uint8_t m_bShowEvents = 0;
    uint8_t m_bAcrossAnnotations = 0;
    int32_t m_nHighlightSection = -1;
    int32_t m_gridOn[4] = {};
    qrv::Colour m_axisColours[4] = {};
    int32_t m_gridStyles[4] = {};
    int32_t m_nScreenGridWidth = 1;
    int32_t m_nPrintGridWidth = 2;
    int32_t m_nLastOvenStart = 0;
    int32_t m_nAxisMode = 0;
    // Zone whose header is highlighted over the retained image (1-based), 0 none.
    int32_t m_nHighlightZone = 0;
    // Per-column reduction of the long curves in view.
    CCurveColumnCache m_curveCache;
    CCurveColumnCache* m_pSharedCurves = nullptr;
    // Drag state: the dragged marker (index in the profile's list), whether
    // the mouse moved, where the drag began and where it is now.
    int32_t m_nDragMarker = -1;
    bool m_bDragMoved = false;
    qrv::Point m_ptDragStart;
    qrv::Point m_ptDragEnd;
    int32_t m_nUnitX = 96 / 25;
    int32_t m_nUnitY = 96 / 25;
};

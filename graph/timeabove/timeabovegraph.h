// The time-above chart (graph type 2): for every probe of a profile, how long
// it stayed at or above each temperature, as one curve of time against
// temperature, with the paint type's time-above constraints laid over it as
// lines with hatched or filled windows.
#pragma once

#include <string>
#include <vector>

#include "graph/base/graph.h"
#include "platform/gdi/objects.h"

class CConstraintRecord;
class CProfileDocument;

// Options of the chart, section "Graph Options".
struct TimeAboveOptions {
    int32_t showConstraint = 1;   // "Show Constraint"
    int32_t showMaxLine = 0;      // "Show Max Line"
    int32_t showMinLine = 0;      // "Show Min Line"
    int32_t thickLinePrint = 1;   // "Thick line print"
    int32_t method = 2;           // "Time Above Method": 0 hatch, 1 fill allowed, 2 fill forbidden union
    qrv::Colour fill = 0;         // colour setting 56
    qrv::Colour frame = 0;        // colour setting 57
    int32_t topTimeType = 0;      // "Top Time Type": 0 automatic
    int32_t topTime = 60;         // "Top Time Time", minutes
};
TimeAboveOptions ReadTimeAboveSettings();

class CTimeAboveGraph : public CGraph {
public:
    static constexpr int kBins = 200;

    explicit CTimeAboveGraph(qrv::graph::IGraphHost* view);
    ~CTimeAboveGraph() override = default;

    // --- Overrides of the base ---------------------------------------------
    void Draw(qrv::gdi::DC* dc, CSrcDoc* doc, int flag) override;
    int GetCursorReadout(qrv::Point pt, std::string& xText, std::string& yText, std::string& secondText) override;
    int GetPaneText(std::string& text, int index) override;
    int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint) override;
    int OnSetCursor(int hitTest, int message) override;
    int Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag) override;
    int OnPaneClick(int pane) override;

    void LoadUnits();
    // Pixel of temperature T (display unit) and time t (hundredths of a second).
    qrv::Point ValueToPixel(double T, double t) const;

    // One constraint in value space and on the chart.
    struct ConstraintWindow {
        qrv::Point a, b;        // segment ends, pixels
        bool outside = false;   // the line lies above the chart
        int type = 0;           // window type: 0 none, 1 maximum, else minimum
        qrv::gdi::Region forbidden;
        qrv::gdi::Region allowed;
    };
    ConstraintWindow BuildConstraintWindow(const CConstraintRecord& c) const;

    // --- State the view and tests read -----------------------------------------
    double TemperatureLow() const { return m_dTempLow; }
    double TemperatureHigh() const { return m_dTempHigh; }
    double LongestTime() const { return m_dTimeLong; }
    bool TemperatureOnX() const { return m_bTemperatureOnX != 0; }
    qrv::Rect GetAxesRect() const { return m_rectAxes; }
    // Bin i of probe p: hundredths of a second at or above Tlow + (i + 0.5) x width.
    const std::vector<std::vector<int32_t>>& Tables() const { return m_tables; }
    const TimeAboveOptions& Options() const { return m_options; }

private:
    CProfileDocument* Profile() const;
    void ComputeTables(CProfileDocument& profile);
    void FreeTables() { m_tables.clear(); }
    void DrawConstraints();
    void HatchWindow(const qrv::gdi::Region& region, const CConstraintRecord& c);
    void FrameRegion(const qrv::gdi::Region& region);
    void DrawSegment(qrv::Point a, qrv::Point b, qrv::Colour colour, int style, const std::string& label,
                     qrv::Colour labelColour);
    void DrawAxes();
    void DrawTimeTicks(int h);
    void DrawTemperatureTicks(int h);
    void DrawCurves();
    // The width of the widest tick label left of the y axis.
    int WidestYTickLabel(qrv::gdi::DC& dc) const;
    int LineWidth() const;
    double BinWidth() const { return (m_dTempHigh - m_dTempLow) / kBins; }

    std::vector<std::vector<int32_t>> m_tables;
    double m_tablesLow = 0, m_tablesHigh = 0;  // the range the tables were made for
    int32_t m_bUnitSwitchable = 1;
    int32_t m_nDurationStyle = 0;
    TimeAboveOptions m_options;
    double m_dTempLow = 0;
    double m_dTempHigh = 100;
    double m_dTimeLong = 0;
    double m_dTimeShort = 0;
    uint8_t m_bTemperatureOnX = 0;
    int m_nYTitleOffset = 0;  // how far left of the axes the y title stands
};

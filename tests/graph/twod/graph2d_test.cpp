// The 2-D graph object: what it takes from the document and the settings,
// its units and panes, its commands, its answers to update hints, and the
// annotations it draws.
#include "tests/graph/twod/graphtest.h"

#include "graph/records/annotation.h"
#include "settings/units.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;
using qrv::graph::UpdateHint;

namespace {

// Being a namespace-scope constant, this runs before main; gtest takes ownership of the object and
// calls its SetUp ahead of the first test. The private settings folders, the string tables and the
// feature query are therefore in place before any graph is built.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new graphtest::Environment);

// Probe p reads 20 + 0.3 * s + 5 * p at sample s, so expected extremes follow by arithmetic:
// sample 100 reads 50 on probe 0 and 55 on probe 1. The default interval of 1000 makes a sample
// one second.
ProfileSpec rampSpec(int probes = 2, int samples = 600)
{
    ProfileSpec spec;
    for (int p = 0; p < probes; ++p)
        spec.probes.push_back(curve(samples, [p](int s) { return 20.0 + 0.3 * s + 5 * p; }));
    return spec;
}

// Sends the command down the path a menu choice takes and hands back whether the graph handled it;
// the effects are left for the caller to check.
int executeCommand(CGraph& g, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    return g.OnCmdMsg(id, msg);
}

}  // namespace

TEST(Graph2D, WithoutDocumentZoomsToTheDefaultWindow)
{
    HeadlessGraphHost host;
    C2DGraph g(&host, false);
    EXPECT_EQ(g.PlotArea().GetXStart(), 0.0f);
    EXPECT_EQ(g.PlotArea().GetXEnd(), 10000.0f);
    EXPECT_EQ(g.PlotArea().GetTop(1), 1305.0f);
    EXPECT_EQ(g.PlotArea().GetBottom(1), 0.0f);
    // No document: hints are not handled.
    EXPECT_EQ(g.OnUpdate(nullptr, UpdateHint(HINT_ZOOM_OUT)), 0);
    EXPECT_EQ(host.contentInvalidations, 0);
}

TEST(Graph2D, ProfileWithoutOvenOrPaintTypeShowsTheRunWithAMargin)
{
    auto doc = profileDoc(rampSpec(2, 601));  // 20 .. 205 degrees over 600 s
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    const CGraphPlotArea& a = g.PlotArea();
    EXPECT_FLOAT_EQ(a.GetXStart(), 0.0f);
    // The axis ends one interval past the last sample: 601 samples run from 0 to 600 s, and the
    // window reaches 601.
    EXPECT_FLOAT_EQ(a.GetXEnd(), 601.0f);
    // Extremes 20 and 205 widened by a tenth of the span.
    EXPECT_NEAR(a.GetTop(1), 205.0 + 18.5, 0.01);
    // The span is 205 - 20 = 185, so the margin is 18.5 at both ends: the window runs from 1.5 to
    // 223.5.
    EXPECT_NEAR(a.GetBottom(1), 20.0 - 18.5, 0.01);
    // Not a run over midnight; no second axis: the extra panes go.
    EXPECT_EQ(host.Briefs("SetWideReadoutPane"), std::vector<std::string>{"SetWideReadoutPane 0"});
    EXPECT_EQ(host.Briefs("HideExtraPanes"), std::vector<std::string>{"HideExtraPanes 1"});
}

TEST(Graph2D, DewPointAndDeltaTChannelsAreHiddenAndPublished)
{
    auto doc = profileDoc(rampSpec(4));
    // Marking probe 2 alone must hide probe 3 as well. Four probes leave 0 and 1 as visible ones,
    // which have to stay off both lists below.
    profileOf(*doc).MarkDewPointProbe(2);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, true);
    EXPECT_EQ(g.GetHiddenProbes(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(profileOf(*doc).GetHiddenProbes(), (std::vector<int32_t>{2, 3}));
    // One broadcast in all: the hidden list goes to the other views in a single hint, not one per
    // probe.
    EXPECT_EQ(host.Briefs("UpdateMainDocumentViews"), std::vector<std::string>{"UpdateMainDocumentViews 400 ptr"});
}

TEST(Graph2D, OvenWithoutSetupIsShownByDistanceAndOffersNoAxisMenu)
{
    CSrcDoc doc;
    ASSERT_TRUE(doc.CreateSubDocument(kDocOven));
    // The oven is created empty and no setup is attached, so nothing here gives a line speed to
    // turn distance into time.
    ASSERT_TRUE(doc.GetOvenDocument()->InitNew(kDocOven, "oven", 0, 0, 0));
    HeadlessGraphHost host(&doc);
    C2DGraph g(&host, false);
    EXPECT_EQ(g.GetAxisMode(), 1);
    std::string text;
    // Pane 0 has no text to offer, and the click on it below must not open a menu either.
    EXPECT_EQ(g.GetPaneText(text, 0), 0);
    g.OnPaneClick(qrv::graph::PaneXUnit);
    EXPECT_TRUE(host.Briefs("TrackPopupMenu").empty());
}

TEST(Graph2D, PanesAndTheTemperatureUnitToggle)
{
    auto doc = profileDoc(rampSpec());
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    std::string text;
    EXPECT_EQ(g.GetPaneText(text, 1), 1);
    // The degree sign is spelled as its two UTF-8 bytes. The literal is split before the C because
    // a hex escape takes in every hex digit that follows, and C is one.
    EXPECT_EQ(text, "\xC2\xB0" "C");
    EXPECT_EQ(g.GetPaneText(text, 2), 0);  // no second axis
    // The string still held the unit from the call before, so this shows that a pane without text
    // clears it and does not merely return 0.
    EXPECT_EQ(text, "");
    EXPECT_EQ(g.GetPaneText(text, 7), 0);

    // The unit pane asks every view for the other unit; the graph takes it
    // from the hint, and a repeated hint repaints nothing.
    g.OnPaneClick(qrv::graph::PaneTemperatureUnit);
    ASSERT_EQ(host.hints.size(), 1u);
    EXPECT_EQ(host.hints[0].id, HINT_TEMPERATURE_UNIT);
    EXPECT_EQ(host.hints[0].Number(), 1);
    // This host has no hint callback, so the test carries the hint back by hand. The click by
    // itself only announces the change; the graph and the profile switch units when the hint
    // arrives.
    g.OnUpdate(nullptr, host.hints[0]);
    EXPECT_EQ(g.GetTemperatureUnit(), 1);
    EXPECT_EQ(profileOf(*doc).GetTemperatureUnit(), 1);
    EXPECT_EQ(host.contentInvalidations, 1);
    g.OnUpdate(nullptr, {HINT_TEMPERATURE_UNIT, int64_t(1)});
    EXPECT_EQ(host.contentInvalidations, 1);
    g.OnPaneClick(qrv::graph::PaneTemperatureUnit);
    // The click offers the opposite of the unit now in force, so after the switch to 1 it asks for
    // 0 again.
    EXPECT_EQ(host.hints.back().Number(), 0);
}

TEST(Graph2D, AxisMenuLeavesOutWhatDoesNotApply)
{
    auto doc = profileDoc(rampSpec());
    struct Case {
        bool absoluteStart;
        bool distanceFeature;
        const char* menu;
    };
    // What follows the position in each string is what the menu leaves out. The two switches act
    // separately, but their lists do not simply add up: with both off, the last row has -@3 and no
    // -@0.
    const Case cases[] = {
        {false, true, "TrackPopupMenu 205 0 at 10,30 -33085 -33086 -@3"},
        {true, true, "TrackPopupMenu 205 0 at 10,30"},
        {true, false, "TrackPopupMenu 205 0 at 10,30 -32889 -32890 -32888 -@0"},
        {false, false, "TrackPopupMenu 205 0 at 10,30 -33085 -33086 -@3 -32889 -32890 -32888"},
    };
    for (const Case& c : cases) {
        // The document is shared by the cases, so the date is written every time. The 0.0 matters
        // in the last case, which must wipe out the start stored by the one before it.
        profileOf(*doc).SetDateTime(ZLM_START_RUN_DATE_TIME, c.absoluteStart ? 46000.5 : 0.0);
        HeadlessGraphHost host(doc.get());
        // The menu opens at the pane's left and bottom edges, which is where the 10,30 in the
        // expected strings comes from.
        host.paneRects[qrv::graph::PaneXUnit] = {10, 10, 90, 30};
        host.features = [&](int f) { return f != 7 || c.distanceFeature; };
        C2DGraph g(&host, false);
        g.OnPaneClick(qrv::graph::PaneXUnit);
        EXPECT_EQ(host.Briefs("TrackPopupMenu"), std::vector<std::string>{c.menu});
    }
}

TEST(Graph2D, AxisModeCommandsAndRelativeTime)
{
    auto doc = profileDoc(rampSpec());
    // Without a stored start the run has no clock time to show, and the absolute half of this test
    // would have nothing to switch to.
    profileOf(*doc).SetDateTime(ZLM_START_RUN_DATE_TIME, 46000.5);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    EXPECT_TRUE(executeCommand(g, ID_GRAPH_AXIS_TIME_DISTANCE));
    EXPECT_EQ(g.GetAxisMode(), 2);
    EXPECT_EQ(host.Briefs("UpdateMainDocumentViews").back(), "UpdateMainDocumentViews 332 2");

    // The same OnCmdMsg also answers how a command should look in the menu, writing into ui. The
    // radio state is an optional, so "not set" can be told from "set to off".
    qrv::cmd::CmdUI ui;
    ui.id = ID_GRAPH_TIME_RELATIVE;
    qrv::cmd::CmdMsg update = qrv::cmd::CmdMsg::Update(ui);
    ASSERT_TRUE(g.OnCmdMsg(ID_GRAPH_TIME_RELATIVE, update));
    EXPECT_EQ(ui.radio, std::optional<bool>(false));  // the stored run start makes the time absolute

    host.Clear();
    executeCommand(g, ID_GRAPH_TIME_RELATIVE);
    EXPECT_EQ(profileOf(*doc).GetInfo(ZLM_RELATIVE_TIME), 1);
    EXPECT_EQ(host.Briefs("UpdateMainDocumentViews"), std::vector<std::string>{"UpdateMainDocumentViews 333"});
    // The count below stays at 1 from the first command: choosing the state already in force sends
    // no second hint.
    executeCommand(g, ID_GRAPH_TIME_RELATIVE);  // already relative: nothing to tell
    EXPECT_EQ(host.Briefs("UpdateMainDocumentViews").size(), 1u);
    std::string text;
    g.GetPaneText(text, 0);
    // Searching backwards from position 0 looks at the first character alone, so this tests for a
    // leading asterisk. Relative time has none, while absolute time, checked below, starts with
    // one.
    EXPECT_EQ(text.rfind('*', 0), std::string::npos);
    executeCommand(g, ID_GRAPH_TIME_ABSOLUTE);
    g.GetPaneText(text, 0);
    EXPECT_EQ(text.rfind('*', 0), 0u);
}

TEST(Graph2D, UpdateHints)
{
    auto doc = profileDoc(rampSpec());
    struct Case {
        UpdateHint hint;
        int result;
        int contentInvalidations;
    };
    // The result tells whether the hint was handled, the count whether the retained image was
    // given up. They are separate answers: 194 is handled without a repaint, and 250 is not
    // handled at all.
    const Case cases[] = {
        {UpdateHint(194), 1, 0},
        {UpdateHint(HINT_AXIS_SETTINGS), 1, 1},
        {{HINT_HIGHLIGHT_SECTION, int64_t(-1)}, 1, 0},  // already none
        {{HINT_HIGHLIGHT_SECTION, int64_t(2)}, 1, 1},
        {{HINT_AXIS_MODE, int64_t(1)}, 1, 1},
        {UpdateHint(150), 1, 1},
        {UpdateHint(250), 0, 0},
        {UpdateHint(HINT_RELATIVE_TIME), 1, 1},
    };
    for (const Case& c : cases) {
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        // Drops what building the graph recorded, so the counts belong to the hint alone.
        host.Clear();
        EXPECT_EQ(g.OnUpdate(nullptr, c.hint), c.result) << c.hint.id;
        EXPECT_EQ(host.contentInvalidations, c.contentInvalidations) << c.hint.id;
    }
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    g.OnUpdate(nullptr, {HINT_AXIS_MODE, int64_t(2)});
    EXPECT_EQ(g.GetAxisMode(), 2);
    // The axis mode is written to the profile as well as to the graph.
    EXPECT_EQ(profileOf(*doc).GetOption16(), 2);

    // A zoom window from another view becomes this graph's and the profile's saved one.
    const CZoomRect zoom{150, 50, 100, 300};
    // The hint carries a bare pointer, so the rectangle has to live until the call returns. Its
    // fields run top, bottom, start, end: the window covers 100 to 300 on the time axis and 50 to
    // 150 in value.
    g.OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&zoom)});
    EXPECT_EQ(g.PlotArea().GetXStart(), 100.0f);
    EXPECT_EQ(g.PlotArea().GetTop(1), 150.0f);
    float saved[4];
    profileOf(*doc).GetSavedZoom(saved);
    // The saved array has its own order, not that of CZoomRect: the start is at index 0 and the
    // end at index 2.
    EXPECT_EQ(saved[0], 100.0f);
    EXPECT_EQ(saved[2], 300.0f);

    // The time cursor and a zone header are overlay: the retained image stays.
    host.Clear();
    g.OnUpdate(nullptr, {HINT_TIME_CURSOR, int64_t(42)});
    g.OnUpdate(nullptr, {HINT_HIGHLIGHT_ZONE, int64_t(2)});
    EXPECT_EQ(host.contentInvalidations, 0);
    EXPECT_EQ(host.overlayInvalidations, 2);
    EXPECT_EQ(g.GetHighlightZone(), 2);
}

TEST(Graph2D, OvenStartMovedByAMinuteOrMoreRezooms)
{
    // At one sample a second, 60 samples are exactly the minute that triggers a new zoom and 59
    // fall just short, so the pair pins the limit from both sides.
    for (const auto& [samples, rezoomed] : std::vector<std::pair<int, bool>>{{60, true}, {59, false}}) {
        ProfileSpec spec = rampSpec(1, 600);
        auto doc = profileDoc(spec);
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        g.OnUpdate(nullptr, UpdateHint(150));  // keeps the oven start seen last
        profileOf(*doc).SetOvenStartSample(samples);
        host.Clear();
        g.OnUpdate(nullptr, UpdateHint(HINT_OVEN_START));
        EXPECT_EQ(host.Briefs("UpdateMainDocumentViews").size(), rezoomed ? 1u : 0u) << samples;
    }
}

TEST(Graph2D, ZoneZoomCommands)
{
    TempDir dir;
    auto doc = profileDoc(rampSpec(1, 600));
    // Zones of 100 s and 200 s at 36 m/h.
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    struct Step {
        int command;
        int zone;         // zone zoomed to, 0 none
        float xStart, xEnd;
    };
    // The rows run in order on one graph, each starting where the last one ended. The zones form a
    // ring with "none" between last and first: 0, 1, 2, 0 going forward, and 0, 2, 1, 0 going
    // back. At 10 mm a second, 1000 mm take 100 s, so zone 2 spans 100 to 300.
    const Step steps[] = {
        {ID_GRAPH_ZOOM_NEXT_ZONE, 1, 0, 100},
        {ID_GRAPH_ZOOM_NEXT_ZONE, 2, 100, 300},
        {ID_GRAPH_ZOOM_NEXT_ZONE, 0, -30, 600},  // past the last zone: the full window
        {ID_GRAPH_ZOOM_PREVIOUS_ZONE, 2, 100, 300},
        {ID_GRAPH_ZOOM_PREVIOUS_ZONE, 1, 0, 100},
        {ID_GRAPH_ZOOM_PREVIOUS_ZONE, 0, -30, 600},
        {ID_GRAPH_ZOOM_ZONE1 + 1, 2, 100, 300},
        {ID_GRAPH_ZOOM_ZONE1 + 2, 0, -30, 600},  // zone 3 of two
    };
    for (const Step& s : steps) {
        // Asking for a zone the oven lacks still counts as handled; it falls back to the full
        // window.
        EXPECT_TRUE(executeCommand(g, s.command));
        EXPECT_EQ(g.GetCurrentZone(), s.zone) << s.command;
        EXPECT_FLOAT_EQ(g.PlotArea().GetXStart(), s.xStart) << s.command;
        EXPECT_FLOAT_EQ(g.PlotArea().GetXEnd(), s.xEnd) << s.command;
        if (s.zone != 0) {
            // The zone's peak and lowest reading lie inside the plot, off its borders.
            EXPECT_GT(g.PlotArea().GetTop(1), 20 + 0.3 * s.xEnd + 1) << s.command;
            // For zone 2 the readings run from 50 at 100 s to 110 at 300 s, so the top must lie
            // above 111 and the bottom below 49.
            EXPECT_LT(g.PlotArea().GetBottom(1), 20 + 0.3 * s.xStart - 1) << s.command;
        }
    }
}

TEST(Graph2D, NonPositiveLineSpeedMeansNoZonesAndNoDistanceAxis)
{
    TempDir dir;
    auto doc = profileDoc(rampSpec(1, 400));
    const std::string setup = libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, -36000);
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, setup));
    // Gives the zone a colour that can be recognised among the recorded fills, so a band painted
    // by mistake would show up below.
    doc->GetOvenDocument()->SetZoneColour(1, qrv::rgb(250, 10, 10), 1);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    // Distance is asked for outright, so its absence from the drawing comes from the speed and not
    // from the axis mode.
    g.OnUpdate(nullptr, {HINT_AXIS_MODE, int64_t(1)});
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), {0, 0, 640, 480});
    // No distance labels or unit, and no zone band was filled.
    std::string unit;
    qrv::LengthUnitText(unit, g.GetDistanceUnit());
    EXPECT_EQ(rec.Find(QString::fromStdString(unit)), nullptr);
    int flag = 0;
    const qrv::Colour zone = doc->GetOvenDocument()->GetZoneColour(1, flag);
    int fills = 0;
    for (const auto& call : rec.Calls()) {
        if (call.op == std::string("FillSolidRect")) {
            ++fills;
            EXPECT_NE(call.brush.colour, zone);
        }
    }
    // Without this the loop would also pass on a drawing that filled nothing at all.
    EXPECT_GT(fills, 0);
    // With no usable speed a distance has no place on the axis, and the conversion answers with
    // the plot's left edge.
    EXPECT_EQ(g.PlotArea().DistanceToPixel(500.0), g.PlotArea().GetPixelRect(1).left);
}

// ----------------------------------------------------------------- annotations

TEST(GraphAnnotation, LinesArrowheadsAndLabels)
{
    auto doc = profileDoc(rampSpec());
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    g.PlotArea().SetRange(0, 200, 600, 0, 1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    // The pixel conversions further down depend on the plot rectangle that this paint sets.
    paint(g, dc, doc.get(), {0, 0, 640, 480});  // lays out; draws the graph once
    rec.Clear();
    // The labels are kept by TextRecorder apart from the recorded calls, so both have to be
    // emptied, or Find could return a text from an earlier drawing.
    rec.texts.clear();
    const CGraphPlotArea& a = g.PlotArea();

    CGraphAnnotation line(1, 0);
    line.SetLine(4, 1, 3, qrv::rgb(255, 0, 0), 0);
    line.SetText("dT", qrv::rgb(0, 0, 255));
    line.SetPoints(100, 150, 100, 50);  // first point higher
    g.DrawAnnotation(line);
    const int x = a.XValueToPixel(100), y1 = a.YValueToPixel(150, 1), y2 = a.YValueToPixel(50, 1);
    // Looks for an exact call anywhere in the recording, whatever the order of drawing. It reads
    // the recorder afresh each time, so it stays usable after a Clear.
    auto has = [&](const std::string& brief) {
        const auto b = rec.Briefs();
        return std::find(b.begin(), b.end(), brief) != b.end();
    };
    auto at = [](int px, int py) { return std::to_string(px) + "," + std::to_string(py); };
    EXPECT_TRUE(has("LineTo " + at(x, y1) + " " + at(x, y2)));
    // Wings point toward the other end: down at the upper point, up at the lower.
    EXPECT_TRUE(has("LineTo " + at(x - 4, y1 + 4) + " " + at(x, y1)));
    EXPECT_TRUE(has("LineTo " + at(x - 4, y2 - 4) + " " + at(x, y2)));
    const TextRecorder::Label* label = rec.Find("dT");
    ASSERT_NE(label, nullptr);
    // The label sits at the line's middle height and to its right, in its own colour and not the
    // line's.
    EXPECT_EQ(label->at.y(), (y1 + y2) / 2);
    EXPECT_GT(label->at.x(), x);
    EXPECT_EQ(label->colour, qrv::rgb(0, 0, 255));

    // No line for width 0; a label past the right edge moves left of the point.
    rec.Clear();
    rec.texts.clear();
    CGraphAnnotation right(1, 1);
    right.SetLine(0, 0, 0, 0, 0);
    right.SetText("a long label at the right edge", 0);
    right.SetPoints(599, 100, 599, 100);
    g.DrawAnnotation(right);
    for (const auto& call : rec.Calls())
        EXPECT_NE(call.op, std::string("LineTo"));
    ASSERT_NE(rec.Find("a long label at the right edge"), nullptr);
    EXPECT_LT(rec.Find("a long label at the right edge")->at.x(), a.XValueToPixel(599));

    // Hidden annotations draw nothing; level lines need feature 13 and span the plot.
    rec.Clear();
    g.DrawAnnotation(CGraphAnnotation(0, 0));
    EXPECT_TRUE(rec.Calls().empty());
    CGraphAnnotation level(2, 0);
    level.SetLine(0, 1, 0, 0, 0);
    // The points run to 1000, well past the window's end at 600. Only the level of 120 counts: the
    // line is expected from one plot edge to the other.
    level.SetPoints(0, 120, 1000, 120);
    g.DrawAnnotation(level);
    const qrv::Rect px = a.GetPixelRect(1);
    const int y = a.YValueToPixel(120, 1);
    EXPECT_TRUE(has("LineTo " + at(px.right, y) + " " + at(px.left, y)));

    host.features = [](int f) { return f != 13; };
    // A second graph is built after feature 13 is turned off and painted once for its layout, so
    // the empty recording that follows is due to the missing feature.
    C2DGraph plain(&host, false);
    plain.PlotArea().SetRange(0, 200, 600, 0, 1);
    paint(plain, dc, doc.get(), {0, 0, 640, 480});
    rec.Clear();
    plain.DrawAnnotation(level);
    EXPECT_TRUE(rec.Calls().empty());
}

// The zoom overview: its history with undo and redo across zone zooms and at
// its limit, the tracker that zooms the other graphs, and the windows it
// takes from them.
#include "tests/graph/twod/graphtest.h"

#include "graph/overview/overviewgraph.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new graphtest::Environment);

bool execute(CGraph& g, int id)
{
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    return g.OnCmdMsg(id, msg);
}

bool enabled(CGraph& g, int id)
{
    qrv::cmd::CmdUI ui;
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Update(ui);
    g.OnCmdMsg(id, msg);
    return ui.enabled;
}

// A 600-second ramp with an oven of zones 100 s and 200 s long; the overview
// and a main 2-D graph both get every hint, as the views of one document do.
struct Views {
    Views()
    {
        ProfileSpec spec;
        spec.probes = {curve(600, [](int s) { return 20.0 + 0.3 * s; })};
        doc = profileDoc(spec);
        EXPECT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
        host = std::make_unique<HeadlessGraphHost>(doc.get());
        mainHost = std::make_unique<HeadlessGraphHost>(doc.get());
        overview = std::make_unique<C2DOverviewGraph>(host.get());
        main = std::make_unique<C2DGraph>(mainHost.get(), false);
        auto broadcast = [this](const qrv::graph::UpdateHint& h) {
            if (h.id == HINT_ZOOM_WINDOW)
                sent.push_back(*h.Pointer<CZoomRect>());
            overview->OnUpdate(nullptr, h);
            main->OnUpdate(nullptr, h);
        };
        host->onHint = broadcast;
        mainHost->onHint = broadcast;
    }
    CZoomRect MainWindow() const
    {
        const CGraphPlotArea& p = main->PlotArea();
        return {p.GetTop(1), p.GetBottom(1), p.GetXStart(), p.GetXEnd(), 1};
    }
    TempDir dir;
    std::unique_ptr<CSrcDoc> doc;
    std::unique_ptr<HeadlessGraphHost> host, mainHost;
    std::unique_ptr<C2DOverviewGraph> overview;
    std::unique_ptr<C2DGraph> main;
    std::vector<CZoomRect> sent;
};

CZoomRect window(int i) { return {200.0f + float(i % 7), 10.0f, float(i), float(i) + 100.0f, 1}; }

}  // namespace

TEST(ZoomHistory, StartsWithTheFullWindowAndUndoRedoAreDisabledAtItsEnds)
{
    Views v;
    ASSERT_EQ(v.overview->GetHistory().size(), 1u);
    const CZoomRect full = v.overview->GetHistory()[0].zoom;
    EXPECT_FLOAT_EQ(full.xEnd, 600);
    EXPECT_FALSE(full.IsEmpty());
    EXPECT_FALSE(enabled(*v.overview, ID_ZOOM_UNDO));
    EXPECT_FALSE(enabled(*v.overview, ID_ZOOM_REDO));
    EXPECT_TRUE(enabled(*v.overview, ID_ZOOM_TO_ZONE));
    EXPECT_TRUE(v.host->extraPanesHidden);
}

TEST(ZoomHistory, UndoAndRedoAcrossZoneZoomsReturnTheSameWindows)
{
    Views v;
    ASSERT_TRUE(execute(*v.main, ID_GRAPH_ZOOM_ZONE1));
    const CZoomRect zone1 = v.MainWindow();
    ASSERT_TRUE(execute(*v.main, ID_GRAPH_ZOOM_ZONE1 + 1));
    const CZoomRect zone2 = v.MainWindow();
    EXPECT_FLOAT_EQ(zone1.xEnd, 100);
    EXPECT_FLOAT_EQ(zone2.xStart, 100);
    ASSERT_EQ(v.overview->GetHistory().size(), 3u);
    const CZoomRect full = v.overview->GetHistory()[0].zoom;

    struct Step {
        int command;
        const CZoomRect* expected;
        bool undo, redo;  // enabled afterwards
    };
    const Step steps[] = {{ID_ZOOM_UNDO, &zone1, true, true},
                          {ID_ZOOM_UNDO, &full, false, true},
                          {ID_ZOOM_REDO, &zone1, true, true},
                          {ID_ZOOM_REDO, &zone2, true, false}};
    for (const Step& s : steps) {
        v.sent.clear();
        ASSERT_TRUE(execute(*v.overview, s.command));
        ASSERT_EQ(v.sent.size(), 1u);
        EXPECT_EQ(v.sent[0], *s.expected);
        EXPECT_EQ(v.MainWindow(), *s.expected);
        EXPECT_EQ(v.overview->GetHistory().size(), 3u);
        EXPECT_EQ(enabled(*v.overview, ID_ZOOM_UNDO), s.undo);
        EXPECT_EQ(enabled(*v.overview, ID_ZOOM_REDO), s.redo);
    }
    // Undo, then a new zoom: the undone entries go.
    execute(*v.overview, ID_ZOOM_UNDO);
    execute(*v.overview, ID_ZOOM_UNDO);
    execute(*v.main, ID_GRAPH_ZOOM_ZONE1 + 1);
    ASSERT_EQ(v.overview->GetHistory().size(), 2u);
    EXPECT_EQ(v.overview->GetHistory()[1].zoom, zone2);
    EXPECT_FALSE(enabled(*v.overview, ID_ZOOM_REDO));
}

TEST(ZoomHistory, TheEntryPastTheLimitDropsTheOldest)
{
    Views v;
    for (int i = 1; i <= C2DOverviewGraph::kHistoryLimit; ++i) {
        const CZoomRect z = window(i);
        v.overview->OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&z)});
    }
    // 1 full window + 1024 windows: the full one went first.
    const auto& h = v.overview->GetHistory();
    ASSERT_EQ(h.size(), size_t(C2DOverviewGraph::kHistoryLimit));
    EXPECT_EQ(h.front().zoom, window(1));
    EXPECT_EQ(h.back().zoom, window(1024));
    const CZoomRect z = window(1025);
    v.overview->OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&z)});
    ASSERT_EQ(h.size(), size_t(C2DOverviewGraph::kHistoryLimit));
    EXPECT_EQ(h.front().zoom, window(2));
    EXPECT_EQ(h.back().zoom, window(1025));
    EXPECT_EQ(v.overview->GetCurrentEntry(), C2DOverviewGraph::kHistoryLimit - 1);
}

TEST(ZoomHistory, EqualOrEmptyWindowsAddNoEntry)
{
    Views v;
    const CZoomRect a = window(3);
    CZoomRect other = a;
    other.axis = 9;
    const CZoomRect& sameOtherAxis = other;
    const CZoomRect empty{};
    for (const CZoomRect* z : {&a, &sameOtherAxis, &a, &empty})
        v.overview->OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(z)});
    EXPECT_EQ(v.overview->GetHistory().size(), 2u);
}

TEST(Overview, OwnPlotKeepsTheWholeRunAndZoomsTheOthers)
{
    Views v;
    Canvas c;
    paint(*v.overview, *c.dc, v.doc.get(), {0, 0, 640, 480});
    v.overview->SetZoomWindow(100, 102, 150, 149, 1);
    ASSERT_EQ(v.sent.size(), 1u);
    EXPECT_FLOAT_EQ(v.sent[0].xStart, 98.5f);  // widened to the minimum span
    EXPECT_FLOAT_EQ(v.sent[0].xEnd, 103.5f);
    EXPECT_FLOAT_EQ(v.overview->PlotArea().GetXEnd(), 600);
    EXPECT_FLOAT_EQ(v.main->PlotArea().GetXEnd(), 103.5f);
    // Keys change nothing.
    v.sent.clear();
    v.overview->OnKeyDown(VKEY_LEFT, 1, 0);
    EXPECT_TRUE(v.sent.empty());
}

TEST(Overview, DraggingTheBorderMovesTheTrackerAndClickingInsideStartsANewRectangle)
{
    Views v;
    const CZoomRect start{150, 50, 100, 300, 1};
    v.overview->OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&start)});
    Canvas c;
    paint(*v.overview, *c.dc, v.doc.get(), {0, 0, 640, 480});
    v.overview->DrawOverlay(*c.dc);
    c.Finish();
    const qrv::Rect r = v.overview->GetTracker().m_rect;
    ASSERT_EQ(r.left, v.overview->PlotArea().XValueToPixel(100));
    ASSERT_EQ(r.bottom, v.overview->PlotArea().YValueToPixel(50, 1));
    // The tracker is drawn: its frame in black, its border hatched.
    EXPECT_EQ(c.At(r.left + r.width() / 2, r.top), qrv::rgb(0, 0, 0));

    // A press on the hatched border, 40 pixels right, release.
    const qrv::Point border{r.left + r.width() / 2, r.top - 2};
    v.overview->OnMouseMove(border.x, border.y);
    EXPECT_EQ(v.overview->OnSetCursor(1, 0), 1);
    v.sent.clear();
    v.overview->OnLButtonDown();
    v.overview->OnMouseMove(border.x + 40, border.y);
    EXPECT_TRUE(v.sent.empty());  // without "2D Animate" the others follow at the release
    v.overview->OnLButtonUp(0);
    ASSERT_EQ(v.sent.size(), 1u);
    const CGraphPlotArea& p = v.overview->PlotArea();
    EXPECT_FLOAT_EQ(v.sent[0].xStart, float(p.PixelToXValue(r.left + 40)));
    EXPECT_FLOAT_EQ(v.sent[0].xEnd, float(p.PixelToXValue(r.right + 40)));
    EXPECT_NEAR(v.sent[0].top, 150, 1);
    EXPECT_EQ(v.overview->GetHistory().size(), 3u);
    EXPECT_EQ(v.main->PlotArea().GetXStart(), v.sent[0].xStart);

    // Inside the rectangle (no handle) without Ctrl or Shift: a new zoom rectangle.
    const qrv::Rect moved = v.overview->GetTracker().m_rect;
    v.overview->OnMouseMove(moved.left + moved.width() / 2, moved.top + moved.height() / 2);
    v.overview->OnLButtonDown();
    EXPECT_EQ(v.overview->GetDragMode(), 1);
    v.overview->OnLButtonUp(1);
    // With Ctrl the same press moves the tracker.
    v.host->modifiers = qrv::graph::IGraphHost::KeyControl;
    v.overview->OnLButtonDown();
    EXPECT_EQ(v.overview->GetDragMode(), 0);
    v.overview->OnLButtonUp(0);
}

TEST(Overview, AnimatedTrackerZoomsWhileItIsDragged)
{
    qrv::WriteSettingInt("OverView", "2D Animate", 1);
    Views v;
    const CZoomRect start{150, 50, 100, 300, 1};
    v.overview->OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&start)});
    Canvas c;
    paint(*v.overview, *c.dc, v.doc.get(), {0, 0, 640, 480});
    const qrv::Rect r = v.overview->GetTracker().m_rect;
    // The bottom-right handle: the window grows while the mouse moves.
    v.overview->OnMouseMove(r.right - 2, r.bottom - 2);
    v.overview->OnLButtonDown();
    v.overview->OnMouseMove(r.right + 20, r.bottom - 2);
    ASSERT_EQ(v.sent.size(), 1u);
    EXPECT_FLOAT_EQ(v.sent[0].xStart, float(v.overview->PlotArea().PixelToXValue(r.left)));
    EXPECT_GT(v.sent[0].xEnd, 300);
    v.overview->OnLButtonUp(0);
    // Windows sent while tracking entered no history; the final one did.
    EXPECT_EQ(v.overview->GetHistory().size(), 3u);
    qrv::WriteSettingInt("OverView", "2D Animate", 0);
}

TEST(Overview, ZoneMenuOpensAtTheToolBarButton)
{
    Views v;
    EXPECT_TRUE(execute(*v.overview, ID_ZOOM_TO_ZONE));
    EXPECT_TRUE(v.host->Briefs("TrackPopupMenu").empty());  // no such button
    v.host->toolButtonRects[ID_ZOOM_TO_ZONE] = {300, 40, 324, 62};
    execute(*v.overview, ID_ZOOM_TO_ZONE);
    const auto menus = v.host->Briefs("TrackPopupMenu");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].rfind("TrackPopupMenu 195 2 at 300,62", 0), 0u) << menus[0];
}

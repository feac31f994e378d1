// The graph view: graph kinds by command, command routing to the graph,
// Save Zoom, the tool bar by feature and level, right-button click or hold,
// the 3-D spin, keys, status panes and the overview.
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>

#include <QElapsedTimer>

#include <filesystem>
#include <fstream>

#include "tests/views/graphview/graphviewtest.h"
#include "views/graphview/graphstatusbar.h"
#include "lang/languagelibrary.h"
#include "ui/controls/viewfactory.h"
#include "views/graphview/overviewgraph.h"

using namespace graphviewtest;
namespace fs = std::filesystem;

namespace {

// Drives a graph view with made-up commands, mouse events and keys, then checks what the view, its
// bars, the document's other views and the graph have seen. Where a test must know what reached
// the graph, RecordingKinds puts a recording graph in place of the named kinds; its log is
// compared as a whole, so it has to be cleared just before the step under test. Time and chance
// are replaced through the view's clock and random members, and timers are called by hand except
// where the event loop itself is tested. The shell and the feature query outlive a single view, so
// a test that replaces them sets them back. The environment is registered here during static
// initialisation, before the tests run, and googletest owns it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new graphtest::Environment);

// Delivers the event straight to the widget and returns after it is handled, so a test can read
// the log on its next line without running the event loop.
void mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Qt reports the buttons still down after the event: a release therefore carries none, while a
    // press carries its own button. A move passed with NoButton also comes out with none held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// Sends the press alone, with no release, and directly to the widget, so neither keyboard focus
// nor an active window is needed.
void key(QWidget& w, int k)
{
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// A view that sees every hint, standing for the other views of the program.
class HintListener : public ISrcDocView {
public:
    // Keeps only the number of the hint, in order of arrival. The listener lives on the test's
    // stack and is destroyed before the document, so each test must call RemoveView before it
    // ends.
    HintEffect OnUpdate(ISrcDocView*, const UpdateHint& hint) override
    {
        hints.push_back(hint.id);
        return HintEffect::ReadOnly;
    }
    std::vector<int> hints;
};

// A view showing a recording graph (in the place of the cure graph).
class RecordingViewTest : public ::testing::Test {
protected:
    // Making the view and switching it to the cure graph already write to the log; clearing it
    // last lets each test compare the log from its own first input.
    void SetUp() override
    {
        view = makeView(doc.get());
        execute(*view, ID_GRAPH_CURE);
        kinds.log.clear();
    }
    // Declared first so that the recording kind is in place before the view is made and goes away
    // last: members are destroyed in reverse order, the view, then the document, then the kinds.
    RecordingKinds kinds{GraphTypeCure};
    std::unique_ptr<CSrcDoc> doc = heatingProfile();
    std::unique_ptr<CViewGraphContainer> view;
};

}  // namespace

TEST(GraphView, GraphKindCommandsSwitchTheGraphAndCheckTheirButton)
{
    RecordingKinds kinds({GraphType3D, GraphTypeCure, GraphTypeDewPoint});
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    ASSERT_NE(dynamic_cast<C2DGraph*>(view->GetGraph()), nullptr);

    const struct {
        int command;
        int type;
    } cases[] = {{ID_GRAPH_DEW_POINT, GraphTypeDewPoint}, {ID_GRAPH_3D, GraphType3D},
                 {ID_GRAPH_CURE, GraphTypeCure},          {ID_GRAPH_2D, GraphType2D}};
    // After each switch all four commands are asked for their state, so the test fails both when
    // the new button is unchecked and when the old one stays checked. A command that gives no
    // check state counts as unchecked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(execute(*view, c.command));
        EXPECT_EQ(view->GetGraphType(), c.type);
        ASSERT_NE(view->GetGraph(), nullptr);
        for (const auto& other : cases)
            EXPECT_EQ(update(*view, other.command).checked.value_or(false), other.command == c.command);
    }
    // The last case switched back to 2-D, so the pane must name that kind again.
    EXPECT_EQ(view->StatusBar()->PaneAt(1).text.toStdString(), "Two dimensional graph");

    // The kind already shown is kept; a new document builds it again.
    execute(*view, ID_GRAPH_CURE);
    kinds.log.clear();
    execute(*view, ID_GRAPH_CURE);
    EXPECT_TRUE(kinds.log.empty());
    // Hint 1 from no particular sender stands for a new document. The single "Made" shows that the
    // graph was built once more, although its kind did not change.
    doc->UpdateAllViews(nullptr, 1);
    EXPECT_EQ(kinds.log, std::vector<std::string>{"Made"});
}

TEST(GraphView, AKindTheProgramLacksIsNotOffered)
{
    WithoutKind lacking(GraphType3D);
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    ASSERT_EQ(FindGraphKind(GraphType3D), nullptr);
    const qrv::cmd::CmdUI ui = update(*view, ID_GRAPH_3D);
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(ui.checked.value_or(false));
    // The command is refused and the view stays on the 2-D graph it started with.
    execute(*view, ID_GRAPH_3D);
    EXPECT_EQ(view->GetGraphType(), GraphType2D);

    // Setting the type directly goes past the check made for the command and leaves the view with
    // no graph at all, the state the following input and painting have to survive.
    view->SetGraphType(GraphType3D);
    EXPECT_EQ(view->GetGraph(), nullptr);
    EXPECT_NE(view->StatusBar()->PaneAt(1).text.indexOf("not available"), -1);
    // Without a graph the view takes input without failing.
    mouse(*view, QEvent::MouseButtonPress, Qt::RightButton, {50, 50});
    mouse(*view, QEvent::MouseButtonRelease, Qt::RightButton, {50, 50});
    view->grab();
}

TEST(GraphView, CommandsTheViewLeavesReachTheGraph)
{
    auto doc = heatingProfile(3600);
    auto view = makeView(doc.get());
    auto* graph = dynamic_cast<C2DGraph*>(view->GetGraph());
    ASSERT_NE(graph, nullptr);
    view->grab();  // lays the graph out
    graph->SetZoomWindow(600, 900, 120, 60, 1);
    float x0 = 0, x1 = 0, top = 0, bottom = 0;
    int axis = 0;
    graph->GetZoomWindow(x0, x1, top, bottom, axis);
    // Makes sure the zoom was really taken; otherwise the full range checked below could pass
    // without the command having done anything.
    ASSERT_FLOAT_EQ(x0, 600);

    EXPECT_TRUE(update(*view, ID_GRAPH_ZOOM_FULL).enabled);
    ASSERT_TRUE(execute(*view, ID_GRAPH_ZOOM_FULL));
    graph->GetZoomWindow(x0, x1, top, bottom, axis);
    EXPECT_LE(x0, 0);
    // The profile has 3600 samples, numbered 0 to 3599, so the full range must reach at least the
    // last one.
    EXPECT_GE(x1, 3599);

    // Created only now, because the first half needs the real 2-D graph and its zoom window.
    RecordingKinds kinds({GraphTypeCure});
    execute(*view, ID_GRAPH_CURE);
    kinds.log.clear();
    EXPECT_TRUE(execute(*view, RecordingGraph::kOwnCommand));
    EXPECT_EQ(kinds.log, std::vector<std::string>{"Command 40001"});
    // Neither the view nor the recording graph knows 40002, so the command must come back as not
    // handled instead of being swallowed on the way.
    EXPECT_FALSE(execute(*view, 40002));
}

TEST(GraphView, SaveZoomWritesTheNextFreeZoomFileAndTellsTheViews)
{
    TempDir dir;
    auto doc = heatingProfile(3600);
    const fs::path path = dir / "run.qrv";
    ASSERT_TRUE(doc->SaveToFile(path.string()));
    // The zoom file is named after the document's path: run.qrv gives run.zoom1.qrv, run.zoom2.qrv
    // and so on in the same folder. With number 1 already taken, the command has to choose 2.
    doc->SetPathName(path.string(), false);
    { std::ofstream(dir / "run.zoom1.qrv") << "taken"; }
    auto view = makeView(doc.get());
    HintListener listener;
    doc->AddView(&listener);

    auto* graph = dynamic_cast<C2DGraph*>(view->GetGraph());
    ASSERT_NE(graph, nullptr);
    view->grab();
    graph->SetZoomWindow(600, 1200, 200, 0, 1);
    EXPECT_TRUE(update(*view, ID_SAVE_ZOOM).enabled);
    // Drops the hints sent before the command, so that the 194 found below can only come from
    // saving the zoom.
    listener.hints.clear();
    ASSERT_TRUE(execute(*view, ID_SAVE_ZOOM));
    std::string taken;
    std::ifstream(dir / "run.zoom1.qrv") >> taken;
    EXPECT_EQ(taken, "taken");
    ASSERT_TRUE(fs::exists(dir / "run.zoom2.qrv"));
    EXPECT_NE(std::find(listener.hints.begin(), listener.hints.end(), 194), listener.hints.end());

    // The saved range is a profile of its own, of the zoomed samples.
    CSrcDoc saved;
    ASSERT_TRUE(saved.OpenDocumentOfType((dir / "run.zoom2.qrv").string(), kDocProfile));
    const int samples = saved.GetProfileDocument()->GetSampleCount();
    // From 600 to 1200 there are 601 samples when both ends are counted; one more or one fewer is
    // accepted for rounding at the edges.
    EXPECT_GE(samples, 600);
    EXPECT_LE(samples, 602);

    // Not offered for another graph kind.
    RecordingKinds kinds({GraphTypeCure});
    execute(*view, ID_GRAPH_CURE);
    EXPECT_FALSE(update(*view, ID_SAVE_ZOOM).enabled);
    doc->RemoveView(&listener);
}

TEST(GraphView, ToolBarButtonsFollowModeFeatureAndLevel)
{
    // The buttons left over follow from mode, level and features together. At mode 7 and level 0
    // the 2-D and dew point buttons remain; taking feature 12 away removes dew point, and the 2-D
    // button, now alone, goes as well, which leaves only the options.
    const struct {
        int mode;
        int level;
        std::vector<int> missingFeatures;
        std::vector<int> buttons;
    } cases[] = {
        {7, 2, {}, {ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_TIME_ABOVE, ID_GRAPH_CURE, ID_GRAPH_3D, ID_GRAPH_DEW_POINT}},
        // A single graph kind gets no button: pressing it would do nothing.
        {2, 2, {}, {ID_GRAPH_OPTIONS}},
        {7, 0, {12}, {ID_GRAPH_OPTIONS}},
        {7, 0, {}, {ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_DEW_POINT}},
        {7, 1, {12, 17}, {ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_TIME_ABOVE, ID_GRAPH_CURE}},
        {7, 1, {16, 18}, {ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_3D, ID_GRAPH_DEW_POINT}},
    };
    auto doc = heatingProfile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.level);
        // Shell and feature query must be set before makeView, as the tool bar is read from the
        // new view without any further update. Both hold references to the current case.
        CViewGraphContainer::SetShell({[&] { return c.mode; }, [&] { return c.level; }, nullptr, nullptr});
        qrv::SetFeatureQuery([&](int f) {
            return std::find(c.missingFeatures.begin(), c.missingFeatures.end(), f) == c.missingFeatures.end();
        });
        auto view = makeView(doc.get());
        std::vector<int> ids;
        for (QAction* action : view->ToolBar()->actions())
            ids.push_back(action->data().toInt());
        EXPECT_EQ(ids, c.buttons);
    }
    // The functions set in the loop refer to cases and the loop variable, which are gone after the
    // test, so both must be replaced before it returns.
    CViewGraphContainer::SetShell({});
    qrv::SetFeatureQuery([](int) { return true; });
}

TEST_F(RecordingViewTest, RightButtonClickAndHoldAreToldApartByTheClock)
{
    // The test's own time: only the additions below move it, and no event loop runs, so the hold
    // timer acts only when it is called by hand.
    int64_t now = 1000;
    view->clock = [&] { return now; };

    // A release within 200 ms: a click, at the place of the press; moves
    // and other buttons during the wait do not reach the graph.
    mouse(*view, QEvent::MouseButtonPress, Qt::RightButton, {10, 20});
    EXPECT_TRUE(view->IsWaitingForHold());
    now += 150;
    view->OnHoldTimer();  // early: still waiting
    mouse(*view, QEvent::MouseMove, Qt::NoButton, {15, 25});
    mouse(*view, QEvent::MouseButtonPress, Qt::LeftButton, {15, 25});
    key(*view, Qt::Key_Escape);
    mouse(*view, QEvent::MouseButtonRelease, Qt::RightButton, {15, 25});
    EXPECT_EQ(kinds.log, (std::vector<std::string>{"RDown 10 20", "RUp 10 20"}));
    EXPECT_FALSE(view->IsWaitingForHold());

    // Held past 200 ms: held at the press, the later release an ordinary one.
    kinds.log.clear();
    mouse(*view, QEvent::MouseButtonPress, Qt::RightButton, {30, 40});
    // Exactly 200 ms after the press already counts as held; the limit belongs to the hold and not
    // to the click.
    now += 200;
    view->OnHoldTimer();
    mouse(*view, QEvent::MouseMove, Qt::NoButton, {35, 45});
    mouse(*view, QEvent::MouseButtonRelease, Qt::RightButton, {36, 46});
    EXPECT_EQ(kinds.log, (std::vector<std::string>{"RDown 30 40", "RHeld 30 40", "Move 35 45", "RUp 36 46"}));
}

TEST_F(RecordingViewTest, HoldTimerRunsOnTheEventLoop)
{
    mouse(*view, QEvent::MouseButtonPress, Qt::RightButton, {10, 20});
    QElapsedTimer waited;
    waited.start();
    // The five second limit turns a timer that never fires into a failed check instead of an
    // endless loop.
    while (view->IsWaitingForHold() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The stopwatch starts after the press and Qt's ordinary timers may fire a little early, so
    // slightly less than the 200 ms is allowed.
    EXPECT_GE(waited.elapsed(), 190);
    EXPECT_EQ(kinds.log, (std::vector<std::string>{"RDown 10 20", "RHeld 10 20"}));
    mouse(*view, QEvent::MouseButtonRelease, Qt::RightButton, {10, 20});
}

TEST_F(RecordingViewTest, EscapeCancelsTheLeftDragBeforeTheKey)
{
    mouse(*view, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    key(*view, Qt::Key_Escape);
    key(*view, Qt::Key_Right);
    // The drag is ended as cancelled ("LUp 1") before the graph gets the Escape key. The second
    // key brings no further "LUp", as no drag is left. The log shows Windows key codes: 27 for
    // Escape, 39 for the right arrow.
    EXPECT_EQ(kinds.log, (std::vector<std::string>{"LDown", "LUp 1", "Key 27", "Key 39"}));
}

TEST(GraphView, SpinSpeedChangesEveryFifthTickWithinOneDegree)
{
    RecordingKinds kinds({GraphType3D});
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    // Must be replaced before the spin starts. The highest random value pushes the speed up at
    // every change, and the empty seed function keeps the run repeatable.
    view->random = [] { return 32767; };
    view->seedRandom = [](unsigned) {};
    execute(*view, ID_GRAPH_3D);
    auto* graph = static_cast<RecordingGraph*>(view->GetGraph());
    ASSERT_TRUE(execute(*view, ID_GRAPH_SPIN));
    ASSERT_TRUE(view->IsSpinning());

    std::vector<double> speeds;
    // The speed starts at 0.1 and gains 0.05 at each fifth tick: tick 4 (index 3) still has 0.1,
    // tick 5 has 0.15, tick 10 has 0.2. The limit of 1.0 is reached after 18 changes, at tick 90,
    // and the last ten ticks must not pass it.
    for (int tick = 1; tick <= 100; ++tick) {
        view->OnSpinTimer();
        speeds.push_back(view->SpinSpeed());
    }
    EXPECT_DOUBLE_EQ(speeds[3], 0.1);
    EXPECT_NEAR(speeds[4], 0.15, 1e-12);
    EXPECT_NEAR(speeds[8], 0.15, 1e-12);
    EXPECT_NEAR(speeds[9], 0.2, 1e-12);
    EXPECT_DOUBLE_EQ(speeds.back(), 1.0);
    double total = 0;
    for (double s : speeds)
        total += s;
    // Each tick turns the graph by the speed in force after that tick's change, so the angle is
    // the plain sum of the speeds read.
    EXPECT_NEAR(graph->rotation, total, 1e-9);

    view->random = [] { return 0; };
    // 200 ticks hold 40 changes, just enough to go from 1.0 down to -1.0 in steps of 0.05.
    for (int tick = 0; tick < 200; ++tick)
        view->OnSpinTimer();
    EXPECT_DOUBLE_EQ(view->SpinSpeed(), -1.0);

    // Another kind stops the spin at the next tick.
    execute(*view, ID_GRAPH_2D);
    // Switching the kind does not stop the spin itself; the timer notices at its next tick that
    // the graph is no longer the 3-D one.
    EXPECT_TRUE(view->IsSpinning());
    view->OnSpinTimer();
    EXPECT_FALSE(view->IsSpinning());
}

TEST(GraphView, ReadoutPaneWidensToThreeTimesItsNormalWidth)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    CGraphStatusBar& bar = *view->StatusBar();
    const int index = bar.CommandToIndex(qrv::graph::PaneReadoutX);
    view->SetWideReadoutPane(false);
    const int normal = bar.PaneWidth(index);
    view->SetWideReadoutPane(true);
    // Asked for twice on purpose: the width must be three times the normal one, not three times
    // the width it has already.
    view->SetWideReadoutPane(true);
    EXPECT_EQ(bar.PaneWidth(index), 3 * normal);
    view->SetWideReadoutPane(false);
    EXPECT_EQ(bar.PaneWidth(index), normal);

    view->HideExtraPanes(true);
    view->HideExtraPanes(true);
    EXPECT_EQ(bar.CommandToIndex(qrv::graph::PaneSecondAxisReadout), -1);
    EXPECT_EQ(bar.CommandToIndex(qrv::graph::PaneSecondAxisUnit), -1);
    view->HideExtraPanes(false);
    // Showing the panes twice must not insert them twice: they return to places 6 and 7, and the
    // bar has eight panes again.
    view->HideExtraPanes(false);
    EXPECT_EQ(bar.CommandToIndex(qrv::graph::PaneSecondAxisReadout), 6);
    EXPECT_EQ(bar.CommandToIndex(qrv::graph::PaneSecondAxisUnit), 7);
    EXPECT_EQ(bar.PaneCount(), 8);
}

TEST(GraphView, ReportKindCommandsStoreTheKindAndTellEveryView)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    HintListener listener;
    doc->AddView(&listener);
    ASSERT_TRUE(execute(*view, ID_REPORT_MULTI_GRAPH));
    // The default given here, 3, differs from the expected 4, so a setting that was never written
    // cannot pass.
    EXPECT_EQ(qrv::ReadSettingInt("View", "Print Layout", 3), 4);
    EXPECT_EQ(CViewGraphContainer::GetReportKind(doc.get()), 4);
    EXPECT_TRUE(update(*view, ID_REPORT_MULTI_GRAPH).checked.value_or(false));
    // Here a missing check state counts as checked and fails, so the command has to say outright
    // that it is unchecked.
    EXPECT_FALSE(update(*view, ID_REPORT_STANDARD).checked.value_or(true));
    EXPECT_EQ(listener.hints, std::vector<int>{HINT_REPORT_KIND});
    CSrcDoc blank;
    // A document without a profile reports kind 1 even while the stored setting is 4.
    EXPECT_EQ(CViewGraphContainer::GetReportKind(&blank), 1);
    // Stores the standard kind again, so the setting does not carry over into later tests.
    execute(*view, ID_REPORT_STANDARD);
    doc->RemoveView(&listener);
}

TEST(GraphView, NoDocumentDisablesTheDocumentCommands)
{
    CSrcDoc blank;
    auto view = makeView(&blank);
    for (int id : {ID_GRAPH_2D, ID_GRAPH_3D, ID_GRAPH_CURE, ID_GRAPH_DEW_POINT, ID_SAVE_ZOOM, ID_FILE_SAVE_VIEW})
        EXPECT_FALSE(update(*view, id).enabled) << id;
    // The report kind is a stored setting and needs no profile, so its commands stay available.
    EXPECT_TRUE(update(*view, ID_REPORT_GRAPH_ONLY).enabled);
    view->grab();
}

TEST(OverviewGraph, KindCommandsReplaceTheGraphButWriteNoPaneText)
{
    RecordingKinds kinds({GraphTypeOverview, GraphTypeCure});
    auto doc = heatingProfile();
    // Built by hand instead of through makeView, so the test itself has to size and show the view,
    // call OnInitialUpdate and let pending events run before it reads the bars.
    COverviewGraph view(ViewContext{doc.get(), nullptr, nullptr});
    view.resize(400, 200);
    view.show();
    view.OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_EQ(view.GetGraphType(), GraphTypeOverview);
    ASSERT_NE(view.GetGraph(), nullptr);
    EXPECT_EQ(view.StatusBar()->height(), 22);
    std::vector<int> ids;
    for (QAction* action : view.ToolBar()->actions())
        ids.push_back(action->data().toInt());
    EXPECT_EQ(ids, (std::vector<int>{32929, 32930, 32931}));

    const QString before = view.StatusBar()->PaneAt(1).text;
    execute(view, ID_GRAPH_CURE);
    EXPECT_EQ(view.GetGraphType(), GraphTypeCure);
    // The kind has changed but the pane keeps its text, unlike in the ordinary graph view, where
    // the pane names the new kind.
    EXPECT_EQ(view.StatusBar()->PaneAt(1).text, before);
}

TEST_F(RecordingViewTest, AnEditFieldOfAGraphViewPansThatViewsGraph)
{
    // The view is the field's parent and deletes it. The second field has no graph view above it,
    // so the handler must find no target for it.
    auto* edit = new QLineEdit(view.get());
    QLineEdit loose;
    CGraphPanHandler& handler = GraphPanHandler();
    EXPECT_EQ(handler.MatchWindowClass(view.get()), view.get());
    EXPECT_EQ(handler.MatchWindowClass(edit), view.get());
    EXPECT_EQ(handler.MatchWindowClass(&loose), nullptr);
    // The status bar is matched to nothing although it belongs to the view.
    EXPECT_EQ(handler.MatchWindowClass(view->StatusBar()), nullptr);
    // The graph pans both ways although the view has no scroll bars.
    EXPECT_FALSE(handler.IsHorzDisabled(view.get()));
    EXPECT_FALSE(handler.IsVertDisabled(view.get()));
    kinds.log.clear();
    EXPECT_TRUE(handler.ScrollBy(view.get(), 3, -2));
    EXPECT_EQ(kinds.log, std::vector<std::string>{"Pan 3 -2"});

    // A running pan moves the graph in whole steps towards the mouse (96
    // pixels right of the origin: 200 hundredths a tick), and a key ends it.
    qrv::ui::CPanOriginWnd* pan = qrv::ui::StartAutoPan(handler.MatchWindowClass(edit), 0, handler);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(qrv::ui::CurrentAutoPan(), pan);
    kinds.log.clear();
    pan->Tick(pan->Origin() + QPoint(96, 0));
    // A tick with the mouse at the origin has no speed and adds no entry, so the log holds only
    // the two steps of the tick before.
    pan->Tick(pan->Origin());
    EXPECT_EQ(kinds.log, std::vector<std::string>{"Pan 2 0"});
    key(*view, Qt::Key_A);
    EXPECT_EQ(qrv::ui::CurrentAutoPan(), nullptr);
    QTest::qWait(10);
}

TEST(GraphView, MiddleButtonPansThroughTheSharedHandler)
{
    // The 2-D graph is recorded too, since its pan steps are read from the log below.
    RecordingKinds kinds({GraphType2D, GraphTypeCure});
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    view->resize(400, 300);
    view->show();
    ASSERT_EQ(view->GetGraphType(), GraphType2D);
    // The cure graph does not pan: the middle button starts nothing.
    execute(*view, ID_GRAPH_CURE);
    QTest::mousePress(view.get(), Qt::MiddleButton, {}, {200, 150});
    EXPECT_EQ(qrv::ui::CurrentAutoPan(), nullptr);
    QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, {200, 150});

    execute(*view, ID_GRAPH_2D);
    // Events sent by QTest to a widget do not move the real cursor, so it is placed at the point
    // of the press first.
    QCursor::setPos(view->mapToGlobal(QPoint(200, 150)));
    QTest::mousePress(view.get(), Qt::MiddleButton, {}, {200, 150});
    qrv::ui::CPanOriginWnd* pan = qrv::ui::CurrentAutoPan();
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(&pan->Handler(), &GraphPanHandler());
    EXPECT_EQ(pan->Target(), view.get());
    // The speed grows with the distance; slow speeds gather into steps.
    kinds.log.clear();
    // Five ticks of 22 hundredths make 110: after four ticks the sum is 88 and nothing moves, the
    // fifth passes 100 and gives one whole step to the left.
    for (int i = 0; i < 5; ++i)
        pan->Tick(pan->Origin() + QPoint(-24, 0));  // 22 hundredths a tick
    EXPECT_EQ(kinds.log, std::vector<std::string>{"Pan -1 0"});
    // A click elsewhere ends it.
    QTest::mousePress(view.get(), Qt::LeftButton, {}, {20, 20});
    EXPECT_EQ(qrv::ui::CurrentAutoPan(), nullptr);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseRelease(view.get(), Qt::MiddleButton, {}, {200, 150});
    QTest::qWait(10);
}

TEST(GraphView, RegisteredWithTheViewFactory)
{
    RegisterGraphViews();
    CSrcDoc blank;
    // The factory returns a plain view pointer that the caller must own, and the cast shows which
    // class was really made. The document is declared first so that it outlives both views.
    std::unique_ptr<CView> view(ViewFactory::Instance().Create("CViewGraphContainer", {&blank, nullptr, nullptr}));
    EXPECT_NE(dynamic_cast<CViewGraphContainer*>(view.get()), nullptr);
    std::unique_ptr<CView> overview(ViewFactory::Instance().Create("COverviewGraph", {&blank, nullptr, nullptr}));
    EXPECT_NE(dynamic_cast<COverviewGraph*>(overview.get()), nullptr);
}

TEST(GraphView, ToolBarAndTextsComeFromTheLanguageLibrary)
{
    // 0x407 is the Windows language number for German. The language must be loaded before the view
    // is made, since the view's texts are checked as they stand right after it is built.
    WithLanguage german(0x407);
    ASSERT_TRUE(german.loaded);

    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    std::vector<int> ids;
    QStringList tips;
    for (QAction* action : view->ToolBar()->actions()) {
        ids.push_back(action->data().toInt());
        tips << action->toolTip();
    }
    // The language changes the texts only; the buttons and their order are those of the full tool
    // bar.
    EXPECT_EQ(ids, (std::vector<int>{ID_GRAPH_OPTIONS, ID_GRAPH_2D, ID_GRAPH_TIME_ABOVE, ID_GRAPH_CURE, ID_GRAPH_3D,
                                     ID_GRAPH_DEW_POINT}));
    EXPECT_EQ(tips.value(0), QString::fromUtf8("Grafikoptionen"));
    EXPECT_EQ(view->StatusBar()->PaneAt(1).text, QString::fromUtf8("Zweidimensionale Grafik"));
    if (const char* grab = std::getenv("QRV_GRAB_DIR"))
        view->grab().save(QString::fromUtf8(grab) + "/graphview-de.png");
    view.reset();
}

/*
 * Checks the order in which CmdRouter offers a command id to its targets, both to run the command
 * and to refresh its user interface state. Recording targets write their names to one shared log
 * when asked, so a test can compare the log with the walk it expects. The fixture wires a main and
 * a tool frame to a common application and document; the tests then choose who answers, or change
 * the router in the middle of a walk. The log keeps growing, so it has to be cleared between walks
 * that are compared separately.
 */
#include "platform/cmd/cmdrouter.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace qrv::cmd;

namespace {

// A plain target: answers the ids it is given and writes down every offer.
struct Target : CmdTarget {
    Target(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    bool OnCmdMsg(int id, CmdMsg& msg) override
    {
        // Logged before the id is looked at, so a target that refuses shows up in the walk too.
        log->push_back(name);
        // Runs in the middle of the walk, before the answer, which lets a test close views or
        // frames while the router is still going through them.
        if (onOffer)
            onOffer();
        if (!handles.count(id))
            return false;
        // An update writes to msg.ui and leaves runs alone, so runs counts executed commands and
        // nothing else.
        if (msg.IsUpdate())
            msg.ui->SetCheck(checks);
        else
            ++runs;
        return true;
    }
    std::string name;
    std::vector<std::string>* log;
    std::set<int> handles;
    bool checks = false;
    int runs = 0;
    std::function<void()> onOffer;
};

struct RouterTest : ::testing::Test {
    // Declared before the targets, which keep a pointer to it, so it is destroyed after them.
    std::vector<std::string> log;
    Target app{"app", &log}, doc{"doc", &log};
    Target main{"main", &log}, mainView{"mainView", &log}, report{"report", &log};
    Target tool{"tool", &log}, toolView{"toolView", &log};
    CmdRouter router;

    void SetUp() override
    {
        router.SetApplication(&app);
        router.SetDocument(&doc);
        router.AddFrame(&main, CmdRouter::FrameKind::Main);
        router.SetActiveView(&main, &mainView);
        router.SetReportView(&main, &report);
        router.AddFrame(&tool, CmdRouter::FrameKind::Tool);
        router.SetActiveView(&tool, &toolView);
        // Made on purpose: the tool frame's expected walks below end with the application, which
        // shows that this call has no effect.
        router.SetReportView(&tool, &report);  // a tool frame has no report view
    }
};

}  // namespace

TEST_F(RouterTest, UnhandledCommandWalksTheWholeChainInOrder)
{
    for (bool update : {false, true}) {
        log.clear();
        if (update)
            EXPECT_FALSE(router.Update(1, &main).handled);
        else
            EXPECT_FALSE(router.Execute(1, &main));
        EXPECT_EQ(log, (std::vector<std::string>{"mainView", "doc", "main", "app", "report"})) << update;

        log.clear();
        if (update)
            router.Update(1, &tool);
        else
            router.Execute(1, &tool);
        EXPECT_EQ(log, (std::vector<std::string>{"toolView", "doc", "tool", "app"})) << update;
    }
}

TEST_F(RouterTest, FirstTargetThatAnswersEndsTheWalk)
{
    struct Case {
        Target* handler;
        std::vector<std::string> offered;
    };
    // Each expected walk is the full chain cut off after the handler. With doc as handler,
    // mainView refuses, doc answers, and main, app and report are not asked.
    const std::vector<Case> cases = {
        {&mainView, {"mainView"}},
        {&doc, {"mainView", "doc"}},
        {&main, {"mainView", "doc", "main"}},
        {&app, {"mainView", "doc", "main", "app"}},
        {&report, {"mainView", "doc", "main", "app", "report"}},
    };
    for (const Case& c : cases) {
        c.handler->handles = {7};
        log.clear();
        EXPECT_TRUE(router.Execute(7, &main)) << c.handler->name;
        EXPECT_EQ(log, c.offered) << c.handler->name;
        EXPECT_EQ(c.handler->runs, 1) << c.handler->name;

        log.clear();
        CmdUI ui = router.Update(7, &main);
        EXPECT_TRUE(ui.enabled) << c.handler->name;
        EXPECT_EQ(log, c.offered) << c.handler->name;
        // Without this the handler would answer again in the next round and end the walk before
        // the target under test.
        c.handler->handles.clear();
    }
}

TEST_F(RouterTest, SameIdInTwoFramesGoesToTheFocusedOne)
{
    main.handles = {100};
    tool.handles = {100};
    main.checks = true;  // tells the two answers apart
    tool.checks = false;

    router.SetFocusedFrame(&tool);
    EXPECT_TRUE(router.Execute(100));
    EXPECT_EQ(tool.runs, 1);
    EXPECT_EQ(main.runs, 0);
    // checked is an optional, and an empty one does not equal false, so this also proves that the
    // tool frame has set a value.
    EXPECT_EQ(router.Update(100).checked, false);

    router.SetFocusedFrame(&main);
    EXPECT_TRUE(router.Execute(100));
    EXPECT_EQ(main.runs, 1);
    EXPECT_EQ(tool.runs, 1);
    EXPECT_EQ(router.Update(100).checked, true);

    // A frame that is named goes first, whatever has the focus.
    EXPECT_TRUE(router.Execute(100, &tool));
    // The focus is still on main, yet the count of tool goes from 1 to 2.
    EXPECT_EQ(tool.runs, 2);
}

TEST_F(RouterTest, UnansweredUpdateDisablesAndClearsWhatWasSet)
{
    // A target that fills in the state but does not answer.
    struct Meddler : CmdTarget {
        bool OnCmdMsg(int, CmdMsg& msg) override
        {
            if (msg.IsUpdate()) {
                msg.ui->SetCheck(true);
                msg.ui->SetText("x");
            }
            return false;
        }
    } meddler;
    router.SetActiveView(&main, &meddler);
    CmdUI ui = router.Update(5, &main);
    // The active view has set a check mark and a text but refused the id, and nobody after it
    // answers, so the router must drop both values.
    EXPECT_FALSE(ui.enabled);
    EXPECT_FALSE(ui.checked.has_value());
    EXPECT_FALSE(ui.text.has_value());
    EXPECT_EQ(ui.id, 5);

    app.handles = {5};
    ui = router.Update(5, &main);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.handled);
    // The active view still sets true first; app then answers and overwrites it with its own
    // false.
    EXPECT_EQ(ui.checked, false);

    // A target that answers without setting anything: enabled.
    struct Silent : CmdTarget {
        bool OnCmdMsg(int, CmdMsg&) override { return true; }
    } silent;
    router.SetActiveView(&main, &silent);
    ui = router.Update(6, &main);
    EXPECT_TRUE(ui.enabled);
    EXPECT_TRUE(ui.handled);
    EXPECT_FALSE(ui.checked.has_value());
}

TEST_F(RouterTest, ReportViewThatIsActiveIsAskedOnce)
{
    router.SetActiveView(&main, &report);
    router.Execute(3, &main);
    // report takes the active view's place at the start, so the report step at the end of the
    // chain must not offer the id a second time.
    EXPECT_EQ(log, (std::vector<std::string>{"report", "doc", "main", "app"}));
}

TEST_F(RouterTest, TargetsClosedOnTheWayAreSkipped)
{
    // The document's handler closes the active view and the report view and
    // answers nothing: the walk goes on without touching either.
    doc.onOffer = [&] {
        router.Forget(&mainView);
        router.Forget(&report);
    };
    EXPECT_FALSE(router.Execute(9, &main));
    // mainView was asked before doc closed it, so it is in the log; report would have come last
    // and is missing.
    EXPECT_EQ(log, (std::vector<std::string>{"mainView", "doc", "main", "app"}));

    // A frame closed by a handler: its own step and the report view drop out.
    doc.onOffer = [&] { router.RemoveFrame(&tool); };
    log.clear();
    EXPECT_FALSE(router.Execute(9, &tool));
    EXPECT_EQ(log, (std::vector<std::string>{"toolView", "doc", "app"}));
    // With the tool frame removed, the focused frame is main, although this test never sets the
    // focus.
    EXPECT_EQ(router.GetFocusedFrame(), &main);
}

TEST_F(RouterTest, CommandsWithoutAFrameGoNowhere)
{
    CmdRouter empty;
    empty.SetApplication(&app);
    app.handles = {1};
    // app would answer id 1, but without a frame no walk starts and even the application is not
    // asked, as the empty log below confirms.
    EXPECT_FALSE(empty.Execute(1));
    EXPECT_FALSE(empty.Update(1).enabled);
    EXPECT_TRUE(log.empty());
    // A frame never added cannot be focused or routed to.
    Target stranger{"stranger", &log};
    router.SetFocusedFrame(&stranger);
    // Focusing the unknown frame is ignored, and the focus stays where it was.
    EXPECT_EQ(router.GetFocusedFrame(), &main);
    EXPECT_FALSE(router.Execute(2, &stranger));
}

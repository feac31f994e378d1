// Views: joining and leaving the document, hints and commands through the
// view base, and the factory that makes views by class name.
#include "ui/controls/view.h"
#include "ui/controls/viewfactory.h"

#include "data/srcdoc.h"
#include "platform/cmd/cmdrouter.h"

#include <QPointer>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using qrv::cmd::CmdMsg;
using qrv::cmd::CmdRouter;
using qrv::cmd::CmdTarget;

namespace {

// Notes each hint id before running the callback, so the hint is on record whatever the callback
// does. The callback may delete other views but not this one, because the base class is still
// called on it afterwards.
class CRecordingView : public CView {
public:
    using CView::CView;
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override
    {
        hints.push_back(hint.id);
        if (onHint)
            onHint();
        return CView::OnUpdate(sender, hint);
    }
    std::vector<int> hints;
    std::function<void()> onHint;
};

// Answers command 1 itself and leaves command 2 to its child, which lets a test tell from the two
// counters which of them was reached.
class CGraphLikeView : public CView {
public:
    using CView::CView;
    struct Child : CmdTarget {
        // The increment sits in the condition: it happens for id 2 only, and its result is never
        // zero, so the command counts as handled.
        bool OnCmdMsg(int id, CmdMsg&) override { return id == 2 && ++runs; }
        int runs = 0;
    } child;
    int ownRuns = 0;

protected:
    bool OnCommand(int id, CmdMsg& msg) override
    {
        if (id != 1)
            return false;
        // An update only asks whether the command is available. It is answered with true as well,
        // but must not count as a run.
        if (!msg.IsUpdate())
            ++ownRuns;
        return true;
    }
    // The base declares this const yet wants a target it can send commands to, hence the cast; the
    // views in these tests are not const objects.
    CmdTarget* GetCommandChild() const override { return const_cast<Child*>(&child); }
};

// The context only points to the document and the router. Both are fixture members and so outlive
// the views that a test body holds as locals.
struct ViewsTest : ::testing::Test {
    CSrcDoc doc;
    CmdRouter router;
    ViewContext context{&doc, nullptr, &router};
};

}  // namespace

TEST_F(ViewsTest, AViewJoinsTheDocumentWhileItLives)
{
    auto view = std::make_unique<CRecordingView>(context);
    EXPECT_TRUE(doc.HasView(view.get()));
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(view->hints, std::vector<int>{2});
    // Kept as an address to look up after the view is gone; it is never dereferenced.
    CView* gone = view.get();
    view.reset();
    EXPECT_FALSE(doc.HasView(gone));
    doc.UpdateAllViews(nullptr, 3);  // nobody left to tell
}

TEST_F(ViewsTest, AViewDeletedByAnotherDuringAHintIsSkipped)
{
    QWidget pane;
    auto* first = new CRecordingView(context, &pane);
    QPointer<CRecordingView> second = new CRecordingView(context, &pane);
    auto* third = new CRecordingView(context, &pane);
    // Runs inside the broadcast, while the document is still going through its views. The second
    // must not be called any more, and the third must not be missed because the list has become
    // shorter.
    first->onHint = [&] { delete second.data(); };  // a mode switch tears down panes
    doc.UpdateAllViews(nullptr, 3);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(first->hints, std::vector<int>{3});
    EXPECT_EQ(third->hints, std::vector<int>{3});
}

// The window argument decides whether the sender hears its own hint. If it is the sender's widget,
// nobody is left out; if it belongs to another view, the sender is skipped as usual.
TEST_F(ViewsTest, TheReportViewWidgetIsTheWindowOfTheFilteredBroadcast)
{
    CRecordingView active(context), report(context);
    // Sent by the report view itself: every view hears it.
    doc.UpdateViewsFrom(&report, static_cast<QWidget*>(&report), 199);
    EXPECT_EQ(report.hints, std::vector<int>{199});
    EXPECT_EQ(active.hints, std::vector<int>{199});
    // Sent by another view: all but that one.
    doc.UpdateViewsFrom(&active, static_cast<QWidget*>(&report), 197);
    EXPECT_EQ(report.hints, (std::vector<int>{199, 197}));
    EXPECT_EQ(active.hints, std::vector<int>{199});
}

TEST_F(ViewsTest, CommandsGoToTheViewThenItsChildAndLeaveWithIt)
{
    struct Frame : CmdTarget {
        bool OnCmdMsg(int, CmdMsg&) override { return false; }
    } mainFrame;
    // The frame refuses every command, so whatever succeeds below was handled by the view or its
    // child.
    router.AddFrame(&mainFrame, CmdRouter::FrameKind::Main);
    auto view = std::make_unique<CGraphLikeView>(context);
    router.SetActiveView(&mainFrame, view.get());

    EXPECT_TRUE(router.Execute(1));
    EXPECT_EQ(view->ownRuns, 1);
    EXPECT_TRUE(router.Execute(2));
    EXPECT_EQ(view->child.runs, 1);
    EXPECT_TRUE(router.Update(1).enabled);
    // Nobody answers id 3, and a command without a handler is reported as disabled.
    EXPECT_FALSE(router.Update(3).enabled);

    // The view goes while it is still the active one. The router has to drop its pointer, or the
    // next command would be sent to a destroyed object.
    view.reset();
    EXPECT_EQ(router.GetActiveView(&mainFrame), nullptr);
    EXPECT_FALSE(router.Execute(1));
}

TEST_F(ViewsTest, FactoryMakesAnyRegisteredClassByName)
{
    ViewFactory factory;
    EXPECT_TRUE(factory.Register<CRecordingView>("CViewGraphContainer"));
    EXPECT_TRUE(factory.Register<CGraphLikeView>("CProfileBrowserView"));
    // A function can be registered in place of a type, for views that need more than the usual
    // constructor call.
    EXPECT_TRUE(factory.Register("CSomeLaterView", [](const ViewContext& c, QWidget* p) -> CView* {
        return new CRecordingView(c, p);
    }));
    // A name is taken once; nameless and empty registrations are refused.
    EXPECT_FALSE(factory.Register<CGraphLikeView>("CViewGraphContainer"));
    EXPECT_FALSE(factory.Register<CGraphLikeView>(""));
    EXPECT_FALSE(factory.Register("CNothing", nullptr));
    // The names come back in alphabetical order, not in the order of registration.
    EXPECT_EQ(factory.ClassNames(),
              (std::vector<std::string>{"CProfileBrowserView", "CSomeLaterView", "CViewGraphContainer"}));

    QWidget pane;
    CView* graph = factory.Create("CViewGraphContainer", context, &pane);
    ASSERT_NE(graph, nullptr);
    EXPECT_NE(dynamic_cast<CRecordingView*>(graph), nullptr);
    // The registered name is reported, not the C++ one: the object is a CRecordingView.
    EXPECT_EQ(graph->GetClassName(), "CViewGraphContainer");
    EXPECT_EQ(graph->parentWidget(), &pane);
    EXPECT_EQ(graph->GetDocument(), &doc);
    EXPECT_TRUE(doc.HasView(graph));

    EXPECT_EQ(factory.Create("CUnknownView", context, &pane), nullptr);
    EXPECT_EQ(factory.Create("cviewgraphcontainer", context, &pane), nullptr);  // names are exact

    // Only the factory gives a view its name, so one constructed directly has an empty one.
    CRecordingView direct(context);
    EXPECT_EQ(direct.GetClassName(), "");
}

TEST_F(ViewsTest, ProgramFactoryIsOneInstance)
{
    // The registration goes into the program-wide factory and outlasts this test, so the name is
    // one that no real view uses.
    EXPECT_TRUE(RegisterView<CRecordingView>("CTestOnlyView"));
    EXPECT_TRUE(ViewFactory::Instance().IsRegistered("CTestOnlyView"));
    // Made without a parent, the view has no widget to delete it, so the pointer owns it and
    // destroys it before the fixture's document goes.
    std::unique_ptr<CView> v(ViewFactory::Instance().Create("CTestOnlyView", context));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->parentWidget(), nullptr);
}

// What the graph view does for its graph beyond drawing: the modifier keys
// as the window system reports them, the screen rectangle of a tool-bar
// button (where the overview opens its zone menu), and the cursors the
// graphs ask for by resource id.
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include "graph/host/graphcursors.h"
#include "tests/views/graphview/graphviewtest.h"
#include "views/graphview/overviewgraph.h"

using namespace graphviewtest;
using Host = qrv::graph::IGraphHost;

namespace {

QRect toQRect(const qrv::Rect& r) { return {r.left, r.top, r.width(), r.height()}; }

// The screen rectangle of the tool-bar button of a command.
QRect buttonOnScreen(CViewGraphContainer& view, int command)
{
    for (QAction* a : view.ToolBar()->actions())
        if (a->data().toInt() == command) {
            const QWidget* button = view.ToolBar()->widgetForAction(a);
            return {button->mapToGlobal(QPoint(0, 0)), button->size()};
        }
    return {};
}

}  // namespace

TEST(GraphHost, ModifiersAreThoseOfTheInputBeingHandled)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    QWindow* window = view->windowHandle();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        unsigned expected;
    } cases[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, Host::KeyShift},
        {Qt::Key_Control, Qt::ControlModifier, Host::KeyControl},
        {Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, Host::KeyShift | Host::KeyControl},
        {Qt::Key_Alt, Qt::AltModifier, 0},
    };
    for (const auto& c : cases) {
        QTest::keyPress(window, c.key, c.held);
        EXPECT_EQ(view->KeyModifiers(), c.expected) << c.key;
        QTest::keyRelease(window, c.key, Qt::NoModifier);
        EXPECT_EQ(view->KeyModifiers(), 0u) << c.key;
    }
    // A mouse button pressed with Ctrl held.
    QTest::mousePress(window, Qt::LeftButton, Qt::ControlModifier, {30, 30});
    EXPECT_EQ(view->KeyModifiers(), unsigned(Host::KeyControl));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, {30, 30});
    EXPECT_EQ(view->KeyModifiers(), 0u);
}

TEST(GraphHost, ToolButtonRectangleIsOnTheScreen)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    view->move(40, 30);
    QApplication::processEvents();
    const qrv::Rect r = view->GetToolButtonRect(ID_GRAPH_3D);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(toQRect(r), buttonOnScreen(*view, ID_GRAPH_3D));
    // In the status bar below the graph, on the view's own place on screen.
    EXPECT_GE(r.top, view->mapToGlobal(QPoint(0, view->GetGraphRect().height())).y());
    EXPECT_LE(r.bottom, view->mapToGlobal(QPoint(0, view->height())).y());
    // None for a command without a button here.
    EXPECT_TRUE(view->GetToolButtonRect(32931).isEmpty());
    EXPECT_TRUE(view->GetToolButtonRect(ID_SAVE_ZOOM).isEmpty());
}

namespace {

// An overview that notes where its graph asks for menus, then shows them.
class MenuNotingOverview : public COverviewGraph {
public:
    using COverviewGraph::COverviewGraph;
    void TrackPopupMenu(int menuId, int subMenu, const qrv::graph::PopupPlacement& where,
                        const MenuEdit& edit) override
    {
        menus.push_back({menuId, subMenu, QPoint(where.at.x, where.at.y)});
        COverviewGraph::TrackPopupMenu(menuId, subMenu, where, edit);
    }
    struct Asked {
        int menu, subMenu;
        QPoint at;
    };
    std::vector<Asked> menus;
};

}  // namespace

TEST(GraphHost, OverviewOpensTheZoneMenuUnderItsZoomToZoneButton)
{
    WithLanguage english(0x409);
    ASSERT_TRUE(english.loaded);
    TempDir dir;
    auto doc = ovenRun(dir);
    MenuNotingOverview view(ViewContext{doc.get(), nullptr, nullptr});
    view.setGeometry(60, 40, 400, 200);
    view.show();
    view.OnInitialUpdate();
    QApplication::processEvents();

    const qrv::Rect r = view.GetToolButtonRect(32931);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(toQRect(r), buttonOnScreen(view, 32931));
    ASSERT_TRUE(execute(view, 32931));
    // The zone menu at the button's lower-left corner, in screen coordinates.
    ASSERT_EQ(view.menus.size(), 1u);
    EXPECT_EQ(view.menus[0].at, QPoint(r.left, r.bottom));
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        EXPECT_EQ(menu->pos(), QPoint(r.left, r.bottom));
        menu->close();
    }
}

TEST(GraphHost, CursorsComeFromTheGraphsPicturesAndTheSystem)
{
    auto doc = heatingProfile();
    auto view = makeView(doc.get());
    for (int id : {177, 22902, 22903, 22904, 22905, 22906}) {
        SCOPED_TRACE(id);
        view->SetCursor(id);
        ASSERT_TRUE(view->testAttribute(Qt::WA_SetCursor));
        const QCursor cursor = view->cursor();
        const qrv::graph::CursorPicture picture = qrv::graph::GraphCursorPicture(id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(picture.image.format()), picture.image);
        EXPECT_EQ(cursor.hotSpot(), picture.hotSpot);
    }
    const struct {
        int id;
        Qt::CursorShape shape;
    } system[] = {{32515, Qt::CrossCursor},     {32642, Qt::SizeFDiagCursor}, {32643, Qt::SizeBDiagCursor},
                  {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},   {32646, Qt::SizeAllCursor}};
    for (const auto& c : system) {
        view->SetCursor(c.id);
        EXPECT_EQ(view->cursor().shape(), c.shape) << c.id;
    }
    view->SetCursor(0);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    // Over the plot the 2-D graph asks for its plot cursor.
    view->grab();
    const qrv::Rect plot = view->GetGraph()->GetPlotRect();
    QTest::mouseMove(view->windowHandle(), QPoint((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2));
    const qrv::graph::CursorPicture inPlot = qrv::graph::GraphCursorPicture(177);
    EXPECT_EQ(view->cursor().pixmap().toImage().convertToFormat(inPlot.image.format()), inPlot.image);
}

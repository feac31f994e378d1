// The 3-D graph in the graph view: switched by its command and painted from
// the off-screen rendering (zone and surface colours at places the camera
// puts them), turned by keys, wheel, spin and a left-button drag with the
// modifier keys as the window system reports them, its options reloaded
// after the option sheet, and printed and previewed from the same rendering.
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include "data/profiledocument.h"
#include "tests/views/graphview/graphviewtest.h"
#include "ui/controls/autopan.h"
#include "views/graphview/graphstatusbar.h"

using namespace graphviewtest;
using namespace camera3d;

namespace {

// A view whose graph rectangle is 640 x 480 (status bar 35 + 1).
constexpr QSize kViewSize{640, 516};

class GraphView3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : {"3D Style", "3D Zone", "3D Wire Frame", "3D Add Key", "3D Title", "Thermobars"})
            qrv::WriteSettingInt("Graph Options", key, 0);
    }
    void TearDown() override { CViewGraphContainer::SetShell({}); }

    // The view switched to 3-D by its command.
    std::unique_ptr<CViewGraphContainer> threeD(CSrcDoc* doc)
    {
        auto view = makeView(doc, kViewSize);
        EXPECT_TRUE(update(*view, ID_GRAPH_3D).enabled);
        EXPECT_TRUE(execute(*view, ID_GRAPH_3D));
        return view;
    }
    static C3DGraph& graphOf(CViewGraphContainer& view) { return dynamic_cast<C3DGraph&>(*view.GetGraph()); }

    TempDir dir;
};

// A key pressed and released through the window system, so that the
// program's modifier state follows it as it does for a real keyboard.
void keyClick(QWidget& w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(w.windowHandle(), key, modifiers);
}

void wheel(QWidget& w, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(100, 100);
    QWheelEvent event(at, w.mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}

}  // namespace

TEST_F(GraphView3D, CommandSwitchesToTheSceneRenderedIntoTheView)
{
    for (const SceneCamera& c : kSceneCameras) {
        SCOPED_TRACE(c.name);
        useCamera(c);
        auto doc = ovenRun(dir);
        auto view = threeD(doc.get());
        ASSERT_EQ(view->GetGraphType(), GraphType3D);
        EXPECT_TRUE(update(*view, ID_GRAPH_3D).checked.value_or(false));
        EXPECT_EQ(view->StatusBar()->PaneAt(1).text.toStdString(), "Three-dimensional surface graph");
        EXPECT_EQ(view->GLSurface(), nullptr);

        const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(view->GetGraphRect().height(), 480);
        expectSceneColours(shot, graphOf(*view), c);
        // The status bar below the scene keeps the button face.
        EXPECT_EQ(shot.pixel(320, 500) & 0xFFFFFF, view->palette().color(QPalette::Button).rgb() & 0xFFFFFF);
        if (const char* grab = std::getenv("QRV_GRAB_DIR"))
            shot.save(QString::fromUtf8(grab) + "/graphview-3d-" + QString::number(c.zone) + ".png");
    }
}

TEST_F(GraphView3D, KeysWheelAndDragTurnTheCameraWithTheModifiersHeld)
{
    camera(15, 120, 120);
    auto doc = ovenRun(dir);
    auto view = threeD(doc.get());
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    C3DGraph& g = graphOf(*view);

    constexpr double kDeg = kPi / 180;
    const struct {
        const char* name;
        std::function<void()> input;
        double rotation, tilt, distance, height;  // changes
    } cases[] = {
        {"Left", [&] { keyClick(*view, Qt::Key_Left); }, 5 * kDeg, 0, 0, 0},
        {"Shift+Left", [&] { keyClick(*view, Qt::Key_Left, Qt::ShiftModifier); }, 1 * kDeg, 0, 0, 0},
        {"Down", [&] { keyClick(*view, Qt::Key_Down); }, 0, 5 * kDeg, 0, 0},
        {"Ctrl+Up", [&] { keyClick(*view, Qt::Key_Up, Qt::ControlModifier); }, 0, 0, 0, -5},
        {"Ctrl+Shift+Down", [&] { keyClick(*view, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier); }, 0, 0, 0, 1},
        {"+", [&] { keyClick(*view, Qt::Key_Plus); }, 0, 0, -10, 0},
        {"Ctrl+wheel", [&] { wheel(*view, 120, Qt::ControlModifier); }, 0, 0, 0, -6},
        {"Shift+wheel", [&] { wheel(*view, -120, Qt::ShiftModifier); }, 0, 0, 120, 0},
        {"wheel", [&] { wheel(*view, 240, Qt::NoModifier); }, 2.0 / 12, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double r = g.Rotation(), t = g.Tilt(), d = g.Distance(), h = g.Target()[2];
        c.input();
        EXPECT_NEAR(g.Rotation() - r, c.rotation, 1e-5);
        EXPECT_NEAR(g.Tilt() - t, c.tilt, 1e-5);
        EXPECT_NEAR(g.Distance() - d, c.distance, 1e-3);
        EXPECT_NEAR(g.Target()[2] - h, c.height, 1e-3);
    }

    // Numeric pad 1 and Home set the two standard views.
    keyClick(*view, Qt::Key_1, Qt::KeypadModifier);
    EXPECT_NEAR(g.GetRotation(), 225, 1e-3);
    EXPECT_NEAR(g.Tilt(), 15 * kDeg, 1e-5);
    keyClick(*view, Qt::Key_Home);
    EXPECT_NEAR(g.GetRotation(), 120, 1e-3);

    // The readouts follow: rotation and tilt in degrees.
    std::string a, b, unused;
    g.GetCursorReadout({0, 0}, a, b, unused);
    EXPECT_EQ(a, "120\xC2\xB0");
    EXPECT_EQ(b, "15\xC2\xB0");

    // A left-button click starts panning the camera towards the mouse; with
    // Shift held the eye moves nearer or farther instead.
    // A click (release at the origin) keeps panning; 96 pixels from the
    // origin the speed is two steps a tick.
    const double r = g.Rotation(), d = g.Distance(), t = g.Tilt();
    QCursor::setPos(view->windowHandle()->mapToGlobal(QPoint(200, 200)));
    QTest::mousePress(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, {200, 200});
    QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, Qt::NoModifier, {200, 200});
    qrv::ui::CPanOriginWnd* pan = qrv::ui::CurrentAutoPan();
    ASSERT_NE(pan, nullptr);
    pan->Tick(pan->Origin() + QPoint(96, 0));
    EXPECT_NEAR(g.Rotation() - r, -2.0 / 60, 1e-5);
    pan->End();

    QTest::keyPress(view->windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
    QTest::mousePress(view->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, {200, 200});
    QTest::mouseRelease(view->windowHandle(), Qt::LeftButton, Qt::ShiftModifier, {200, 200});
    pan = qrv::ui::CurrentAutoPan();
    ASSERT_NE(pan, nullptr);
    pan->Tick(pan->Origin() + QPoint(0, 96));
    pan->End();
    QTest::keyRelease(view->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
    EXPECT_NEAR(g.Distance() - d, 2, 1e-3);
    EXPECT_NEAR(g.Tilt() - t, 0, 1e-6);
}

TEST_F(GraphView3D, SpinTurnsTheSceneAndOptionsAreReloadedOnOk)
{
    camera(-20, 0, 0);
    auto doc = ovenRun(dir);
    auto view = threeD(doc.get());
    C3DGraph& g = graphOf(*view);
    view->random = [] { return 16384; };
    view->seedRandom = [](unsigned) {};
    const QImage before = view->grab().toImage();
    ASSERT_TRUE(execute(*view, ID_GRAPH_SPIN));
    const double start = g.GetRotation();
    for (int tick = 0; tick < 3; ++tick)
        view->OnSpinTimer();
    EXPECT_NEAR(g.GetRotation() - start, 0.3, 1e-3);
    execute(*view, ID_GRAPH_SPIN);
    EXPECT_NE(view->grab().toImage(), before);

    // The option sheet turns the zone bands on: the view shows them at once.
    const C3DSurface& s = g.Surface();
    ASSERT_EQ(s.ZoneStarts().size(), 3u);
    auto zonePixel = [&] {
        const double x1 = (s.ZoneStarts()[0] + s.ZoneStarts()[1]) / 2;
        return view->grab().toImage().pixel(project(g, {x1, 0, -10}, 640, 480)) & 0xFFFFFF;
    };
    EXPECT_NE(zonePixel(), rgbOf(kZone1) & 0xFFFFFF);
    int asked = -1;
    CViewGraphContainer::Shell shell;
    shell.showGraphOptions = [&](int type, CViewGraphContainer&) {
        asked = type;
        qrv::WriteSettingInt("Graph Options", "3D Zone", 1);
        return true;
    };
    CViewGraphContainer::SetShell(shell);
    ASSERT_TRUE(execute(*view, ID_GRAPH_OPTIONS));
    EXPECT_EQ(asked, GraphType3D);
    EXPECT_EQ(zonePixel(), rgbOf(kZone1) & 0xFFFFFF);
}

TEST_F(GraphView3D, PrintedAndPreviewedFromTheSameRendering)
{
    camera(40, 0, 120);
    auto doc = ovenRun(dir);
    auto view = threeD(doc.get());
    C3DGraph& g = graphOf(*view);

    // The printed window image: the scene at the page's size, bottom-left.
    QImage page(640, 960, QImage::Format_RGB32);
    page.fill(Qt::black);
    {
        qrv::gdi::PainterTarget target(&page);
        qrv::gdi::DeviceInfo info = qrv::gdi::DeviceInfo::Image(page, 96);
        info.technology = qrv::gdi::Technology::RasterPrinter;
        qrv::gdi::DC dc(target, info);
        view->PrintWindowImage(&dc, {0, 0, 640, 960});
    }
    EXPECT_EQ(page.pixel(320, 100), qRgb(0, 0, 0));
    const QPoint hot = project(g, {100, 0, 250}, 640, 480) + QPoint(0, 480);
    EXPECT_GT(qRed(page.pixel(hot)), qBlue(page.pixel(hot)));
    EXPECT_EQ(page.pixel(5, 485), qRgb(255, 255, 255));

    // The preview stored with the profile: the scene as the view shows it,
    // scaled down.
    const std::string path = (dir / "run.qrv").string();
    ASSERT_TRUE(doc->SaveToFile(path));
    CSrcDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentOfType(path, kDocProfile));
    const CDataDisk* block = reopened.GetProfileDocument()->FindBlock(24, ZLM_3D_GRAPH_IMAGE);
    ASSERT_NE(block, nullptr);
    const QImage preview = QImage::fromData(block->GetPayload(), int(block->GetPayloadLength()), "BMP");
    ASSERT_EQ(preview.size(), QSize(100, 50));
    if (const char* grab = std::getenv("QRV_GRAB_DIR"))
        preview.scaled(400, 200).save(QString::fromUtf8(grab) + "/preview-3d.png");
    const QPoint inWindow = project(g, {100, 0, 250}, 640, 480);
    const QRgb hotSmall = preview.pixel(inWindow.x() * 100 / 640, inWindow.y() * 50 / 480);
    EXPECT_GT(qRed(hotSmall), qBlue(hotSmall) + 40);
    EXPECT_EQ(preview.pixel(2, 2), qRgb(255, 255, 255));
}

// The 3-D graph view on a real X display (a virtual frame buffer started by
// xvfb-run): the view is mapped on the screen, and the pixels the X server
// holds at the places the camera puts the oven zones and the surface show
// their colours. Without a display the test is skipped and says why.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/views/graphview/graphviewtest.h"
#include "tests/support/xdisplay.h"

using namespace graphviewtest;

namespace {

// The application (made by the widget environment when the tests start) on
// the X display when there is one, else off screen, and the test skips.
const bool kPlatformChosen = xdisplay::ChoosePlatform();
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new graphtest::Environment);

std::string whyNoDisplay()
{
    if (xdisplay::Installed("xvfb-run") && xdisplay::Installed("xauth"))
        return "no X display: run this test under xvfb-run (ctest and make test do so)";
    return "no X display, and xvfb-run or xauth is not installed (Debian packages xvfb and xauth): "
           "the 3-D view was not tried on a display";
}

}  // namespace

TEST(GraphViewDisplay, ThreeDSceneReachesTheScreenWithZoneAndSurfaceColours)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << whyNoDisplay();

    TempDir dir;
    auto doc = ovenRun(dir);
    for (const SceneCamera& c : kSceneCameras) {
        SCOPED_TRACE(c.name);
        useCamera(c);
        CViewGraphContainer view(ViewContext{doc.get(), nullptr, nullptr});
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.setGeometry(0, 0, 640, 516);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 30000));  // a busy X server takes a while
        view.OnInitialUpdate();
        ASSERT_TRUE(execute(view, ID_GRAPH_3D));
        ASSERT_EQ(view.GetGraphType(), GraphType3D);
        ASSERT_EQ(view.GetGraphRect().height(), 480);
        auto& g = dynamic_cast<C3DGraph&>(*view.GetGraph());

        // What the X server shows in the window, after the repaints settled.
        view.repaint();
        QTest::qWait(200);
        QScreen* screen = view.screen();
        ASSERT_NE(screen, nullptr);
        const QImage shot = screen->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GE(shot.width(), 640);
        ASSERT_GE(shot.height(), 480);
        if (const char* grab = std::getenv("QRV_GRAB_DIR"))
            shot.save(QString::fromUtf8(grab) + "/graphview-3d-xvfb-" + QString::number(int(c.tilt)) + ".png");

        expectSceneColours(shot, g, c);
    }
}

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

#include "graph/threed/graph3d.h"
#include "tests/graph/threed/camera3d.h"
#include "tests/views/graphview/graphviewtest.h"

using namespace graphviewtest;
using namespace camera3d;

namespace {

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The application on the X display when there is one, else off screen (the
// test then skips). Settings and texts as in every graph test.
class DisplayEnvironment : public graphtest::Environment {
public:
    void SetUp() override
    {
        graphtest::Environment::SetUp();
        ::setenv("QT_QPA_PLATFORM", hasDisplay() ? "xcb" : "offscreen", 1);
        static int argc = 1;
        static char name[] = "qrv_display_test";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

std::string whyNoDisplay()
{
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "xvfb-run"))
            return "no X display: run this test under xvfb-run (ctest and make test do so)";
    return "no X display and xvfb-run is not installed (Debian package xvfb, with xauth): "
           "the 3-D view was not tried on a display";
}

}  // namespace

TEST(GraphViewDisplay, ThreeDSceneReachesTheScreenWithZoneAndSurfaceColours)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << whyNoDisplay();

    for (const char* key : {"3D Style", "3D Wire Frame", "3D Add Key", "3D Title", "Thermobars"})
        qrv::WriteSettingInt("Graph Options", key, 0);
    qrv::WriteSettingInt("Graph Options", "3D Zone", 1);

    TempDir dir;
    auto doc = ovenRun(dir);

    // Seen from below the floor: the zone bands; seen from above: the surface
    // coloured by temperature.
    const struct {
        double tilt, height;
    } cameras[] = {{-20, 0}, {40, 120}};
    for (const auto& c : cameras) {
        SCOPED_TRACE(c.tilt);
        camera(c.tilt, 0, c.height);
        CViewGraphContainer view(ViewContext{doc.get(), nullptr, nullptr});
        view.setWindowFlag(Qt::FramelessWindowHint);
        view.setGeometry(0, 0, 640, 516);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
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

        if (c.tilt < 0) {
            const C3DSurface& s = g.Surface();
            ASSERT_EQ(s.ZoneStarts().size(), 3u);
            const double x1 = (s.ZoneStarts()[0] + s.ZoneStarts()[1]) / 2;
            const double x2 = (s.ZoneStarts()[1] + s.ZoneStarts()[2]) / 2;
            EXPECT_EQ(shot.pixel(project(g, {x1, 0, -10}, 640, 480)), rgbOf(kZone1));
            EXPECT_EQ(shot.pixel(project(g, {x2, 0, -10}, 640, 480)), rgbOf(kZone2));
            EXPECT_EQ(shot.pixel(project(g, {x2, 150, -10}, 640, 480)), qRgb(255, 255, 255));
        } else {
            const QRgb cold = shot.pixel(project(g, {-100, 0, 50}, 640, 480));
            const QRgb hot = shot.pixel(project(g, {100, 0, 250}, 640, 480));
            EXPECT_GT(qBlue(cold), qRed(cold));
            EXPECT_GT(qRed(hot), qBlue(hot));
        }
    }
}

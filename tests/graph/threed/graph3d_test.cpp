// The 3-D graph rendered without a display through the software GL context
// into an image: zone bands and surface colours at places projected with the
// graph's own camera; the message where no context can be had; camera input,
// readouts and update hints.
#include "tests/graph/twod/graphtest.h"

#include <cmath>

#include "data/ovendocument.h"
#include "graph/threed/graph3d.h"
#include "graph/threed/offscreengl.h"
#include "tests/graph/threed/camera3d.h"

using namespace graphtest;
using namespace camera3d;
using qrv::graph::HeadlessGraphHost;

namespace {

// Two probes, cold (50 degrees) for the first half of the run and hot (250) after.
std::unique_ptr<CSrcDoc> stepDoc()
{
    ProfileSpec spec;
    for (int p = 0; p < 2; ++p)
        spec.probes.push_back(curve(1000, [](int s) { return s < 500 ? 50.0 : 250.0; }));
    return profileDoc(spec);
}

class Graph3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : {"3D Style", "3D Zone", "3D Wire Frame", "3D Add Key", "3D Title", "Thermobars"})
            qrv::WriteSettingInt("Graph Options", key, 0);
    }
};

}  // namespace

TEST_F(Graph3D, ZoneBandsSeenFromBelowHaveTheOvenColours)
{
    camera(-20, 0, 0);
    qrv::WriteSettingInt("Graph Options", "3D Zone", 1);
    TempDir dir;
    auto doc = stepDoc();
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    const qrv::Colour zone1 = qrv::rgb(200, 40, 40), zone2 = qrv::rgb(40, 160, 40);
    doc->GetOvenDocument()->SetZoneColour(1, zone1, 1);
    doc->GetOvenDocument()->SetZoneColour(2, zone2, 1);

    HeadlessGraphHost host(doc.get());
    C3DGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    c.Finish();
    const C3DSurface& s = g.Surface();
    ASSERT_EQ(s.ZoneStarts().size(), 3u);
    // Zone 1 runs from the start of the run to 100 s, zone 2 to 300 s.
    const double x1 = (s.ZoneStarts()[0] + s.ZoneStarts()[1]) / 2;
    const double x2 = (s.ZoneStarts()[1] + s.ZoneStarts()[2]) / 2;
    for (double y : {-30.0, 0.0, 30.0}) {
        const QPoint a = project(g, {x1, y, -10}, 640, 480), b = project(g, {x2, y, -10}, 640, 480);
        EXPECT_EQ(c.At(a.x(), a.y()), zone1) << y;
        EXPECT_EQ(c.At(b.x(), b.y()), zone2) << y;
    }
    // Beyond the probes' keys there is no floor: the white background.
    const QPoint out = project(g, {x2, 150, -10}, 640, 480);
    EXPECT_EQ(c.At(out.x(), out.y()), qrv::rgb(255, 255, 255));
}

TEST_F(Graph3D, SurfaceColouredByTemperatureSeenFromAbove)
{
    camera(40, 0, 120);
    auto doc = stepDoc();
    HeadlessGraphHost host(doc.get());
    C3DGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    c.Finish();
    const QPoint cold = project(g, {-100, 0, 50}, 640, 480), hot = project(g, {100, 0, 250}, 640, 480);
    const QRgb a = c.image.pixel(cold), b = c.image.pixel(hot);
    // Colour (t / 300, 0, 1 - t / 300) under the light: red grows and blue
    // shrinks with the temperature; neither is the white background.
    EXPECT_NE(a, qRgb(255, 255, 255));
    EXPECT_NE(b, qRgb(255, 255, 255));
    EXPECT_GT(qRed(b), qRed(a));
    EXPECT_LT(qBlue(b), qBlue(a));
    EXPECT_GT(qBlue(a), qRed(a));
    EXPECT_GT(qRed(b), qBlue(b));
    // The x axis in black at the scene's origin line, beyond the surface.
    const QPoint axis = project(g, {203, 0, 0}, 640, 480);
    bool black = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            black = black || c.image.pixel(axis.x() + dx, axis.y() + dy) == qRgb(0, 0, 0);
    EXPECT_TRUE(black);
}

namespace {

// A GL surface as a view offers it, its context a software one.
class SoftwareSurface : public qrv::graph::IGraphGLSurface {
public:
    bool MakeCurrent() override { return gl.Begin(PixelSize()); }
    void DoneCurrent() override { image = gl.Finish(); }
    qrv::Size PixelSize() const override { return {320, 240}; }
    void Update() override { ++updates; }
    COffscreenGL gl;
    QImage image;
    int updates = 0;
};

}  // namespace

TEST_F(Graph3D, OnScreenItRendersThroughTheViewsSurface)
{
    camera(40, 0, 120);
    auto doc = stepDoc();
    HeadlessGraphHost host(doc.get());
    SoftwareSurface surface;
    host.glSurface = &surface;
    C3DGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    ASSERT_EQ(surface.image.size(), QSize(320, 240));
    // The scene went to the surface at its own size, not into the canvas.
    const QPoint hot = project(g, {100, 0, 250}, 320, 240);
    EXPECT_NE(surface.image.pixel(hot), qRgb(255, 255, 255));
    EXPECT_GT(qRed(surface.image.pixel(hot)), qBlue(surface.image.pixel(hot)));
    EXPECT_EQ(c.At(320, 240), qrv::rgb(255, 255, 255));
    // Camera input repaints the surface.
    g.OnChar('+', 1, 0);
    EXPECT_EQ(surface.updates, 1);
}

TEST_F(Graph3D, SaysSoWhereNoContextCanBeHad)
{
    auto doc = stepDoc();
    HeadlessGraphHost host(doc.get());
    C3DGraph g(&host);
    // Far beyond what the software context takes.
    qrv::gdi::RecordingTarget target;
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Display({20000, 20000}));
    paint(g, dc, doc.get(), {0, 0, 20000, 20000}, 0, 14, true);
    bool said = false;
    for (const auto& call : target.Calls())
        said = said || call.text.toStdString() == englishStrings().at(56500);
    EXPECT_TRUE(said);
}

TEST_F(Graph3D, CameraInputAndReadouts)
{
    camera(15, 120, 120);
    HeadlessGraphHost host;
    C3DGraph g(&host);
    int mods = 0;
    g.SetModifierQuery([&] { return mods; });

    std::string first, second, unused;
    struct Case {
        double degrees;
        const char* text;
    };
    for (const Case c : {Case{-30, "-30\xC2\xB0"}, Case{400, "40\xC2\xB0"}, Case{359.6, "359\xC2\xB0"}}) {
        g.SetRotation(c.degrees);
        g.GetCursorReadout({}, first, second, unused);
        EXPECT_EQ(first, c.text);
        EXPECT_EQ(second, "15\xC2\xB0");
    }
    g.GetPaneText(first, 0);
    EXPECT_EQ(first, "Rotation");

    // '+' keeps coming closer without a limit.
    for (int i = 0; i < 200; ++i)
        g.OnChar('+', 1, 0);
    EXPECT_FLOAT_EQ(g.Distance(), 1500 - 2000);
    g.OnChar('-', 1, 0);
    EXPECT_FLOAT_EQ(g.Distance(), -490);

    g.OnKeyDown(0x23, 1, 0);  // End
    EXPECT_FLOAT_EQ(g.Rotation(), 3.9269907f);
    g.OnKeyDown(0x25, 1, 0);  // Left: 5 degrees
    EXPECT_NEAR(g.Rotation(), 3.9269907 + 0.08726646, 1e-6);
    mods = MODIFIER_SHIFT;
    g.OnKeyDown(0x27, 1, 0);  // Right with Shift: 1 degree
    EXPECT_NEAR(g.Rotation(), 3.9269907 + 0.08726646 - 0.01745329, 1e-6);
    mods = MODIFIER_CONTROL;
    g.OnKeyDown(0x26, 1, 0);  // Up with Ctrl: target down 5
    EXPECT_FLOAT_EQ(g.Target()[2], 115);
    mods = 0;
    const float tilt = g.Tilt();
    g.AutoPan(0, 6);
    EXPECT_FLOAT_EQ(g.Tilt(), tilt - 0.1f);
    // A wheel notch without keys turns by 1/12 radian; with Shift it moves the eye.
    const float r = g.Rotation();
    g.OnMouseWheel(0, 120, 0, 0);
    EXPECT_NEAR(g.Rotation(), r + 1.0 / 12, 1e-6);
    g.OnMouseWheel(0x4, int32_t(uint16_t(-120)), 0, 0);
    EXPECT_FLOAT_EQ(g.Distance(), -490 + 120);
}

TEST_F(Graph3D, UpdateHintsAndStoredCamera)
{
    auto doc = stepDoc();
    HeadlessGraphHost host(doc.get());
    {
        C3DGraph g(&host);
        struct Case {
            int hint;
            int result;
            int invalidations;
        };
        for (const Case c : {Case{6, 1, 1}, Case{283, 1, 1}, Case{214, 1, 0}, Case{150, 1, 1}, Case{250, 0, 0},
                             Case{323, 1, 0}}) {
            host.Clear();
            EXPECT_EQ(g.OnUpdate(nullptr, c.hint), c.result) << c.hint;
            EXPECT_EQ(host.contentInvalidations, c.invalidations) << c.hint;
        }
        host.Clear();
        EXPECT_EQ(g.OnUpdate(nullptr, {321, 1}), 1);
        EXPECT_EQ(g.GetTemperatureUnit(), 1);
        EXPECT_EQ(host.contentInvalidations, 1);
        g.SetRotation(90);
    }
    // The destructor keeps the camera for the next graph.
    EXPECT_NEAR(qrv::ReadSettingFloat("Graph Options", "3D Y", 0), kPi / 2, 1e-5);

    HeadlessGraphHost empty;
    C3DGraph g(&empty);
    EXPECT_EQ(g.OnUpdate(nullptr, 6), 0);
}

TEST_F(Graph3D, LevelLinesInFahrenheitCrossWhereTheProbesRiseThroughThem)
{
    camera(-20, 0, 0);
    qrv::WriteSettingInt("Graph Options", "Thermobars", 1);
    qrv::WriteSettingFloat("Graph Options", "Thermobar Height", 10.0f);
    // Both probes rise by 0.3 degrees Celsius per sample from 0 to 300.
    ProfileSpec spec;
    for (int p = 0; p < 2; ++p)
        spec.probes.push_back(curve(1000, [](int s) { return 0.3 * s; }));
    auto doc = profileDoc(spec);
    profileOf(*doc).SetTemperatureUnit(1);
    HeadlessGraphHost host(doc.get());
    C3DGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    c.Finish();
    // The level of 200 F (93.3 C) is crossed at sample 312, drawn in its own
    // colour (200 / 300, 0, 100 / 300) on the plane z = -9. Searched in
    // Celsius units it would lie at sample 667.
    const double L = 200;
    const QPoint p = project(g, {g.Surface().SampleX(312), 0, -9}, 640, 480);
    bool found = false;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) {
            const QRgb v = c.image.pixel(p.x() + dx, p.y() + dy);
            found = found || (std::abs(qRed(v) - 170) <= 1 && qGreen(v) == 0 && std::abs(qBlue(v) - 85) <= 1);
        }
    EXPECT_TRUE(found) << L;
}

namespace {

// Pixels of the surface's temperature colours (neither the white ground,
// nor the black or grey of axes and labels).
int surfacePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb v = image.pixel(x, y);
            n += std::abs(qRed(v) - qBlue(v)) > 30 ? 1 : 0;
        }
    return n;
}

}  // namespace

// A long drag once tilted the eye to thousands of degrees, beyond the far end
// of the view, and the surface was gone for good (the camera is stored).
TEST_F(Graph3D, ALongDragKeepsTheSurfaceInSight)
{
    constexpr double kDeg = kPi / 180;
    auto doc = stepDoc();
    HeadlessGraphHost host(doc.get());
    struct Case {
        const char* name;
        int dx, dy;  // one tick of the drag
    };
    for (const Case c : {Case{"up", 0, -180}, Case{"down", 0, 180}, Case{"round and up", 240, -90},
                         Case{"round and down", -240, 90}}) {
        SCOPED_TRACE(c.name);
        camera(15, 120, 120);
        C3DGraph g(&host);
        // Three seconds of ticks far from the drag's origin.
        for (int tick = 0; tick < 300; ++tick)
            g.AutoPan(c.dx, c.dy);
        EXPECT_LE(std::abs(g.Tilt()), 90 * kDeg + 1e-6);
        EXPECT_LT(std::abs(g.Rotation()), 2 * kPi);
        Canvas canvas;
        paint(g, *canvas.dc, doc.get(), {0, 0, 640, 480});
        canvas.Finish();
        EXPECT_GT(surfacePixels(canvas.image), 2000);
        if (const char* grab = std::getenv("QRV_GRAB_DIR"))
            canvas.image.save(QString::fromUtf8(grab) + "/graph3d-drag-" + QString::number(c.dy > 0) +
                              QString::number(c.dx != 0) + ".png");
    }
    // Every tilt the drag can reach shows the surface, from any side.
    for (int tilt = -90; tilt <= 90; tilt += 30)
        for (int rotation = 0; rotation < 360; rotation += 90) {
            camera(tilt, rotation, 120);
            C3DGraph g(&host);
            Canvas canvas;
            paint(g, *canvas.dc, doc.get(), {0, 0, 640, 480});
            canvas.Finish();
            EXPECT_GT(surfacePixels(canvas.image), 2000) << tilt << " " << rotation;
        }
}

TEST_F(Graph3D, AStoredCameraOutOfRangeComesBackInSight)
{
    // What the long drag left in the settings: a tilt of -2769 degrees and
    // many turns.
    qrv::WriteSettingFloat("Graph Options", "3D X", float(-2769 / 180.0 * kPi));
    qrv::WriteSettingFloat("Graph Options", "3D Y", float(7300 / 180.0 * kPi));
    HeadlessGraphHost host;
    {
        C3DGraph g(&host);
        EXPECT_NEAR(g.Tilt(), -kPi / 2, 1e-6);
        EXPECT_NEAR(g.GetRotation(), 100, 1e-2);  // 7300 = 20 turns + 100
        std::string first, second, unused;
        g.GetCursorReadout({}, first, second, unused);
        EXPECT_EQ(first, "100\xC2\xB0");
        EXPECT_EQ(second, "-90\xC2\xB0");
        // Keys tilt no further either.
        g.OnKeyDown(0x26, 1, 0);  // Up
        EXPECT_NEAR(g.Tilt(), -kPi / 2, 1e-6);
    }
    EXPECT_NEAR(qrv::ReadSettingFloat("Graph Options", "3D X", 0), -kPi / 2, 1e-5);
}

namespace {

// Four probes through a bake: from 20 degrees up to about 200 and down again,
// the later probes a little cooler.
std::unique_ptr<CSrcDoc> bakeDoc()
{
    ProfileSpec spec;
    for (int p = 0; p < 4; ++p)
        spec.probes.push_back(
            curve(600, [p](int s) { return 20 + (180 - 10 * p) * std::sin(kPi * s / 600.0); }));
    return profileDoc(spec);
}

// The box around every pixel that is not the white ground.
QRect drawnBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace

// The scene took the same few hundred pixels in any picture: a quarter of a
// window, a tenth of a large one, and only a corner of a small preview.
// Seen by the starting camera it now fills the picture's width or height,
// wholly inside it, from any side.
TEST_F(Graph3D, TheSceneFillsThePictureWhateverItsSize)
{
    auto doc = bakeDoc();
    HeadlessGraphHost host(doc.get());
    const struct Case {
        const char* name;
        int w, h;
        double rotation;
    } cases[] = {
        {"a window", 640, 480, 120},      {"a large window", 1600, 1000, 120}, {"wide and low", 1200, 400, 120},
        {"narrow and tall", 300, 600, 120}, {"a preview picture", 100, 50, 120}, {"turned to the end view", 640, 480, 225},
        {"from the side", 640, 480, 90},  {"from the start of the run", 640, 480, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera(15, c.rotation, 120);
        C3DGraph g(&host);
        Canvas canvas(c.w, c.h);
        paint(g, *canvas.dc, doc.get(), {0, 0, c.w, c.h});
        canvas.Finish();
        const QRect box = drawnBox(canvas.image);
        ASSERT_FALSE(box.isEmpty());
        // Nothing cut by the picture's edges...
        EXPECT_GT(box.left(), 0);
        EXPECT_GT(box.top(), 0);
        EXPECT_LT(box.right(), c.w - 1);
        EXPECT_LT(box.bottom(), c.h - 1);
        // ...and the scene as wide or as high as most of the picture.
        EXPECT_GE(std::max(double(box.width()) / c.w, double(box.height()) / c.h), 0.6)
            << box.width() << " x " << box.height();
        if (const char* grab = std::getenv("QRV_GRAB_DIR"))
            canvas.image.save(QString::fromUtf8(grab) + "/graph3d-fill-" + QString::number(c.w) + "x" +
                              QString::number(c.h) + "-" + QString::number(int(c.rotation)) + ".png");
    }
}

// The dew-point and graphical cure graphs: what each shows and hides,
// rendered at computed places, their texts through a recording context,
// and that nothing the user does changes the cure graph's window.
#include "tests/graph/twod/graphtest.h"

#include "data/cure.h"
#include "data/productdocument.h"
#include "graph/twod/kindgraphs.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

constexpr qrv::Colour kMagenta = qrv::rgb(200, 0, 200);

bool near(const Canvas& c, int x, int y, qrv::Colour colour, int reach = 2)
{
    for (int dx = -reach; dx <= reach; ++dx)
        for (int dy = -reach; dy <= reach; ++dy)
            if (c.At(x + dx, y + dy) == colour)
                return true;
    return false;
}

// Rows of a column holding a colour: the width of a flat curve there.
int thickness(const Canvas& c, int x, qrv::Colour colour) { return int(c.RowsOf(x, colour, 0, 479).size()); }

// A humidity logger's run: air temperature, relative humidity, a product
// probe and the computed dew-point channel.
std::unique_ptr<CSrcDoc> dewPointRun()
{
    ProfileSpec spec;
    spec.probes = {curve(500, [](int) { return 30.0; }), {}, curve(500, [](int) { return 60.0; }),
                   curve(500, [](int) { return 20.0; })};
    spec.probes[1].assign(500, qrv::EncodeHumidity(50));
    spec.colours = {kRed, kMagenta, kBlue, kGreen};
    auto doc = profileDoc(spec);
    profileOf(*doc).MarkDewPointProbe(3);
    return doc;
}

std::unique_ptr<CSrcDoc> cureRun()
{
    // Probe 0 cures (100 at 1200 s, 150 at the end), probe 1 never does.
    ProfileSpec spec;
    spec.probes = {curve(1801, [](int) { return 180.0; }), curve(1801, [](int) { return 40.0; })};
    spec.colours = {kRed, kBlue};
    auto doc = profileDoc(spec);
    CProductDocument* product = profileOf(*doc).GetOwnProductDocument();
    EXPECT_NE(product, nullptr);
    product->SetValue(CProductDocument::kCureModel, qrv::cure::kExponential);
    product->SetValue(CProductDocument::kMinTemperature, int32_t(T(50)));
    product->SetValue(CProductDocument::kMaxTemperature, int32_t(T(250)));
    product->SetValue(CProductDocument::kCurePointCount, 2);
    product->SetCurePoint(0, 10 * 6000, int32_t(T(200)));
    product->SetCurePoint(1, 20 * 6000, int32_t(T(180)));
    return doc;
}

}  // namespace

TEST(DewPointGraph, HidesAirAndHumidityAndDrawsTheDewPointDoubleWide)
{
    auto doc = dewPointRun();
    HeadlessGraphHost host(doc.get());
    C2DDewPointGraph g(&host, true);
    EXPECT_EQ(g.GetHiddenProbes(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(g.GetSecondAxis(), 0);  // humidity is never the second axis
    EXPECT_TRUE(host.extraPanesHidden);
    ASSERT_FALSE(host.hints.empty());
    EXPECT_EQ(host.hints.back().id, HINT_HIDDEN_PROBES);
    EXPECT_EQ(profileOf(*doc).GetHiddenProbes(), (std::vector<int32_t>{0, 1}));

    g.PlotArea().SetRange(0, 100, 500, 0, 1);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    c.Finish();
    const int x = g.PlotArea().XValueToPixel(250);
    EXPECT_TRUE(near(c, x, g.PlotArea().YValueToPixel(60, 1), kBlue));
    EXPECT_TRUE(near(c, x, g.PlotArea().YValueToPixel(20, 1), kGreen));
    EXPECT_FALSE(near(c, x, g.PlotArea().YValueToPixel(30, 1), kRed, 4));
    EXPECT_EQ(thickness(c, x, kGreen), 2 * thickness(c, x, kBlue));

    // The 2-D graph of the same run hides the dew point instead.
    HeadlessGraphHost host2(doc.get());
    C2DGraph plain(&host2, false);
    plain.PlotArea().SetRange(0, 100, 500, 0, 1);
    Canvas c2;
    paint(plain, *c2.dc, doc.get(), kView);
    c2.Finish();
    EXPECT_TRUE(near(c2, x, plain.PlotArea().YValueToPixel(30, 1), kRed));
    EXPECT_FALSE(near(c2, x, plain.PlotArea().YValueToPixel(20, 1), kGreen, 4));
}

TEST(DewPointGraph, TitleNamesTheDewPoint)
{
    auto doc = dewPointRun();
    profileOf(*doc).SetName("Line 3");
    HeadlessGraphHost host(doc.get());
    C2DDewPointGraph g(&host, false);
    std::string title;
    g.GetTitleText(0, title);
    EXPECT_EQ(title, "Dew Point '" + profileOf(*doc).GetTitle() + "'");
}

TEST(CureGraph, ShowsOnlyTheCureCurvesScaledToTheData)
{
    auto doc = cureRun();
    HeadlessGraphHost host(doc.get());
    C2DCureGraph g(&host);
    EXPECT_EQ(g.GetAxis(), 9);
    EXPECT_EQ(g.GetSecondAxis(), 0);
    g.PlotArea().SetRange(0, 1, 1800, 0, 9);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    c.Finish();
    // A new layout rescales the cure axis: 0 to the largest total (150) + 10.
    EXPECT_NEAR(g.PlotArea().GetTop(9), 160.0, 0.5);
    EXPECT_EQ(g.PlotArea().GetBottom(9), 0.0f);
    const auto col = [&](double t) { return g.PlotArea().XValueToPixel(float(t)); };
    const auto row = [&](double v) { return g.PlotArea().YValueToPixel(float(v), 9); };
    EXPECT_TRUE(near(c, col(600), row(50), kRed));
    EXPECT_TRUE(near(c, col(1500), row(125), kRed));
    // The temperature curve (180 degrees) is not drawn: nothing red near the top.
    for (int x = col(200); x < col(1700); x += 25)
        EXPECT_TRUE(c.RowsOf(x, kRed, 0, row(155)).empty()) << x;
    // The 100 line in grey.
    EXPECT_TRUE(near(c, col(300), row(100), qrv::rgb(0x7F, 0x7F, 0x7F)));
}

TEST(CureGraph, TextsThroughARecordingContext)
{
    auto doc = cureRun();
    HeadlessGraphHost host(doc.get());
    C2DCureGraph g(&host);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), kView);
    EXPECT_NE(rec.Find("Graphical Cure"), nullptr);
    EXPECT_NE(rec.Find("Cure"), nullptr);
    std::string pane;
    EXPECT_EQ(g.GetPaneText(pane, 1), 0);
    EXPECT_EQ(pane, "Cure");
    EXPECT_EQ(g.GetPaneText(pane, 2), 0);
    EXPECT_EQ(pane, "");
    g.GetPaneText(pane, 0);
    EXPECT_EQ(pane.find('*'), std::string::npos);
    // The temperature-unit pane does nothing.
    host.Clear();
    g.OnPaneClick(qrv::graph::PaneTemperatureUnit);
    EXPECT_TRUE(host.hints.empty());
}

TEST(CureGraph, TheUserCannotChangeItsWindowNorItsMarkers)
{
    auto doc = cureRun();
    auto& markers = profileOf(*doc).GetMarkers();
    markers.emplace_back(0, 2, 600.0, 50.0);  // made in the cure graph
    markers.emplace_back(0, 1, 900.0, 80.0);  // made in the 2-D graph
    HeadlessGraphHost host(doc.get());
    C2DCureGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    c.Finish();
    // Only the markers of the cure graph are drawn.
    EXPECT_NE(markers[0].m_MarkerRect[2], 0);
    EXPECT_EQ(markers[1].m_MarkerRect[2], 0);

    const float x0 = g.PlotArea().GetXStart(), x1 = g.PlotArea().GetXEnd();
    const qrv::Rect p = g.PlotArea().GetPixelRect(9);
    host.Clear();
    g.OnKeyDown(VKEY_LEFT, 1, 0);
    g.AutoPan(100, 10);
    g.OnRButtonUp(g.PlotArea().XValueToPixel(600), g.PlotArea().YValueToPixel(50, 9));
    g.OnMouseMove(p.left + 20, p.top + 20);
    g.OnLButtonDown();
    g.OnMouseMove(p.left + 200, p.top + 100);
    g.OnLButtonUp(0);
    g.OnMouseMove(p.left + 50, p.top + 50);
    g.OnLButtonDown();
    g.OnLButtonUp(0);
    EXPECT_EQ(g.OnSetCursor(1, 0), 1);
    EXPECT_EQ(host.cursor, CURSOR_PLOT);
    const CZoomRect other{100, 0, 10, 20, 1};
    EXPECT_EQ(g.OnUpdate(nullptr, {HINT_ZOOM_WINDOW, static_cast<const void*>(&other)}), 1);
    for (const auto& h : host.hints)
        EXPECT_NE(h.id, HINT_ZOOM_WINDOW);
    EXPECT_EQ(g.PlotArea().GetXStart(), x0);
    EXPECT_EQ(g.PlotArea().GetXEnd(), x1);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_FALSE(host.captured);
}

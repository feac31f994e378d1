// The 2-D graph drawn into images at 96 dpi: curves, gaps, asynchronous dots,
// zone bands, day bands, overlays, tolerance bands of both kinds, and the axes
// in Fahrenheit and in distance units. Places come from the plot area's
// mapping, colours from the documents.
#include "tests/graph/twod/graphtest.h"

#include <QDate>
#include <QLocale>

#include "data/cure.h"
#include "data/productdocument.h"
#include "data/profilerecords.h"
#include "settings/units.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {


class Render : public ::testing::Test {
protected:
    void SetUp() override { qrv::WriteSettingInt("OverView", "SmoothLines", 0); }
};

// Trapezoid on probe 0, a flat line on probe 1 with a gap of sensor faults.
ProfileSpec twoProbes(int samples = 600)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(samples, [](int s) { return s < 200 ? 20.0 + s : (s < 400 ? 220.0 : 620.0 - s); }));
    std::vector<ReadingWord> flat = curve(samples, [](int) { return 100.0; });
    for (int s = 250; s < 300; ++s)
        flat[size_t(s)] = qrv::kReadingSensorFault;
    spec.probes.push_back(flat);
    spec.colours = {kRed, kBlue};
    return spec;
}

int column(const C2DGraph& g, double seconds) { return g.PlotArea().XValueToPixel(float(seconds)); }
int row(const C2DGraph& g, double value, int axis = 1) { return g.PlotArea().YValueToPixel(float(value), axis); }

bool near(const Canvas& c, int x, int y, qrv::Colour colour, int reach = 1)
{
    for (int dy = -reach; dy <= reach; ++dy)
        if (c.At(x, y + dy) == colour)
            return true;
    return false;
}

}  // namespace

TEST_F(Render, CurvesPassThroughTheirSamplesAndBreakAtErrorWords)
{
    auto doc = profileDoc(twoProbes());
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    ASSERT_GT(px.width(), 300);
    // Sample s is second s (1 s interval, oven start 0).
    for (int s : {50, 150, 300, 500})
        EXPECT_TRUE(near(c, column(g, s), row(g, s < 200 ? 20.0 + s : (s < 400 ? 220.0 : 620.0 - s)), kRed)) << s;
    EXPECT_TRUE(near(c, column(g, 150), row(g, 100), kBlue));
    EXPECT_TRUE(near(c, column(g, 320), row(g, 100), kBlue));
    // The gap: no blue anywhere in the plot's columns of samples 255-295.
    for (int s : {255, 275, 295})
        EXPECT_TRUE(c.RowsOf(column(g, s), kBlue, px.top, px.bottom).empty()) << s;
}

TEST_F(Render, LongCurveKeepsItsSpikesThroughTheColumnReduction)
{
    // 100,000 samples in about 500 columns: one sample of 300 degrees must show.
    ProfileSpec spec;
    spec.probes.push_back(curve(100000, [](int s) { return s == 61234 ? 300.0 : 50.0; }));
    spec.colours = {kRed};
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    const int x = column(g, 61234);
    EXPECT_TRUE(near(c, x, row(g, 300), kRed));
    EXPECT_TRUE(near(c, x, row(g, 175), kRed));
}

TEST_F(Render, AsynchronousReadingsAreDots)
{
    auto doc = profileDoc(twoProbes());
    // Probe 1 also has readings between the samples: 160 degrees at 250.5 s.
    const qrv::AsynchSample samples[] = {{250500, T(160)}, {420250, T(40)}};
    profileOf(*doc).AddAsynchBlock(1, 0, 599, 2, samples);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    EXPECT_EQ(c.At(column(g, 250.5), row(g, 160)), kBlue);
    EXPECT_EQ(c.At(column(g, 420.25) + 1, row(g, 40) - 1), kBlue);  // a dot, not a point
}

TEST_F(Render, ZoneBandsFollowTheOvenAtTheLineSpeed)
{
    TempDir dir;
    auto doc = profileDoc(twoProbes());
    // Zones of 1 m and 2 m at 36 m/h: 100 s and 200 s.
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    COvenDocument* oven = doc->GetOvenDocument();
    ASSERT_NE(oven, nullptr);
    const qrv::Colour zones[] = {qrv::rgb(255, 230, 200), qrv::rgb(200, 230, 255), qrv::rgb(220, 255, 220)};
    for (int z = 0; z < 3; ++z)
        oven->SetZoneColour(z + 1, zones[z], 1);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    EXPECT_FLOAT_EQ(g.PlotArea().GetXStart(), -30.0f);  // a tenth of the 300 s transit before the oven
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    const int y = px.bottom - 3;  // below every curve
    EXPECT_EQ(c.At(column(g, 50), y), zones[0]);
    EXPECT_EQ(c.At(column(g, 200), y), zones[1]);
    EXPECT_EQ(c.At(column(g, 500), y), zones[2]);  // after the oven: the entry past the last zone
    // Each band's left edge is a black line.
    for (double edge : {0.0, 100.0, 300.0})
        EXPECT_EQ(c.At(column(g, edge), y), qrv::Colour(0)) << edge;
    EXPECT_EQ(c.At(column(g, 100) + 1, y), zones[1]);
}

TEST_F(Render, RunOverMidnightGetsDayBands)
{
    ProfileSpec spec;
    // Two hours at 10 s from 23:00.
    spec.interval = 10000;
    spec.probes.push_back(curve(720, [](int) { return 100.0; }));
    spec.colours = {kRed};
    spec.startDate = 46000.0 + 23.0 / 24.0;
    auto doc = profileDoc(spec);
    ASSERT_EQ(profileOf(*doc).GetRunDaySpan(), 1);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    EXPECT_EQ(host.Briefs("SetWideReadoutPane"), std::vector<std::string>{"SetWideReadoutPane 1"});
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    const int midnight = column(g, 3600);
    const int y = px.bottom - 3;
    EXPECT_EQ(c.At(midnight - 3, y), qrv::rgb(255, 255, 255));
    EXPECT_EQ(c.At(midnight + 3, y), qrv::rgb(0xF5, 0xF5, 0xEB));

    // The labels: the first day's long date with two blanks, then the next day.
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), kView);
    const QDate first = QDate(1899, 12, 30).addDays(46000);
    ASSERT_NE(rec.Find("  " + QLocale().toString(first, QLocale::LongFormat)), nullptr);
    const TextRecorder::Label* second = rec.Find(QLocale().toString(first.addDays(1), QLocale::LongFormat));
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->at.x(), midnight, 1);
}

TEST_F(Render, OverlayProfilesAreDarkAndLoadedOnce)
{
    TempDir dir;
    // The overlay: one probe at 150 degrees, saved as a profile file.
    ProfileSpec other;
    other.probes.push_back(curve(600, [](int) { return 150.0; }));
    other.colours = {qrv::rgb(200, 100, 40)};
    auto overlay = profileDoc(other);
    const std::string path = (dir.path() / "other.qrv").string();
    ASSERT_TRUE(overlay->SaveToFile(path));

    auto doc = profileDoc(twoProbes());
    CProfileDocument& profile = profileOf(*doc);
    ASSERT_TRUE(profile.SetOverlayFile(0, 0, path));
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    doc->SetModifiedFlag(false);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    ASSERT_EQ(g.OverlayProfileCount(), 1u);
    // Dashed in a quarter of the colour of its probe: its own layout's, else
    // the colour setting of the probe.
    CProfileDocument read;
    ASSERT_TRUE(read.Open(path, kDocProfile));
    int flag = 0;
    CProbeDocument* layout = read.GetProbeDocument();
    const qrv::Colour own = layout ? layout->GetProbeColour(0, flag) : qrv::GetColourSetting(4);
    const qrv::Colour dark = qrv::rgb(qrv::redOf(own) / 4, qrv::greenOf(own) / 4, qrv::blueOf(own) / 4);
    int found = 0;
    for (int s = 100; s < 140; ++s)
        found += near(c, column(g, s), row(g, 150), dark, 1) ? 1 : 0;
    EXPECT_GT(found, 5);
    EXPECT_LT(found, 40);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(Render, ToleranceBandOfSectionsIsPatternFilled)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(10, [](int) { return 0.0; }));
    spec.probes.push_back(curve(10, [](int) { return 0.0; }));
    auto doc = profileDoc(spec, kDocToleranceBand);
    auto* band = doc->GetToleranceBandDocument();
    ASSERT_NE(band, nullptr);
    band->SetColour(1, kGreen);
    band->SetColour(0, kBlue);
    band->SetThickness(0);
    qrv::CToleranceBandSection a, b;
    a.m_Duration = 10000;  // 100 s from 100 to 200 degrees ...
    a.m_LowerStart = T(100);
    a.m_UpperStart = T(120);
    a.m_LowerEnd = T(180);
    a.m_UpperEnd = T(200);
    b.m_Duration = 5000;  // ... then 50 s level, reaching the window's end
    b.m_LowerStart = T(180);
    b.m_UpperStart = T(200);
    b.m_LowerEnd = T(180);
    b.m_UpperEnd = T(200);
    b.m_Infinite = true;
    band->GetToleranceSections() = {a, b};
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    g.PlotArea().SetRange(0, 250, 400, 0, 1);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    // Inside the band, a pixel whose pattern bit is clear takes the band colour.
    int inBand = 0, green = 0;
    for (double x = 160; x < 380; x += 7) {
        const int px = column(g, x), py = row(g, 190);
        ++inBand;
        for (int dx = 0; dx < 8; ++dx)
            if (c.At(px + dx, py) == kGreen) {
                ++green;
                break;
            }
    }
    EXPECT_EQ(green, inBand);
    // Below the band and right of the sections' end without m_Infinite nothing.
    EXPECT_NE(c.At(column(g, 150), row(g, 60)), kGreen);
}

TEST_F(Render, ToleranceBandOfTwoCurvesIsFilledBetweenThem)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(300, [](int s) { return 50.0 + s / 3.0; }));
    spec.probes.push_back(curve(300, [](int s) { return 90.0 + s / 3.0; }));
    auto doc = profileDoc(spec, kDocToleranceBand);
    auto* band = doc->GetToleranceBandDocument();
    band->SetColour(1, kGreen);
    band->SetThickness(0);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    for (int s : {30, 150, 270}) {
        EXPECT_EQ(c.At(column(g, s), row(g, 70.0 + s / 3.0)), kGreen) << s;
        EXPECT_NE(c.At(column(g, s), row(g, 30.0 + s / 3.0)), kGreen) << s;
    }
}

TEST_F(Render, ValueAxisLabelsFromTheStepTable)
{
    // A window of 0 to 250 degrees C in a plot tall enough for ten labels.
    struct Case {
        int unit;
        int first, last, step;  // labels in display units
        int absent;             // a label the step does not give
        const char* title;
    };
    const Case cases[] = {
        {0, 0, 250, 50, 25, "\xC2\xB0" "C"},   // rough step 25: steps of 50
        {1, 50, 450, 50, 500, "\xC2\xB0" "F"}, // 32 to 482 F, rough step 45: steps of 50 from 50
    };
    for (const Case& c : cases) {
        auto doc = profileDoc(twoProbes());
        profileOf(*doc).SetTemperatureUnit(c.unit);
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        ASSERT_EQ(g.GetTemperatureUnit(), c.unit);
        g.PlotArea().SetRange(0, 250, 600, 0, 1);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 700}));
        paint(g, dc, doc.get(), {0, 0, 640, 700});
        for (int v = c.first; v <= c.last; v += c.step) {
            const TextRecorder::Label* t = rec.Find(QString::number(v));
            ASSERT_NE(t, nullptr) << v;
            const double celsius = c.unit == 1 ? (v - 32) * 5.0 / 9.0 : v;
            EXPECT_NEAR(t->at.y() + t->height / 2, row(g, celsius), 1) << v;
            EXPECT_LT(t->at.x() + t->width, g.PlotArea().GetPixelRect(1).left);
        }
        EXPECT_EQ(rec.Find(QString::number(c.absent)), nullptr);
        EXPECT_NE(rec.Find(c.title), nullptr);
    }
}

TEST_F(Render, DistanceAxisOfAnOven)
{
    TempDir dir;
    libraryfiles::writeOvenAndSetup(dir.path(), {4000, 6000}, 36000);
    CSrcDoc doc;
    ASSERT_TRUE(doc.CreateSubDocument(kDocOven));
    ASSERT_TRUE(doc.GetOvenDocument()->Open((dir.path() / "oven.ovn").string(), kDocOven));
    doc.GetOvenDocument()->SetDistanceUnit(2);
    HeadlessGraphHost host(&doc);
    C2DGraph g(&host, false);
    ASSERT_EQ(g.GetAxisMode(), 1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, &doc, kView);
    // Metres along the oven (10 m at the graph's 10 m/h without a set-up).
    std::string metre, label;
    qrv::LengthUnitText(metre, 2);
    EXPECT_NE(rec.Find(QString::fromStdString(metre)), nullptr);
    // 12 m in view: at least three decimals; labels every 2 m from 0.
    const int decimals = std::max(doc.GetOvenDocument()->GetPrecision(), 3);
    for (int m = 0; m <= 10; m += 2) {
        qrv::FormatLength(label, m * 1000, 2, decimals);
        const TextRecorder::Label* t = rec.Find(QString::fromStdString(label));
        ASSERT_NE(t, nullptr) << label;
        EXPECT_NEAR(t->at.x() + t->width / 2, g.PlotArea().DistanceToPixel(m * 1000.0), 1) << m;
    }
    qrv::FormatLength(label, 1000, 2, decimals);
    EXPECT_EQ(rec.Find(QString::fromStdString(label)), nullptr);
}

TEST_F(Render, OverlayCacheFollowsTheListOnlyWhileShort)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        ProfileSpec other;
        other.probes.push_back(curve(600, [i](int) { return 120.0 + 10 * i; }));
        auto overlay = profileDoc(other);
        paths.push_back((dir.path() / ("other" + std::to_string(i) + ".qrv")).string());
        ASSERT_TRUE(overlay->SaveToFile(paths.back()));
    }
    struct Case {
        int listed;
        bool reloadsOnChange;
    };
    ProfileSpec own;
    own.probes.push_back(curve(600, [](int) { return 60.0; }));
    for (const Case& c : {Case{1, true}, Case{3, false}}) {
        auto doc = profileDoc(own);
        CProfileDocument& profile = profileOf(*doc);
        for (int i = 0; i < c.listed; ++i)
            ASSERT_TRUE(profile.SetOverlayFile(0, i, paths[size_t(i)]));
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        g.PlotArea().SetRange(0, 250, 600, 0, 1);
        Canvas canvas;
        paint(g, *canvas.dc, doc.get(), kView);
        EXPECT_EQ(g.OverlayProfileCount(), size_t(c.listed));
        // The first entry now names another file.
        ASSERT_TRUE(profile.SetOverlayFile(0, 0, paths[3]));
        Canvas again;
        paint(g, *again.dc, doc.get(), kView);
        // Ink where the replaced overlay ran (120 degrees) or where the new one runs (150).
        auto inked = [&](double value) {
            int found = 0;
            for (int s = 100; s < 160; ++s)
                for (int dy = -1; dy <= 1; ++dy) {
                    const qrv::Colour p = again.At(column(g, s), row(g, value) + dy);
                    found += (p != qrv::rgb(255, 255, 255)) ? 1 : 0;
                }
            return found > 0;
        };
        EXPECT_EQ(inked(150), c.reloadsOnChange) << c.listed;
        EXPECT_EQ(inked(120), !c.reloadsOnChange) << c.listed;
    }
}

TEST_F(Render, CumulativeCureCurvesWithTheHundredLine)
{
    // Probe 0 holds 180 degrees (20 minutes to cure: 100 at 1200 s), probe 1
    // stays below the paint type's lower limit and never cures.
    ProfileSpec spec;
    spec.probes = {curve(1801, [](int) { return 180.0; }), curve(1801, [](int) { return 40.0; })};
    spec.colours = {kRed, kBlue};
    auto doc = profileDoc(spec);
    CProfileDocument& profile = profileOf(*doc);
    CProductDocument* product = profile.GetOwnProductDocument();
    ASSERT_NE(product, nullptr);
    product->SetValue(CProductDocument::kCureModel, qrv::cure::kExponential);
    product->SetValue(CProductDocument::kMinTemperature, int32_t(T(50)));
    product->SetValue(CProductDocument::kMaxTemperature, int32_t(T(250)));
    product->SetValue(CProductDocument::kCurePointCount, 2);
    product->SetCurePoint(0, 10 * 6000, int32_t(T(200)));  // minutes in hundredths of a second
    product->SetCurePoint(1, 20 * 6000, int32_t(T(180)));
    profile.SetOption(14, 1);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    ASSERT_EQ(g.GetSecondAxis(), 9);
    g.PlotArea().SetRange(0, 250, 1800, 0, 1);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    // The cure axis runs from 0 to the largest total (150) + 10.
    EXPECT_NEAR(g.PlotArea().GetTop(9), 160.0, 0.5);
    EXPECT_TRUE(near(c, column(g, 600), row(g, 50, 9), kRed));
    EXPECT_TRUE(near(c, column(g, 1500), row(g, 125, 9), kRed));
    // The 100 line in grey from the window's start to where the curve passed 100.
    const qrv::Colour grey = qrv::rgb(0x7F, 0x7F, 0x7F);
    EXPECT_TRUE(near(c, column(g, 300), row(g, 100, 9), grey));
    EXPECT_FALSE(near(c, column(g, 1600), row(g, 100, 9), grey));
}

// The title at the right end of the time axis ("MMM:SS") stays whole inside
// the graph and no tick label runs into it, wherever the last tick falls.
TEST_F(Render, TimeAxisTitleIsWholeAndClearOfTheLabels)
{
    std::string hint;
    qrv::FormatDurationHint(hint, 0);
    const QString title = QString::fromStdString(hint);
    for (int end : {600, 603, 610, 630, 660}) {
        SCOPED_TRACE(end);
        auto doc = profileDoc(twoProbes(700));
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        g.PlotArea().SetRange(0, 250, float(end), 0, 1);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
        paint(g, dc, doc.get(), {0, 0, 640, 480}, 0, 14, true);
        const TextRecorder::Label* t = rec.Find(title);
        ASSERT_NE(t, nullptr);
        const QRect titleRect(t->at, QSize(t->width, t->height));
        EXPECT_LT(titleRect.right(), 640 - 2);
        for (const TextRecorder::Label& label : rec.texts) {
            if (&label == t || !label.text.contains(':'))
                continue;
            const QRect r(label.at, QSize(label.width, label.height));
            EXPECT_FALSE(r.intersects(titleRect)) << label.text.toStdString();
        }
    }
}

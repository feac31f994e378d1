// The time-above chart: its tables and ranges, the constraint windows of
// the paint type filled, framed and hatched at places computed from the
// chart's own mapping, the axes of a 95-minute run, panes and hints.
#include "tests/graph/twod/graphtest.h"

#include "data/productdocument.h"
#include "graph/timeabove/timeabovegraph.h"
#include "settings/units.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new Environment);

constexpr qrv::Colour kWhite = qrv::rgb(255, 255, 255);
constexpr qrv::Colour kFill = qrv::rgb(250, 200, 200);
constexpr qrv::Colour kFrame = qrv::rgb(0, 0, 160);

class TimeAbove : public ::testing::Test {
protected:
    void SetUp() override
    {
        qrv::WriteSettingInt("OverView", "SmoothLines", 0);
        qrv::WriteSettingInt("Graph Options", "Time Above Method", 2);
        qrv::WriteSettingInt("Graph Options", "Top Time Type", 0);
        qrv::WriteSettingInt("Graph Options", "Show Constraint", 0);
        qrv::SetColourSetting(56, kFill);
        qrv::SetColourSetting(57, kFrame);
    }
};

// One probe at `celsius` for `minutes`, 1 s samples.
std::unique_ptr<CSrcDoc> flatRun(double celsius, int minutes)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(minutes * 60, [celsius](int) { return celsius; }));
    spec.colours = {qrv::rgb(0, 128, 0)};
    return profileDoc(spec);
}

CProductDocument& paintOf(CSrcDoc& doc) { return *profileOf(doc).GetOwnProductDocument(); }

void setRange(CSrcDoc& doc, double low, double high)
{
    paintOf(doc).SetValue(CProductDocument::kMinTemperature, low ? int32_t(T(low)) : 0);
    paintOf(doc).SetValue(CProductDocument::kMaxTemperature, high ? int32_t(T(high)) : 0);
}

// A constraint through (T1, t1 minutes) and (T2, t2 minutes).
CConstraintRecord constraint(double T1, double t1, double T2, double t2, int type)
{
    CConstraintRecord c;
    c.SetTemperature(1, T(T1));
    c.SetTime(1, int32_t(t1 * 6000));
    c.SetTemperature(2, T(T2));
    c.SetTime(2, int32_t(t2 * 6000));
    c.SetHatching(type);
    return c;
}

void setConstraints(CSrcDoc& doc, const std::vector<CConstraintRecord>& list)
{
    paintOf(doc).SetValue(CProductDocument::kConstraintCount, int32_t(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        paintOf(doc).SetConstraint(int(i), list[i], "C" + std::to_string(i));
}

}  // namespace

TEST_F(TimeAbove, RangesFromThePaintTypeOrTheRun)
{
    struct Case {
        double low, high;
        int unit;
        int topType, topTime;
        double Tlow, Thigh, tlong;
    };
    // The run holds 150 degrees for 50 minutes.
    for (const Case c : {Case{100, 200, 0, 0, 0, 90, 210, 3600}, Case{0, 0, 0, 0, 0, 140, 160, 3600},
                         Case{0, 200, 0, 0, 0, 140, 210, 3600}, Case{100, 200, 1, 0, 0, 202, 402, 3600},
                         Case{100, 200, 0, 1, 30, 90, 210, 1800}, Case{100, 200, 0, 1, 0, 90, 210, 60}}) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " unit " << c.unit << " top " << c.topTime);
        qrv::WriteSettingInt("Graph Options", "Top Time Type", c.topType);
        qrv::WriteSettingInt("Graph Options", "Top Time Time", c.topTime);
        auto doc = flatRun(150, 50);
        setRange(*doc, c.low, c.high);
        profileOf(*doc).SetTemperatureUnit(c.unit);
        HeadlessGraphHost host(doc.get());
        CTimeAboveGraph g(&host);
        Canvas canvas;
        paint(g, *canvas.dc, doc.get(), kView);
        EXPECT_NEAR(g.TemperatureLow(), c.Tlow, 1e-9);
        EXPECT_NEAR(g.TemperatureHigh(), c.Thigh, 1e-9);
        EXPECT_NEAR(g.LongestTime(), c.tlong, 1e-9);
    }
}

TEST_F(TimeAbove, TablesHoldTheTimeAtOrAboveEachBin)
{
    // 95 minutes at 150 degrees, then a gap of sensor faults and 10 minutes at 120.
    ProfileSpec spec;
    std::vector<ReadingWord> v = curve(95 * 60, [](int) { return 150.0; });
    v.insert(v.end(), 300, qrv::kReadingSensorFault);
    const std::vector<ReadingWord> tail = curve(600, [](int) { return 120.0; });
    v.insert(v.end(), tail.begin(), tail.end());
    spec.probes.push_back(v);
    auto doc = profileDoc(spec);
    setRange(*doc, 100, 200);  // 90 to 210: bins of 0.6 degrees
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    Canvas canvas;
    paint(g, *canvas.dc, doc.get(), kView);
    ASSERT_EQ(g.Tables().size(), 1u);
    const std::vector<int32_t>& t = g.Tables()[0];
    ASSERT_EQ(t.size(), 200u);
    // 150 degrees: b = trunc(60 / 0.6 + 0.5) = 100; 120 degrees: b = 50.
    // The faults add no time anywhere.
    EXPECT_EQ(t[0], (95 + 10) * 6000);
    EXPECT_EQ(t[49], (95 + 10) * 6000);
    EXPECT_EQ(t[50], 95 * 6000);
    EXPECT_EQ(t[99], 95 * 6000);
    EXPECT_EQ(t[100], 0);
    // Automatic axis: trunc(630000 / 6000) + 10 minutes.
    EXPECT_DOUBLE_EQ(g.LongestTime(), 115 * 60);
}

TEST_F(TimeAbove, NinetyFiveMinuteRunGetsA105MinuteAxis)
{
    auto doc = flatRun(150, 95);
    setRange(*doc, 100, 200);
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), kView, 0, 14, true);
    EXPECT_DOUBLE_EQ(g.LongestTime(), 105 * 60);
    // Minute labels centred under their ticks, the last one below 105.
    const TextRecorder::Label* hundred = rec.Find("100");
    ASSERT_NE(hundred, nullptr);
    EXPECT_NEAR(hundred->at.x() + hundred->width / 2.0, g.ValueToPixel(150, 100 * 6000).x, 2);
    EXPECT_EQ(rec.Find("105"), nullptr);
    EXPECT_NE(rec.Find("Minutes"), nullptr);
    EXPECT_NE(rec.Find("Time Above"), nullptr);
    // The curve's knee: 95 minutes at 150 degrees.
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    const qrv::Point knee = g.ValueToPixel(140, 95 * 6000);
    bool green = false;
    for (int dy = -2; dy <= 2; ++dy)
        green = green || c.At(knee.x, knee.y + dy) == qrv::rgb(0, 128, 0);
    EXPECT_TRUE(green);
}

TEST_F(TimeAbove, ForbiddenSidesFilledAndAllowedWindowFramed)
{
    auto doc = flatRun(130, 50);  // 90 to 210 degrees, 60 minutes
    setRange(*doc, 100, 200);
    // A maximum from (100, 60 min) to (200, 10 min): it leaves the top at 100
    // degrees. A minimum at 150 degrees across the whole time range.
    setConstraints(*doc, {constraint(100, 60, 200, 10, 1), constraint(150, 0, 150, 60, 2)});
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    auto at = [&](double T, double minutes) {
        const qrv::Point p = g.ValueToPixel(T, minutes * 6000);
        return c.At(p.x, p.y);
    };
    EXPECT_EQ(at(180, 50), kFill);   // longer than the maximum allows
    EXPECT_EQ(at(120, 5), kFill);    // below the minimum temperature
    EXPECT_EQ(at(180, 10), kWhite);  // inside the window
    EXPECT_EQ(at(205, 3), kWhite);
    // The allowed window's frame along the minimum's line.
    const qrv::Point edge = g.ValueToPixel(150, 5 * 6000);
    bool framed = false;
    for (int dy = -2; dy <= 2; ++dy)
        framed = framed || c.At(edge.x, edge.y + dy) == kFrame;
    EXPECT_TRUE(framed);

    // A maximum entirely above the chart forbids nothing.
    setConstraints(*doc, {constraint(100, 200, 200, 150, 1)});
    Canvas d;
    paint(g, *d.dc, doc.get(), kView);
    const qrv::Point p = g.ValueToPixel(180, 50 * 6000);
    EXPECT_EQ(d.At(p.x, p.y), kWhite);
}

TEST_F(TimeAbove, HatchedForbiddenSide)
{
    qrv::WriteSettingInt("Graph Options", "Time Above Method", 0);
    auto doc = flatRun(130, 50);
    setRange(*doc, 100, 200);
    CConstraintRecord c = constraint(100, 60, 200, 10, 1);
    const qrv::Colour red = qrv::rgb(255, 0, 0), yellow = qrv::rgb(255, 255, 0);
    c.SetColourWord(1, CSubDocument::MakeColourWord(red, 1));
    c.SetColourWord(2, CSubDocument::MakeColourWord(yellow, 1));
    c.SetHatchPattern(4);  // cross
    setConstraints(*doc, {c});
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    Canvas canvas;
    paint(g, *canvas.dc, doc.get(), kView);
    // A 12 x 12 block deep in the forbidden side: only hatch lines and their
    // background, both present.
    const qrv::Point p = g.ValueToPixel(190, 50 * 6000);
    int reds = 0, yellows = 0, others = 0;
    for (int y = p.y - 6; y < p.y + 6; ++y)
        for (int x = p.x - 6; x < p.x + 6; ++x) {
            const qrv::Colour col = canvas.At(x, y);
            (col == red ? reds : col == yellow ? yellows : others)++;
        }
    EXPECT_GT(reds, 10);
    EXPECT_GT(yellows, 10);
    EXPECT_EQ(others, 0);
    const qrv::Point ok = g.ValueToPixel(190, 5 * 6000);
    EXPECT_EQ(canvas.At(ok.x, ok.y), kWhite);
}

TEST_F(TimeAbove, PanesSwapTheAxesOrToggleTheUnit)
{
    auto doc = flatRun(150, 50);
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    Canvas canvas;
    paint(g, *canvas.dc, doc.get(), kView);
    // The readout at a point of the axes: the duration of its column and the
    // temperature of its row.
    const qrv::Point p = g.ValueToPixel(150, 30 * 6000);
    std::string first, second, unused;
    EXPECT_EQ(g.GetCursorReadout(p, first, second, unused), 1);
    const qrv::Rect r = g.GetAxesRect();
    const double seconds = double(p.x - r.left) / r.width() * g.LongestTime();
    EXPECT_EQ(first, qrv::FormatDuration(int(std::lround(seconds * 100)), 0));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%.1f",
                  g.TemperatureLow() + double(r.bottom - p.y) / r.height() * (g.TemperatureHigh() - g.TemperatureLow()));
    EXPECT_EQ(second, expected);
    EXPECT_NEAR(std::atof(second.c_str()), 150, 0.5);
    g.OnMouseMove(p.x, p.y);
    EXPECT_EQ(g.OnSetCursor(1, 0), 1);
    EXPECT_EQ(host.cursor, 177);

    std::string text;
    EXPECT_EQ(g.GetPaneText(text, 1), 1);  // temperature on y, switchable with a template
    g.OnPaneClick(qrv::graph::PaneTemperatureUnit);
    ASSERT_EQ(host.hints.size(), 1u);
    EXPECT_EQ(host.hints[0].id, 321);
    EXPECT_EQ(host.hints[0].Number(), 1);
    g.OnPaneClick(qrv::graph::PaneReadoutX);
    EXPECT_TRUE(g.TemperatureOnX());
    EXPECT_EQ(host.hints.back().id, 281);

    struct Case {
        int hint, result;
    };
    for (const Case c : {Case{6, 0}, Case{196, 1}, Case{213, 1}, Case{323, 1}, Case{250, 0}, Case{100, 1}})
        EXPECT_EQ(g.OnUpdate(nullptr, c.hint), c.result) << c.hint;
}

TEST_F(TimeAbove, PrintedInBlackAndWhiteWithAThickFrame)
{
    qrv::WriteSettingInt("Settings", "In Color", 0);
    qrv::WriteSettingInt("Settings", "Line Thickness", 3);
    qrv::WriteSettingInt("Graph Options", "Thick line print", 1);
    auto doc = flatRun(130, 50);
    setRange(*doc, 100, 200);
    setConstraints(*doc, {constraint(100, 60, 200, 10, 1), constraint(150, 0, 150, 60, 2)});
    HeadlessGraphHost host(doc.get());
    CTimeAboveGraph g(&host);
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    qrv::gdi::DeviceInfo printer = qrv::gdi::DeviceInfo::Image(image, 96);
    printer.technology = qrv::gdi::Technology::RasterPrinter;
    {
        qrv::gdi::PainterTarget target(&image);
        qrv::gdi::DC dc(target, printer);
        paint(g, dc, doc.get(), kView);
    }
    qrv::WriteSettingInt("Settings", "In Color", 1);
    qrv::WriteSettingInt("Settings", "Line Thickness", 1);
    auto at = [&](double T, double minutes) {
        const qrv::Point p = g.ValueToPixel(T, minutes * 6000);
        return image.pixel(p.x, p.y);
    };
    // No fill without colour; the allowed window framed in black, three
    // pixels wide, along the minimum's line.
    EXPECT_EQ(at(180, 50), qRgb(255, 255, 255));
    EXPECT_EQ(at(120, 5), qRgb(255, 255, 255));
    const qrv::Point edge = g.ValueToPixel(150, 5 * 6000);
    int black = 0;
    for (int dy = -5; dy <= 5; ++dy)
        black += image.pixel(edge.x, edge.y + dy) == qRgb(0, 0, 0);
    EXPECT_EQ(black, 3);
}

// The texts beside the end of the x axis ("Minutes", or the temperature unit
// with the axes swapped) stay whole inside the chart, in small charts too.
TEST_F(TimeAbove, TheAxisEndTextIsWhole)
{
    auto doc = flatRun(150, 95);
    setRange(*doc, 100, 200);
    for (int width : {640, 400, 300}) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (swapped ? " swapped" : ""));
            HeadlessGraphHost host(doc.get());
            CTimeAboveGraph g(&host);
            if (swapped)
                g.OnPaneClick(0);
            TextRecorder rec;
            qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({width, 480}));
            paint(g, dc, doc.get(), {0, 0, width, 480}, 0, 14, true);
            std::string unit;
            qrv::TemperatureUnitText(unit, 0);
            const TextRecorder::Label* end = rec.Find(swapped ? QString::fromStdString(unit) : QString("Minutes"));
            ASSERT_NE(end, nullptr);
            EXPECT_LE(end->at.x() + end->width, width) << end->text.toStdString();
        }
    }
}

// Every text around the chart (titles, the y title turned upright, tick
// labels, units) lies inside the chart's rectangle and clear of the others:
// both ways round, on screen and on a printer's resolution, with labels
// below zero.
TEST_F(TimeAbove, AxisTextsStayInsideTheChartAndApart)
{
    struct Case {
        bool swapped;
        int dpi;
        double low, high;
    };
    for (const Case c : {Case{false, 96, 100, 200}, Case{true, 96, 100, 200}, Case{false, 300, 100, 200},
                         Case{true, 300, 100, 200}, Case{false, 96, -30, 450}, Case{false, 300, -30, 450}}) {
        SCOPED_TRACE(testing::Message() << (c.swapped ? "swapped " : "") << c.dpi << " dpi, " << c.low << " to "
                                        << c.high);
        auto doc = flatRun(150, 95);
        setRange(*doc, c.low, c.high);
        HeadlessGraphHost host(doc.get());
        CTimeAboveGraph g(&host);
        if (c.swapped)
            g.OnPaneClick(0);
        const qrv::Rect chart{0, 0, 640 * c.dpi / 96, 480 * c.dpi / 96};
        qrv::gdi::DeviceInfo device = qrv::gdi::DeviceInfo::Display({chart.right, chart.bottom}, c.dpi);
        if (c.dpi != 96)
            device.technology = qrv::gdi::Technology::RasterPrinter;
        TextRecorder rec;
        qrv::gdi::DC dc(rec, device);
        paint(g, dc, doc.get(), chart, 0, 14 * c.dpi / 96, true);
        const QRect inside(chart.left, chart.top, chart.width(), chart.height());
        ASSERT_NE(rec.Find(c.swapped ? "Time Above" : "Temperature"), nullptr);
        for (size_t i = 0; i < rec.texts.size(); ++i) {
            const TextRecorder::Label& a = rec.texts[i];
            EXPECT_TRUE(inside.contains(a.box)) << a.text.toStdString() << " at " << a.box.x() << "," << a.box.y();
            for (size_t j = i + 1; j < rec.texts.size(); ++j)
                EXPECT_FALSE(a.box.intersects(rec.texts[j].box))
                    << a.text.toStdString() << " and " << rec.texts[j].text.toStdString();
        }
    }
}

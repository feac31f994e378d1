// Layers of the 2-D graph read back through recordings and images: the
// watermark title of library documents, the printed key in its corners, a
// view too small for a plot, the highlighted zone header of the overlay, and
// the Delta-T shading of a dew-point run.
#include "tests/graph/twod/graphtest.h"

#include <QDate>
#include <QLocale>

#include <cmath>

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

// Describes a raster printer with 8 by 6 inches printable on an 8 by 11 inch page. At 300 dpi the
// printable area is 2400 by 1800 pixels, the rectangle the printed-key test paints into, so a
// change here must be matched there.
qrv::gdi::DeviceInfo printer(int dpi)
{
    qrv::gdi::DeviceInfo d;
    d.technology = qrv::gdi::Technology::RasterPrinter;
    d.dpiX = d.dpiY = dpi;
    d.printable = {dpi * 8, dpi * 6};
    d.page = {dpi * 8, dpi * 11};
    return d;
}

// Collects every label whose text matches exactly, in the order they were drawn. The shadow test
// relies on that order: it steps from copy to copy and takes the last as the one on top.
std::vector<TextRecorder::Label> textsOf(const TextRecorder& rec, const QString& text)
{
    std::vector<TextRecorder::Label> out;
    for (const auto& t : rec.texts)
        if (t.text == text)
            out.push_back(t);
    return out;
}

}  // namespace

// Paints a document that has an oven but no profile, once per shadow setting, and reads the title
// back as a stack of equal texts. The settings are written before each graph is built, so every
// case starts with a fresh graph and recorder.
TEST(GraphLayers, DocumentTitleWithItsShadow)
{
    TempDir dir;
    libraryfiles::writeOvenAndSetup(dir.path(), {2000, 2000}, 36000);
    CSrcDoc doc;
    ASSERT_TRUE(doc.CreateSubDocument(kDocOven));
    ASSERT_TRUE(doc.GetOvenDocument()->Open((dir.path() / "oven.ovn").string(), kDocOven));
    doc.GetOvenDocument()->SetName("Line 7");
    // dx and dy are the expected pixel offset from one drawn copy to the next, not from the first
    // copy to the last.
    struct Case {
        int direction, depth;
        int dx, dy;
    };
    // Direction 1 moves each copy up one pixel, 8 moves it right and down, and 4 leaves the copies
    // on top of each other. With depth 0 there is a single copy, so the stepping loop never runs
    // and that case's -1, -1 is not compared.
    for (const Case& c : {Case{1, 3, 0, -1}, Case{8, 2, 1, 1}, Case{4, 3, 0, 0}, Case{0, 0, -1, -1}}) {
        qrv::WriteSettingInt("Graph Options", "Shadow Direction", c.direction);
        qrv::WriteSettingInt("Graph Options", "Shadow Depth", c.depth);
        HeadlessGraphHost host(&doc);
        C2DGraph g(&host, false);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
        paint(g, dc, &doc, {0, 0, 640, 480});
        const auto first = textsOf(rec, "Oven");
        // A depth of 3 gives four texts: three shadow copies and the title itself. This must stop
        // the test on failure, because the loop below indexes up to c.depth.
        ASSERT_EQ(first.size(), size_t(c.depth + 1)) << c.direction;
        for (int i = 1; i <= c.depth; ++i) {
            EXPECT_EQ(first[size_t(i)].at.x() - first[size_t(i - 1)].at.x(), c.dx);
            EXPECT_EQ(first[size_t(i)].at.y() - first[size_t(i - 1)].at.y(), c.dy);
            // Copies before the last carry the shadow's colour. The mask drops the setting's top
            // byte so that only the three colour channels are compared.
            EXPECT_EQ(first[size_t(i - 1)].colour, qrv::GetColourSetting(36) & 0xFFFFFF);
        }
        EXPECT_EQ(first.back().colour, qrv::GetColourSetting(37) & 0xFFFFFF);
        // Centred on the plot, the shadow's steps taken back.
        const qrv::Rect px = g.PlotArea().GetPixelRect(1);
        // The topmost copy is the one centred, so the shadow steps must not shift it. One pixel of
        // tolerance covers integer halving of the width and of the plot's edges.
        EXPECT_NEAR(first.back().at.x() + first.back().width / 2, (px.left + px.right) / 2, 1);
        const auto second = textsOf(rec, "Line 7");
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second[0].at.x(), first.back().at.x());
        EXPECT_EQ(second[0].colour, 0u);
    }
    // Settings outlive the graph and would reach later tests, so the values 1 and 3 are put back
    // after the last case.
    qrv::WriteSettingInt("Graph Options", "Shadow Direction", 1);
    qrv::WriteSettingInt("Graph Options", "Shadow Depth", 3);
}

// Reuses one graph for all four corners, changing only the setting between paints, so the position
// has to be read anew for each paint.
TEST(GraphLayers, PrintedKeyInEachCorner)
{
    ProfileSpec spec;
    // The three curves rise steadily from 20, 30 and 40 degrees, ending at 199.7, 209.7 and 219.7
    // at sample 599.
    for (int p = 0; p < 3; ++p)
        spec.probes.push_back(curve(600, [p](int s) { return 20.0 + 0.3 * s + 10 * p; }));
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    struct Case {
        int position;
        bool right, bottom;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        qrv::WriteSettingInt("Settings", "KeyPosition", c.position);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, printer(300));
        // The 1 asks for the key. The last argument scales a 14 pixel text size from 96 dpi to the
        // printer: 14 * 300 / 96 is 43 in integer arithmetic.
        paint(g, dc, doc.get(), {0, 0, 2400, 1800}, 1, 14 * 300 / 96);
        const TextRecorder::Label* key = rec.Find("Key");
        ASSERT_NE(key, nullptr) << c.position;
        const qrv::Rect px = g.PlotArea().GetPixelRect(1);
        // Each comparison says which half of the plot the title lies in and must equal the case's
        // flag, so one line checks both the left and the right corners.
        EXPECT_EQ(key->at.x() > (px.left + px.right) / 2, c.right) << c.position;
        EXPECT_EQ(key->at.y() > (px.top + px.bottom) / 2, c.bottom) << c.position;
        // One row per probe shown in the results.
        std::string name;
        for (int p = 0; p < 3; ++p) {
            profileOf(*doc).GetProbeName(p, name);
            EXPECT_NE(rec.Find(QString::fromStdString(name)), nullptr) << name;
        }
    }
    // Not asked for: no key; on screen never.
    TextRecorder rec;
    qrv::gdi::DC dc(rec, printer(300));
    paint(g, dc, doc.get(), {0, 0, 2400, 1800}, 0, 14 * 300 / 96);
    EXPECT_EQ(rec.Find("Key"), nullptr);
    qrv::WriteSettingInt("Settings", "KeyPosition", 1);
}

// Curves that rise at once to a plateau near the top fill both upper corners
// and the lower left: wherever the key is asked for, it goes where it hides
// no point of a curve; the free lower right corner keeps it in place. A key
// of more rows than a low plot holds puts them side by side, inside the plot.
TEST(GraphLayers, PrintedKeyHidesNoCurve)
{
    struct Case {
        int probes, height;
    };
    // The second case puts twelve rows in a plot from a view 600 pixels high, only two inches at
    // 300 dpi, which forces the key into more than one column.
    for (const Case c : {Case{3, 1800}, Case{12, 600}}) {
        ProfileSpec spec;
        for (int p = 0; p < c.probes; ++p)
            spec.probes.push_back(
                curve(600, [p](int s) { return 20.0 + (180.0 - 5 * p) * (1 - std::exp(-s / 30.0)); }));
        auto doc = profileDoc(spec);
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        for (int position : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << c.probes << " probes, corner " << position);
            qrv::WriteSettingInt("Settings", "KeyPosition", position);
            TextRecorder rec;
            qrv::gdi::DC dc(rec, printer(300));
            paint(g, dc, doc.get(), {0, 0, 2400, c.height}, 1, 14 * 300 / 96);
            const TextRecorder::Label* title = rec.Find("Key");
            ASSERT_NE(title, nullptr);
            QRect key;
            // The key's frame is recognised as a framed rectangle holding the title's position.
            // There is no break, so if several frames qualify the last one drawn is used.
            for (const auto& call : rec.Calls())
                if (call.op == "FrameRect" && QRect(call.points[0], call.points[1]).contains(title->at))
                    key = QRect(call.points[0], call.points[1]);
            // A default QRect is empty, so this stops the test when no frame was found. Otherwise
            // the checks that the key contains no curve point would pass without testing anything.
            ASSERT_FALSE(key.isEmpty());
            const CGraphPlotArea& plot = g.PlotArea();
            const qrv::Rect px = plot.GetPixelRect(1);
            EXPECT_TRUE(QRect(QPoint(px.left, px.top), QPoint(px.right, px.bottom)).contains(key));
            for (int p = 0; p < c.probes; ++p) {
                std::string name;
                profileOf(*doc).GetProbeName(p, name);
                const TextRecorder::Label* row = rec.Find(QString::fromStdString(name));
                ASSERT_NE(row, nullptr) << name;
                EXPECT_TRUE(key.contains(row->box)) << name;
                // Samples are one second apart, so the index serves as the time. The stored
                // samples are encoded and must be decoded before being placed on the temperature
                // axis. The assertion ends the test at the first hidden point rather than
                // reporting hundreds.
                for (int s = 0; s < 600; ++s) {
                    const double t = qrv::DecodeTemperature(spec.probes[size_t(p)][size_t(s)]);
                    const QPoint point(plot.XValueToPixel(float(s)), plot.YValueToPixel(float(t), 1));
                    ASSERT_FALSE(key.contains(point)) << "probe " << p << " sample " << s;
                }
            }
            // Only the small key in the free corner has to stay where it was asked for. In the
            // other combinations it may move, and just the containment and no-overlap checks
            // apply.
            if (position == 3 && c.probes == 3) {
                EXPECT_GT(key.left(), (px.left + px.right) / 2);
                EXPECT_GT(key.top(), (px.top + px.bottom) / 2);
            }
        }
    }
    qrv::WriteSettingInt("Settings", "KeyPosition", 1);
}

// A run's start date stands above the plot, clear of the zones' labels at
// its top, and the labels of narrow zones keep clear of each other: zones of
// many widths, on screen and on a printer.
TEST(GraphLayers, ZoneLabelsAndTheStartDateStayApart)
{
    TempDir dir;
    ProfileSpec spec;
    spec.probes.push_back(curve(600, [](int) { return 100.0; }));
    spec.startDate = 46000.5;
    auto doc = profileDoc(spec);
    std::vector<int32_t> lengths;
    // Gives 23 zones from 150 to 700 in length. At a speed of 36000 per hour a zone lasts a tenth
    // of its length in seconds, so they run from 15 s to 70 s and some are too narrow for a full
    // label.
    for (int32_t length = 150; length <= 700; length += 25)
        lengths.push_back(length);
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), lengths, 36000)));
    COvenDocument& oven = *doc->GetOvenDocument();
    // Zone numbers start at 1 here, while the lengths vector starts at 0.
    for (int z = 1; z <= int(lengths.size()); ++z)
        oven.SetZoneName(z, z % 2 ? "Heat" : "Hold");
    // Day 0 of the start date is 30 December 1899, and the .5 of 46000.5 is noon, which the text
    // leaves out. The two leading spaces belong to the drawn text, and the default locale is used
    // so that the match holds on machines with other date formats.
    const QString date = "  " + QLocale().toString(QDate(1899, 12, 30).addDays(46000), QLocale::LongFormat);
    for (int dpi : {96, 300}) {
        SCOPED_TRACE(dpi);
        HeadlessGraphHost host(doc.get());
        C2DGraph g(&host, false);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, dpi == 96 ? qrv::gdi::DeviceInfo::Display({2400, 600}) : printer(dpi));
        // The width stays 2400 pixels at both resolutions while the text grows with dpi. The 300
        // dpi pass therefore has about three times less room per label and is the harder one.
        paint(g, dc, doc.get(), {0, 0, 2400, 600 * dpi / 96}, 0, 14 * dpi / 96, true);
        const CGraphPlotArea& plot = g.PlotArea();
        const qrv::Rect px = plot.GetPixelRect(1);
        const TextRecorder::Label* start = rec.Find(date);
        ASSERT_NE(start, nullptr);
        EXPECT_LE(start->box.bottom(), px.top);
        // Each zone's label (at the top of its band) against the next zone's
        // line and the date.
        dc.SelectFont(dc.PointFont(80));  // the labels' font
        // Measured after the labels' font is selected, since the required gap before the next
        // zone's line is one space in that font.
        const int blank = dc.GetTextExtent(QStringLiteral(" ")).cx;
        double t = 0;
        int labels = 0;
        for (size_t z = 0; z < lengths.size(); ++z) {
            const int left = plot.XValueToPixel(float(t));
            // Adds the zone's duration, so t moves from its start to its end: length 150 gives 15
            // s, and the next zone starts there.
            t += lengths[z] * 3600.0 / 36000;
            const int next = plot.XValueToPixel(float(t));
            // Labels are recognised by position, not by text, because a narrow zone may show a
            // shortened one. A match starts exactly on the zone's left line and at the plot's top
            // edge.
            for (const TextRecorder::Label& l : rec.texts)
                if (l.at.x() == left && l.at.y() == px.top && l.text != date) {
                    ++labels;
                    EXPECT_LE(l.box.right() + blank, next) << l.text.toStdString() << " of zone " << z + 1;
                    EXPECT_FALSE(l.box.intersects(start->box)) << l.text.toStdString();
                }
        }
        // Narrow zones may go unlabelled, but at least 12 of the 23 must be found. Without this
        // the test would pass if no label matched the position filter.
        EXPECT_GT(labels, int(lengths.size()) / 2);
    }
}

// A 60 by 50 view leaves no room for axes. The paint must give up before its first drawing call
// and still leave the font, mapping mode and clip as it found them.
TEST(GraphLayers, ViewTooSmallDrawsNothingAndRestoresTheContext)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(600, [](int s) { return 20.0 + 0.3 * s; }));
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    // Taken before painting, as the reference for the comparison afterwards.
    const qrv::gdi::Font font = dc.GetFont();
    paint(g, dc, doc.get(), {0, 0, 60, 50});
    EXPECT_TRUE(rec.Calls().empty());
    EXPECT_EQ(dc.GetFont(), font);
    EXPECT_EQ(dc.GetMapMode(), qrv::gdi::MapMode::Text);
    EXPECT_FALSE(dc.HasClip());
}

TEST(GraphLayers, HighlightedZoneHeaderIsOverlay)
{
    TempDir dir;
    ProfileSpec spec;
    spec.probes.push_back(curve(400, [](int) { return 100.0; }));
    auto doc = profileDoc(spec);
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    const qrv::Colour zone2 = qrv::rgb(40, 120, 250);
    doc->GetOvenDocument()->SetZoneColour(2, zone2, 1);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    // Nothing is painted in this test, so the text layout and plot rectangle are set by hand. The
    // overlay and the pixel lookups below depend on them.
    g.SetTextLayout(nullptr, 14, 2);
    g.SetPlotRect({0, 0, 640, 480});
    g.OnUpdate(nullptr, {HINT_HIGHLIGHT_ZONE, int64_t(2)});
    EXPECT_EQ(host.overlayInvalidations, 1);
    Canvas c;
    g.DrawOverlay(*c.dc);
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    const int x = g.PlotArea().XValueToPixel(200);  // zone 2 runs from 100 s to 300 s
    // The highlight is a strip along the top of the zone: row 1 has the zone's colour, row 40 is
    // still background, and zone 1 at 50 s is untouched.
    EXPECT_EQ(c.At(x, px.top + 1), zone2);
    EXPECT_EQ(c.At(x, px.top + 40), qrv::rgb(255, 255, 255));
    EXPECT_EQ(c.At(g.PlotArea().XValueToPixel(50), px.top + 1), qrv::rgb(255, 255, 255));

    // A zone redrawn on its own fills only its own band.
    Canvas zone;
    // RedrawZone counts zones from 0, unlike SetZoneColour and the highlight hint, so 1 here is
    // the zone called 2 above. It fills the band's height, and the probes at 50 s and 350 s lie on
    // either side of its 100 s to 300 s.
    g.RedrawZone(*zone.dc, 1);
    EXPECT_EQ(zone.At(x, px.top + 40), zone2);
    EXPECT_EQ(zone.At(g.PlotArea().XValueToPixel(50), px.top + 40), qrv::rgb(255, 255, 255));
    EXPECT_EQ(zone.At(g.PlotArea().XValueToPixel(350), px.top + 40), qrv::rgb(255, 255, 255));
    // The oven editor's hint redraws the retained image, not the overlay.
    host.Clear();
    // The hint carries only the array's address, so the array must stay alive through the OnUpdate
    // call. The host was cleared just before, so the count of 1 comes from this hint alone.
    const int32_t record[2] = {0, 1};
    g.OnUpdate(nullptr, {HINT_REDRAW_ZONE, static_cast<const void*>(record)});
    EXPECT_EQ(host.contentInvalidations, 1);
}

namespace {

// The dew-point graph's mode, for the shading it draws.
class DewPointGraph : public C2DGraph {
public:
    // Switches on just the base class's mode flag, before any paint, so the shading is tested on
    // an otherwise ordinary 2-D graph.
    explicit DewPointGraph(qrv::graph::IGraphHost* host) : C2DGraph(host, false) { m_bDewPointMode = 1; }
};

}  // namespace

// Probe 0 is 2 degrees above the dew point inside the window and 20 above it outside, against a
// limit of 3. Shading must therefore appear at 230 s and 270 s but not at 120 s or 400 s.
TEST(GraphLayers, DeltaTShadingWhereAProbeNearsTheDewPoint)
{
    ProfileSpec spec;
    // Probe 0 comes within 3 degrees of the dew point (probe 1) over samples 200-299.
    spec.probes.push_back(curve(500, [](int s) { return s >= 200 && s < 300 ? 22.0 : 40.0; }));
    spec.probes.push_back(curve(500, [](int) { return 20.0; }));
    spec.probes.push_back(curve(500, [](int) { return 10.0; }));
    auto doc = profileDoc(spec);
    CProfileDocument& profile = profileOf(*doc);
    profile.MarkDewPointProbe(1);
    profile.SetInfo(ZLM_LOGGER_KIND, 1);
    profile.SetInfo(ZLM_DELTA_T_CHECKED, 1);
    profile.SetInfo(ZLM_DELTA_T_LIMIT, 0);  // 0: 3 degrees
    HeadlessGraphHost host(doc.get());
    DewPointGraph g(&host);
    g.PlotArea().SetRange(0, 50, 500, 0, 1);
    Canvas c;
    paint(g, *c.dc, doc.get(), {0, 0, 640, 480});
    const qrv::Colour shade = qrv::rgb(0xC0, 0x7F, 0x7F);
    // Looks at 21 degrees, midway between the dew point at 20 and the probe at 22, clear of both
    // curves. It searches 8 columns by 3 rows for a single shaded pixel, so the shading need not
    // be solid.
    auto shadedNear = [&](double seconds) {
        const int x = g.PlotArea().XValueToPixel(float(seconds));
        const int y = g.PlotArea().YValueToPixel(21, 1);
        for (int dx = 0; dx < 8; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (c.At(x + dx, y + dy) == shade)
                    return true;
        return false;
    };
    EXPECT_TRUE(shadedNear(230));
    EXPECT_TRUE(shadedNear(270));
    EXPECT_FALSE(shadedNear(120));
    EXPECT_FALSE(shadedNear(400));
}

TEST(GraphLayers, TimeAxisStylesAndWholeClockSteps)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(600, [](int s) { return 20.0 + 0.3 * s; }));
    // Times of day are fractions of a day, hence the division by 86400. The 17 odd seconds matter:
    // ticks counted from the start of the run would miss the whole minutes.
    spec.startDate = 46000.0 + (10 * 3600 + 17) / 86400.0;  // the run starts at 10:00:17
    auto doc = profileDoc(spec);
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);

    // Windows under two minutes count seconds with decimals.
    for (const auto& [span, style] : std::vector<std::pair<float, int>>{{119, 2}, {120, 0}}) {
        // 119 s and 120 s sit on either side of the switch, so the limit itself already belongs to
        // the longer style.
        g.PlotArea().SetRange(0, 250, span, 0, 1);
        TextRecorder rec;
        qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
        paint(g, dc, doc.get(), {0, 0, 640, 480});
        EXPECT_EQ(g.GetTimeStyle(), style) << span;
    }

    // Absolute time: ticks fall on whole clock multiples of the step.
    g.PlotArea().SetRange(0, 250, 600, 0, 1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), {0, 0, 640, 480});
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    int clockLabels = 0;
    bool namedClock = false;
    for (const auto& t : rec.texts) {
        // The axis names the clock's format beside the clock times.
        if (t.text.contains(QStringLiteral("MMM")))
            ADD_FAILURE() << "a duration's pattern beside clock times: " << t.text.toStdString();
        namedClock = namedClock || t.text == QStringLiteral("HHH:MM:SS");
        const QStringList parts = t.text.split(':');
        // Keeps clock times on the time axis: three parts, below the plot, starting with a digit.
        // The digit test excludes the format name HHH:MM:SS, which also splits into three.
        if (parts.size() != 3 || t.at.y() <= px.bottom || !parts[0].front().isDigit())
            continue;
        ++clockLabels;
        // The first whole minute, 10:01:00, falls 43 s into the run, so a label ending in 00 shows
        // that the tick follows the clock.
        EXPECT_EQ(parts[2], "00") << t.text.toStdString();
        // Seconds since the oven start of that clock time, at the label's centre.
        const double seconds = parts[0].toInt() * 3600 + parts[1].toInt() * 60 - (10 * 3600 + 17);
        // Checks the place as well as the text: 10:02:00 is 36120 s into the day, less 36017 gives
        // 103 s, and the label's centre must be within a pixel of that point.
        EXPECT_NEAR(t.at.x() + t.width / 2, g.PlotArea().XValueToPixel(float(seconds)), 1) << t.text.toStdString();
    }
    // Guards against a filter that matches nothing, which would leave the checks in the loop
    // unused.
    EXPECT_GE(clockLabels, 3);
    EXPECT_TRUE(namedClock);
}

// The axes must take the whole 100 by 50 picture, with no margin kept for text. The zone label and
// title are built from the documents, so their absence is checked against the texts this run would
// show.
TEST(GraphLayers, ExportModeFillsTheRectangleWithoutTitleOrLabels)
{
    TempDir dir;
    ProfileSpec spec;
    spec.probes.push_back(curve(400, [](int s) { return 20.0 + 0.4 * s; }));
    auto doc = profileDoc(spec);
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    // Has to come before the paint, since the layout read back through GetAxesRect is worked out
    // there.
    g.SetExportMode(1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Picture({100, 50}));
    paint(g, dc, doc.get(), {0, 0, 100, 50});
    EXPECT_EQ(g.GetAxesRect(), (qrv::Rect{0, 0, 100, 50}));
    std::string label;
    doc->GetOvenDocument()->GetZoneLabel(1, label, 0);
    EXPECT_EQ(rec.Find(QString::fromStdString(label)), nullptr);
    EXPECT_EQ(rec.Find("2D-Graph '" + QString::fromStdString(profileOf(*doc).GetTitle()) + "'"), nullptr);
    g.SetExportMode(0);
}

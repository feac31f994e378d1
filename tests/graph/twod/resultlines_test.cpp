// The result lines of the 2-D graph: the level lines of the result columns
// marked for the graph (colour, pen and label from the column record the
// results sheet writes), the cure lines of the paint type, and the difference
// lines of result rows that the results page stores as annotations. Read
// back through the recording device context and through pixels.
#include "tests/graph/twod/graphtest.h"

#include <algorithm>

#include "data/productdocument.h"
#include "data/resultcolumnstyle.h"
#include "graph/records/annotation.h"
#include "graph/twod/kindgraphs.h"

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

constexpr qrv::Colour kViolet = qrv::rgb(200, 0, 200);
constexpr qrv::Colour kOrange = qrv::rgb(240, 120, 0);

// A ramp of 20 .. 200 degrees over 600 s on probe 0 (red) and a flat 40
// degrees on probe 1 (blue).
ProfileSpec rampAndFlat()
{
    ProfileSpec spec;
    spec.probes.push_back(curve(601, [](int s) { return 20.0 + 0.3 * s; }));
    spec.probes.push_back(curve(601, [](int) { return 40.0; }));
    spec.colours = {kRed, kBlue};
    return spec;
}

struct ColumnSpec {
    int kind;
    std::vector<ReadingWord> levels;  // parameters 0, 1
    bool markup;
    bool label;
    int32_t colourWord;  // mark-up colour word at offset 12
    int16_t penStyle;
    std::string title;
    uint8_t source0 = 0;
};

void addColumns(CProfileDocument& P, const std::vector<ColumnSpec>& columns)
{
    P.SetOption(4, int32_t(columns.size()));
    for (size_t k = 0; k < columns.size(); ++k) {
        const ColumnSpec& c = columns[k];
        CResultColumn record;
        record.SetKind(c.kind);
        for (size_t i = 0; i < c.levels.size(); ++i)
            record.SetParameter(int(i), int32_t(c.levels[i]));
        record.SetParameterSource(0, c.source0);
        qrv::SetAutomaticMarkup(record, c.markup);
        qrv::SetLabelMarkups(record, c.label);
        qrv::SetColumnColourWord(record, qrv::kColumnMarkup, c.colourWord);
        qrv::SetMarkupPenStyle(record, c.penStyle);
        ASSERT_TRUE(P.SetResultColumn(0, int(k), record, c.title));
    }
}

// Links a paint type with cure points at the given temperatures.
void linkPaint(CProfileDocument& P, const std::filesystem::path& folder, const std::vector<double>& cure)
{
    CProductDocument paint;
    ASSERT_TRUE(paint.InitNew(kDocProduct, "paint", 0, 0, 0));
    paint.SetValue(CProductDocument::kCurePointCount, int32_t(cure.size()));
    for (size_t i = 0; i < cure.size(); ++i)
        paint.SetCurePoint(int(i), 60000 * int32_t(i + 1), int32_t(T(cure[i])));
    const std::string path = (folder / "paint.prd").string();
    ASSERT_TRUE(paint.SaveAs(path));
    ASSERT_TRUE(P.SetLink(CTemplateDocument::kLinkProduct, path));
}

// One horizontal result line as recorded: its row, pen and label.
struct Level {
    int row;
    qrv::gdi::Pen pen;
};

// The lines from the plot's left to its right pixel among the calls.
std::vector<Level> levelLines(const qrv::gdi::RecordingTarget& rec, const qrv::Rect& px)
{
    std::vector<Level> out;
    for (const auto& call : rec.Calls())
        if (call.op == "LineTo" && call.points.size() == 2 && call.points[0].x() == px.left &&
            call.points[1].x() == px.right && call.points[0].y() == call.points[1].y())
            out.push_back({call.points[0].y(), call.pen});
    return out;
}

// The graph of a document over 0-600 s and -20-230 degrees, painted into an image.
struct Painted {
    explicit Painted(CSrcDoc* doc) : host(doc), g(&host, false)
    {
        g.PlotArea().SetRange(0, 230, 600, -20, 1);
        paint(g, *c.dc, doc, kView);
        c.Finish();
    }
    HeadlessGraphHost host;
    C2DGraph g;
    Canvas c;
};

class ResultLines : public ::testing::Test {
protected:
    void SetUp() override { qrv::WriteSettingInt("OverView", "SmoothLines", 0); }
};

}  // namespace

TEST_F(ResultLines, MarkedColumnsDrawTheirLevelsInTheirColourAndPen)
{
    TempDir dir;
    auto doc = profileDoc(rampAndFlat());
    CProfileDocument& P = profileOf(*doc);
    linkPaint(P, dir.path(), {140, 170, 400});
    const qrv::Colour fallback = qrv::GetColourSetting(48) & 0xFFFFFF;
    addColumns(P, {
                      // time above 150, own colour, labelled with the title
                      {10, {T(150)}, true, true, 0x1000000 | int32_t(kViolet), 0, "Abv 150"},
                      // time between 60 and 180: both levels, colour setting 48, dotted, no label
                      {13, {T(60), T(180)}, true, false, int32_t(kViolet), 2, "Between"},
                      // not marked for the graph
                      {11, {T(90), T(100)}, false, true, 0x1000000 | int32_t(kOrange), 0, "Rising"},
                      // the level is each probe's own maximum: no line
                      {15, {T(120)}, true, true, 0x1000000 | int32_t(kOrange), 0, "Reached", 4},
                      // exactly the window's top: no line
                      {16, {T(230)}, true, true, 0x1000000 | int32_t(kOrange), 0, "Falling"},
                      // no level stored: no line at 0 degrees
                      {12, {0, T(110)}, true, true, 0x1000000 | int32_t(kOrange), 1, "Falling 2"},
                      // cure: one line per cure point of the paint type, inside the window
                      {14, {}, true, true, 0x1000000 | int32_t(kOrange), 0, "Cr."},
                      // other kinds draw nothing
                      {0, {T(130)}, true, true, 0x1000000 | int32_t(kOrange), 0, "Max."},
                  });
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    g.PlotArea().SetRange(0, 230, 600, -20, 1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), {0, 0, 640, 480});
    rec.Clear();
    rec.texts.clear();
    P.SetModified(false);
    g.DrawResultMarkup(&P, 0);
    EXPECT_FALSE(P.IsModified());

    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    const auto row = [&](double t) { return g.PlotArea().YValueToPixel(float(t), 1); };
    struct Expect {
        double level;
        qrv::Colour colour;
        qrv::gdi::PenStyle style;
        std::string label;  // empty: none
    };
    const std::vector<Expect> expected = {
        {150, kViolet, qrv::gdi::PenStyle::Solid, "Abv 150"},
        {60, fallback, qrv::gdi::PenStyle::Dot, ""},
        {180, fallback, qrv::gdi::PenStyle::Dot, ""},
        {110, kOrange, qrv::gdi::PenStyle::Dash, "Falling 2"},
        {140, kOrange, qrv::gdi::PenStyle::Solid, "Cure (140.0 \xC2\xB0" "C)"},
        {170, kOrange, qrv::gdi::PenStyle::Solid, "Cure (170.0 \xC2\xB0" "C)"},
    };
    const std::vector<Level> lines = levelLines(rec, px);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expect& e = expected[i];
        EXPECT_EQ(lines[i].row, row(e.level)) << e.level;
        EXPECT_EQ(lines[i].pen.colour, e.colour) << e.level;
        EXPECT_EQ(lines[i].pen.style, e.style) << e.level;
        EXPECT_EQ(lines[i].pen.width, 1) << e.level;
        if (e.label.empty())
            continue;
        const TextRecorder::Label* label = rec.Find(QString::fromStdString(e.label));
        ASSERT_NE(label, nullptr) << e.label;
        EXPECT_EQ(label->colour, e.colour) << e.label;
        EXPECT_EQ(label->at.x(), px.left);
    }
    EXPECT_EQ(rec.Find("Between"), nullptr);
    EXPECT_EQ(rec.Find("Rising"), nullptr);
    EXPECT_EQ(rec.Find("Reached"), nullptr);

    // In Fahrenheit the cure label gives the level in display units; the line stays.
    g.OnUpdate(nullptr, {HINT_TEMPERATURE_UNIT, int64_t(1)});
    paint(g, dc, doc.get(), {0, 0, 640, 480});
    g.PlotArea().SetRange(0, 230, 600, -20, 1);
    rec.Clear();
    rec.texts.clear();
    g.DrawResultMarkup(&P, 0);
    EXPECT_NE(rec.Find("Cure (284.0 \xC2\xB0" "F)"), nullptr);
    const std::vector<Level> fahrenheit = levelLines(rec, g.PlotArea().GetPixelRect(1));
    ASSERT_EQ(fahrenheit.size(), expected.size());
    EXPECT_EQ(fahrenheit[4].row, g.PlotArea().YValueToPixel(140, 1));

    if (const char* grabs = std::getenv("QRV_GRAB_DIR")) {
        Canvas c;
        paint(g, *c.dc, doc.get(), kView);
        c.Finish();
        c.image.save(QString::fromUtf8(grabs) + "/graph2d_result_columns.png");
    }
}

TEST_F(ResultLines, OnlyOnTheTemperatureAxisAndBlackOnAMonochromePrinter)
{
    auto doc = profileDoc(rampAndFlat());
    CProfileDocument& P = profileOf(*doc);
    addColumns(P, {{10, {T(150)}, true, true, 0x1000000 | int32_t(kViolet), 0, "Abv"}});

    qrv::WriteSettingInt("Settings", "In Color", 0);
    qrv::gdi::DeviceInfo printer;
    printer.technology = qrv::gdi::Technology::RasterPrinter;
    printer.dpiX = printer.dpiY = 300;
    printer.printable = {2400, 1800};
    printer.page = {2400, 3300};
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, printer);
    paint(g, dc, doc.get(), {0, 0, 2400, 1800}, 0, 14 * 300 / 96);
    g.PlotArea().SetRange(0, 230, 600, -20, 1);
    rec.Clear();
    rec.texts.clear();
    g.DrawResultMarkup(&P, 0);
    qrv::WriteSettingInt("Settings", "In Color", 1);
    const std::vector<Level> lines = levelLines(rec, g.PlotArea().GetPixelRect(1));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen.colour, qrv::rgb(0, 0, 0));
    // The printed grid width: 2 (the default) x 300 dpi / 128.
    EXPECT_EQ(lines[0].pen.width, 2 * 300 / 128);
    ASSERT_NE(rec.Find("Abv"), nullptr);
    EXPECT_EQ(rec.Find("Abv")->colour, qrv::rgb(0, 0, 0));

    // The graphical cure graph's primary axis is the cure axis: no result lines.
    C2DCureGraph cure(&host);
    TextRecorder screen;
    qrv::gdi::DC sdc(screen, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(cure, sdc, doc.get(), {0, 0, 640, 480});
    screen.Clear();
    screen.texts.clear();
    cure.DrawResultMarkup(&P, 0);
    ASSERT_NE(cure.GetAxis(), 1);
    for (const auto& call : screen.Calls())
        EXPECT_NE(call.pen.colour, kViolet) << call.Brief();
    EXPECT_EQ(screen.Find("Abv"), nullptr);
}

TEST_F(ResultLines, LevelLineLiesUnderTheCurvesOfThePicture)
{
    auto doc = profileDoc(rampAndFlat());
    CProfileDocument& P = profileOf(*doc);
    addColumns(P, {{10, {T(150)}, true, false, 0x1000000 | int32_t(kViolet), 0, "Abv"}});
    Painted picture(doc.get());
    const Canvas& c = picture.c;
    const CGraphPlotArea& a = picture.g.PlotArea();
    const qrv::Rect px = a.GetPixelRect(1);
    const int y = a.YValueToPixel(150, 1);
    // Along the line, left and right of the ramp's crossing (at 433 s).
    if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
        c.image.save(QString::fromUtf8(grabs) + "/graph2d_result_lines.png");
    for (double s : {50.0, 200.0, 550.0})
        EXPECT_EQ(c.At(a.XValueToPixel(float(s)), y), kViolet) << s;
    EXPECT_EQ(c.At(px.left + 1, y), kViolet);
    // The ramp is drawn over it where it crosses.
    const int crossing = a.XValueToPixel(float((150 - 20) / 0.3));
    EXPECT_FALSE(c.RowsOf(crossing, kRed, y - 1, y + 1).empty());
    EXPECT_NE(c.At(crossing, y), kViolet);
}

// The difference line of a peak-difference row, as the results page stores it:
// kind 1, key 1000 + row, automatic arrow size, width 1, both arrowheads, the
// column's colour and pen style, a vertical line at the time of the row from
// the coldest to the hottest probe's reading, labelled with the difference.
TEST_F(ResultLines, DifferenceLinesOfResultRowsAreDrawnWithTheCurves)
{
    auto doc = profileDoc(rampAndFlat());
    CProfileDocument& P = profileOf(*doc);
    const double at = 300;  // the ramp reads 110 (crossed by the line), the flat probe 40
    CGraphAnnotation peak;
    peak.SetKey(1, 0);
    peak.SetPoints(at, 40, at, 150);
    peak.SetLine(-1, 1, 3, kViolet, 0);
    peak.SetText("Pk Dff.(110.0 @ 0:05:00)", kViolet);
    P.AddAnnotation(peak);
    // A second row's line, dashed, unlabelled, and a placeholder that draws nothing.
    CGraphAnnotation second;
    second.SetKey(1, 1);
    second.SetPoints(100, 40, 100, 50);
    second.SetLine(-1, 1, 3, kOrange, 1);
    second.SetText("", kOrange);
    P.AddAnnotation(second);
    P.AddAnnotation(CGraphAnnotation());

    Painted picture(doc.get());
    Canvas& c = picture.c;
    C2DGraph& g = picture.g;
    const CGraphPlotArea& a = g.PlotArea();
    const int x = a.XValueToPixel(float(at));
    const int top = a.YValueToPixel(150, 1), bottom = a.YValueToPixel(40, 1);
    const int ramp = a.YValueToPixel(110, 1);
    // The vertical line between the two readings, and nothing beyond them.
    for (int y = top + 3; y < bottom - 3; y += 7) {
        if (std::abs(y - ramp) > 2) {
            EXPECT_EQ(c.At(x, y), kViolet) << y;
        }
    }
    EXPECT_EQ(c.At(x, ramp), kRed);
    EXPECT_NE(c.At(x, top - 6), kViolet);
    EXPECT_NE(c.At(x, bottom + 6), kViolet);
    // Arrowheads a quarter of the drawing font's "X" high (8 points), opening
    // toward the other end.
    c.dc->SelectFont(c.dc->PointFont(80));
    const int s = c.dc->GetTextExtent(QStringLiteral("X")).cy / 4;
    ASSERT_GT(s, 1);
    // (A stroke leaves out its last pixel, so the right wing ends one short.)
    EXPECT_EQ(c.At(x - s, top + s), kViolet);
    EXPECT_EQ(c.At(x + s - 1, top + s - 1), kViolet);
    EXPECT_EQ(c.At(x - s, bottom - s), kViolet);
    EXPECT_EQ(c.At(x + s - 1, bottom - s + 1), kViolet);
    EXPECT_NE(c.At(x - s, top - s), kViolet);
    EXPECT_NE(c.At(x - s, bottom + s), kViolet);
    if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
        c.image.save(QString::fromUtf8(grabs) + "/graph2d_difference_lines.png");
    // The curves lie over the line's ends.
    EXPECT_EQ(c.At(x, bottom), kBlue);

    // The label in the line's colour, right of the line at the middle height.
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), kView);
    const TextRecorder::Label* label = rec.Find("Pk Dff.(110.0 @ 0:05:00)");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->colour, kViolet);
    EXPECT_EQ(label->at.y(), (top + bottom) / 2);
    EXPECT_GT(label->at.x(), x);
    int dashed = 0;
    const int x2 = a.XValueToPixel(100);
    for (const auto& call : rec.Calls())
        if (call.op == "LineTo" && call.points.size() == 2 && call.points[0].x() == x2 &&
            call.points[1].x() == x2 && call.pen.colour == kOrange)
            dashed += call.pen.style == qrv::gdi::PenStyle::Dash;
    EXPECT_EQ(dashed, 1);
}

// Events as vertical lines from the time axis up, in the colour of their
// class, with their text at the plot's top; the logger's limits and the
// Delta-T limit as horizontal lines at their levels with their labels above.
TEST_F(ResultLines, EventsAndLoggerLimitsAreDrawnInTheirColoursAtTheirPlaces)
{
    auto doc = profileDoc(rampAndFlat());
    CProfileDocument& P = profileOf(*doc);
    const auto event = [](double start, int cls, const char* text, bool label) {
        qrv::CGraphEvents e;
        e.m_Start = e.m_End = start;
        e.m_ColourClass = cls;
        e.m_Text = text;
        e.m_ShowLabel = label;
        e.m_PenStyle = 0;
        e.m_PenWidth = 1;
        e.m_ShowMark = 0;
        return e;
    };
    P.GetEvents() = {event(100, 1, "Door open", true), event(300, 0, "Quiet", false), event(450, 7, "Fan on", true),
                     event(700, 1, "After the window", true)};
    P.SetInfo(ZLM_SHOW_LOGGER_LIMITS, 1);
    P.SetInfo(ZLM_HIDE_DELTA_T_LINE, 0);
    P.SetInfo(ZLM_DELTA_T_LIMIT, int32_t(T(55)));
    qrv::CLoggerLimit limit;
    limit.m_Probe = 0;
    limit.m_Enabled = limit.m_ShowOnGraph = true;
    limit.m_PenStyle = 0;
    limit.m_PenWidth = 1;
    limit.m_Low = T(70);
    limit.m_High = T(300);  // above the window: not drawn
    qrv::CLoggerLimit off = limit;
    off.m_Enabled = false;
    off.m_Low = T(90);
    P.GetLoggerLimits() = {limit, off};

    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    g.PlotArea().SetRange(0, 230, 600, -20, 1);
    TextRecorder rec;
    qrv::gdi::DC dc(rec, qrv::gdi::DeviceInfo::Display({640, 480}));
    paint(g, dc, doc.get(), kView);
    const qrv::Rect px = g.PlotArea().GetPixelRect(1);
    const int h = dc.GetTextExtent(QStringLiteral("X")).cy;

    // Events: the line of each event inside the window, in its class colour,
    // shortened by a text height where its text is shown.
    struct EventLine {
        double start;
        qrv::Colour colour;
        const char* label;  // null: none
    };
    for (const EventLine& e : {EventLine{100, qrv::rgb(255, 0, 0), "Door open"},
                               EventLine{300, qrv::rgb(0xC0, 0x7F, 0x7F), nullptr},
                               EventLine{450, qrv::rgb(0x7F, 0xC0, 0x7F), "Fan on"}}) {
        const int x = g.PlotArea().XValueToPixel(float(e.start));
        bool found = false;
        for (const auto& call : rec.Calls())
            if (call.op == "LineTo" && call.points.size() == 2 && call.points[0] == QPoint(x, px.bottom) &&
                call.points[1].x() == x && call.points[1].y() < px.bottom) {
                found = true;
                EXPECT_EQ(call.pen.colour, e.colour) << e.start;
                // Up to the plot's top, or to below the text where it is shown.
                if (e.label) {
                    EXPECT_GT(call.points[1].y(), px.top) << e.start;
                    EXPECT_LE(call.points[1].y(), px.top + 2 * h) << e.start;
                } else {
                    EXPECT_EQ(call.points[1].y(), px.top) << e.start;
                }
            }
        EXPECT_TRUE(found) << "no event line at " << e.start << " s";
        if (!e.label)
            continue;
        const TextRecorder::Label* label = rec.Find(QString::fromUtf8(e.label));
        ASSERT_NE(label, nullptr) << e.label;
        EXPECT_EQ(label->colour, e.colour) << e.label;
        EXPECT_EQ(label->at.x(), x) << e.label;
        EXPECT_NEAR(label->at.y(), px.top, h) << e.label;
    }
    EXPECT_EQ(rec.Find("Quiet"), nullptr);
    EXPECT_EQ(rec.Find("After the window"), nullptr);

    // Limits: labels in the line's colour, standing on the line at the plot's
    // left; a probe's limits in its colour, named after it.
    const qrv::Colour probeColour = kRed;
    struct LimitLine {
        double level;
        qrv::Colour colour;
        const char* label;
    };
    const std::vector<LimitLine> limits = {{55, qrv::rgb(0, 0, 0), "Delta T\xC2\xB0"}, {70, probeColour, "Lo Probe #1"}};
    for (const LimitLine& l : limits) {
        const int row = g.PlotArea().YValueToPixel(float(l.level), 1);
        const TextRecorder::Label* label = rec.Find(QString::fromUtf8(l.label));
        ASSERT_NE(label, nullptr) << l.label;
        EXPECT_EQ(label->colour, l.colour) << l.label;
        EXPECT_EQ(label->at.x(), px.left) << l.label;
        EXPECT_LE(label->at.y(), row) << l.label;
        EXPECT_GE(label->at.y(), row - label->height - 2) << l.label;
    }
    EXPECT_EQ(rec.Find("Hi Probe #1"), nullptr) << "a limit above the window is drawn";

    // The lines themselves, in pixels: two rows thick, at the limit's level,
    // across the plot; the disabled limit draws nothing.
    Canvas c;
    paint(g, *c.dc, doc.get(), kView);
    c.Finish();
    const qrv::Rect cpx = g.PlotArea().GetPixelRect(1);
    for (const LimitLine& l : limits) {
        const int row = g.PlotArea().YValueToPixel(float(l.level), 1);
        for (int x : {cpx.left + 40, (cpx.left + cpx.right) / 2}) {
            const std::vector<int> rows = c.RowsOf(x, l.colour, row - 3, row + 3);
            EXPECT_FALSE(rows.empty()) << l.label << " at x " << x;
            for (int r : rows)
                EXPECT_LE(std::abs(r - row), 1) << l.label;
        }
    }
    const int offRow = g.PlotArea().YValueToPixel(90, 1);
    EXPECT_TRUE(c.RowsOf(cpx.left + 40, probeColour, offRow - 1, offRow + 1).empty());
    if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
        c.image.save(QString::fromUtf8(grabs) + "/graph2d_events_limits.png");
}

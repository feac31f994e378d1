// Mouse and keyboard fed to a painted 2-D graph through the headless host:
// zoom rectangles, markers made, moved and deleted, the time cursor dragged
// and wheeled, right clicks, cursors, the readout, keys and panning.
#include "tests/graph/twod/graphtest.h"

#include <cmath>

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;
using qrv::graph::IGraphHost;

namespace {

// A 1000-second run at one sample a second, 20 to 220 degrees, painted at
// 640 x 480; every hint goes back to the graph, zoom windows are kept.
struct Fixture {
    // Each object is built on the one before: the host gets the document, the graph gets the host.
    // The hint callback is set last because it uses the graph, so hints sent during construction
    // are not passed back.
    explicit Fixture(int samples = 1000)
    {
        ProfileSpec spec;
        spec.probes = {curve(samples, [](int s) { return 20 + 0.2 * s; })};
        doc = profileDoc(spec);
        host = std::make_unique<HeadlessGraphHost>(doc.get());
        graph = std::make_unique<C2DGraph>(host.get(), false);
        // Plays the part of the application, which returns a broadcast hint to its views; a zoom
        // sent by the graph takes effect through this loop. The rectangle is copied because the
        // hint holds only a pointer to it. The callback captures this, so a Fixture must stay
        // where it was built.
        host->onHint = [this](const qrv::graph::UpdateHint& h) {
            if (h.id == HINT_ZOOM_WINDOW)
                zooms.push_back(*h.Pointer<CZoomRect>());
            if (h.id == HINT_TIME_CURSOR || h.id == HINT_TIME_CURSOR_SAMPLE)
                cursorHints.push_back({h.id, int(h.Number())});
            graph->OnUpdate(nullptr, h);
        };
        Paint();
    }
    // Besides filling the canvas, painting refreshes what the mouse is tested against, such as the
    // rectangles of markers and labels. Call it again after moving something that is to be grabbed
    // next.
    void Paint()
    {
        canvas = std::make_unique<Canvas>();
        paint(*graph, *canvas->dc, doc.get(), {0, 0, 640, 480});
        graph->DrawOverlay(*canvas->dc);
        canvas->Finish();
    }
    // Sets the window, repaints so that pixels and values agree with it, and only then empties the
    // logs, so a test sees just the hints it causes itself. Markers added before this call get
    // their rectangles from its paint.
    void Window(float x0, float x1, float top, float bottom)
    {
        graph->SetZoomWindow(x0, x1, top, bottom, 1);
        Paint();
        zooms.clear();
        cursorHints.clear();
        host->Clear();
    }
    // The button calls take no position and use that of the last move, so a move has to come
    // first. With equal ends there is no second move, which makes it a plain click. A non-zero
    // cancel ends the drag as Esc does.
    void Drag(qrv::Point from, qrv::Point to, int cancel = 0)
    {
        graph->OnMouseMove(from.x, from.y);
        graph->OnLButtonDown();
        if (to.x != from.x || to.y != from.y)
            graph->OnMouseMove(to.x, to.y);
        graph->OnLButtonUp(cancel);
    }
    CProfileDocument& Profile() { return profileOf(*doc); }
    qrv::Rect Plot() const { return graph->PlotArea().GetPixelRect(1); }
    int Column(double t) const { return graph->PlotArea().XValueToPixel(float(t)); }
    int Row(double v) const { return graph->PlotArea().YValueToPixel(float(v), 1); }
    double TimeAt(int x) const { return graph->PlotArea().PixelToXValue(x); }
    double ValueAt(int y) const { return graph->PlotArea().PixelToYValue(y, 1); }

    std::unique_ptr<CSrcDoc> doc;
    std::unique_ptr<HeadlessGraphHost> host;
    std::unique_ptr<C2DGraph> graph;
    std::unique_ptr<Canvas> canvas;
    std::vector<CZoomRect> zooms;
    std::vector<std::pair<int, int>> cursorHints;
};

}  // namespace

TEST(GraphMouse, DragZoomsToTheRectangleThroughTheOverlay)
{
    Fixture f;
    f.Window(0, 1000, 250, 0);
    const qrv::Rect p = f.Plot();
    const qrv::Point a{p.left + 300, p.top + 200}, b{p.left + 100, p.top + 50};  // dragged up and left
    f.graph->OnMouseMove(a.x, a.y);
    f.graph->OnLButtonDown();
    // The capture keeps the drag alive outside the window, and the clip holds the pointer to the
    // plot until release.
    EXPECT_TRUE(f.host->captured);
    EXPECT_EQ(f.host->cursorClip, p);
    f.graph->OnMouseMove(b.x, b.y);
    // The rubber band is overlay: nothing of the retained image is drawn again.
    EXPECT_EQ(f.host->contentInvalidations, 0);
    EXPECT_GE(f.host->overlayInvalidations, 1);
    EXPECT_TRUE(f.zooms.empty());
    // Worked out before the release, since the zoom it sends comes straight back and changes the
    // scale these conversions use. The drag ran up and left, so the end point b gives top and
    // start, and the press point a gives bottom and end.
    const CZoomRect expected{float(f.ValueAt(b.y)), float(f.ValueAt(a.y)), float(f.TimeAt(b.x)), float(f.TimeAt(a.x))};
    f.graph->OnLButtonUp(0);
    EXPECT_FALSE(f.host->captured);
    ASSERT_EQ(f.zooms.size(), 1u);
    EXPECT_FLOAT_EQ(f.zooms[0].xStart, expected.xStart);
    EXPECT_FLOAT_EQ(f.zooms[0].xEnd, expected.xEnd);
    EXPECT_FLOAT_EQ(f.zooms[0].top, expected.top);
    EXPECT_FLOAT_EQ(f.zooms[0].bottom, expected.bottom);
    EXPECT_EQ(f.zooms[0].axis, 1);
    EXPECT_EQ(f.graph->GetDragMode(), 0);
    // A press and release on one spot would have left a marker; a real drag must not.
    EXPECT_TRUE(f.Profile().GetMarkers().empty());
}

TEST(GraphMouse, RubberBandIsDrawnInTheOverlayAndGoneAfterEsc)
{
    Fixture f;
    f.Window(0, 1000, 250, 0);
    const qrv::Rect p = f.Plot();
    const qrv::Point a{p.left + 40, p.top + 40}, b{p.left + 200, p.top + 120};
    f.graph->OnMouseMove(a.x, a.y);
    f.graph->OnLButtonDown();
    f.graph->OnMouseMove(b.x, b.y);
    Canvas before;
    paint(*f.graph, *before.dc, f.doc.get(), {0, 0, 640, 480});
    // A deep copy taken before the overlay goes on, so it keeps the retained image alone for the
    // comparison below.
    const QImage plain = before.image.copy();
    f.graph->DrawOverlay(*before.dc);
    // Painting must be ended before the pixels are read.
    before.Finish();
    // The band's corners sit at the drag's ends; the retained image had none.
    const qrv::Colour corner = before.At(b.x, a.y);
    EXPECT_NE(QColor(plain.pixel(b.x, a.y)).rgb(), QColor(before.image.pixel(b.x, a.y)).rgb());
    EXPECT_NE(before.At((a.x + b.x) / 2, b.y), qrv::rgb(255, 255, 255));
    (void)corner;
    f.graph->OnLButtonUp(1);  // Esc
    EXPECT_TRUE(f.zooms.empty());
    EXPECT_FLOAT_EQ(f.graph->PlotArea().GetXEnd(), 1000.0f);
    Canvas after;
    paint(*f.graph, *after.dc, f.doc.get(), {0, 0, 640, 480});
    const QImage plainAfter = after.image.copy();
    f.graph->DrawOverlay(*after.dc);
    after.Finish();
    // After Esc the overlay adds nothing: the image is the same with and without it.
    EXPECT_EQ(plainAfter, after.image);
}

TEST(GraphMouse, DragPointIsHeldInsideThePlot)
{
    Fixture f;
    f.Window(0, 1000, 250, 0);
    const qrv::Rect p = f.Plot();
    // The limits are read before the drag, because the zoom it causes changes the scale. The drop
    // lies 80 pixels right of and 60 below the plot, yet the zoom has to end exactly on its edges.
    const float right = float(f.TimeAt(p.right)), bottom = float(f.ValueAt(p.bottom));
    f.Drag({p.left + 100, p.top + 100}, {p.right + 80, p.bottom + 60});
    ASSERT_EQ(f.zooms.size(), 1u);
    EXPECT_FLOAT_EQ(f.zooms[0].xEnd, right);
    EXPECT_FLOAT_EQ(f.zooms[0].bottom, bottom);
    // A press outside the plot starts nothing.
    f.graph->OnMouseMove(p.left - 5, p.top + 10);
    f.graph->OnLButtonDown();
    EXPECT_EQ(f.graph->GetDragMode(), 0);
}

TEST(GraphMouse, ClickDropsAMarkerAtThePointerAndRightClickDeletesIt)
{
    Fixture f;
    f.Window(0, 1000, 250, 0);
    const qrv::Rect p = f.Plot();
    const qrv::Point at{p.left + 123, p.top + 77};
    // Both ends are the same point, so this is a click and not a zoom.
    f.Drag(at, at);
    ASSERT_EQ(f.Profile().GetMarkers().size(), 1u);
    const qrv::CGraphMarker& m = f.Profile().GetMarkers()[0];
    // The time and value under the pointer, not those of the nearest sample.
    EXPECT_DOUBLE_EQ(m.m_X, f.TimeAt(at.x));
    EXPECT_DOUBLE_EQ(m.m_Y, f.ValueAt(at.y));
    // Samples lie on whole seconds here, so a fractional time proves that the marker was not
    // pulled to one.
    EXPECT_NE(m.m_X, std::round(m.m_X));
    EXPECT_EQ(m.m_Axis, 1);
    EXPECT_EQ(m.m_Transient, 0);
    // The label is stored with its $x and $y as they stand, not with the numbers filled in.
    EXPECT_EQ(m.m_Label, "$x\n$y");
    EXPECT_TRUE(f.doc->IsModified());
    // Unlike the rubber band, a marker belongs to the retained image, so one redraw of it is asked
    // for.
    EXPECT_EQ(f.host->Briefs("InvalidateContent"), std::vector<std::string>{"InvalidateContent 0"});
    EXPECT_TRUE(f.zooms.empty());

    // A right click 2/25 inch (6 pixels at 96 dpi) away still hits it.
    f.doc->SetModifiedFlag(false);
    f.graph->OnRButtonUp(at.x + 6, at.y - 6);
    EXPECT_TRUE(f.Profile().GetMarkers().empty());
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_TRUE(f.zooms.empty());
}

TEST(GraphMouse, RightClickOnEmptyPlotZoomsOut)
{
    struct Case {
        unsigned modifiers;
        float xEnd;  // full window: the whole run; process window: no oven, the minimum span
    };
    for (const Case& c : {Case{0, 999}, Case{IGraphHost::KeyShift, 2.5f}, Case{IGraphHost::KeyControl, 2.5f}}) {
        Fixture f;
        // This marker lies at 500 s, outside the window of 0 to 100. It must survive the right
        // click, which zooms out because it hits no marker.
        f.Profile().GetMarkers().emplace_back(0, 1, 500.0, 120.0);
        f.Window(0, 100, 250, 0);
        f.host->modifiers = c.modifiers;
        const qrv::Rect p = f.Plot();
        f.graph->OnRButtonUp(p.left + 10, p.top + 10);
        ASSERT_EQ(f.zooms.size(), 1u) << c.modifiers;
        EXPECT_NEAR(f.zooms[0].xEnd, c.xEnd, 1) << c.modifiers;
        EXPECT_EQ(f.Profile().GetMarkers().size(), 1u);
    }
}

TEST(GraphMouse, MarkersOfTheCureGraphAreNeitherHitNorDeleted)
{
    Fixture f;
    // Differs from the markers the other tests grab in its second argument, 2 in place of 1. The
    // right click lands exactly on its position and still passes it by.
    f.Profile().GetMarkers().emplace_back(0, 2, 500.0, 120.0);
    f.Window(0, 1000, 250, 0);
    f.graph->OnRButtonUp(f.Column(500), f.Row(120));
    EXPECT_EQ(f.Profile().GetMarkers().size(), 1u);
    EXPECT_EQ(f.zooms.size(), 1u);  // zoomed out instead
}

TEST(GraphMouse, MarkerAndLabelDrags)
{
    Fixture f;
    f.Profile().GetMarkers().emplace_back(0, 1, 500.0, 120.0);
    f.Window(0, 1000, 250, 0);
    // A reference into the profile's own list, so it follows the moves made by the graph. Adding a
    // marker while it is in use could leave it dangling.
    const qrv::CGraphMarker& m = f.Profile().GetMarkers()[0];
    const qrv::Point centre{f.Column(500), f.Row(120)};
    EXPECT_EQ((m.m_MarkerRect[0] + m.m_MarkerRect[2]) / 2, centre.x);
    ASSERT_GT(m.m_LabelRect[3], m.m_LabelRect[1]);

    // The symbol moves the marker to the time and value at the drop point.
    const qrv::Point to{centre.x + 50, centre.y + 30};
    f.graph->OnMouseMove(centre.x, centre.y);
    f.graph->OnLButtonDown();
    // The drag modes seen in these tests are 0 for none, 2 for a marker's symbol, 3 for its label
    // and 4 for the time cursor.
    EXPECT_EQ(f.graph->GetDragMode(), 2);
    EXPECT_EQ(f.host->cursor, CURSOR_MOVE_MARKER);
    f.graph->OnMouseMove(to.x, to.y);
    f.graph->OnLButtonUp(0);
    EXPECT_DOUBLE_EQ(m.m_X, f.TimeAt(to.x));
    EXPECT_DOUBLE_EQ(m.m_Y, f.ValueAt(to.y));
    EXPECT_TRUE(f.zooms.empty());

    // The label: its offset from the symbol in 1/25 inch; its top lands at
    // the drop point.
    f.Paint();
    const qrv::Point label{(m.m_LabelRect[0] + m.m_LabelRect[2]) / 2, (m.m_LabelRect[1] + m.m_LabelRect[3]) / 2};
    const int symbolLeft = m.m_MarkerRect[0], symbolTop = m.m_MarkerRect[1];
    const int labelHeight = m.m_LabelRect[3] - m.m_LabelRect[1];
    const qrv::Point drop{label.x + 40, label.y - 31};
    f.graph->OnMouseMove(label.x, label.y);
    f.graph->OnLButtonDown();
    EXPECT_EQ(f.graph->GetDragMode(), 3);
    f.graph->OnMouseMove(drop.x, drop.y);
    f.graph->OnLButtonUp(0);
    EXPECT_EQ(m.m_LabelMoved, 1);
    // At 96 dpi a 25th of an inch is 3.84 pixels, cut to 3 whole ones, and the division drops the
    // rest too: 50 pixels become 16 units.
    EXPECT_EQ(m.m_LabelOffsetX, (drop.x - symbolLeft) / 3);
    // The vertical offset is counted from the symbol's top to the label's bottom edge, hence the
    // label height added to the drop point.
    EXPECT_EQ(m.m_LabelOffsetY, (drop.y + labelHeight - symbolTop) / 3);
    f.Paint();
    // The offset is kept in steps of 3 pixels, so the label can land that far from the drop.
    EXPECT_NEAR(m.m_LabelRect[1], drop.y, 3);

    // Esc leaves the marker where it was.
    const double x = m.m_X;
    f.Drag({f.Column(x), f.Row(m.m_Y)}, {f.Column(x) + 80, f.Row(m.m_Y)}, 1);
    EXPECT_DOUBLE_EQ(m.m_X, x);
}

TEST(GraphMouse, TimeCursorDragSendsTheSampleUnderTheMouse)
{
    Fixture f;
    f.Window(0, 1000, 250, 0);
    f.graph->OnUpdate(nullptr, {HINT_TIME_CURSOR, int64_t(400)});
    // A marker right on the cursor: the cursor wins.
    f.Profile().GetMarkers().emplace_back(0, 1, 400.0, 100.0);
    f.Paint();
    const int x = f.graph->GetCursorX();
    EXPECT_EQ(x, f.Column(400));
    // Pressed 10 pixels beside the cursor line, which is still near enough to take hold of it.
    f.graph->OnMouseMove(x + 10, f.Row(100));
    f.graph->OnLButtonDown();
    EXPECT_EQ(f.graph->GetDragMode(), 4);
    f.cursorHints.clear();
    // One sample a second means the time under the mouse, rounded, is the sample number. It comes
    // from the pixel column, which need not fall exactly on 700.
    const int sample = int(std::lround(f.TimeAt(f.Column(700))));
    ASSERT_NEAR(sample, 700, 1);
    f.graph->OnMouseMove(f.Column(700), f.Row(100));
    // The move itself sends both hints, the sample first and the cursor second, without waiting
    // for the release.
    ASSERT_EQ(f.cursorHints.size(), 2u);
    EXPECT_EQ(f.cursorHints[0], (std::pair<int, int>{HINT_TIME_CURSOR_SAMPLE, sample}));
    EXPECT_EQ(f.cursorHints[1], (std::pair<int, int>{HINT_TIME_CURSOR, sample}));
    f.graph->OnLButtonUp(0);
    EXPECT_TRUE(f.zooms.empty());
    EXPECT_EQ(f.Profile().GetMarkers()[0].m_X, 400.0);
    EXPECT_EQ(f.graph->GetCursorSample(), sample);
}

TEST(GraphMouse, WheelMovesTheTimeCursor)
{
    struct Case {
        float x0, x1;
        int cursor;
        int delta;
        int expected;  // -1: nothing sent
    };
    // 0-1000 s over the plot: a pixel is more than a sample; 0-20 s: two
    // pixels are less than a sample, yet a notch still moves two samples.
    for (const Case& c : {Case{0, 1000, 400, 120, -2}, Case{0, 1000, 400, -120, -3}, Case{0, 20, 10, 120, 8},
                          Case{0, 20, 10, -240, 14}, Case{0, 20, 1, 120, -1}}) {
        Fixture f;
        f.Window(c.x0, c.x1, 250, 0);
        f.graph->OnUpdate(nullptr, {HINT_TIME_CURSOR, int64_t(c.cursor)});
        f.Paint();
        f.cursorHints.clear();
        EXPECT_EQ(f.graph->OnMouseWheel(0, c.delta, 0, 0), 1);
        int expected = c.expected;
        // The codes -2 and -3 stand for a wide window, where steps are pixels and the sample
        // depends on the plot's width, so it is worked out here: 120 / 60 = 2 pixels to the left
        // of the cursor.
        if (expected == -2 || expected == -3) {
            const int n = c.delta / 60;
            expected = int(std::lround(f.TimeAt(f.graph->GetCursorX() - n)));
            ASSERT_NE(expected, c.cursor);
        }
        if (expected < 0) {
            EXPECT_TRUE(f.cursorHints.empty()) << c.cursor;
            continue;
        }
        ASSERT_EQ(f.cursorHints.size(), 2u) << c.x1 << " " << c.delta;
        EXPECT_EQ(f.cursorHints[0].first, HINT_TIME_CURSOR_SAMPLE);
        EXPECT_EQ(f.cursorHints[1].second, expected) << c.x1 << " " << c.delta;
        if (c.delta > 0) {
            EXPECT_LT(expected, c.cursor);  // away from the user: earlier
        }
    }
    // Without a time cursor the wheel does nothing.
    Fixture f;
    f.graph->OnMouseWheel(0, 120, 0, 0);
    EXPECT_TRUE(f.cursorHints.empty());
}

TEST(GraphMouse, CursorReadoutInCelsiusAndFahrenheit)
{
    Fixture f;
    f.Window(0, 1000, 100, 0);
    const qrv::Point pt{f.Column(600), f.Row(50)};
    // The low window top of 100 makes a pixel row a small step in degrees, so some row comes
    // within 0.04 of 50 and reads as 50.0.
    ASSERT_NEAR(f.ValueAt(pt.y), 50.0, 0.04);
    std::string x, y, second;
    f.graph->GetCursorReadout(pt, x, y, second);
    EXPECT_EQ(y, "50.0");
    std::string expectedX;
    // The time goes in as hundredths of a second with the rest cut off, so 600.379 s would be
    // passed as 60037.
    f.graph->FormatTime(int32_t(std::trunc(f.TimeAt(pt.x) * 100)), 0, expectedX);
    EXPECT_EQ(x, expectedX);
    // Guards the comparison above, which two empty strings would also satisfy.
    EXPECT_FALSE(x.empty());
    EXPECT_TRUE(second.empty());  // no second axis
    f.graph->OnUpdate(nullptr, {HINT_TEMPERATURE_UNIT, int64_t(1)});
    f.graph->GetCursorReadout(pt, x, y, second);
    // 50 * 9 / 5 + 32 = 122: the pointer has not moved, only the unit has.
    EXPECT_EQ(y, "122.0");
    // Outside the plot the texts stay as they were.
    std::string ox = "keep", oy = "keep", os;
    f.graph->GetCursorReadout({2, 2}, ox, oy, os);
    EXPECT_EQ(ox, "keep");
    EXPECT_EQ(oy, "keep");
}

TEST(GraphMouse, CursorShapes)
{
    Fixture f;
    f.Profile().GetMarkers().emplace_back(0, 1, 500.0, 120.0);
    f.graph->OnUpdate(nullptr, {HINT_TIME_CURSOR, int64_t(200)});
    // Comes after the marker and the time cursor are set, so that its paint gives both a place on
    // the screen to be hit.
    f.Window(0, 1000, 250, 0);
    const qrv::CGraphMarker& m = f.Profile().GetMarkers()[0];
    struct Case {
        qrv::Point at;
        int cursor;  // 0: none set
    };
    const qrv::Rect p = f.Plot();
    for (const Case& c : {Case{{p.left + 30, p.top + 30}, CURSOR_PLOT},
                          Case{{f.Column(200) + 3, p.top + 30}, CURSOR_TIME_CURSOR},
                          Case{{f.Column(500), f.Row(120)}, CURSOR_OVER_MARKER},
                          Case{{(m.m_LabelRect[0] + m.m_LabelRect[2]) / 2, m.m_LabelRect[1] + 1}, CURSOR_OVER_LABEL},
                          Case{{p.left - 20, p.top + 30}, 0}}) {
        // Reset to 0 so that the last case, left of the plot, shows that the graph set no cursor
        // and returned 0.
        f.host->cursor = 0;
        f.graph->OnMouseMove(c.at.x, c.at.y);
        EXPECT_EQ(f.graph->OnSetCursor(1, 0), c.cursor != 0 ? 1 : 0) << c.cursor;
        EXPECT_EQ(f.host->cursor, c.cursor);
    }
    // While the time cursor is dragged its cursor stays, wherever the mouse is.
    f.graph->OnMouseMove(f.Column(200), p.top + 30);
    f.graph->OnLButtonDown();
    // Passes over the marker at 500 s, which would show its own cursor if no drag were going on.
    f.graph->OnMouseMove(f.Column(500), f.Row(120));
    f.graph->OnSetCursor(1, 0);
    EXPECT_EQ(f.host->cursor, CURSOR_TIME_CURSOR);
    f.graph->OnLButtonUp(0);
}

TEST(GraphMouse, EventNamesUnderTheMouseGoToPaneOne)
{
    Fixture f;
    auto& events = f.Profile().GetEvents();
    events.resize(3);
    // Door starts and ends at 100, yet is found under the mouse at 100.5. Fan starts earlier but
    // is named second, so the names follow the order of the list and not the start times.
    events[0].m_Start = 100, events[0].m_End = 100, events[0].m_Text = "Door";
    events[1].m_Start = 90, events[1].m_End = 150, events[1].m_Text = "Fan";
    events[2].m_Start = 600, events[2].m_End = 610, events[2].m_Text = "Alarm";
    f.Window(0, 1000, 250, 0);
    f.graph->OnMouseMove(f.Column(100.5), f.Row(100));
    EXPECT_EQ(f.host->paneTexts[1], "Door|Fan");
    f.graph->OnMouseMove(f.Column(400), f.Row(100));
    // Leaving the events empties the pane; the old names must not stay behind.
    EXPECT_EQ(f.host->paneTexts[1], "");
}

TEST(GraphKeys, ArrowsMoveOrStretchTheWindow)
{
    struct Case {
        unsigned key;
        unsigned modifiers;
        float x0, x1, top, bottom;
    };
    // From a window of 100 to 500 by 100 to 200, a plain arrow shifts both edges, by 5 s or 1
    // degree. Shift takes a bigger step, 60 s or 5 degrees, and Control moves just the edge on the
    // arrow's side, which stretches the window. End sends a zoom too, but with the window
    // unchanged.
    for (const Case& c : {Case{VKEY_LEFT, 0, 95, 495, 200, 100}, Case{VKEY_NUMPAD6, 0, 105, 505, 200, 100},
                          Case{VKEY_LEFT, IGraphHost::KeyControl, 95, 500, 200, 100},
                          Case{VKEY_RIGHT, IGraphHost::KeyShift, 160, 560, 200, 100},
                          Case{VKEY_UP, 0, 100, 500, 201, 101}, Case{VKEY_DOWN, IGraphHost::KeyShift, 100, 500, 195, 95},
                          Case{VKEY_NUMPAD8, IGraphHost::KeyControl, 100, 500, 201, 100},
                          Case{VKEY_END, 0, 100, 500, 200, 100}}) {
        Fixture f;
        f.Window(100, 500, 200, 100);
        f.host->modifiers = c.modifiers;
        f.graph->OnKeyDown(c.key, 1, 0);
        ASSERT_EQ(f.zooms.size(), 1u) << c.key;
        EXPECT_NEAR(f.zooms[0].xStart, c.x0, 0.5) << c.key << " " << c.modifiers;
        EXPECT_NEAR(f.zooms[0].xEnd, c.x1, 0.5) << c.key << " " << c.modifiers;
        EXPECT_NEAR(f.zooms[0].top, c.top, 0.3) << c.key << " " << c.modifiers;
        EXPECT_NEAR(f.zooms[0].bottom, c.bottom, 0.3) << c.key << " " << c.modifiers;
    }
    // Home and 7 go to the full window; other keys do nothing.
    for (unsigned key : {VKEY_HOME, VKEY_NUMPAD7, VKEY_7}) {
        Fixture f;
        f.Window(100, 500, 200, 100);
        f.graph->OnKeyDown(key, 1, 0);
        ASSERT_EQ(f.zooms.size(), 1u);
        EXPECT_NEAR(f.zooms[0].xEnd, 999, 1);
    }
    Fixture f;
    f.Window(100, 500, 200, 100);
    // Not the same as End above: a key without a meaning sends no zoom at all.
    f.graph->OnKeyDown('Q', 1, 0);
    EXPECT_TRUE(f.zooms.empty());
}

TEST(GraphKeys, AutoPanMovesTheWindow)
{
    Fixture f;
    f.Window(100, 500, 200, 100);
    // Both edges move by the same amount, so the window keeps its size. A positive first number
    // goes to later times, a positive second one to lower values.
    f.graph->AutoPan(30, 10);
    ASSERT_EQ(f.zooms.size(), 1u);
    EXPECT_NEAR(f.zooms[0].xStart, 130, 0.5);
    EXPECT_NEAR(f.zooms[0].xEnd, 530, 0.5);
    EXPECT_NEAR(f.zooms[0].top, 190, 0.3);
    EXPECT_NEAR(f.zooms[0].bottom, 90, 0.3);
}

TEST(GraphKeys, HeldRightButtonOpensTheZoneMenuWithTheZoneNames)
{
    TempDir dir;
    libraryfiles::writeOvenAndSetup(dir.path(), {2000, 2000}, 36000);
    CSrcDoc doc;
    ASSERT_TRUE(doc.CreateSubDocument(kDocOven));
    ASSERT_TRUE(doc.GetOvenDocument()->Open((dir.path() / "oven.ovn").string(), kDocOven));
    HeadlessGraphHost host(&doc);
    // The menu is placed in screen coordinates: the press at 40,60 plus this offset gives the
    // 1040,560 expected below.
    host.screenOffset = {1000, 500};
    C2DGraph g(&host, false);
    host.Clear();
    g.OnRButtonHeld(40, 60);
    const auto menus = host.Briefs("TrackPopupMenu");
    ASSERT_EQ(menus.size(), 1u);
    std::string zone1, zone2;
    // The names are read from the oven itself, so the test holds whatever labels the written file
    // carries.
    doc.GetOvenDocument()->GetZoneLabel(1, zone1, 2);
    doc.GetOvenDocument()->GetZoneLabel(2, zone2, 2);
    const std::string& m = menus[0];
    EXPECT_EQ(m.rfind("TrackPopupMenu 195 2 at 1040,560", 0), 0u) << m;
    // The zone commands have consecutive ids starting at zone 1, and each entry is expected to
    // pair the id with the oven's own name for that zone.
    EXPECT_NE(m.find(std::to_string(ID_GRAPH_ZOOM_ZONE1) + "+-" + zone1), std::string::npos) << m;
    EXPECT_NE(m.find(std::to_string(ID_GRAPH_ZOOM_ZONE1 + 1) + "+-" + zone2), std::string::npos) << m;
    // The menu has room for ten zones and this oven has two, so the entries for zones 3 to 10 must
    // have been taken out.
    for (int id = ID_GRAPH_ZOOM_ZONE1 + 2; id <= ID_GRAPH_ZOOM_ZONE10; ++id)
        EXPECT_NE(m.find(" -" + std::to_string(id)), std::string::npos) << id;
}

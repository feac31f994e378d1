// The probe image: scales and layout by the formulas, marker numbering,
// markers dragged with the mouse store whole millimetres, the printed page
// holds the picture and the probe table, the copy carries the table as text,
// and the standard report draws the layout's picture.
#include "tests/views/print/printtest.h"
#include "tests/support/scopedlanguage.h"
#include "tests/views/templates/templatetest.h"

#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/uiservices.h"
#include "library/probesetup.h"
#include "platform/gdi/targets.h"
#include "settings/settings.h"
#include "views/probeimage/probeimage.h"
#include "views/templates/templatedlg.h"
#include "views/templates/templateview.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>

#include <fstream>

using namespace templatetest;

namespace {

// Pictures of the mode, for a person to look at: QRV_GRAB_OUT names the folder.
void grab(QWidget& w, const char* name)
{
    // Without the variable nothing is written. The result of the save is not checked, so a picture
    // that cannot be stored fails no test.
    if (const char* out = std::getenv("QRV_GRAB_OUT"))
        w.grab().save(QString::fromLocal8Bit(out) + "/" + name);
}

// A picture of the product: a grey panel with a dark border.
std::string writePicture(const std::filesystem::path& folder, const char* name)
{
    // Twice as wide as high, like the 1000 x 500 mm layout it is used with.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 210, 220));
    for (int x = 0; x < 400; ++x)
        for (int y : {0, 1, 198, 199})
            image.setPixel(x, y, qRgb(40, 40, 40));
    const std::string path = (folder / name).string();
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a string.
    EXPECT_TRUE(image.save(QString::fromStdString(path)));
    return path;
}

// A layout of 1000 x 500 mm with four probes, the picture `picture`.
void presetLayout(CProbeDocument& layout, const std::string& picture)
{
    // Values 1 and 2 are the width and height that positions are scaled against; the tests below
    // count on a ratio of 2 to 1.
    layout.SetLayoutValue(1, 1000);
    layout.SetLayoutValue(2, 500);
    layout.SetLayoutValue(5, 0);  // mm
    layout.SetLayoutValue(6, 4);
    layout.SetImageDisplayed(true);
    layout.SetImageName(picture);
    // In millimetres. The drag tests start from these numbers: probe 1 at the middle (500, 250)
    // and probe 0 at (100, 100), so changing them means changing those tests.
    const int xy[4][2] = {{100, 100}, {500, 250}, {900, 400}, {300, 400}};
    const char* names[4] = {"Door", "Centre", "Corner", "Back"};
    for (int p = 0; p < 4; ++p) {
        layout.SetProbePosition(p, xy[p][0], xy[p][1]);
        layout.SetProbeName(p, names[p]);
        layout.SetProbeEnabled(p, true);
    }
    layout.SetLayoutValue(9, 1);   // vertical gridlines
    layout.SetLayoutValue(10, 1);  // horizontal gridlines
}

// Adds to the library folders a layout document with a picture and four enabled probes, built in
// memory for each test. The feature query is a program-wide hook, so it is set in SetUp and taken
// away in TearDown.
class ProbeImage : public Libraries {
protected:
    void SetUp() override
    {
        Libraries::SetUp();
        // Reports all features but number 12, which couples probes 0 and 1 as twin channels; with
        // it on, dragging one would move the other.
        qrv::SetFeatureQuery([](int n) { return n != 12; });
        qrv::WriteSettingString("Probe", "print_disabled_probes", "");
        picture = writePicture(root, "panel.png");
        ASSERT_TRUE(doc.NewDocumentOfType((root / "probes" / "Oven panel.ply").string(), kDocProbe));
        presetLayout(*doc.GetProbeDocument(), picture);
    }
    void TearDown() override
    {
        qrv::SetFeatureQuery(nullptr);
        Libraries::TearDown();
    }
    CProbeDocument& layout() { return *doc.GetProbeDocument(); }
    std::string picture;
    CSrcDoc doc;
};

// A second view on the same document that records the hints it receives, so a test can see what a
// change tells the other views.
class HintCatcher : public CView {
public:
    using CView::CView;
    HintEffect OnUpdate(ISrcDocView*, const UpdateHint& hint) override
    {
        // The id is kept with the hint's number, which for a moved marker is the probe index.
        hints.push_back({hint.id, int(hint.Number(-1))});
        return HintEffect::ReadOnly;
    }
    std::vector<std::pair<int, int>> hints;
};

TEST(ProbeScales, StepsAndDecimalsFollowTheExtent)
{
    struct Step {
        int extent, labels, step;
    };
    // The extent is divided by the number of labels and raised to a round step: 1200 / 5 = 240
    // gives 250, and 500 / 3 = 166.7 gives 200. No labels gives step 0 rather than a division by
    // zero.
    for (const Step& s : {Step{1200, 5, 250}, Step{1000, 4, 250}, Step{100, 10, 10}, Step{500, 3, 200},
                          Step{40, 4, 10}, Step{1000, 0, 0}, Step{3000, 7, 500}}) {
        EXPECT_EQ(ScaleStep(s.extent, s.labels), s.step) << s.extent << " / " << s.labels;
    }
    struct Decimals {
        int extent, unit, decimals;
    };
    // The extents lie on both sides of the limits: in unit 1 a decimal is shown at 140 but not at
    // 150, and in unit 4 at 4499 but not at 4500. Units 0 and 3 show none even for an extent of
    // 10.
    for (const Decimals& d : {Decimals{140, 1, 1}, Decimals{150, 1, 0}, Decimals{999, 2, 2}, Decimals{1000, 2, 1},
                              Decimals{15000, 2, 0}, Decimals{4499, 4, 1}, Decimals{4500, 4, 0},
                              Decimals{10, 0, 0}, Decimals{10, 3, 0}}) {
        EXPECT_EQ(GetScaleDecimals(d.extent, d.unit), d.decimals) << d.extent << " unit " << d.unit;
    }
}

TEST_F(ProbeImage, TheAreaKeepsItsAspectAtTheTopLeftAndAZeroExtentTakesNoPositions)
{
    CProbeImageDrawing d;
    d.Load(&layout(), nullptr);
    ASSERT_TRUE(d.ComputeScreenLayout(qrv::Rect{0, 0, 600, 600}, 16));
    const qrv::Rect& pic = d.Picture();
    // m = 30 (5 % of 600), s = 40: left and top move in by 40, the right by 30.
    EXPECT_EQ(pic.left, 40);
    EXPECT_EQ(pic.top, 40);
    // 600 - 40 - 30 = 530 wide, and half of that high because the layout is 1000 x 500.
    EXPECT_EQ(pic.width(), 530);
    EXPECT_EQ(pic.height(), 265);
    int x = 0, y = 0;
    // x = 40 + 530 * 500 / 1000 = 305 and y = 40 + 265 * 200 / 500 = 146. The way back must give
    // the same lengths.
    EXPECT_EQ(d.LengthToPoint(500, 200), QPoint(305, 146));
    ASSERT_TRUE(d.PointToLength(QPoint(305, 146), x, y));
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 200);

    // With no height there is no aspect to keep: the layout call reports false, yet the picture
    // still gets a rectangle that fills the height available.
    layout().SetLayoutValue(2, 0);
    d.Load(&layout(), nullptr);
    EXPECT_FALSE(d.ComputeScreenLayout(qrv::Rect{0, 0, 600, 600}, 16));
    EXPECT_EQ(d.Picture().width(), 530);
    EXPECT_EQ(d.Picture().height(), 575 - 40);  // the bottom moves in by m - 5
    // A zero extent gives no scale to turn pixels into lengths, so the call refuses.
    EXPECT_FALSE(d.PointToLength(QPoint(100, 100), x, y));
}

TEST_F(ProbeImage, OnlyOrdinaryProbesAreNumbered)
{
    // Replaces the fixture's four ordinary probes with a layout whose first two are special ones.
    PresetDewPointLayout(layout());
    CProbeImageDrawing d;
    d.Load(&layout(), nullptr);
    ASSERT_EQ(d.Markers().size(), 4u);
    EXPECT_EQ(d.Markers()[0].icon, 2);  // air temperature
    EXPECT_EQ(d.Markers()[1].icon, 1);  // humidity
    // The two icons use up no numbers, so the third marker is number 1 and not 3.
    EXPECT_EQ(d.Markers()[2].number, 1);
    EXPECT_EQ(d.Markers()[3].number, 2);
}

TEST_F(ProbeImage, ADraggedMarkerStoresWholeMillimetresAndTellsTheOtherViews)
{
    CViewProbeImage view(ViewContext{&doc});
    // Has to exist before the drag to receive its hints; it is never shown.
    HintCatcher other(ViewContext{&doc});
    view.resize(640, 420);
    view.show();
    // Hint 2 makes the view load the layout, which the marker positions below depend on.
    view.OnUpdate(nullptr, 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    // Cleared after the view is up, so that the modified flag checked later comes from the drag.
    doc.SetModifiedFlag(false);
    grab(view, "probeimage.png");

    CProbeImageDrawing& d = view.Drawing();
    // Probe 1's stored position in canvas pixels, where the mouse has to go down to catch its
    // marker.
    const QPoint from = d.LengthToPoint(500, 250);
    const QPoint to = from + QPoint(37, 23);
    QWidget* canvas = view.Canvas();
    QTest::mouseMove(canvas, from);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    // A stop on the way: the stored position must match the release point, not this one.
    QTest::mouseMove(canvas, from + QPoint(10, 5));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);

    int32_t x = 0, y = 0;
    layout().GetProbePosition(1, &x, &y);
    int ex = 0, ey = 0;
    // The expected value comes from the drawing's own conversion of the release point, so it holds
    // for whatever size the canvas has.
    ASSERT_TRUE(d.PointToLength(to, ex, ey));
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    EXPECT_NE(x, 500);
    // Whole millimetres: the nearest to the pointer, within one pixel's length.
    const double mmPerPixel = 1000.0 / d.Picture().width();
    // With a picture 500 pixels wide, for example, a pixel is 2 mm and 37 pixels are 74 mm, so x
    // must lie within 2 mm of 574. The same factor serves y because the picture keeps the layout's
    // aspect.
    EXPECT_NEAR(x, 500 + 37 * mmPerPixel, mmPerPixel);
    EXPECT_NEAR(y, 250 + 23 * mmPerPixel, mmPerPixel);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_FALSE(other.hints.empty());
    // Hint 215 for probe 1 must be the last one sent; 207 for the same probe has to come somewhere
    // before it.
    EXPECT_EQ(other.hints.back(), std::make_pair(215, 1));
    EXPECT_NE(std::find(other.hints.begin(), other.hints.end(), std::make_pair(207, 1)), other.hints.end());
    // Probe 0 stayed.
    layout().GetProbePosition(0, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_FALSE(view.PaneText(2).isEmpty());
    // This pane names the unit, here the layout's own millimetres.
    EXPECT_EQ(view.PaneText(4), "mm");
    grab(view, "probeimage-dragged.png");
}

TEST_F(ProbeImage, WithTwinChannelsDraggingProbeZeroMovesProbeOne)
{
    // Turns the fixture's query round: just feature 12 is on. TearDown removes this one as well.
    qrv::SetFeatureQuery([](int n) { return n == 12; });
    CViewProbeImage view(ViewContext{&doc});
    view.resize(640, 420);
    view.show();
    view.OnUpdate(nullptr, 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Puts probe 1 well away from probe 0, so that equal positions at the end cannot be left over
    // from the start.
    layout().SetProbePosition(1, 700, 300);
    // The layout was changed behind the view's back, so it is told to load again before the marker
    // is looked up.
    view.OnUpdate(nullptr, 2);
    const QPoint from = view.Drawing().LengthToPoint(100, 100);
    const QPoint to = from + QPoint(50, 40);
    QTest::mousePress(view.Canvas(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view.Canvas(), to);
    QTest::mouseRelease(view.Canvas(), Qt::LeftButton, {}, to);
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    layout().GetProbePosition(0, &x0, &y0);
    layout().GetProbePosition(1, &x1, &y1);
    // Without this check the two comparisons below would say little about the drag itself.
    EXPECT_NE(x0, 100);
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
}

TEST_F(ProbeImage, ViewingALayoutMarksNothingModified)
{
    const std::string path = (root / "probes" / "Oven panel.ply").string();
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveToFile(path));
    CSrcDoc again;
    ASSERT_TRUE(again.OpenDocumentOfType(path, kDocProbe));
    // From here on, a set flag can only come from the views.
    again.SetModifiedFlag(false);
    CViewProbeImage view(ViewContext{&again});
    // The editor is watched along with the picture, since filling its controls could write values
    // back to the document.
    CViewProbeSetup editor(ViewContext{&again});
    view.resize(500, 400);
    view.show();
    editor.show();
    again.UpdateAllViews(nullptr, 2);
    QApplication::processEvents();
    // Pages are brought up one at a time and checked at once, so a failure names the page that
    // caused it.
    for (int i = 0; i < editor.GetSheet()->GetPageCount(); ++i) {
        editor.GetSheet()->SetActivePage(i);
        QApplication::processEvents();
        EXPECT_FALSE(again.IsModified()) << "page " << i;
    }
    again.UpdateAllViews(nullptr, 208);
    QApplication::processEvents();
    EXPECT_FALSE(again.IsModified());
}

// A layout just opened shows the program's distance unit; a later reload
// shows the layout's own.
TEST_F(ProbeImage, AnOpenedLayoutShowsTheProgramsDistanceUnit)
{
    // Stands in for the program's services and lives on the stack, so the pointer to it must be
    // cleared before the test ends.
    struct Services : qrv::UiServices {
        int DefaultDistanceUnit() override { return 4; }  // feet
    } services;
    qrv::SetUiServices(&services);
    CViewProbeImage view(ViewContext{&doc});
    // Hint 1 announces a layout just opened and takes the program's unit; hint 2 below is the
    // reload that goes back to layout value 5.
    doc.UpdateAllViews(nullptr, 1);
    EXPECT_EQ(view.Drawing().Unit(), 4);
    doc.UpdateAllViews(nullptr, 2);
    EXPECT_EQ(view.Drawing().Unit(), 0);  // the layout's millimetres
    qrv::SetUiServices(nullptr);
}

TEST_F(ProbeImage, ThePrintedPageHoldsThePictureAndTheProbeTable)
{
    // Probe 3, "Back", is the one name whose presence depends on the option; the other three must
    // be printed in both passes.
    layout().SetProbeEnabled(3, false);
    TempDir out;
    const std::string pdf = (out.path() / "layout.pdf").string();
    for (bool disabledToo : {true, false}) {
        ProbePrintOptions options;
        options.disabledProbes = disabledToo;
        auto job = MakeProbeImagePrinter(&doc, options);
        auto printer = printtest::pdfPrinter(pdf);
        std::string error;
        ASSERT_TRUE(qrv::print::PrintToPrinter(*job, *printer, error)) << error;
        // The printer is destroyed first so that the PDF is finished before it is read.
        printer.reset();
        if (const char* keep = std::getenv("QRV_GRAB_OUT"))
            std::filesystem::copy_file(pdf, std::string(keep) + (disabledToo ? "/layout.pdf" : "/layout-enabled.pdf"),
                                       std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(printtest::pdfPages(pdf), 1);
        const std::string text = printtest::pdfText(pdf);
        for (const char* word : {"Probe #", "X Pos", "Y Pos", "Lag", "Air Probe", "Door", "Centre", "Corner",
                                 "Image Name: ", "panel.png", "Page 1"})
            EXPECT_NE(text.find(word), std::string::npos) << word;
        // Compares two truths: the name must be there when disabled probes are wanted and missing
        // when they are not.
        EXPECT_EQ(text.find("Back") != std::string::npos, disabledToo);
        const std::string images = printtest::run("pdfimages -list '" + pdf + "' 2>/dev/null");
        // Two header lines, then one line per image.
        int lines = 0;
        for (char c : images)
            lines += c == '\n';
        // If the tool prints nothing, the count is 0 - 2 = -2 and the check fails instead of
        // passing unnoticed.
        EXPECT_GE(lines - 2, 1) << images;

        // The copy's text follows the same rule.
        CProbeImageDrawing d;
        // Set before the load and the text, so that the copy is made under the same options as the
        // page.
        d.PrintOptions() = options;
        d.Load(&layout(), nullptr);
        const std::string copied = d.BuildProbeText(layout());
        EXPECT_EQ(copied.find("Back") != std::string::npos, disabledToo);
        EXPECT_EQ(copied.rfind("Probe #\tX Pos\tY Pos\tLag\tAir Probe\tName\r\n", 0), 0u);
        // The fields are number, x, y, lag, air probe and name. The air probe field is empty,
        // which gives two tabs in a row, and a tab also ends the line.
        EXPECT_NE(copied.find("\r\n1\t100\t100\t0\t\tDoor\t\r\n"), std::string::npos) << copied;
    }
}

TEST_F(ProbeImage, CopyPutsPicturesAndTheTableOnTheClipboard)
{
    CViewProbeImage view(ViewContext{&doc});
    view.resize(500, 360);
    view.show();
    view.OnUpdate(nullptr, 2);
    // Runs the copy as a command, the way a menu would, instead of calling a method of the view.
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    ASSERT_TRUE(view.OnCmdMsg(CViewProbeImage::ID_EDIT_COPY, msg));
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // One copy offers three forms side by side: a bitmap, an SVG drawing and the table as tabbed
    // text.
    EXPECT_TRUE(mime->hasImage());
    EXPECT_TRUE(mime->data("image/svg+xml").contains("<svg"));
    EXPECT_TRUE(mime->text().startsWith("Probe #\t"));
    EXPECT_TRUE(mime->text().contains("Centre"));
}

TEST_F(ProbeImage, TheStandardReportDrawsTheProfilesLayoutPicture)
{
    auto profileDoc = printtest::profile(4, 60);
    // The layout held inside the profile, not the fixture's layout document, is the one the report
    // has to draw.
    CProbeDocument* own = profileDoc->GetProfileDocument()->GetProbeDocument();
    ASSERT_TRUE(own);
    presetLayout(*own, picture);
    // Records the drawing calls of a new A4 report and counts the images on its first page; a
    // report without pages counts as 0.
    auto countImages = [&] {
        qrv::print::CReportPrinter report(profileDoc.get(), nullptr, 0);
        report.SetReportKind(3);
        const auto pages = qrv::print::RecordCalls(report, printtest::deviceOf({210, 297}));
        int images = 0;
        if (!pages.empty())
            for (const qrv::gdi::RecordedCall& c : pages[0])
                images += c.op == "Image";
        return images;
    };
    // The first count is taken without the hook, as a baseline for images the report may draw on
    // its own.
    qrv::print::Shell().drawProbeImage = nullptr;
    const int without = countImages();
    // presetLayout has changed the profile, so the flag is cleared to make the last check tell
    // about printing alone.
    profileDoc->SetModifiedFlag(false);
    qrv::print::Shell().drawProbeImage = [&](qrv::gdi::DC& dc, const qrv::Rect& r) {
        DrawProbeImage(profileDoc.get(), dc, r);
    };
    const int with = countImages();
    // The hook refers to profileDoc, a local variable, and must not outlive this test.
    qrv::print::Shell().drawProbeImage = nullptr;
    EXPECT_GT(with, without);
    EXPECT_FALSE(profileDoc->IsModified());  // printing reads, it changes nothing
}

TEST_F(ProbeImage, TheTemplatesModeGrabbed)
{
    CSrcDoc tdoc;
    ASSERT_TRUE(tdoc.NewDocumentOfType((root / "templates" / "Look.tem").string(), kDocTemplate));
    CTemplateResultsPage* results = nullptr;
    CTemplateScrollView view(ViewContext{&tdoc});
    view.resize(900, 560);
    view.show();
    view.OnUpdate(nullptr, 2);
    // The Results page is made the active one before columns are added, because its drop-down list
    // is worked with real key events.
    view.GetSheet()->SetActivePage(2);
    results = dynamic_cast<CTemplateResultsPage*>(view.GetSheet()->GetPage(2));
    ASSERT_TRUE(results);
    for (int kind : {0, 2, 10})
        AddColumnOfKind(*results, kind);
    results->ColumnList()->setCurrentRow(1);
    // Lets pending layout and paint events run, so the picture shows the finished page.
    QApplication::processEvents();
    grab(view, "templates-results.png");
    view.GetSheet()->SetActivePage(0);
    QApplication::processEvents();
    grab(view, "templates-links.png");
    view.GetSheet()->SetActivePage(1);
    QApplication::processEvents();
    grab(view, "templates-overlay.png");
    EXPECT_EQ(view.GetSheet()->GetPageCount(), 4);

    CDlgProfileTemplate dialog;
    dialog.Init("/home/user/Templates/Powder line.tem", 256);
    dialog.show();
    QApplication::processEvents();
    grab(dialog, "template-dialog.png");
}

TEST_F(ProbeImage, InGermanTheTextsComeFromTheLanguageTable)
{
    // The language lasts as long as this object, so the dialog and views made below get their
    // texts in German.
    ScopedLanguage german(0x0407);
    if (!german.loaded())
        GTEST_SKIP() << "no German language library in this build";
    CDlgProfileTemplate dialog;
    dialog.Init("/home/user/Templates/Powder line.tem", -1);
    EXPECT_EQ(dialog.windowTitle(), "Vorlage");
    // The ampersand is part of the text: Qt takes the letter after it as the button's shortcut.
    EXPECT_EQ(dialog.CopyAllButton()->text(), "&Alle Angaben kopieren");
    dialog.show();
    QApplication::processEvents();
    grab(dialog, "template-dialog-de.png");

    CProbeImageDrawing d;
    d.Load(&layout(), nullptr);
    // The two escaped bytes are a u with diaeresis in UTF-8. Checking the start of the text is
    // enough to show that the titles are translated.
    EXPECT_EQ(d.BuildProbeText(layout()).rfind("F\xC3\xBChler #\tX-Pos.\t", 0), 0u);

    CViewProbeImage view(ViewContext{&doc});
    view.resize(640, 420);
    view.show();
    view.OnUpdate(nullptr, 2);
    QApplication::processEvents();
    grab(view, "probeimage-de.png");

    CSrcDoc tdoc;
    ASSERT_TRUE(tdoc.NewDocumentOfType((root / "templates" / "De.tem").string(), kDocTemplate));
    CTemplateScrollView tview(ViewContext{&tdoc});
    tview.resize(700, 480);
    tview.show();
    tview.OnUpdate(nullptr, 2);
    tview.GetSheet()->SetActivePage(2);
    AddColumnOfKind(*dynamic_cast<CTemplateResultsPage*>(tview.GetSheet()->GetPage(2)), 0);
    QApplication::processEvents();
    grab(tview, "templates-results-de.png");
}

// With nothing to draw the view says why, in the language of the moment;
// with a layout open it draws it, a window made after the opening too.
TEST_F(ProbeImage, WithoutALayoutTheViewSaysSoInTheCurrentLanguage)
{
    CSrcDoc nothing;
    CViewProbeImage view(ViewContext{&nothing});
    view.resize(400, 300);
    view.show();
    // Called by hand, because the views here are made directly and no frame window does it for
    // them.
    view.OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_FALSE(view.Drawing().IsLoaded());
    EXPECT_EQ(view.NoteText().toStdString(), "No probe layout is open.");
    {
        // Kept in a block of its own so that the former language is back before the second view is
        // made.
        ScopedLanguage german(0x0407);
        // Without the German library just this part is left out, and the check of the opened
        // layout still runs.
        if (german.loaded()) {
            QEvent change(QEvent::LanguageChange);
            // Qt delivers a sent event before the call returns, so the note can be read straight
            // away.
            QApplication::sendEvent(&view, &change);
            // The string is split after the escape because f is a hex digit and would otherwise be
            // read as part of it.
            EXPECT_EQ(view.NoteText().toStdString(), "Keine F\xC3\xBChleranordnung ge\xC3\xB6" "ffnet.");
            grab(view, "probeimage-none-de.png");
        }
    }

    CViewProbeImage opened(ViewContext{&doc});
    opened.resize(400, 300);
    opened.show();
    // The layout was filled in SetUp, before this view existed, and no update hint follows, so the
    // initial update has to load it by itself.
    opened.OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_TRUE(opened.Drawing().IsLoaded());
    EXPECT_EQ(opened.NoteText().toStdString(), "");
}

}  // namespace

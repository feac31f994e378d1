// The modes of the main window: the views each mode builds in its panes, the
// pane sizes kept per mode, the save question that comes before anything is
// torn down, the split bars that show the focused pane, and the floating
// overview and probe-layout windows.
#include "tests/app/apptest.h"

#include "app/mainstatusbar.h"
#include "app/modebar.h"
#include "app/overviewframe.h"
#include "app/viewsplitters.h"
#include "data/profiledocument.h"
#include "ui/controls/srcview.h"
#include "ui/controls/viewfactory.h"

#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSplitter>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

using apptest::AppFixture;

namespace {

// The oven example that several tests open to leave the profiles mode: its .ovn extension leads to
// mode 2.
std::string OvenFile() { return (apptest::Examples() / "Ovens" / "Powder Line 1" / "oven.ovn").string(); }

// What a pane shows: the view class when registered, else the empty view.
std::string Expected(const std::string& className)
{
    // Lets the tables name the intended class whether or not its view is registered. An
    // unregistered name is expected as CSrcView, so the comparison still holds.
    return ViewFactory::Instance().IsRegistered(className) && className != "CSrcView" ? className : "CSrcView";
}

// The type is asked before the name, so a fallback view counts as CSrcView whatever GetClassName
// would return for it. This matches what Expected gives for an unregistered class.
std::string Shown(CView* view)
{
    return qobject_cast<CSrcView*>(view) ? "CSrcView" : view->GetClassName();
}

// One row of the mode table: the command to send and what the frame must look like afterwards.
struct ModeCase {
    int command;
    int mode;
    // In the order of LayoutViews: left, top, bottom for a split layout, or a single entry for a
    // view that fills the window.
    std::vector<std::string> classes;
    // The help context expected once the mode is entered; 0 in the rows with a single view.
    uint32_t help;
};

}  // namespace

// Runs all rows in one session, so each row also tests the way out of the layout before it,
// including split to single, single to single and back to split.
TEST_F(AppFixture, EveryModeCommandBuildsItsPanesThroughTheViewFactory)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    // The order of the rows matters at the end: the last one has three panes, and the final count
    // of 3 views relies on it. A new row with a single view must not be put last.
    const ModeCase cases[] = {
        {32828, 2, {"CViewOvenTree", "CViewGraphContainer", "COvenView"}, 72150},
        {32829, 3, {"CViewOvenSetupTree", "CViewGraphContainer", "CViewOvenSetup"}, 72210},
        {32830, 4, {"CViewProbesDir", "CViewProbeImage", "CViewProbeSetup"}, 72260},
        {32831, 5, {"CViewProductsDirectory", "CViewProductCharts", "CViewProductSetup"}, 41690},
        {32832, 6, {"CViewTemplateDirectory", "CViewGraphContainer", "CTemplateScrollView"}, 72380},
        {33069, 13, {"CViewToleranceBandsDir", "CViewGraphContainer", "CViewToleranceBandSetup"}, 72440},
        {33070, 14, {"CViewTarvelCurvesDir", "CViewGraphContainer", "CViewTarvelCurveSetup"}, 72470},
        {32834, 8, {"CSrcView"}, 0},
        {32835, 9, {"CSrcView"}, 0},
        {32837, 10, {"CSrcView"}, 0},
        {32839, 11, {"CSrcView"}, 0},
        {32838, 12, {"CSrcView"}, 0},
        {32833, 7, {"CViewProfileDirectory", "CViewGraphContainer", "CProfileDataView"}, 41720},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        Frame()->ExecuteCommand(c.command);
        ASSERT_EQ(Frame()->GetMode(), c.mode);
        const std::vector<CView*> views = Frame()->LayoutViews();
        // Must stop the test on a mismatch, because the loop below indexes the expected classes by
        // the number of views found.
        ASSERT_EQ(views.size(), c.classes.size());
        for (size_t i = 0; i < views.size(); ++i)
            EXPECT_EQ(Shown(views[i]), Expected(c.classes[i])) << c.classes[i];
        EXPECT_EQ(m_app->GetCurrentHelpContext(), c.help);
        // After a switch the first view is the active one: the left browser in a split layout, the
        // lone view otherwise.
        EXPECT_EQ(Frame()->GetActiveView(), views[0]);
        if (views.size() == 3) {
            // Left | (top / bottom); the top view takes unhandled commands.
            ASSERT_NE(Frame()->GetOuterSplitter(), nullptr);
            // Panes are addressed as row, column. The left view is a direct pane of the outer
            // splitter, while views 1 and 2 are rows 0 and 1 of the inner one.
            EXPECT_EQ(Frame()->GetOuterSplitter()->GetPaneWnd(0, 0), views[0]);
            EXPECT_EQ(Frame()->GetInnerSplitter()->GetPaneWnd(0, 0), views[1]);
            EXPECT_EQ(Frame()->GetInnerSplitter()->GetPaneWnd(1, 0), views[2]);
            EXPECT_EQ(Frame()->GetReportView(), views[1]);
            // The two panes of the right column name each other, so the lookup has to work in both
            // directions.
            EXPECT_EQ(Frame()->GetOtherPane(views[1]), views[2]);
            EXPECT_EQ(Frame()->GetOtherPane(views[2]), views[1]);
        } else {
            // With one view there are no splitters at all. Code that asks for them must expect
            // null in these modes.
            EXPECT_EQ(Frame()->GetOuterSplitter(), nullptr);
            EXPECT_EQ(Frame()->GetReportView(), nullptr);
            EXPECT_EQ(Frame()->centralWidget(), views[0]);
            // No mode-bar item: never checked.
            EXPECT_EQ(Frame()->QueryCommand(c.command).checked, std::optional<bool>(false));
        }
    }
    // Every earlier view is gone: only the last layout's views remain.
    EXPECT_EQ(Frame()->findChildren<CView*>().size(), 3u);
}

TEST_F(AppFixture, OpeningAFileSwitchesByItsExtensionWhateverItsCase)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(m_app->OpenDocumentFile(OvenFile()));
    EXPECT_EQ(Frame()->GetMode(), 2);
    ASSERT_NE(m_app->GetDocument()->GetOvenDocument(), nullptr);
    EXPECT_EQ(Frame()->GetActiveView()->GetClassName(), "CViewOvenTree");

    // A profile written in capitals goes to the profiles mode.
    const std::filesystem::path upper = m_dir.path() / "RUN.QRV";
    // The content is a real profile and only the name is in capitals. The mode is 2 at this point,
    // so arriving at 7 shows that the extension was recognised despite its case.
    std::filesystem::copy_file(apptest::ExampleProfile(), upper);
    ASSERT_TRUE(m_app->OpenDocumentFile(upper.string()));
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);

    // A text file switches nothing and is refused.
    const std::filesystem::path text = m_dir.path() / "notes.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened.
    std::ofstream(text) << "x";
    // Kept to show that the refused file did not rebuild the panes: the active view must be the
    // same object afterwards.
    CView* before = Frame()->GetActiveView();
    EXPECT_FALSE(m_app->OpenDocumentFile(text.string()));
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_EQ(Frame()->GetActiveView(), before);
}

// Document paths that open as no file give the message a missing profile
// gives, whatever the kind of document, and the document on screen stays
// (library documents used to open as an empty "Untitled" one without a word).
TEST_F(AppFixture, DocumentPathsThatCannotBeOpenedAreReportedForEveryKind)
{
    namespace fs = std::filesystem;
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    AnswerMessageBoxes();
    const fs::path d = m_dir.path();
    fs::create_directories(d / "Line 9");
    fs::create_symlink("loop.ovn", d / "Line 9" / "loop.ovn");
    // The target is never created. The link itself exists, yet the path has to be reported as not
    // found, just like a plain missing file.
    fs::create_symlink(d / "gone.ost", d / "Line 9" / "dangling.ost");
    // Folders with document extensions: the name selects a kind of document, but reading one as a
    // file fails with EISDIR.
    for (const char* folder : {"Layout.ply", "Paint.prd", "Template.tem", "Band.tolerance"})
        fs::create_directories(d / folder);
    const std::string notFound = " was not found: the file or its folder does not exist.";
    // The system's reason is taken from strerror at run time, so the expected text follows the
    // platform's wording instead of a fixed copy.
    const struct {
        fs::path path;
        std::string message;  // the path, then this
    } cases[] = {
        {d / "Line 8" / "oven.ovn", notFound},
        {d / "Line 9" / "missing.ost", notFound},
        {d / "Line 9" / "dangling.ost", notFound},
        {d / "missing.qrv", notFound},
        {d / "Line 9" / "loop.ovn", " could not be opened.\n" + std::string(std::strerror(ELOOP)) + "."},
        {d / "Layout.ply", " could not be opened.\n" + std::string(std::strerror(EISDIR)) + "."},
        {d / "Paint.prd", " could not be opened.\n" + std::string(std::strerror(EISDIR)) + "."},
        {d / "Template.tem", " could not be opened.\n" + std::string(std::strerror(EISDIR)) + "."},
        {d / "Band.tolerance", " could not be opened.\n" + std::string(std::strerror(EISDIR)) + "."},
    };
    // The path of the document on screen before the failures, compared after each one.
    const std::string shown = m_app->GetDocument()->GetPathName();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Emptied for each path, so that the count of 1 below belongs to this path alone.
        m_messages.clear();
        EXPECT_FALSE(m_app->OpenDocumentFile(c.path.string()));
        // Gives delayed work time to run, so a second message for the same failure would be
        // counted too.
        QTest::qWait(60);
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].find(c.path.string()), std::string::npos) << m_messages[0];
        EXPECT_NE(m_messages[0].find(c.message), std::string::npos) << m_messages[0];
        // An .ovn path that opens leads to mode 2. Staying in 7 shows that a failed open does not
        // switch the mode on the strength of the extension.
        EXPECT_EQ(Frame()->GetMode(), 7);
        EXPECT_EQ(m_app->GetDocument()->GetPathName(), shown);
        EXPECT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    }
}

TEST_F(AppFixture, CancelOnTheSaveQuestionKeepsFrameModeAndDocument)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CSrcDoc* doc = m_app->GetDocument();
    CProfileDocument* profile = doc->GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    // Without the flag there would be no save question, and the commands below would simply switch
    // the mode.
    doc->SetModifiedFlag(true);
    // The objects themselves are kept, not just their number. Equal pointers after Cancel show
    // that the layout was left standing rather than torn down and built again.
    const std::vector<CView*> views = Frame()->LayoutViews();
    CView* report = Frame()->GetReportView();
    // Recorded because the help context changes with the mode; a switch abandoned halfway could
    // leave it pointing at the new one.
    const uint32_t help = m_app->GetCurrentHelpContext();
    AnswerMessageBoxes();  // every question answered with Cancel

    // Two commands in a row: the first Cancel must leave the document modified, or the second
    // command would ask nothing and switch.
    for (int command : {ID_MODE_OVENS, ID_MODE_TEMPLATES}) {
        Frame()->ExecuteCommand(command);
        EXPECT_EQ(Frame()->GetMode(), 7);
        EXPECT_EQ(Frame()->LayoutViews(), views);
        EXPECT_EQ(Frame()->GetReportView(), report);
        EXPECT_EQ(m_app->GetCurrentHelpContext(), help);
        EXPECT_EQ(doc->GetProfileDocument(), profile);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), apptest::ExampleProfile());
    }
    // One question per refused command. Asking twice for one switch would show here as a larger
    // count.
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[0].find("Powder panels"), std::string::npos);
    // Opening another file is refused the same way.
    EXPECT_FALSE(m_app->OpenDocumentFile(OvenFile()));
    EXPECT_EQ(Frame()->GetMode(), 7);
    EXPECT_EQ(doc->GetProfileDocument(), profile);
    // Cleared so that no further save question can come up when the document is closed after the
    // test.
    doc->SetModifiedFlag(false);
}

TEST_F(AppFixture, ViewingDocumentsAndSwitchingModesMarksNothingModified)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    AnswerMessageBoxes();
    // Ends with the profile the test started with, so the way back from the library documents is
    // covered too.
    const std::string files[] = {
        OvenFile(),
        (apptest::Examples() / "Ovens" / "Powder Line 1" / "Standard 1.2 m per min.ost").string(),
        (apptest::Examples() / "ProbeLayouts" / "Panels 12 probes.ply").string(),
        (apptest::Examples() / "PaintTypes" / "Polyester powder 180.prd").string(),
        (apptest::Examples() / "Templates" / "Powder Line 1.tem").string(),
        apptest::ExampleProfile(),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // If viewing the previous document had marked it modified, this would raise a save
        // question, the Cancel answer would refuse the new file, and the test would stop here.
        ASSERT_TRUE(m_app->OpenDocumentFile(file));
        QTest::qWait(50);  // idle passes and delayed view work
        EXPECT_FALSE(m_app->GetDocument()->IsModified());
        // The command is sent twice, so the check below covers the overview being called up and
        // then called again for the same document.
        for (int command : {ID_VIEW_OVERVIEW, ID_VIEW_OVERVIEW})
            Frame()->ExecuteCommand(command);
        EXPECT_FALSE(m_app->GetDocument()->IsModified());
    }
    // No save question and no failure message may have appeared over the whole tour.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(AppFixture, PaneSizesSurviveASwitchAndARestart)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    // A fixed size, because the default heights below are worked out from the height of the client
    // area. The wait lets the layout settle before it is measured.
    Frame()->resize(1000, 700);
    QTest::qWait(50);
    // A first start: the left pane as wide as the names of the first
    // browser (at least 130), the graph two thirds of the client area.
    const int first = Frame()->GetOuterSplitter()->sizes()[0];
    // The exact width depends on the names and the font, so only the lower limit is tested. The
    // value is then the reference for the other modes.
    EXPECT_GE(first, 130);
    Frame()->ExecuteCommand(ID_MODE_PAINT_TYPES);
    QTest::qWait(20);
    // The splitters are asked for again after each switch instead of being kept, since a mode
    // switch builds the layout anew.
    CViewExSplitWnd* outer = Frame()->GetOuterSplitter();
    CViewExSplitWnd* inner = Frame()->GetInnerSplitter();
    EXPECT_EQ(outer->sizes()[0], first);
    // The editor gets the client height less two thirds; the split bar
    // comes off the graph.
    const int h = outer->height();
    // Written as a difference because of integer division. For a height of 601, two thirds are 400
    // and the editor gets 201, while 601 / 3 would give 200. With a bar 4 pixels high the graph
    // gets 396, and the three parts add up to 601.
    EXPECT_EQ(inner->sizes()[1], h - h * 2 / 3);
    EXPECT_EQ(inner->sizes()[0], h * 2 / 3 - inner->handleWidth());

    // Drag the split bars in the paint-types mode.
    auto drag = [](QSplitter* splitter, int delta) {
        // In a QSplitter the bar before pane 1 has index 1; handle 0 exists but is hidden.
        QSplitterHandle* bar = splitter->handle(1);
        const QPoint middle = bar->rect().center();
        // A horizontal splitter has its panes side by side, so its bar moves along x; a vertical
        // one moves along y.
        const QPoint to = splitter->orientation() == Qt::Horizontal ? middle + QPoint(delta, 0) : middle + QPoint(0, delta);
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        QTest::mouseMove(bar, to);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    };
    drag(outer, 70);
    drag(inner, 100);
    const int left = outer->sizes()[0];
    const int top = inner->sizes()[0];
    const int bottom = inner->sizes()[1];
    // The drag must arrive pixel for pixel, without snapping or being limited by a pane's minimum
    // size.
    EXPECT_EQ(left, first + 70);
    // The size kept by the inner splitter is that of its bottom pane, and a drag has to update it.
    // Otherwise the next resize would undo the drag.
    EXPECT_EQ(inner->KeptSize(), bottom);

    // Profiles: the left width is shared, the column has its own heights.
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    QTest::qWait(20);
    EXPECT_EQ(Frame()->GetOuterSplitter()->sizes()[0], left);
    // The drag took place in the paint-types mode, so the profiles must still show their own
    // height.
    EXPECT_NE(Frame()->GetInnerSplitter()->sizes()[1], bottom);
    Frame()->ExecuteCommand(ID_MODE_PAINT_TYPES);
    QTest::qWait(20);
    EXPECT_EQ(Frame()->GetInnerSplitter()->sizes()[0], top);
    EXPECT_EQ(Frame()->GetInnerSplitter()->sizes()[1], bottom);
    // The shared left width is already in the settings while the program runs. The default of -1
    // tells a missing entry from a stored one.
    EXPECT_EQ(qrv::ReadSettingInt("Profiles", "1", -1), left);

    // The next start finds them again.
    const QSize size = Frame()->size();
    // The frame is closed and the application shut down and destroyed before the second start, so
    // the sizes found there can come only from the settings.
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();
    // Read between the two runs, this shows that the dragged editor height was stored under the
    // mode's own section and not merely remembered by the splitter.
    EXPECT_EQ(qrv::ReadSettingInt("Oven Products", "4", -1), bottom);
    ASSERT_TRUE(Start());
    // The same window size as before, so that the restored pane sizes are compared under equal
    // conditions.
    Frame()->resize(size);
    Frame()->ExecuteCommand(ID_MODE_PAINT_TYPES);
    QTest::qWait(50);
    EXPECT_EQ(Frame()->GetOuterSplitter()->sizes()[0], left);
    EXPECT_EQ(Frame()->GetInnerSplitter()->sizes()[1], bottom);
}

TEST_F(AppFixture, TheEditorPaneKeepsItsHeightWhenTheWindowIsResized)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Frame()->resize(900, 600);
    QTest::qWait(50);
    CViewExSplitWnd* inner = Frame()->GetInnerSplitter();
    const int bottom = inner->sizes()[1];
    const int left = Frame()->GetOuterSplitter()->sizes()[0];
    // Both directions grow at once. The 200 extra pixels of height go to the graph and the 100 of
    // width to the right column, while the editor's height and the browser's width stay.
    Frame()->resize(1000, 800);
    QTest::qWait(50);
    EXPECT_EQ(inner->sizes()[1], bottom);
    EXPECT_EQ(Frame()->GetOuterSplitter()->sizes()[0], left);
    EXPECT_GT(inner->sizes()[0], 0);
    // Shrinking below the editor's height empties the graph pane first.
    inner->SetKeptSize(inner->Room() + 50);
    // The kept size asks for 50 pixels more than there is room for. The top pane ends at 0 and is
    // not given a negative share.
    EXPECT_EQ(inner->sizes()[0], 0);
}

TEST_F(AppFixture, SplitBarsShowWhichPaneHasTheFocus)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    // Qt gives keyboard focus to a widget only in the active window, so setFocus below would
    // otherwise not take effect.
    Frame()->activateWindow();
    QTest::qWait(50);
    // An unchecked cast: it relies on both splitters creating their bars as CSplitBarHandle.
    auto* outerBar = static_cast<CSplitBarHandle*>(Frame()->GetOuterSplitter()->handle(1));
    auto* innerBar = static_cast<CSplitBarHandle*>(Frame()->GetInnerSplitter()->handle(1));
    const std::vector<CView*> views = Frame()->LayoutViews();
    // The expected marks: -1 for the pane left of or above the bar, 1 for the pane right of or
    // below it, 0 when the focus is in neither neighbour.
    struct Case {
        size_t view;
        int outer, inner;
    };
    // Focus in the left view marks the outer bar with -1 and leaves the inner one at 0. In the top
    // view the outer bar shows 1, since the whole column lies to its right, and the inner one -1.
    // In the bottom view both show 1.
    for (const Case& c : {Case{0, -1, 0}, Case{1, 1, -1}, Case{2, 1, 1}}) {
        SCOPED_TRACE(c.view);
        views[c.view]->setFocus();
        QTest::qWait(20);
        EXPECT_TRUE(views[c.view]->HasFocusWithin());
        EXPECT_EQ(outerBar->MarkedSide(), c.outer);
        EXPECT_EQ(innerBar->MarkedSide(), c.inner);
        // The bar was drawn again: its marked edge carries the highlight.
        const QImage picture = (c.inner != 0 ? static_cast<QWidget*>(innerBar) : outerBar)->grab().toImage();
        const QColor highlight = Frame()->palette().color(QPalette::Highlight);
        // The sampled pixel lies on the marked edge: the top row of the inner bar for -1, its
        // bottom row for 1. If the inner bar is unmarked, the outer one was grabbed, and its left
        // column is read at half height.
        const QPoint at = c.inner < 0 ? QPoint(2, 0) : c.inner > 0 ? QPoint(2, picture.height() - 1)
                                                                   : QPoint(0, picture.height() / 2);
        EXPECT_EQ(picture.pixelColor(at), highlight);
    }
    // A library browser does it too, with the focus in its tree.
    ASSERT_TRUE(m_app->OpenDocumentFile(OvenFile()));
    QTest::qWait(20);
    CView* browser = Frame()->GetActiveView();
    // A starting choice in case the browser has no child that takes focus by Tab; the loop
    // replaces it with the first child that does.
    QWidget* inside = browser->focusProxy() ? browser->focusProxy() : browser;
    for (QWidget* child : browser->findChildren<QWidget*>())
        if (child->focusPolicy() & Qt::TabFocus) {
            inside = child;
            break;
        }
    // Moves the focus away first, so the bar really has to change from 1 to -1 when the browser
    // gets it back.
    Frame()->GetInnerSplitter()->GetPaneWnd(1, 0)->setFocus();
    QTest::qWait(20);
    // Fetched again because opening the oven switched the mode, and the bars taken earlier belong
    // to the previous layout.
    auto* bar = static_cast<CSplitBarHandle*>(Frame()->GetOuterSplitter()->handle(1));
    EXPECT_EQ(bar->MarkedSide(), 1);
    inside->setFocus();
    QTest::qWait(20);
    EXPECT_TRUE(browser->HasFocusWithin());
    EXPECT_EQ(bar->MarkedSide(), -1);
    EXPECT_EQ(bar->grab().toImage().pixelColor(0, 10), Frame()->palette().color(QPalette::Highlight));
}

TEST(ViewSplitters, DeletingAnEmptyPaneDoesNothingAndPanesAreFoundByRowAndColumn)
{
    // Two rows, one column. The pane whose size is kept is the second one here, which KeptPane
    // confirms below.
    CViewExSplitReverseWnd column(2, 1);
    // No delete is needed: a widget placed in a splitter becomes its child and is destroyed with
    // it.
    auto* top = new QWidget;
    column.SetPane(0, 0, top);
    EXPECT_EQ(column.GetPaneWnd(0, 0), top);
    EXPECT_EQ(column.GetPaneWnd(1, 0), nullptr);
    // Row 1 has not been filled yet. The call must leave the existing pane alone, which the count
    // of 1 shows.
    column.DeletePane(1, 0);
    EXPECT_EQ(column.count(), 1);
    auto* bottom = new QWidget;
    column.SetPane(1, 0, bottom);
    EXPECT_EQ(column.GetPaneWnd(1, 0), bottom);
    EXPECT_EQ(column.KeptPane(), 1);
    // Destroys the first widget, so top must not be used after this.
    column.DeletePane(0, 0);
    // The remaining pane moves up: what was row 1 is now found at row 0. A row number held from
    // before a deletion therefore names another pane.
    EXPECT_EQ(column.GetPaneWnd(0, 0), bottom);
}

TEST_F(AppFixture, OverviewWindowFollowsTheModeAndComesBackWhereItWas)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    EXPECT_TRUE(Frame()->QueryCommand(ID_VIEW_OVERVIEW).enabled);
    Frame()->ExecuteCommand(ID_VIEW_OVERVIEW);
    COverviewFrame* overview = Frame()->GetOverviewFrame();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->isVisible());
    // A window of its own, yet a child of the frame, so it can be placed freely and still goes
    // when the frame is destroyed.
    EXPECT_TRUE(overview->isWindow());
    EXPECT_EQ(overview->parentWidget(), Frame());
    ASSERT_TRUE(overview->HasView());
    CView* view = overview->GetActiveView();
    EXPECT_EQ(view->GetClassName(), "COverviewGraph");
    EXPECT_EQ(Frame()->QueryCommand(ID_VIEW_OVERVIEW).checked, std::optional<bool>(true));
    overview->SetView("COverviewGraph");
    // Asking for the class already shown keeps the existing view instead of building another.
    EXPECT_EQ(overview->GetActiveView(), view);
    // Replacing the view keeps the document open.
    overview->SetView("CSrcView");
    EXPECT_NE(overview->GetActiveView(), view);
    EXPECT_NE(m_app->GetDocument()->GetProfileDocument(), nullptr);
    overview->SetView("COverviewGraph");

    // Paint types have no overview: the window hides and the command is off.
    Frame()->ExecuteCommand(ID_MODE_PAINT_TYPES);
    // The window is hidden but not destroyed, so the same pointer stays valid through the two mode
    // switches that follow.
    EXPECT_FALSE(overview->isVisible());
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_OVERVIEW).enabled);
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    Frame()->ExecuteCommand(ID_VIEW_OVERVIEW);
    EXPECT_TRUE(overview->isVisible());

    // Closing tells the frame, and the window comes back where it was.
    overview->move(321, 234);
    overview->resize(260, 190);
    // Taken before closing, because closing destroys the window and the pointer must not be used
    // afterwards.
    const QRect where = overview->geometry();
    overview->close();
    QTest::qWait(20);
    EXPECT_EQ(Frame()->GetOverviewFrame(), nullptr);
    Frame()->ExecuteCommand(ID_VIEW_OVERVIEW);
    // A new window, so its geometry can come only from the placement stored when the first one
    // closed.
    ASSERT_NE(Frame()->GetOverviewFrame(), nullptr);
    EXPECT_EQ(Frame()->GetOverviewFrame()->geometry().size(), where.size());
    EXPECT_EQ(Frame()->GetOverviewFrame()->geometry().topLeft(), where.topLeft());
}

TEST_F(AppFixture, ProbeLayoutWindowIsForProfilesAndGoesWithTheMode)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    EXPECT_TRUE(Frame()->QueryCommand(ID_VIEW_PROBE_LAYOUT).enabled);
    // Asked for its view, the window is made and stays hidden.
    CView* view = Frame()->GetProbeLayoutView();
    // Asking for the view is enough to create the window around it. A caller gets a usable view
    // without anything appearing on screen.
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Frame()->GetProbeLayoutFrame(), nullptr);
    EXPECT_FALSE(Frame()->GetProbeLayoutFrame()->isVisible());
    EXPECT_EQ(Frame()->GetProbeLayoutFrame()->GetPlacementName(), "Probe Layout");
    Frame()->ExecuteCommand(ID_VIEW_PROBE_LAYOUT);
    EXPECT_TRUE(Frame()->GetProbeLayoutFrame()->isVisible());
    EXPECT_EQ(Frame()->QueryCommand(ID_VIEW_PROBE_LAYOUT).checked, std::optional<bool>(true));
    // A mode switch destroys it; a template offers no probe-layout window.
    ASSERT_TRUE(m_app->OpenDocumentFile((apptest::Examples() / "Templates" / "Powder Line 1.tem").string()));
    // Unlike the overview, which is only hidden when the mode has none, this window is gone after
    // the switch, and pointers to it or its view are no longer valid.
    EXPECT_EQ(Frame()->GetProbeLayoutFrame(), nullptr);
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_PROBE_LAYOUT).enabled);
    // Basic users never get it.
    Frame()->hide();
    // A full restart, so that the new user level applies from the start of the next run.
    m_app->ExitInstance();
    m_app.reset();
    qrv::WriteSettingInt("OverView", "Level", 0);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    // The document is the same one for which the command was enabled at level 1, so the level
    // alone makes the difference.
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_PROBE_LAYOUT).enabled);
}

// --- The "&Profile" menu of the profiles mode ----------------------------------------------

namespace {

// The commands of a menu, 0 for a separator.
std::vector<int> MenuIds(const QMenu* menu)
{
    // The number comes from each action's data. An action without a number would also read as 0
    // and look like a separator.
    std::vector<int> ids;
    for (const QAction* action : menu->actions())
        ids.push_back(action->isSeparator() ? 0 : action->data().toInt());
    return ids;
}

// Titles in the order of the bar with their & marks, so a comparison also notices a changed access
// key or a moved menu.
std::vector<std::string> MenuBarTitles(CMainFrame* frame)
{
    std::vector<std::string> titles;
    for (const QAction* action : frame->menuBar()->actions())
        titles.push_back(action->text().toStdString());
    return titles;
}

}  // namespace

TEST_F(AppFixture, ProfileMenuFollowsTheUserLevelAndTheAvailableCommands)
{
    struct Case {
        int level;
        int missingFeature1, missingFeature2;  // features the build lacks (-1 none)
        std::vector<int> items;
        std::vector<std::string> bar;
    };
    // The second row lacks features 4 and 5 and still expects the full menu: they matter at level
    // 0 only. There, lacking 4 removes 33021 and lacking 5 removes 33079. The separator after
    // 32958 stays even when nothing follows it.
    const Case cases[] = {
        {2, -1, -1, {32958, 0, 32954, 32956, 0, 32957},
         {"&File", "&Edit", "&Logger", "&View", "&Profile", "&Tools", "&Help"}},
        {1, 4, 5, {32958, 0, 32954, 32956, 0, 32957},
         {"&File", "&Edit", "&Logger", "&View", "&Profile", "&Tools", "&Help"}},
        // Basic: collection details, then paint type and probe layout when
        // the build offers them to a Basic user.
        {0, -1, -1, {32958, 0, 33021, 33079}, {"&File", "&Logger", "&Profile", "&Tools", "&Help"}},
        {0, 4, -1, {32958, 0, 33079}, {"&File", "&Logger", "&Profile", "&Tools", "&Help"}},
        {0, 4, 5, {32958, 0}, {"&File", "&Logger", "&Profile", "&Tools", "&Help"}},
    };
    for (const Case& c : cases) {
        // One number identifies the row: level 1 without 4 and 5 gives 100 + 40 + 5 = 145, and
        // level 0 without 4 alone gives 40 - 1 = 39.
        SCOPED_TRACE(c.level * 100 + c.missingFeature1 * 10 + c.missingFeature2);
        qrv::WriteSettingInt("OverView", "Level", c.level);
        ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}, [&c](CQRVApp& app) {
            app.OverrideModeFlags([&c](int n) { return n != c.missingFeature1 && n != c.missingFeature2; });
        }));
        ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
        QMenu* menu = Frame()->ProfileMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title().toStdString(), "&Profile");
        EXPECT_EQ(MenuIds(menu), c.items);
        EXPECT_EQ(MenuBarTitles(Frame()), c.bar);
        // Before the last two items of the menu bar.
        EXPECT_EQ(Frame()->ProfileMenuPosition(), int(c.bar.size()) - 3);
        // With seven titles the position is 7 - 3 = 4, with the five of a Basic user it is 2. This
        // checks that the menu itself sits there, not merely that the number is right.
        EXPECT_EQ(Frame()->menuBar()->actions()[Frame()->ProfileMenuPosition()], menu->menuAction());
        // Each row needs a fresh start with its own level and features, so the application is
        // fully taken down first.
        Frame()->close();
        m_app->ExitInstance();
        m_app.reset();
    }
}

TEST_F(AppFixture, ProfileMenuComesAndGoesWithTheProfilesModeAndTheLanguage)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    // The complete bar is kept for comparison later. It would reveal a menu that came back twice
    // or in another place.
    const std::vector<std::string> withMenu = MenuBarTitles(Frame());
    ASSERT_NE(Frame()->ProfileMenu(), nullptr);
    // A QPointer becomes null when its object is destroyed, so the test can tell a deleted menu
    // from one that was merely taken off the bar.
    const QPointer<QMenu> first = Frame()->ProfileMenu();

    // Another mode: the menu goes, and nothing else of the menu bar.
    Frame()->ExecuteCommand(ID_MODE_TEMPLATES);
    ASSERT_EQ(Frame()->GetMode(), 6);
    EXPECT_EQ(Frame()->ProfileMenu(), nullptr);
    EXPECT_EQ(Frame()->ProfileMenuPosition(), -1);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(MenuBarTitles(Frame()), (std::vector<std::string>{"&File", "&Edit", "&Logger", "&View", "&Tools", "&Help"}));
    // Menus rebuilt outside the profiles mode: still none.
    Frame()->RebuildMenus();
    // The rebuild must look at the current mode; adding the menu regardless would bring it back
    // among the templates.
    EXPECT_EQ(Frame()->ProfileMenu(), nullptr);

    // Back in the profiles mode it is there once.
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    EXPECT_EQ(MenuBarTitles(Frame()), withMenu);

    // A new language rebuilds the menus: the menu in that language, once.
    m_app->SetLanguage(1031);
    const std::vector<std::string> german = MenuBarTitles(Frame());
    // Counted rather than searched for, since a rebuild that left the old menu in place would give
    // 2.
    EXPECT_EQ(std::count(german.begin(), german.end(), "&Profil"), 1);
    ASSERT_NE(Frame()->ProfileMenu(), nullptr);
    EXPECT_EQ(Frame()->ProfileMenu()->title().toStdString(), "&Profil");
    // The items inside the menu have to be translated as well, not just its title.
    EXPECT_EQ(Frame()->Action(32954)->text().toStdString(), "&Importieren...");
    EXPECT_EQ(Frame()->ProfileMenuPosition(), int(german.size()) - 3);

    // Opened, it widens the message pane like every menu of the frame.
    m_app->SetLanguage(1033);
    Frame()->resize(900, 600);
    QTest::qWait(20);
    QMenu* menu = Frame()->ProfileMenu();
    // The geometry is relative to the menu bar, while popup wants screen coordinates, hence the
    // mapping in the next step.
    const QRect item = Frame()->menuBar()->actionGeometry(menu->menuAction());
    // popup returns at once, whereas exec would block the test until the menu closed.
    menu->popup(Frame()->menuBar()->mapToGlobal(item.bottomLeft()));
    ASSERT_TRUE(WaitFor([menu] { return menu->isVisible(); }));
    CPaneStatusBarEx* bar = Frame()->GetStatusBar();
    // Status bar item 1 is the message pane while the menu is open. Once the menu is hidden, that
    // index must belong to another item again.
    EXPECT_EQ(bar->GetItemID(1), ID_MODE_PANE);
    // The picture of the main window with the menu open.
    QImage picture = Grab("profile-menu");
    {
        // The block ends the painter before the image is saved; an image should not be used
        // elsewhere while a painter is active on it.
        QPainter painter(&picture);
        // An open menu is a window of its own and is not part of a picture of the frame, so it is
        // drawn in at its position relative to the frame.
        painter.drawPixmap(Frame()->mapFromGlobal(menu->pos()), menu->grab());
    }
    picture.save(QString::fromStdString(
        (std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app" / "profile-menu.png").string()));
    menu->hide();
    EXPECT_NE(bar->GetItemID(1), ID_MODE_PANE);
}

// What a new user meets in the second hour with the main window: a language
// list that names every language in its own words and opens inside the
// screen; the overview and probe layout windows side by side; a run without
// a probe layout says so in the probe layout window; the 3-D surface fills
// its view; the Data page's time heading names the format its rows show.
#include "tests/app/apptest.h"

#include "app/languagetoolbar.h"
#include "app/overviewframe.h"
#include "data/profiledocument.h"
#include "graph/twod/graph2d.h"
#include "ui/common/flagcombobox.h"
#include "ui/controls/headerlistwnd.h"
#include "views/graphview/graphview.h"
#include "views/pages/listpages.h"
#include "views/probeimage/probeimage.h"
#include "views/profile/profilesheet.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScreen>

#include <algorithm>

namespace {

using apptest::AppFixture;

// --- The language list ------------------------------------------------------------------

// Every language in its own words, and the list below the bar on the screen
// whichever language is current (the last one in the list included).
TEST_F(AppFixture, TheLanguageListNamesEachLanguageInItsOwnWordsAndOpensOnTheScreen)
{
    ASSERT_TRUE(Start());
    Frame()->show();
    ASSERT_NE(Frame()->LanguageBar(), nullptr);
    CFlagComboBox* box = Frame()->LanguageBar()->Combo();
    std::vector<std::string> names;
    int last = -1;
    for (int i = 0; i < box->count(); ++i) {
        names.push_back(CFlagComboBox::NameOf(box->itemText(i)).toStdString());
        if (CLanguageToolBar::LanguageIdOf(box->itemText(i)) == 2052)
            last = i;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Deutsch", "English", "Español", "Français", "Italiano", "简体中文"}));
    ASSERT_GE(last, 0);
    box->setCurrentIndex(last);
    box->showPopup();
    QWidget* popup = box->view()->window();
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    const QRect screen = box->screen()->availableGeometry();
    const QRect list = popup->geometry();
    EXPECT_TRUE(screen.contains(list)) << list.x() << "," << list.y() << " " << list.width() << "x" << list.height();
    EXPECT_GE(list.top(), box->mapToGlobal(QPoint(0, box->height())).y());
    box->hidePopup();
}

// --- The overview and probe layout windows --------------------------------------------------

// Opened one after the other on a first start, neither hides the other.
TEST_F(AppFixture, TheOverviewAndProbeLayoutWindowsOpenApart)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    Frame()->resize(1100, 760);
    Frame()->show();
    Frame()->ExecuteCommand(ID_VIEW_OVERVIEW);
    Frame()->ExecuteCommand(ID_VIEW_PROBE_LAYOUT);
    COverviewFrame* overview = Frame()->GetOverviewFrame();
    CProbeLayoutFrame* layout = Frame()->GetProbeLayoutFrame();
    ASSERT_NE(overview, nullptr);
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(WaitFor([&] { return overview->isVisible() && layout->isVisible(); }));
    EXPECT_FALSE(overview->frameGeometry().intersects(layout->frameGeometry()))
        << overview->x() << "," << overview->y() << " and " << layout->x() << "," << layout->y();
}

// A run downloaded from a logger that knew no layout: the example run
// without its layout's link and blocks.
std::string writeRunWithoutLayout(const std::filesystem::path& folder)
{
    CSrcDoc source;
    EXPECT_TRUE(source.OpenDocumentOfType(apptest::ExampleProfile(), kDocProfile));
    CSubDocument* profile = source.GetSubDocument();
    EXPECT_NE(profile, nullptr);
    if (!profile)
        return {};
    profile->RemoveBlocks(10, 4);  // the layout's name
    profile->RemoveBlocks(6, -1);
    profile->RemoveBlocks(7, -1);
    const std::string path = (folder / "10234-18__Downloaded run.qrv").string();
    EXPECT_TRUE(source.SaveToFile(path));
    CSrcDoc check;
    EXPECT_TRUE(check.OpenDocumentOfType(path, kDocProfile));
    EXPECT_EQ(check.GetProbeDocument(), nullptr);
    return path;
}

// The probe layout window of a run without a layout was blank: it says why.
TEST_F(AppFixture, TheProbeLayoutWindowSaysWhenARunHasNoLayout)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    std::filesystem::create_directories(m_dir.path() / "runs");
    const struct Case {
        const char* name;
        std::string path;
        std::string note;
    } cases[] = {
        {"the example run", apptest::ExampleProfile(), ""},
        {"a run without a layout", writeRunWithoutLayout(m_dir.path() / "runs"), "This profile has no probe layout."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.empty());
        ASSERT_TRUE(Start({QString::fromStdString(c.path)}));
        ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
        Frame()->show();
        Frame()->ExecuteCommand(ID_VIEW_PROBE_LAYOUT);
        CProbeLayoutFrame* frame = Frame()->GetProbeLayoutFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
        auto* view = dynamic_cast<CViewProbeImage*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->NoteText().toStdString(), c.note);
        EXPECT_EQ(view->Drawing().IsLoaded(), c.note.empty());
        const std::filesystem::path out = std::filesystem::path(QRV_BIN_DIR).parent_path() / "test-output" / "app";
        std::filesystem::create_directories(out);
        frame->grab().save(QString::fromStdString((out / (std::string("probe-layout-") +
                                                          (c.note.empty() ? "example" : "none") + ".png"))
                                                      .string()));
        TearDown();
    }
}

// --- The 3-D view -----------------------------------------------------------------------

// The surface took a quarter of the view: seen by the starting camera it now
// fills most of the view's width or height, wholly inside it.
TEST_F(AppFixture, TheThreeDimensionalSurfaceFillsItsView)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    Frame()->resize(1280, 900);
    Frame()->show();
    CViewGraphContainer* view = nullptr;
    for (CView* v : Frame()->LayoutViews())
        if (auto* g = dynamic_cast<CViewGraphContainer*>(v))
            view = g;
    ASSERT_NE(view, nullptr);
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    ASSERT_TRUE(view->OnCmdMsg(ID_GRAPH_3D, msg));
    ASSERT_EQ(view->GetGraphType(), GraphType3D);
    QApplication::processEvents();

    const qrv::Rect area = view->GetGraphRect();
    ASSERT_GT(area.width(), 300);
    ASSERT_GT(area.height(), 200);
    const QImage shot = view->grab(QRect(area.left, area.top, area.width(), area.height()))
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.left(), 0);
    EXPECT_GT(box.top(), 0);
    EXPECT_LT(box.right(), shot.width() - 1);
    EXPECT_LT(box.bottom(), shot.height() - 1);
    EXPECT_GE(std::max(double(box.width()) / shot.width(), double(box.height()) / shot.height()), 0.6)
        << box.width() << " x " << box.height() << " of " << shot.width() << " x " << shot.height();
    Grab("secondhour-3d");
}

// --- The Data page's time heading ---------------------------------------------------------

// The example run saved with its time axis on clock times.
std::string writeRunOnClockTimes(const std::filesystem::path& folder)
{
    CSrcDoc source;
    EXPECT_TRUE(source.OpenDocumentOfType(apptest::ExampleProfile(), kDocProfile));
    CProfileDocument* profile = source.GetProfileDocument();
    EXPECT_NE(profile, nullptr);
    if (!profile)
        return {};
    profile->SetInfo(ZLM_RELATIVE_TIME, 0);
    const std::string path = (folder / "10234-19__Clock times.qrv").string();
    EXPECT_TRUE(source.SaveToFile(path));
    return path;
}

// The heading of the time column said "MMM:SS" above clock times; it names
// the clock's format, and follows when the graph's x-axis menu switches
// between relative and absolute times while the page is shown.
TEST_F(AppFixture, TheDataPageHeadingNamesTheClockFormatOfItsRows)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    std::filesystem::create_directories(m_dir.path() / "runs");
    const std::string path = writeRunOnClockTimes(m_dir.path() / "runs");
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    Frame()->resize(1280, 900);
    Frame()->show();
    auto* sheetView = Frame()->findChild<CProfileDataView*>();
    ASSERT_NE(sheetView, nullptr);
    CModelessProfileSheet* sheet = sheetView->GetSheet();
    const int index = sheet->FindPageIndex(CModelessProfileSheet::kData);
    ASSERT_GE(index, 0);
    sheet->SetActivePage(index);
    QApplication::processEvents();
    auto* page = dynamic_cast<CProfileDataPage*>(sheet->GetPage(index));
    ASSERT_NE(page, nullptr);
    CProfileDocument* profile = m_app->GetDocument()->GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    const auto heading = [page] {
        return page->GetList()->GetHeader()->model()->headerData(0, Qt::Horizontal).toString().toStdString();
    };
    // The Events page's start and stop columns name the same format when
    // the user turns to it.
    const int eventsIndex = sheet->FindPageIndex(CModelessProfileSheet::kEvents);
    auto* events = dynamic_cast<CProfileAlarmsPage*>(sheet->GetPage(eventsIndex));
    ASSERT_NE(events, nullptr);
    const auto eventHeadings = [&] {
        sheet->SetActivePage(eventsIndex);
        const QAbstractItemModel* model = events->GetList()->GetHeader()->model();
        const std::string both = model->headerData(0, Qt::Horizontal).toString().toStdString() + "|" +
                                 model->headerData(1, Qt::Horizontal).toString().toStdString();
        sheet->SetActivePage(index);
        return both;
    };
    // What the rows show: the first row's time.
    const auto firstRow = [page, profile] {
        std::string text;
        profile->FormatSampleTime(0, 0, page->GetList()->GetTimeStyle(), text);
        return text;
    };
    CViewGraphContainer* graph = nullptr;
    for (CView* v : Frame()->LayoutViews())
        if (auto* g = dynamic_cast<CViewGraphContainer*>(v))
            graph = g;
    ASSERT_NE(graph, nullptr);

    const struct Step {
        const char* name;
        int command;  // 0: as opened
        const char* pattern;
        bool clock;
    } steps[] = {
        {"as opened", 0, "HHH:MM:SS", true},
        {"Time Relative", ID_GRAPH_TIME_RELATIVE, "MMM:SS", false},
        {"Time Absolute", ID_GRAPH_TIME_ABSOLUTE, "HHH:MM:SS", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.command) {
            qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
            ASSERT_TRUE(graph->OnCmdMsg(s.command, msg));
            QApplication::processEvents();
        }
        EXPECT_EQ(profile->GetInfo(ZLM_RELATIVE_TIME) == 0, s.clock);
        EXPECT_EQ(heading(), std::string("Time\n (") + s.pattern + ")");
        EXPECT_EQ(eventHeadings(), std::string("Start\n(") + s.pattern + ")|Stop\n(" + s.pattern + ")");
        // Clock times read hours, minutes and seconds of the day; durations
        // run from 000:00 at the oven start.
        const std::string row = firstRow();
        EXPECT_EQ(std::count(row.begin(), row.end(), ':'), s.clock ? 2 : 1) << row;
    }
    Grab("secondhour-data-page-clock-times");
    m_app->GetDocument()->SetModifiedFlag(false);  // the x-axis choice is not to be saved here
}

}  // namespace

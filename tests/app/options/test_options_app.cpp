// Tools > Options in the running program: a language chosen on the System
// Configuration page reaches every open window, as the language bar does;
// the values go to the application; Cancel changes nothing.
#include "tests/app/apptest.h"

#include "app/options/graphoptions.h"
#include "app/options/programoptions.h"
#include "views/graphview/graphkinds.h"
#include "views/graphview/graphview.h"
#include "ui/common/flagcombobox.h"
#include "ui/controls/propertysheet.h"
#include "data/profiledocument.h"
#include "graph/base/graph.h"
#include "views/pages/columndlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>

using apptest::AppFixture;

namespace {

// What the main window says: its menu bar, and the tabs and labels of the
// sheets and pages on screen.
std::vector<std::string> WindowTexts(CMainFrame* frame)
{
    std::vector<std::string> texts;
    for (QAction* a : frame->menuBar()->actions())
        texts.push_back(a->text().toStdString());
    for (const QTabBar* bar : frame->centralWidget()->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            texts.push_back(bar->tabText(i).toStdString());
    for (const CPropertyPage* page : frame->centralWidget()->findChildren<CPropertyPage*>())
        for (const QLabel* l : page->findChildren<QLabel*>())
            texts.push_back(l->text().toStdString());
    return texts;
}

// Runs Tools > Options and acts on the sheet once it is open.
void RunOptions(CMainFrame* frame, const std::function<void(CProgramOptions&)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* sheet = qobject_cast<CProgramOptions*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        act(*sheet);
    });
    frame->ExecuteCommand(ID_TOOLS_OPTIONS);
}

void ChooseLanguage(CProgramOptions& sheet, int id)
{
    CFlagComboBox* box = sheet.m_pSystem->LanguageBox();
    for (int i = 0; i < box->count(); ++i)
        if (CProgramOptionsSystemConfiguration::LanguageIdOf(box->itemText(i)) == id)
            box->setCurrentIndex(i);
}

}  // namespace

TEST_F(AppFixture, ALanguageChosenInTheOptionsReachesEveryOpenWindow)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    AnswerMessageBoxes();
    const auto english = WindowTexts(Frame());

    // Cancel: nothing changes.
    RunOptions(Frame(), [](CProgramOptions& sheet) {
        ChooseLanguage(sheet, 1031);
        sheet.reject();
    });
    EXPECT_EQ(m_app->GetLanguageId(), 1033);
    EXPECT_EQ(WindowTexts(Frame()), english);

    RunOptions(Frame(), [](CProgramOptions& sheet) {
        ChooseLanguage(sheet, 1031);
        sheet.m_pSystem->TemperatureBox()->setCurrentIndex(1);
        sheet.accept();
    });
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_app->GetLanguageId(), 1031);
    EXPECT_EQ(m_app->m_nDefaultTemperatureUnit, 1);
    EXPECT_TRUE(m_messages.empty());  // the level did not change: no restart message
    const auto german = WindowTexts(Frame());
    EXPECT_NE(german, english);
    // The same mode built afresh in German says the same.
    Frame()->ExecuteCommand(ID_MODE_OVENS);
    Frame()->ExecuteCommand(ID_MODE_PROFILES);
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowTexts(Frame()), german);
    // The menu bar's first menu is the German one.
    const std::vector<qrv::LangMenuItem> menu = qrv::LoadMenu(128);
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(Frame()->menuBar()->actions().first()->text().toStdString(), menu.front().text);
    Grab("options-relanguage");
}

TEST_F(AppFixture, AChangedUserLevelRebuildsTheMenusAndAsksForARestart)
{
    qrv::WriteSettingInt("OverView", "Level", 0);
    ASSERT_TRUE(Start());
    AnswerMessageBoxes();
    RunOptions(Frame(), [](CProgramOptions& sheet) {
        EXPECT_EQ(sheet.ShownPages().size(), 4u);  // a Basic user
        sheet.m_pSystem->UserLevelBox()->setCurrentIndex(2);
        sheet.accept();
    });
    EXPECT_TRUE(WaitFor([this] { return !m_messages.empty(); }));
    EXPECT_EQ(m_app->GetUserLevel(), 2);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Please re-start application for this setting to take effect.");
}

// The graph view's Options command opens the sheet of the graph shown; OK
// writes it and the graph takes the new gridlines.
TEST_F(AppFixture, TheGraphViewsOptionsOpenTheSheetOfItsGraph)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    auto* view = Frame()->centralWidget()->findChild<CViewGraphContainer*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetGraphType(), GraphType2D);
    const uint64_t before = view->DocumentGeneration();
    QTimer::singleShot(0, [] {
        auto* sheet = qobject_cast<COptionSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        auto* page = qobject_cast<C2DOptionsGridlinesPage*>(sheet->GetSheet()->GetPage(0));
        ASSERT_NE(page, nullptr);
        page->m_enabled[0]->setChecked(true);
        sheet->accept();
    });
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    ASSERT_TRUE(view->OnCmdMsg(ID_GRAPH_OPTIONS, msg));
    EXPECT_EQ(qrv::ReadSettingIndexed("Graph Options", "Graph Axis", 0, 0), 1);
    // The views heard of the new gridlines.
    EXPECT_GT(view->DocumentGeneration(), before);
}

// --- The temperature unit --------------------------------------------------------------------

namespace {

struct UnitCase {
    const char* name;
    const char* file;  // below the example library
    int mode;
};

class OneTemperatureUnit : public AppFixture, public ::testing::WithParamInterface<UnitCase> {
protected:
    CViewGraphContainer* Graph() const
    {
        for (CView* v : Frame()->LayoutViews())
            if (auto* graph = dynamic_cast<CViewGraphContainer*>(v))
                return graph;
        return nullptr;
    }
};

// Fahrenheit chosen in the options while a profile, a template or an oven is
// open: its graph, and the column editor of a profile, show °F at once; the
// document is not changed by it.
TEST_P(OneTemperatureUnit, AUnitChosenInTheOptionsReachesTheOpenGraph)
{
    const UnitCase& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString((apptest::Examples() / c.file).string())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == c.mode; }));
    AnswerMessageBoxes();
    ASSERT_NE(Graph(), nullptr);
    ASSERT_NE(Graph()->GetGraph(), nullptr);
    ASSERT_EQ(Graph()->GetGraph()->GetTemperatureUnit(), 0);

    RunOptions(Frame(), [](CProgramOptions& sheet) {
        sheet.m_pSystem->TemperatureBox()->setCurrentIndex(1);
        sheet.accept();
    });
    QCoreApplication::processEvents();
    ASSERT_EQ(m_app->m_nDefaultTemperatureUnit, 1);
    EXPECT_EQ(Graph()->GetGraph()->GetTemperatureUnit(), 1);
    EXPECT_FALSE(m_app->GetDocument()->IsModified());
    if (auto* profile = m_app->GetDocument()->GetProfileDocument()) {
        CDlgColumn column;
        column.Init(profile, true, 0, -1);
        EXPECT_EQ(column.TemperatureUnit(), 1);
        EXPECT_TRUE(column.TemperatureField(0)->suffix().contains(QStringLiteral("°F")));
    }
    Grab(std::string("unit-fahrenheit-") + c.name);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    OpenDocuments, OneTemperatureUnit,
    ::testing::Values(UnitCase{"Profile", "Profiles/10234-17__Powder panels.qrv", 7},
                      UnitCase{"Template", "Templates/Powder Line 1.tem", 6},
                      UnitCase{"Oven", "Ovens/Powder Line 1/oven.ovn", 2}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

// A profile kept in °C opened while the option says °F: its graph, its
// results and its column editor agree on the profile's unit.
TEST_F(OneTemperatureUnit, TheColumnEditorShowsTheUnitOfTheGraph)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    qrv::WriteSettingInt("OverView", "Default Temperature", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 7; }));
    ASSERT_NE(Graph(), nullptr);
    CProfileDocument* profile = m_app->GetDocument()->GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    const int shown = Graph()->GetGraph()->GetTemperatureUnit();
    EXPECT_EQ(shown, profile->GetTemperatureUnit());
    CDlgColumn column;
    column.Init(profile, true, 0, -1);
    EXPECT_EQ(column.TemperatureUnit(), shown);
}

}  // namespace

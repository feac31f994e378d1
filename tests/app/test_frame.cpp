// The main frame's update handlers and texts through the command routing:
// the menu bar by user level and feature set, the window title, tool tips,
// the recent-file numbering and the help-context stack.
#include "tests/app/apptest.h"

#include "app/resources.h"
#include "views/results/viewservices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <set>
#include <vector>

using apptest::AppFixture;

namespace {

std::vector<std::string> TopLevel(CMainFrame* frame)
{
    std::vector<std::string> out;
    for (QAction* a : frame->menuBar()->actions())
        out.push_back(StripAmpersands(a->text().toStdString()));
    return out;
}

// The commands of File > Open in the frame's menu.
std::set<int> OpenCommands(const CMenuModel& menu)
{
    std::set<int> ids;
    if (menu.items.empty() || menu.items[0].items.empty())
        return ids;
    for (const CMenuItem& item : menu.items[0].items[0].items)
        ids.insert(item.id);
    return ids;
}

bool Has(const CMenuModel& menu, int id) { return menu.FindCommand(id) != nullptr; }

struct MenuCase {
    int level;
    std::set<int> absent;  // features switched off
    std::vector<std::string> bar;
    std::set<int> open;
    bool scriptEditor, import, printPreview, saveZoom;
    friend void PrintTo(const MenuCase& c, std::ostream* os) { *os << "level " << c.level; }
};

}  // namespace

class MenuByLevel : public AppFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuByLevel, MenuBarFollowsLevelAndFeatures)
{
    const MenuCase& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", c.level);
    ASSERT_TRUE(Start({}, [&](CQRVApp& app) { app.OverrideModeFlags([&](int n) { return !c.absent.count(n); }); }));
    EXPECT_EQ(TopLevel(Frame()), c.bar);
    const CMenuModel& menu = Frame()->MenuModel();
    EXPECT_EQ(OpenCommands(menu), c.open);
    EXPECT_EQ(Has(menu, 32896), c.scriptEditor);
    EXPECT_EQ(Has(menu, 33049), c.import);
    EXPECT_EQ(Has(menu, 57609), c.printPreview);
    EXPECT_EQ(Has(menu, 33068), c.saveZoom);
    // The help entries go; About names the product with the level.
    EXPECT_FALSE(Has(menu, 57667));
    EXPECT_FALSE(Has(menu, 57666));
    EXPECT_FALSE(Has(menu, 57668));
    ASSERT_TRUE(Has(menu, 57664));
    EXPECT_EQ(menu.FindCommand(57664)->text, "&About " + m_app->GetProductTitle(true) + "...");
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MenuByLevel,
    ::testing::Values(
        // The program starts in the profiles mode, whose Profile menu stands
        // before the last two menus.
        // Basic as this build: File, Logger, Tools, Help; profiles and paint
        // types (feature 4) to open, no print preview (feature 6).
        MenuCase{0, {5, 6}, {"File", "Logger", "Profile", "Tools", "Help"}, {33017, 32784}, false, true, false, true},
        // Basic without feature 4, with features 5 and 6.
        MenuCase{0, {4}, {"File", "Logger", "Profile", "Tools", "Help"}, {33017, 33018}, false, true, true, true},
        // Advanced: all six menus, every kind to open, no script editor.
        MenuCase{1, {}, {"File", "Edit", "Logger", "View", "Profile", "Tools", "Help"},
                 {32782, 32783, 33018, 32784, 33073, 33074, 32785, 33017}, false, true, true, false},
        // Professional with the script editor; without ovens, bands and import.
        MenuCase{2, {7, 10, 15}, {"File", "Edit", "Logger", "View", "Profile", "Tools", "Help"},
                 {33018, 32784, 33074, 32785, 33017}, true, false, true, false}));

TEST_F(AppFixture, BasicUsersGetTheSmallStandardBarOthersTheLargeOne)
{
    for (int level : {0, 1}) {
        qrv::WriteSettingInt("OverView", "Level", level);
        ASSERT_TRUE(Start());
        std::vector<int> ids;
        for (QAction* a : Frame()->ToolBar(0)->actions())
            ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        EXPECT_EQ(ids, LoadToolBarResource(level == 0 ? 128 : 227)) << "level " << level;
        // The Setup bar keeps only the modes this user has.
        std::set<int> setup;
        for (QAction* a : Frame()->ToolBar(2)->actions())
            setup.insert(a->data().toInt());
        if (level == 0)
            EXPECT_EQ(setup, (std::set<int>{32831}));
        else
            EXPECT_EQ(setup.size(), 7u);
        // The profile sheet's library links ask the frame the same question.
        const auto& available = qrv::views::Services().modeCommandAvailable;
        ASSERT_TRUE(available);
        EXPECT_EQ(available(32828), level != 0) << "level " << level;
        EXPECT_TRUE(available(32831)) << "level " << level;
        m_app->ExitInstance();
        m_app.reset();
    }
}

TEST_F(AppFixture, BarsOfAbsentFeaturesAreHidden)
{
    ASSERT_TRUE(Start({}, [](CQRVApp& app) { app.OverrideModeFlags([](int n) { return n != 28 && n != 30; }); }));
    EXPECT_FALSE(Frame()->ToolBar(0)->isVisible());
    EXPECT_TRUE(Frame()->ToolBar(1)->isVisible());
    EXPECT_FALSE(Frame()->ToolBar(2)->isVisible());
    EXPECT_FALSE(Frame()->ToolBar(3)->isVisible());
    EXPECT_TRUE(Frame()->LanguageBar() != nullptr);
}

TEST_F(AppFixture, ModeCommandsAreCheckedForTheCurrentModeThroughTheRouting)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    const qrv::cmd::CmdUI profiles = Frame()->QueryCommand(ID_MODE_PROFILES);
    EXPECT_TRUE(profiles.enabled);
    EXPECT_EQ(profiles.checked, std::optional<bool>(true));
    EXPECT_EQ(Frame()->QueryCommand(ID_MODE_OVENS).checked, std::optional<bool>(false));
    // The logger commands come with the logger link.
    EXPECT_TRUE(Frame()->QueryCommand(ID_DOWNLOAD_ALL).enabled);
    EXPECT_TRUE(Frame()->QueryCommand(ID_USER_SETTINGS).enabled);
    EXPECT_TRUE(Frame()->QueryCommand(ID_CONFIGURE_TEST).enabled);
    EXPECT_TRUE(Frame()->QueryCommand(ID_REAL_TIME).enabled);
    // A command nobody handles is disabled.
    EXPECT_FALSE(Frame()->QueryCommand(32001).enabled);
    // Running a mode command switches the layout; the same again does nothing.
    Frame()->ExecuteCommand(ID_MODE_TEMPLATES);
    EXPECT_EQ(Frame()->GetMode(), 6);
    EXPECT_EQ(m_app->GetCurrentHelpContext(), 72380u);
    EXPECT_EQ(Frame()->SwitchMode(6), 0);
}

TEST_F(AppFixture, TitleFollowsTheFramesRule)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    CSrcDoc* doc = m_app->GetDocument();
    struct Case {
        std::string title;
        bool modified;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"10234-17__Powder panels", false, "Powder panels - Curaval (Basic) [Profile] "},
        {"10234-17__Powder panels", true, "Powder panels* - Curaval (Basic) [Profile] "},
        {"Batch oven", false, "Batch oven - Curaval (Basic) [Profile] "},
        {"__Leading", false, "__Leading - Curaval (Basic) [Profile] "},
        {"", true, "* - Curaval (Basic) [Profile] "},
        {"", false, "Curaval (Basic) [Profile] "},
    };
    for (const Case& c : cases) {
        doc->SetTitle(c.title);
        doc->SetModifiedFlag(c.modified);
        EXPECT_EQ(Frame()->BuildTitle(), c.expected) << c.title;
    }
    // The idle tick notices a change of the modified mark.
    doc->SetTitle("Powder panels");
    doc->SetModifiedFlag(false);
    m_app->OnIdle();
    doc->SetModifiedFlag(true);
    m_app->OnIdle();
    EXPECT_EQ(Frame()->windowTitle().toStdString(), "Powder panels* - Curaval (Basic) [Profile] ");
    doc->SetModifiedFlag(false);
}

TEST_F(AppFixture, ToolTipsAreTheCommandTipWithTheShortcutCutAtEightyCharacters)
{
    ASSERT_TRUE(Start());
    // The key of the main window's accelerator table follows the tip.
    EXPECT_EQ(Frame()->GetToolTipText(57603), "Save (Ctrl+S)");
    EXPECT_EQ(Frame()->GetToolTipText(57604), "Save As") << "no key";
    Frame()->m_bToolTipShortcuts = false;
    EXPECT_EQ(Frame()->GetToolTipText(57603), "Save");
    Frame()->m_bToolTipShortcuts = true;
    // A command without a string has no tip at all.
    EXPECT_EQ(Frame()->GetToolTipText(32001), "");
}

TEST(ToolTipText, AppendingStopsAtEightyCharacters)
{
    struct Case {
        size_t tipLength;
        size_t textLength;
        size_t resultLength;
        bool cut;
    };
    const std::vector<Case> cases = {
        {10, 5, 18, false},   // fits: " (" + 5 + ")"
        {70, 6, 79, false},   // exactly to the limit
        {70, 7, 79, true},    // one too many: cut to "..)"
        {75, 20, 79, true},   // four left: cut
        {76, 20, 76, false},  // three left: too few to cut, nothing appended
        {40, 100, 79, true},
    };
    for (const Case& c : cases) {
        std::string tip(c.tipLength, 'a');
        AppendToToolTip(tip, std::string(c.textLength, 'b'));
        EXPECT_EQ(tip.size(), c.resultLength) << c.tipLength << "+" << c.textLength;
        EXPECT_EQ(tip.size() >= 3 && tip.compare(tip.size() - 3, 3, "..)") == 0, c.cut);
    }
}

TEST_F(AppFixture, RecentFilesAreNumberedOneToZeroThenOneAgainThenPlain)
{
    ASSERT_TRUE(Start());
    CQRVRecentFileList& list = *m_app->GetRecentFileList();
    for (int i = 16; i >= 1; --i)
        list.Add("/data/run" + std::to_string(i) + ".txt");
    const std::vector<std::string> texts = list.MenuTexts("/elsewhere/");
    ASSERT_EQ(texts.size(), 16u);
    EXPECT_EQ(texts[0], "&1 /data/run1.txt");
    EXPECT_EQ(texts[8], "&9 /data/run9.txt");
    EXPECT_EQ(texts[9], "&0 /data/run10.txt");
    EXPECT_EQ(texts[10], "&1 /data/run11.txt");
    EXPECT_EQ(texts[11], "/data/run12.txt");
    EXPECT_EQ(texts[15], "/data/run16.txt");

    // The File menu shows them in place of its placeholder.
    QMenu* file = Frame()->menuBar()->actions()[0]->menu();
    emit file->aboutToShow();
    int shown = 0;
    for (QAction* a : file->actions())
        if (a->objectName().startsWith("recent57616_"))
            ++shown;
    EXPECT_EQ(shown, 16);
}

TEST_F(AppFixture, HelpContextStackIsBoundedAndKeepsItsBase)
{
    ASSERT_TRUE(Start());
    // Popping below the base entry leaves it.
    for (int i = 0; i < 20; ++i)
        m_app->PopHelpContext();
    EXPECT_EQ(m_app->GetHelpContextDepth(), 1);
    const uint32_t base = m_app->GetCurrentHelpContext();
    // Pushes beyond ten are ignored; the top stays the tenth entry.
    for (uint32_t i = 1; i <= 15; ++i)
        m_app->PushHelpContext(1000 + i);
    EXPECT_EQ(m_app->GetHelpContextDepth(), CQRVApp::kHelpContextCapacity);
    EXPECT_EQ(m_app->GetCurrentHelpContext(), 1009u);
    for (int i = 0; i < 20; ++i)
        m_app->PopHelpContext();
    EXPECT_EQ(m_app->GetCurrentHelpContext(), base);
}

TEST_F(AppFixture, OpenCommandsPreselectTheirKindsFilter)
{
    ASSERT_TRUE(Start());
    const std::string filter = m_app->LoadString(1273);
    EXPECT_EQ(CQRVApp::FilterIndexOf(filter, "tarvel"), 6);
    EXPECT_EQ(CQRVApp::FilterIndexOf(filter, "qrv"), 8);
    EXPECT_EQ(CQRVApp::FilterIndexOf(filter, "ovn"), 1);
    EXPECT_EQ(CQRVApp::FilterIndexOf(filter, "xyz"), 0);
}

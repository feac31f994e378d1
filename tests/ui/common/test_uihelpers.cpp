// The application-wide helpers: the logger-activity hook, popup placement
// and command-update of popup menus, foldable dialogs, embedded sheets,
// selecting a file in a tree, the company details and library versions.
#include "ui/common/uihelpers.h"

#include "platform/cmd/cmdtarget.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "ui/controls/panestatusbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include <dlfcn.h>
#include <map>
#include <vector>

namespace {

using qrv::registry::Registry;

TEST(LoggerActivity, ReachesTheInstalledHandlerOnly)
{
    ShowLoggerActivity(1);  // no handler: nothing happens
    std::vector<int> states;
    SetLoggerActivityHandler([&](int state) { states.push_back(state); });
    ShowLoggerActivity(1);
    ShowLoggerActivity(2);
    ShowLoggerActivity(0);
    SetLoggerActivityHandler(nullptr);
    ShowLoggerActivity(1);
    EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
}

TEST(PopupPositionClear, NeverCoversTheRectangle)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize menu(200, 300);
    struct Case {
        QPoint at;
        QRect clear;
        QPoint expect;
    };
    const Case cases[] = {
        // Room below: the menu opens under the rectangle.
        {{100, 100}, QRect(90, 90, 40, 20), {100, 110}},
        // No room below: above it.
        {{100, 700}, QRect(90, 690, 40, 20), {100, 390}},
        // At the right edge the menu moves left into the screen.
        {{950, 100}, QRect(940, 90, 40, 20), {800, 110}},
    };
    for (const Case& c : cases) {
        const QPoint pos = PopupPositionClear(menu, c.at, c.clear, screen);
        EXPECT_EQ(pos, c.expect);
        EXPECT_FALSE(QRect(pos, menu).intersects(c.clear));
    }
    // Without a rectangle the point stays.
    EXPECT_EQ(PopupPositionClear(menu, {10, 20}, QRect(), screen), QPoint(10, 20));
}

// A command target that answers some ids and removes an item on one of them.
class Target : public qrv::cmd::CmdTarget {
public:
    QMenu* menu = nullptr;
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override
    {
        if (!msg.IsUpdate())
            return false;
        switch (id) {
        case 100: msg.ui->Enable(false); return true;
        case 101: msg.ui->SetCheck(true); return true;
        case 102:
            // Removes item 103 while the walk goes on.
            for (QAction* a : menu->actions())
                if (a->data().toInt() == 103)
                    menu->removeAction(a);
            msg.ui->Enable(true);
            return true;
        case 200: msg.ui->Enable(false); return true;  // first item of the sub-menu
        default: return false;
        }
    }
};

TEST(UpdateMenuPopupUI, RunsTheHandlersOverThePopup)
{
    QMenu menu;
    Target target;
    target.menu = &menu;
    auto add = [&](QMenu* m, int id) {
        QAction* a = m->addAction(QString::number(id));
        a->setData(id);
        return a;
    };
    QAction* disabled = add(&menu, 100);
    QAction* checked = add(&menu, 101);
    menu.addSeparator();
    QAction* remover = add(&menu, 102);
    add(&menu, 103);
    QAction* noHandler = add(&menu, 104);
    QAction* framework = add(&menu, 0xF100);  // at or above 0xF000: left alone
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    add(sub, 200);

    UpdateMenuPopupUI(&target, &menu, true);
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_TRUE(checked->isChecked());
    EXPECT_TRUE(remover->isEnabled());
    EXPECT_FALSE(noHandler->isEnabled());
    EXPECT_TRUE(framework->isEnabled());
    EXPECT_FALSE(sub->menuAction()->isEnabled());
    EXPECT_EQ(menu.actions().size(), 7);

    // Without the flag a command without a handler keeps its state.
    noHandler->setEnabled(true);
    UpdateMenuPopupUI(&target, &menu, false);
    EXPECT_TRUE(noHandler->isEnabled());
}

// A dialog with an upper part, the collapsed-height marker, a lower part and
// the full-height marker, placed by hand as a dialog template places them.
TEST(ExpandDialog, FoldingDisablesAndHidesTheLowerPartAndUnfoldingBringsItBack)
{
    QWidget dialog;
    dialog.resize(300, 200);
    auto* upper = new QLineEdit(&dialog);
    upper->setGeometry(10, 10, 200, 20);
    auto* more = new QPushButton(QStringLiteral("Advanced >>"), &dialog);
    more->setGeometry(220, 10, 70, 20);
    auto* markerA = new QLabel(&dialog);
    markerA->setGeometry(0, 60, 1, 1);
    auto* lower = new QLineEdit(&dialog);
    lower->setGeometry(10, 80, 200, 20);
    auto* lowerCheck = new QCheckBox(QStringLiteral("Option"), &dialog);
    lowerCheck->setGeometry(10, 120, 200, 20);
    auto* markerB = new QLabel(&dialog);
    markerB->setGeometry(0, 180, 1, 1);
    more->setCheckable(true);
    more->setChecked(true);  // expanded
    dialog.show();
    lower->setFocus();

    EXPECT_FALSE(ExpandDialog(&dialog, markerA, markerB, more));
    EXPECT_FALSE(more->isChecked());
    EXPECT_EQ(dialog.height(), 60);
    EXPECT_EQ(dialog.width(), 300);
    EXPECT_FALSE(lower->isEnabled());
    EXPECT_FALSE(lowerCheck->isEnabled());
    EXPECT_FALSE(lower->isVisible());
    EXPECT_TRUE(upper->isEnabled());
    // The focus left the folded part for a tab stop that can be reached.
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_TRUE(dialog.focusWidget()->isEnabled());
    EXPECT_TRUE(dialog.focusWidget()->isVisible());

    EXPECT_TRUE(ExpandDialog(&dialog, markerA, markerB, more));
    EXPECT_TRUE(more->isChecked());
    EXPECT_EQ(dialog.height(), 180);
    EXPECT_TRUE(lower->isEnabled());
    EXPECT_TRUE(lowerCheck->isEnabled());
    EXPECT_TRUE(lower->isVisible());
}

TEST(PlaceSheet, OntoAPlaceholderEveryPageActivatedOnceThenTheActiveOneAgain)
{
    QWidget dialog;
    dialog.resize(400, 300);
    auto* placeholder = new QLabel(&dialog);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setGeometry(20, 30, 250, 180);
    auto* sheet = new QTabWidget;
    for (int i = 0; i < 3; ++i)
        sheet->addTab(new QWidget, QStringLiteral("Page %1").arg(i));
    sheet->setCurrentIndex(1);
    ASSERT_TRUE(CreateChildPropertySheet(&dialog, sheet));
    EXPECT_EQ(sheet->parentWidget(), &dialog);

    QSignalSpy activated(sheet, &QTabWidget::currentChanged);
    EXPECT_FALSE(PlaceSheetAtControl(&dialog, sheet, QStringLiteral("nothing")));
    EXPECT_EQ(activated.count(), 0);
    ASSERT_TRUE(PlaceSheetAtControl(&dialog, sheet, QStringLiteral("placeholder")));
    EXPECT_EQ(sheet->geometry(), QRect(20, 30, 250, 180));
    std::vector<int> order;
    for (const auto& args : activated)
        order.push_back(args.at(0).toInt());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 1}));
    EXPECT_EQ(sheet->currentIndex(), 1);
}

// A library tree as the browsers show it: a root item, folders, files
// shown without their extension.
class SelectTreePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = new QTreeWidgetItem(&tree, {QStringLiteral("Ovens")});
        auto* line1 = new QTreeWidgetItem(root, {QStringLiteral("Line 1")});
        new QTreeWidgetItem(line1, {QStringLiteral("Summer")});
        new QTreeWidgetItem(line1, {QStringLiteral("Winter")});
        new QTreeWidgetItem(root, {QStringLiteral("Line 2")});  // an oven without set-ups
        auto* sub = new QTreeWidgetItem(root, {QStringLiteral("Plant")});
        auto* deeper = new QTreeWidgetItem(sub, {QStringLiteral("Line 1")});
        new QTreeWidgetItem(deeper, {QStringLiteral("Night")});
    }
    QTreeWidget tree;
    QTreeWidgetItem* root = nullptr;
};

TEST_F(SelectTreePathTest, MatchesLevelByLevel)
{
    const QString base = QStringLiteral("/lib/Ovens/");
    struct Case {
        const char* path;
        const char* selected;  // "parent/text", null: nothing
    };
    const Case cases[] = {
        {"/lib/Ovens/Line 1/oven.ovn", "Ovens/Line 1"},
        {"/lib/Ovens/Line 1/Winter.ost", "Line 1/Winter"},
        {"/lib/Ovens/Line 2/oven.ovn", "Ovens/Line 2"},
        {"/lib/Ovens/Plant/Line 1/Night.ost", "Line 1/Night"},
        // The item's own text ignores case when it ends the match.
        {"/lib/Ovens/line 2/oven.ovn", "Ovens/Line 2"},
        // A name that only begins like an item does not match it.
        {"/lib/Ovens/Line 10/oven.ovn", nullptr},
        // Outside the root folder nothing is selected.
        {"/elsewhere/Line 1/oven.ovn", nullptr},
    };
    for (const Case& c : cases) {
        tree.setCurrentItem(nullptr);
        QTreeWidgetItem* found = SelectTreePath(&tree, QString::fromUtf8(c.path), base);
        if (!c.selected) {
            EXPECT_EQ(found, nullptr) << c.path;
            EXPECT_EQ(tree.currentItem(), nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(tree.currentItem(), found);
        EXPECT_EQ((found->parent()->text(0) + "/" + found->text(0)).toStdString(), c.selected) << c.path;
        EXPECT_TRUE(found->parent()->isExpanded());
    }
}

class CompanyDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { qrv::SetSettingsRoots("ZLM Curaval", "Curaval"); }
    void TearDown() override { Registry::instance().configure("ZLM Curaval"); }
    void Machine(const std::string& text)
    {
        std::ofstream(dir / "machine.reg") << "Windows Registry Editor Version 5.00\n\n" << text;
        Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
    }
    TempDir dir;
};

TEST_F(CompanyDetailsTest, ReadsTheMachineWideSectionOfTheVersion)
{
    Machine("[HKEY_LOCAL_MACHINE\\software\\Ostavik\\Curaval\\4.0]\n"
            "\"Company\"=\"Acme Coatings\"\n\"Site\"=\"Hall 2\"\n\"Logo\"=\"/srv/logo.png\"\n"
            "\"Stretch\"=dword:00000001\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"RegisteredOrganization\"=\"Registered Ltd\"\n");
    CCompanyDetails details;
    LoadCompanyDetails(details);
    EXPECT_EQ(details.m_strCompany, "Acme Coatings");
    EXPECT_EQ(details.m_strSite, "Hall 2");
    EXPECT_EQ(details.m_strLogo, "/srv/logo.png");
    EXPECT_EQ(details.m_nStretch, 1);
}

TEST_F(CompanyDetailsTest, WithoutStoredDetailsTheRegisteredOrganisationIsTheCompany)
{
    // The first key has an empty organisation: the second one is asked.
    Machine("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion]\n"
            "\"RegisteredOrganization\"=\"\"\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion]\n"
            "\"RegisteredOrganization\"=\"Registered Ltd\"\n");
    CCompanyDetails details;
    details.m_nStretch = 5;
    LoadCompanyDetails(details);
    EXPECT_EQ(details.m_strCompany, "Registered Ltd");
    EXPECT_EQ(details.m_strSite, "");
    EXPECT_EQ(details.m_strLogo, "");
    EXPECT_EQ(details.m_nStretch, 0);

    Machine("");
    LoadCompanyDetails(details);
    EXPECT_EQ(details.m_strCompany, "");
}

TEST(GetDllVersion, FalseForALibraryWithoutTheEntryOrNoLibrary)
{
    DllVersionInfo info;
    info.dwMajorVersion = 77;
    // A language library has no version entry.
    const std::string language = std::string(QRV_BIN_DIR) + "/txr409.so";
    EXPECT_FALSE(GetDllVersion(language, info));
    EXPECT_EQ(::dlopen(language.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_FALSE(GetDllVersion(std::string(QRV_BIN_DIR) + "/no-such-library.so", info));
    EXPECT_FALSE(GetDllVersion("txr.so", info));  // a bare name is never searched for
    EXPECT_EQ(info.dwMajorVersion, 77u);
}

TEST(GetDllVersion, CallsTheEntryWithASizedZeroedRecordAndUnloadsAgain)
{
    DllVersionInfo info;
    info.dwMajorVersion = 77;  // the record handed over is zeroed first
    ASSERT_TRUE(GetDllVersion(QRV_DLLVERSION_MODULE, info));
    EXPECT_EQ(info.cbSize, 20u);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 10u);
    EXPECT_EQ(info.dwBuildNumber, 4u);
    EXPECT_EQ(info.dwPlatformID, 2u);
    EXPECT_EQ(::dlopen(QRV_DLLVERSION_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// The corner mark of a clickable status pane: strokes at the bottom right
// corner, the first black, the others grey, and one highlight stroke.
TEST(Draw3DFrame, SixStrokesAndAHighlightInTheCornerPenKept)
{
    const QColor none(10, 20, 30), grey(127, 127, 127), black(Qt::black);
    const QColor light = QApplication::palette().color(QPalette::Light);
    QImage image(20, 16, QImage::Format_RGB32);
    image.fill(none);
    QPainter painter(&image);
    const QPen pen(QColor(1, 2, 3), 3);
    painter.setPen(pen);
    Draw3DFrame(painter, QRect(2, 2, 16, 12));
    EXPECT_EQ(painter.pen(), pen);
    painter.end();
    const int r = 17, b = 13;
    struct Case {
        int x, y;
        QColor colour;
    };
    const Case cases[] = {
        {r - 1, b, black}, {r, b - 1, black},     {r - 2, b, grey},      {r - 1, b - 1, grey}, {r - 6, b, grey},
        {r, b - 6, grey},  {r - 3, b - 3, grey},  {r - 5, b - 2, light}, {r - 3, b - 4, light}, {r - 1, b - 6, light},
        {r, b, none},      {r - 7, b, none},      {r - 4, b - 4, none},  {r - 8, b, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.pixelColor(c.x, c.y), c.colour) << c.x - r << "," << c.y - b;
}

// A bar of four panes (message, 10, 20, 30) with two controls in pane 20 and
// one in pane 30.
class PaneHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar.resize(600, 24);
        bar.SetIndicators({0, 10, 20, 30});
        bar.SetPaneInfo(2, 20, SBPS_NORMAL, 60);
        bar.SetPaneText(2, "pane text");
        edit = new QLineEdit;
        button = new QPushButton;
        label = new QLabel;
        ASSERT_TRUE(AttachPaneControl(&bar, edit, 20, true));
        ASSERT_TRUE(AttachPaneControl(&bar, button, 20, false));
        ASSERT_TRUE(AttachPaneControl(&bar, label, 30, true));
    }
    CPaneStatusBar bar;
    QPointer<QLineEdit> edit;
    QPointer<QPushButton> button;
    QPointer<QLabel> label;
};

TEST_F(PaneHelpersTest, WidthIsReadAndWrittenThroughThePaneInfo)
{
    EXPECT_EQ(GetPaneWidth(&bar, 2), 60);
    for (int outside : {-1, 4})
        EXPECT_EQ(GetPaneWidth(&bar, outside), 0) << outside;
    EXPECT_EQ(GetPaneWidth(nullptr, 2), 0);

    SetPaneWidth(&bar, 2, 140);
    CPaneInfo info;
    ASSERT_TRUE(bar.GetPaneInfoWithText(2, info));
    EXPECT_EQ(info.width, 140);
    EXPECT_EQ(info.id, 20);
    EXPECT_EQ(info.style, unsigned(SBPS_NORMAL));
    EXPECT_EQ(info.text, "pane text");
    // The controls follow the wider pane.
    const int edge = bar.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &bar);
    EXPECT_EQ(edit->geometry(), bar.GetItemRect(2).adjusted(edge, edge, -edge, -edge));

    SetPaneWidth(&bar, 4, 99);  // no such pane: nothing changes
    SetPaneWidth(nullptr, 2, 99);
    EXPECT_EQ(GetPaneWidth(&bar, 2), 140);
    EXPECT_EQ(bar.GetCount(), 4);
}

TEST_F(PaneHelpersTest, EnablingReachesEveryControlOfThePaneOnly)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        bool pane20, pane30;
    };
    const Step steps[] = {
        {"disable pane 20", [&] { EnablePaneControl(&bar, 2, false); }, false, true},
        {"disable pane 30", [&] { EnablePaneControl(&bar, 3, false); }, false, false},
        {"enable pane 20", [&] { EnablePaneControl(&bar, 2, true); }, true, false},
        {"a pane outside", [&] { EnablePaneControl(&bar, 7, true); }, true, false},
        {"the message pane has none", [&] { EnablePaneControl(&bar, 0, true); }, true, false},
        {"disabled style", [&] { SetPaneInfoEx(&bar, 2, 20, SBPS_DISABLED, 50); }, false, false},
        {"style without it", [&] { SetPaneInfoEx(&bar, 3, 30, SBPS_POPOUT, 50); }, false, true},
        {"normal style again", [&] { SetPaneInfoEx(&bar, 2, 20, SBPS_NORMAL, 70); }, true, true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(edit->isEnabled(), step.pane20) << step.what;
        EXPECT_EQ(button->isEnabled(), step.pane20) << step.what;
        EXPECT_EQ(label->isEnabled(), step.pane30) << step.what;
    }
    int id = 0, width = 0;
    unsigned style = 0;
    ASSERT_TRUE(bar.GetPaneInfo(2, id, style, width));
    EXPECT_EQ(width, 70);
    SetPaneInfoEx(&bar, 9, 20, SBPS_DISABLED, 5);  // no such pane: nothing
    EXPECT_TRUE(edit->isEnabled());

    // A control whose window is gone is passed over.
    delete edit.data();
    EnablePaneControl(&bar, 2, false);
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(PaneHelpersTest, AttachedControlsNeedAPaneAndGoWithItWhenAutoDestroyed)
{
    auto* stray = new QLabel;
    EXPECT_FALSE(AttachPaneControl(&bar, stray, 99, true));
    EXPECT_FALSE(AttachPaneControl(nullptr, stray, 20, true));
    delete stray;
    EXPECT_EQ(label->parentWidget(), &bar);
    ASSERT_TRUE(bar.RemovePane(20));
    EXPECT_TRUE(edit.isNull());     // auto-destroyed
    ASSERT_FALSE(button.isNull());  // kept, hidden
    EXPECT_TRUE(button->isHidden());
    delete button.data();
}

TEST(ScriptEditorFrame, ThereIsNoneAndSoNoActiveView)
{
    QWidget mainWindow;
    mainWindow.show();
    EXPECT_EQ(GetMainScriptFrame(), nullptr);
    EXPECT_EQ(GetActiveView(), nullptr);
}

TEST(GetFileVersion, OwnModulesHaveTheBuildsVersionOthersTheirLibraryNumbers)
{
    // Our own modules, next to the program (the tests run from there too).
    const std::array<uint16_t, 4> build{4, 0, 94, 0};
    std::array<uint16_t, 4> parts{};
    ASSERT_TRUE(GetFileVersion(std::string(QRV_BIN_DIR) + "/txr.so", parts));
    EXPECT_EQ(parts, build);
    parts = {};
    ASSERT_TRUE(GetFileVersion("/proc/self/exe", parts));
    EXPECT_EQ(parts, build);

    // Libraries elsewhere.
    TempDir dir;
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string elf("\x7f" "ELF\x02\x01\x01", 7);
    struct Case {
        std::string file;
        bool ok;
        std::array<uint16_t, 4> parts;
    };
    const Case cases[] = {
        {write("libdemo.so.6.4.2", elf), true, {6, 4, 2, 0}},
        {write("ld-demo.so.2", elf), true, {2, 0, 0, 0}},
        {write("libfull.so.1.2.3.4", elf), true, {1, 2, 3, 4}},
        {write("libdemo.so", elf), false, {}},
        {write("libmany.so.1.2.3.4.5", elf), false, {}},
        {write("libbig.so.70000", elf), false, {}},
        {write("libodd.so.1.x", elf), false, {}},
        {write("libempty.so.1..2", elf), false, {}},
        {write("libtext.so.1.2", "not a library"), false, {}},
        {write("libshort.so.1", "\x7f" "E"), false, {}},
        {(dir / "libmissing.so.1").string(), false, {}},
        {dir.path().string(), false, {}},
        {QRV_DLLVERSION_MODULE, false, {}},  // a library outside the program folder, no numbers
    };
    for (const Case& c : cases) {
        parts = {9, 9, 9, 9};
        EXPECT_EQ(GetFileVersion(c.file, parts), c.ok) << c.file;
        const std::array<uint16_t, 4> untouched{9, 9, 9, 9};
        EXPECT_EQ(parts, c.ok ? c.parts : untouched) << c.file;
    }
    // A link is followed to the file it names.
    std::filesystem::create_symlink(dir / "libdemo.so.6.4.2", dir / "libdemo.so.6");
    ASSERT_TRUE(GetFileVersion((dir / "libdemo.so.6").string(), parts));
    EXPECT_EQ(parts, (std::array<uint16_t, 4>{6, 4, 2, 0}));
}

}  // namespace

// A dialog shown after the fitting is installed is wide enough for a long
// (translated) title; one whose title fits keeps its own width, and no title
// makes a dialog wider than two thirds of its screen.
TEST(DialogTitles, EveryDialogShownIsWideEnoughForItsTitle)
{
    FitDialogTitlesWhenShown();
    struct Case {
        QString title;
        bool capped;
    };
    const Case cases[] = {
        {"Datenbank der älteren Software importieren - Auswahl der Chargen", false},
        {"OK", false},
        {QString(400, QChar('W')), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QDialog dialog;
        dialog.setWindowTitle(c.title);
        dialog.resize(120, 80);
        dialog.show();
        QApplication::processEvents();
        const int screenThird = dialog.screen()->availableGeometry().width() * 2 / 3;
        if (c.capped)
            EXPECT_LE(dialog.width(), std::max(120, screenThird));
        else
            EXPECT_GE(dialog.width(), std::min(WindowTitleWidth(&dialog), screenThird));
        EXPECT_GE(dialog.width(), 120);
    }
}

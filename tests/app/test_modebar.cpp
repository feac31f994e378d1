// The mode bar: where its caption, folder headers, groups and items lie,
// what a click does, the icon sizes and width it keeps, and how the main
// frame fills it by user level and features.
#include "tests/app/apptest.h"

#include "app/modebar.h"

#include <QDockWidget>

#include <set>

using apptest::AppFixture;

namespace {

// A bar of two folders: "Modes" (a named group of three items, then a
// separator group of one) and "Other" (one item).
struct Bar {
    COutlook2Ctrl bar;
    std::vector<int> run;
    std::set<int> checked;
    Bar()
    {
        bar.SetCommandHandlers(
            [this](int id) {
                qrv::cmd::CmdUI ui;
                ui.id = id;
                ui.Enable(true);
                ui.SetCheck(checked.count(id) != 0);
                return ui;
            },
            [this](int id) { run.push_back(id); });
        bar.AddFolder("Modes", {});
        bar.AddGroup("Open");
        bar.AddImageItem({}, "Ovens\nOven library", 294, 295, 32828);
        bar.AddImageItem({}, "Probe Layout", 300, 301, 32830);
        bar.AddImageItem({}, "Profile\nProfiles", 343, 344, 32833);
        bar.AddGroup("");
        bar.AddImageItem({}, "Express", 293, 290, 33057);
        bar.AddFolder("Other", {});
        bar.AddImageItem({}, "Templates", 330, 331, 32832);
        bar.SelectFolder(0, false);
        bar.resize(200, 400);
        bar.show();
        QTest::qWait(10);
    }
};

}  // namespace

class ModeBarTest : public AppFixture {};

TEST_F(ModeBarTest, ItemsAndHeadersLieWhereTheLayoutPutsThem)
{
    for (bool big : {true, false}) {
        SCOPED_TRACE(big);
        qrv::WriteSettingInt("Settings", "OutbarBig", big ? 1 : 0);
        Bar b;
        COutlook2Ctrl& bar = b.bar;
        const int h = big ? 36 : 17;
        EXPECT_EQ(bar.ItemHeight(), h);
        EXPECT_EQ(bar.Caption(), "Modes");
        bar.grab();  // lays it out as a paint does
        // Folder headers from the bottom up, 24 high with one pixel between.
        EXPECT_EQ(bar.Folder(1).rect, QRect(1, 400 - 24, 200 - 4 - 1, 24));
        EXPECT_EQ(bar.Folder(0).rect, QRect(1, 400 - 24 - 1 - 24, 200 - 4 - 1, 24));
        EXPECT_EQ(bar.FolderAt(QPoint(50, 390)), 1);
        EXPECT_EQ(bar.FolderAt(QPoint(50, 360)), 0);
        EXPECT_EQ(bar.FolderAt(QPoint(50, 100)), -1);
        // Below the 35-pixel caption and the sunken edge: the group header
        // (18), then the items; the separator group 7 + 8 further down.
        const int first = 35 + 2 + 18;
        const struct {
            int y;
            int command;
        } hits[] = {{first, 32828}, {first + h - 1, 32828}, {first + h, 32830}, {first + 2 * h + 1, 32833},
                    {first + 3 * h + 7 + 8, 33057}, {first + 3 * h + 3, 0}, {20, 0}};
        for (const auto& hit : hits) {
            const COutlook2Item* item = bar.ItemAt(QPoint(60, hit.y));
            EXPECT_EQ(item ? item->command : 0, hit.command) << hit.y;
        }
        const COutlook2Item* ovens = bar.FindItem(32828);
        EXPECT_EQ(ovens->rect, QRect(QPoint(3, first), QPoint(200 - 4 - 1 - 2 - 1, first + h - 1)));
        EXPECT_EQ(ovens->caption, "Ovens");
        EXPECT_EQ(ovens->description, "Oven library");
        EXPECT_EQ(bar.FindItem(32830)->description, "Probe Layout");
        // The strip on the right edge starts a drag, not a click.
        EXPECT_EQ(bar.SizerRect(), QRect(195, 0, 5, 400));
    }
}

TEST_F(ModeBarTest, ClickingAnItemRunsItsCommandUnlessItIsTheCurrentOne)
{
    Bar b;
    b.checked = {32833};
    b.bar.grab();
    const QPoint ovens = b.bar.FindItem(32828)->rect.center();
    const QPoint profile = b.bar.FindItem(32833)->rect.center();
    QTest::mouseClick(&b.bar, Qt::LeftButton, {}, ovens);
    QTest::mouseClick(&b.bar, Qt::LeftButton, {}, profile);
    EXPECT_EQ(b.run, std::vector<int>{32828});
    // The checked item is drawn highlighted.
    const QImage picture = b.bar.grab().toImage();
    const QRect r = b.bar.FindItem(32833)->rect;
    EXPECT_EQ(picture.pixelColor(r.right() - 4, r.center().y()), b.bar.palette().color(QPalette::Highlight));
    EXPECT_EQ(b.bar.FindItem(32833)->state & 2, 2);

    // A folder header opens its folder; its items can then be hit.
    QTest::mouseClick(&b.bar, Qt::LeftButton, {}, b.bar.Folder(1).rect.center());
    EXPECT_EQ(b.bar.CurrentFolder(), 1);
    EXPECT_EQ(b.bar.Caption(), "Other");
    ASSERT_TRUE(WaitFor([&] { return !b.bar.IsAnimating(); }));
    b.bar.grab();
    EXPECT_EQ(b.bar.ItemAt(profile), nullptr);
    EXPECT_FALSE(b.bar.FindItem(32832)->rect.isEmpty());
}

TEST_F(ModeBarTest, OpeningAFolderSlidesItInExceptTheFirstTime)
{
    Bar b;
    // The first folder opened without sliding: still the first ever opened.
    b.bar.RemoveAll();
    b.bar.AddFolder("A", {});
    b.bar.AddImageItem({}, "x", 0, 0, 1);
    b.bar.AddFolder("B", {});
    b.bar.AddImageItem({}, "y", 0, 0, 2);
    b.bar.SelectFolder(0, true);
    EXPECT_FALSE(b.bar.IsAnimating());
    b.bar.SelectFolder(1, true);
    EXPECT_TRUE(b.bar.IsAnimating());
    // Steps of an eighth of the area every 30 ms: done in about 8 steps.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WaitFor([&] { return !b.bar.IsAnimating(); }));
    EXPECT_GE(timer.elapsed(), 7 * 30 - 20);
    // Selecting the open folder again does nothing.
    b.bar.SelectFolder(1, true);
    EXPECT_FALSE(b.bar.IsAnimating());
}

TEST_F(ModeBarTest, WidthAndIconSizeAreKeptAcrossStarts)
{
    {
        Bar b;
        b.bar.SetBigIcons(false);
        EXPECT_TRUE(b.bar.IsSmallIcons());
        // Dragging the right edge to the far left leaves a 4-pixel bar.
        const QPoint edge(b.bar.width() - 2, 100);
        QTest::mousePress(&b.bar, Qt::LeftButton, {}, edge);
        QTest::mouseMove(&b.bar, QPoint(-300, 100));
        QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(-300, 100));
        EXPECT_EQ(b.bar.Width(), 4);
        // A 4-pixel bar is drawn in button face; a press anywhere drags.
        const QImage narrow = b.bar.grab().toImage();
        EXPECT_EQ(narrow.pixelColor(1, 50), b.bar.palette().color(QPalette::Button));
        QTest::mousePress(&b.bar, Qt::LeftButton, {}, QPoint(1, 50));
        QTest::mouseMove(&b.bar, QPoint(150, 50));
        QTest::mouseRelease(&b.bar, Qt::LeftButton, {}, QPoint(150, 50));
        EXPECT_EQ(b.bar.Width(), 153);
        EXPECT_TRUE(b.run.empty());
    }
    EXPECT_EQ(qrv::ReadSettingInt("Settings", "OutbarSize", 0), 153);
    Bar again;
    EXPECT_EQ(again.bar.Width(), 153);
    EXPECT_EQ(again.bar.ItemHeight(), 17);
}

TEST_F(AppFixture, FrameFillsTheModeBarByLevelAndFeatures)
{
    struct Case {
        int level;
        std::set<int> absent;
        std::vector<int> commands;
    };
    const Case cases[] = {
        {0, {4, 5}, {33057, 32833}},
        {0, {}, {33057, 32830, 32831, 32833}},
        {1, {}, {33057, 32828, 32829, 32830, 32831, 33069, 33070, 32832, 32833}},
        {2, {7, 10}, {33057, 32830, 32831, 33070, 32832, 32833}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        qrv::WriteSettingInt("OverView", "Level", c.level);
        ASSERT_TRUE(Start({}, [&](CQRVApp& app) { app.OverrideModeFlags([&](int n) { return !c.absent.count(n); }); }));
        COutlook2Ctrl* bar = Frame()->GetModeBar();
        ASSERT_EQ(bar->FolderCount(), 1);
        std::vector<int> commands;
        for (const auto& group : bar->Folder(0).groups)
            for (const auto& item : group->items)
                commands.push_back(item->command);
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(bar->Caption(), "Shortcuts");
        EXPECT_EQ(bar->Folder(0).groups[0]->name, "Logger");
        EXPECT_EQ(bar->Folder(0).groups[1]->name, "Open");
        EXPECT_TRUE(Frame()->ModeBarDock()->isVisible());
        // The mode bar command: a Basic user cannot hide the bar.
        EXPECT_EQ(Frame()->QueryCommand(ID_VIEW_MODEBAR).enabled, c.level != 0);
        Frame()->hide();
        m_app->ExitInstance();
        m_app.reset();
    }
}

// With large pictures every item shows its own 32 x 32 picture, drawn for
// that size, not its small one blown up.
TEST_F(AppFixture, ModeBarItemsHaveTheirLargePictures)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    qrv::WriteSettingInt("Settings", "OutbarBig", 1);
    ASSERT_TRUE(Start({}, [](CQRVApp& app) { app.OverrideModeFlags([](int) { return true; }); }));
    COutlook2Ctrl* bar = Frame()->GetModeBar();
    int items = 0;
    for (const auto& group : bar->Folder(0).groups)
        for (const auto& item : group->items) {
            SCOPED_TRACE(item->command);
            ++items;
            const QImage* big = bar->GetItemImage(item->command, true);
            const QImage* small = bar->GetItemImage(item->command, false);
            ASSERT_TRUE(big && small);
            ASSERT_FALSE(big->isNull());
            EXPECT_EQ(big->size(), QSize(32, 32));
            EXPECT_EQ(small->size(), QSize(16, 16));
            EXPECT_NE(big->convertToFormat(QImage::Format_ARGB32),
                      small->scaled(32, 32).convertToFormat(QImage::Format_ARGB32));
        }
    EXPECT_EQ(items, 9);
    Frame()->resize(1000, 700);
    Frame()->show();
    Grab("modebar_large");
}

TEST_F(AppFixture, ModeBarClicksSwitchTheModeThroughTheCommandLayer)
{
    qrv::WriteSettingInt("OverView", "Level", 1);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    COutlook2Ctrl* bar = Frame()->GetModeBar();
    ASSERT_TRUE(WaitFor([&] { return bar->isVisible() && !bar->IsAnimating(); }));
    bar->grab();
    const COutlook2Item* templates = bar->FindItem(ID_MODE_TEMPLATES);
    ASSERT_NE(templates, nullptr);
    ASSERT_FALSE(templates->rect.isEmpty());
    QTest::mouseClick(bar, Qt::LeftButton, {}, templates->rect.center());
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetMode() == 6; }));
    bar->UpdateItemStates();
    EXPECT_EQ(bar->FindItem(ID_MODE_TEMPLATES)->state & 2, 2);
    EXPECT_EQ(bar->FindItem(ID_MODE_PROFILES)->state & 2, 0);
    // Small icons through the frame's command, kept by the bar.
    Frame()->ExecuteCommand(ID_VIEW_SMALL_ICONS);
    EXPECT_TRUE(bar->IsSmallIcons());
    EXPECT_EQ(Frame()->QueryCommand(ID_VIEW_SMALL_ICONS).radio, std::optional<bool>(true));
    Frame()->ExecuteCommand(ID_VIEW_MODEBAR);
    EXPECT_FALSE(Frame()->ModeBarDock()->isVisible());
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_SMALL_ICONS).enabled);
    Frame()->ExecuteCommand(ID_VIEW_MODEBAR);
    EXPECT_TRUE(Frame()->ModeBarDock()->isVisible());
    QTest::qWait(100);
    Grab("mode-bar-small-icons");
}

TEST_F(AppFixture, ModeBarCaptionFollowsALanguageSwitch)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    COutlook2Ctrl* bar = Frame()->GetModeBar();
    ASSERT_EQ(bar->Caption(), QStringLiteral("Shortcuts"));
    m_app->SetLanguage(1031);
    ASSERT_EQ(m_app->GetLanguageId(), 1031);
    EXPECT_EQ(bar->Caption(), QString::fromUtf8("Verknüpfungen"));
    m_app->SetLanguage(1033);
    EXPECT_EQ(bar->Caption(), QStringLiteral("Shortcuts"));
}

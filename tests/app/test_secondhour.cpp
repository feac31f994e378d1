// What a new user meets in the second hour with the main window: a language
// list that names every language in its own words and opens inside the
// screen; the overview and probe layout windows side by side.
#include "tests/app/apptest.h"

#include "app/languagetoolbar.h"
#include "app/overviewframe.h"
#include "ui/common/flagcombobox.h"

#include <QAbstractItemView>
#include <QScreen>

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

}  // namespace

// A language chosen while the program runs reaches the views already built:
// what they show is what the same mode shows when built afresh in that
// language.
#include "tests/app/apptest.h"

#include "app/modebar.h"

#include "library/productcharts.h"
#include "library/treebar.h"
#include "ui/controls/propertysheet.h"
#include "ui/controls/uitexts.h"
#include "views/graphview/graphstatusbar.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

using apptest::AppFixture;

namespace {

// The words of the library browsers (their bars' buttons, tool bar buttons
// and tips, the trees' roots), the sheets (tabs, the pages' labels, buttons,
// groups and choices) and the graph bars (tool bar buttons, panes).
std::vector<std::pair<std::string, std::string>> PaneTexts(QWidget* central)
{
    std::vector<std::pair<std::string, std::string>> texts;
    auto add = [&texts](const char* what, const QString& text) {
        if (!text.isEmpty())
            texts.emplace_back(what, text.toStdString());
    };
    auto addActions = [&add](const QWidget* owner) {
        for (const QToolBar* bar : owner->findChildren<QToolBar*>())
            for (const QAction* a : bar->actions()) {
                add("tool button", a->text());
                add("tool tip", a->toolTip());
            }
    };
    for (const CTreeBar* bar : central->findChildren<CTreeBar*>()) {
        for (const QPushButton* b : bar->findChildren<QPushButton*>())
            add("browser button", b->text());
        for (const QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            add("browser toggle", b->toolTip());
        addActions(bar);
    }
    for (const QTreeWidget* tree : central->findChildren<QTreeWidget*>())
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            add("tree root", tree->topLevelItem(i)->text(0));
    for (const QTabBar* bar : central->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            add("tab", bar->tabText(i));
    // What the sheets' pages say (paths and lists show the document: left out).
    for (const CPropertyPage* page : central->findChildren<CPropertyPage*>()) {
        for (const QLabel* l : page->findChildren<QLabel*>())
            if (!qobject_cast<const qrv::ui::CPathStatic*>(l))
                add("page label", l->text());
        for (const QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
            add("page button", b->text());
            add("page tip", b->toolTip());
        }
        for (const QGroupBox* g : page->findChildren<QGroupBox*>())
            add("page group", g->title());
        for (const QComboBox* c : page->findChildren<QComboBox*>())
            for (int i = 0; i < c->count(); ++i)
                add("page choice", c->itemText(i));
    }
    for (const CViewProductCharts* charts : central->findChildren<CViewProductCharts*>()) {
        for (int n = 0; n < 2; ++n) {
            add("chart title", charts->Chart(n).title);
            add("chart label", charts->Chart(n).hLabel);
            add("chart label", charts->Chart(n).vLabel);
            add("chart label", charts->Chart(n).side);
        }
        addActions(charts);
    }
    for (const CGraphStatusBar* bar : central->findChildren<CGraphStatusBar*>()) {
        for (int i = 0; i < bar->PaneCount(); ++i)
            add("graph pane", bar->PaneAt(i).text);
        addActions(bar);
    }
    std::sort(texts.begin(), texts.end());
    return texts;
}

}  // namespace

TEST_F(AppFixture, ViewsBuiltBeforeALanguageChangeShowTheNewLanguage)
{
    qrv::WriteSettingInt("OverView", "Level", 2);
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    struct Case {
        int mode, other;
        uint16_t language;
    };
    const Case cases[] = {
        {ID_MODE_PROFILES, ID_MODE_PAINT_TYPES, 1031},
        {ID_MODE_OVENS, ID_MODE_PROFILES, 1036},
        {ID_MODE_PROBE_LAYOUT, ID_MODE_OVENS, 1031},
        {ID_MODE_OVEN_SETUP, ID_MODE_OVENS, 1040},
        {ID_MODE_PAINT_TYPES, ID_MODE_PROFILES, 1031},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_app->SetLanguage(1033);
        Frame()->ExecuteCommand(c.mode);
        QCoreApplication::processEvents();
        // The second page of the sheet is on top.
        auto* sheet = Frame()->centralWidget()->findChild<CPropertySheet*>();
        ASSERT_NE(sheet, nullptr);
        sheet->SetActivePage(1);
        const auto english = PaneTexts(Frame()->centralWidget());
        m_app->SetLanguage(c.language);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the sheets replaced
        const auto switched = PaneTexts(Frame()->centralWidget());
        // The sheet in the new language is still on that page.
        for (const CPropertySheet* s : Frame()->centralWidget()->findChildren<CPropertySheet*>())
            EXPECT_EQ(s->GetActiveIndex(), 1);
        QTest::qWait(20);  // the layouts settle, for the picture
        Grab("relanguage-" + std::to_string(c.mode));
        EXPECT_NE(switched, english);
        // The same mode built afresh in the new language.
        Frame()->ExecuteCommand(c.other);
        Frame()->ExecuteCommand(c.mode);
        QCoreApplication::processEvents();
        const auto fresh = PaneTexts(Frame()->centralWidget());
        std::vector<std::pair<std::string, std::string>> onlySwitched, onlyFresh;
        std::set_difference(switched.begin(), switched.end(), fresh.begin(), fresh.end(), std::back_inserter(onlySwitched));
        std::set_difference(fresh.begin(), fresh.end(), switched.begin(), switched.end(), std::back_inserter(onlyFresh));
        EXPECT_EQ(onlySwitched, onlyFresh) << "left: shown after the switch only; right: built afresh only";
    }
}

TEST_F(AppFixture, TheModeBarShowsTheNewLanguageAtOnce)
{
    ASSERT_TRUE(Start({QString::fromStdString(apptest::ExampleProfile())}));
    Frame()->show();
    ASSERT_TRUE(WaitFor([this] { return Frame()->GetMode() == 7; }));
    COutlook2Ctrl* bar = Frame()->GetModeBar();
    ASSERT_NE(bar, nullptr);
    QTest::qWait(400);  // any slide of the first show is over
    for (const uint16_t language : {1036, 1031, 1033}) {
        SCOPED_TRACE(language);
        m_app->SetLanguage(language);
        QCoreApplication::processEvents();
        const QImage now = bar->grab().toImage();
        // Nothing moves afterwards: no picture of the bar in the former
        // language slides away.
        QTest::qWait(400);
        EXPECT_EQ(bar->grab().toImage(), now);
    }
}

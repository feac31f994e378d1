// Window placement and bar layout kept between runs, the language bar and
// the tips beside the menus.
#include "tests/app/apptest.h"

#include "app/languagetoolbar.h"
#include "app/commandimages.h"
#include "app/mainframe.h"
#include "app/menutips.h"
#include "lang/languagelibrary.h"
#include "library/treebar.h"
#include "ui/common/flagcombobox.h"
#include "settings/settings.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/propertysheet.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

using apptest::AppFixture;

TEST_F(AppFixture, PlacementAndBarLayoutComeBackAtTheNextStart)
{
    ASSERT_TRUE(Start());
    Frame()->setGeometry(QRect(20, 30, 700, 500));
    Frame()->ToolBar(1)->hide();
    Frame()->close();
    m_app->ExitInstance();
    m_app.reset();

    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->geometry(), QRect(20, 30, 700, 500));
    EXPECT_FALSE(Frame()->ToolBar(1)->isVisible()) << "the hidden Mode bar stays hidden";
    EXPECT_TRUE(Frame()->ToolBar(0)->isVisible());
}

TEST_F(AppFixture, ADamagedBarLayoutIsDroppedWithItsMessage)
{
    qrv::WriteSettingInt("General-Summary", "Bars", 5);
    qrv::WriteSettingString("General-Summary", "State", "AAAA////damaged");
    AnswerMessageBoxes();
    EXPECT_FALSE(Start()) << "the program does not start";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "Restart the software");
    EXPECT_EQ(qrv::ReadSettingInt("General-Summary", "Bars", -1), 0);
    m_app.reset();
    // The next start shows the default bars.
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame()->ToolBar(0)->isVisible());
}

TEST_F(AppFixture, LanguageBarListsTheLibrariesSortedAndFollowsTheLanguage)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitFor([&] { return Frame()->GetActiveView() && Frame()->GetActiveView()->hasFocus(); }))
        << "the active view holds the focus";
    CLanguageToolBar* bar = Frame()->LanguageBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<QString>& entries = bar->Entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end()));
    EXPECT_NE(std::find(entries.begin(), entries.end(), QStringLiteral("Deutsch $ 1031 * 1")), entries.end());
    EXPECT_EQ(CLanguageToolBar::LanguageIdOf(QStringLiteral("Deutsch $ 1031 * 1")), 1031);
    EXPECT_EQ(CFlagComboBox::FlagNumberOf(QStringLiteral("Deutsch $ 1031 * 1")), 1);
    EXPECT_EQ(CFlagComboBox::NameOf(QStringLiteral("Deutsch $ 1031 * 1")), QStringLiteral("Deutsch"));
    EXPECT_EQ(CFlagComboBox::NameOf(QStringLiteral("Deutsch")), QString()) << "no blank, no name";
    EXPECT_EQ(CFlagComboBox::FlagPictureId(7), 0);
    EXPECT_TRUE(bar->Combo()->isEnabled());

    // A language chosen elsewhere moves the selection at the next update.
    m_app->SetLanguage(1036);
    ASSERT_EQ(m_app->GetLanguageId(), 1036);
    bar->OnUpdateCmdUI();
    EXPECT_EQ(CLanguageToolBar::LanguageIdOf(bar->Combo()->currentText()), 1036);
    // Not while the list has the focus.
    bar->Combo()->setFocus();
    m_app->SetLanguage(1040);
    EXPECT_EQ(CLanguageToolBar::LanguageIdOf(bar->Combo()->currentText()), 1036);
    // Choosing an entry switches the program.
    const int german = bar->Combo()->findText(QStringLiteral("Deutsch $ 1031 * 1"));
    bar->Combo()->setCurrentIndex(german);
    emit bar->Combo()->activated(german);
    EXPECT_EQ(m_app->GetLanguageId(), 1031);
    EXPECT_EQ(StripAmpersands(Frame()->MenuModel().items[0].text), "Datei");
}

TEST(MenuTips, FirstTipAfterTheDelayNextOnesAtOnceNoneOnSeparators)
{
    CMenuHintManager tips([](int id) { return id == 57603 ? std::string("Save the active document") : std::string(); });
    QMenu menu;
    QAction* save = menu.addAction("&Save");
    save->setData(57603);
    QAction* separator = menu.addSeparator();
    QAction* other = menu.addAction("Other");
    other->setData(57604);
    QMenu* sub = menu.addMenu("Sub");
    tips.Watch(&menu);
    menu.popup(QPoint(10, 10));

    tips.OnMenuSelect(&menu, save);
    EXPECT_FALSE(tips.IsTipVisible());
    EXPECT_TRUE(tips.IsTipPending()) << "the first tip waits";
    EXPECT_EQ(tips.TipWindow()->text(), QStringLiteral("Save the active document"));
    QTest::qWait(1100);
    EXPECT_TRUE(tips.IsTipVisible());
    // A separator hides the tip; the next command's tip shows at once.
    tips.OnMenuSelect(&menu, separator);
    EXPECT_FALSE(tips.IsTipVisible());
    tips.OnMenuSelect(&menu, save);
    EXPECT_TRUE(tips.IsTipVisible());
    // A command without a string shows none; a sub-menu hides it.
    tips.OnMenuSelect(&menu, other);
    EXPECT_FALSE(tips.IsTipVisible());
    tips.OnMenuSelect(&menu, save);
    tips.OnMenuSelect(&menu, sub->menuAction());
    EXPECT_FALSE(tips.IsTipVisible());
    // Closing the menu hides it.
    tips.OnMenuSelect(&menu, save);
    tips.OnMenuClosed();
    EXPECT_FALSE(tips.IsTipVisible());
    menu.hide();
}

TEST_F(AppFixture, ProgramToolBarTakesTheCommandPicturesAndTips)
{
    ASSERT_TRUE(Start());
    CQR_ToolBar bar;
    QImage own(16, 16, QImage::Format_RGB32);
    own.fill(QColor(10, 200, 10));
    QAction* print = bar.AddCommand(57607);
    QAction* other = bar.AddCommand(32001, QIcon(QPixmap::fromImage(own)));
    EXPECT_EQ(print->toolTip(), QStringLiteral("Print"));
    bar.show();
    ASSERT_TRUE(bar.ImagesReady());
    // The printer picture of the menus; the button without one keeps its own.
    const QImage shown = print->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(shown, Frame()->Action(57607)->icon().pixmap(16, 16).toImage());
    EXPECT_EQ(other->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(10, 200, 10));
    // Disabled: the grey value of the picture.
    const QImage greyed = other->icon().pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    const int v = int(std::floor(std::sqrt((10 * 10 + 200 * 200 + 10 * 10) / 3.0)));
    EXPECT_EQ(greyed.pixelColor(8, 8), QColor(v, v, v));
    bar.hide();
}

namespace {

// The number of pixels whose colour is not a grey.
int colouredPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 40;
        }
    return n;
}

}  // namespace

// The options of the View page act on the menus: the backdrop behind the
// items, the shortcut keys beside them and the pictures of disabled commands
// in colour or greyed.
TEST_F(AppFixture, MenuOptionsChangeHowTheMenusLook)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    QMenu* file = frame->menuBar()->actions().value(0) ? frame->menuBar()->actions().value(0)->menu() : nullptr;
    ASSERT_NE(file, nullptr);
    QAction* print = frame->Action(57607);
    ASSERT_NE(print, nullptr);
    const auto shot = [&](int backdrop, int keyboard, int disabled) {
        qrv::WriteSettingInt("Menu", "BackDrop", backdrop);
        qrv::WriteSettingInt("Menu", "Keyboard", keyboard);
        qrv::WriteSettingInt("Menu", "Disabled", disabled);
        frame->ReloadCommandImages();
        file->popup(QPoint(0, 0));
        QApplication::processEvents();
        EXPECT_FALSE(print->isEnabled()) << "Print without a profile";
        const QImage image = file->grab().toImage().convertToFormat(QImage::Format_RGB32);
        file->hide();
        return image;
    };
    const QImage plain = shot(0, 1, 1);

    // The backdrop: its pixels in the menu colour changed by the intensity.
    const QImage backdrop = shot(1, 1, 1);
    ASSERT_EQ(backdrop.size(), plain.size());
    const QRgb ink = CCommandImages::BackdropInk(file->palette().color(QPalette::Base), 15);
    int inked = 0;
    for (int y = 0; y < backdrop.height(); ++y)
        for (int x = 0; x < backdrop.width(); ++x)
            inked += (backdrop.pixel(x, y) & 0xFFFFFF) == (ink & 0xFFFFFF) && (plain.pixel(x, y) & 0xFFFFFF) != (ink & 0xFFFFFF);
    EXPECT_GT(inked, 50) << "no backdrop behind the items";
    if (const char* grabs = std::getenv("QRV_GRAB_DIR"))
        backdrop.save(QString::fromUtf8(grabs) + "/menu_backdrop.png");

    // Without the shortcut keys only the right-hand column changes.
    const QImage keyless = shot(0, 0, 1);
    int left = 0, right = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != keyless.pixel(x, y))
                (x < plain.width() / 2 ? left : right)++;
    EXPECT_EQ(left, 0);
    EXPECT_GT(right, 0) << "the shortcut keys are still shown";

    // The disabled Print command's picture in colour, or greyed.
    EXPECT_GT(colouredPixels(plain), colouredPixels(shot(0, 1, 0)));
}

namespace {

// A screen of the program and the commands its program tool bars must carry.
struct ScreenBarsCase {
    const char* name;
    std::string file;  // opened at the start; empty: none
    int command;       // then run; 0: none
    int mode;          // the mode the screen is in
    std::vector<int> commands;
};

void PrintTo(const ScreenBarsCase& c, std::ostream* os) { *os << c.name; }

class ScreenBars : public AppFixture, public ::testing::WithParamInterface<ScreenBarsCase> {};

// The tip part of a command's string: after the line feed, else all of it.
QString CommandTip(int command)
{
    const QString text = QString::fromStdString(qrv::LoadString(uint32_t(command)));
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 || nl + 1 == text.size() ? text.left(nl < 0 ? text.size() : nl) : text.mid(nl + 1);
}

}  // namespace

// Every program tool bar of a screen: each command button shows the command's
// picture of the menus (or, on bars of larger buttons, the bar's own picture
// of it), a greyed copy when disabled, and the tip part of its command's
// string.
TEST_P(ScreenBars, ButtonsShowTheCommandPicturesGreyedWhenDisabledAndTheirTips)
{
    const ScreenBarsCase& c = GetParam();
    qrv::WriteSettingInt("OverView", "Level", 2);
    AnswerMessageBoxes();
    ASSERT_TRUE(Start(c.file.empty() ? QStringList() : QStringList{QString::fromStdString(c.file)}));
    CMainFrame* frame = Frame();
    frame->resize(1280, 900);
    frame->show();
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() != 0 && !frame->LayoutViews().empty(); }));
    if (c.command)
        frame->ExecuteCommand(c.command);
    ASSERT_TRUE(WaitFor([&] { return frame->GetMode() == c.mode && !frame->LayoutViews().empty(); }));
    // The library trees show their compact bar.
    for (CTreeBar* tree : frame->findChildren<CTreeBar*>())
        tree->SetCompact(true);
    QApplication::processEvents();

    CCommandImages images;
    images.BuildCommandImageTable();
    std::set<int> seen;
    const auto checkShownBars = [&] {
        for (CQR_ToolBar* bar : frame->findChildren<CQR_ToolBar*>()) {
            if (!bar->isVisible())
                continue;
            SCOPED_TRACE(bar->objectName().toStdString());
            EXPECT_TRUE(bar->ImagesReady());
            const QSize size = bar->iconSize();
            const QColor face = bar->palette().color(QPalette::Button);
            for (QAction* a : bar->actions()) {
                const int id = a->data().toInt();
                if (a->isSeparator() || id <= 0)
                    continue;
                SCOPED_TRACE(id);
                seen.insert(id);
                EXPECT_EQ(a->toolTip(), CommandTip(id));
                EXPECT_FALSE(a->toolTip().isEmpty());
                if (!images.ImageOf(id))
                    continue;  // a command the menus show no picture of
                ASSERT_FALSE(a->icon().isNull());
                const QImage normal =
                    a->icon().pixmap(size, QIcon::Normal).toImage().convertToFormat(QImage::Format_RGB32);
                const QImage disabled = a->icon().pixmap(size, QIcon::Disabled).toImage();
                if (size == QSize(16, 16))
                    EXPECT_EQ(normal, images.Picture(id, qrv::rgb(face.red(), face.green(), face.blue()))
                                          .convertToFormat(QImage::Format_RGB32));
                else
                    EXPECT_EQ(normal.size(), size);
                EXPECT_NE(normal, disabled.convertToFormat(QImage::Format_RGB32));
                for (int y = 0; y < disabled.height(); ++y)
                    for (int x = 0; x < disabled.width(); ++x) {
                        const QRgb p = disabled.pixel(x, y);
                        ASSERT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
                    }
            }
        }
    };
    checkShownBars();
    // Each page of the template sheet with its bars.
    for (CPropertySheet* sheet : frame->findChildren<CPropertySheet*>())
        for (int page = 0; page < sheet->GetPageCount(); ++page) {
            sheet->SetActivePage(page);
            QApplication::processEvents();
            checkShownBars();
            Grab(std::string("bars_") + c.name + "_page" + std::to_string(page));
        }
    for (int id : c.commands) {
        EXPECT_TRUE(seen.count(id)) << "no button of command " << id;
        EXPECT_NE(images.ImageOf(id), 0) << "command " << id << " has no picture";
    }
    Grab(std::string("bars_") + c.name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBar, ScreenBars,
    ::testing::Values(
        ScreenBarsCase{"Profiles", apptest::ExampleProfile(), 0, 7, {32953, 32809, 32807}},
        ScreenBarsCase{"PrintPreview", apptest::ExampleProfile(), 57609, 7, {36867, 33010, 32883, 32992}},
        ScreenBarsCase{"Ovens", "", 32828, 2, {32806, 32807}},
        ScreenBarsCase{"OvenSetups", "", 32829, 3, {32806, 32807}},
        ScreenBarsCase{"PaintTypeCharts", (apptest::Examples() / "PaintTypes" / "Polyester powder 180.prd").string(), 0,
                       5, {32803, 32802, 32806, 32809, 32811, 32807}},
        ScreenBarsCase{"ProbeImage", (apptest::Examples() / "ProbeLayouts" / "Panels 12 probes.ply").string(), 0, 4,
                       {32800}},
        ScreenBarsCase{"Template", (apptest::Examples() / "Templates" / "Powder Line 1.tem").string(), 0, 6,
                       {32818, 32819, 32822, 32820, 32821, 32823, 32813, 32812, 32817, 32815, 32816}}),
    [](const ::testing::TestParamInfo<ScreenBarsCase>& info) { return std::string(info.param.name); });

/*
 * Checks that window placements, print margins and page setup survive a round trip through the
 * settings, and that damaged or missing data leaves the window or printer usable. The fixture
 * points the registry at files in a temporary directory, so a test reads back what it wrote
 * itself. Printer and palette are process-wide inputs that the tests replace and afterwards
 * restore or clear.
 */
#include "platform/registry/registry.h"
#include "settings/desktopcolours.h"
#include "settings/placement.h"
#include "settings/printsettings.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using qrv::Rect;
using qrv::registry::Registry;

class WindowPrintTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true); }
    void TearDown() override
    {
        // The printer query can hold a reference to a test's local printer, so it must not outlive
        // the test. The registry leaves the temporary files while dir still exists, since members
        // are destroyed after TearDown.
        qrv::SetCurrentPrinterQuery(nullptr);
        qrv::SetSystemColourQuery(nullptr);
        Registry::instance().configure("ZLM Curaval");
    }
    TempDir dir;
};

TEST_F(WindowPrintTest, PlacementComesBackAsSaved)
{
    QWidget saved;
    saved.setGeometry(40, 50, 300, 200);
    saved.show();
    ASSERT_TRUE(qrv::SaveWindowPlacement(&saved, "Mainframe"));
    // The last four numbers are left, top, right and bottom, with right and bottom as position
    // plus size: 40 + 300 = 340 and 50 + 200 = 250.
    EXPECT_EQ(qrv::ReadSettingString("Window Position", "Mainframe"), "44 0 1 -1 -1 -1 -1 40 50 340 250 ");

    QWidget restored;
    ASSERT_TRUE(qrv::RestoreWindowPlacement(&restored, "Mainframe"));
    EXPECT_TRUE(restored.isVisible());
    EXPECT_FALSE(restored.isMaximized());
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 300, 200));

    // Saved maximised: back maximised; saved minimised: back normal.
    saved.showMaximized();
    qrv::SaveWindowPlacement(&saved, "Script");
    QWidget maximised;
    qrv::RestoreWindowPlacement(&maximised, "Script");
    EXPECT_TRUE(maximised.isMaximized());
    // The third number, 2, is the minimised state; 10 20 110 120 makes a window of 100 x 100.
    qrv::WriteSettingString("Window Position", "Mini", "44 0 2 -1 -1 -1 -1 10 20 110 120 ");
    QWidget minimised;
    ASSERT_TRUE(qrv::RestoreWindowPlacement(&minimised, "Mini"));
    EXPECT_FALSE(minimised.isMinimized());
    EXPECT_TRUE(minimised.isVisible());
    EXPECT_EQ(minimised.geometry(), QRect(10, 20, 100, 100));
}

TEST_F(WindowPrintTest, DamagedOrMissingPlacementOnlyShowsTheWindow)
{
    // An empty text, a leading number other than 44 and text without numbers are each refused, and
    // the window keeps the geometry it had.
    for (const char* text : {"", "43 0 1 -1 -1 -1 -1 10 20 110 120 ", "garbage"}) {
        qrv::WriteSettingString("Window Position", "W", text);
        QWidget w;
        w.setGeometry(5, 6, 70, 80);
        EXPECT_FALSE(qrv::RestoreWindowPlacement(&w, "W")) << text;
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.geometry(), QRect(5, 6, 70, 80));
    }
    EXPECT_FALSE(qrv::RestoreWindowPlacement(nullptr, "W"));
}

TEST_F(WindowPrintTest, PlacementIsPulledOntoTheScreen)
{
    // A rectangle that fits is shifted whole: 900 to 1300 is 400 wide and moves to 624 to 1024.
    // The last one is 1250 wide and ends as 0 to 1024.
    const struct {
        Rect in;
        Rect out;
        bool moved;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}, false},
        {{900, 700, 1300, 900}, {624, 568, 1024, 768}, true},
        {{-50, 0, 1200, 300}, {0, 0, 1024, 300}, true},  // wider than the screen: keeps its width from 0
    };
    for (const auto& c : cases) {
        qrv::WindowPlacement p;
        p.normal = c.in;
        EXPECT_EQ(qrv::ClampPlacementToScreen(p, qrv::Size{1024, 768}), c.moved);
        EXPECT_EQ(p.normal, c.out) << c.in.left;
    }
}

TEST_F(WindowPrintTest, MarginsPerViewAndPrinter)
{
    EXPECT_EQ(qrv::GetPrintSettingsSection("CViewGraphContainer", false), "V-GraphContainer");
    EXPECT_EQ(qrv::GetPrintSettingsSection(nullptr, true), "V-Default");
    ASSERT_TRUE(qrv::SavePrintMargins(Rect{100, 200, 300, 400}, "CViewGraphContainer"));
    // The text holds a count, then top, left, bottom and right, so each pair is swapped against
    // Rect. A count of 5 instead of 4 reads back as an empty Rect.
    EXPECT_EQ(qrv::ReadSettingString("V-GraphContainer", "Margins"), "4,200,100,400,300");
    EXPECT_EQ(qrv::LoadPrintMargins("CViewGraphContainer"), (Rect{100, 200, 300, 400}));
    qrv::WriteSettingString("V-Results", "Margins", "5,1,2,3,4");
    EXPECT_EQ(qrv::LoadPrintMargins("CViewResults"), Rect{});
}

TEST_F(WindowPrintTest, MarginRectLessTheUnprintableBorder)
{
    // Letter at 600 dpi with a quarter-inch border all round.
    qrv::gdi::DeviceInfo printer;
    printer.technology = qrv::gdi::Technology::RasterPrinter;
    printer.dpiX = printer.dpiY = 600;
    printer.page = {5100, 6600};
    printer.printable = {4800, 6300};
    printer.printableOffset = {150, 150};
    // Margins are in 1/1440 inch: 150 dots at 600 dpi are a quarter inch, or 360. The right border
    // is 5100 - 4800 - 150 = 150 dots.
    EXPECT_EQ(qrv::GetUnprintableMargins(printer, true), (Rect{360, 360, 360, 360}));
    EXPECT_EQ(qrv::GetUnprintableMargins(printer, false), (Rect{360, 360, 11160, 14760}));

    qrv::SavePrintMargins(Rect{720, 720, 720, 720}, "CViewGraphContainer");
    // 720 less the unprintable 360 leaves 360, which is 150 dots at 600 dpi. A margin of 100 is
    // smaller than the border and stops at 0.
    EXPECT_EQ(qrv::GetMarginRectForDC("CViewGraphContainer", printer), (Rect{150, 150, 150, 150}));
    qrv::SavePrintMargins(Rect{100, 720, 720, 720}, "CViewGraphContainer");
    EXPECT_EQ(qrv::GetMarginRectForDC("CViewGraphContainer", printer).left, 0);

    // Without a resolution nothing can be converted to dots: the border is empty and the saved
    // margins come back unchanged.
    printer.dpiX = 0;
    EXPECT_EQ(qrv::GetUnprintableMargins(printer, true), Rect{});
    EXPECT_EQ(qrv::GetMarginRectForDC("CViewGraphContainer", printer), (Rect{100, 720, 720, 720}));
}

TEST_F(WindowPrintTest, PageSetupPerPrinter)
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    qrv::SetCurrentPrinterQuery([&](bool) { return &printer; });
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageSize(QPageSize(QPageSize::A4));
    qrv::SavePageSetup("CViewGraphContainer");
    const std::string section = qrv::GetPrintSettingsSection("CViewGraphContainer", true);
    EXPECT_EQ(qrv::ReadSettingInt(section, "Orientation", 0), 2);
    EXPECT_EQ(qrv::ReadSettingInt(section, "Paper Size", 0), 9);

    // Both values are changed first, so the checks after loading pass only if the stored ones were
    // applied.
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    qrv::LoadPageSetup("CViewGraphContainer");
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);

    // Without a printer nothing happens.
    qrv::SetCurrentPrinterQuery(nullptr);
    qrv::LoadPageSetup("CViewGraphContainer");
    qrv::SavePageSetup("CViewOther");
    // Getting the default -1 back shows that saving wrote nothing.
    EXPECT_EQ(qrv::ReadSettingInt("V-Other", "Orientation", -1), -1);
}

TEST_F(WindowPrintTest, ScriptTextColourFollowsThePalette)
{
    // The palette belongs to the whole application, so the old one is kept and put back for later
    // tests.
    const QPalette old = QApplication::palette();
    QPalette palette = old;
    palette.setColor(QPalette::Text, QColor(12, 34, 56));
    QApplication::setPalette(palette);
    qrv::UseDesktopColours();
    EXPECT_EQ(qrv::GetColourSetting(39), qrv::rgb(12, 34, 56));
    QApplication::setPalette(old);
}

}  // namespace

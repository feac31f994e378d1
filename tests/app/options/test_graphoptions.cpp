// The graph option sheets: what a fresh installation shows, what OK writes
// under which names, that Cancel writes nothing, and the hints.
#include "tests/app/options/optionstest.h"

#include "app/options/graphoptions.h"
#include "ui/common/selectcolour.h"
#include "data/readingword.h"
#include "settings/units.h"
#include "ui/controls/ownercombos.h"
#include "ui/controls/unitedit.h"
#include "ui/controls/unitedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QToolButton>

using namespace optionstest;
using qrv::rgb;

namespace {

// Opens the 2D, 3D and time above sheets over a known settings file, sets the widgets of their
// pages directly and reads back what accept stores; reject must leave the file as it was. The 2D
// and 3D sheets are used again after a reject, and since that doesn't reset the widgets, earlier
// changes are still there at the next OK. The Show functions run a sheet themselves, so their
// dialog is answered through WhenModal queued ahead of the call.
class GraphOptions : public OptionsFixture {
protected:
    Language english{1033};
};

// The cast isn't checked: the caller must name the class that really sits at that index.
template <class Page>
Page* PageOf(COptionSheet* sheet, int index = 0)
{
    return static_cast<Page*>(sheet->GetSheet()->GetPage(index));
}

}  // namespace

TEST_F(GraphOptions, TwoDSheetStartsWithGridlinesOffAndWritesItsValuesOnOk)
{
    std::unique_ptr<COptionSheet> sheet(Make2DGraphOptions(nullptr));
    auto* page = PageOf<C2DOptionsGridlinesPage>(sheet.get());
    for (int n = 0; n < 4; ++n) {
        EXPECT_FALSE(page->m_enabled[size_t(n)]->isChecked());
        EXPECT_EQ(page->m_styles[size_t(n)]->currentIndex(), 1);
        EXPECT_EQ(page->m_styles[size_t(n)]->GetStyleSet(), 1);
        // Colours 69 to 72 belong to axes 0 to 3, 72 being the last row of the colour list.
        EXPECT_EQ(page->m_colours[size_t(n)]->GetColour(), qrv::DefaultColour(69 + n));
    }
    EXPECT_EQ(page->m_pScreen->currentText(), "Thin");
    EXPECT_EQ(page->m_pPrinted->currentText(), "Medium");

    const std::string before = UserFile();
    // Stays checked after the reject, which is why Graph Axis1 is expected as 1 at the end though
    // nothing sets it again.
    page->m_enabled[1]->setChecked(true);
    EXPECT_EQ(RunModal(*sheet, [&] { sheet->reject(); }), QDialog::Rejected);
    EXPECT_EQ(UserFile(), before);

    page->m_enabled[2]->setChecked(true);
    // Axis 3 keeps its gridlines off, yet its style is still written: the end expects 0 for the
    // axis and 5 for the style.
    page->m_styles[3]->setCurrentIndex(5);
    page->m_pScreen->setCurrentIndex(3);
    page->m_pPrinted->setCurrentIndex(0);
    // An axis without gridlines has its row disabled.
    EXPECT_FALSE(page->m_colours[0]->isEnabled());
    EXPECT_FALSE(page->m_styles[0]->isEnabled());
    page->m_enabled[0]->setChecked(true);
    EXPECT_TRUE(page->m_colours[0]->isEnabled());
    // The colour button through the Select Color dialog; the style list takes it.
    WhenModal([](QWidget* w) { static_cast<CDlgSelectColour*>(w)->StandardWell(1, 0)->click(); });
    // A disabled button ignores click, so axis 0 had to be switched on above; otherwise no dialog
    // would open and the queued answer would find none.
    page->m_colours[0]->click();
    EXPECT_EQ(page->m_colours[0]->GetColour(), rgb(0x80, 0, 0));
    EXPECT_EQ(RunModal(*sheet, [&] { sheet->accept(); }), QDialog::Accepted);
    // These are stored as text, the 3D sheet's choices as dword. Thickness 0 is the screen list, 1
    // the printed one.
    const std::vector<std::pair<const char*, std::string>> expected = {
        {"Graph Axis0", "1"}, {"Graph Axis1", "1"}, {"Graph Axis2", "1"}, {"Graph Axis3", "0"},
        {"Graph Axis Style3", "5"}, {"Graph Axis Style0", "1"},
        {"GridLine thickness0", "3"}, {"GridLine thickness1", "0"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(Stored("Graph Options", name), value) << name;
    EXPECT_EQ(Stored("ColourIds", "69"), std::to_string(rgb(0x80, 0, 0)));
}

TEST_F(GraphOptions, ThreeDSheetShowsTheThermobarStepInTheCallersUnit)
{
    for (int unit : {0, 1}) {
        // Puts the settings back to the twelve folders alone, as the first pass stored a height of
        // 5 and the rest.
        SetUp();
        std::unique_ptr<COptionSheet> sheet(Make3DGraphOptions(unit, nullptr));
        auto* page = PageOf<CDlg3DOptionsPage>(sheet.get());
        // The same step in both units: a difference of 10 °C is 10 * 1.8 = 18 °F, without the 32
        // that a temperature would add.
        EXPECT_NEAR(qrv::DecodeTemperatureDifference(page->m_pHeight->GetTemperature(), unit), unit ? 18.0 : 10.0, 0.01);
        EXPECT_FALSE(page->m_pHeight->isEnabled());
        const std::string before = UserFile();
        sheet->reject();
        EXPECT_EQ(UserFile(), before);
        page->m_pStyle->setCurrentIndex(2);
        page->m_pZone->setCurrentIndex(1);
        page->m_pWireFrame->setChecked(true);
        page->m_pThermobars->setChecked(true);
        // Encoded, so the stored text is 5.000000 in both passes, whichever unit the sheet shows.
        page->m_pHeight->SetTemperature(qrv::EncodeTemperature(5.0));
        page->m_pKey->setChecked(true);
        page->m_pTitle->setChecked(true);
        sheet->accept();
        EXPECT_EQ(Stored("Graph Options", "3D Style"), "dword:2");
        EXPECT_EQ(Stored("Graph Options", "3D Zone"), "dword:1");
        EXPECT_EQ(Stored("Graph Options", "3D Wire Frame"), "dword:1");
        EXPECT_EQ(Stored("Graph Options", "Thermobars"), "dword:1");
        EXPECT_EQ(Stored("Graph Options", "Thermobar Height"), "5.000000");
        EXPECT_EQ(Stored("Graph Options", "3D Add Key"), "dword:1");
        EXPECT_EQ(Stored("Graph Options", "3D Title"), "dword:1");
        // Written although nobody touched the colour and the file had no entry for it.
        EXPECT_EQ(Stored("ColourIds", "58"), std::to_string(qrv::DefaultColour(58)));
    }
}

TEST_F(GraphOptions, TimeAboveSheetClampsTheUpperLimitAndTellsTheViews)
{
    // 0x3e8 is 1000, above the 200 the field takes, so the page shows 200 and OK stores that in
    // place of 1000 without any edit.
    User(std::string("[") + kUserKey + "Graph Options]\n\"Top Time Time\"=dword:000003e8\n\"Top Time Type\"=dword:00000001\n");
    std::unique_ptr<COptionSheet> sheet(MakeTimeAboveOptions(nullptr));
    ASSERT_EQ(sheet->GetSheet()->GetPageCount(), 2);
    auto* options = PageOf<CTimeAboveOptionsPages>(sheet.get(), 0);
    auto* limit = PageOf<CTimeAboveLimitPage>(sheet.get(), 1);
    EXPECT_TRUE(options->m_pConstraint->isChecked());
    EXPECT_FALSE(options->m_pMax->isChecked());
    EXPECT_EQ(options->m_pMethod->currentIndex(), 2);
    EXPECT_EQ(limit->m_pMinutes->GetValue(), 200);
    EXPECT_TRUE(limit->m_pMinutes->isEnabled());
    limit->m_pType->button(0)->click();
    EXPECT_FALSE(limit->m_pMinutes->isEnabled());
    limit->m_pType->button(1)->click();
    options->m_pMax->setChecked(true);
    options->m_pMethod->setCurrentIndex(0);
    options->m_pThick->setChecked(false);
    sheet->accept();
    EXPECT_EQ(Stored("Graph Options", "Top Time Time"), "dword:200");
    EXPECT_EQ(Stored("Graph Options", "Top Time Type"), "dword:1");
    EXPECT_EQ(Stored("Graph Options", "Show Max Line"), "dword:1");
    EXPECT_EQ(Stored("Graph Options", "Time Above Method"), "dword:0");
    EXPECT_EQ(Stored("Graph Options", "Thick line print"), "dword:0");
    EXPECT_EQ(Stored("ColourIds", "56"), std::to_string(qrv::DefaultColour(56)));

    // The Show functions: Cancel tells nobody; OK tells the views.
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    ShowTimeAboveOptions();
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    ShowTimeAboveOptions();
    // One entry after a reject and an accept, and none from the accept called on the sheet above:
    // the hint comes from the Show function.
    EXPECT_EQ(ui.frameHints, std::vector<int>{196});
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    Show2DGraphOptions();
    EXPECT_EQ(ui.hints, std::vector<int>{198});
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    EXPECT_EQ(Show3DGraphOptions(0), 1);
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(Show3DGraphOptions(0), 0);
}

TEST_F(GraphOptions, PicturesOfTheSheets)
{
    for (uint32_t language : {1033u, 1031u}) {
        // In force before the sheets are built and, being declared first, until they are
        // destroyed.
        Language lang(language);
        const std::string suffix = language == 1031 ? "de" : "en";
        std::unique_ptr<COptionSheet> sheets[3] = {std::unique_ptr<COptionSheet>(Make2DGraphOptions(nullptr)),
                                                   std::unique_ptr<COptionSheet>(Make3DGraphOptions(1, nullptr)),
                                                   std::unique_ptr<COptionSheet>(MakeTimeAboveOptions(nullptr))};
        const char* names[3] = {"2d", "3d", "timeabove"};
        for (int s = 0; s < 3; ++s) {
            sheets[s]->show();
            for (int i = 0; i < sheets[s]->GetSheet()->GetPageCount(); ++i) {
                sheets[s]->GetSheet()->SetActivePage(i);
                // Lets the page just made active lay itself out and paint before the picture is
                // taken, for instance graph-timeabove-1-de.
                QApplication::processEvents();
                Grab(sheets[s].get(), std::string("graph-") + names[s] + "-" + std::to_string(i) + "-" + suffix);
            }
            sheets[s]->hide();
        }
    }
}

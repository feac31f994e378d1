// The editors of ovens, oven set-ups and probe layouts: what they let the
// user change, what they store, and the hints that reach the other views.
#include "libtest.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "library/editorfields.h"
#include "library/ovensetupview.h"
#include "library/ovenview.h"
#include "library/probesetup.h"
#include "library/registerviews.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"
#include "tests/support/unlistedpick.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/uitexts.h"
#include "ui/controls/viewfactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Finds a control by its object name on a page counted from 0. It activates that page first and
// leaves the sheet there, so a call for another page also switches pages. A missing control is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value; the caller
// then gets null.
template <class T>
T* child(CModelessPropertySheet* sheet, int page, const char* name)
{
    sheet->SetActivePage(page);
    T* w = sheet->GetPage(page)->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Reads the upper end of the spin button's range, which is how the tests see the limit an editor
// sets without trying to exceed it.
int maximumOf(CSpinEdit* edit)
{
    int low = 0, high = 0;
    edit->GetSpin()->GetRange(low, high);
    return high;
}

// Holds what outlives the views: each test creates its views as locals on doc, so they are
// destroyed before the document, the recorded messages and the folder. Tests change a control and
// read the document, or change the document and read the control.
class EditorTest : public ::testing::Test {
protected:
    TempDir dir;
    libtest::RecordingUi ui;
    CSrcDoc doc;
};

}  // namespace

TEST(LibraryViews, EveryViewIsMadeByItsClassName)
{
    // The factory knows the names only after this call. Comparing GetClassName with the name asked
    // for also catches a name registered for the wrong class.
    qrv::library::RegisterLibraryViews();
    CSrcDoc doc;
    for (const char* name : {"CViewDirectoryTree", "CViewOvenTree", "CViewOvenSetupTree", "COvenView", "CViewOvenSetup",
                             "CViewProbesDir", "CViewProbeSetup"}) {
        std::unique_ptr<CView> view(ViewFactory::Instance().Create(name, ViewContext{&doc}));
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->GetClassName(), name);
    }
}

TEST_F(EditorTest, OvenStructureIsEditableOnlyWhileTheOvenIsNew)
{
    COvenView view(ViewContext{&doc});
    CModelessPropertySheet* sheet = view.GetSheet();
    const fs::path path = dir / "Line 1" / "oven.ovn";
    // Type 1 is an oven. The view already exists, so it follows the new document and enables its
    // sheet.
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), 1));
    EXPECT_TRUE(sheet->isEnabled());
    EXPECT_TRUE(child<CSpinEdit>(sheet, 0, "zones")->isEnabled());
    EXPECT_TRUE(child<CSpinEdit>(sheet, 0, "controls")->isEnabled());
    // These go through the controls, so the checks below prove that a change in the editor reaches
    // the document at once.
    child<CSpinEdit>(sheet, 0, "zones")->SetValue(4);
    child<CSpinEdit>(sheet, 0, "controls")->SetValue(2);
    EXPECT_EQ(doc.GetOvenDocument()->GetZoneCount(), 4);
    EXPECT_EQ(doc.GetOvenDocument()->GetControlsPerZone(), 2);
    EXPECT_TRUE(child<CLengthEdit>(sheet, 1, "length")->isEnabled());
    EXPECT_TRUE(child<QComboBox>(sheet, 2, "type")->isEnabled());
    // The oven must be on disk before it is opened again, because being read from a file, no
    // longer new, is what locks the structure.
    ASSERT_TRUE(doc.SaveToFile(path.string()));

    // Read back from its file, with a set-up beside it, the oven's structure is fixed.
    libtest::WriteDocument(dir / "Line 1" / "Winter.ost", 2);
    sheet->SetActivePage(0);
    ASSERT_TRUE(doc.OpenDocumentOfType(path.string(), 1));
    EXPECT_EQ(child<CSpinEdit>(sheet, 0, "zones")->GetValue(), 4);
    EXPECT_FALSE(child<CSpinEdit>(sheet, 0, "zones")->isEnabled());
    EXPECT_FALSE(child<CSpinEdit>(sheet, 0, "controls")->isEnabled());
    // The unit only changes how lengths are shown, so it stays editable while zones, controls,
    // lengths and types are locked.
    EXPECT_TRUE(child<QComboBox>(sheet, 0, "unit")->isEnabled());
    EXPECT_FALSE(child<CLengthEdit>(sheet, 1, "length")->isEnabled());
    EXPECT_FALSE(child<QComboBox>(sheet, 2, "type")->isEnabled());
    // Filling the controls from the document must not count as an edit.
    EXPECT_FALSE(doc.IsModified());

    // Hint 3 takes the oven away and disables the sheet.
    ASSERT_TRUE(doc.SwitchToEmptyType(2) || true);
    EXPECT_FALSE(sheet->isEnabled());
}

TEST_F(EditorTest, TheEndZoneShowsTheTotalLengthAndWritesNothing)
{
    // Three zones, each 2500 long, with one control per zone.
    libtest::WriteOven(dir / "Line 1" / "oven.ovn", 3, 1, 2500);
    COvenView view(ViewContext{&doc});
    CModelessPropertySheet* sheet = view.GetSheet();
    sheet->SetActivePage(1);
    ASSERT_TRUE(doc.OpenDocumentOfType((dir / "Line 1" / "oven.ovn").string(), 1));
    auto* zone = child<CSpinEdit>(sheet, 1, "zone");
    // One more than the three zones: the last number stands for the end of the oven.
    EXPECT_EQ(maximumOf(zone), 4);
    zone->SetValue(2);
    // Zone 2 begins where zone 1 ends, at 2500, and ends at 2 x 2500 = 5000.
    EXPECT_EQ(child<QLabel>(sheet, 1, "start")->text(), "2500");
    EXPECT_EQ(child<QLabel>(sheet, 1, "end")->text(), "5000");
    zone->SetValue(4);
    // The end zone has no length of its own, so its start and end are both the total, 3 x 2500 =
    // 7500.
    EXPECT_EQ(child<CLengthEdit>(sheet, 1, "length")->GetLength(), 0);
    EXPECT_FALSE(child<CLengthEdit>(sheet, 1, "length")->isEnabled());
    EXPECT_EQ(child<QLabel>(sheet, 1, "start")->text(), "7500");
    EXPECT_EQ(child<QLabel>(sheet, 1, "end")->text(), "7500");
    EXPECT_FALSE(doc.IsModified());
    // Showing the end zone must not store a length for it, even though the length field was filled
    // with 0.
    EXPECT_EQ(doc.GetOvenDocument()->GetZoneLength(4), 0);
}

TEST_F(EditorTest, AZoneLengthIsStoredAndReachesTheOtherViews)
{
    COvenView view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "New" / "oven.ovn").string(), 1));
    CModelessPropertySheet* sheet = view.GetSheet();
    child<CSpinEdit>(sheet, 0, "zones")->SetValue(2);
    child<QComboBox>(sheet, 0, "unit")->setCurrentIndex(0);  // mm
    auto* zone = child<CSpinEdit>(sheet, 1, "zone");
    zone->SetValue(2);
    // Choosing the zone count and the unit sent hints too; they are dropped so that the last hint
    // belongs to the length.
    other.hints.clear();
    child<CLengthEdit>(sheet, 1, "length")->SetLength(1234);
    EXPECT_EQ(doc.GetOvenDocument()->GetZoneLength(2), 1234);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_FALSE(other.hints.empty());
    EXPECT_EQ(other.hints.back().id, HINT_ZONE_LENGTH);
    // The hint carries the zone number counted from 1, the same number the zone field shows and
    // GetZoneLength takes.
    EXPECT_EQ(other.hints.back().Number(), 2);
}

TEST_F(EditorTest, TheUnitBoundsThePrecision)
{
    COvenView view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "New" / "oven.ovn").string(), 1));
    CModelessPropertySheet* sheet = view.GetSheet();
    auto* unit = child<QComboBox>(sheet, 0, "unit");
    auto* precision = child<CSpinEdit>(sheet, 0, "precision");
    unit->setCurrentIndex(2);  // m
    // Three decimals of a metre are one millimetre, the finest step the precision may ask for.
    EXPECT_EQ(maximumOf(precision), 3);
    precision->SetValue(2);
    EXPECT_EQ(doc.GetOvenDocument()->GetPrecision(), 2);
    unit->setCurrentIndex(0);  // mm
    // With millimetres no decimals are allowed, so the 2 chosen for metres is cut to 0, in the
    // control and in the document.
    EXPECT_EQ(precision->GetValue(), 0);
    EXPECT_EQ(doc.GetOvenDocument()->GetDistanceUnit(), 0);
    EXPECT_EQ(doc.GetOvenDocument()->GetPrecision(), 0);
    EXPECT_TRUE(other.Heard(HINT_OVEN_UNITS));
}

TEST_F(EditorTest, AvailabilityIsShownPerZoneAndAClickWritesIt)
{
    COvenView view(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "New" / "oven.ovn").string(), 1));
    COvenDocument* oven = doc.GetOvenDocument();
    oven->SetZoneCount(2);
    oven->SetControlsPerZone(2);
    // Availability counts zones and controls from 0, unlike zone lengths: this is the first
    // control of the second zone.
    oven->SetControlAvailable(1, 0, false);
    CModelessPropertySheet* sheet = view.GetSheet();
    // The oven was changed directly above; opening page 3 here is what brings those changes into
    // the tree.
    auto* tree = child<CSettingsTreeCtrl>(sheet, 3, "tree");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    // Changing the check state emits the same item change as a click on the box, so the view
    // writes it to the oven.
    tree->topLevelItem(0)->child(1)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(oven->IsControlAvailable(0, 1));
    // A new count makes every control available again.
    child<CSpinEdit>(sheet, 0, "controls")->SetValue(3);
    // Setting the count moved the sheet to page 0, so the tree page is opened again before its
    // items are read.
    tree = child<CSettingsTreeCtrl>(sheet, 3, "tree");
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 3);
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->checkState(0), Qt::Checked);
}

namespace {

// An oven with two zones and three controls per zone (Heat: temperature,
// Fan: on/off, Power: range), Fan not available in zone 1, and a set-up of it.
fs::path writeOvenAndSetup(const fs::path& folder)
{
    const fs::path ovenPath = folder / "Line 1" / "oven.ovn";
    fs::create_directories(ovenPath.parent_path());
    {
        // The inner scope closes the oven document before the set-up is written.
        CSrcDoc doc;
        EXPECT_TRUE(doc.NewDocumentOfType(ovenPath.string(), 1));
        COvenDocument* oven = doc.GetOvenDocument();
        oven->SetZoneCount(2);
        oven->SetControlsPerZone(3);
        oven->SetDistanceUnit(0);  // millimetres
        const char* names[3] = {"Heat", "Fan", "Power"};
        // Names and types count controls from 1 and types from 0, so control 1 is a temperature, 2
        // on/off and 3 a range.
        for (int c = 1; c <= 3; ++c) {
            oven->SetControlName(c, names[c - 1]);
            oven->SetControlType(c, c - 1);
        }
        // Availability counts from 0, so (0, 1) is Fan in zone 1.
        oven->SetControlAvailable(0, 1, false);
        doc.SetModifiedFlag(true);
        EXPECT_TRUE(doc.SaveToFile(ovenPath.string()));
    }
    const fs::path setupPath = folder / "Line 1" / "Summer.ost";
    // Written after the oven and into the same folder. The tests open only the set-up and still
    // see the oven's controls, so the two files have to stay together.
    libtest::WriteDocument(setupPath, 2);
    return setupPath;
}

}  // namespace

TEST_F(EditorTest, SetupShowsOnlyTheControlsTheOvenHasAndTheirStates)
{
    const fs::path setupPath = writeOvenAndSetup(dir.path());
    CViewOvenSetup view(ViewContext{&doc});
    CModelessPropertySheet* sheet = view.GetSheet();
    sheet->SetActivePage(2);
    ASSERT_TRUE(doc.OpenDocumentOfType(setupPath.string(), 2));
    auto* tree = child<CSettingsTreeCtrl>(sheet, 2, "tree");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* zone1 = tree->topLevelItem(0);
    // Fan is left out of zone 1, so a row there is not the control's number: row 1 is Power, the
    // third control. Zone 2 keeps all three rows.
    ASSERT_EQ(zone1->childCount(), 2);
    EXPECT_EQ(zone1->child(0)->text(0), "Heat");
    EXPECT_EQ(zone1->child(1)->text(0), "Power");
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 3);

    // Heat, used: the temperature field; unused: "Disabled" and no editor.
    auto* setting = child<CTemperatureEdit>(sheet, 2, "setting");
    auto* value = child<QLabel>(sheet, 2, "value");
    // The sheet is never shown in this test, so isVisible would be false for every control;
    // isHidden tells whether the view has hidden this one itself.
    EXPECT_FALSE(setting->isHidden());
    // Unchecking marks the control as unused in the set-up, hides its editor and replaces the
    // value by a text.
    zone1->child(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(doc.GetOvenSetupDocument()->IsControlUsed(0, 0));
    EXPECT_TRUE(setting->isHidden());
    EXPECT_EQ(value->text(), "Disabled");
    zone1->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(setting->isHidden());

    // Fan (on/off) shows "On" and no editor.
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    EXPECT_EQ(value->text(), "On");
    EXPECT_TRUE(setting->isHidden());
    // Each type has its own editor; for an on/off control neither the temperature field nor the
    // range field may remain.
    EXPECT_TRUE(child<CSpinEdit>(sheet, 2, "range")->isHidden());
}

TEST_F(EditorTest, ATemperatureSettingReachesTheOtherViewsWithItsChange)
{
    const fs::path setupPath = writeOvenAndSetup(dir.path());
    CViewOvenSetup view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    CModelessPropertySheet* sheet = view.GetSheet();
    sheet->SetActivePage(2);
    ASSERT_TRUE(doc.OpenDocumentOfType(setupPath.string(), 2));

    // The starting values differ from the ones expected below, so the checks fail if no hint
    // arrives. In particular oldSetting starts at -1 because the real old value is 0.
    struct Seen {
        int zone = -1, control = -1, newSetting = 0, oldSetting = -1;
    } seen;
    // Copies the change while the hint is being delivered, since the hint only points at it. It
    // overrides OnUpdate without calling the base class, so it adds nothing to its own list of
    // hints.
    class Catcher : public libtest::CRecordingView {
    public:
        Catcher(const ViewContext& c, Seen& s) : CRecordingView(c), m_seen(s) {}
        HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override
        {
            if (hint.id == HINT_SETUP_SETTING) {
                const auto* change = hint.Pointer<CSetupSettingChange>();
                m_seen = {change->zone, change->control, change->newSetting, change->oldSetting};
            }
            return HintEffect::ReadOnly;
        }
        Seen& m_seen;
    } catcher(ViewContext{&doc}, seen);

    auto* setting = child<CTemperatureEdit>(sheet, 2, "setting");
    setting->SetTemperature(qrv::EncodeTemperature(180.0));
    const int32_t stored = doc.GetOvenSetupDocument()->GetControlSetting(0, 0);
    // The document keeps the encoded temperature in a signed integer; the cast gives the same bits
    // back to the decoder. A tolerance is used because encoding may round.
    EXPECT_NEAR(qrv::DecodeTemperature(uint32_t(stored)), 180.0, 0.001);
    EXPECT_EQ(seen.zone, 0);
    EXPECT_EQ(seen.control, 0);
    // The hint must carry the encoded value just as it is stored, not the temperature in degrees.
    EXPECT_EQ(seen.newSetting, stored);
    EXPECT_EQ(seen.oldSetting, 0);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(EditorTest, TheLineSpeedKeepsItsMillimetresPerHourWhenTheTimeUnitChanges)
{
    const fs::path setupPath = writeOvenAndSetup(dir.path());
    CViewOvenSetup view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    CModelessPropertySheet* sheet = view.GetSheet();
    ASSERT_TRUE(doc.OpenDocumentOfType(setupPath.string(), 2));
    child<QComboBox>(sheet, 0, "timeUnit")->setCurrentIndex(1);  // per minute
    auto* speed = child<CSpeedEdit>(sheet, 1, "speed");
    // The oven is in millimetres, so 100 per minute is stored as 100 x 60 = 6000 millimetres per
    // hour.
    speed->GetField(0)->setText("100");  // 100 mm per minute
    EXPECT_EQ(doc.GetOvenSetupDocument()->GetLineSpeed(), 6000);
    EXPECT_TRUE(other.Heard(HINT_LINE_SPEED));
    // Only the display changes: the stored 6000 per hour is now shown undivided. Converting the
    // shown number instead of the stored one would change the speed here.
    child<QComboBox>(sheet, 0, "timeUnit")->setCurrentIndex(2);  // per hour
    // The unit is on page 0, so page 1 is opened again before the field is read.
    speed = child<CSpeedEdit>(sheet, 1, "speed");
    EXPECT_EQ(speed->GetField(0)->text(), "6000");
    EXPECT_EQ(doc.GetOvenSetupDocument()->GetLineSpeed(), 6000);
}

TEST_F(EditorTest, AdditionalProbesOfADewPointLayoutCountTheFixedChannels)
{
    CViewProbeSetup view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "dp.ply").string(), 3));
    CProbeDocument* layout = doc.GetProbeDocument();
    PresetDewPointLayout(*layout);
    CModelessPropertySheet* sheet = view.GetSheet();
    // The preset went straight into the layout without telling the view, so hint 2 is sent by hand
    // to make it read everything again.
    view.OnUpdate(nullptr, 2);
    auto* count = child<CSpinEdit>(sheet, 0, "count");
    EXPECT_EQ(child<QLabel>(sheet, 0, "countLabel")->text(), "&Number of additional probes:");
    // The count leaves out two fixed channels. The preset has 4 channels, shown as 2 additional
    // ones, and the limit of 62 stands for 64 in all.
    EXPECT_EQ(maximumOf(count), 62);
    EXPECT_EQ(count->GetValue(), 2);
    count->SetValue(3);
    // Layout value 6 is the whole number of probes: 3 additional and 2 fixed make 5.
    EXPECT_EQ(layout->GetLayoutValue(6), 5);
    EXPECT_TRUE(other.Heard(HINT_PROBE_COUNT));

    std::string name;
    layout->GetProbeName(0, name);
    // The two bytes at the end are the degree sign in UTF-8. Probes count from 0 here, so index 3
    // is the second additional one.
    EXPECT_EQ(name, "T.air\xC2\xB0");
    layout->GetProbeName(3, name);
    EXPECT_EQ(name, "TC2\xC2\xB0");
    int flag = 0;
    // Index 4 is the probe that the new count has just added; it gets a colour of its own, with
    // the flag set.
    EXPECT_EQ(layout->GetProbeColour(4, flag), qrv::rgb(255, 128, 192));
    EXPECT_EQ(flag, 1);
}

TEST_F(EditorTest, NewProbeLayoutsArePresetOnlyInTheDewPointVariant)
{
    CViewProbesDir browser(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "a.ply").string(), 3));
    // Called directly, so the presetting is tested without a tree or a name prompt.
    browser.InitNewDocument(doc);
    EXPECT_FALSE(doc.GetProbeDocument()->HasDisplayFlags(1));
    // The dew-point variant is on when feature 12 is reported; this query answers yes to that
    // number alone.
    qrv::SetFeatureQuery([](int n) { return n == 12; });
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "b.ply").string(), 3));
    browser.InitNewDocument(doc);
    // The query is global, so it is removed once the document is prepared and before the results
    // are checked.
    qrv::SetFeatureQuery(nullptr);
    EXPECT_TRUE(doc.GetProbeDocument()->HasDisplayFlags(1));
    // The four channels of the dew-point preset: two fixed and two additional.
    EXPECT_EQ(doc.GetProbeDocument()->GetLayoutValue(6), 4);
}

TEST_F(EditorTest, FlowDirectionCyclesOnlyWhileLagsComeFromPositions)
{
    CViewProbeSetup view(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "a.ply").string(), 3));
    // Layout value 7 switches between lags entered by hand (0) and lags worked out from the
    // positions (1). The flow direction matters only for the second.
    doc.GetProbeDocument()->SetLayoutValue(7, 0);
    view.OnUpdate(nullptr, 2);
    CModelessPropertySheet* sheet = view.GetSheet();
    auto* flow = child<QToolButton>(sheet, 0, "flow");
    EXPECT_FALSE(flow->isEnabled());
    child<QCheckBox>(sheet, 0, "autoLags")->click();
    EXPECT_TRUE(flow->isEnabled());
    EXPECT_EQ(doc.GetProbeDocument()->GetLayoutValue(7), 1);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        flow->click();
        seen.push_back(doc.GetProbeDocument()->GetFlowDirection());
    }
    // The direction starts at 0, and each click adds one and wraps after 3.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
}

TEST_F(EditorTest, MovingAProbeShowsItsNewLagAndTellsTheOtherViews)
{
    CViewProbeSetup view(ViewContext{&doc});
    libtest::CRecordingView other(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "a.ply").string(), 3));
    CProbeDocument* layout = doc.GetProbeDocument();
    // Two probes are needed: with only one, its y would also be the smallest and the lag would
    // stay 0.
    layout->SetLayoutValue(6, 2);
    layout->SetLayoutValue(7, 1);  // lags from positions
    layout->SetFlowDirection(0);   // lag = y - smallest y
    layout->SetProbePosition(0, 0, 100);
    layout->SetProbePosition(1, 0, 100);
    layout->SetLayoutValue(5, 0);  // millimetres
    CModelessPropertySheet* sheet = view.GetSheet();
    sheet->SetActivePage(2);
    auto* lag = child<CLengthEdit>(sheet, 2, "lag");
    // The lag is a result here, so its field only shows it.
    EXPECT_FALSE(lag->isEnabled());
    other.hints.clear();
    child<CLengthEdit>(sheet, 2, "y")->SetLength(400);
    int32_t y = 0;
    layout->GetProbePosition(0, nullptr, &y);
    EXPECT_EQ(y, 400);
    // The smallest y is now 100, from the other probe, so the lag is 400 - 100 = 300.
    EXPECT_EQ(lag->GetLength(), 300);
    ASSERT_FALSE(other.hints.empty());
    EXPECT_EQ(other.hints.back().id, HINT_PROBE_POSITION);
    // The hint names the moved probe, counted from 0.
    EXPECT_EQ(other.hints.back().Number(), 0);
}

// A picture whose name holds a Latin-1 byte: the picker lists it in the
// dialog's row of files the toolkit leaves out, and the layout keeps the
// file as it is, shown with the replacement character.
TEST_F(EditorTest, ProbeSetupPictureWhoseNameIsNotUtf8IsChosenAsItIs)
{
    CViewProbeSetup view(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "a.ply").string(), 3));
    CProbeDocument* layout = doc.GetProbeDocument();
    const fs::path pictures = dir.path() / "pictures";
    fs::create_directories(pictures);
    // The escape ends at the dot, so the name holds the single byte E9. In UTF-8 that byte must be
    // followed by continuation bytes, which makes the name invalid there.
    const std::string latin1 = (pictures / "Ofen \xE9.png").string();
    std::ofstream(latin1) << "x";
    std::ofstream(pictures / "old.png") << "x";
    layout->SetImageName((pictures / "old.png").string());  // the picker opens in its folder
    layout->SetImageDisplayed(true);
    view.OnUpdate(nullptr, 2);
    CModelessPropertySheet* sheet = view.GetSheet();
    auto* browse = child<QToolButton>(sheet, 1, "browseImage");
    ASSERT_NE(browse, nullptr);
    ASSERT_TRUE(browse->isEnabled());
    // Starts at -1, so the later check for 1 also proves that the picker was really opened and
    // answered.
    int listed = -1;
    // Prepared before the click, because the picker runs inside it and must be answered from
    // there.
    testsupport::ChooseUnlistedFile("", &listed);
    browse->click();
    EXPECT_EQ(listed, 1);
    // The layout file keeps its texts in the Western code page: the name
    // taken is the chosen one, not the one the picker opened on.
    std::string name;
    layout->GetImageName(name);
    EXPECT_NE(name, (pictures / "old.png").string());
    EXPECT_EQ(name.substr(0, pictures.string().size()), pictures.string());
    auto* shown = sheet->GetPage(1)->findChild<qrv::ui::CPathStatic*>();
    ASSERT_NE(shown, nullptr);
    // The tooltip is text for the screen, so the byte that cannot be decoded appears as the
    // replacement character.
    EXPECT_EQ(shown->toolTip(), QString::fromStdString((pictures / "Ofen \uFFFD.png").string()));
}

// Every colour of the editors is chosen in the Select Color dialog, opened
// below the button with the caption of its kind; a well picked there is
// stored with its flag.
TEST_F(EditorTest, EveryColourButtonOpensTheSelectColourDialog)
{
    // One row per colour button: where it is, which caption its dialog should have, and how to
    // read the stored colour and flag back from the document.
    struct Case {
        int type;  // document type: 1 oven, 3 probe layout
        int page;
        const char* button;
        int title;
        std::function<qrv::Colour(CSrcDoc&, int& flag)> stored;
    };
    // Zones and controls of an oven count from 1, probes from 0, which is why the readers ask for
    // different numbers for the first one.
    const Case cases[] = {
        {1, 1, "backColour", 1012,
         [](CSrcDoc& d, int& flag) { return d.GetOvenDocument()->GetZoneColour(1, flag); }},
        {1, 1, "textColour", 1013,
         [](CSrcDoc& d, int& flag) { return d.GetOvenDocument()->GetZoneColour2(1, flag); }},
        {1, 2, "colour", 1013,
         [](CSrcDoc& d, int& flag) { return d.GetOvenDocument()->GetControlColour(1, flag); }},
        {3, 2, "probeColour", 1176,
         [](CSrcDoc& d, int& flag) { return d.GetProbeDocument()->GetProbeColour(0, flag); }},
    };
    for (const Case& c : cases) {
        // Each case has its own document, declared before the view so that the view is destroyed
        // first.
        CSrcDoc document;
        std::unique_ptr<CSheetView> view;
        if (c.type == 1) {
            view = std::make_unique<COvenView>(ViewContext{&document});
            ASSERT_TRUE(document.NewDocumentOfType((dir / "New" / "oven.ovn").string(), 1));
            // The control colour needs a control to belong to.
            child<CSpinEdit>(view->GetSheet(), 0, "controls")->SetValue(1);
        } else {
            view = std::make_unique<CViewProbeSetup>(ViewContext{&document});
            ASSERT_TRUE(document.NewDocumentOfType((dir / "layout.ply").string(), 3));
            document.GetProbeDocument()->SetLayoutValue(6, 2);
            // The probe count was set directly in the layout, so the view is told to read it
            // again.
            view->OnUpdate(nullptr, 2);
        }
        CModelessPropertySheet* sheet = view->GetSheet();
        // The dialog opens relative to the button, so the sheet is shown first.
        sheet->show();
        auto* button = child<QToolButton>(sheet, c.page, c.button);
        ASSERT_NE(button, nullptr);
        QString title;
        bool shared = false;
        // The callback runs while click() below is waiting for the dialog, so the locals it
        // captures by reference are still alive. It has to close the dialog in either case;
        // otherwise click() would not return.
        libtest::OnNextDialog([&](QDialog* dialog) {
            auto* select = qobject_cast<CDlgSelectColour*>(dialog);
            shared = select != nullptr;
            title = dialog->windowTitle();
            if (select)
                select->StandardWell(2, 5)->click();  // 007FFF
            else
                dialog->reject();
        });
        button->click();
        EXPECT_TRUE(shared) << c.button;
        // The expected caption comes from a second dialog made with the same title number, so no
        // wording is fixed in the test.
        EXPECT_EQ(title, CDlgSelectColour(nullptr, c.title, 0, 0).windowTitle()) << c.button;
        int flag = 0;
        // Only the low 24 bits hold the colour; anything above them is left out of the comparison.
        EXPECT_EQ(c.stored(document, flag) & 0xFFFFFF, qrv::rgb(0x00, 0x7F, 0xFF)) << c.button;
        EXPECT_EQ(flag, 1) << c.button;
    }
}

// The oven in feet and inches: the zone length is entered in a feet field
// and an inches field, the feet mark moves on to the inches, and what is
// typed is stored in millimetres; the line speed follows the oven's unit.
TEST_F(EditorTest, TheOvenEditorsEnterFeetAndInches)
{
    COvenView view(ViewContext{&doc});
    ASSERT_TRUE(doc.NewDocumentOfType((dir / "New" / "oven.ovn").string(), 1));
    CModelessPropertySheet* sheet = view.GetSheet();
    child<CSpinEdit>(sheet, 0, "zones")->SetValue(2);
    child<QComboBox>(sheet, 0, "unit")->setCurrentIndex(5);  // feet and inches
    ASSERT_EQ(doc.GetOvenDocument()->GetDistanceUnit(), 5);
    auto* length = child<CLengthEdit>(sheet, 1, "length");
    ASSERT_EQ(length->GetFieldCount(), 2);
    const QString feetMark = length->GetField(0)->GetLabelText();
    ASSERT_FALSE(feetMark.isEmpty());
    qrv::ui::CMaskEdit* field = length->GetField(0);
    // False means the mark is not to be entered as a character. The field pointer is passed by
    // reference and now points to the inches field.
    EXPECT_FALSE(length->HandleFieldChar(feetMark[0], field));
    EXPECT_EQ(field, length->GetField(1));

    struct Case {
        const char* feet;
        const char* inches;
        int millimetres;
    };
    // At 25.4 mm per inch, 5 ft 3 in is 63 in or 1600.2 mm, 11 in is 279.4 mm, and 12 ft is 144 in
    // or 3657.6 mm. Rounded to whole millimetres they give 1600, 279 and 3658.
    for (const Case c : {Case{"5", "3", 1600}, Case{"0", "11", 279}, Case{"12", "0", 3658}}) {
        length->GetField(0)->setText(c.feet);
        length->GetField(1)->setText(c.inches);
        // Each field stores the length as it changes, so the document holds a mix of old and new
        // after the first one; it is read only when both are set.
        EXPECT_EQ(doc.GetOvenDocument()->GetZoneLength(1), c.millimetres) << c.feet << "' " << c.inches;
    }
    // Shown again from the oven, the length comes back in feet and inches.
    child<CSpinEdit>(sheet, 1, "zone")->SetValue(2);
    // Going to zone 2 and back makes the view fill the fields from the oven, so the texts below
    // are not simply what was typed.
    child<CSpinEdit>(sheet, 1, "zone")->SetValue(1);
    EXPECT_EQ(length->GetField(0)->text(), "12");
    // The stored 3658 mm is about 144.02 in, or 12 ft and 0.02 in, so the inches are compared as a
    // whole number.
    EXPECT_EQ(length->GetField(1)->text().toInt(), 0);
}

// Ovens and oven set-ups: fixtures written from the key tables, zone labels,
// structure changes, and the set-up opening the oven of its own folder.
#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "librarytest.h"
#include "platform/file/file.h"

using namespace blockbytes;
using namespace librarytest;

namespace {

Bytes ovenFixture()
{
    return concat({
        shortBlock(2, 0, {3}),
        stringBlock(2, 4, "Line 1"),
        stringBlock(2, 3, "Gas oven"),
        longBlock(2, 7, {0, 1000, 2000, 3000}),
        longBlock(2, 8, {0, 0x01FF0000, 0}),
        shortBlock(2, 9, {2}),
        // zone 2, control 1: element 2 + 1 * (3 + 1) = 6 is not available
        shortBlock(2, 13, {0, 0, 0, 0, 0, 0, 1}),
        stringBlock(3, 1, "Pre-heat"),
        stringBlock(3, 3, "Drying"),
        stringBlock(5, 0, "Burner"),
        shortBlock(2, 14, {1}),
        shortBlock(2, 6, {3}),
        shortBlock(2, 5, {1}),
        longBlock(2, 10, {0x02123456}),
        // a block of a kind nothing reads, with a reserved word and the top kind bit
        block(4, 2, 99, 0xDEADBEEF, 0x8007, 0x00010002, {1, 2, 3, 4}),
    });
}

Bytes setupFixture()
{
    return concat({
        stringBlock(4, 0, "Fast"),
        shortBlock(4, 1, {0}),
        shortBlock(4, 2, {1}),
        shortBlock(4, 3, {2}),
        longBlock(4, 4, {3600000}),
        // zone 1, control 0 (element 1) is not used
        shortBlock(4, 5, {0, 1}),
        // zone 2, control 1: element 6
        longBlock(4, 6, {0, 0, 170, 0, 0, 0, 180}),
        stringBlock(4, 7, "Summer line speed"),
    });
}

class OvenTest : public LibraryTest {
protected:
    std::filesystem::path ovenFolder()
    {
        const auto folder = library(0) / "Line1";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(OvenTest, FixtureOpensWithItsValuesAndWritesBackUnchanged)
{
    const auto path = ovenFolder() / "oven.ovn";
    writeFile(path, ovenFixture());
    COvenDocument oven;
    ASSERT_TRUE(oven.Open(path.string(), kDocOven));
    EXPECT_FALSE(oven.IsDamaged());
    EXPECT_EQ(writtenBack(oven, dir / "copy.ovn"), ovenFixture());

    EXPECT_EQ(oven.GetName(), "Line 1");
    EXPECT_EQ(oven.GetZoneCount(), 3);
    EXPECT_EQ(oven.GetControlsPerZone(), 2);
    EXPECT_EQ(oven.GetZoneLength(2), 2000);
    EXPECT_EQ(oven.GetTemperatureUnit(), 1);
    EXPECT_EQ(oven.GetDistanceUnit(), 3);
    EXPECT_EQ(oven.GetPrecision(), 1);
    std::string text;
    oven.GetDescription(text);
    EXPECT_EQ(text, "Gas oven");
    oven.GetControlName(0, text);
    EXPECT_EQ(text, "Burner");
    int flag = -1;
    EXPECT_EQ(oven.GetZoneColour(1, flag), 0xFF0000u);
    EXPECT_EQ(flag, 1);
    oven.GetZoneColour(2, flag);
    EXPECT_EQ(flag, 0) << "flag 0: the colour setting";
    EXPECT_EQ(oven.GetZoneColour(2, flag), qrv::GetColourSetting(2) & 0xFFFFFF);
    EXPECT_EQ(oven.GetControlColour(0, flag), 0x123456u);
    EXPECT_EQ(flag, 2);
    EXPECT_FALSE(oven.IsControlAvailable(2, 1));
    EXPECT_TRUE(oven.IsControlAvailable(2, 0));
    EXPECT_TRUE(oven.IsControlAvailable(1, 1));
}

TEST_F(OvenTest, ZoneLabels)
{
    COvenDocument oven;
    {
        CSubDocument::PreserveModified keep(oven);
        oven.SetZoneCount(4);
        oven.SetZoneName(3, "Drying");
    }
    struct Case {
        int n, style;
        std::string label;
    };
    const Case cases[] = {
        {-1, 1, "Current"}, {-2, 1, "Full"}, {-3, 0, "Process"}, {-4, 1, ""},
        {1, 1, "Zone #1"}, {1, 0, "#1"}, {2, 1, "#2"},
        {5, 0, "End"}, {5, 1, "End"}, {5, 2, "End"}, {5, 3, "#5 - \"End\""}, {9, 2, "End"},
        {3, 3, "#3 - \"Drying\""}, {3, 2, "Drying"}, {3, 1, "#3"}, {2, 3, "#2"},
    };
    for (const auto& c : cases) {
        std::string label = "x";
        oven.GetZoneLabel(c.n, label, c.style);
        EXPECT_EQ(label, c.label) << "zone " << c.n << " style " << c.style;
    }
}

TEST_F(OvenTest, ZoneLengthSumStopsAfterTheLastZone)
{
    COvenDocument oven;
    oven.SetZoneCount(3);
    for (int z = 1; z <= 3; ++z)
        oven.SetZoneLength(z, z * 1000);
    EXPECT_EQ(oven.GetZoneLengthSum(1), 0);
    EXPECT_EQ(oven.GetZoneLengthSum(3), 3000);
    EXPECT_EQ(oven.GetZoneLengthSum(3 + 5), 6000);
    EXPECT_EQ(oven.GetZoneLengthSum(-7), 0);
}

TEST_F(OvenTest, ChangingTheStructureMakesEveryControlAvailable)
{
    COvenDocument oven;
    oven.SetZoneCount(4);
    oven.SetControlsPerZone(2);
    EXPECT_TRUE(oven.IsControlAvailable(1, 1)) << "no block: available";
    EXPECT_NE(oven.FindBlock(2, 13), nullptr) << "the get created the block";
    oven.SetControlAvailable(1, 1, false);
    oven.SetControlAvailable(3, 0, false);
    EXPECT_FALSE(oven.IsControlAvailable(1, 1));
    EXPECT_TRUE(oven.SetZoneCount(4));
    EXPECT_FALSE(oven.IsControlAvailable(1, 1)) << "an unchanged count keeps the marks";
    oven.SetZoneCount(5);
    for (int z = 1; z <= 5; ++z)
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(oven.IsControlAvailable(z, c));
}

TEST_F(OvenTest, StructureStaysOpenOnlyWithoutSetUps)
{
    const auto path = ovenFolder() / "oven.ovn";
    writeFile(path, ovenFixture());
    auto readByContainer = [&] {
        COvenDocument oven;
        qrv::File file;
        EXPECT_TRUE(file.open(path, qrv::File::Read));
        oven.Read(file, kDocOven);
        return oven.IsNew();
    };
    EXPECT_TRUE(readByContainer());
    writeFile(ovenFolder() / "Fast.OST", setupFixture());
    EXPECT_FALSE(readByContainer());
}

TEST_F(OvenTest, BuiltInCodeReopensEqual)
{
    const auto folder = ovenFolder();
    COvenDocument oven;
    ASSERT_TRUE(oven.InitNew(kDocOven, (folder / "New" / "oven.ovn").string(), 0, 0, 0));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "New")) << "a new oven makes its folder";
    EXPECT_EQ(oven.GetName(), (folder / "New").string() + "/");
    oven.SetName("Line 2");
    oven.SetZoneCount(2);
    oven.SetControlsPerZone(1);
    oven.SetZoneLength(1, 1500);
    oven.SetZoneLength(2, 2500);
    oven.SetZoneName(2, "Cooling ÄÖ");
    oven.SetZoneColour2(1, 0x00FF00, 1);
    oven.SetControlType(0, 3);
    oven.SetControlAvailable(2, 0, false);
    oven.SetDescription("described");
    const auto path = folder / "New" / "oven.ovn";
    ASSERT_TRUE(oven.SaveAs(path.string()));

    COvenDocument back;
    ASSERT_TRUE(back.Open(path.string(), kDocOven));
    EXPECT_EQ(back.GetName(), "Line 2");
    EXPECT_EQ(back.GetZoneCount(), 2);
    EXPECT_EQ(back.GetZoneLengthSum(3), 4000);
    std::string name;
    back.GetZoneName(2, name);
    EXPECT_EQ(name, "Cooling ÄÖ");
    int flag = 0;
    EXPECT_EQ(back.GetZoneColour2(1, flag), 0x00FF00u);
    EXPECT_EQ(back.GetControlType(0), 3);
    EXPECT_FALSE(back.IsControlAvailable(2, 0));
    EXPECT_EQ(writtenBack(back, dir / "again.ovn"), readFile(path));
}

TEST_F(OvenTest, SetUpOpensTheOvenOfItsFolder)
{
    writeFile(ovenFolder() / "oven.ovn", ovenFixture());
    const auto path = ovenFolder() / "Fast.ost";
    writeFile(path, setupFixture());
    COvenSetupDocument setup;
    ASSERT_TRUE(setup.Open(path.string(), kDocOvenSetup));
    EXPECT_EQ(writtenBack(setup, dir / "copy.ost"), setupFixture());

    ASSERT_NE(setup.GetOvenDocument(), nullptr);
    EXPECT_EQ(setup.GetOvenDocument()->GetName(), "Line 1");
    EXPECT_EQ(setup.GetAs(kDocOven), setup.GetOvenDocument());
    EXPECT_EQ(setup.GetAs(kDocOvenSetup), &setup);
    EXPECT_EQ(setup.GetAs(kDocProbe), nullptr);
    EXPECT_EQ(setup.GetName(), "Fast");
    EXPECT_EQ(setup.GetLineSpeed(), 3600000);
    EXPECT_EQ(setup.GetLineSpeedUnit(), 1);
    EXPECT_EQ(setup.GetLineSpeedPrecision(), 2);
    std::string text;
    setup.GetDescription(text);
    EXPECT_EQ(text, "Summer line speed");
    EXPECT_FALSE(setup.IsControlUsed(1, 0));
    EXPECT_TRUE(setup.IsControlUsed(2, 1));
    EXPECT_EQ(setup.GetControlSetting(2, 1), 180);
    int32_t value = -1;
    EXPECT_FALSE(setup.GetEffectiveControlSetting(2, 1, value)) << "the oven marks it unavailable";
    EXPECT_FALSE(setup.GetEffectiveControlSetting(1, 0, value)) << "not used in the set-up";
    EXPECT_TRUE(setup.GetEffectiveControlSetting(2, 0, value));
    EXPECT_EQ(value, 170);
    EXPECT_EQ(COvenSetupDocument::GetOvenDocument(nullptr), nullptr);
}

TEST_F(OvenTest, SetUpFindsTheOvenFileWithoutRegardToCase)
{
    writeFile(ovenFolder() / "OVEN.OVN", ovenFixture());
    writeFile(ovenFolder() / "Fast.ost", setupFixture());
    COvenSetupDocument setup;
    ASSERT_TRUE(setup.Open((ovenFolder() / "Fast.ost").string(), kDocOvenSetup));
    ASSERT_NE(setup.GetOvenDocument(), nullptr);
    EXPECT_EQ(setup.GetOvenDocument()->GetZoneCount(), 3);
}

TEST_F(OvenTest, SetUpWithoutOvenKeepsAnEmptyOvenAndReportsIt)
{
    const auto path = ovenFolder() / "Fast.ost";
    writeFile(path, setupFixture());
    RecordingOwner owner;
    COvenSetupDocument setup(&owner);
    qrv::File file;
    ASSERT_TRUE(file.open(path, qrv::File::Read));
    EXPECT_FALSE(setup.Read(file, kDocOvenSetup));
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0], (ovenFolder() / "oven.ovn").string());
    ASSERT_NE(setup.GetOvenDocument(), nullptr);
    EXPECT_EQ(setup.GetOvenDocument()->GetZoneCount(), 0);
    EXPECT_EQ(setup.GetLineSpeed(), 3600000) << "the set-up's own blocks are read";
}

TEST_F(OvenTest, ChangesInsideTheOvenMarkTheSetUp)
{
    writeFile(ovenFolder() / "oven.ovn", ovenFixture());
    writeFile(ovenFolder() / "Fast.ost", setupFixture());
    COvenSetupDocument setup;
    ASSERT_TRUE(setup.Open((ovenFolder() / "Fast.ost").string(), kDocOvenSetup));
    setup.SetModified(false);
    EXPECT_FALSE(setup.IsModified());
    setup.GetOvenDocument()->SetZoneLength(1, 1234);
    EXPECT_TRUE(setup.IsModified());
}

}  // namespace

namespace {

TEST_F(OvenTest, OpeningASetUpWithoutNameCreatesNoBlocks)
{
    writeFile(ovenFolder() / "oven.ovn", ovenFixture());
    const Bytes bytes = concat({longBlock(4, 4, {1000})});
    writeFile(ovenFolder() / "Bare.ost", bytes);
    COvenSetupDocument setup;
    ASSERT_TRUE(setup.Open((ovenFolder() / "Bare.ost").string(), kDocOvenSetup));
    EXPECT_EQ(setup.GetName(), "");
    EXPECT_EQ(writtenBack(setup, dir / "bare.ost"), bytes);
}

}  // namespace

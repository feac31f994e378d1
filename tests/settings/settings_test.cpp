#include "platform/registry/registry.h"
#include "tests/support/tempdir.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

namespace {

using qrv::registry::Registry;
using qrv::registry::Value;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true); }
    void TearDown() override
    {
        qrv::SetFeatureQuery(nullptr);
        Registry::instance().configure("ZLM Curaval");
    }
    TempDir dir;
};

TEST_F(SettingsTest, StringsFallBackToMachineWideIntsDoNot)
{
    ASSERT_TRUE(qrv::WriteKeyString("Path", "4", "/srv/templates/"));
    ASSERT_TRUE(qrv::WriteKeyInt("General", "MacroSecurity", 1));
    EXPECT_EQ(qrv::ReadSettingString("Path", "4", "dflt"), "/srv/templates/");
    EXPECT_EQ(qrv::ReadSettingInt("General", "MacroSecurity", 2), 2);
    EXPECT_EQ(qrv::ReadKeyInt("General", "MacroSecurity", 2), 1);

    ASSERT_TRUE(qrv::WriteSettingString("Path", "4", "/home/u/templates/"));
    EXPECT_EQ(qrv::ReadSettingString("Path", "4", "dflt"), "/home/u/templates/");
    EXPECT_EQ(qrv::ReadSettingString("Path", "5", "dflt"), "dflt");

    // Deleting a value and a whole machine-wide section.
    ASSERT_TRUE(qrv::WriteKeyString("Path", "4", nullptr));
    EXPECT_EQ(qrv::ReadKeyString("Path", "4", "gone"), "gone");
    ASSERT_TRUE(qrv::WriteKeyString("General", nullptr, nullptr));
    EXPECT_EQ(qrv::ReadKeyInt("General", "MacroSecurity", 7), 7);
}

TEST_F(SettingsTest, ValuesAreReadOnlyAsTheirStoredType)
{
    // An integer stored as DWORD is not a number to the text readers, and a
    // number stored as text is not an int.
    ASSERT_TRUE(qrv::WriteSettingInt("General", "Units", 1));
    EXPECT_EQ(qrv::ReadSettingInt("General", "Units", 0), 1);
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Units", 55), 0);
    ASSERT_TRUE(qrv::WriteSettingLongText("General", "Level", -12));
    EXPECT_EQ(qrv::ReadSettingInt("General", "Level", 9), 9);
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Level", 9), -12);
    ASSERT_TRUE(qrv::WriteSettingString("General", "Text", "  42abc"));
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Text", 9), 42);
    ASSERT_TRUE(qrv::WriteSettingString("General", "Empty", ""));
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Empty", 9), 9);

    ASSERT_TRUE(qrv::WriteSettingFloat("Graph Options", "Scale", 1.5));
    EXPECT_EQ(qrv::ReadSettingString("Graph Options", "Scale"), "1.500000");
    EXPECT_FLOAT_EQ(qrv::ReadSettingFloat("Graph Options", "Scale", 0), 1.5f);
    ASSERT_TRUE(qrv::WriteSettingIndexed("Recent", "File", 3, 77));
    EXPECT_EQ(qrv::ReadSettingString("Recent", "File3"), "77");
    EXPECT_EQ(qrv::ReadSettingIndexed("Recent", "File", 3, 0), 77);

    const auto stored = Registry::instance().user().value(qrv::UserSectionKey("General"), "Units");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->type, qrv::registry::Type::Dword);
}

TEST_F(SettingsTest, FolderSettingsAndTokens)
{
    std::string folder;
    qrv::GetFolderSetting(4, folder);
    EXPECT_EQ(folder, qrv::DefaultDataFolder() + "/");
    qrv::WriteSettingString("Path", "4", "/data/templates");
    qrv::GetFolderSetting(4, folder);
    EXPECT_EQ(folder, "/data/templates/");

    std::string text = "$4$default.tem";
    qrv::ExpandResourceToken(text, false);
    EXPECT_EQ(text, "/data/templates/default.tem");
    text = "$4";
    qrv::ExpandResourceToken(text, false);
    EXPECT_EQ(text, "/data/templates/");
    text = "plain.tem";
    qrv::ExpandResourceToken(text, false);
    EXPECT_EQ(text, "plain.tem");

    struct Case {
        const char* in;
        const char* out;
    } strips[] = {{"$4$default.tem", "default"}, {"$3$.hidden", ".hidden"}, {"name.tem", "name.tem"}};
    for (const auto& c : strips) {
        std::string t = c.in;
        qrv::StripResourceToken(t);
        EXPECT_EQ(t, c.out) << c.in;
    }
}

TEST_F(SettingsTest, ColoursByIdWithFeatureTable)
{
    EXPECT_EQ(qrv::GetColourCount(), 73);
    EXPECT_EQ(qrv::DefaultColour(6), 16711680u);  // probe #3 blue
    EXPECT_EQ(qrv::DefaultColour(9), 0u);
    EXPECT_EQ(qrv::DefaultColour(50), 14803425u);
    EXPECT_EQ(qrv::DefaultColour(67), 16744192u);
    qrv::SetFeatureQuery([](int f) { return f == 12; });
    EXPECT_EQ(qrv::DefaultColour(6), 0u);  // black with feature 12
    EXPECT_EQ(qrv::DefaultColour(9), qrv::rgb(0, 255, 0));
    EXPECT_EQ(qrv::DefaultColour(10), 127u) << "only ids 4 to 9 differ";

    qrv::SetColourSetting(61, qrv::rgb(1, 2, 3));
    EXPECT_EQ(qrv::GetProbeColour(13), qrv::rgb(1, 2, 3));  // 59 + 13 mod 11
    EXPECT_EQ(qrv::ReadSettingString("ColourIds", "61"), std::to_string(qrv::rgb(1, 2, 3)));

    qrv::Colour c = qrv::rgb(250, 10, 128);
    qrv::AdjustColour(c, 20);
    EXPECT_EQ(c, qrv::rgb(255, 30, 148));
    qrv::AdjustColour(c, -40);
    EXPECT_EQ(c, qrv::rgb(215, 0, 108));
}

}  // namespace

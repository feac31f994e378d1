/*
 * Checks the settings layer end to end against temporary registry files, so values travel through
 * the real read and write path instead of a mock. The WriteSetting calls store per-user values and
 * the WriteKey calls store machine-wide ones. The tests then read back through the accessors,
 * through CMachineSettings, or from the files themselves. The Registry instance, the hooks and the
 * profile file are process-wide state, so the fixture must set them before a test body runs and
 * reset them after it.
 */
#include "platform/registry/registry.h"
#include "settings/machinesettings.h"
#include "settings/settings.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qrv::registry::Registry;
using qrv::registry::Value;

class SettingsTest : public ::testing::Test {
protected:
    // The last argument decides whether machine-wide keys may be written. With false, as some
    // tests pass later, user writes still succeed but machine writes return false.
    void SetUp() override { Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", true); }
    // The hooks and the profile path outlive a single test, so they are cleared here. A leftover
    // profile file would send the next test's values to an ini file instead of its registry files.
    void TearDown() override
    {
        qrv::SetFeatureQuery(nullptr);
        qrv::SetStringLoader(nullptr);
        qrv::SetSystemColourQuery(nullptr);
        qrv::SetProfileFile({});
        Registry::instance().configure("ZLM Curaval");
    }
    // Opened in binary so that line endings reach the comparison unchanged, which the desktop.ini
    // test relies on. A file that can't be opened gives an empty string, not an error.
    static std::string slurp(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // GoogleTest builds a new fixture object for each test, so this member exists before SetUp
    // forms its paths and is destroyed only after TearDown has run.
    TempDir dir;
};

TEST_F(SettingsTest, StringsFallBackToMachineWideIntsDoNot)
{
    ASSERT_TRUE(qrv::WriteKeyString("Path", "4", "/srv/templates/"));
    ASSERT_TRUE(qrv::WriteKeyInt("General", "MacroSecurity", 1));
    EXPECT_EQ(qrv::ReadSettingString("Path", "4", "dflt"), "/srv/templates/");
    // The machine-wide value is 1, yet the caller's default 2 comes back, because the integer
    // reader looks only at the user's values. The next check proves that the 1 is really stored.
    EXPECT_EQ(qrv::ReadSettingInt("General", "MacroSecurity", 2), 2);
    EXPECT_EQ(qrv::ReadKeyInt("General", "MacroSecurity", 2), 1);

    ASSERT_TRUE(qrv::WriteSettingString("Path", "4", "/home/u/templates/"));
    EXPECT_EQ(qrv::ReadSettingString("Path", "4", "dflt"), "/home/u/templates/");
    EXPECT_EQ(qrv::ReadSettingString("Path", "5", "dflt"), "dflt");

    // Deleting a value and a whole machine-wide section.
    ASSERT_TRUE(qrv::WriteKeyString("Path", "4", nullptr));
    EXPECT_EQ(qrv::ReadKeyString("Path", "4", "gone"), "gone");
    ASSERT_TRUE(qrv::WriteKeyString("General", nullptr, nullptr));
    // The default is now 7, which differs from the stored 1, so a section that survived the delete
    // would show up here.
    EXPECT_EQ(qrv::ReadKeyInt("General", "MacroSecurity", 7), 7);
}

TEST_F(SettingsTest, ValuesAreReadOnlyAsTheirStoredType)
{
    // An integer stored as DWORD is not a number to the text readers, and a
    // number stored as text is not an int.
    ASSERT_TRUE(qrv::WriteSettingInt("General", "Units", 1));
    EXPECT_EQ(qrv::ReadSettingInt("General", "Units", 0), 1);
    // The result is 0, not the default 55: the value exists, so the default doesn't apply, but its
    // DWORD gives the text reader no digits. Compare the empty string below, which does yield the
    // default.
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Units", 55), 0);
    ASSERT_TRUE(qrv::WriteSettingLongText("General", "Level", -12));
    EXPECT_EQ(qrv::ReadSettingInt("General", "Level", 9), 9);
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Level", 9), -12);
    // Parsing skips leading blanks and stops at the first character that isn't a digit, so this
    // text reads as 42.
    ASSERT_TRUE(qrv::WriteSettingString("General", "Text", "  42abc"));
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Text", 9), 42);
    ASSERT_TRUE(qrv::WriteSettingString("General", "Empty", ""));
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Empty", 9), 9);

    ASSERT_TRUE(qrv::WriteSettingFloat("Graph Options", "Scale", 1.5));
    // Floats are stored as text with six decimals, so 1.5 becomes 1.500000 and anything finer is
    // lost.
    EXPECT_EQ(qrv::ReadSettingString("Graph Options", "Scale"), "1.500000");
    EXPECT_FLOAT_EQ(qrv::ReadSettingFloat("Graph Options", "Scale", 0), 1.5f);
    // The index is appended to the name, so File with 3 is stored as File3, and its number is kept
    // as text.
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
    // With nothing stored under Path, the default data folder is returned with a slash added.
    EXPECT_EQ(folder, qrv::DefaultDataFolder() + "/");
    qrv::WriteSettingString("Path", "4", "/data/templates");
    qrv::GetFolderSetting(4, folder);
    // The stored path has no trailing slash; the reader adds it, so callers can append a file name
    // directly.
    EXPECT_EQ(folder, "/data/templates/");

    // The number between the dollar signs picks the entry under Path, and the rest is appended to
    // that folder. The closing dollar sign may be missing when nothing follows, and text without a
    // token stays as it is.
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
        // Stripping removes the token and then the extension. The leading dot of .hidden doesn't
        // count as the start of an extension, and a name without a token keeps its extension.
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
    // Defaults are worked out at each call, so installing the query changes them at once. Id 6
    // goes from blue to black and id 9 from black to green.
    qrv::SetFeatureQuery([](int f) { return f == 12; });
    EXPECT_EQ(qrv::DefaultColour(6), 0u);  // black with feature 12
    EXPECT_EQ(qrv::DefaultColour(9), qrv::rgb(0, 255, 0));
    EXPECT_EQ(qrv::DefaultColour(10), 127u) << "only ids 4 to 9 differ";

    qrv::SetColourSetting(61, qrv::rgb(1, 2, 3));
    // 13 mod 11 is 2, so probe 13 uses colour id 59 + 2 = 61, the one just stored. Probe numbers
    // wrap round instead of running past the probe colours.
    EXPECT_EQ(qrv::GetProbeColour(13), qrv::rgb(1, 2, 3));  // 59 + 13 mod 11
    EXPECT_EQ(qrv::ReadSettingString("ColourIds", "61"), std::to_string(qrv::rgb(1, 2, 3)));

    qrv::Colour c = qrv::rgb(250, 10, 128);
    qrv::AdjustColour(c, 20);
    // Each channel is shifted and clamped to 0..255 on its own: 250 + 20 stops at 255. Clamping
    // loses information, so the later -40 starts from 255 and gives 215, while 30 - 40 stops at 0.
    EXPECT_EQ(c, qrv::rgb(255, 30, 148));
    qrv::AdjustColour(c, -40);
    EXPECT_EQ(c, qrv::rgb(215, 0, 108));
}

}  // namespace

namespace {

TEST_F(SettingsTest, EveryAccessorRoundTripsThroughTheFile)
{
    using qrv::registry::Store;
    using qrv::registry::Type;
    // Quotes and backslashes are special in the registry file format, so this value comes back
    // intact only if writing escapes them and reading undoes it.
    ASSERT_TRUE(qrv::WriteSettingString("General", "Name", "Line 3 \"east\" \\ oven"));
    ASSERT_TRUE(qrv::WriteSettingInt("General", "Units", -2));
    ASSERT_TRUE(qrv::WriteSettingLongText("General", "Offset", -2147483647L));
    ASSERT_TRUE(qrv::WriteSettingFloat("General", "Scale", -0.25));
    ASSERT_TRUE(qrv::WriteSettingIndexed("Columns", "Width", 12, 3500));
    ASSERT_TRUE(qrv::SetColourSetting(72, qrv::rgb(1, 2, 3)));
    ASSERT_TRUE(qrv::SetColourStyleFlag(44, 0, 1));
    ASSERT_TRUE(qrv::SetColourStyleFlag(44, 1, 0));
    ASSERT_TRUE(qrv::WriteKeyString("4.0", "Company", "Ostmark Coatings"));
    ASSERT_TRUE(qrv::WriteKeyInt("4.0", "Stretch", 1));

    // A second program reading the same files.
    Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
    EXPECT_EQ(qrv::ReadSettingString("General", "Name"), "Line 3 \"east\" \\ oven");
    EXPECT_EQ(qrv::ReadSettingInt("General", "Units", 0), -2);
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Offset", 0), -2147483647L);
    EXPECT_FLOAT_EQ(qrv::ReadSettingFloat("General", "Scale", 0), -0.25f);
    EXPECT_EQ(qrv::ReadSettingIndexed("Columns", "Width", 12, 0), 3500);
    EXPECT_EQ(qrv::GetColourSetting(72), qrv::rgb(1, 2, 3));
    EXPECT_EQ(qrv::GetColourStyleFlag(44, 0, 7), 1);
    // A stored 0 is told apart from a missing flag: id 44 returns 0 here, while id 45, which has
    // nothing stored, returns the default 7.
    EXPECT_EQ(qrv::GetColourStyleFlag(44, 1, 7), 0);
    EXPECT_EQ(qrv::GetColourStyleFlag(45, 0, 7), 7);
    EXPECT_EQ(qrv::ReadKeyString("4.0", "Company"), "Ostmark Coatings");
    EXPECT_EQ(qrv::ReadKeyInt("4.0", "Stretch", 0), 1);

    // Stored in the forms the other programs of the suite expect.
    const struct {
        const char* section;
        const char* name;
        Type type;
        const char* text;
    } stored[] = {
        {"General", "Units", Type::Dword, nullptr},
        {"General", "Offset", Type::String, "-2147483647"},
        {"General", "Scale", Type::String, "-0.250000"},
        {"Columns", "Width12", Type::String, "3500"},
        {"ColourIds", "72", Type::String, "197121"},
        {"ColourIds", "Bold44", Type::String, "1"},
        {"ColourIds", "Italic44", Type::String, "0"},
    };
    // A separate Store reads the file directly, bypassing the accessors, so a matching mistake in
    // a writer and its reader can't hide here.
    Store user(dir / "user.reg", false);
    for (const auto& c : stored) {
        const auto v = user.value(qrv::UserSectionKey(c.section), c.name);
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(v->type, c.type) << c.name;
        if (c.text) {
            EXPECT_EQ(v->text, c.text) << c.name;
        }
    }
    EXPECT_EQ(Store(dir / "machine.reg", false).value("HKEY_LOCAL_MACHINE\\software\\Ostavik\\Curaval\\4.0", "Stretch"),
              Value::ofDword(1));
}

TEST_F(SettingsTest, MachineWideValuesAndTheirFallbacks)
{
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before setFiles is called.
    std::ofstream(dir / "machine.reg") << "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_LOCAL_MACHINE\\software\\Ostavik\\Curaval\\General]\n"
                                          "\"Site\"=\"Hall 2\"\n"
                                          "\"Level\"=\"7\"\n"
                                          "\"Colour\"=\"255\"\n"
                                          "\"Scale\"=\"2.5\"\n"
                                          "\"Count\"=dword:00000005\n"
                                          "\"Temp\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\n";
    Registry::instance().setFiles(dir / "user.reg", dir / "machine.reg", false);
    qrv::CMachineSettings app;

    // Strings and what is stored as text are seen; numbers are per user only.
    EXPECT_EQ(qrv::ReadSettingString("General", "Site", "x"), "Hall 2");
    EXPECT_EQ(qrv::ReadSettingLongText("General", "Colour", 0), 255);
    EXPECT_FLOAT_EQ(qrv::ReadSettingFloat("General", "Scale", 0), 2.5f);
    EXPECT_EQ(qrv::ReadSettingInt("General", "Count", 9), 9);
    // The variable name comes back as written; reading doesn't expand it.
    EXPECT_EQ(qrv::ReadSettingString("General", "Temp"), "%TEMP%");

    // A number stored as text is no number to the machine-wide reader.
    EXPECT_EQ(app.GetMachineProfileInt("General", "Level", 3), 3);
    EXPECT_EQ(app.GetMachineProfileInt("General", "Count", 3), 5);
    // A null default is allowed and stands for the empty string.
    EXPECT_EQ(app.GetMachineProfileString("General", "Missing", nullptr), "");
    EXPECT_EQ(app.GetMachineProfileString("Nowhere", "Site", "d"), "d");

    // The user's own value wins, even an empty one; a user section without
    // the value falls back.
    ASSERT_TRUE(qrv::WriteSettingString("General", "Other", "u"));
    EXPECT_EQ(app.GetUserOrMachineString("General", "Site", "d"), "Hall 2");
    ASSERT_TRUE(qrv::WriteSettingString("General", "Site", ""));
    EXPECT_EQ(app.GetUserOrMachineString("General", "Site", "d"), "");
    EXPECT_EQ(qrv::ReadSettingString("General", "Site", "d"), "");

    // Without write rights the keys still read, and writes report failure.
    const auto key = app.GetMachineSectionKey("General");
    ASSERT_NE(key, nullptr);
    EXPECT_FALSE(key->writable());
    EXPECT_EQ(key->value("Site"), Value::ofString("Hall 2"));
    EXPECT_FALSE(app.WriteMachineProfileString("General", "Site", "Hall 3"));
    EXPECT_FALSE(app.WriteMachineProfileInt("General", "Count", 6));
    // Without write access, asking for a missing section returns null instead of creating it.
    EXPECT_EQ(app.GetMachineSectionKey("Missing"), nullptr);
    EXPECT_EQ(app.GetMachineProfileString("General", "Site", nullptr), "Hall 2");
}

TEST_F(SettingsTest, MachineWideWritesCreateTheKeysAndNullDeletes)
{
    qrv::CMachineSettings app;
    const auto product = app.GetMachineRegistryKey();
    // No machine-wide value has been written yet, but with write access the product key is still
    // handed out, ready for use.
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->writable());
    EXPECT_EQ(product->path(), "HKEY_LOCAL_MACHINE\\software\\Ostavik\\Curaval");
    ASSERT_TRUE(app.WriteMachineProfileString("4.0", "Logo", "/srv/logo.png"));
    ASSERT_TRUE(app.WriteMachineProfileInt("4.0", "Stretch", 1));
    EXPECT_EQ(app.GetMachineProfileString("4.0", "Logo", nullptr), "/srv/logo.png");
    ASSERT_TRUE(app.WriteMachineProfileString("4.0", "Logo", nullptr));
    EXPECT_EQ(app.GetMachineProfileString("4.0", "Logo", "none"), "none");
    // Deleting Logo removes that one value and leaves its neighbour in the section.
    EXPECT_EQ(app.GetMachineProfileInt("4.0", "Stretch", 0), 1);
}

TEST_F(SettingsTest, WithoutARegistryEverythingLivesInTheProfileFile)
{
    // A non-empty profile path replaces both registry files with one ini file. User and
    // machine-wide values then share it, kept apart only by section name, and the machine registry
    // key is null.
    qrv::SetProfileFile(dir / "curaval.ini");
    qrv::CMachineSettings app;
    EXPECT_EQ(app.GetMachineRegistryKey(), nullptr);
    ASSERT_TRUE(qrv::WriteSettingInt("General", "Units", 1));
    ASSERT_TRUE(qrv::WriteSettingString("General", "Name", "Oven"));
    ASSERT_TRUE(app.WriteMachineProfileInt("4.0", "Stretch", -3));
    ASSERT_TRUE(app.WriteMachineProfileString("4.0", "Company", "Ostmark"));
    ASSERT_TRUE(app.WriteMachineProfileString("4.0", "Site", "gone"));
    ASSERT_TRUE(app.WriteMachineProfileString("4.0", "Site", nullptr));
    // Sections and values stay in the order of writing, with a blank line between sections. The
    // deleted Site entry leaves no trace.
    EXPECT_EQ(slurp(dir / "curaval.ini"), "[General]\nUnits=1\nName=Oven\n\n[4.0]\nStretch=-3\nCompany=Ostmark\n");

    EXPECT_EQ(qrv::ReadSettingInt("General", "Units", 0), 1);
    EXPECT_EQ(app.GetMachineProfileInt("4.0", "Stretch", 0), -3);
    EXPECT_EQ(app.GetMachineProfileString("4.0", "Company", nullptr), "Ostmark");
    EXPECT_EQ(app.GetUserOrMachineString("General", "Name", nullptr), "Oven");
    EXPECT_EQ(app.GetUserOrMachineString("General", "None", "d"), "d");
    EXPECT_EQ(app.GetMachineProfileInt("4.0", "Missing", 8), 8);
    EXPECT_FALSE(std::filesystem::exists(dir / "user.reg"));
}

TEST_F(SettingsTest, ScriptColoursFollowTheDesktopUntilStored)
{
    qrv::Colour windowText = qrv::rgb(10, 20, 30);
    // The lambda holds a reference to the local windowText, so the hook is valid only while this
    // test body runs; TearDown removes it before another test can call it.
    qrv::SetSystemColourQuery([&](int index) { return index == 8 ? windowText : index == 5 ? qrv::rgb(250, 250, 250) : qrv::rgb(1, 1, 1); });
    EXPECT_EQ(qrv::GetColourSetting(39), qrv::rgb(10, 20, 30));
    windowText = qrv::rgb(200, 0, 0);
    // The desktop colour is asked for at each read and not cached, so the change shows at once.
    // After a colour is stored for the id, the query no longer matters.
    EXPECT_EQ(qrv::GetColourSetting(39), qrv::rgb(200, 0, 0));
    EXPECT_EQ(qrv::GetColourSetting(38), qrv::rgb(250, 250, 250));
    EXPECT_EQ(qrv::GetColourSetting(45), qrv::rgb(1, 1, 1));
    qrv::SetColourSetting(39, qrv::rgb(0, 0, 9));
    windowText = qrv::rgb(0, 200, 0);
    EXPECT_EQ(qrv::GetColourSetting(39), qrv::rgb(0, 0, 9));
}

TEST_F(SettingsTest, LibraryDisplayPaths)
{
    qrv::SetStringLoader([](int id) {
        switch (id) {
        case 1140: return std::string("<Profiles>");
        case 1077: return std::string("<Templates>");
        case 1078: return std::string("<Overlay Reference>");
        default: return std::string("?");
        }
    });
    qrv::WriteSettingString("Path", "8", "/data/Profiles/");
    // Stored without the final slash on purpose: the display path must still match whole folder
    // names.
    qrv::WriteSettingString("Path", "4", "/data/templates");
    qrv::WriteSettingString("Path", "5", "/data/overlay/");
    const struct {
        const char* in;
        const char* out;
        bool replaced;
    } cases[] = {
        {"/data/Profiles/2008/1234-5__Line 1.qrv", "<Profiles>2008/Line 1.qrv", true},
        {"/DATA/profiles/__odd.QRV", "<Profiles>__odd.QRV", true},
        {"/data/Profiles/plain.qrv", "<Profiles>plain.qrv", true},
        {"/data/overlay/ref__1.qrv", "<Overlay Reference>ref__1.qrv", true},
        {"/data/templates/default.tem", "<Templates>default.tem", true},
        {"/data/templates/default.prd", "/data/templates/default.prd", false},
        {"/elsewhere/a.qrv", "/elsewhere/a.qrv", false},
        {"/data/templates.d/x", "/data/templates.d/x", false},
    };
    for (const auto& c : cases) {
        std::string path = c.in;
        EXPECT_EQ(qrv::MakeLibraryDisplayPath(path), c.replaced) << c.in;
        EXPECT_EQ(path, c.out);
    }
    std::string text = "$4$default.tem";
    // With true, the token becomes the folder's display label instead of its path.
    qrv::ExpandResourceToken(text, true);
    EXPECT_EQ(text, "<Templates>default.tem");
}

TEST_F(SettingsTest, LibraryFolderGetsItsDesktopIni)
{
    const std::string folder = (dir / "templates").string() + "/";
    // The folder must exist first, because desktop.ini is written into it.
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(qrv::SetFileTypeFolder(4, folder, "Templates"));
    std::string stored;
    qrv::GetFolderSetting(4, stored);
    EXPECT_EQ(stored, folder);
    // The icon is expected to come from the running executable, which here is the test program
    // itself. Looking it up through /proc ties this test to Linux.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(slurp(folder + "desktop.ini"), "[.ShellClassInfo]\r\nIconFile=" + program + "\r\nIconIndex=6\r\nInfoTip=Templates");

    // Folders without an icon get no desktop.ini.
    const std::string images = (dir / "images").string() + "/";
    std::filesystem::create_directories(images);
    ASSERT_TRUE(qrv::SetFileTypeFolder(2, images, "Images"));
    EXPECT_FALSE(std::filesystem::exists(images + "desktop.ini"));
}

TEST(ParseNextInt, ReadsStoredLists)
{
    // Each call reads one number and moves the cursor past it and one separator, so repeated calls
    // walk the list. A comma or a letter separates as well as a blank does, and the minus of -360
    // is kept.
    const struct {
        const char* text;
        std::vector<int> numbers;
        const char* rest;
    } cases[] = {
        {"44 0 1 -1 -1 ", {44, 0, 1, -1, -1}, ""},
        {"4,720,-360", {4, 720, -360}, ""},
        {"  12x7", {12, 7}, ""},
        {"--5 ", {5}, ""},
        {"", {0, 0}, ""},
        {"1 2", {1}, "2"},
    };
    for (const auto& c : cases) {
        const char* cursor = c.text;
        for (int expected : c.numbers)
            EXPECT_EQ(qrv::ParseNextInt(cursor), expected) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

}  // namespace

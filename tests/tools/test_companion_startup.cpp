// The companions' start-up: which language library a language gets, the
// stored choice read but never written, and the identity's names.
#include "lang/companionstartup.h"
#include "platform/registry/registry.h"
#include "tests/tools/tools_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr const char kLanguageKey[] = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\Language";

class LocaleEnv {
public:
    explicit LocaleEnv(const char* lang)
    {
        for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            ::unsetenv(v);
        ::setenv("LANG", lang, 1);
    }
    ~LocaleEnv() { ::setenv("LANG", "C", 1); }
};

}  // namespace

TEST(CompanionStartup, LanguageFallsBackToItsPrimaryLanguageThenEnglish)
{
    const struct {
        uint16_t asked;
        uint16_t library;
    } cases[] = {
        {0x407, 0x407},  // German
        {0xC07, 0x407},  // Austrian German: German
        {0x807, 0x407},  // Swiss German: German
        {0xC0A, 0x40A},  // Spanish, modern sort: Spanish
        {0x80A, 0x40A},  // Mexican Spanish: Spanish
        {0x40C, 0x40C},  // French, in lower-case hexadecimal
        {0x809, 0x409},  // British English: English
        {0x404, 0x804},  // Traditional Chinese: the Chinese library there is
        {0x413, 0x409},  // Dutch: none, English
        {0x411, 0x409},  // Japanese: none, English
    };
    for (const auto& c : cases)
        EXPECT_EQ(qrv::CompanionLanguageLibraryId(QRV_BIN_DIR, c.asked), c.library) << std::hex << c.asked;
    // A folder without libraries gives English, which then cannot load.
    EXPECT_EQ(qrv::CompanionLanguageLibraryId("/nonexistent", 0x407), 0x409);
}

TEST(CompanionStartup, StoredChoiceDecidesAndIsNeverRewritten)
{
    toolstest::ScratchHome home;
    LocaleEnv locale("fr_FR.UTF-8");
    auto& registry = qrv::registry::Registry::instance();
    registry.configure("ZLM Curaval");
    ASSERT_TRUE(registry.user().setValue(kLanguageKey, "Id", qrv::registry::Value::ofDword(0xC07)));
    const std::string before = toolstest::ReadFile(qrv::registry::Registry::userFileFor("ZLM Curaval"));
    {
        qrv::CCompanionStartup startup;
        startup.Start(QRV_BIN_DIR);
        EXPECT_TRUE(startup.messages().empty());
        EXPECT_EQ(startup.productName(), "Curaval");
        EXPECT_EQ(startup.localRegistryName(), "ZLM Curaval");
        EXPECT_EQ(startup.languageId(), 0xC07);
        EXPECT_EQ(startup.loadedLanguageId(), 0x407);
        EXPECT_FALSE(startup.exactLanguage());
        EXPECT_EQ(qrv::LoadString(51012), "&Senden");
    }
    // The fallback stored nothing: the main program keeps its choice.
    EXPECT_EQ(toolstest::ReadFile(qrv::registry::Registry::userFileFor("ZLM Curaval")), before);

    // An "Id" stored as a string counts as missing: the locale decides.
    ASSERT_TRUE(registry.user().setValue(kLanguageKey, "Id", qrv::registry::Value::ofString("1031")));
    {
        qrv::CCompanionStartup startup;
        startup.Start(QRV_BIN_DIR);
        EXPECT_EQ(startup.languageId(), 0x40C);
        EXPECT_TRUE(startup.exactLanguage());
        EXPECT_EQ(qrv::LoadString(51014), "&Quitter");
    }
}

TEST(CompanionStartup, MissingLibrariesAreReportedAndNamesStayEmpty)
{
    toolstest::ScratchHome home;
    LocaleEnv locale("de_AT.UTF-8");
    qrv::CCompanionStartup startup;
    startup.Start(home.root.string());
    ASSERT_EQ(startup.messages().size(), 2u);
    EXPECT_EQ(startup.messages()[0], "Unable to load resource DLL txr.so. Try re-installing the software");
    EXPECT_EQ(startup.messages()[1], "Unable to load resource DLL txrc07.so. Try re-installing the software");
    EXPECT_TRUE(startup.productName().empty());
    EXPECT_EQ(startup.productOrDefault(), "Curaval");
    EXPECT_EQ(startup.loadedLanguageId(), 0);
}

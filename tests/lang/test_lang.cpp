#include "lang/languagelibrary.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qrv;
namespace fs = std::filesystem;

namespace {

const std::string kBin = QRV_BIN_DIR;

struct Library {
    const char* file;
    uint16_t id;
    int flag;
    const char* nameCp1252;
    const char* text1274;
};

const Library kLibraries[] = {
    {"txr409.so", 0x409, 0, "English", "Save changes to %1"},
    {"txr407.so", 0x407, 1, "Deutsch", "\xC3\x84nderungen an %1 speichern"},
    {"txr40c.so", 0x40c, 2, "Fran\xE7" "ais", "Enregistrer les modifications de %1"},
    {"txr410.so", 0x410, 3, "Italiano", "Salvare le modifiche a %1"},
    {"txr40a.so", 0x40a, 4, "Espa\xF1ol", "Guardar los cambios en %1"},
    {"txr804.so", 0x804, 6, "Chinese", "\xE4\xBF\x9D\xE5\xAD\x98\xE5\xAF\xB9 %1 \xE7\x9A\x84\xE6\x9B\xB4\xE6\x94\xB9"},
};

class DlLibrary {
public:
    explicit DlLibrary(const std::string& path) : h(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~DlLibrary()
    {
        if (h)
            ::dlclose(h);
    }
    template <typename F>
    F fn(const char* name) const { return reinterpret_cast<F>(::dlsym(h, name)); }
    void* h;
};

TEST(LanguageLibraries, EachLoadsAndTellsItsLanguage)
{
    for (const auto& lib : kLibraries) {
        DlLibrary dl(kBin + "/" + lib.file);
        ASSERT_NE(dl.h, nullptr) << lib.file << ": " << ::dlerror();
        auto flag = dl.fn<int (*)()>("GetFlagId");
        auto name = dl.fn<char* (*)(char*, int)>("GetStringName");
        ASSERT_NE(flag, nullptr);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(flag(), lib.flag) << lib.file;
        char buf[200];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(name(buf, 200), buf);
        EXPECT_STREQ(buf, lib.nameCp1252) << lib.file;

        auto module = CLanguageModule::Open(kBin + "/" + lib.file);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->languageId(), lib.id);
        EXPECT_EQ(module->GetFlagId(), lib.flag);
        ASSERT_NE(module->Find("strings", 1274), nullptr);
        EXPECT_STREQ(module->Find("strings", 1274), lib.text1274) << lib.file;
        EXPECT_EQ(module->Find("strings", 999999), nullptr);
        EXPECT_EQ(module->Find("no such table", 1274), nullptr);
    }
    auto fr = CLanguageModule::Open(kBin + "/txr40c.so");
    EXPECT_EQ(fr->GetStringName(), "Fran\xC3\xA7" "ais");
}

TEST(LanguageLibraries, GetStringNameBoundsAndPadding)
{
    DlLibrary dl(kBin + "/txr409.so");
    auto name = dl.fn<char* (*)(char*, int)>("GetStringName");
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    name(buf, 3);
    EXPECT_EQ(std::string(buf, 4), "Engx");  // three bytes, no terminator
    std::memset(buf, 'x', sizeof buf);
    name(buf, 7);
    EXPECT_EQ(std::string(buf, 8), "Englishx");  // fills all of it: no terminator
    std::memset(buf, 'x', sizeof buf);
    name(buf, 12);
    EXPECT_EQ(std::string(buf, 13), std::string("English\0\0\0\0\0x", 13));
    EXPECT_EQ(name(buf, 0), buf);
    EXPECT_EQ(buf[0], 'E');
}

TEST(LanguageLibraries, TextsOfThisIssue)
{
    auto en = CLanguageModule::Open(kBin + "/txr409.so");
    ASSERT_NE(en, nullptr);
    const std::map<uint32_t, std::string> expected = {
        {1009, "End"}, {1010, "Zone #1"}, {1011, "#"}, {1033, "Probe #%d"}, {1054, "Constraint #%d"},
        {1093, "#%-2d- \"%s\""}, {1141, "File Open.script"}, {1142, "Logger download.script"},
        {1172, "Current"}, {1173, "Full"}, {1174, "Process"}, {1274, "Save changes to %1"},
        {6000, "Max. Value\nMax."}, {6006, "Time of largest rate of rising temperature \n> Tm."},
        {6014, "Cure\nCr."}, {6018, "Standard Deviation\nsd"},
    };
    for (const auto& [id, text] : expected)
        EXPECT_STREQ(en->Find("strings", id), text.c_str()) << id;
    for (uint32_t id = 6000; id <= 6018; ++id) {
        const char* text = en->Find("strings", id);
        ASSERT_NE(text, nullptr) << id;
        EXPECT_NE(std::strchr(text, '\n'), nullptr) << id;
    }
    EXPECT_STREQ(en->Find("dialogs", 259, 1), "&Enable Macros");
    EXPECT_STREQ(en->Find("dialogs", 259, 2), "&Disable Macros");
    EXPECT_STREQ(en->Find("dialogs", 259, 65535),
        "Macros may contain viruses. It is always safe to disable macros, but if macros are legitimate, "
        "you may lose some functionality.");
}

// The printf and message placeholders of a text, in order ("%%" is a literal).
std::vector<std::string> placeholders(const std::string& text)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0", text[j]))
            ++j;
        while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '*'))
            ++j;
        const size_t afterWidth = j;
        if (j < text.size() && text[j] == '.') {
            ++j;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
        }
        while (j < text.size() && std::strchr("hlLqjzt", text[j]))
            ++j;
        if (j < text.size() && std::strchr("diouxXeEfFgGcsSpn", text[j])) {
            out.push_back(text.substr(i, j - i + 1));
            i = j;
        } else {
            // A message argument: "%1" ... or a lone percent sign.
            out.push_back(text.substr(i, afterWidth - i));
            i = afterWidth - 1;
        }
    }
    return out;
}

TEST(LanguageLibraries, PlaceholderParser)
{
    EXPECT_EQ(placeholders("#%-2d- \"%s\""), (std::vector<std::string>{"%-2d", "%s"}));
    EXPECT_EQ(placeholders("Save changes to %1"), (std::vector<std::string>{"%1"}));
    EXPECT_EQ(placeholders("Save %1. Now %2"), (std::vector<std::string>{"%1", "%2"}));
    EXPECT_EQ(placeholders("%.1f%% at %ld"), (std::vector<std::string>{"%.1f", "%ld"}));
    EXPECT_EQ(placeholders("-%0.2u%0.2u"), (std::vector<std::string>{"%0.2u", "%0.2u"}));
}

TEST(LanguageLibraries, SixTablesInStep)
{
    std::vector<std::unique_ptr<CLanguageModule>> modules;
    for (const auto& lib : kLibraries) {
        modules.push_back(CLanguageModule::Open(kBin + "/" + lib.file));
        ASSERT_NE(modules.back(), nullptr) << lib.file;
    }
    DlLibrary english(kBin + "/txr409.so");
    auto tableCount = english.fn<unsigned (*)()>("QrvLangTableCount");
    auto tableName = english.fn<const char* (*)(unsigned)>("QrvLangTableName");
    ASSERT_GE(tableCount(), 2u);
    for (unsigned t = 0; t < tableCount(); ++t) {
        const std::string table = tableName(t);
        // The keys of English, in order.
        std::vector<std::pair<uint32_t, uint32_t>> keys;
        {
            auto count = english.fn<unsigned (*)(const char*)>("QrvLangEntryCount");
            auto at = english.fn<const char* (*)(const char*, unsigned, unsigned*, unsigned*)>("QrvLangEntryAt");
            for (unsigned i = 0; i < count(table.c_str()); ++i) {
                unsigned k1 = 0, k2 = 0;
                ASSERT_NE(at(table.c_str(), i, &k1, &k2), nullptr);
                keys.emplace_back(k1, k2);
            }
        }
        ASSERT_FALSE(keys.empty()) << table;
        for (size_t m = 0; m < std::size(kLibraries); ++m) {
            DlLibrary dl(kBin + "/" + kLibraries[m].file);
            auto count = dl.fn<unsigned (*)(const char*)>("QrvLangEntryCount");
            auto at = dl.fn<const char* (*)(const char*, unsigned, unsigned*, unsigned*)>("QrvLangEntryAt");
            ASSERT_EQ(count(table.c_str()), keys.size()) << kLibraries[m].file << " " << table;
            for (unsigned i = 0; i < keys.size(); ++i) {
                unsigned k1 = 0, k2 = 0;
                const char* text = at(table.c_str(), i, &k1, &k2);
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(std::make_pair(k1, k2), keys[i]) << kLibraries[m].file << " " << table;
                const char* englishText = modules[0]->Find(table.c_str(), k1, k2);
                EXPECT_EQ(placeholders(text), placeholders(englishText))
                    << kLibraries[m].file << " " << table << " " << k1 << "/" << k2 << ": " << text;
                if (*englishText) {
                    EXPECT_NE(*text, '\0') << kLibraries[m].file << " " << k1;
                }
            }
        }
    }
}

// Misspellings once shown to users. Every text of every table is searched, in
// the English library and, for the words that are English in the others too
// (key names, "Kana"), in all six.
TEST(LanguageLibraries, NoKnownMisspellingIsShown)
{
    struct Word {
        const char* wrong;
        bool everyLanguage;
    };
    const Word words[] = {{"Refesh", false},    {"dimentional", false}, {"verticle", false}, {"disbale", false},
                          {"legitmate", false}, {"viruses.It", false},  {"Kanja", true},     {"CAPs", true}};
    for (const auto& lib : kLibraries) {
        DlLibrary dl(kBin + "/" + lib.file);
        auto tableCount = dl.fn<unsigned (*)()>("QrvLangTableCount");
        auto tableName = dl.fn<const char* (*)(unsigned)>("QrvLangTableName");
        auto count = dl.fn<unsigned (*)(const char*)>("QrvLangEntryCount");
        auto at = dl.fn<const char* (*)(const char*, unsigned, unsigned*, unsigned*)>("QrvLangEntryAt");
        const bool english = std::string(lib.file) == "txr409.so";
        for (unsigned t = 0; t < tableCount(); ++t) {
            const std::string table = tableName(t);
            for (unsigned i = 0; i < count(table.c_str()); ++i) {
                unsigned k1 = 0, k2 = 0;
                const char* text = at(table.c_str(), i, &k1, &k2);
                ASSERT_NE(text, nullptr);
                for (const Word& w : words)
                    if (english || w.everyLanguage)
                        EXPECT_EQ(std::strstr(text, w.wrong), nullptr)
                            << lib.file << " " << table << " " << k1 << "/" << k2 << ": " << text;
            }
        }
    }
}

// --- Loading, fallback and switching -------------------------------------

class FakeSettings : public ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return stored; }
    void WriteStoredLanguageId(uint32_t id) override
    {
        stored = id;
        ++writes;
    }
    std::optional<uint32_t> stored;
    int writes = 0;
};

class LanguageFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qrv-lang-XXXXXX";
        folder = ::mkdtemp(tmpl);
        for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            ::unsetenv(var);
    }
    void TearDown() override { fs::remove_all(folder); }
    void copy(const char* file) { fs::copy_file(kBin + "/" + file, folder + "/" + file); }
    void garbage(const char* file) { std::ofstream(folder + "/" + file) << "this is not a library"; }
    std::string folder;
    FakeSettings settings;
};

TEST_F(LanguageFolder, RequestedLibraryLoads)
{
    copy("txr409.so");
    copy("txr407.so");
    CLanguageManager m(&settings, folder);
    const auto r = m.LoadLanguageLibrary(0x407);
    EXPECT_TRUE(r.requestedLoaded);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.loadedId, 0x407);
    EXPECT_EQ(m.LoadString(1009), "Ende");
    EXPECT_EQ(settings.writes, 0);
    EXPECT_NE(m.GetResourceHandle(), nullptr);
}

TEST_F(LanguageFolder, MissingLibraryFallsBackToEnglishAndStores1033)
{
    copy("txr409.so");
    CLanguageManager m(&settings, folder);
    const auto r = m.LoadLanguageLibrary(2057);  // en-GB: no txr809.so
    EXPECT_FALSE(r.requestedLoaded);
    EXPECT_TRUE(r.anyLoaded);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.loadedId, kEnglishLanguageId);
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(1033));
    EXPECT_EQ(m.LoadString(1009), "End");
}

// A library that is there but does not load is reported and the choice is
// kept: at start English stands in for the run, at a switch the language in
// force stays.
TEST_F(LanguageFolder, LibraryThatDoesNotLoadIsReportedAndTheChoiceKept)
{
    copy("txr409.so");
    copy("txr407.so");
    garbage("txr40c.so");
    settings.stored = 0x40c;
    CLanguageManager m(&settings, folder);
    auto r = m.LoadLanguageLibrary(0x40c);
    EXPECT_FALSE(r.requestedLoaded);
    EXPECT_TRUE(r.anyLoaded);
    EXPECT_EQ(r.error, "Unable to load resource DLL txr40c.so. Try re-installing the software");
    EXPECT_EQ(r.loadedId, kEnglishLanguageId);
    EXPECT_EQ(m.LoadString(1173), "Full");
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(0x40c));
    EXPECT_EQ(settings.writes, 0);

    ASSERT_TRUE(m.SetLanguage(0x407).requestedLoaded);
    const int writes = settings.writes;
    r = m.SetLanguage(0x40c);
    EXPECT_FALSE(r.requestedLoaded);
    EXPECT_EQ(r.error, "Unable to load resource DLL txr40c.so. Try re-installing the software");
    EXPECT_EQ(r.loadedId, 0x407);
    EXPECT_EQ(m.LoadString(1009), "Ende");
    EXPECT_EQ(settings.writes, writes);
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(0x407));
}

TEST_F(LanguageFolder, SharedObjectThatIsNoLanguageLibraryIsRefused)
{
    copy("txr409.so");
    fs::copy_file(kBin + "/txr.so", folder + "/txr410.so");  // loads, lacks the exports
    CLanguageManager m(&settings, folder);
    const auto r = m.LoadLanguageLibrary(0x410);
    EXPECT_EQ(r.loadedId, kEnglishLanguageId);
    EXPECT_EQ(m.LoadString(1172), "Current");
}

TEST_F(LanguageFolder, NoEnglishEitherStopsWithTheMessage)
{
    garbage("txr409.so");
    CLanguageManager m(&settings, folder);
    auto r = m.LoadLanguageLibrary(0x407);
    EXPECT_FALSE(r.anyLoaded);
    EXPECT_EQ(r.error, "Unable to load resource DLL txr407.so. Try re-installing the software");
    EXPECT_EQ(m.Current(), nullptr);
    EXPECT_EQ(m.GetResourceHandle(), nullptr);
    EXPECT_EQ(m.LoadString(1009), "");

    r = m.LoadLanguageLibrary(kEnglishLanguageId);
    EXPECT_FALSE(r.anyLoaded);
    EXPECT_EQ(r.error, "Unable to load resource DLL txr409.so. Try re-installing the software");
}

TEST_F(LanguageFolder, OnlyTheGivenFolderIsSearched)
{
    // Libraries on the loader's path or in the working folder are not taken
    // for a folder that lacks them, nor for a relative folder.
    ::setenv("LD_LIBRARY_PATH", kBin.c_str(), 1);
    const auto old = fs::current_path();
    fs::current_path(kBin);
    {
        CLanguageManager m(&settings, folder);
        EXPECT_FALSE(m.LoadLanguageLibrary(kEnglishLanguageId).anyLoaded);
        CLanguageManager relative(&settings, ".");
        EXPECT_FALSE(relative.LoadLanguageLibrary(kEnglishLanguageId).anyLoaded);
    }
    fs::current_path(old);
    EXPECT_EQ(CLanguageModule::Open("txr409.so"), nullptr);
}

TEST_F(LanguageFolder, SwitchAtRunTime)
{
    for (const auto& lib : kLibraries)
        copy(lib.file);
    CLanguageManager m(&settings, folder);
    int rebuilds = 0;
    m.SetLibraryChangedHandler([&] { ++rebuilds; });
    ASSERT_TRUE(m.LoadLanguageLibrary(0x409).requestedLoaded);
    EXPECT_EQ(rebuilds, 0);  // the first library replaces none

    // The first pick loads even the language in use.
    EXPECT_TRUE(m.SetLanguage(0x409).requestedLoaded);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(0x409));
    // The same pick again does nothing.
    m.SetLanguage(0x409);
    EXPECT_EQ(rebuilds, 1);

    EXPECT_TRUE(m.SetLanguage(0x410).requestedLoaded);
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(m.LoadString(1009), "Fine");
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(0x410));

    // A pick that cannot load its library keeps the current one and is not stored.
    fs::remove(folder + "/txr40a.so");
    fs::remove(folder + "/txr409.so");
    const auto r = m.SetLanguage(0x40a);
    EXPECT_FALSE(r.requestedLoaded);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(m.LoadString(1009), "Fine");
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(0x410));
}

TEST_F(LanguageFolder, TextsHandedOutSurviveASwitch)
{
    copy("txr409.so");
    copy("txr407.so");
    CLanguageManager m(&settings, folder);
    m.LoadLanguageLibrary(0x409);
    const char* english = m.Current()->Find("strings", 1009);
    m.LoadLanguageLibrary(0x407);
    EXPECT_STREQ(english, "End");
}

TEST_F(LanguageFolder, ChoosingTheLanguage)
{
    CLanguageManager m(&settings, folder);
    EXPECT_EQ(m.ChooseLanguageId(), kEnglishLanguageId);
    ::setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(m.ChooseLanguageId(), 0x407);
    ::setenv("LC_MESSAGES", "it_IT.UTF-8", 1);
    EXPECT_EQ(m.ChooseLanguageId(), 0x410);
    ::setenv("LC_ALL", "es_ES.UTF-8", 1);
    EXPECT_EQ(m.ChooseLanguageId(), 0x40a);
    ::setenv("LANGUAGE", "fr_FR:en", 1);
    EXPECT_EQ(m.ChooseLanguageId(), 0x40c);
    // The stored identifier wins over the locale; only its low 16 bits count.
    settings.stored = 0x00010804;
    EXPECT_EQ(m.ChooseLanguageId(), 0x804);
    EXPECT_EQ(m.GetLanguageId(), 0x804);
}

TEST(LocaleNames, MapToLanguageIdentifiers)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"en_US.UTF-8", 0x409}, {"en_GB.UTF-8", 0x809}, {"en", 0x409}, {"de_AT", 0xC07}, {"de", 0x407},
        {"fr_FR@euro", 0x40c}, {"it_IT", 0x410}, {"es_ES", 0x40a}, {"zh_CN.GB18030", 0x804},
        {"zh_TW", 0x404}, {"zh-Hans", 0x804}, {"C", 1033}, {"POSIX", 1033}, {"C.UTF-8", 1033},
        {"", 0}, {"xx_YY", 0}, {"english", 0},
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ(LanguageIdFromLocaleName(name), id) << name;
}

TEST_F(LanguageFolder, BritishEnglishLocaleFallsBackAndStores1033)
{
    copy("txr409.so");
    ::setenv("LANG", "en_GB.UTF-8", 1);
    CLanguageManager m(&settings, folder);
    EXPECT_EQ(m.ChooseLanguageId(), 2057);
    EXPECT_FALSE(m.LoadLanguageLibrary(m.ChooseLanguageId()).requestedLoaded);
    EXPECT_EQ(settings.stored, std::optional<uint32_t>(1033));
    EXPECT_EQ(m.ChooseLanguageId(), 1033);
}

TEST_F(LanguageFolder, ProcessWideLookUp)
{
    copy("txr409.so");
    copy("txr804.so");
    EXPECT_EQ(LoadString(1009), "");
    {
        CLanguageManager m(&settings, folder);
        m.LoadLanguageLibrary(0x804);
        SetCurrentLanguageManager(&m);
        EXPECT_EQ(LoadString(1009), "\xE7\xBB\x93\xE6\x9D\x9F");
        EXPECT_EQ(LoadDialogText(259, 1), "\xE5\x90\xAF\xE7\x94\xA8\xE5\xAE\x8F(&E)");
    }
    // A destroyed manager no longer answers.
    EXPECT_EQ(CurrentLanguageManager(), nullptr);
    EXPECT_EQ(LoadString(1009), "");
}

}  // namespace

namespace {

// The generator refuses a master table that would put the libraries out of step.
TEST(LanguageTableGenerator, RefusesMalformedTables)
{
    const std::string gen = std::string(QRV_BIN_DIR) + "/../tools/langgen";
    ASSERT_TRUE(fs::exists(gen));
    char tmpl[] = "/tmp/qrv-langgen-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string header = "id\ten\tde\tfr\tit\tes\tzh\n";
    const std::pair<const char*, std::string> cases[] = {
        {"good", header + "# comment\n1\tA\tB\tC\tD\tE\tF\n2\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\n"},
        {"missing cell", header + "1\tA\tB\tC\tD\tE\n"},
        {"empty cell", header + "1\tA\t\tC\tD\tE\tF\n"},
        {"bad escape", header + "1\tA\\q\tB\tC\tD\tE\tF\n"},
        {"repeated key with other texts", header + "1\tA\tB\tC\tD\tE\tF\n1\tA\tX\tC\tD\tE\tF\n"},
        {"key not a number", header + "x1\tA\tB\tC\tD\tE\tF\n"},
        {"wrong header", "id\ten\tfr\tde\tit\tes\tzh\n1\tA\tB\tC\tD\tE\tF\n"},
    };
    for (const auto& [what, content] : cases) {
        const std::string table = dir + "/strings.tsv";
        std::ofstream(table, std::ios::trunc) << content;
        const std::string cmd = gen + " de " + dir + "/out.cpp " + table + " 2>/dev/null";
        const int rc = std::system(cmd.c_str());
        if (std::string(what) == "good")
            EXPECT_EQ(rc, 0) << what;
        else
            EXPECT_NE(rc, 0) << what;
    }
    std::ifstream out(dir + "/out.cpp");
    std::stringstream text;
    text << out.rdbuf();
    EXPECT_NE(text.str().find("{1u, 0u, \"B\"}"), std::string::npos);

    // One table kept in two files is read as one; a row repeated word for word is
    // taken once, the same key with other texts in the second file is refused.
    std::ofstream(dir + "/strings.tsv", std::ios::trunc) << header << "1\tA\tB\tC\tD\tE\tF\n";
    std::ofstream(dir + "/strings.more.tsv", std::ios::trunc)
        << header << "1\tA\tB\tC\tD\tE\tF\n3\tG\tH\tI\tJ\tK\tL\n";
    const std::string both = gen + " de " + dir + "/out.cpp " + dir + "/strings.tsv " + dir + "/strings.more.tsv";
    EXPECT_EQ(std::system((both + " 2>/dev/null").c_str()), 0);
    std::ifstream merged(dir + "/out.cpp");
    std::stringstream mergedText;
    mergedText << merged.rdbuf();
    EXPECT_NE(mergedText.str().find("{3u, 0u, \"H\"}"), std::string::npos);
    EXPECT_NE(mergedText.str().find("kTable0, 2u}"), std::string::npos);
    EXPECT_EQ(mergedText.str().find("kTable1"), std::string::npos);
    std::ofstream(dir + "/strings.more.tsv", std::ios::trunc) << header << "1\tA\tZ\tC\tD\tE\tF\n";
    EXPECT_NE(std::system((both + " 2>/dev/null").c_str()), 0);
    fs::remove_all(dir);
}

}  // namespace

#include "lang/languagesettings.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

namespace {

class StoredLanguage : public LanguageFolder {
protected:
    void SetUp() override
    {
        LanguageFolder::SetUp();
        SetSettingsRoots("ZLM Curaval", "Curaval V3");
        registry::Registry::instance().setFiles(folder + "/user.reg", folder + "/machine.reg", true);
    }
    void TearDown() override
    {
        SetCurrentLanguageManager(nullptr);
        SetStringLoader(nullptr);
        LanguageFolder::TearDown();
    }
    registry::Store& user() { return registry::Registry::instance().user(); }
    const std::string key = "HKEY_CURRENT_USER\\Software\\QRV\\ZLM Curaval\\Language";
};

TEST_F(StoredLanguage, DwordIdIsUsedAndStringIdIgnored)
{
    CRegistryLanguageSettings stored;
    CLanguageManager m(&stored, folder);
    ::setenv("LANG", "it_IT.UTF-8", 1);
    EXPECT_EQ(m.ChooseLanguageId(), 0x410);
    ASSERT_TRUE(user().setValue(key, "Id", registry::Value::ofString("1031")));
    EXPECT_EQ(m.ChooseLanguageId(), 0x410);  // a string "Id" is not a choice
    ASSERT_TRUE(user().setValue(key, "Id", registry::Value::ofDword(1031)));
    EXPECT_EQ(m.ChooseLanguageId(), 1031);
}

TEST_F(StoredLanguage, StartFallsBackStoresAndAnswersStrings)
{
    copy("txr409.so");
    ::setenv("LANG", "en_GB.UTF-8", 1);
    CRegistryLanguageSettings stored;
    CLanguageManager m(&stored, folder);
    std::string message;
    ASSERT_TRUE(StartLanguage(m, message));
    EXPECT_TRUE(message.empty());
    const auto v = user().value(key, "Id");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->type, registry::Type::Dword);
    EXPECT_EQ(v->dword, 1033u);
    // The settings helpers and the data model ask through LoadResourceString.
    EXPECT_EQ(LoadResourceString(1274), "Save changes to %1");
    EXPECT_EQ(LoadString(1173), "Full");
}

TEST_F(StoredLanguage, StartStopsWithoutAnyLibrary)
{
    CRegistryLanguageSettings stored;
    CLanguageManager m(&stored, folder);
    ASSERT_TRUE(user().setValue(key, "Id", registry::Value::ofDword(0x40c)));
    std::string message;
    EXPECT_FALSE(StartLanguage(m, message));
    EXPECT_EQ(message, "Unable to load resource DLL txr40c.so. Try re-installing the software");
    EXPECT_EQ(CurrentLanguageManager(), nullptr);
}

}  // namespace

namespace {

TEST_F(LanguageFolder, ChoosersListTheLibrariesOfTheFolder)
{
    for (const auto& lib : kLibraries)
        copy(lib.file);
    fs::copy_file(kBin + "/txr.so", folder + "/txr.so");  // the identity library is no language
    garbage("txr416.so");                                 // does not load: left out
    const auto found = EnumerateLanguageLibraries(folder);
    ASSERT_EQ(found.size(), std::size(kLibraries));
    std::map<uint16_t, LanguageLibraryInfo> byId;
    for (const auto& f : found)
        byId[f.languageId] = f;
    for (const auto& lib : kLibraries) {
        ASSERT_TRUE(byId.count(lib.id)) << lib.file;
        EXPECT_EQ(byId[lib.id].flagId, lib.flag);
    }
    EXPECT_EQ(byId[0x40a].name, "Espa\xC3\xB1ol");
    EXPECT_TRUE(EnumerateLanguageLibraries(folder + "/none").empty());
}

}  // namespace

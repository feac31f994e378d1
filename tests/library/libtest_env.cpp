// Settings and the trash of the test program live in a private folder, set
// before anything reads the settings.
#include "libtest.h"

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "settings/settings.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace libtest {

void GrabTo(QWidget& w, const QString& folder, const QString& name, QSize size)
{
    w.resize(size);
    w.show();
    // Lets pending layout and paint events run first, so the picture shows the widget at its new
    // size.
    QApplication::processEvents();
    // The .png ending selects the format. A file that cannot be written fails the test but lets it
    // go on.
    EXPECT_TRUE(w.grab().save(folder + "/" + name + ".png"));
}

void InEnglishAndGerman(const std::function<void(const QString& suffix)>& draw)
{
    NoLanguageSettings settings;
    qrv::CLanguageManager manager(&settings, QRV_BIN_DIR);
    for (const auto& [language, suffix] : {std::pair{0x409u, "en"}, std::pair{0x407u, "de"}}) {
        EXPECT_TRUE(manager.LoadLanguageLibrary(language).requestedLoaded) << suffix;
        qrv::SetCurrentLanguageManager(&manager);
        // The loader forwards to LoadString, which depends on the current manager, so both are in
        // place before draw runs.
        qrv::SetStringLoader([](int id) { return qrv::LoadString(uint32_t(id)); });
        draw(QString::fromLatin1(suffix));
    }
    // The manager ends with this function, so neither global may go on referring to it.
    qrv::SetCurrentLanguageManager(nullptr);
    qrv::SetStringLoader(nullptr);
}

namespace {

std::filesystem::path makeProgramFolder()
{
    // mkdtemp replaces the X's in place, so the path is kept in a modifiable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qrvlibtest.XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    const std::filesystem::path folder = made ? made : "/tmp";
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "data");
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (folder / "machine").c_str(), 1);
    return folder;
}

class CleanUp : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(ProgramFolder(), ec);
    }
};

// Runs before main. googletest takes ownership of the object and deletes it.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new CleanUp);
// Calling it during static initialisation sets the environment variables before main starts, and
// so before any test body reads a setting.
const std::filesystem::path& early = ProgramFolder();

}  // namespace

const std::filesystem::path& ProgramFolder()
{
    // The static makes the folder on the first call only, so it works however early that call
    // comes, and later calls return the same path.
    static const std::filesystem::path folder = makeProgramFolder();
    return folder;
}

// A failed ASSERT leaves only this function; the calling test carries on.
void WriteDocument(const std::filesystem::path& path, int type)
{
    std::filesystem::create_directories(path.parent_path());
    CSrcDoc doc;
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), type));
    // Null for types that are not oven setups, which then stay unnamed.
    if (COvenSetupDocument* setup = doc.GetOvenSetupDocument())
        setup->SetName(path.stem().string());
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveToFile(path.string()));
}

void WriteOven(const std::filesystem::path& path, int zones, int controls, int length)
{
    std::filesystem::create_directories(path.parent_path());
    CSrcDoc doc;
    ASSERT_TRUE(doc.NewDocumentOfType(path.string(), 1));
    COvenDocument* oven = doc.GetOvenDocument();
    ASSERT_NE(oven, nullptr);
    // The name is that of the enclosing folder: a path ending in Line1/oven.x names the oven
    // "Line1".
    oven->SetName(path.parent_path().filename().string());
    oven->SetDistanceUnit(0);  // millimetres
    // The count comes before the lengths, which are set for zones numbered from 1 to zones.
    oven->SetZoneCount(zones);
    oven->SetControlsPerZone(controls);
    for (int z = 1; z <= zones; ++z)
        oven->SetZoneLength(z, length);
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.SaveToFile(path.string()));
}

void Touch(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    // Opening for output truncates, so an existing file is emptied.
    std::ofstream(path) << "";
}

void SetLibraryFolder(int n, const std::filesystem::path& folder)
{
    // The value is stored with a closing slash: /a/b becomes /a/b/.
    qrv::WriteSettingString("Path", std::to_string(n), folder.string() + "/");
}

}  // namespace libtest

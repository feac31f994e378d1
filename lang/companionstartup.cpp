#include "lang/companionstartup.h"

#include "lang/languagesettings.h"
#include "platform/companion/companionpaths.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

#include <sys/stat.h>

#include <algorithm>

namespace qrv {

namespace {

bool libraryIn(const std::string& folder, uint16_t id)
{
    struct stat st {};
    const std::string path = folder + "/" + LanguageLibraryFileName(id);
    return !folder.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The stored choice is read, never written: a fallback of a companion
// program does not change the main program's language.
class CReadOnlyLanguageSettings : public ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return m_Store.ReadStoredLanguageId(); }
    void WriteStoredLanguageId(uint32_t) override {}

private:
    CRegistryLanguageSettings m_Store;
};

constexpr uint16_t primaryOf(uint16_t id) { return id & 0x3FF; }

}  // namespace

uint16_t CompanionLanguageLibraryId(const std::string& folder, uint16_t languageId)
{
    if (libraryIn(folder, languageId))
        return languageId;
    const uint16_t primary = primaryOf(languageId);
    const uint16_t withDefault = uint16_t((1u << 10) | primary);
    if (libraryIn(folder, withDefault))
        return withDefault;
    std::vector<uint16_t> sameLanguage;
    for (const LanguageLibraryInfo& info : EnumerateLanguageLibraries(folder))
        if (primaryOf(info.languageId) == primary)
            sameLanguage.push_back(info.languageId);
    if (!sameLanguage.empty())
        return *std::min_element(sameLanguage.begin(), sameLanguage.end());
    return kEnglishLanguageId;
}

CCompanionStartup::CCompanionStartup() = default;

CCompanionStartup::~CCompanionStartup()
{
    if (CurrentLanguageManager() == m_Language.get())
        SetCurrentLanguageManager(nullptr);
}

std::string CCompanionStartup::productOrDefault() const
{
    return m_ProductName.empty() ? std::string(companion::kDefaultProduct) : m_ProductName;
}

uint16_t CCompanionStartup::loadedLanguageId() const
{
    const CLanguageModule* current = m_Language ? m_Language->Current() : nullptr;
    return current ? current->languageId() : 0;
}

void CCompanionStartup::Start(const std::string& folderIn)
{
    const std::string folder = folderIn.empty() ? companion::ModuleFolder() : folderIn;
    // 1. The identity.
    if (m_Identity.Load(folder)) {
        m_ProductName = m_Identity.ProductName();
        m_LocalRegistryName = m_Identity.LocalRegistryName();
        registry::Registry::instance().configure(m_LocalRegistryName);
        SetSettingsRoots(m_LocalRegistryName, m_Identity.GlobalRegistryLocation());
    } else {
        m_Messages.push_back(IdentityLoadFailureMessage());
    }
    // 2. The language: without the product's names there is no stored choice.
    m_Settings = std::make_unique<CReadOnlyLanguageSettings>();
    m_Language = std::make_unique<CLanguageManager>(m_Identity.IsLoaded() ? m_Settings.get() : nullptr, folder);
    m_LanguageId = m_Language->ChooseLanguageId();
    // 3. Its library, or the nearest one there is.
    const LanguageLoadResult r = m_Language->LoadLanguageLibrary(CompanionLanguageLibraryId(folder, m_LanguageId));
    m_Exact = r.anyLoaded && r.loadedId == m_LanguageId;
    if (!r.anyLoaded) {
        m_Messages.push_back(LanguageLoadFailureMessage(m_LanguageId));
        return;
    }
    SetCurrentLanguageManager(m_Language.get());
    SetStringLoader([](int id) { return LoadString(uint32_t(id)); });
}

}  // namespace qrv

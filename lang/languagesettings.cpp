#include "lang/languagesettings.h"

#include "platform/registry/registry.h"
#include "settings/settings.h"

namespace qrv {

namespace {
constexpr const char kSection[] = "Language";
constexpr const char kValue[] = "Id";
}  // namespace

std::optional<uint32_t> CRegistryLanguageSettings::ReadStoredLanguageId()
{
    const auto v = registry::Registry::instance().user().value(UserSectionKey(kSection), kValue);
    if (!v || v->type != registry::Type::Dword)
        return std::nullopt;
    return v->dword;
}

void CRegistryLanguageSettings::WriteStoredLanguageId(uint32_t id)
{
    WriteSettingInt(kSection, kValue, int(id));
}

bool StartLanguage(CLanguageManager& manager, std::string& message)
{
    const LanguageLoadResult r = manager.LoadLanguageLibrary(manager.ChooseLanguageId());
    message = r.error;
    if (!r.anyLoaded)
        return false;
    SetCurrentLanguageManager(&manager);
    SetStringLoader([](int id) { return LoadString(uint32_t(id)); });
    return true;
}

}  // namespace qrv

// The language choice kept in the per-user settings: section "Language",
// value "Id" of the DWORD type, under the product's local registry name.
// Also the start-up helper that chooses, loads and installs the language.
#pragma once

#include "lang/languagelibrary.h"

#include <string>

namespace qrv {

class CRegistryLanguageSettings : public ILanguageSettings {
public:
    // A value of any other type (a string "Id", say) counts as missing.
    std::optional<uint32_t> ReadStoredLanguageId() override;
    void WriteStoredLanguageId(uint32_t id) override;
};

// At start: chooses the language, loads its library (English in its place
// when it is missing or does not load) and makes it answer the program's
// string look-ups (LoadString, and the settings helpers' LoadResourceString).
// False, with `message` set, when no language library could be loaded: the
// program shows the message and stops. A fallback to English is silent; the
// stored 1033 records it.
bool StartLanguage(CLanguageManager& manager, std::string& message);

}  // namespace qrv

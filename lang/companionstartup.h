// How the companion programs (the crash watchdog and the report sender)
// start: the product identity library from the module folder, the
// user-interface language, and its language library.
//
// The language: the per-user "Language"/"Id" DWORD of the product's
// settings, else the locale of the environment, else English. Its library:
// the language's own (txr40c for 0x40c), else one of its primary language
// (Austrian German 0xc07 gets German txr407, modern-sort Spanish 0xc0a
// Spanish txr40a), else English. The companions only read the stored choice.
#pragma once

#include "identity/productidentity.h"
#include "lang/languagelibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qrv {

// The language id whose library `folder` holds, by the rule above: the
// language itself, then its primary language with the default sub-language,
// then any other library of that primary language (lowest id first), then
// English.
uint16_t CompanionLanguageLibraryId(const std::string& folder, uint16_t languageId);

class CCompanionStartup {
public:
    CCompanionStartup();
    ~CCompanionStartup();
    CCompanionStartup(const CCompanionStartup&) = delete;
    CCompanionStartup& operator=(const CCompanionStartup&) = delete;

    // Loads the identity library of `folder` (the module folder when empty),
    // points the settings at the product's names, chooses the language and
    // loads its library, which then answers the program's text look-ups.
    // What failed is in messages() (for the program to show); start-up goes
    // on with the program's own English texts.
    void Start(const std::string& folder = {});

    const CProductIdentity& identity() const { return m_Identity; }
    // Empty when the identity library could not be loaded.
    const std::string& productName() const { return m_ProductName; }
    // The product name, or "Curaval" when none was had: for folder names.
    std::string productOrDefault() const;
    const std::string& localRegistryName() const { return m_LocalRegistryName; }
    // The language asked for, and the one whose library is in force (0: none).
    uint16_t languageId() const { return m_LanguageId; }
    uint16_t loadedLanguageId() const;
    // The asked language's own library is in force.
    bool exactLanguage() const { return m_Exact; }
    const std::vector<std::string>& messages() const { return m_Messages; }
    CLanguageManager* languageManager() const { return m_Language.get(); }

private:
    CProductIdentity m_Identity;
    std::string m_ProductName;
    std::string m_LocalRegistryName;
    uint16_t m_LanguageId = kEnglishLanguageId;
    bool m_Exact = false;
    std::vector<std::string> m_Messages;
    std::unique_ptr<ILanguageSettings> m_Settings;
    std::unique_ptr<CLanguageManager> m_Language;
};

}  // namespace qrv

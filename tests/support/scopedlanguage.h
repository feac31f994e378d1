// The language library of the build (QRV_BIN_DIR) in force for one test:
// texts, menus and pictures are looked up in it until the object goes.
#pragma once

#include "lang/languagelibrary.h"
#include "settings/settings.h"

#include <cstdint>
#include <optional>

class ScopedLanguage {
public:
    explicit ScopedLanguage(uint16_t id) : m_manager(&m_settings, QRV_BIN_DIR)
    {
        Load(id);
        qrv::SetCurrentLanguageManager(&m_manager);
        qrv::SetStringLoader([](int text) { return qrv::LoadString(uint32_t(text)); });
    }
    ~ScopedLanguage()
    {
        qrv::SetCurrentLanguageManager(nullptr);
        qrv::SetStringLoader(nullptr);
    }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    // Switches to another language; true when its library came in.
    bool Load(uint16_t id) { return m_loaded = m_manager.LoadLanguageLibrary(id).requestedLoaded; }
    bool loaded() const { return m_loaded; }

private:
    class NoStoredLanguage : public qrv::ILanguageSettings {
    public:
        std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
        void WriteStoredLanguageId(uint32_t) override {}
    };
    NoStoredLanguage m_settings;
    qrv::CLanguageManager m_manager;
    bool m_loaded = false;
};

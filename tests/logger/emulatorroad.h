// What the tests that drive the logger emulators through the facade of the
// build share: no stored language, and a class folder that offers only the
// facade and the first-generation wrapper, as that logger is reached on its
// own.
#pragma once

#include "lang/languagelibrary.h"
#include "platform/com/classregistry.h"

#include <filesystem>
#include <optional>
#include <string>

namespace qrv::logger_test {

class NoStoredLanguage : public qrv::ILanguageSettings {
public:
    std::optional<uint32_t> ReadStoredLanguageId() override { return std::nullopt; }
    void WriteStoredLanguageId(uint32_t) override {}
};

// Makes `classes` hold only the facade and the wrapper and creates objects
// from there.
inline void UseFirstGenerationOnly(const std::filesystem::path& classes)
{
    namespace fs = std::filesystem;
    fs::create_directories(classes);
    for (const char* module : {"Logger", "PX_RiloSoft"}) {
        fs::create_symlink(fs::path(QRV_BIN_DIR) / (std::string(module) + ".so"), classes / (std::string(module) + ".so"));
        fs::copy_file(fs::path(QRV_BIN_DIR) / (std::string(module) + ".classes"),
                      classes / (std::string(module) + ".classes"));
    }
    com::useClassFolder(classes);
}

}  // namespace qrv::logger_test

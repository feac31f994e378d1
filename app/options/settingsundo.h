// What a page that acts at once changed, so that Cancel can put it back:
// per-user setting values as they were stored (or their absence) and files
// as they were (or their absence).
#pragma once

#include "platform/registry/registry.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace qrv::options {

class CSettingsUndo {
public:
    // Call before a per-user value of `section` is written; only the first
    // call for a value counts.
    void RememberSetting(const std::string& section, const std::string& name);
    // Call before a file is written; only the first call for a file counts.
    void RememberFile(const std::filesystem::path& file);
    // Puts every remembered value and file back as it was and forgets them.
    void Restore();
    void Forget();
    bool Empty() const { return m_settings.empty() && m_files.empty(); }

private:
    struct Setting {
        bool keyExisted = false;
        std::optional<registry::Value> value;
    };
    std::map<std::pair<std::string, std::string>, Setting> m_settings;  // (key, name)
    std::map<std::filesystem::path, std::optional<std::string>> m_files;
};

}  // namespace qrv::options

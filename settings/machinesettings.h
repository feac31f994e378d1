// The machine-wide settings of the application, for all users of the machine:
// under "software\Ostavik\<global registry location>\<section>" of the local
// machine, or in the private profile file where there is no registry key. The
// application object derives from CMachineSettings to offer them.
#pragma once

#include "platform/registry/registry.h"

#include <memory>
#include <optional>
#include <string>

namespace qrv {

// An open key of a settings hive. Keys opened without write rights read but
// refuse every change. Closing a key is destroying it.
class SettingsKey {
public:
    SettingsKey(registry::Store& store, std::string path, bool writable);
    const std::string& path() const { return m_path; }
    bool writable() const { return m_writable; }
    std::optional<registry::Value> value(const std::string& name) const;
    bool setValue(const std::string& name, const registry::Value& value);
    bool deleteValue(const std::string& name);
    // Opens a key below this one, created when missing and the rights allow.
    std::unique_ptr<SettingsKey> openOrCreate(const std::string& name) const;

private:
    registry::Store* m_store;
    std::string m_path;
    bool m_writable;
};

class CMachineSettings {
public:
    // The product's key under the local machine; none where there is no
    // registry, or where the key is missing and cannot be created.
    std::unique_ptr<SettingsKey> GetMachineRegistryKey() const;
    // The section's key, created when missing.
    std::unique_ptr<SettingsKey> GetMachineSectionKey(const std::string& section) const;
    // A number counts only when stored as one (REG_DWORD).
    int GetMachineProfileInt(const std::string& section, const std::string& value, int defaultValue) const;
    // A null default reads as an empty text.
    std::string GetMachineProfileString(const std::string& section, const std::string& value, const char* defaultText) const;
    // The per-user value when the user's section has it (an empty text
    // included), else the machine-wide one.
    std::string GetUserOrMachineString(const std::string& section, const std::string& value, const char* defaultText) const;
    bool WriteMachineProfileInt(const std::string& section, const std::string& value, int number) const;
    // A null text deletes the value.
    bool WriteMachineProfileString(const std::string& section, const std::string& value, const char* text) const;
};

}  // namespace qrv

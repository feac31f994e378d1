#include "settings/machinesettings.h"

#include "settings/settings.h"

namespace qrv {

using registry::Type;
using registry::Value;

SettingsKey::SettingsKey(registry::Store& store, std::string path, bool writable)
    : m_store(&store), m_path(std::move(path)), m_writable(writable)
{
}

std::optional<Value> SettingsKey::value(const std::string& name) const { return m_store->value(m_path, name); }

bool SettingsKey::setValue(const std::string& name, const Value& value)
{
    return m_writable && m_store->setValue(m_path, name, value);
}

bool SettingsKey::deleteValue(const std::string& name) { return m_writable && m_store->deleteValue(m_path, name); }

std::unique_ptr<SettingsKey> SettingsKey::openOrCreate(const std::string& name) const
{
    const std::string path = m_path + "\\" + name;
    // With write rights the key is created; where that is refused it is
    // opened for reading, as long as it is there.
    if (m_writable && m_store->createKey(path))
        return std::make_unique<SettingsKey>(*m_store, path, true);
    if (m_store->keyExists(path))
        return std::make_unique<SettingsKey>(*m_store, path, false);
    return nullptr;
}

std::unique_ptr<SettingsKey> CMachineSettings::GetMachineRegistryKey() const
{
    if (UsesProfileFile())
        return nullptr;
    registry::Store& store = MachineSettingsStore();
    const std::string product = MachineProductKey();
    if (store.writable() && store.createKey(product))
        return std::make_unique<SettingsKey>(store, product, true);
    if (store.keyExists(product))
        return std::make_unique<SettingsKey>(store, product, false);
    return nullptr;
}

std::unique_ptr<SettingsKey> CMachineSettings::GetMachineSectionKey(const std::string& section) const
{
    const auto product = GetMachineRegistryKey();
    return product ? product->openOrCreate(section) : nullptr;
}

int CMachineSettings::GetMachineProfileInt(const std::string& section, const std::string& value, int defaultValue) const
{
    if (UsesProfileFile()) {
        const auto v = MachineSettingsStore().value(section, value);
        return v ? int(ParseLeadingLong(SettingText(*v))) : defaultValue;
    }
    const auto key = GetMachineSectionKey(section);
    const auto v = key ? key->value(value) : std::nullopt;
    return v && v->type == Type::Dword ? int(v->dword) : defaultValue;
}

std::string CMachineSettings::GetMachineProfileString(const std::string& section, const std::string& value, const char* defaultText) const
{
    std::optional<Value> v;
    if (UsesProfileFile()) {
        v = MachineSettingsStore().value(section, value);
    } else if (const auto key = GetMachineSectionKey(section)) {
        v = key->value(value);
    }
    return v ? SettingText(*v) : std::string(defaultText ? defaultText : "");
}

std::string CMachineSettings::GetUserOrMachineString(const std::string& section, const std::string& value, const char* defaultText) const
{
    if (const auto v = UserSettingsStore().value(UserSectionKey(section), value))
        return SettingText(*v);
    if (UsesProfileFile())
        return defaultText ? defaultText : "";
    return GetMachineProfileString(section, value, defaultText);
}

bool CMachineSettings::WriteMachineProfileInt(const std::string& section, const std::string& value, int number) const
{
    if (UsesProfileFile())
        return MachineSettingsStore().setValue(section, value, Value::ofDword(uint32_t(number)));
    const auto key = GetMachineSectionKey(section);
    return key && key->setValue(value, Value::ofDword(uint32_t(number)));
}

bool CMachineSettings::WriteMachineProfileString(const std::string& section, const std::string& value, const char* text) const
{
    if (UsesProfileFile()) {
        auto& store = MachineSettingsStore();
        return text ? store.setValue(section, value, Value::ofString(text)) : store.deleteValue(section, value);
    }
    const auto key = GetMachineSectionKey(section);
    if (!key)
        return false;
    return text ? key->setValue(value, Value::ofString(text)) : key->deleteValue(value);
}

}  // namespace qrv

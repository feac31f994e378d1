/*
 * Keeps the earlier state of per-user settings and files so that it can be put back on request. A
 * caller records each item before writing to it; the first record stands, so later writes cannot
 * replace the original state. Restoring writes both maps back and then clears them, ready for a
 * new round.
 */
#include "app/options/settingsundo.h"

#include "settings/settings.h"

#include <fstream>
#include <sstream>

namespace qrv::options {

void CSettingsUndo::RememberSetting(const std::string& section, const std::string& name)
{
    const std::string key = UserSectionKey(section);
    const auto at = std::make_pair(key, name);
    if (m_settings.count(at))
        return;
    registry::Store& store = UserSettingsStore();
    m_settings[at] = Setting{store.keyExists(key), store.value(key, name)};
}

void CSettingsUndo::RememberFile(const std::filesystem::path& file)
{
    if (m_files.count(file))
        return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // No value marks a path without a regular file, which Restore removes; an empty file is
        // held as an empty string and comes back empty.
        m_files[file] = std::nullopt;
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    m_files[file] = bytes.str();
}

void CSettingsUndo::Restore()
{
    registry::Store& store = UserSettingsStore();
    for (const auto& [at, old] : m_settings) {
        if (old.value)
            store.setValue(at.first, at.second, *old.value);
        else
            store.deleteValue(at.first, at.second);
        // A key that was new goes too, but only once no value or sub-key is left in it.
        if (!old.keyExisted && store.valueNames(at.first).empty() && store.subKeys(at.first).empty())
            store.deleteKey(at.first);
    }
    for (const auto& [file, bytes] : m_files) {
        std::error_code ec;
        if (!bytes) {
            std::filesystem::remove(file, ec);
            continue;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), std::streamsize(bytes->size()));
    }
    Forget();
}

void CSettingsUndo::Forget()
{
    m_settings.clear();
    m_files.clear();
}

}  // namespace qrv::options

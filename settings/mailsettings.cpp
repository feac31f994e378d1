/*
 * Reads and writes the outgoing mail account as text values under one key of the per-user store,
 * with the log-in name handled apart because it may be missing.
 */
#include "settings/mailsettings.h"

#include "platform/registry/registry.h"
#include "settings/settings.h"

namespace qrv {

std::string MailSettingsKey()
{
    // UserSectionKey does not fit here: it would put the section under "Software\QRV".
    return UsesProfileFile() ? "Error Reporting" : "HKEY_CURRENT_USER\\Software\\Ostavik\\Error Reporting";
}

bool GetMailSettings(MailSettings& settings)
{
    registry::Store& store = UserSettingsStore();
    const std::string key = MailSettingsKey();
    const auto address = store.value(key, "EMail Address");
    const auto server = store.value(key, "Mail Server");
    const auto port = store.value(key, "Mail Port");
    // Without a stored name, settings.user keeps what the caller put there.
    if (const auto user = store.value(key, "Mail User"))
        settings.user = SettingText(*user);
    if (address && server && port) {
        settings.address = SettingText(*address);
        settings.server = SettingText(*server);
        settings.port = SettingText(*port);
        if (!settings.server.empty() && !settings.address.empty())
            return true;
    }
    settings.port = "25";
    return false;
}

bool SetMailSettings(const MailSettings& settings)
{
    registry::Store& store = UserSettingsStore();
    const std::string key = MailSettingsKey();
    bool ok = store.setValue(key, "EMail Address", registry::Value::ofString(settings.address));
    // The write stands left of && so that it still runs after an earlier one failed.
    ok = store.setValue(key, "Mail Server", registry::Value::ofString(settings.server)) && ok;
    ok = store.setValue(key, "Mail Port", registry::Value::ofString(settings.port)) && ok;
    // An empty name is written only over an existing value, to clear it.
    if (!settings.user.empty() || store.value(key, "Mail User"))
        ok = store.setValue(key, "Mail User", registry::Value::ofString(settings.user)) && ok;
    return ok;
}

}  // namespace qrv

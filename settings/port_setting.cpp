// Connects the port-name lookup to the program's settings store.
#include "settings/port_setting.h"

#include "platform/serial/port_names.h"
#include "settings/settings.h"

namespace qrv::serial {

void UseProgramSettingsForPorts()
{
    SetPortSettingReader([](const std::string& section, const std::string& name, const std::string& def) {
        return ReadSettingString(section, name, def);
    });
}

}  // namespace qrv::serial

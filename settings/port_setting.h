// Makes DevicePathForPort read the "SerialPorts" section of the program's
// settings. Programs and driver modules call it once at start.
#pragma once

namespace qrv::serial {

void UseProgramSettingsForPorts();

}  // namespace qrv::serial

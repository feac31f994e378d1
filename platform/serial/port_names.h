// Port numbers as the suite's settings and clients give them ("COM5" is port
// 5) and the device paths they stand for.
//
// Resolution order for port n:
//  1. the environment variable QRV_SERIAL_COM<n> (used by tests and for
//     trying a device by hand),
//  2. the setting "COM<n>" of section "SerialPorts" (a device path), read
//     through the reader installed with SetPortSettingReader,
//  3. the n-th device (1-based) of ListSerialDevices().
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qrv::serial {

using SettingReader = std::function<std::string(const std::string& section, const std::string& name,
                                                const std::string& defaultText)>;

constexpr const char* kPortSettingSection = "SerialPorts";

// Installs the reader of the port settings; an empty function removes it.
void SetPortSettingReader(SettingReader reader);

// Serial devices present: /dev/ttyUSB*, then /dev/ttyACM*, then the /dev/ttyS*
// that have a device behind them in /sys/class/tty, each group in numeric
// order. `devRoot` and `sysRoot` are replaceable for tests.
std::vector<std::string> ListSerialDevices(const std::string& devRoot = "/dev",
                                           const std::string& sysRoot = "/sys/class/tty");

// The device path of port n (n >= 1), or an empty text when none is known.
std::string DevicePathForPort(int port);

// "COM<n>" → n; 0 when the text is no port name.
int PortNumberFromName(const std::string& name);

}  // namespace qrv::serial

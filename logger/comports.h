// The serial ports the user can choose a logger on: the serial devices of the
// machine plus the devices named in the "SerialPorts" settings ("COM<n>" = a
// device path), so that any device, a pseudo-terminal too, gets a port number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qrv::logger {

struct CComPortInfo {
    std::string m_strDevicePath;    // the device to open
    std::string m_strPortName;      // "COM<n>"
    std::string m_strFriendlyName;  // shown to the user
    int32_t m_bUsb = 0;
    std::string m_strDescription;
    int32_t m_nIndex = 0;  // port number - 1 (0 = COM1); -1 without a number
};

// A serial device as the system lists it.
struct SerialDevice {
    std::string path;
    std::string description;
    bool usb = false;
};

// Access to the "SerialPorts" settings: the device path of "COM<n>" (empty
// when unset) and writing one.
struct PortSettings {
    std::function<std::string(int n)> read;
    std::function<bool(int n, const std::string& path)> write;
};

// Highest port number looked at in the settings.
constexpr int kMaxPortNumber = 256;

// Builds the list: every port named in the settings, in port order, then each
// device not named there, which gets the next free "COM<n>" entry written to
// the settings. With `testOpen`, ports that cannot be opened for exclusive use
// now are left out. Returns the number of entries.
int BuildComPortList(std::vector<CComPortInfo>& ports, const std::vector<SerialDevice>& devices,
                     const PortSettings& settings, bool testOpen);

// Fills in an entry's empty names from the others: friendly name from the port
// name, description from the friendly name without its " (...)" tail, port
// name from a friendly name ending in "(COM<n>)", and the index.
void CompleteComPortInfo(CComPortInfo& port);

// The machine's serial devices and the program's settings.
int EnumerateComPorts(std::vector<CComPortInfo>& ports, bool testOpen);

}  // namespace qrv::logger

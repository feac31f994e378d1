/*
 * Turns the machine's serial devices and the saved port settings into one numbered list.
 * EnumerateComPorts gathers the devices and wraps the settings in two functions; BuildComPortList
 * does the numbering using just those, so it can run on made-up data. Numbers are fixed and saved
 * before the test for exclusive use, so a device that is busy now keeps its number for later.
 * CompleteComPortInfo then fills the remaining fields of the entries that stay.
 */
#include "logger/comports.h"

#include "platform/serial/port_names.h"
#include "settings/settings.h"

#include <QSerialPortInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>

namespace qrv::logger {

namespace {

// Serves both as the displayed port name and as the key in the settings.
std::string PortName(int n) { return "COM" + std::to_string(n); }

bool OpensExclusively(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port
    // from becoming the program's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Fails at once when another holder has locked the device with flock. Closing the descriptor
    // gives the lock back, so the answer holds for this moment only.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace

void CompleteComPortInfo(CComPortInfo& port)
{
    // The order matters, as each step may use the result of the one before. A friendly name
    // "Logger (COM3)" alone gives the description "Logger", the port name "COM3" and the index 2.
    if (port.m_strFriendlyName.empty())
        port.m_strFriendlyName = port.m_strPortName;
    if (port.m_strDescription.empty()) {
        port.m_strDescription = port.m_strFriendlyName;
        const std::string& f = port.m_strFriendlyName;
        const size_t open = f.find(" (");
        const size_t close = f.find(')');
        // The tail is cut only when the first closing bracket ends the name; "A (x) (COM3)" stays
        // whole as a description, while its port name is still found from the last opening
        // bracket.
        if (open != std::string::npos && open > 0 && close != std::string::npos && close + 1 == f.size())
            port.m_strDescription = f.substr(0, open);
    }
    if (port.m_strPortName.empty()) {
        const std::string& f = port.m_strFriendlyName;
        const size_t open = f.rfind('(');
        if (open != std::string::npos && open > 0 && f.compare(open + 1, 3, "COM") == 0) {
            const size_t close = f.find(')', open);
            port.m_strPortName = f.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        }
    }
    port.m_nIndex = serial::PortNumberFromName(port.m_strPortName) - 1;
}

int BuildComPortList(std::vector<CComPortInfo>& ports, const std::vector<SerialDevice>& devices,
                     const PortSettings& settings, bool testOpen)
{
    ports.clear();
    std::set<std::string> named;
    std::set<int> used;
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        const std::string path = settings.read(n);
        if (path.empty())
            continue;
        // The number stays taken even if its device is not plugged in now, so it is not given to
        // another.
        used.insert(n);
        named.insert(path);
        CComPortInfo port;
        port.m_strDevicePath = path;
        port.m_strPortName = PortName(n);
        for (const SerialDevice& d : devices) {
            if (d.path == path) {
                port.m_strDescription = d.description;
                port.m_bUsb = d.usb;
            }
        }
        if (port.m_strDescription.empty())
            port.m_strDescription = path;
        port.m_strFriendlyName = port.m_strDescription + " (" + port.m_strPortName + ")";
        ports.push_back(port);
    }
    int next = 1;
    // With COM2 saved for one device and two new ones found, the new ones get COM1 and COM3.
    for (const SerialDevice& d : devices) {
        if (named.count(d.path))
            continue;
        while (used.count(next))
            ++next;
        // When the numbers run out or a write fails, the remaining new devices are left out of the
        // list.
        if (next > kMaxPortNumber || !settings.write(next, d.path))
            break;
        used.insert(next);
        named.insert(d.path);
        CComPortInfo port;
        port.m_strDevicePath = d.path;
        port.m_strPortName = PortName(next);
        port.m_strDescription = d.description.empty() ? d.path : d.description;
        port.m_bUsb = d.usb;
        port.m_strFriendlyName = port.m_strDescription + " (" + port.m_strPortName + ")";
        ports.push_back(port);
    }
    std::vector<CComPortInfo> kept;
    for (CComPortInfo& port : ports) {
        if (testOpen && !OpensExclusively(port.m_strDevicePath))
            continue;
        CompleteComPortInfo(port);
        kept.push_back(std::move(port));
    }
    ports = std::move(kept);
    return int(ports.size());
}

int EnumerateComPorts(std::vector<CComPortInfo>& ports, bool testOpen)
{
    std::vector<SerialDevice> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
        d.path = info.systemLocation().toStdString();
        d.description = info.description().toStdString();
        // A vendor id is taken as the sign of a USB device.
        d.usb = info.hasVendorIdentifier();
        devices.push_back(d);
    }
    PortSettings settings;
    settings.read = [](int n) { return ReadSettingString(serial::kPortSettingSection, PortName(n)); };
    settings.write = [](int n, const std::string& path) {
        return WriteSettingString(serial::kPortSettingSection, PortName(n), path);
    };
    return BuildComPortList(ports, devices, settings, testOpen);
}

}  // namespace qrv::logger

#include "platform/serial/port_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace qrv::serial {
namespace {

std::mutex g_readerMutex;
SettingReader g_reader;

// The devices of one family ("ttyUSB") in numeric order of their suffix.
std::vector<std::string> Family(const std::filesystem::path& devRoot, const std::string& prefix,
                                const std::filesystem::path* sysRoot)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(devRoot, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            continue;
        // Legacy UARTs are listed whether or not hardware answers; keep only
        // those with a device behind them.
        if (sysRoot) {
            std::error_code e2;
            if (!std::filesystem::exists(*sysRoot / name / "device", e2))
                continue;
        }
        found.emplace_back(std::strtol(digits.c_str(), nullptr, 10), entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

}  // namespace

void SetPortSettingReader(SettingReader reader)
{
    std::lock_guard lock(g_readerMutex);
    g_reader = std::move(reader);
}

std::vector<std::string> ListSerialDevices(const std::string& devRoot, const std::string& sysRoot)
{
    const std::filesystem::path dev(devRoot);
    const std::filesystem::path sys(sysRoot);
    std::vector<std::string> out = Family(dev, "ttyUSB", nullptr);
    for (auto& p : Family(dev, "ttyACM", nullptr))
        out.push_back(std::move(p));
    for (auto& p : Family(dev, "ttyS", &sys))
        out.push_back(std::move(p));
    return out;
}

std::string DevicePathForPort(int port)
{
    if (port < 1)
        return {};
    const std::string name = "COM" + std::to_string(port);
    if (const char* env = std::getenv(("QRV_SERIAL_" + name).c_str()); env && *env)
        return env;
    SettingReader reader;
    {
        std::lock_guard lock(g_readerMutex);
        reader = g_reader;
    }
    if (reader) {
        std::string path = reader(kPortSettingSection, name, {});
        if (!path.empty())
            return path;
    }
    const auto devices = ListSerialDevices();
    if (size_t(port) <= devices.size())
        return devices[size_t(port) - 1];
    return {};
}

int PortNumberFromName(const std::string& name)
{
    if (name.size() < 4)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[size_t(i)])) != "COM"[i])
            return 0;
    }
    long n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])) || n > 100000)
            return 0;
        n = n * 10 + (name[i] - '0');
    }
    return int(n);
}

}  // namespace qrv::serial

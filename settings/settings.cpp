#include "settings/settings.h"

#include "platform/registry/registry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qrv {
namespace {

using registry::Registry;
using registry::Type;
using registry::Value;

struct Roots {
    std::mutex mutex;
    std::string local = "ZLM Curaval";
    std::string global = "Curaval";
    std::function<bool(int)> hasFeature;
    std::function<std::string(int)> loadString;
};

Roots& roots()
{
    static Roots r;
    return r;
}

// A string read takes the stored data as text whatever its type: a DWORD's
// four little-endian bytes up to the first zero, so it is not a number.
std::string valueAsText(const Value& v)
{
    std::string raw;
    switch (v.type) {
    case Type::String: return v.text;
    case Type::Dword:
        for (int i = 0; i < 4; ++i)
            raw += char(uint8_t(v.dword >> (8 * i)));
        break;
    case Type::Binary: raw.assign(v.bytes.begin(), v.bytes.end()); break;
    }
    return raw.substr(0, raw.find('\0'));
}

// Built-in colours; the second table differs only in ids 4..9.
constexpr Colour kColours[73] = {
    rgb(0, 100, 255), rgb(255, 255, 255), rgb(255, 255, 255), rgb(0, 0, 0),
    rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 255, 0), rgb(0, 255, 255), rgb(0, 0, 0),
    rgb(127, 0, 0), rgb(0, 127, 0), rgb(0, 0, 127), rgb(127, 0, 127), rgb(127, 127, 0), rgb(0, 127, 127),
    rgb(127, 255, 0), rgb(127, 0, 255), rgb(255, 0, 127), rgb(255, 127, 0),
    rgb(127, 127, 127), rgb(127, 127, 127), rgb(0, 0, 0), rgb(255, 255, 0), rgb(127, 127, 127), rgb(127, 127, 127),
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(255, 255, 255), rgb(0, 0, 0), rgb(0, 0, 0), rgb(192, 192, 192), rgb(0, 0, 0),
    rgb(192, 192, 192), rgb(0, 0, 0), rgb(192, 0, 0), rgb(0, 0, 0), rgb(255, 255, 255),
    rgb(255, 255, 255) /* 38 window */, rgb(0, 0, 0) /* 39 window text */,
    rgb(192, 192, 192), rgb(0, 0, 0), rgb(0, 0, 255), rgb(0, 0, 255), rgb(0, 128, 0),
    rgb(200, 200, 200) /* 45 scroll bar */, rgb(0, 0, 128), rgb(0, 0, 128),
    rgb(0, 0, 0), rgb(0, 0, 0), rgb(225, 225, 225), rgb(240, 240, 240), rgb(0, 0, 0), rgb(255, 255, 255),
    rgb(0, 0, 0), rgb(255, 255, 255), rgb(192, 192, 192), rgb(0, 0, 0), rgb(205, 205, 0),
    rgb(127, 0, 0), rgb(0, 127, 0), rgb(0, 0, 127), rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255),
    rgb(255, 127, 0), rgb(127, 255, 0), rgb(0, 127, 255), rgb(127, 255, 127),
    rgb(127, 127, 127), rgb(127, 127, 127), rgb(127, 127, 127), rgb(127, 127, 127),
};
constexpr Colour kFeature12Probes[6] = {
    rgb(255, 50, 50), rgb(50, 50, 255), rgb(0, 0, 0), rgb(0, 255, 64), rgb(255, 0, 255), rgb(0, 255, 0),
};

}  // namespace

void SetSettingsRoots(const std::string& localRegistryName, const std::string& globalLocation)
{
    std::lock_guard lock(roots().mutex);
    roots().local = localRegistryName;
    roots().global = globalLocation;
}

std::string UserSectionKey(const std::string& section)
{
    std::lock_guard lock(roots().mutex);
    return "HKEY_CURRENT_USER\\Software\\QRV\\" + roots().local + "\\" + section;
}

std::string MachineSectionKey(const std::string& section)
{
    std::lock_guard lock(roots().mutex);
    return "HKEY_LOCAL_MACHINE\\software\\Ostavik\\" + roots().global + "\\" + section;
}

void SetFeatureQuery(std::function<bool(int)> hasFeature)
{
    std::lock_guard lock(roots().mutex);
    roots().hasFeature = std::move(hasFeature);
}

void SetStringLoader(std::function<std::string(int)> loadString)
{
    std::lock_guard lock(roots().mutex);
    roots().loadString = std::move(loadString);
}

bool HasProductFeature(int feature)
{
    std::function<bool(int)> f;
    {
        std::lock_guard lock(roots().mutex);
        f = roots().hasFeature;
    }
    return f ? f(feature) : false;
}

std::string LoadResourceString(int id)
{
    std::function<std::string(int)> f;
    {
        std::lock_guard lock(roots().mutex);
        f = roots().loadString;
    }
    return f ? f(id) : std::string();
}

long ParseLeadingLong(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

bool WriteSettingString(const std::string& section, const std::string& name, const std::string& text)
{
    return Registry::instance().user().setValue(UserSectionKey(section), name, Value::ofString(text));
}

bool WriteSettingInt(const std::string& section, const std::string& name, int value)
{
    return Registry::instance().user().setValue(UserSectionKey(section), name, Value::ofDword(uint32_t(value)));
}

bool WriteSettingLongText(const std::string& section, const std::string& name, long value)
{
    return WriteSettingString(section, name, std::to_string(value));
}

bool WriteSettingFloat(const std::string& section, const std::string& name, double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", value);
    return WriteSettingString(section, name, buf);
}

bool WriteSettingIndexed(const std::string& section, const std::string& name, int index, long value)
{
    return WriteSettingLongText(section, name + std::to_string(index), value);
}

std::string ReadSettingString(const std::string& section, const std::string& name, const std::string& defaultText)
{
    if (auto v = Registry::instance().user().value(UserSectionKey(section), name))
        return valueAsText(*v);
    if (auto v = Registry::instance().machine().value(MachineSectionKey(section), name))
        return valueAsText(*v);
    return defaultText;
}

int ReadSettingInt(const std::string& section, const std::string& name, int defaultValue)
{
    const auto v = Registry::instance().user().value(UserSectionKey(section), name);
    if (v && v->type == Type::Dword)
        return int(v->dword);
    return defaultValue;
}

long ReadSettingLongText(const std::string& section, const std::string& name, long defaultValue)
{
    const std::string text = ReadSettingString(section, name);
    return text.empty() ? defaultValue : ParseLeadingLong(text);
}

float ReadSettingFloat(const std::string& section, const std::string& name, float defaultValue)
{
    const std::string text = ReadSettingString(section, name);
    return text.empty() ? defaultValue : float(std::strtod(text.c_str(), nullptr));
}

long ReadSettingIndexed(const std::string& section, const std::string& name, int index, long defaultValue)
{
    return ReadSettingLongText(section, name + std::to_string(index), defaultValue);
}

bool WriteKeyString(const std::string& section, const char* name, const char* text)
{
    auto& store = Registry::instance().machine();
    if (!name)
        return store.deleteKey(MachineSectionKey(section));
    if (!text)
        return store.deleteValue(MachineSectionKey(section), name);
    return store.setValue(MachineSectionKey(section), name, Value::ofString(text));
}

bool WriteKeyInt(const std::string& section, const std::string& name, int value)
{
    return Registry::instance().machine().setValue(MachineSectionKey(section), name, Value::ofDword(uint32_t(value)));
}

std::string ReadKeyString(const std::string& section, const std::string& name, const std::string& defaultText)
{
    if (auto v = Registry::instance().machine().value(MachineSectionKey(section), name))
        return valueAsText(*v);
    return defaultText;
}

int ReadKeyInt(const std::string& section, const std::string& name, int defaultValue)
{
    const auto v = Registry::instance().machine().value(MachineSectionKey(section), name);
    return v && v->type == Type::Dword ? int(v->dword) : defaultValue;
}

int GetColourCount() { return 73; }

Colour DefaultColour(int id)
{
    if (id < 0 || id >= 73)
        return 0;
    if (id >= 4 && id <= 9 && HasProductFeature(12))
        return kFeature12Probes[id - 4];
    return kColours[id];
}

Colour GetColourSetting(int id)
{
    return Colour(ReadSettingLongText("ColourIds", std::to_string(id), long(DefaultColour(id))));
}

bool SetColourSetting(int id, Colour colour)
{
    return WriteSettingLongText("ColourIds", std::to_string(id), long(colour));
}

Colour GetProbeColour(int n)
{
    const int m = ((n % 11) + 11) % 11;
    return GetColourSetting(59 + m);
}

void AdjustColour(Colour& colour, int amount)
{
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    colour = rgb(clamp(redOf(colour) + amount), clamp(greenOf(colour) + amount), clamp(blueOf(colour) + amount));
}

std::string DefaultDataFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp == '/') ? tmp : "/tmp";
    return folder;
}

bool GetFolderSetting(int n, std::string& folder)
{
    folder = ReadSettingString("Path", std::to_string(n), DefaultDataFolder());
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return true;
}

namespace {
// Splits "$n$rest": the number after the first '$' and what follows the next '$'.
bool splitToken(const std::string& text, long& n, std::string& rest)
{
    if (text.empty() || text[0] != '$')
        return false;
    n = ParseLeadingLong(text.substr(1));
    const size_t second = text.find('$', 1);
    rest = second == std::string::npos ? std::string() : text.substr(second + 1);
    return true;
}
}  // namespace

bool ExpandResourceToken(std::string& text, bool display)
{
    long n = 0;
    std::string rest;
    if (!splitToken(text, n, rest))
        return true;
    std::string head;
    if (display) {
        static constexpr int kNames[9] = {1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1140};
        head = (n >= 0 && n < 9) ? LoadResourceString(kNames[n]) : std::string();
    } else {
        GetFolderSetting(int(n), head);
    }
    text = head + rest;
    return true;
}

bool StripResourceToken(std::string& text)
{
    long n = 0;
    std::string rest;
    if (!splitToken(text, n, rest))
        return true;
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos && dot != 0)
        rest.erase(dot);
    text = rest;
    return true;
}

}  // namespace qrv

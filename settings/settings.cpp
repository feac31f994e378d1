/*
 * Turns section and value names into keys of a per-user and a machine-wide store and converts the
 * stored data to text, numbers, colours and folders. The root names, the hooks and the optional
 * profile file form one shared state behind a mutex, and both the choice of store and the building
 * of the key depend on it. Longs, floats, colours and folders travel as text through the string
 * functions, while integers are written as DWORDs. Accesses made before the start-up setters have
 * run use the built-in names and fallbacks.
 */
#include "settings/settings.h"

#include "platform/file/file.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1252.h"
#include "platform/text/textutil.h"
#include "settings/machinesettings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace qrv {
namespace {

using registry::Registry;
using registry::Type;
using registry::Value;

// The mutex guards all the other members. A null profile means that the registry is in use.
struct Roots {
    std::mutex mutex;
    std::string local = "ZLM Curaval";
    std::string global = "Curaval";
    std::function<bool(int)> hasFeature;
    std::function<std::string(int)> loadString;
    std::function<Colour(int)> systemColour;
    std::unique_ptr<registry::Store> profile;
};

Roots& roots()
{
    // A function-local static is built on first use, so the setters also work when called while
    // other static objects are being initialised.
    static Roots r;
    return r;
}

// UTF-16LE text up to its first zero, as UTF-8.
std::string fromUtf16(const std::vector<uint8_t>& bytes)
{
    std::string out;
    // The bound i + 1 drops an odd last byte, which cannot form a UTF-16 unit.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t c = bytes[i] | (uint32_t(bytes[i + 1]) << 8);
        if (c == 0)
            break;
        // A high surrogate followed by a low one is joined into one character: D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600. An unpaired one is passed on unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t low = bytes[i + 2] | (uint32_t(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, char32_t(c));
    }
    return out;
}

}  // namespace

// A string read takes the stored data as text whatever its type: a DWORD's
// four little-endian bytes up to the first zero, so it is not a number; the
// text types written in hex form (plain, expandable and multi-string) are
// UTF-16 and give their (first) text.
std::string SettingText(const Value& v)
{
    std::string raw;
    switch (v.type) {
    case Type::String: return v.text;
    case Type::Dword:
        // The lowest byte comes first: 0x00004241 gives the bytes 41 42 00 00 and so the text
        // "AB".
        for (int i = 0; i < 4; ++i)
            raw += char(uint8_t(v.dword >> (8 * i)));
        break;
    case Type::Binary:
        if (v.hexType == registry::kRegSz || v.hexType == registry::kRegExpandSz || v.hexType == registry::kRegMultiSz)
            return fromUtf16(v.bytes);
        raw.assign(v.bytes.begin(), v.bytes.end());
        break;
    }
    // Without a zero byte, find returns npos and substr keeps the whole text.
    return raw.substr(0, raw.find('\0'));
}

namespace {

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

void SetProfileFile(const std::filesystem::path& file)
{
    std::lock_guard lock(roots().mutex);
    // Replacing the pointer destroys the former Store, so a reference from UserSettingsStore or
    // MachineSettingsStore must not be kept across this call.
    roots().profile = file.empty() ? nullptr : std::make_unique<registry::Store>(file, true, registry::Syntax::Ini);
}

bool UsesProfileFile()
{
    std::lock_guard lock(roots().mutex);
    return roots().profile != nullptr;
}

registry::Store& UserSettingsStore()
{
    {
        std::lock_guard lock(roots().mutex);
        if (roots().profile)
            return *roots().profile;
    }
    return Registry::instance().user();
}

registry::Store& MachineSettingsStore()
{
    {
        std::lock_guard lock(roots().mutex);
        // With a profile file this is the same store that UserSettingsStore returns, and the
        // section keys are equal as well, so user and machine values share one place.
        if (roots().profile)
            return *roots().profile;
    }
    return Registry::instance().machine();
}

uint64_t SettingsGeneration()
{
    registry::Store& user = UserSettingsStore();
    registry::Store& machine = MachineSettingsStore();
    // Generations are unique across stores; the stores' addresses tell a
    // switch between two stores that have never been read.
    uint64_t key = user.generation() * 0x9E3779B97F4A7C15ull ^ machine.generation();
    // Multiplying before each XOR makes the result depend on the order of the values. With a
    // profile file both stores are the same, and a plain XOR of their equal generations would
    // cancel to 0 and hide every change.
    key = key * 0xBF58476D1CE4E5B9ull ^ uint64_t(reinterpret_cast<uintptr_t>(&user));
    return key * 0x94D049BB133111EBull ^ uint64_t(reinterpret_cast<uintptr_t>(&machine));
}

std::string UserSectionKey(const std::string& section)
{
    std::lock_guard lock(roots().mutex);
    if (roots().profile)
        return section;
    return "HKEY_CURRENT_USER\\Software\\QRV\\" + roots().local + "\\" + section;
}

// Gives the registry path even while a profile file is in use; MachineSectionKey tests for that
// file first.
std::string MachineProductKey()
{
    std::lock_guard lock(roots().mutex);
    return "HKEY_LOCAL_MACHINE\\software\\Ostavik\\" + roots().global;
}

std::string MachineSectionKey(const std::string& section)
{
    // UsesProfileFile and MachineProductKey each take the lock themselves. Holding it here around
    // them would deadlock, since std::mutex is not recursive.
    if (UsesProfileFile())
        return section;
    return MachineProductKey() + "\\" + section;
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

void SetSystemColourQuery(std::function<Colour(int)> systemColour)
{
    std::lock_guard lock(roots().mutex);
    roots().systemColour = std::move(systemColour);
}

Colour SystemColour(int index)
{
    // The hook is copied under the lock and called outside it, so it may read settings itself,
    // which takes the same mutex. HasProductFeature and LoadResourceString follow the same
    // pattern.
    std::function<Colour(int)> f;
    {
        std::lock_guard lock(roots().mutex);
        f = roots().systemColour;
    }
    if (f)
        return f(index);
    switch (index) {
    case 5: return rgb(255, 255, 255);
    case 8: return rgb(0, 0, 0);
    default: return rgb(200, 200, 200);
    }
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
    // strtol stops at the first character that does not fit, so "12abc" gives 12, and a number out
    // of range gives the largest or smallest long.
    return std::strtol(text.c_str(), nullptr, 10);
}

bool WriteSettingString(const std::string& section, const std::string& name, const std::string& text)
{
    return UserSettingsStore().setValue(UserSectionKey(section), name, Value::ofString(text));
}

bool WriteSettingInt(const std::string& section, const std::string& name, int value)
{
    // A negative number is kept as its 32-bit pattern: -1 is stored as 0xFFFFFFFF, and the cast in
    // ReadSettingInt turns it back into -1.
    return UserSettingsStore().setValue(UserSectionKey(section), name, Value::ofDword(uint32_t(value)));
}

bool WriteSettingLongText(const std::string& section, const std::string& name, long value)
{
    return WriteSettingString(section, name, std::to_string(value));
}

bool WriteSettingFloat(const std::string& section, const std::string& name, double value)
{
    char buf[64];
    // "%f" keeps six decimals, so 0.0000001 is stored as "0.000000". The decimal sign follows the
    // C locale, as it does for strtod in ReadSettingFloat, so both must run under the same one.
    std::snprintf(buf, sizeof buf, "%f", value);
    return WriteSettingString(section, name, buf);
}

bool WriteSettingIndexed(const std::string& section, const std::string& name, int index, long value)
{
    return WriteSettingLongText(section, name + std::to_string(index), value);
}

std::string ReadSettingString(const std::string& section, const std::string& name, const std::string& defaultText)
{
    // A per-user value that exists but is empty still wins over the machine-wide one and over the
    // default.
    if (auto v = UserSettingsStore().value(UserSectionKey(section), name))
        return SettingText(*v);
    if (auto v = MachineSettingsStore().value(MachineSectionKey(section), name))
        return SettingText(*v);
    return defaultText;
}

int ReadSettingInt(const std::string& section, const std::string& name, int defaultValue)
{
    const auto v = UserSettingsStore().value(UserSectionKey(section), name);
    // In the registry only a DWORD counts; a number stored there as text gives the default.
    if (v && v->type == Type::Dword)
        return int(v->dword);
    // The profile file keeps numbers as decimal text.
    if (v && UsesProfileFile())
        return int(ParseLeadingLong(SettingText(*v)));
    return defaultValue;
}

long ReadSettingLongText(const std::string& section, const std::string& name, long defaultValue)
{
    // Read without a default text, so that a missing value and an empty one both lead to
    // defaultValue. Text without digits gives 0 instead.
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
    // Only a null name is handled here; a null text goes on to WriteMachineProfileString.
    if (!name)
        return MachineSettingsStore().deleteKey(MachineSectionKey(section));
    return CMachineSettings().WriteMachineProfileString(section, name, text);
}

bool WriteKeyInt(const std::string& section, const std::string& name, int value)
{
    return CMachineSettings().WriteMachineProfileInt(section, name, value);
}

std::string ReadKeyString(const std::string& section, const std::string& name, const std::string& defaultText)
{
    return CMachineSettings().GetMachineProfileString(section, name, defaultText.c_str());
}

int ReadKeyInt(const std::string& section, const std::string& name, int defaultValue)
{
    return CMachineSettings().GetMachineProfileInt(section, name, defaultValue);
}

int GetColourCount() { return 73; }

Colour DefaultColour(int id)
{
    // An id outside the table gives 0 and never reaches the array.
    if (id < 0 || id >= 73)
        return 0;
    // The script editor's background, text and margin follow the desktop.
    if (id == 38)
        return SystemColour(5);
    if (id == 39)
        return SystemColour(8);
    if (id == 45)
        return SystemColour(0);
    // The probe table starts at id 4, so ids 4 to 9 use its entries 0 to 5.
    if (id >= 4 && id <= 9 && HasProductFeature(12))
        return kFeature12Probes[id - 4];
    return kColours[id];
}

Colour GetColourSetting(int id)
{
    // The default is worked out at each read, so a colour the user never stored keeps following
    // the desktop and the product feature.
    return Colour(ReadSettingLongText("ColourIds", std::to_string(id), long(DefaultColour(id))));
}

bool SetColourSetting(int id, Colour colour)
{
    return WriteSettingLongText("ColourIds", std::to_string(id), long(colour));
}

Colour GetProbeColour(int n)
{
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives (-1 +
    // 11) % 11 = 10 and so id 69, while 12 gives 1 and id 60.
    const int m = ((n % 11) + 11) % 11;
    return GetColourSetting(59 + m);
}

long GetColourStyleFlag(int id, int kind, long defaultValue)
{
    // The id is part of the value name, as in "Bold12". Any kind other than 0 means italic.
    return ReadSettingLongText("ColourIds", (kind == 0 ? "Bold" : "Italic") + std::to_string(id), defaultValue);
}

bool SetColourStyleFlag(int id, int kind, long value)
{
    return WriteSettingLongText("ColourIds", (kind == 0 ? "Bold" : "Italic") + std::to_string(id), value);
}

void AdjustColour(Colour& colour, int amount)
{
    // Each channel stops at its limit instead of wrapping: 220 plus 50 gives 255. A negative
    // amount darkens.
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    colour = rgb(clamp(redOf(colour) + amount), clamp(greenOf(colour) + amount), clamp(blueOf(colour) + amount));
}

std::string DefaultDataFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to "/tmp".
    std::string folder = (tmp && *tmp == '/') ? tmp : "/tmp";
    return folder;
}

bool GetFolderSetting(int n, std::string& folder)
{
    folder = ReadSettingString("Path", std::to_string(n), DefaultDataFolder());
    // The empty test must come first, because back() needs at least one character.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return true;
}

int FolderIconIndex(int n)
{
    // Folders 2 and 5, and those from 9 up, have no icon, so SetFileTypeFolder writes no
    // desktop.ini for them.
    static constexpr int kIcons[9] = {2, 4, -1, 5, 6, -1, 9, 8, 7};
    return n >= 0 && n < 9 ? kIcons[n] : -1;
}

bool SetFileTypeFolder(int n, const std::string& folder, const std::string& infoTip)
{
    WriteSettingString("Path", std::to_string(n), folder);
    if (const int icon = FolderIconIndex(n); icon >= 0)
        WriteFolderDesktopIni(folder, icon, infoTip);
    return true;
}

bool WriteFolderDesktopIni(const std::string& folder, int iconIndex, const std::string& infoTip)
{
    // The file name is appended as it stands, so folder must end in '/'. The chmod makes an
    // existing read-only file writable before it is opened.
    const std::filesystem::path file = folder + "desktop.ini";
    ::chmod(file.c_str(), 0644);
    File f;
    if (!f.open(file, File::Write))
        return true;
    std::error_code ec;
    // On Linux this link names the running program. With the error_code, a failure skips the
    // writing instead of throwing.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::string text = "[.ShellClassInfo]\r\nIconFile=" + program.string() + "\r\nIconIndex=" + std::to_string(iconIndex) +
                                 "\r\nInfoTip=" + infoTip;
        try {
            const std::string bytes = utf8ToCp1252(text);
            f.write(bytes.data(), bytes.size());
            f.close();
        } catch (const FileError&) {
        }
    }
    return true;
}

bool LoadFolderDisplayName(int n, std::string& text)
{
    static constexpr int kNames[9] = {1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1140};
    text = (n >= 0 && n < 9) ? LoadResourceString(kNames[n]) : std::string();
    return true;
}

bool MakeLibraryDisplayPath(std::string& path)
{
    // The order matters for "qrv", which is listed twice: folder 8 is tried first, then folder 5.
    static constexpr struct {
        const char* extension;
        int folder;
    } kTypes[] = {{"ovn", 0}, {"ost", 0}, {"ply", 1}, {"prd", 3}, {"tem", 4}, {"tolerance", 7}, {"tarvel", 6}, {"qrv", 8}, {"qrv", 5}};
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a directory name, so "/a.b/file" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    const std::string extension = path.substr(dot + 1);
    for (const auto& type : kTypes) {
        if (!EqualNoCase(extension, type.extension))
            continue;
        std::string folder;
        GetFolderSetting(type.folder, folder);
        // The length test comes first so that a short path cannot match. A mismatch moves on to
        // the next entry, which gives the second "qrv" folder its turn.
        if (folder.size() > path.size() || !EqualNoCase(std::string_view(path).substr(0, folder.size()), folder))
            continue;
        std::string rest = path.substr(folder.size());
        if (type.folder == 8) {
            // A downloaded run is named "<serial>-<batch>__<name>".
            const size_t nameStart = rest.rfind('/') == std::string::npos ? 0 : rest.rfind('/') + 1;
            const size_t mark = rest.find("__", nameStart);
            // For "12-3__abc.qrv" the mark is at 4 and six characters go, leaving "abc.qrv". A
            // name that begins with "__" is kept whole.
            if (mark != std::string::npos && mark > nameStart)
                rest.erase(nameStart, mark + 2 - nameStart);
        }
        std::string name;
        LoadFolderDisplayName(type.folder, name);
        path = name + rest;
        return true;
    }
    return false;
}

int ParseNextInt(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    // The text "4,720" gives 4 on the first call, which also consumes the comma, and 720 on the
    // second. The cursor never moves past the closing zero, so further calls on a list that is too
    // short keep returning 0.
    unsigned value = 0;  // a damaged setting with too many digits wraps
    bool negative = false;
    while (*cursor) {
        const char c = *cursor++;
        if (c == '-')
            negative = !negative;
        else if (c >= '0' && c <= '9')
            value = value * 10 + unsigned(c - '0');
        else
            break;
    }
    // Subtracting from 0u negates without signed overflow: 5 after a '-' becomes -5.
    return int(negative ? 0u - value : value);
}

namespace {
// Splits "$n$rest": the number after the first '$' and what follows the next '$'.
bool splitToken(const std::string& text, long& n, std::string& rest)
{
    // "$3$a/b.prd" gives n = 3 and rest "a/b.prd", as the number ends at the second '$'. Without a
    // second '$' the rest is empty.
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
    // Text without a token is already in its final form, so it stays unchanged and counts as
    // success.
    if (!splitToken(text, n, rest))
        return true;
    std::string head;
    if (display) {
        LoadFolderDisplayName(int(n), head);
    } else {
        // The folder comes back with its closing '/', so rest can follow directly.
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
    // "$4$x.tem" becomes "x". A dot in first place is kept, since cutting there would leave
    // nothing.
    if (dot != std::string::npos && dot != 0)
        rest.erase(dot);
    text = rest;
    return true;
}

}  // namespace qrv

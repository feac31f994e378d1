/*
 * Stores an oven's zones, controls, units and texts in the numbered blocks of a sub-document,
 * where a pair of numbers such as (2, 7) picks the block and an index picks the element. Most
 * getters and setters pass straight through to that store; the name is also kept in a member,
 * which reading, creating and renaming fill. The two counts shape the rest: the zone count sets
 * the layout of the availability marks, bounds the length sum and decides which label is the end.
 * A change of either count therefore drops the marks, so set the counts before the marks.
 */
#include "data/ovendocument.h"

#include "data/blockpeek.h"
#include "data/resourceformat.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

enum : int {
    IDS_ZONE_END = 1009,
    IDS_ZONE_FIRST = 1010,
    IDS_ZONE_NUMBER = 1011,
    IDS_ZONE_QUOTED = 1093,
    IDS_RANGE_CURRENT = 1172,
    IDS_RANGE_FULL = 1173,
    IDS_RANGE_PROCESS = 1174,
};

// `ext` comes without its dot, while the path's extension includes it, hence the one extra
// character: "A.TXT" gives ".TXT", four long, and matches "txt". The casts matter because tolower
// is undefined for negative char values.
bool hasExtensionNoCase(const std::filesystem::path& p, const std::string& ext)
{
    std::string e = p.extension().string();
    if (e.size() != ext.size() + 1)
        return false;
    for (size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(e[i + 1])) != std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

// Whether the folder holds a file matching "*.<ext>".
bool folderHoldsExtension(const std::filesystem::path& folder, const std::string& ext)
{
    // Errors go into `ec` instead of being thrown: a folder that cannot be listed ends the loop
    // and counts as holding no such file.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (hasExtensionNoCase(it->path(), ext) && it->is_regular_file(ec))
            return true;
    return false;
}

}  // namespace

bool COvenDocument::Read(qrv::File& file, int type)
{
    const bool ok = CSubDocument::Read(file, type);
    if (ok) {
        // The name is read only when the block is there: a missing name block is not created.
        if (const CDataDisk* b = FindBlock(2, 4)) {
            std::string name;
            b->GetString(name);
            m_strName = name;
        }
    }
    // An oven with set-ups keeps its zone and control counts.
    m_bStructureOpen = true;
    // A bare file name has an empty parent path, which cannot be listed, so the current folder is
    // searched instead.
    const std::filesystem::path folder = std::filesystem::path(file.path()).parent_path();
    if (folderHoldsExtension(folder.empty() ? "." : folder, kFileKindExtensions[1]))
        m_bStructureOpen = false;
    return ok;
}

void COvenDocument::Clear()
{
    CSubDocument::Clear();
    m_strName.clear();
}

bool COvenDocument::InitNew(int type, const std::string& path, int v1, int v2, int v3)
{
    CSubDocument::InitNew(type, path, v1, v2, v3);
    // The name of a new oven is the folder part of its path, separator included.
    const size_t cut = path.find_last_of("/\\");
    // For "ovens/a/x.dat" the name becomes "ovens/a/" and the folder tested below "ovens/a". Only
    // the member is set here; block (2, 4) is not written.
    m_strName = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    std::string folder = m_strName;
    // Stopping at one character keeps the root "/" from being stripped to nothing, which would
    // pass for the current folder.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    if (folder.empty())
        return true;  // the current folder
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::filesystem::create_directories(folder, ec);
    // The folder is tested again because create_directories also returns false when nothing had to
    // be created, for instance when another process made the folder meanwhile.
    return std::filesystem::is_directory(folder, ec);
}

namespace {
// Zone z's length is element z of (2, 7); control c's colour and kind are
// element c of (2, 10) and (2, 11), its name block (5, c).
bool holdsZone(const CSubDocument& d, int64_t zone) { return d.HoldsElement(2, 7, zone) || d.HoldsBlock(3, zone); }
// Controls count from 0, so callers test `count - 1` as the last one; zones count from 1, so there
// the last is `count` itself.
bool holdsControl(const CSubDocument& d, int64_t control)
{
    return d.HoldsElement(2, 10, control) || d.HoldsElement(2, 11, control) || d.HoldsBlock(5, control);
}
}  // namespace

int COvenDocument::GetZoneCount()
{
    const int count = GetShortValue(2, 0, 0, 0);
    return BorneCount(count, kMaxZones, holdsZone(*this, count));
}

bool COvenDocument::CountsBorneOut()
{
    const int zones = qrv::PeekShort(*this, 2, 0, 0);
    const int controls = qrv::PeekShort(*this, 2, 9, 0);
    return BorneCount(zones, kMaxZones, holdsZone(*this, zones)) == zones &&
           BorneCount(controls, kMaxControls, holdsControl(*this, controls - 1)) == controls;
}

bool COvenDocument::SetZoneCount(int count)
{
    if (GetZoneCount() == int16_t(count))
        return true;
    // A mark's element depends on the zone count: with 5 zones, zone 2 of control 1 is element 2 +
    // 1 * 6 = 8, with 6 zones it is 9. Marks kept across the change would be read for the wrong
    // zones.
    RemoveBlocks(2, 13);
    return SetShortValue(2, 0, int16_t(count), 0);
}

int COvenDocument::GetControlsPerZone()
{
    const int count = GetShortValue(2, 9, 0, 0);
    return BorneCount(count, kMaxControls, holdsControl(*this, count - 1));
}

bool COvenDocument::SetControlsPerZone(int count)
{
    if (GetControlsPerZone() == int16_t(count))
        return true;
    RemoveBlocks(2, 13);
    return SetShortValue(2, 9, int16_t(count), 0);
}

int COvenDocument::GetPrecision() { return GetShortValue(2, 5, 0, 0); }
bool COvenDocument::SetPrecision(int decimals) { return SetShortValue(2, 5, int16_t(decimals), 0); }

int COvenDocument::GetDistanceUnit()
{
    return GetShortValue(2, 6, 0, int16_t(qrv::Ui().DefaultDistanceUnit()));
}
bool COvenDocument::SetDistanceUnit(int unit) { return SetShortValue(2, 6, int16_t(unit), 0); }

int COvenDocument::GetTemperatureUnit()
{
    return GetShortValue(2, 14, 0, int16_t(qrv::Ui().DefaultTemperatureUnit()));
}
bool COvenDocument::SetTemperatureUnit(int unit) { return SetShortValue(2, 14, int16_t(unit), 0); }

int32_t COvenDocument::GetZoneLength(int zone) { return zone < 0 ? 0 : GetLongValue(2, 7, zone, 0); }
bool COvenDocument::SetZoneLength(int zone, int32_t mm) { return zone >= 0 && SetLongValue(2, 7, mm, zone); }

// Adds the lengths of the zones before `zone`, starting at zone 1, so zones 0 and 1 both give 0. A
// number past the end is cut to the count plus one: with 3 zones, zone 10 gives the sum of zones 1
// to 3. The 64-bit sum cannot overflow from adding 32-bit lengths.
int64_t COvenDocument::GetZoneLengthSum(int zone)
{
    const int zones = std::max(0, GetZoneCount());
    const int last = std::min(zone, zones + 1);
    int64_t sum = 0;
    for (int z = 1; z < last; ++z)
        sum += GetZoneLength(z);
    return sum;
}

qrv::Colour COvenDocument::GetZoneColour(int zone, int& flag)
{
    return SplitColourWord(zone < 0 ? 0 : GetLongValue(2, 8, zone, 0), flag, 2);
}
bool COvenDocument::SetZoneColour(int zone, qrv::Colour colour, int flag)
{
    return zone >= 0 && SetLongValue(2, 8, MakeColourWord(colour, flag), zone);
}

qrv::Colour COvenDocument::GetZoneColour2(int zone, int& flag)
{
    return SplitColourWord(zone < 0 ? 0 : GetLongValue(2, 12, zone, 0), flag, 3);
}
bool COvenDocument::SetZoneColour2(int zone, qrv::Colour colour, int flag)
{
    return zone >= 0 && SetLongValue(2, 12, MakeColourWord(colour, flag), zone);
}

qrv::Colour COvenDocument::GetControlColour(int control, int& flag)
{
    // The word is made unsigned so that the shift brings in zeros and the flag stays within 0 to
    // 255: 0x02FF8000 gives flag 2 and colour 0xFF8000.
    const uint32_t word = control < 0 ? 0 : uint32_t(GetLongValue(2, 10, control, 0));
    flag = int(word >> 24);
    return word & 0xFFFFFF;
}
bool COvenDocument::SetControlColour(int control, qrv::Colour colour, int flag)
{
    return control >= 0 && SetLongValue(2, 10, MakeColourWord(colour, flag), control);
}

int COvenDocument::GetControlType(int control) { return control < 0 ? 0 : GetShortValue(2, 11, control, 0); }
bool COvenDocument::SetControlType(int control, int kind)
{
    return control >= 0 && SetShortValue(2, 11, int16_t(kind), control);
}

// Marks lie control after control, each taking zones + 1 places for zones 0 up to the count. A
// larger zone number would land in the next control's places: with 5 zones, zone 6 of control 0 is
// element 6, as is zone 0 of control 1. The 64-bit product keeps large numbers from wrapping
// before the limit is tested. -1 means no element.
int COvenDocument::ControlElement(int zone, int control)
{
    const int zones = std::max(0, GetZoneCount());
    if (zone < 0 || control < 0)
        return -1;
    const int64_t e = int64_t(zone) + int64_t(control) * (zones + 1);
    // The arrays grow to the element stored: a count from a damaged file must
    // not make one set allocate without bound.
    return e >= (1 << 20) ? -1 : int(e);
}

// The stored mark is inverted: 0 means available, so a control without a mark, or one with no
// element, counts as available.
bool COvenDocument::IsControlAvailable(int zone, int control)
{
    const int e = ControlElement(zone, control);
    return e < 0 || GetShortValue(2, 13, e, 0) == 0;
}

bool COvenDocument::SetControlAvailable(int zone, int control, bool available)
{
    const int e = ControlElement(zone, control);
    return e >= 0 && SetShortValue(2, 13, available ? 0 : 1, e);
}

bool COvenDocument::GetZoneName(int zone, std::string& name) { return GetStringValue(3, zone, name); }
bool COvenDocument::SetZoneName(int zone, const std::string& name) { return SetStringValue(3, zone, name); }
bool COvenDocument::GetControlName(int control, std::string& name) { return GetStringValue(5, control, name); }
bool COvenDocument::SetControlName(int control, const std::string& name)
{
    return SetStringValue(5, control, name);
}
bool COvenDocument::GetDescription(std::string& text) { return GetStringValue(2, 3, text); }
bool COvenDocument::SetDescription(const std::string& text) { return SetStringValue(2, 3, text); }

bool COvenDocument::SetName(const std::string& name)
{
    m_strName = name;
    return SetStringValue(2, 4, name);
}

// Negative numbers name ranges instead of zones. Style 2 prefers the stored name, style 3 also
// puts the zone number with it, and style 1 differs only in its text for zone 1. An empty `text`
// after the name lookup is what leads to the built-in labels.
bool COvenDocument::GetZoneLabel(int n, std::string& text, int style)
{
    text.clear();
    bool quoted = false;
    if (style == 3) {
        style = 2;
        quoted = true;
    }
    if (n < 0) {
        switch (n) {
        case -1: text = qrv::LoadResourceString(IDS_RANGE_CURRENT); break;
        case -2: text = qrv::LoadResourceString(IDS_RANGE_FULL); break;
        case -3: text = qrv::LoadResourceString(IDS_RANGE_PROCESS); break;
        default: break;
        }
        return true;
    }
    const int zones = GetZoneCount();
    if (style == 2) {
        // All numbers past the last zone share the name stored one place after it; the changed `n`
        // is also the number shown in the quoted form.
        if (n > zones)
            n = zones + 1;
        GetZoneName(n, text);
    }
    if (text.empty()) {
        if (n > zones) {
            text = qrv::LoadResourceString(IDS_ZONE_END);
        } else if (style == 1 && n == 1) {
            text = qrv::LoadResourceString(IDS_ZONE_FIRST);
        } else {
            text = qrv::LoadResourceString(IDS_ZONE_NUMBER) + std::to_string(n);
            // This label already ends in the number, so the quoted form would show it twice.
            quoted = false;
        }
    }
    if (quoted)
        text = qrv::FormatResourceString(IDS_ZONE_QUOTED, n, text);
    return true;
}

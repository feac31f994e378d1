// Program settings over the registry-shaped store. Per-user values live under
// "Software\QRV\<local registry name>\<section>", machine-wide ones under
// "software\Ostavik\<global location>\<section>". Integers are per user only;
// strings and everything stored as text (longs, floats, colours) fall back from
// per user to machine-wide to the default.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <functional>
#include <string>

namespace qrv {

namespace registry {
class Store;
struct Value;
}

// Names taken from the product identity at start.
void SetSettingsRoots(const std::string& localRegistryName, const std::string& globalLocation);
// Without a registry key every setting, per user and machine-wide, lives in
// this private profile file under its section and value names; an empty path
// goes back to the registry.
void SetProfileFile(const std::filesystem::path& file);
bool UsesProfileFile();
// Where the settings live: the hive and the full key of a section (in the
// profile file, the section name itself).
registry::Store& UserSettingsStore();
registry::Store& MachineSettingsStore();
// Changes whenever a setting of either store may read otherwise (see
// registry::Store::generation).
uint64_t SettingsGeneration();
std::string UserSectionKey(const std::string& section);
std::string MachineSectionKey(const std::string& section);
// A stored value as a text reader takes it, whatever its type.
std::string SettingText(const registry::Value& value);
// The product's own machine-wide key, "software\Ostavik\<global location>".
std::string MachineProductKey();

// Hooks the application fills in at start: product feature flags, strings of
// the language library, the desktop's system colours.
void SetFeatureQuery(std::function<bool(int)> hasFeature);
void SetStringLoader(std::function<std::string(int)> loadString);
// System colour by its number (5 window, 8 window text, 0 scroll bar).
void SetSystemColourQuery(std::function<Colour(int)> systemColour);
bool HasProductFeature(int feature);
std::string LoadResourceString(int id);
Colour SystemColour(int index);

bool WriteSettingString(const std::string& section, const std::string& name, const std::string& text);
bool WriteSettingInt(const std::string& section, const std::string& name, int value);
bool WriteSettingLongText(const std::string& section, const std::string& name, long value);
bool WriteSettingFloat(const std::string& section, const std::string& name, double value);
bool WriteSettingIndexed(const std::string& section, const std::string& name, int index, long value);

std::string ReadSettingString(const std::string& section, const std::string& name, const std::string& defaultText = {});
int ReadSettingInt(const std::string& section, const std::string& name, int defaultValue);
long ReadSettingLongText(const std::string& section, const std::string& name, long defaultValue);
float ReadSettingFloat(const std::string& section, const std::string& name, float defaultValue);
long ReadSettingIndexed(const std::string& section, const std::string& name, int index, long defaultValue);

// Machine-wide values. WriteKeyString with a null text deletes the value, with
// a null name the whole section.
bool WriteKeyString(const std::string& section, const char* name, const char* text);
bool WriteKeyInt(const std::string& section, const std::string& name, int value);
std::string ReadKeyString(const std::string& section, const std::string& name, const std::string& defaultText = {});
int ReadKeyInt(const std::string& section, const std::string& name, int defaultValue);

// Colours by id (0..72), section "ColourIds".
int GetColourCount();
Colour DefaultColour(int id);
Colour GetColourSetting(int id);
bool SetColourSetting(int id, Colour colour);
Colour GetProbeColour(int n);
void AdjustColour(Colour& colour, int amount);
// Bold (kind 0) and italic (kind 1) flags of the script editor's colour ids.
long GetColourStyleFlag(int id, int kind, long defaultValue);
bool SetColourStyleFlag(int id, int kind, long value);

// Data folders, section "Path": 0 ovens, 1 probe layouts, 2 images, 3 paint
// types, 4 templates, 5 overlay reference files, 6 reference cure curves,
// 7 tolerance bands, 8 profiles, 9 files to import, 10 HTML, 11 export.
// The folder always ends in '/'.
bool GetFolderSetting(int n, std::string& folder);
// Stores folder n; for the library folders also writes the folder's
// desktop.ini with the program's icon and the info tip.
bool SetFileTypeFolder(int n, const std::string& folder, const std::string& infoTip);
bool WriteFolderDesktopIni(const std::string& folder, int iconIndex, const std::string& infoTip);
// The icon index a library folder's desktop.ini gets, -1 for none.
int FolderIconIndex(int n);
bool LoadFolderDisplayName(int n, std::string& text);
// Replaces a leading "$n$" token by folder n (display: by its display name).
bool ExpandResourceToken(std::string& text, bool display);
// Removes a leading "$n$" token and the extension.
bool StripResourceToken(std::string& text);
// Replaces the library folder a path lies in by the folder's display name
// (a downloaded run's file name shortened to what follows its first "__").
// False, with the path unchanged, when it lies in no library folder.
bool MakeLibraryDisplayPath(std::string& path);
// Where an unset data folder points: the temporary folder.
std::string DefaultDataFolder();

// The decimal number at the start of a text (blanks and a sign accepted, 0
// when no digit follows), as the text-stored settings read it.
long ParseLeadingLong(const std::string& text);
// Reads the next number of a stored list ("44 0 1 ..." or "4,720,..."): skips
// blanks, then each '-' flips the sign and digits accumulate; the first other
// character ends the number and is consumed. 0 at the end of the text.
int ParseNextInt(const char*& cursor);

}  // namespace qrv

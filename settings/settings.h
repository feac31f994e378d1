// Program settings over the registry-shaped store. Per-user values live under
// "Software\QRV\<local registry name>\<section>", machine-wide ones under
// "software\Ostavik\<global location>\<section>". Integers are per user only;
// strings and everything stored as text (longs, floats, colours) fall back from
// per user to machine-wide to the default.
#pragma once

#include "platform/base/types.h"

#include <functional>
#include <string>

namespace qrv {

// Names taken from the product identity at start.
void SetSettingsRoots(const std::string& localRegistryName, const std::string& globalLocation);
std::string UserSectionKey(const std::string& section);
std::string MachineSectionKey(const std::string& section);

// Hooks the application fills in at start: product feature flags, strings of
// the language library, the desktop's system colours.
void SetFeatureQuery(std::function<bool(int)> hasFeature);
void SetStringLoader(std::function<std::string(int)> loadString);
bool HasProductFeature(int feature);
std::string LoadResourceString(int id);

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

// Data folders, section "Path": 0 ovens, 1 probe layouts, 2 images, 3 paint
// types, 4 templates, 5 overlay reference files, 6 reference cure curves,
// 7 tolerance bands, 8 profiles, 9 files to import, 10 HTML, 11 export.
// The folder always ends in '/'.
bool GetFolderSetting(int n, std::string& folder);
// Replaces a leading "$n$" token by folder n (display: by its display name).
bool ExpandResourceToken(std::string& text, bool display);
// Removes a leading "$n$" token and the extension.
bool StripResourceToken(std::string& text);
// Where an unset data folder points: the temporary folder.
std::string DefaultDataFolder();

// The decimal number at the start of a text (blanks and a sign accepted, 0
// when no digit follows), as the text-stored settings read it.
long ParseLeadingLong(const std::string& text);

}  // namespace qrv

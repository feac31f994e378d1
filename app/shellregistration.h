// The program's registration with the desktop: a freedesktop desktop entry
// that opens the document files, and the shared-mime-info types of the
// eight document kinds, under $XDG_DATA_HOME (~/.local/share by default).
#pragma once

#include <string>

// The data folder registrations go to.
std::string ShellDataHome();
// The desktop entry of the program at `programPath` (per user and in the
// package alike).
std::string DesktopEntryText(const std::string& programPath);
// Writes the desktop entry and the mime types; false with `error` set when
// a file cannot be written. The desktop databases are refreshed when their
// tools are installed.
bool RegisterShellFileTypes(const std::string& programPath, std::string& error);
// Removes both; a registration that is not there counts as removed.
bool UnregisterShellFileTypes(std::string& error);

constexpr const char kDesktopEntryFile[] = "applications/curaval.desktop";
constexpr const char kMimePackageFile[] = "mime/packages/curaval-documents.xml";

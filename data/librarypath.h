// Library paths as documents store them ("$n$" followed by a path relative to
// library folder n, with '\' separators) and their resolution on this system:
// confined to the library folder, and looked up without regard to case when
// the exact name is missing, so files written on another system still open.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qrv {

// Splits "$n$rest"; false for a path without a leading library token.
bool SplitLibraryPath(const std::string& stored, int& library, std::string& rest);

// `rest` (with '\' or '/' separators) below `folder`; nullopt when it is
// absolute or its ".." steps would leave the folder.
std::optional<std::filesystem::path> ConfinedPath(const std::filesystem::path& folder, const std::string& rest);

// The path with every missing component replaced by the one entry of its
// folder that matches without regard to case (the path itself when none does).
std::filesystem::path ResolveCaseInsensitive(const std::filesystem::path& path);

// A stored path made native: a library token becomes its folder (empty when
// the rest escapes it); other paths only get '/' separators when they use '\'.
std::string ExpandLibraryPath(const std::string& stored, bool* inside = nullptr);

// A stored path resolved to an existing regular file, case-insensitively.
std::optional<std::filesystem::path> ResolveLibraryFile(const std::string& stored);

// A name reduced to one safe file-name component: separators, control
// characters and characters other systems refuse become '_', leading dots
// and blanks are dropped, "." and ".." and empty names become "_".
std::string SafePathComponent(const std::string& name);

}  // namespace qrv

// The freedesktop files of the document types and of the file-manager
// integration: the shared-mime-info package of the eight document kinds,
// the thumbnailer entry of profiles, and the Export and Details commands as
// KDE service menus and Nemo actions. -RegServer writes them per user under
// $XDG_DATA_HOME; the package installs the same files system-wide.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qrv::shell {

struct DocumentMimeType {
    const char* mime;
    const char* extension;
    const char* comment;
};
// The eight document kinds, in document type order.
const std::vector<DocumentMimeType>& DocumentMimeTypes();
inline constexpr const char* kProfileMimeType = "application/x-curaval-profile";

// The shared-mime-info package (globs only: block files have no magic).
std::string MimePackageXml();

// A command's texts per language: "" for the default (English), else the
// locale code ("de", "zh_CN").
using LocalizedText = std::map<std::string, std::string>;
struct CommandTexts {
    LocalizedText exportName, exportTip, detailsName, detailsTip;
};
// The texts of the language libraries of a program folder (English built in
// where a library or a text is missing).
CommandTexts CommandTextsOf(const std::filesystem::path& programFolder);

// One generated file: its path below the data folder and its content.
struct DesktopFile {
    std::string relativePath;
    std::string content;
};
// The thumbnailer entry, the service menus and the actions, naming the
// programs in `binFolder`.
std::vector<DesktopFile> IntegrationFiles(const std::filesystem::path& binFolder, const CommandTexts& texts);

// Writes every file under `dataHome` (each replaced whole); false with
// `error` set when one cannot be written.
bool WriteIntegrationFiles(const std::filesystem::path& dataHome, const std::vector<DesktopFile>& files,
                           std::string& error);
// Removes them; a missing file counts as removed.
bool RemoveIntegrationFiles(const std::filesystem::path& dataHome, std::string& error);

}  // namespace qrv::shell

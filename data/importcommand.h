// The body of the profiles library's Import command, without its dialog:
// the name proposed for a new profile, and the turning of one file of an
// older or foreign format into a new profile file in the chosen folder.
//
// By extension (lower case): "bch" batch export files, "#00" text run files,
// "qrv" profiles (copied), "mdm" nothing read (the template's parts only),
// anything else the comma-separated exchange format and plain tables.
#pragma once

#include <string>

class CProfileDocument;

namespace qrv {

// The extension of a path in lower case, without the dot.
std::string ImportExtension(const std::string& path);

// The file name proposed for the new profile: the run name of a run file or
// the title of a text file followed by ".qrv", else the file's own name with
// the extension "qrv"; always one file-name component (UTF-8).
std::string ProposeImportFileName(const std::string& sourcePath);

struct ImportRequest {
    std::string sourcePath;
    std::string targetFolder;
    std::string fileName;      // of the new profile, inside the target folder
    std::string templatePath;  // empty: no template
    bool replaceExisting = false;
};

enum class ImportOutcome {
    Imported,
    SourceFailed,  // the file could not be read or converted: nothing written
    SaveFailed,    // the new profile could not be written
    TargetExists,  // a file of that name is there and may not be replaced
};

// The path of the new profile: the file name made one component of the target folder.
std::string ImportTargetPath(const ImportRequest& request);

// Makes the new profile file. Nothing is written unless the import succeeds;
// an existing file is replaced (atomically) only when asked.
ImportOutcome ImportFileToProfile(const ImportRequest& request, std::string& writtenPath, std::string& reason);

// Tells the user of a failed import (string 1294, or 7903 for a failed save).
void ReportImportFailure(ImportOutcome outcome, const ImportRequest& request, const std::string& reason);

}  // namespace qrv

/*
 * Turns one source file into a saved profile. ImportFileToProfile works out the target, refuses
 * sources it cannot read, sets up a new profile with the template, then picks the reader by the
 * lower-case extension and saves. A copied profile takes its own path, as it is saved and reopened
 * before part of the template is applied again. Outcome and reason go back to the caller, and
 * ReportImportFailure turns them into a message.
 */
#include "data/importcommand.h"

#include "data/batchexport.h"
#include "data/documenttype.h"
#include "data/exchange.h"
#include "data/importcommon.h"
#include "data/librarypath.h"
#include "data/profiledocument.h"
#include "data/runfile.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace qrv {

namespace {

// Template parts applied again to a copied profile: the oven set-up link,
// the three overlay lists, the result columns and the scripts.
constexpr int kCopiedProfileTemplateParts = 1 | 8 | 16 | 32 | 64 | 128;

bool exists(const std::string& path)
{
    // symlink_status does not follow a link, so a link whose target is gone still counts as an
    // existing file. The error code keeps the call from throwing.
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Copies a profile file into the new profile and opens the copy again.
bool importProfileFile(const ImportRequest& request, const std::string& target, CProfileDocument& profile,
                       std::string& reason)
{
    CProfileDocument source;
    if (!source.Open(request.sourcePath, kDocProfile)) {
        reason = "The profile cannot be opened.";
        return false;
    }
    // This and the block count are tested before the copy, so a refused source never gets as far
    // as SaveAs.
    if (source.IsDamaged()) {
        reason = "The profile is damaged.";
        return false;
    }
    if (source.GetBlockCount() == 0) {
        reason = ImportReason(kReasonEmptyProfile, "The file holds no profile.");
        return false;
    }
    profile.CopyBlocksFrom(source);
    if (!profile.SaveAs(target)) {
        // A marker, not a message: ImportFileToProfile compares the reason with this word to
        // return SaveFailed instead of SourceFailed, so both places must change together.
        reason = "save";
        return false;
    }
    if (!profile.Open(target, kDocProfile))
        return false;
    if (!request.templatePath.empty())
        ApplyImportTemplate(profile, true, kCopiedProfileTemplateParts, request.templatePath);
    return true;
}

}  // namespace

std::string ImportExtension(const std::string& path)
{
    // Only the last extension counts, without its dot: "Run.QRV" gives "qrv", while a name such as
    // ".csv" has none and gives an empty text.
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::string ProposeImportFileName(const std::string& sourcePath)
{
    const std::string ext = ImportExtension(sourcePath);
    std::string text;
    // Only a regular file is read for its title: a pipe or a device would
    // never end.
    if (isRegularFile(sourcePath)) {
        if (ext == "#00") {
            GetRunName(sourcePath, text);
        } else if (ext != "qrv" && ext != "mdm") {
            GetTextFileTitle(sourcePath, text);
        }
    }
    // A title of blanks alone becomes empty here and falls through to the file's own name.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    // The name is made safe before the extension is added, so that a name of
    // dots ("..") cannot take the extension with it.
    if (!text.empty())
        return SafePathComponent(text) + ".qrv";
    // Without a title "oven1.csv" is proposed as "oven1.qrv"; a path ending in a separator has no
    // file name and gives an empty proposal.
    const std::string own = fileNameOf(sourcePath);
    if (own.empty())
        return {};
    return SafePathComponent(std::filesystem::path(own).stem().string()) + ".qrv";
}

std::string ImportTargetPath(const ImportRequest& request)
{
    return (std::filesystem::path(request.targetFolder) / SafePathComponent(request.fileName)).string();
}

ImportOutcome ImportFileToProfile(const ImportRequest& request, std::string& writtenPath, std::string& reason)
{
    reason.clear();
    const std::string target = ImportTargetPath(request);
    // Set before the first return, so the caller has the path for every outcome.
    writtenPath = target;
    const bool existed = exists(target);
    if (existed && !request.replaceExisting)
        return ImportOutcome::TargetExists;

    // Only regular files are read: a folder or a pipe is refused at once. An
    // "mdm" source is not read at all.
    const std::string ext = ImportExtension(request.sourcePath);
    if (ext != "mdm" && !isRegularFile(request.sourcePath)) {
        std::error_code ec;
        reason = std::filesystem::is_directory(request.sourcePath, ec)
                     ? ImportReason(kReasonIsAFolder, "It is a folder.")
                     : ImportReason(kReasonNotARegularFile, "It is not a regular file.");
        return ImportOutcome::SourceFailed;
    }

    CProfileDocument profile;
    profile.InitNew(kDocProfile, target, 0, 0, 0);
    // -1 has every bit set, whereas a copied profile later asks only for the bits of
    // kCopiedProfileTemplateParts.
    if (!request.templatePath.empty())
        ApplyImportTemplate(profile, true, -1, request.templatePath);

    bool ok = false;
    if (ext == "bch") {
        ok = ImportDataTextFile(request.sourcePath, profile, &reason);
    } else if (ext == "mdm") {
        ok = true;
    } else if (ext == "#00") {
        ok = ImportRunFile(request.sourcePath, profile, &reason);
    } else if (ext == "qrv") {
        ok = importProfileFile(request, target, profile, reason);
        if (reason == "save") {
            // Cleared so that the marker does not show up in the user's message.
            reason.clear();
            return ImportOutcome::SaveFailed;
        }
        // A target that was there before the import is not deleted. When the source failed before
        // any copy was made, remove finds nothing and the error code keeps it quiet.
        if (!ok && !existed) {
            std::error_code ec;
            std::filesystem::remove(target, ec);  // the half-made copy
        }
    } else {
        ok = ImportExchangeFile(request.sourcePath, profile, reason);
    }
    if (!ok)
        return ImportOutcome::SourceFailed;
    // For a copied profile this is the second save, which puts the template parts applied after
    // reopening into the file.
    if (!profile.SaveAs(target))
        return ImportOutcome::SaveFailed;
    return ImportOutcome::Imported;
}

void ReportImportFailure(ImportOutcome outcome, const ImportRequest& request, const std::string& reason)
{
    std::string text;
    if (outcome == ImportOutcome::SaveFailed)
        text = FormatResource(LoadResourceString(7903), ImportTargetPath(request));
    else if (outcome == ImportOutcome::SourceFailed)
        text = FormatResource(LoadResourceString(1294), request.sourcePath);
    else
        return;
    if (!reason.empty())
        text += "\n\n" + reason;
    Ui().MessageBox(text, {}, MB_OK | MB_ICONERROR);
}

}  // namespace qrv

#include "data/importcommon.h"

#include "data/profilechannels.h"
#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "platform/file/file.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <system_error>

namespace qrv {

namespace {

// Larger files are no export of a logger run.
constexpr uintmax_t kMaxImportFileSize = uintmax_t(1) << 30;

bool nameTaken(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

bool ApplyImportTemplate(CProfileDocument& profile, bool showMessage, int flags, const std::string& path)
{
    return CProfileChannels::ApplyTemplate(profile, showMessage, flags, path);
}

void StoreProgramIdentity(CProfileDocument& profile)
{
    std::string title, version;
    if (IProfileCommandUi* ui = CSrcDoc::GetProfileCommandUi()) {
        title = ui->ProgramTitle();
        version = ui->ProgramVersion();
    }
    profile.SetInfoText(ZLM_PROGRAM_TITLE, title);
    profile.SetInfoText(ZLM_PROGRAM_VERSION, version);
}

void AddImportedResultColumn(CProfileDocument& profile, int table, int32_t level, int32_t minimumTime, int titleId)
{
    if (table < 0 || table >= CTemplateDocument::kResultTables)
        return;
    CProfileChannels::AddAutoResultColumn(profile, table, 0, level, minimumTime, titleId);
}

std::string FreeFilePath(const std::string& folder, const std::string& name)
{
    const std::filesystem::path base = std::filesystem::path(folder) / name;
    if (!nameTaken(base))
        return base.string();
    const std::string stem = base.stem().string();
    const std::string ext = base.extension().string();
    for (int n = 2; n < 100000; ++n) {
        const std::filesystem::path candidate = base.parent_path() / (stem + " (" + std::to_string(n) + ")" + ext);
        if (!nameTaken(candidate))
            return candidate.string();
    }
    return {};
}

int LoadWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    // Judged by the opened file, not the path: a pipe put in its place is
    // refused without waiting for a writer.
    File file;
    if (!file.open(path, File::Read))
        return 1;
    int status = 0;
    try {
        const uint64_t size = file.length();
        if (size > kMaxImportFileSize) {
            status = 2;
        } else {
            content.resize(size_t(size));
            if (size && file.read(content.data(), content.size()) != content.size())
                status = 3;
        }
    } catch (const std::bad_alloc&) {
        status = 2;
    } catch (const FileError&) {
        status = 3;
    }
    if (status != 0)
        content.clear();
    return status;
}

std::string ImportReason(int id, const char* fallback)
{
    std::string text = LoadResourceString(id);
    return text.empty() ? std::string(fallback) : text;
}

std::string FormatResource(const std::string& pattern, const std::string& s1, const std::string& s2)
{
    std::string out;
    int used = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size()) {
            const char c = pattern[i + 1];
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (c == 's' || c == 'd') {
                out += used == 0 ? s1 : used == 1 ? s2 : std::string();
                ++used;
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

}  // namespace qrv

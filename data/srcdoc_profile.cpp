// The document container's commands on a profile: template, paint type,
// probe layout and collection details, export as text, a zoom range saved
// as a profile, and bands, curves and reference files made from it.
#include "data/exchange.h"
#include "data/librarypath.h"
#include "data/profileexcerpt.h"
#include "data/profilescript.h"
#include "data/srcdoc.h"
#include "data/uiservices.h"
#include "settings/settings.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// One pointer shared by all documents and not owned here. It is null until SetProfileCommandUi is
// called, so each use checks it.
IProfileCommandUi* g_profileUi = nullptr;

// A string of the language library with "%s" filled in; the English text without one.
std::string message(int id, const char* english, const std::string& argument)
{
    std::string pattern = qrv::LoadResourceString(id);
    if (pattern.empty())
        pattern = english;
    // Only the first placeholder is filled, by plain replacement and not by a printf call: percent
    // signs in a file name are kept as they are. A pattern without a placeholder is shown without
    // the argument.
    const size_t at = pattern.find("%s");
    if (at != std::string::npos)
        pattern.replace(at, 2, argument);
    return pattern;
}

bool pathExists(const fs::path& p)
{
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    return fs::exists(p, ec);
}

// The first of base, base.0 .. base.999 (with the extension) in the folder
// that does not exist; empty when all do.
std::string firstFreeName(const std::string& folder, const std::string& base, const std::string& extension)
{
    const fs::path dir(folder);
    fs::path candidate = dir / (base + extension);
    if (!pathExists(candidate))
        return candidate.string();
    // If "Run.tolerance" exists, "Run.0.tolerance" is tried next, then "Run.1.tolerance". The
    // extension is passed with its dot.
    for (int i = 0; i <= 999; ++i) {
        candidate = dir / (base + "." + std::to_string(i) + extension);
        if (!pathExists(candidate))
            return candidate.string();
    }
    return {};
}

}  // namespace

void CSrcDoc::SetProfileCommandUi(IProfileCommandUi* ui) { g_profileUi = ui; }
IProfileCommandUi* CSrcDoc::GetProfileCommandUi() { return g_profileUi; }

bool CSrcDoc::OnUpdateProfileCommand() const { return GetProfileDocument() != nullptr; }

// Runs one command. False means it was not started: no profile, an unknown id, or no template to
// choose. True says only that the handler was called, not that it succeeded, since the handlers
// report their own failures.
bool CSrcDoc::OnProfileCommand(int id)
{
    if (!OnUpdateProfileCommand())
        return false;
    switch (id) {
    case ID_PROFILE_TEMPLATES:
        if (!g_profileUi || !g_profileUi->CanChooseProfileTemplate())
            return false;
        OnTemplates();
        break;
    case ID_PROFILE_COLLECTION_DETAILS: OnCollectionDetails(); break;
    case ID_PROFILE_PAINT_TYPE: OnPaintType(); break;
    case ID_PROFILE_PROBE_LAYOUT: OnProbeLayout(); break;
    case ID_PROFILE_EXPORT: OnExport(); break;
    case ID_PROFILE_SAVE_AS_TOLERANCE_BAND: OnSaveAsToleranceBand(); break;
    case ID_PROFILE_SAVE_AS_TARVEL_CURE: OnSaveAsTarvelCure(); break;
    case ID_PROFILE_SAVE_AS_REFERENCE_FILE: OnSaveAsReferenceFile(); break;
    default: return false;
    }
    return true;
}

// Must list the same ids as the switch in OnProfileCommand. An id added only there would never
// reach it through OnCmdMsg, which turns away whatever this refuses.
bool CSrcDoc::IsProfileCommand(int id)
{
    switch (id) {
    case ID_PROFILE_TEMPLATES:
    case ID_PROFILE_COLLECTION_DETAILS:
    case ID_PROFILE_PAINT_TYPE:
    case ID_PROFILE_PROBE_LAYOUT:
    case ID_PROFILE_EXPORT:
    case ID_PROFILE_SAVE_AS_TOLERANCE_BAND:
    case ID_PROFILE_SAVE_AS_TARVEL_CURE:
    case ID_PROFILE_SAVE_AS_REFERENCE_FILE: return true;
    default: return false;
    }
}

// Serves both kinds of message: an update request sets the enabled state, anything else runs the
// command. The document's own ids return true even when disabled, so they count as handled here.
bool CSrcDoc::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    if (id == ID_FILE_SAVE || id == ID_FILE_SAVE_AS) {
        const bool enabled = id == ID_FILE_SAVE ? CanSave() : CanSaveAs();
        if (msg.IsUpdate())
            msg.ui->Enable(enabled);
        else if (enabled)
            id == ID_FILE_SAVE ? OnFileSave() : OnFileSaveAs();
        return true;
    }
    if (!IsProfileCommand(id))
        return false;
    // The same conditions OnProfileCommand tests, so what is shown as enabled is also what will
    // run.
    if (msg.IsUpdate())
        msg.ui->Enable(OnUpdateProfileCommand() &&
                       (id != ID_PROFILE_TEMPLATES || (g_profileUi && g_profileUi->CanChooseProfileTemplate())));
    else
        OnProfileCommand(id);  // a disabled command does nothing
    return true;
}

// Like the three handlers after it, passes the profile to the user interface by reference and does
// nothing when either is absent.
void CSrcDoc::OnTemplates()
{
    if (CProfileDocument* profile = GetProfileDocument(); profile && g_profileUi)
        g_profileUi->ChooseProfileTemplate(*profile);
}

void CSrcDoc::OnCollectionDetails()
{
    if (CProfileDocument* profile = GetProfileDocument(); profile && g_profileUi)
        g_profileUi->ShowCollectionDetails(*profile);
}

void CSrcDoc::OnPaintType()
{
    if (CProfileDocument* profile = GetProfileDocument(); profile && g_profileUi)
        g_profileUi->SelectPaintTypeLink(*profile);
}

void CSrcDoc::OnProbeLayout()
{
    if (CProfileDocument* profile = GetProfileDocument(); profile && g_profileUi)
        g_profileUi->SelectProbeLayoutLink(*profile);
}

// Exports next to no questions asked: the result code alone decides the message. 0 is success, -1
// means the file could not be opened, any other value that the export failed. m_strLastSaved is
// emptied on failure, so it never names an earlier export.
void CSrcDoc::OnExport()
{
    std::string written;
    const int result = ExportProfileCsv(GetPathName(), written);
    m_strLastSaved = result == 0 ? written : std::string();
    if (result == -1) {
        qrv::Ui().MessageBox(message(1316, "Failed to open file %s for exporting.", GetPathName()), "",
                             qrv::MB_OK | qrv::MB_ICONERROR);
    } else if (result != 0) {
        qrv::Ui().MessageBox(message(1317, "Failed to export file %s.", GetPathName()), "",
                             qrv::MB_OK | qrv::MB_ICONERROR);
    } else if (g_profileUi) {
        g_profileUi->ShowExportDone(written);
    }
}

// Returns 0 on every path. A caller learns of success from `written`, which is emptied at the
// start and filled only after the range has been saved.
int CSrcDoc::SaveZoomAsProfile(float x1, float y1, float x2, float y2, std::string* written)
{
    if (written)
        written->clear();
    CProfileDocument* profile = GetProfileDocument();
    if (!profile)
        return 0;
    // A document without a path of its own uses the one the profile carries.
    const fs::path path(GetPathName().empty() ? profile->GetPath() : GetPathName());
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();
    std::string target;
    // Takes the first free number: "Run.qrv" gives "Run.zoom1.qrv", or "Run.zoom2.qrv" if that
    // exists. With all 9999 taken the target stays empty and nothing is saved.
    for (long n = 1; n <= 9999 && target.empty(); ++n) {
        const fs::path candidate = path.parent_path() / (stem + ".zoom" + std::to_string(n) + extension);
        if (!pathExists(candidate))
            target = candidate.string();
    }
    if (target.empty())
        return 0;
    // SaveRangeAs wants both x values before both y values, unlike this method, which takes them
    // corner by corner.
    if (!SaveRangeAs(*profile, target, x1, x2, y1, y2))
        return 0;
    m_strLastSaved = target;
    if (written)
        *written = target;
    UpdateAllViews(nullptr, 194);
    qrv::Ui().MessageBox(message(1397, "Saved Zoom as '%s'", target), "", qrv::MB_OK | qrv::MB_ICONINFORMATION);
    return 0;
}

// Chooses the file for a curve without creating anything. Mode 1 selects the tolerance folder and
// extension, any other mode those of the reference curve. A basedOn of 0 or more adds that probe's
// name: "Run" with probe "Air" gives "Run.Air.tarvel"; a negative one adds nothing. Empty means no
// profile or no free name.
std::string CSrcDoc::CurveSavePath(int mode, int basedOn) const
{
    CProfileDocument* profile = GetProfileDocument();
    if (!profile)
        return {};
    std::string folder;
    qrv::GetFolderSetting(mode == 1 ? 7 : 6, folder);
    const std::string source = GetPathName().empty() ? profile->GetPath() : GetPathName();
    std::string base = qrv::SafePathComponent(fs::path(source).stem().string());
    if (basedOn >= 0) {
        std::string probe;
        profile->GetProbeName(basedOn, probe);
        base += "." + qrv::SafePathComponent(probe);
    }
    return firstFreeName(folder, base, mode == 1 ? ".tolerance" : ".tarvel");
}

// Common path of both curve commands: dialog, free name, folder, write, message. m_strLastSaved is
// cleared first and set only at the end, so after a cancel or a failure it is empty.
void CSrcDoc::saveAsCurve(int mode)
{
    m_strLastSaved.clear();
    CProfileDocument* profile = GetProfileDocument();
    if (!profile || !g_profileUi)
        return;
    CurveSaveOptions options;
    if (!g_profileUi->RunSaveAsCurveDialog(mode, *profile, options))
        return;
    const std::string path = CurveSavePath(mode, options.basedOn);
    if (path.empty()) {
        // Every name up to ".999" is taken: nothing is overwritten.
        qrv::Ui().MessageBox(message(1449, "All file names for '%s' are in use. Nothing was saved.",
                                     fs::path(GetPathName()).stem().string()),
                             "", qrv::MB_OK | qrv::MB_ICONWARNING);
        return;
    }
    std::string folder;
    qrv::GetFolderSetting(mode == 1 ? 7 : 6, folder);
    // CurveSavePath only looks for a name and also succeeds in a folder that does not exist yet,
    // so the folder is made before writing.
    CreateFolderPath(folder);
    const bool smoothing = options.filter == 1;
    // Only a tolerance band takes the two limits. Both functions report success as 1.
    const int result = mode == 1 ? SaveAsToleranceBand(*profile, path, options.basedOn, smoothing,
                                                       options.upperLimit, options.lowerLimit, options.points)
                                 : SaveAsReferenceCurve(*profile, path, options.basedOn, smoothing, options.points);
    if (result != 1)
        return;
    m_strLastSaved = path;
    if (mode == 1)
        qrv::Ui().MessageBox(message(1347, "Successfully created Tolerance Band '%s'", path), "",
                             qrv::MB_OK | qrv::MB_ICONINFORMATION);
    else
        qrv::Ui().MessageBox(message(1348, "Successfully created Tarvel-Cure '%s'", path), "",
                             qrv::MB_OK | qrv::MB_ICONINFORMATION);
}

void CSrcDoc::OnSaveAsToleranceBand() { saveAsCurve(1); }
void CSrcDoc::OnSaveAsTarvelCure() { saveAsCurve(0); }

// Saves the whole profile as a copy in the reference folder under the first free name. The
// document keeps its own path, as only the profile's SaveAs is called.
void CSrcDoc::OnSaveAsReferenceFile()
{
    m_strLastSaved.clear();
    CProfileDocument* profile = GetProfileDocument();
    if (!profile)
        return;
    std::string folder;
    qrv::GetFolderSetting(5, folder);
    CreateFolderPath(folder);
    const std::string source = GetPathName().empty() ? profile->GetPath() : GetPathName();
    const std::string base = qrv::SafePathComponent(fs::path(source).stem().string());
    const std::string path = firstFreeName(folder, base, ".qrv");
    if (path.empty()) {
        qrv::Ui().MessageBox(message(1449, "All file names for '%s' are in use. Nothing was saved.", base), "",
                             qrv::MB_OK | qrv::MB_ICONWARNING);
        return;
    }
    // Written through a temporary file, so a failed write leaves no damaged file.
    const bool ok = profile->SaveAs(path);
    if (!ok) {
        qrv::Ui().MessageBox(message(1317, "Failed to export file %s.", path), "", qrv::MB_OK | qrv::MB_ICONERROR);
        return;
    }
    m_strLastSaved = path;
    qrv::Ui().MessageBox(message(1364, "Successfully created Reference File '%s'", path), "",
                         qrv::MB_OK | qrv::MB_ICONINFORMATION);
}

// Gives 1 when the script ran, 0 when it failed or there is no profile or host, and -1 when the
// host refused it.
int CSrcDoc::RunScript(const std::string& text, int argument)
{
    // Asked through GetAsEx and not by a cast of m_pSubDoc itself, so the sub-document decides
    // which object answers as the profile.
    auto* profile = m_pSubDoc ? dynamic_cast<CProfileDocument*>(m_pSubDoc->GetAsEx(kDocProfile, true)) : nullptr;
    IProfileScriptHost* host = qrv::GetProfileScriptHost();
    if (!profile || !host)
        return 0;
    const bool ok = host->RunScript(*profile, text, argument, true);
    // Refusal is tested before the result, so a refused run gives -1 whatever RunScript returned.
    return host->LastRunRefused() ? -1 : ok ? 1 : 0;
}

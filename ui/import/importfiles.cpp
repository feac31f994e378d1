#include "ui/import/importfiles.h"

#include "data/importcommand.h"
#include "data/importcommon.h"
#include "data/uiservices.h"
#include "settings/settings.h"
#include "ui/import/importdlg.h"

#include <filesystem>

bool ImportFiles(const std::string& targetFolder, QWidget* parent)
{
    CImportDlg dlg(parent);
    dlg.SetTargetFolder(targetFolder);
    if (dlg.exec() != QDialog::Accepted)
        return false;

    qrv::ImportRequest request;
    request.sourcePath = dlg.GetSourcePath();
    request.targetFolder = targetFolder;
    request.fileName = dlg.GetNewFileName();
    request.templatePath = dlg.GetTemplatePath();
    if (request.sourcePath.empty() || request.fileName.empty())
        return false;

    // An existing profile is replaced only when the user says so.
    const std::string target = qrv::ImportTargetPath(request);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        const std::string question = qrv::FormatResource(qrv::LoadResourceString(7900), target);
        if (qrv::Ui().MessageBox(question, {}, qrv::MB_YESNO | qrv::MB_ICONQUESTION) != qrv::IDYES)
            return false;
        request.replaceExisting = true;
    }

    qrv::WaitCursor wait;
    std::string written, reason;
    const qrv::ImportOutcome outcome = qrv::ImportFileToProfile(request, written, reason);
    if (outcome != qrv::ImportOutcome::Imported) {
        qrv::ReportImportFailure(outcome, request, reason);
        return false;
    }
    return true;
}

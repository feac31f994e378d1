#include "data/srcdoc.h"

#include "data/documenttype.h"
#include "data/uiservices.h"
#include "platform/file/file.h"
#include "platform/file/folder.h"
#include "platform/text/pathtext.h"
#include "platform/text/textutil.h"
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::atomic<bool> g_destroyed{false};

// Longest path a prompt names.
constexpr size_t kMaxPromptPath = 259;

const char* builtInPrompt(int id)
{
    switch (id) {
    case AFX_IDS_UNTITLED: return "Untitled";
    case AFX_IDP_INVALID_FILENAME: return "The file name %1 is not valid.";
    case AFX_IDP_FAILED_TO_OPEN_DOC: return "The document %1 could not be opened.";
    case AFX_IDP_FAILED_TO_SAVE_DOC: return "The document %1 could not be saved.";
    case AFX_IDP_FAILED_INVALID_FORMAT:
        return "%1 is not a document of the expected type or its format is damaged.";
    case AFX_IDP_FAILED_INVALID_PATH: return "%1 was not found: the file or its folder does not exist.";
    case AFX_IDP_FAILED_DISK_FULL: return "%1 could not be saved because the disk is full.";
    case AFX_IDP_FAILED_ACCESS_READ: return "%1 could not be opened because access was denied.";
    case AFX_IDP_FAILED_ACCESS_WRITE: return "%1 could not be saved because it is write-protected or in use.";
    case IDS_SAVE_CHANGES_TO: return "Save changes to %1";
    case IDS_SAVE_FOLDER_REFUSED:
        return "%1 could not be saved because no temporary file can be created in the folder %2: %3.";
    case IDS_FILE_WRITE_FAILED: return "%1 could not be written: %2.";
    case IDS_SETTINGS_NOT_SAVED:
        return "Settings are not saved from now on: %1. Mend or remove the file and start the program again.";
    case IDS_CHANGED_ON_DISK:
        return "%1 was changed by another program since it was opened or last saved here. Save over it and "
               "lose those changes?";
    case IDP_LINKED_DOCUMENT_FAILED:
        return "%1, which this document links to, could not be opened; the document is opened without it.";
    case IDS_LINKED_DOCUMENT_DAMAGED: return "The file is damaged or is not a document of its kind";
    case IDS_OPENED_DAMAGED_PROFILE:
        return "The file %1 is damaged. It was opened as far as it could be read and cannot be saved over "
               "itself; save it under another name to keep what was read.";
    default: return "";
    }
}

std::string fileTitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FillPrompt(int id, std::initializer_list<std::string> arguments)
{
    std::string text = qrv::LoadResourceString(id);
    if (text.empty())
        text = builtInPrompt(id);
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    return qrv::FillPlaceholders(text, views.data(), views.size());
}

std::string FrameworkPrompt(int id, const std::string& argument) { return FillPrompt(id, {argument}); }

CSrcDoc::CSrcDoc() = default;

CSrcDoc::~CSrcDoc()
{
    g_destroyed.store(true);
    DeleteSubDocument();
}

bool CSrcDoc::WasDestroyed() { return g_destroyed.load(); }

// --- The framework document's part -------------------------------------------

void CSrcDoc::SetTitle(const std::string& title)
{
    m_strTitle = title;
    if (m_pFrame)
        m_pFrame->DocumentTitleChanged();
}

void CSrcDoc::SetPathName(const std::string& path, bool addToRecentFiles)
{
    if (m_pSubDoc)
        m_pSubDoc->SetPath(path);
    m_strPathName = path;
    SetTitle(fileTitleOf(path));
    if (addToRecentFiles && m_pFrame)
        m_pFrame->AddToRecentFileList(path);
}

void CSrcDoc::SetModifiedFlag(bool modified)
{
    m_bModified = modified;
    // The sub-document's own mark follows; its notification comes back to
    // SubDocumentModified with the same value.
    if (m_pSubDoc)
        m_pSubDoc->SetModified(modified);
}

void CSrcDoc::SubDocumentModified(CSubDocument* document, bool modified)
{
    if (document == m_pSubDoc)
        m_bModified = modified;
}

bool CSrcDoc::FrameworkNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(false);
    return true;
}

bool CSrcDoc::OnNewDocument()
{
    DeleteSubDocument();
    if (!FrameworkNewDocument())
        return false;
    SetTitle(FrameworkPrompt(AFX_IDS_UNTITLED));
    return true;
}

bool CSrcDoc::ReportIfWrongType(const std::string& path)
{
    // No file header tells the type: the extension does. A file of another
    // document kind would be read as a wrong document and could be saved over.
    if (m_nDocType == 0)
        return false;
    const int kind = GetDocumentIndexFromExtension(path);
    if (DocumentTypeFromFileKind(kind) == m_nDocType)
        return false;
    const CDocumentFormatException e("not a document of this type");
    ReportSaveLoadException(path, &e, false, AFX_IDP_FAILED_TO_OPEN_DOC);
    return true;
}

bool CSrcDoc::OnOpenDocument(const std::string& path)
{
    qrv::File file;
    // Only regular files open: a device or a pipe would block or never end.
    if (!file.open(path, qrv::File::Read)) {
        const qrv::FileError error(file.lastError(), path, "cannot open");
        ReportSaveLoadException(path, &error, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    if (ReportIfWrongType(path))
        return false;
    DeleteContents();
    SetModifiedFlag(true);  // for the time of loading
    try {
        qrv::WaitCursor wait;
        if (file.length() != 0)
            ReadWrite(file, false);
        file.close();
    } catch (const std::exception& e) {
        file.close();
        DeleteContents();
        ReportSaveLoadException(path, &e, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    if (m_pSubDoc && m_pSubDoc->IsUnsound()) {
        // Not a block file at all: nothing of it is worth keeping open.
        DeleteContents();
        const CDocumentFormatException e("not a document file");
        ReportSaveLoadException(path, &e, false, AFX_IDP_FAILED_TO_OPEN_DOC);
        return false;
    }
    if (m_pSubDoc && m_pSubDoc->IsDamaged()) {
        // A file cut short or with a block longer than the file. A profile
        // (a run that may exist nowhere else) opens as far as it reads and
        // refuses to be saved over its file; other documents are refused, as
        // saving them again would lose what could not be read.
        if (auto* profile = dynamic_cast<CProfileDocument*>(m_pSubDoc)) {
            std::string text = FrameworkPrompt(IDS_OPENED_DAMAGED_PROFILE, path.substr(0, kMaxPromptPath));
            for (const std::string& problem : profile->GetReadProblems())
                text += "\n" + problem;
            qrv::Ui().MessageBox(text, "", qrv::MB_OK | qrv::MB_ICONWARNING);
        } else {
            const CDocumentFormatException e("damaged document file");
            ReportSaveLoadException(path, &e, false, AFX_IDP_FAILED_TO_OPEN_DOC);
            return false;
        }
    }
    SetModifiedFlag(false);
    m_diskStamp = StampOf(path);
    return true;
}

bool CSrcDoc::OnSaveDocument(const std::string& path)
{
    return SaveToFile(path);
}

bool CSrcDoc::SaveModified()
{
    if (!IsModified())
        return true;
    const std::string name = m_strPathName.empty() ? m_strTitle : m_strPathName;
    const int answer = qrv::Ui().MessageBox(FrameworkPrompt(IDS_SAVE_CHANGES_TO, name), "",
                                            qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION);
    bool goOn = false;
    if (answer == qrv::IDNO) {
        goOn = true;
    } else if (answer == qrv::IDYES) {
        std::string path = m_strPathName;
        if (path.empty() && m_pFrame)
            path = m_pFrame->AskSavePath(m_strTitle);
        goOn = !path.empty() && OnSaveDocument(path);
    }
    if (goOn)
        SetModifiedFlag(false);
    return goOn;
}

void CSrcDoc::ReportSaveLoadException(const std::string& path, const qrv::FileError* error, bool saving,
                                      int defaultPromptId)
{
    ReportSaveLoadException(path, static_cast<const std::exception*>(error), saving, defaultPromptId);
}

void CSrcDoc::ReportSaveLoadException(const std::string& path, const std::exception* error, bool saving,
                                      int defaultPromptId)
{
    if (dynamic_cast<const CUserException*>(error))
        return;  // reported where it was raised
    if (defaultPromptId == IDP_LINKED_DOCUMENT_FAILED) {
        // One message for a linked document whatever kept it from opening;
        // the system's reason, or that the file is damaged, on its own line.
        const auto* fe = dynamic_cast<const qrv::FileError*>(error);
        std::string reason = fe && fe->osError() != 0 ? std::string(std::strerror(fe->osError()))
                                                      : FillPrompt(IDS_LINKED_DOCUMENT_DAMAGED, {});
        std::string name = path.substr(0, kMaxPromptPath);
        qrv::Ui().MessageBox(FrameworkPrompt(IDP_LINKED_DOCUMENT_FAILED, qrv::displayPath(name)) + "\n" + reason + ".",
                             "", qrv::MB_OK | qrv::MB_ICONWARNING);
        return;
    }
    int prompt = defaultPromptId;
    std::string name = path;
    std::string reason;  // the system's words where the prompt names no cause
    if (dynamic_cast<const CDocumentFormatException*>(error)) {
        prompt = AFX_IDP_FAILED_INVALID_FORMAT;
    } else if (const auto* fe = dynamic_cast<const qrv::FileError*>(error)) {
        if (name.empty())
            name = fe->path();
        switch (fe->osError()) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            prompt = AFX_IDP_FAILED_INVALID_PATH;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            prompt = saving ? AFX_IDP_FAILED_ACCESS_WRITE : AFX_IDP_FAILED_ACCESS_READ;
            break;
        case ENOSPC:
        case EDQUOT:
            prompt = AFX_IDP_FAILED_DISK_FULL;
            break;
        default:
            if (fe->osError() != 0 && prompt == AFX_IDP_FAILED_TO_OPEN_DOC)
                reason = std::strerror(fe->osError());
            break;
        }
    } else if (error && std::string_view(error->what()).find("archive") != std::string_view::npos) {
        prompt = AFX_IDP_FAILED_INVALID_FORMAT;  // an archive image that ended early or was damaged
    }
    if (name.size() > kMaxPromptPath)
        name.resize(kMaxPromptPath);
    std::string text = FrameworkPrompt(prompt, qrv::displayPath(name));
    if (!reason.empty())
        text += "\n" + reason + ".";
    qrv::Ui().MessageBox(text, "", qrv::MB_OK | qrv::MB_ICONWARNING);
}

// --- Added operations --------------------------------------------------------

bool CSrcDoc::CreateSubDocument(int type)
{
    DeleteSubDocument();
    m_nDocType = type;
    m_pSubDoc = NewSubDocumentOfType(type, this);
    return m_pSubDoc != nullptr;
}

bool CSrcDoc::DeleteSubDocument()
{
    if (m_pSubDoc) {
        ++m_nBroadcasts;
        for (size_t i = 0, n = m_views.size(); i < n; ++i)
            if (ISrcDocView* v = m_views[i])
                v->OnSubDocumentClosing();
        if (--m_nBroadcasts == 0)
            std::erase(m_views, nullptr);
    }
    CSubDocument* doc = m_pSubDoc;
    m_pSubDoc = nullptr;
    m_nDocType = 0;
    delete doc;
    return true;
}

bool CSrcDoc::ReadWrite(qrv::File& file, bool storing)
{
    if (!m_pSubDoc)
        return true;
    if (storing)
        return m_pSubDoc->Write(file);
    return m_pSubDoc->Read(file, m_nDocType);
}

bool CSrcDoc::NewDocumentOfType(const std::string& path, int type)
{
    if (!CreateSubDocument(type))
        return false;  // the type number stays set, with no sub-document
    if (!FrameworkNewDocument()) {
        DeleteSubDocument();
        return false;
    }
    m_pSubDoc->InitNew(type, path, 0, 0, 0);
    SetPathName(path, true);
    UpdateAllViews(nullptr, 1);
    return true;
}

bool CSrcDoc::OpenDocumentOfType(const std::string& path, int type)
{
    if (!PromptSaveModified(true))
        return false;
    if (!CreateSubDocument(type)) {
        DeleteSubDocument();
        return false;
    }
    if (!OnOpenDocument(path)) {
        DeleteSubDocument();
        return false;
    }
    SetPathName(path, true);
    UpdateAllViews(nullptr, 2);
    SetModifiedFlag(false);
    return true;
}

bool CSrcDoc::SwitchToEmptyType(int type)
{
    if (m_nDocType == 0)
        return false;
    if (!PromptSaveModified(true))
        return false;
    if (!CreateSubDocument(type))
        return false;
    UpdateAllViews(nullptr, 3);
    OnNewDocument();
    SetTitle(GetTitle());
    SetModifiedFlag(false);
    return false;
}

bool CSrcDoc::PromptSaveModified(bool closeLiveWindow)
{
    bool answer = true;
    if (IsModified() && !m_strPathName.empty()) {
        const int r = qrv::Ui().MessageBox(FrameworkPrompt(IDS_SAVE_CHANGES_TO, m_strPathName), "",
                                           qrv::MB_YESNOCANCEL | qrv::MB_ICONQUESTION);
        if (r == qrv::IDCANCEL) {
            answer = false;
        } else if (r == qrv::IDYES) {
            if (closeLiveWindow && m_pFrame)
                m_pFrame->CloseRealTimeWindow();
            answer = OnSaveDocument(m_strPathName);
        } else {
            if (closeLiveWindow && m_pFrame)
                m_pFrame->CloseRealTimeWindow();
        }
    }
    if (answer)
        OnNewDocument();
    return answer;
}

// --- Saving with a backup -----------------------------------------------------

bool CSrcDoc::MoveToBackup(const std::string& path, const std::string& backup, KeptAttributes& kept)
{
    if (path.empty() || backup.empty()) {
        errno = EINVAL;
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;  // no file yet
    // The old file's permissions go to the new file even without a backup.
    kept.valid = true;
    kept.mode = st.st_mode & 07777;
    if (::unlink(backup.c_str()) != 0 && errno != ENOENT)
        return false;  // a stale backup that cannot be replaced
    // The backup is a second name of the old file, which keeps its own name
    // until the new file is renamed over it.
    return ::link(path.c_str(), backup.c_str()) == 0;
}

void CSrcDoc::FinishBackup(const std::string& path, const std::string& backup, const KeptAttributes& kept)
{
    if (kept.valid && ::chmod(path.c_str(), kept.mode) != 0)
        return;  // the backup stays beside the new file
    if (!backup.empty())
        ::unlink(backup.c_str());
}

CSrcDoc::DiskStamp CSrcDoc::StampOf(const std::string& path)
{
    DiskStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return stamp;
    stamp.known = true;
    stamp.file = qrv::resolveSaveTarget(path).string();
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = uint64_t(st.st_size);
    stamp.seconds = int64_t(st.st_mtim.tv_sec);
    stamp.nanoseconds = int64_t(st.st_mtim.tv_nsec);
    return stamp;
}

bool CSrcDoc::MaySaveOver(const std::string& path, const std::string& target)
{
    // Only a save over the file this document came from: another program may
    // have saved it meanwhile (two people editing one oven).
    if (!m_diskStamp.known || m_diskStamp.file != target)
        return true;
    const DiskStamp now = StampOf(target);
    if (!now.known || now == m_diskStamp)
        return true;
    const int answer = qrv::Ui().MessageBox(FrameworkPrompt(IDS_CHANGED_ON_DISK, path.substr(0, kMaxPromptPath)), "",
                                            qrv::MB_YESNO | qrv::MB_ICONWARNING);
    if (answer != qrv::IDYES)
        return false;
    m_diskStamp = now;  // the file as the user agreed to replace it
    return true;
}

bool CSrcDoc::SaveToFile(const std::string& path)
{
    // Through a symbolic link the file it points to is saved, and its backup
    // and temporary file stand beside that file.
    const std::string target = qrv::resolveSaveTarget(path).string();
    const std::string backup = target + ".backup";
    bool written = false;
    auto keepModified = [this] {
        if (m_pSubDoc)
            m_pSubDoc->SetModified(true);
        return false;
    };
    // Asked before the write, so nobody waits for a long write to be told.
    if (!MaySaveOver(path, target))
        return keepModified();
    try {
        qrv::AtomicFile out(target);
        try {
            qrv::WaitCursor wait;
            written = ReadWrite(out.file(), true);
        } catch (const std::exception& e) {
            ReportSaveLoadException(path, &e, true, AFX_IDP_FAILED_TO_SAVE_DOC);
            return keepModified();
        }
        if (!written) {
            // A block failed to write; its own message was shown. The old file is untouched.
            return keepModified();
        }
        // The check and the replacement under one lock: of two programs
        // saving this file at once, one replaces it and the other finds it
        // changed and asks (with nobody to ask, keeps the other's work).
        qrv::ReplaceLock lock(target);
        while (m_diskStamp.known && m_diskStamp.file == target) {
            const DiskStamp now = StampOf(target);
            if (!now.known || now == m_diskStamp)
                break;
            lock.release();  // nobody waits on our question
            if (!MaySaveOver(path, target))
                return keepModified();
            lock.acquire();
        }
        KeptAttributes kept;
        const bool backedUp = MoveToBackup(target, backup, kept);
        try {
            out.commit();
        } catch (const qrv::FileError& e) {
            lock.release();
            ReportSaveLoadException(path, &e, true, AFX_IDP_FAILED_TO_SAVE_DOC);
            return keepModified();  // the old file keeps its name; the backup stays as well
        }
        FinishBackup(target, backedUp ? backup : std::string(), kept);
        m_diskStamp = StampOf(target);
        lock.release();
        SetModifiedFlag(false);
        return true;
    } catch (const qrv::FileError& e) {
        if (e.path() == target) {
            // The file itself refuses to be written (no write permission).
            ReportSaveLoadException(path, &e, true, AFX_IDP_FAILED_TO_SAVE_DOC);
        } else {
            // No temporary file can be made in the folder: say which folder and why.
            const std::filesystem::path folder = std::filesystem::path(target).parent_path();
            qrv::Ui().MessageBox(FillPrompt(IDS_SAVE_FOLDER_REFUSED,
                                            {path.substr(0, kMaxPromptPath),
                                             (folder.empty() ? std::string(".") : folder.string()),
                                             std::strerror(e.osError())}),
                                 "", qrv::MB_OK | qrv::MB_ICONWARNING);
        }
        return false;
    }
}

// --- Save commands ---------------------------------------------------------------

bool CSrcDoc::CanSave() const { return m_pSubDoc != nullptr && m_nDocType != kDocNone; }

bool CSrcDoc::CanSaveAs() const { return CanSave() && m_nDocType != kDocOven; }

bool CSrcDoc::OnFileSave()
{
    if (!CanSave())
        return false;
    // A file marked read-only (no write permission for anyone) is not
    // saved over, whoever runs the program.
    struct stat st {};
    const bool readOnly = ::stat(m_strPathName.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    const bool writable = !m_strPathName.empty() && !m_pSubDoc->IsDamaged() && !readOnly;
    if (!writable)
        return CanSaveAs() && OnFileSaveAs();
    const bool saved = SaveToFile(m_strPathName);
    if (m_pFrame)
        m_pFrame->DocumentTitleChanged();
    return saved;
}

bool CSrcDoc::OnFileSaveAs()
{
    if (!CanSaveAs() || !m_pFrame)
        return false;
    const std::string path = m_pFrame->AskSaveAsPath(m_strPathName, m_nDocType);
    if (path.empty())
        return false;
    bool saved;
    if (m_pSubDoc->IsDamaged()) {
        // What was read of a damaged file goes to the new file; the damaged
        // one stays as it is.
        saved = path != m_strPathName && m_pSubDoc->SaveAs(path);
        if (!saved)
            ReportSaveLoadException(path, static_cast<const std::exception*>(nullptr), true,
                                    AFX_IDP_FAILED_TO_SAVE_DOC);
    } else {
        saved = SaveToFile(path);
    }
    if (!saved)
        return false;
    SetPathName(path, true);
    SetModifiedFlag(false);
    // The browsers list the new file and select it, which opens it afresh as
    // the document of its type (as opening a file by path does).
    UpdateAllViews(nullptr, 5);
    DoInitialUpdate();
    if (m_pFrame)
        m_pFrame->DocumentTitleChanged();
    return true;
}

bool CSrcDoc::IsPathPending() const
{
    if (m_strPathName.empty())
        return false;
    return !(m_pSubDoc && HasDocumentType() && m_pSubDoc->GetPath() == m_strPathName);
}

void CSrcDoc::DoInitialUpdate()
{
    ++m_nBroadcasts;
    for (size_t i = 0, n = m_views.size(); i < n; ++i)
        if (ISrcDocView* v = m_views[i])
            v->OnInitialUpdate();
    if (--m_nBroadcasts == 0)
        std::erase(m_views, nullptr);
}

// --- Typed access --------------------------------------------------------------

CSubDocument* CSrcDoc::GetSubDocumentAs(int type) const
{
    return m_pSubDoc ? m_pSubDoc->GetAs(type) : nullptr;
}

COvenDocument* CSrcDoc::GetOvenDocument() const
{
    return dynamic_cast<COvenDocument*>(GetSubDocumentAs(kDocOven));
}

COvenSetupDocument* CSrcDoc::GetOvenSetupDocument() const
{
    return dynamic_cast<COvenSetupDocument*>(GetSubDocumentAs(kDocOvenSetup));
}

CProbeDocument* CSrcDoc::GetProbeDocument() const
{
    return dynamic_cast<CProbeDocument*>(GetSubDocumentAs(kDocProbe));
}

CProductDocument* CSrcDoc::GetProductDocument() const
{
    if (!m_pSubDoc)
        return nullptr;
    // A profile of a dew-point logger (logger kind 1) has no paint type.
    if (auto* profile = dynamic_cast<CProfileDocument*>(m_pSubDoc->GetAs(kDocProfile))) {
        CSubDocument::PreserveModified keep(*profile);
        if (profile->GetInfo(6) == 1)
            return nullptr;
    }
    return dynamic_cast<CProductDocument*>(GetSubDocumentAs(kDocProduct));
}

CTemplateDocument* CSrcDoc::GetTemplateDocument() const
{
    return dynamic_cast<CTemplateDocument*>(GetSubDocumentAs(kDocTemplate));
}

CProfileDocument* CSrcDoc::GetProfileDocument() const
{
    return dynamic_cast<CProfileDocument*>(GetSubDocumentAs(kDocProfile));
}

CToleranceBandDocument* CSrcDoc::GetToleranceBandDocument() const
{
    return dynamic_cast<CToleranceBandDocument*>(GetSubDocumentAs(kDocToleranceBand));
}

CTarvelCurveDocument* CSrcDoc::GetTarvelCurveDocument() const
{
    return dynamic_cast<CTarvelCurveDocument*>(GetSubDocumentAs(kDocTarvelCurve));
}

CProfileDocument* CSrcDoc::GetProfileBasedDocument() const
{
    return m_pSubDoc ? dynamic_cast<CProfileDocument*>(m_pSubDoc->GetAsEx(kDocProfile, true)) : nullptr;
}

// --- Views ---------------------------------------------------------------------

void CSrcDoc::AddView(ISrcDocView* view)
{
    if (view && !HasView(view))
        m_views.push_back(view);
}

void CSrcDoc::RemoveView(ISrcDocView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end() || !view)
        return;
    // A broadcast under way walks the list by index: the slot is emptied and
    // dropped when the last broadcast ends.
    if (m_nBroadcasts > 0)
        *it = nullptr;
    else
        m_views.erase(it);
}

bool CSrcDoc::HasView(const ISrcDocView* view) const
{
    return view && std::find(m_views.begin(), m_views.end(), view) != m_views.end();
}

void CSrcDoc::broadcast(ISrcDocView* skip, const UpdateHint& hint)
{
    ++m_nBroadcasts;
    // Views added by a handler are past `n`: they hear the next hint.
    for (size_t i = 0, n = m_views.size(); i < n; ++i) {
        ISrcDocView* v = m_views[i];
        if (!v || v == skip)
            continue;
        const bool wasModified = IsModified();
        if (v->OnUpdate(skip, hint) == HintEffect::ReadOnly && !wasModified &&
            IsModified())
            SetModifiedFlag(false);
    }
    if (--m_nBroadcasts == 0)
        std::erase(m_views, nullptr);
}

void CSrcDoc::UpdateAllViews(ISrcDocView* sender, const UpdateHint& hint)
{
    broadcast(sender, hint);
}

void CSrcDoc::UpdateViewsFrom(ISrcDocView* sender, const void* window, const UpdateHint& hint)
{
    const bool everyone = sender && (sender->IsPrintPreview() || (window && sender->Window() == window));
    broadcast(everyone ? nullptr : sender, hint);
}

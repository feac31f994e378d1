// The one framework document of the application: it owns one sub-document of
// any of the eight types at a time, creates it by type number, opens and
// saves it, saves over an existing file with a backup, asks whether to save
// changes and reports load and save failures. Views reach the sub-document
// through the typed getters and hear of changes through update hints
// (1 new document, 2 document opened, 3 document type switched).
//
// A save writes the whole document to a temporary file beside the target and
// syncs it; only then is the old file kept under its name + ".backup" and the
// new one renamed over it, so a failed save never damages the old file.
#pragma once

#include "data/doctypes.h"
#include "data/srcdocui.h"
#include "data/subdocument.h"
#include "platform/cmd/cmdtarget.h"

#include <exception>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qrv {
class File;
}
class CDataloggerCom;
struct CurveSaveOptions;

// What the profile commands of the document ask of the user interface: the
// dialogs of other subsystems, the save-as dialog of bands and curves, the
// main frame's mode switch and the program's title. The application installs
// one (CSrcDoc::SetProfileCommandUi); without one the dialogs are cancelled.
class IProfileCommandUi {
public:
    virtual ~IProfileCommandUi() = default;
    // Whether ChooseProfileTemplate has a dialog to show (the command is
    // disabled without one).
    virtual bool CanChooseProfileTemplate() const { return false; }
    virtual bool ChooseProfileTemplate(CProfileDocument& profile) { return false; }
    virtual bool ShowCollectionDetails(CProfileDocument& profile) { return false; }
    virtual bool SelectPaintTypeLink(CProfileDocument& profile) { return false; }
    virtual bool SelectProbeLayoutLink(CProfileDocument& profile) { return false; }
    // The "Profile Export" dialog with the written path.
    virtual void ShowExportDone(const std::string& path) {}
    // The save-as dialog of a band (mode 1) or a curve (mode 0); false when cancelled.
    virtual bool RunSaveAsCurveDialog(int mode, CProfileDocument& profile, CurveSaveOptions& options) { return false; }
    virtual void SwitchModeByName(const std::string& path) {}
    virtual std::string ProgramTitle() { return {}; }
    virtual std::string ProgramVersion() { return {}; }
};

// Command ids of the profile commands.
enum : int {
    ID_PROFILE_EXPORT = 32956,
    ID_PROFILE_TEMPLATES = 32957,
    ID_PROFILE_COLLECTION_DETAILS = 32958,
    ID_PROFILE_WEB_PREVIEW = 33020,
    ID_PROFILE_PAINT_TYPE = 33021,
    ID_PROFILE_SAVE_AS_TOLERANCE_BAND = 33075,
    ID_PROFILE_SAVE_AS_TARVEL_CURE = 33076,
    ID_PROFILE_PROBE_LAYOUT = 33079,
    ID_PROFILE_SAVE_AS_REFERENCE_FILE = 33084,
};

// The document's save commands.
enum : int {
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
};

// Framework prompt and string ids (texts in the language library, English
// built in as a fallback).
enum : int {
    AFX_IDS_UNTITLED = 0xE001,
    AFX_IDP_INVALID_FILENAME = 0xF100,
    AFX_IDP_FAILED_INVALID_FORMAT = 0xF120,
    AFX_IDP_FAILED_INVALID_PATH = 0xF121,
    AFX_IDP_FAILED_DISK_FULL = 0xF122,
    AFX_IDP_FAILED_ACCESS_READ = 0xF123,
    AFX_IDP_FAILED_ACCESS_WRITE = 0xF124,
};
enum : int {
    IDS_SAVE_CHANGES_TO = 1274,
    IDS_OPENED_DAMAGED_PROFILE = 7904,
    IDS_FILE_WRITE_FAILED = 55000,
    IDS_SAVE_FOLDER_REFUSED = 55001,
    IDS_CHANGED_ON_DISK = 60000,
    IDS_SETTINGS_NOT_SAVED = 60001,
};

// A failure that was reported where it was raised: not reported again.
class CUserException : public std::runtime_error {
public:
    CUserException() : std::runtime_error("reported") {}
};

// A file that is not a document of the expected kind, or is damaged.
class CDocumentFormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CSrcDoc : public IDocumentOwner, public qrv::cmd::CmdTarget {
public:
    CSrcDoc();
    ~CSrcDoc() override;
    CSrcDoc(const CSrcDoc&) = delete;
    CSrcDoc& operator=(const CSrcDoc&) = delete;

    // --- The framework document's part -------------------------------------
    const std::string& GetPathName() const { return m_strPathName; }
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    virtual void SetPathName(const std::string& path, bool addToRecentFiles = true);
    virtual bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool modified = true);
    virtual void DeleteContents() {}  // the sub-document survives it
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const std::string& path);
    virtual bool OnSaveDocument(const std::string& path);
    virtual bool SaveModified();
    // Reports a load or save failure in a message box naming the full path.
    // `error` null: a failure with no further cause (the default prompt).
    void ReportSaveLoadException(const std::string& path, const std::exception* error, bool saving,
                                 int defaultPromptId);
    void ReportSaveLoadException(const std::string& path, const qrv::FileError* error, bool saving,
                                 int defaultPromptId) override;
    void SubDocumentModified(CSubDocument* document, bool modified) override;

    // --- Added operations, in slot order ----------------------------------
    // Storing: the sub-document's Write; loading: its Read with this
    // container's type number. Nothing without a sub-document. False when
    // a block failed to write.
    virtual bool ReadWrite(qrv::File& file, bool storing);
    // A new document of a type at its final path. False when the
    // sub-document could not be created.
    virtual bool NewDocumentOfType(const std::string& path, int type);
    virtual bool OpenDocumentOfType(const std::string& path, int type);
    virtual bool PromptSaveModified(bool closeLiveWindow);
    virtual bool SwitchToEmptyType(int type);

    bool CreateSubDocument(int type);
    bool DeleteSubDocument();
    bool SaveToFile(const std::string& path);
    void DoInitialUpdate();

    // --- Typed access ------------------------------------------------------
    bool HasDocumentType() const { return m_nDocType != 0; }
    // True when the path was set (opening a file by path) but no document of
    // that path has been read yet: the mode's left view then opens it.
    bool IsPathPending() const;
    int GetDocumentType() const { return m_nDocType; }
    CSubDocument* GetSubDocument() const { return m_pSubDoc; }
    CSubDocument* GetSubDocumentAs(int type) const;
    COvenDocument* GetOvenDocument() const;
    COvenSetupDocument* GetOvenSetupDocument() const;
    CProbeDocument* GetProbeDocument() const;
    CProductDocument* GetProductDocument() const;
    CTemplateDocument* GetTemplateDocument() const;
    CProfileDocument* GetProfileDocument() const;
    CToleranceBandDocument* GetToleranceBandDocument() const;
    CTarvelCurveDocument* GetTarvelCurveDocument() const;
    CProfileDocument* GetProfileBasedDocument() const;

    // --- Views and frame ---------------------------------------------------
    // A view added while a hint is on its way hears the next hint on; a view
    // removed then is told nothing more.
    void AddView(ISrcDocView* view);
    void RemoveView(ISrcDocView* view);
    bool HasView(const ISrcDocView* view) const;
    // Every view but the sender (every view when the sender is null).
    void UpdateAllViews(ISrcDocView* sender, const UpdateHint& hint);
    // Every view but the sender; every view when the sender is a print
    // preview or lives in `window` (the report view, or the other pane).
    void UpdateViewsFrom(ISrcDocView* sender, const void* window, const UpdateHint& hint);
    void SetFrame(ISrcDocFrame* frame) { m_pFrame = frame; }

    // --- Live profile from a connected logger (srcdoc_live.cpp) -------------
    // Replaces the document by a new profile named after the logger and the
    // time, saved at once, that grows as live readings arrive.
    bool StartLiveProfile(CDataloggerCom& link);
    // Appends a set of live readings to a growing profile; TRUE.
    bool AppendLiveReadings(double dateTime, const uint32_t* readings, int count);

    // --- Profile commands (srcdoc_profile.cpp) -----------------------------
    static void SetProfileCommandUi(IProfileCommandUi* ui);
    static IProfileCommandUi* GetProfileCommandUi();
    // Enabled only while the sub-document answers as a profile.
    bool OnUpdateProfileCommand() const;
    // Runs a profile command by id; false for an id that is not one or a disabled command.
    bool OnProfileCommand(int id);
    static bool IsProfileCommand(int id);
    // The document's place in command routing: it answers its profile
    // commands (enabled while it holds a profile) and hands on the rest.
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Save: the document under its own path; a document without a path, or
    // one that may not be written over its file (write-protected, or a
    // damaged profile), asks for a new name as Save As does. True when saved.
    bool OnFileSave();
    // Save As: a new path from the frame's file dialog; the document then
    // lives under that path and the views select it. True when saved.
    bool OnFileSaveAs();
    bool CanSave() const;
    // An oven's file has a fixed name: it is never saved under another.
    bool CanSaveAs() const;
    void OnTemplates();
    void OnCollectionDetails();
    void OnPaintType();
    void OnProbeLayout();
    void OnExport();
    void OnSaveAsToleranceBand();
    void OnSaveAsTarvelCure();
    void OnSaveAsReferenceFile();
    // Saves a range of the profile as "name.zoomN" beside it; 0. The path
    // written is given out (empty when nothing was saved).
    int SaveZoomAsProfile(float x1, float y1, float x2, float y2, std::string* written = nullptr);
    // Runs a script text on the profile through the template script host, as
    // the script editor's run does (errors reported); 0 without a profile or
    // without a host, -1 when the macro setting or the user did not let it
    // run, else 1 when the run recorded no script error.
    int RunScript(const std::string& text, int argument);
    // The path a band (mode 1) or curve (mode 0) with these options is saved
    // under; empty when every candidate name is taken.
    std::string CurveSavePath(int mode, int basedOn) const;
    // The last path written by a save-as command (for the caller's message).
    const std::string& GetLastSavedPath() const { return m_strLastSaved; }

    // Mail system code used by the mail commands.
    int m_nMailSystem = 0;

    // Set once a container has been destroyed (the mail commands consult it).
    static bool WasDestroyed();

private:
    bool FrameworkNewDocument();
    bool ReportIfWrongType(const std::string& path);

    // Attributes of the file replaced by a save, given to the new file.
    struct KeptAttributes {
        bool valid = false;
        mode_t mode = 0;
    };
    // Keeps the old file's attributes and gives it the backup name as a
    // second name; false when no backup was made.
    static bool MoveToBackup(const std::string& path, const std::string& backup, KeptAttributes& kept);
    // Gives the new file the kept attributes, then deletes the backup (none when empty).
    static void FinishBackup(const std::string& path, const std::string& backup, const KeptAttributes& kept);

    void saveAsCurve(int mode);
    // Tells every view but `skip` (none when null) of a hint, keeping the
    // modified mark through handlers that only read.
    void broadcast(ISrcDocView* skip, const UpdateHint& hint);

    // What the file looked like when this document last read or wrote it, so
    // that a save over a file another program changed since asks first.
    struct DiskStamp {
        bool known = false;
        std::string file;  // the file stamped, links resolved
        uint64_t device = 0, inode = 0, size = 0;
        int64_t seconds = 0, nanoseconds = 0;
        bool operator==(const DiskStamp&) const = default;
    };
    static DiskStamp StampOf(const std::string& path);
    // False when the file at `target` changed since it was read or saved and
    // the user does not want it replaced (the answer with nobody to ask).
    bool MaySaveOver(const std::string& path, const std::string& target);

    int m_nDocType = 0;
    DiskStamp m_diskStamp;
    std::string m_strLastSaved;
    CSubDocument* m_pSubDoc = nullptr;
    std::string m_strPathName;
    std::string m_strTitle;
    bool m_bModified = false;
    std::vector<ISrcDocView*> m_views;  // null: removed during a broadcast
    int m_nBroadcasts = 0;               // broadcasts under way (they nest)
    ISrcDocFrame* m_pFrame = nullptr;
};

// The text of a framework prompt or string id: the language library's, else
// the built-in English one; %1 is replaced by `argument`.
std::string FrameworkPrompt(int id, const std::string& argument = {});
// A prompt by id with its placeholders %1, %2 ... filled in.
std::string FillPrompt(int id, std::initializer_list<std::string> arguments);

// The application object of the desktop program: start-up and shut-down in
// their fixed orders, the command line, idle work, document opening, and
// what the whole program shares (product identity, language library, user
// level, default units, basic template name, script security, help-context
// stack, temporary files, the two recent lists).
#pragma once

#include "app/recentfilelist.h"
#include "identity/productidentity.h"
#include "lang/languagelibrary.h"
#include "lang/languagesettings.h"
#include "platform/cmd/cmdrouter.h"
#include "ui/common/help.h"
#include "ui/common/visualstyles.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CSrcDoc;
class QTranslator;
class CAppUiServices;
class CAppMacroQuestion;
class CViewGraphContainer;

// Commands the application handles.
enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_FILE_OPEN_OVEN = 32782,
    ID_FILE_OPEN_OVEN_SETUP = 32783,
    ID_FILE_OPEN_PAINT_TYPE = 32784,
    ID_FILE_OPEN_TEMPLATE = 32785,
    ID_FILE_OPEN_PROFILE = 33017,
    ID_FILE_OPEN_PROBE_LAYOUT = 33018,
    ID_FILE_OPEN_TOLERANCE_BAND = 33073,
    ID_FILE_OPEN_TARVEL_CURE = 33074,
    ID_HELP_CONTENTS = 32977,
    ID_HELP_INDEX = 57666,
    ID_HELP_FINDER = 57667,
    ID_HELP_USING = 57668,
    ID_CONTEXT_HELP = 33060,
    ID_HELP_WEB = 33066,
    ID_HELP_UPDATE = 33067,
    ID_HELP_TIPS = 107,
    ID_TOOLS_OPTIONS = 32792,
};

// The parsed command line.
struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing };
    Shell m_nShellCommand = FileNew;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_bShowSplash = true;
    std::string m_strFileName;
    std::string m_strPrinterName;

    // "RegServer", "UnregServer", "Automation", "Embedding", "p", "pt",
    // "dde" after '-' or '/' (case-insensitive), anything else a file name.
    // A file name keeps the bytes it was given (see ArgumentsOf).
    void Parse(const QStringList& arguments);
    // The program's arguments as given: a byte that is no UTF-8 (a file name
    // in Latin-1) survives the way through the toolkit's strings.
    static QStringList ArgumentsOf(int argc, char** argv);
};

class CQRVApp : public QObject, public qrv::cmd::CmdTarget {
    Q_OBJECT
public:
    // programFolder: where txr.so and the language libraries are; empty: the
    // folder of the running program.
    explicit CQRVApp(std::string programFolder = {});
    ~CQRVApp() override;

    static CQRVApp* Instance();

    // Start-up; false ends the program (the status of the process is then
    // ExitCode()).
    bool InitInstance(const QStringList& arguments);
    // Shut-down; the process status.
    int ExitInstance();
    int ExitCode() const { return m_nExitCode; }
    // One idle pass (called by the idle timer about every 100 ms).
    bool OnIdle();

    // The only road that opens a document file: the main frame switches to
    // the mode of the extension (stop when that is refused), then the file is
    // opened through the document. False when nothing was opened.
    bool OpenDocumentFile(const std::string& path);

    // --- Shared state -------------------------------------------------------
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CSrcDoc* GetDocument() const { return m_pDocument.get(); }
    int GetUserLevel() const { return m_nUserLevel; }
    // Registers every view of the modes with the view factory.
    void RegisterProgramViews();
    void SetUserLevel(int level) { m_nUserLevel = level; }
    int GetHotKeyLook() const;
    int m_nDefaultTemperatureUnit = 0;
    int m_nDefaultDistanceUnit = 0;
    int m_nScriptSecurity = 0;
    std::string m_strBasicTemplateName;
    std::vector<std::string> m_TempFiles;

    // --- Identity and features ----------------------------------------------
    bool LoadIdentityLibrary();
    bool GetModeFlag(int feature) const;
    // A build's feature table in place of the identity library's (numbers
    // outside 0 to 30 stay absent); null restores the library's.
    void OverrideModeFlags(std::function<bool(int)> flags) { m_FeatureOverride = std::move(flags); }
    // The product name; with the level, followed by " (" level name ")".
    std::string GetProductTitle(bool withLevel) const;
    static std::string GetVersionText(int kind);
    std::string GetCopyrightText(int kind) const;
    // Picture 189 (the menus' backdrop) or 241 of the identity library, as
    // bitmap-file bytes; empty when missing.
    std::vector<unsigned char> GetIdentityBitmap(int id) const;
    std::string GetProductString(int page) const;
    const std::string& GetProductName() const { return m_strProductName; }
    const std::string& GetAppTitle() const { return m_strTitle; }
    void RefreshTitle();

    // --- Language -----------------------------------------------------------
    bool LoadLanguageLibrary();
    // Switches the language; nothing when it is already the current one.
    void SetLanguage(uint16_t languageId);
    uint16_t GetLanguageId() const;
    qrv::CLanguageManager* GetLanguageManager() const { return m_pLanguage.get(); }
    std::string LoadString(int id) const;

    // --- Help context stack (ten entries; the bottom entry stays) -----------
    void PushHelpContext(uint32_t context);
    void PopHelpContext();
    uint32_t GetCurrentHelpContext() const { return m_HelpContexts[size_t(m_nHelpContexts - 1)]; }
    int GetHelpContextDepth() const { return m_nHelpContexts; }
    static constexpr int kHelpContextCapacity = 10;

    // --- Help (the HTML help set of the language, else the PDF manual) -----
    bool ShowHtmlHelp(uint32_t context);
    void ShowHelpTopic(uint32_t context);
    void OnHelpContents();
    void OnContextHelp();
    // The help of the program; its opener can be replaced (tests).
    qrv::CHelp& Help() { return *m_pHelp; }
    // Where the help files are looked for: "help" in the program folder,
    // then the installed data folder.
    std::vector<std::string> HelpFolders() const;

    // --- Recent lists -------------------------------------------------------
    void LoadStdProfileSettings(int entries);
    CQRVRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    CRecentDownloadList* GetRecentDownloadList() const { return m_pRecentDownloadList.get(); }
    void AddToRecentFileList(const std::string& path);
    void AddRecentDownload(const std::string& path, double date);
    void RenameRecentFile(const std::string& oldPath, const std::string& newPath);
    // Opens entry i of a recent list; a failure removes the entry.
    bool OpenRecentFile(int index);
    bool OpenRecentDownload(int index);

    // --- Paths ----------------------------------------------------------------
    bool GetProgramFolder(std::string& folder) const;
    CVisualStyles& VisualStyles() { return m_VisualStyles; }
    qrv::cmd::CmdRouter& Router() { return m_Router; }
    bool IsAutomationStart() const { return !m_bActivateFrame; }
    bool CanActivateFrame() const { return m_bActivateFrame; }
    // A second start of the program hands the window of an automation start
    // to the user.
    void TakeUserControl() { m_bActivateFrame = true; }

    // --- Commands -------------------------------------------------------------
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Opens a document of the kind of an open command through the file dialog.
    void OnFileOpenKind(int command);
    // The filter index the open command of a default extension preselects.
    static int FilterIndexOf(const std::string& filter, const std::string& extension);
    void OnFileNew();
    // Tools > Options; the graph view's Options command (true on OK).
    void OnProgramOptions();
    bool ShowGraphOptions(int graphType, CViewGraphContainer& view);
    // Help > About, Check for Updates, Hints & Tips; the tip of the day at
    // start-up (made and dropped unseen: it moves on by one tip).
    void OnAppAbout();
    void OnCheckForUpdates();
    void OnHintsAndTips();
    void OfferTipOfTheDay();

    // Idle timer interval, milliseconds.
    static constexpr int kIdleInterval = 100;

signals:
    void languageChanged();

private:
    bool ProcessShellCommand(CCommandLineInfo& info);
    void ReadSettings();
    void WriteSettings();
    void InstallQtTranslations();
    void ReportStartFailure(const std::string& text);

    std::string m_strProgramFolder;
    std::function<bool(int)> m_FeatureOverride;
    qrv::CProductIdentity m_Identity;
    std::string m_strProductName, m_strLocalRegistryName, m_strGlobalRegistryLocation;
    std::string m_strTitle;
    std::unique_ptr<qrv::CRegistryLanguageSettings> m_pLanguageSettings;
    std::unique_ptr<qrv::CLanguageManager> m_pLanguage;
    std::vector<QTranslator*> m_Translators;
    CVisualStyles m_VisualStyles;
    int m_nUserLevel = 0;
    bool m_bActivateFrame = false;
    int m_nExitCode = 0;
    std::array<uint32_t, kHelpContextCapacity> m_HelpContexts{};
    int m_nHelpContexts = 1;
    std::unique_ptr<CQRVRecentFileList> m_pRecentFileList;
    std::unique_ptr<CRecentDownloadList> m_pRecentDownloadList;
    std::unique_ptr<CSrcDoc> m_pDocument;
    CMainFrame* m_pMainFrame = nullptr;
    std::unique_ptr<qrv::CHelp> m_pHelp;
    std::unique_ptr<CAppUiServices> m_pUiServices;
    std::unique_ptr<CAppMacroQuestion> m_pMacroQuestion;
    qrv::cmd::CmdRouter m_Router;
    QTimer m_IdleTimer;
    CCommandLineInfo m_CmdInfo;
};

// The application object, or null before it exists.
CQRVApp* GetApp();

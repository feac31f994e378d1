// The main window: the menu bar (loaded from the language library and edited
// by user level and feature flags), the four tool bars and the language bar,
// the status bar, and in the client area the view layout of the current mode.
// It owns the mode state, routes commands (active view, document, frame,
// application, report view) and keeps its placement and bar layout in the
// settings.
#pragma once

#include "app/menumodel.h"
#include "app/overviewframe.h"
#include "views/scripteditor/scriptframe.h"
#include "data/srcdocui.h"
#include "platform/cmd/cmdrouter.h"
#include "ui/controls/panestatusbar.h"
#include "ui/controls/view.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CSrcDoc;
class CQRVApp;
class CMenuHintManager;
class CLanguageToolBar;
class CCommandImages;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QLabel;
class QDockWidget;
class QPainter;
class QTimer;
class COutlook2Ctrl;
class CPaneStatusBarEx;
class CViewExSplitWnd;
class CViewExSplitReverseWnd;
class CFileDialogEx;



// Frame command ids.
enum : int {
    ID_VIEW_MODEBAR = 32771,
    ID_VIEW_LARGE_ICONS = 32772,
    ID_VIEW_SMALL_ICONS = 32773,
    ID_MODE_OVENS = 32828,
    ID_MODE_OVEN_SETUP = 32829,
    ID_MODE_PROBE_LAYOUT = 32830,
    ID_MODE_PAINT_TYPES = 32831,
    ID_MODE_TEMPLATES = 32832,
    ID_MODE_PROFILES = 32833,
    ID_MODE_TOLERANCE_BANDS = 33069,
    ID_MODE_TARVEL_CURES = 33070,
    ID_MODE_NEW_PROFILE = 32834,
    ID_MODE_TRENDS = 32835,
    ID_MODE_COMPANY = 32837,
    ID_MODE_CONTACT = 32838,
    ID_MODE_HISTORY = 32839,
    ID_VIEW_TOOLBAR_STANDARD = 32850,
    ID_VIEW_TOOLBAR_MODE = 32851,
    ID_VIEW_TOOLBAR_SETUP = 32852,
    ID_VIEW_TOOLBAR_RUN = 32853,
    ID_VIEW_STATUS_BAR = 59393,
    ID_VIEW_OVERVIEW = 32891,
    ID_VIEW_SCRIPT_EDITOR = 32896,
    ID_VIEW_PROBE_LAYOUT = 32959,
    ID_VIEW_OUTPUT = 32970,
    ID_PRINT_FORMAT_SETUP = 32992,
    ID_REFRESH = 33022,
    ID_CONFIGURE_TEST = 33011,
    ID_DOWNLOAD_ALL = 33015,
    ID_USER_SETTINGS = 33014,
    ID_REAL_TIME = 33050,
    ID_IMPORT_RILOSOFT = 33049,
    ID_DOWNLOAD_EXPRESS = 33057,
    ID_CUSTOMIZE_STATUS_BAR = 32887,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW_CMD = 36867,
    ID_MODE_PANE = 1109,
    ID_LOGGER_PANE = 1110,
    ID_DATE_PANE = 102,
    ID_TIME_PANE = 103,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
    ID_INDICATOR_KANA = 59142,
    ID_LANGUAGE_BAR = 1314,
};

class CMainFrame : public QMainWindow, public qrv::cmd::CmdTarget, public ISrcDocFrame, public ISplitBarOwner {
    Q_OBJECT
public:
    // The frame joins the router as the main frame of the document's chain.
    CMainFrame(CQRVApp* app, CSrcDoc* document, qrv::cmd::CmdRouter* router);
    ~CMainFrame() override;

    // Window creation in the order of the program: menus, bars, status bar,
    // saved layout. False when the program must not start (a damaged saved
    // bar layout, after its message).
    bool Create(bool ignoreSavedLayout);

    // --- Reached by other parts ---------------------------------------------
    int GetMode() const { return m_nMode; }
    CSrcDoc* GetCurrentDocument() const { return m_pDocument; }
    CView* GetReportView() const { return m_pReportView; }
    CView* GetActiveView() const { return m_pActiveView; }
    int NotifyViews(int hint, void* object);
    void UpdateAllViews(int hint, void* object);
    void RebuildMenus();
    // The command pictures and the menu options read again.
    void ReloadCommandImages();
    void SaveCurrentDocument();

    // --- Modes ----------------------------------------------------------------
    // 1 when switched; 0 for the current mode or when the document refused.
    // `restoreDocument`: the document last shown in that mode is shown
    // again (false when a file is about to be opened there).
    int SwitchMode(int mode, bool restoreDocument = true);
    // Switches to the mode of the file's extension; false for an unknown
    // extension or a refused switch.
    bool SwitchModeByName(const std::string& path);
    bool IsModeCommandAvailable(int command, bool defaultValue) const;
    static int GetModeCommand(int mode);
    static int ModeOfCommand(int command);
    static bool GetModeSectionName(int mode, std::string& name);
    int GetPaneSize(int mode, int value, int defaultValue) const;
    void SetPaneSize(int mode, int value, int size) const;
    // The view classes of a mode (left, right top, right bottom; a one-view
    // mode has only the left) and of its overview window (empty: none).
    static std::vector<std::string> ModeViewClasses(int mode);
    static std::string ModeOverviewClass(int mode);
    // Fills the mode bar by user level and features.
    void BuildModeBar();
    COutlook2Ctrl* GetModeBar() const { return m_wndModeBar; }
    QDockWidget* ModeBarDock() const { return m_pModeBarDock; }
    CViewExSplitWnd* GetOuterSplitter() const;
    CViewExSplitWnd* GetInnerSplitter() const;
    // The views of the current layout, in pane order.
    std::vector<CView*> LayoutViews() const;
    // The other pane of the right-hand column; null without an inner splitter.
    QWidget* GetOtherPane(QWidget* window) const;
    // The split bars show which pane has the focus.
    void RedrawSplitBars() override;
    int NotifyOtherPane(int hint, void* object);

    // --- Status bar -------------------------------------------------------------
    CPaneStatusBarEx* GetStatusBar() const { return m_wndStatusBar; }
    // Builds the panes from the settings; false when that failed.
    bool SetStatusBarPanes();
    void SetStatusStateImage(int cell);
    // The logger-activity picture shows `state` at once, with the status
    // bar's update (the handler of ShowLoggerActivity on this thread).
    void ShowLoggerActivity(int state);
    int GetStatusState() const { return m_nStatusState; }
    const std::array<int, 9>& PaneEnabled() const { return m_bPaneEnabled; }
    // Runs the customisation dialog and, on OK, keeps the choice.
    void OnCustomizeStatusBar();
    // The menu of the modes at a pane.
    void ShowModeMenu(int paneIndex, bool rightButton);
    // The menu of the modes as built for the mode pane: (command, text),
    // command 0 a separator.
    std::vector<std::pair<int, std::string>> ModeMenuItems() const;
    // While a menu is open the message pane spans up to the mode picture.
    void OnMenuActive(bool active);
    void ExpandMessagePane();
    void RestoreStatusPanes();
    // Clock panes (the idle update).
    void UpdateClockPanes();
    // The idle update of the status bar: clock and lock-key panes; panes
    // whose state changed are drawn at once. Runs on the status bar's clock.
    void UpdateStatusBarUI();
    // The lock-key state of a lock pane id (true: on) as the keyboards' LEDs
    // show it; unknown keys are off. Read by the status bar's update.
    std::function<bool(int)> m_LockKeyState;
    // The state last read for a lock pane id.
    bool IsLockKeyOn(int paneId) const;

    // The "&Profile" menu of the profiles mode and its place in the menu bar;
    // null and -1 while it is not there.
    QMenu* ProfileMenu() const;
    int ProfileMenuPosition() const { return m_nProfileMenuPos; }

    // --- Tool windows -----------------------------------------------------------
    COverviewFrame* GetOverviewFrame() const { return m_pOverviewFrame; }
    CProbeLayoutFrame* GetProbeLayoutFrame() const { return m_pProbeLayoutFrame; }
    void OnChildClosed(QWidget* window);
    CView* GetProbeLayoutView();
    // The script editor and output windows (null until first shown), and
    // the output operations: they write to the output windows, creating the
    // output window hidden when it does not exist.
    qrv::scripteditor::CScriptFrame* GetScriptFrame() const { return m_pScriptFrame; }
    qrv::scripteditor::COutputFrame* GetOutputFrame() const { return m_pOutputFrame; }
    void AppendOutputText(const std::string& text);
    void AppendOutputChar(char c);
    void ClearOutput();
    qrv::cmd::CmdRouter* Router() const { return m_pRouter; }
    // The caption of a mode's mode-bar item (its string up to "\n").
    std::string ModeCaption(int mode) const;

    // --- Title, tips, commands -------------------------------------------------
    // The window title by the frame's rule.
    std::string BuildTitle() const;
    void UpdateFrameTitle();
    // Tool tip of a bar button: the command string after "\n", the printer for
    // Print, the mode for the mode pane, the shortcut; at most 80 characters.
    std::string GetToolTipText(int id) const;
    // The command string's prompt (up to "\n").
    std::string GetCommandPrompt(int id) const;
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;
    // Runs a command (execute) or asks its state along the routing chain.
    bool RouteCommand(int id, qrv::cmd::CmdMsg& msg);
    void ExecuteCommand(int id);
    qrv::cmd::CmdUI QueryCommand(int id);
    // Applies the update handlers to every action of the frame (idle tick).
    void UpdateCommandUI();
    void UpdateMenuUI(QMenu* menu);
    QAction* Action(int id) const;
    const std::map<int, QAction*>& Actions() const { return m_Actions; }
    // The menu bar as the language library gave it, after the frame's edits.
    const CMenuModel& MenuModel() const { return m_MenuModel; }
    QToolBar* ToolBar(int row) const { return m_wndToolBars[size_t(row)]; }
    CLanguageToolBar* LanguageBar() const { return m_wndLanguageBar; }
    void OnIdle();
    // The real-time datalogging window (Real Time...), at most one.
    bool IsRealTimeWindowOpen() const { return !m_pRealTimeWindow.isNull(); }
    // Ends the real-time window; with `save` the current document is saved
    // afterwards.
    void CloseRealTimeWindow(bool save);
    void CloseRealTimeWindow() override { CloseRealTimeWindow(false); }
    QWidget* RealTimeWindow() const { return m_pRealTimeWindow; }
    // The shortcut text of a command; empty when none.
    std::string ShortcutText(int id) const;
    bool m_bToolTipShortcuts = true;
    CMenuHintManager* MenuTips() const { return m_MenuTips.get(); }

    // ISrcDocFrame
    void AddToRecentFileList(const std::string& path) override;
    std::string AskSavePath(const std::string& title) override;
    std::string AskSaveAsPath(const std::string& currentPath, int documentType) override;
    void DocumentTitleChanged() override;
    // Runs the frame's file dialogs; replaceable (tests fill in the dialog's
    // result and answer IDOK_DIALOG or IDCANCEL_DIALOG).
    std::function<int(CFileDialogEx&)> m_RunFileDialog;

    // The document last shown in a mode: entering the mode again shows it.
    std::string ModeDocument(int mode) const;
    // The geometry of a first start: the default size, made smaller where the
    // screen's available area is smaller, centred in that area.
    static QRect FirstStartGeometry(const QRect& available);
    // The width of the browser's content (its tree's names), within a third
    // of the window; -1 without a browser tree.
    int LeftPaneContentWidth() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void AdjustMainMenu();
    void BuildMenuBar();
    void CreateToolBars();
    void FillToolBar(QToolBar* bar, int resource);
    bool RestoreBarState();
    void SaveBarState();
    void SavePaneSizes();
    void DisposeLayout();
    bool BuildModeLayout(int mode);
    CView* CreateView(const std::string& className, QWidget* parent, bool leftPane);
    void CreateModeBar();
    void CreateStatusBar();
    bool DrawStatusPane(QPainter& p, int index, const QRect& inside);
    void OnStatusPanePressed(int index);
    void OnStatusPaneDoubleClicked(int index);
    void OnStatusPaneRightReleased(int index);
    void ToggleOverview();
    void ToggleProbeLayout();
    void ToggleScriptFrame(bool output);
    void InsertProfileMenu();
    void RemoveProfileMenu();
    void OnRecentFilesShown(QMenu* menu);
    void InsertRecentItems(QMenu* menu, int firstId, const std::vector<std::string>& texts);
    QAction* MakeAction(int id, const std::string& text);
    void ShowBarMenu(const QPoint& globalPos);

    CQRVApp* m_pApp;
    CSrcDoc* m_pDocument;
    int m_nMode = 0;
    int m_nLastModified = -1;
    std::map<int, QAction*> m_Actions;
    std::map<int, std::string> m_Shortcuts;
    CMenuModel m_MenuModel;
    std::array<QToolBar*, 4> m_wndToolBars{};
    CLanguageToolBar* m_wndLanguageBar = nullptr;
    std::unique_ptr<CMenuHintManager> m_MenuTips;
    std::unique_ptr<CCommandImages> m_CommandImages;
    CViewExSplitWnd* m_pOuterSplitter = nullptr;
    CViewExSplitReverseWnd* m_pInnerSplitter = nullptr;
    QPointer<CView> m_pSingleView;
    COutlook2Ctrl* m_wndModeBar = nullptr;
    QDockWidget* m_pModeBarDock = nullptr;
    CPaneStatusBarEx* m_wndStatusBar = nullptr;
    QTimer* m_pStatusClock = nullptr;
    int m_nDatePane = 0;
    int m_nTimePane = 0;
    int m_nStatusState = 0;
    std::array<int, 9> m_bPaneEnabled{};
    std::map<int, bool> m_LockKeyOn;
    std::vector<CPaneInfo> m_SavedPanes;
    int m_nModePaneIndex = -1;
    bool m_bMenuActive = false;
    QPointer<COverviewFrame> m_pOverviewFrame;
    QPointer<QWidget> m_pRealTimeWindow;
    QPointer<CProbeLayoutFrame> m_pProbeLayoutFrame;
    QPointer<qrv::scripteditor::CScriptFrame> m_pScriptFrame;
    QPointer<qrv::scripteditor::COutputFrame> m_pOutputFrame;
    std::string m_pOverviewClass;
    int m_nProfileMenuPos = -1;
    int m_nClientHeight = 0;
    QPointer<QMenu> m_pProfileMenu;
    std::vector<QPointer<CView>> m_Views;
    CView* m_pActiveView = nullptr;
    CView* m_pReportView = nullptr;
    qrv::cmd::CmdRouter* m_pRouter;
    std::map<QMenu*, std::string> m_RecentPlaceholderText;
    bool m_bClosing = false;
    std::map<int, std::string> m_ModeDocuments;
};

// Appends " (text)" to a tool tip of at most 80 characters (79 and the end);
// a text that does not fit is cut to end in "..)" when more than 3
// characters are left, else left out.
void AppendToToolTip(std::string& tip, const std::string& text);

// The main window when it is the main frame, else null.
CMainFrame* GetMainFrame();
// Tells the views of the main frame (no sending view); 0 without a main frame.
int NotifyMainFrame(int hint, void* object);
void UpdateMainDocumentViews(int hint, void* object);

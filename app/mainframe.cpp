/*
 * Builds and runs the main window: menus, tool bars, mode bar, status bar and the views of the
 * current mode. Commands are numbers: menus and bars send them through ExecuteCommand to the
 * router, which can bring them back to OnCmdMsg, and the same road answers whether an item is
 * enabled or checked. The tables at the top describe the modes; SwitchMode uses them to save the
 * old layout, dispose of its views and build the new ones. Create has to run before the bars are
 * used, because the constructor does not make them.
 */
#include "app/mainframe.h"
#include "views/scripteditor/scripteditview.h"
#include "views/scripteditor/scripttextview.h"
#include "app/exportcommands.h"
#include "app/printcommands.h"

#include "app/commandimages.h"
#include "app/cqrvapp.h"
#include "app/languagetoolbar.h"
#include "app/lockkeys.h"
#include "app/automation/applicationobject.h"
#include "app/automation/expressdownload.h"
#include "app/automation/pyroxlogger.h"
#include "app/loggerhost.h"
#include "app/mainstatusbar.h"
#include "app/menutips.h"
#include "app/modebar.h"
#include "app/overviewframe.h"
#include "app/viewsplitters.h"
#include "app/resources.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/resourceformat.h"
#include "data/srcdoc.h"
#include "logger/dlgconfiguretest.h"
#include "logger/downloadcommand.h"
#include "logger/userwizard.h"
#include "platform/text/textutil.h"
#include "settings/placement.h"
#include "settings/settings.h"
#include "settings/units.h"
#include "ui/common/filedialog.h"
#include "ui/common/pngpicture.h"
#include "ui/common/programtoolbar.h"
#include "ui/common/uihelpers.h"
#include "ui/controls/srcview.h"
#include "ui/controls/statusbarcustomize.h"
#include "ui/controls/viewfactory.h"
#include "ui/import/dlgimportrilosoft.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QPainter>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Tool-bar rows: resource (Advanced and Professional users get 227 for
// row 0), caption string, control id, feature that shows the bar.
struct BarRow {
    int resource;
    int caption;
    int id;
    int feature;
};
// The row is the index into m_wndToolBars, and OnCmdMsg finds a bar by subtracting the first bar's
// id from the command, so the ids must stay consecutive and in this order.
constexpr BarRow kBars[4] = {
    {128, 1014, 32850, 28},
    {137, 1015, 32851, 27},
    {191, 1097, 32852, 30},
    {192, 1098, 32853, 30},
};

// Modes: number, command, settings section (null: none), help id, mode-bar
// string, views (a one-view mode has only the left), overview view.
struct ModeRow {
    int mode;
    int command;
    const char* section;
    uint32_t help;
    int caption;
    const char* left;
    const char* rightTop;
    const char* rightBottom;
    const char* overview;
};
// A row with caption 0 has no mode-bar item, and GetModeCommand answers -1 for it although it has
// a command. A null rightTop makes BuildModeLayout fill the client area with one view. The section
// names are keys in the settings, so renaming one loses the pane sizes saved under it.
constexpr ModeRow kModes[] = {
    {2, 32828, "Oven Configuration", 72150, 1016, "CViewOvenTree", "CViewGraphContainer", "COvenView", "COverviewGraph"},
    {3, 32829, "Oven Setup", 72210, 1017, "CViewOvenSetupTree", "CViewGraphContainer", "CViewOvenSetup",
     "COverviewGraph"},
    {4, 32830, "Probe Positions", 72260, 1018, "CViewProbesDir", "CViewProbeImage", "CViewProbeSetup", nullptr},
    {5, 32831, "Oven Products", 41690, 1019, "CViewProductsDirectory", "CViewProductCharts", "CViewProductSetup",
     nullptr},
    {6, 32832, "Templates", 72380, 1020, "CViewTemplateDirectory", "CViewGraphContainer", "CTemplateScrollView",
     "COverviewGraph"},
    {7, 32833, "Profiles", 41720, 1021, "CViewProfileDirectory", "CViewGraphContainer", "CProfileDataView",
     "COverviewGraph"},
    {8, 32834, "New Profiles", 0, 0, "CSrcView", nullptr, nullptr, nullptr},
    {9, 32835, "Trends", 0, 0, "CSrcView", nullptr, nullptr, nullptr},
    {10, 32837, "Company", 0, 0, "CSrcView", nullptr, nullptr, nullptr},
    {11, 32839, "History", 0, 0, "CSrcView", nullptr, nullptr, nullptr},
    {12, 32838, nullptr, 0, 0, "CSrcView", nullptr, nullptr, nullptr},
    {13, 33069, "Tolerance", 72440, 1335, "CViewToleranceBandsDir", "CViewGraphContainer", "CViewToleranceBandSetup",
     "COverviewGraph"},
    {14, 33070, "Tarvel Curves", 72470, 1336, "CViewTarvelCurvesDir", "CViewGraphContainer", "CViewTarvelCurveSetup",
     "COverviewGraph"},
};

// Null for a number without a row, among them 0, which the frame treats as "no mode yet".
const ModeRow* FindMode(int mode)
{
    for (const ModeRow& row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Items of the mode bar: command, string, small and big picture.
struct ModeBarItem {
    int command;
    int text;
    int smallImage;
    int bigImage;
};
// Looked up by command; the order in which items appear on the bar is decided in BuildModeBar.
constexpr ModeBarItem kModeBarItems[] = {
    {32828, 1016, 294, 295}, {32829, 1017, 296, 297}, {32830, 1018, 300, 301}, {32831, 1019, 298, 299},
    {33069, 1335, 302, 303}, {33070, 1336, 304, 305}, {32832, 1020, 330, 331}, {32833, 1021, 343, 344},
};
// The text id is 0 because BuildModeBar takes this item's text from the menu or from the command
// string.
constexpr ModeBarItem kDownloadExpressItem = {33057, 0, 293, 290};

// An unknown command yields the Download Express item, so a mode added to BuildModeBar needs its
// own row in kModeBarItems to get its own picture and text.
const ModeBarItem& ModeBarItemOf(int command)
{
    for (const ModeBarItem& item : kModeBarItems)
        if (item.command == command)
            return item;
    return kDownloadExpressItem;
}

// The icon of a mode-bar item: its small picture.
QPixmap ItemIcon(int smallImage) { return QPixmap(QStringLiteral(":/IMAGES/%1.png").arg(smallImage)); }

QString WithoutAmpersand(const std::string& text)
{
    QString out = QString::fromStdString(text);
    out.remove(QLatin1Char('&'));
    return out;
}

// Status panes: id and default flag, in pane order.
struct StatusPane {
    int id;
    int defaultOn;
};
// The row number is the key in the "Status bar" settings section, the index into m_bPaneEnabled
// and the index used by OnCustomizeStatusBar. Inserting or moving a row therefore changes the
// meaning of settings already stored.
constexpr StatusPane kStatusPanes[9] = {{0, 1},         {59138, 0}, {59137, 1}, {59139, 0}, {59142, 0},
                                        {102, 0},       {103, 1},   {1110, 1},  {1109, 1}};

// Id of the text of the item that replaces "Save As Special" for Basic users.
constexpr int IDS_SAVE_ZOOM_AS = 54000;
constexpr int ID_FILE_SAVE_ZOOM_AS = 33068;

// The state an update handler gave, on a menu item or bar button.
void ApplyCmdUI(QAction* action, const qrv::cmd::CmdUI& ui)
{
    action->setEnabled(ui.enabled);
    // Comes before the check state, since a check mark needs a checkable action. An item whose
    // handler gives neither a check nor a radio state becomes a plain item again.
    action->setCheckable(ui.checked.has_value() || ui.radio.has_value());
    if (ui.checked)
        action->setChecked(*ui.checked);
    if (ui.radio)
        action->setChecked(*ui.radio);
    if (ui.text)
        action->setText(Q(*ui.text));
}

}  // namespace

// Adds the text in brackets and shortens it when the whole would exceed 79. A tip of 70 characters
// and a text of 20 give an addition of 23, for which 9 places are left: the first 6 of the
// addition go in, then "..)", and the tip ends at exactly 79. With 3 places or fewer nothing is
// added.
void AppendToToolTip(std::string& tip, const std::string& text)
{
    constexpr size_t kLimit = 79;  // characters besides the terminating zero
    const std::string add = " (" + text + ")";
    if (tip.size() + add.size() <= kLimit) {
        tip += add;
        return;
    }
    const size_t room = kLimit > tip.size() ? kLimit - tip.size() : 0;
    if (room > 3)
        tip += add.substr(0, room - 3) + "..)";
}

CMainFrame* GetMainFrame()
{
    CQRVApp* app = GetApp();
    return app ? app->GetMainFrame() : nullptr;
}

// Returns 0 without a frame, which tells that case apart from the 1 that NotifyViews returns.
int NotifyMainFrame(int hint, void* object)
{
    CMainFrame* frame = GetMainFrame();
    return frame ? frame->NotifyViews(hint, object) : 0;
}

void UpdateMainDocumentViews(int hint, void* object)
{
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateAllViews(hint, object);
}

CMainFrame::CMainFrame(CQRVApp* app, CSrcDoc* document, qrv::cmd::CmdRouter* router)
    : m_pApp(app), m_pDocument(document), m_pRouter(router)
{
    // The frame is known to the router before any view is made, because CreateView hands the same
    // router to the views.
    m_pRouter->AddFrame(this, qrv::cmd::CmdRouter::FrameKind::Main);
    m_pRouter->SetFocusedFrame(this);
    setObjectName(QStringLiteral("MainFrame"));
    if (m_pDocument)
        m_pDocument->SetFrame(this);
    RegisterSrcView();
    m_CommandImages = std::make_unique<CCommandImages>();
    m_MenuTips = std::make_unique<CMenuHintManager>([this](int id) { return GetCommandPrompt(id); });
    // The LED reader lives inside the function object. A pane that is no lock key and a key
    // without an LED both come out as off.
    m_LockKeyState = [leds = CLockKeyLeds()](int paneId) {
        const std::optional<CLockKeyLeds::Key> key = CLockKeyLeds::KeyOfPane(paneId);
        return key && leds.State(*key).value_or(false);
    };
    // The script editor window, for the helpers that act on its view.
    SetScriptFrameSource([this]() -> QWidget* { return m_pScriptFrame.data(); },
                         [this]() -> CView* { return m_pScriptFrame ? m_pScriptFrame->GetActiveView() : nullptr; });
    // The logger's activity may be reported from the logger's thread: the
    // picture is set on the user-interface thread, the logger never waits
    // for it. The handler holds nothing of this frame, so it may outlive it.
    SetLoggerActivityHandler([](int state) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // The frame is looked up when this runs, not when it is queued, so a queued report goes to
        // the frame of that moment.
        auto show = [state] {
            if (CMainFrame* frame = GetMainFrame())
                frame->ShowLoggerActivity(state);
        };
        if (QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    });
}

// The order matters: handlers that reach into the frame are cleared before the windows they serve
// are deleted, and the router forgets the frame after DisposeLayout, which still calls the router.
CMainFrame::~CMainFrame()
{
    delete m_pRealTimeWindow.data();
    delete m_pProbeLayoutFrame.data();
    delete m_pOverviewFrame.data();
    qrv::scripteditor::SetOutputHandler({});
    SetScriptFrameSource({}, {});
    delete m_pScriptFrame.data();
    delete m_pOutputFrame.data();
    DisposeLayout();
    // The source holds a plain pointer to m_CommandImages, so it has to go before that member
    // does.
    CQR_ToolBar::SetPictureSource({});
    m_pRouter->Forget(this);
    if (m_pDocument)
        m_pDocument->SetFrame(nullptr);
}

// Builds the window in a fixed order. The picture table comes first because actions take their
// icons from it, the bars exist before a saved layout is applied to them, and RebuildMenus then
// fills them. False means that the status panes could not be set or that the saved layout was
// damaged.
bool CMainFrame::Create(bool ignoreSavedLayout)
{
    if (!qrv::RestoreWindowPlacement(this, "Mainframe")) {
        // A first start: inside the available area of the screen the window
        // opens on, whatever size that screen has.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(FirstStartGeometry(screen->availableGeometry()));
        else
            resize(1100, 760);
    }
    m_CommandImages->BuildCommandImageTable();
    m_CommandImages->SetBackdropSource([app = m_pApp] { return app->GetIdentityBitmap(189); });
    m_CommandImages->InstallMenuLook();
    // The tool bars of views and dialogs take the same pictures.
    CQR_ToolBar::SetPictureSource([images = m_CommandImages.get()](int command, const QColor& background) {
        return images->Picture(command, qrv::rgb(background.red(), background.green(), background.blue()));
    });
    CreateToolBars();
    CreateStatusBar();
    CreateModeBar();
    m_MenuTips->Install(this);
    if (!SetStatusBarPanes())
        return false;
    // restoreState matches tool bars and docks by object name, so they must exist under their
    // names by now.
    if (!ignoreSavedLayout && !RestoreBarState())
        return false;
    RebuildMenus();
    if (m_wndLanguageBar)
        m_wndLanguageBar->show();
    // A restored layout may show a bar that belongs to a feature this product does not have, so
    // such bars are hidden after the restore and not before it.
    for (int row = 0; row < 4; ++row)
        if (!m_pApp->GetModeFlag(kBars[row].feature))
            m_wndToolBars[size_t(row)]->hide();
    // A Basic user always has the mode bar.
    if (m_pApp->GetUserLevel() == 0)
        m_pModeBarDock->show();
    return true;
}

// --- Actions, menus and bars ---------------------------------------------------------

QAction* CMainFrame::Action(int id) const
{
    const auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

// One action per command id is shared by menus, tool bars and shortcuts, so a state set on it
// shows in all of them. A second call returns the existing action and changes its text only when a
// text is given.
QAction* CMainFrame::MakeAction(int id, const std::string& text)
{
    if (QAction* existing = Action(id)) {
        if (!text.empty())
            existing->setText(Q(text));
        return existing;
    }
    auto* action = new QAction(Q(text), this);
    action->setData(id);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    const QIcon icon = m_CommandImages->Icon(id);
    if (!icon.isNull())
        action->setIcon(icon);
    action->setIconVisibleInMenu(m_CommandImages->Settings().images);
    action->setStatusTip(Q(GetCommandPrompt(id)));
    connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
    m_Actions[id] = action;
    return action;
}

void CMainFrame::FillToolBar(QToolBar* bar, int resource)
{
    // This takes the command actions off the bar without deleting them: they belong to the frame
    // and may also sit in a menu.
    bar->clear();
    for (int id : LoadToolBarResource(resource)) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = MakeAction(id, {});
        // An action that already has a text, for instance from its menu item, keeps it.
        // RebuildMenus builds the menus before it fills the bars for this reason.
        if (action->text().isEmpty())
            action->setText(Q(CommandTip(LoadCommandString(id))));
        bar->addAction(action);
        // The tip is set on this bar's button, because the action itself is shared with the menus.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            button->setToolTip(Q(GetToolTipText(id)));
    }
}

// Makes the bars empty; RebuildMenus fills them. The object names are the keys of the saved layout
// and must not change between versions.
void CMainFrame::CreateToolBars()
{
    for (int row = 0; row < 4; ++row) {
        auto* bar = new QToolBar(Q(m_pApp->LoadString(kBars[row].caption)), this);
        bar->setObjectName(QStringLiteral("ToolBar%1").arg(kBars[row].id));
        bar->setIconSize(QSize(16, 16));
        bar->toggleViewAction()->setData(kBars[row].id);
        addToolBar(Qt::TopToolBarArea, bar);
        m_wndToolBars[size_t(row)] = bar;
        bar->setVisible(m_pApp->GetModeFlag(kBars[row].feature));
    }
    // Without feature 29 there is no language bar and m_wndLanguageBar stays null, so the other
    // methods test it before use.
    if (m_pApp->GetModeFlag(29)) {
        std::string folder;
        m_pApp->GetProgramFolder(folder);
        m_wndLanguageBar = new CLanguageToolBar(
            Q(m_pApp->LoadString(1314)), folder, [this] { return int(m_pApp->GetLanguageId()); },
            [this](int id) { m_pApp->SetLanguage(uint16_t(id)); }, this);
        addToolBar(Qt::TopToolBarArea, m_wndLanguageBar);
    }
}

// Cuts the loaded menu down to what the user level and the product's features allow. Several steps
// address items by position, so they depend on what was removed before them, and the method
// expects a freshly loaded model: running it twice on the same one would remove further items.
void CMainFrame::AdjustMainMenu()
{
    m_bToolTipShortcuts = qrv::ReadSettingInt("Toolbar", "Keyboard", 1) != 0;
    // The mode bar takes its group names from the menu bar as loaded.
    BuildModeBar();
    CMenuModel& menu = m_MenuModel;
    const int level = m_pApp->GetUserLevel();
    auto feature = [this](int n) { return m_pApp->GetModeFlag(n); };
    const std::string title = m_pApp->GetProductTitle(true);

    // Help: texts with the product title, then the help entries go.
    menu.SetCommandText(57664, qrv::FormatResourceText(m_pApp->LoadString(1282), 0, title));
    menu.SetCommandText(33066, qrv::FormatResourceText(m_pApp->LoadString(1330), 0, title));
    menu.SetCommandText(57667, qrv::FormatResourceText(m_pApp->LoadString(1283), 0, title));
    for (int id : {57667, 57666, 57668})
        menu.DeleteCommand(id);

    // Command 32896 stays in the fourth menu for user level 2 alone.
    if (level != 2)
        if (CMenuItem* view = menu.TopLevel(3)) {
            auto& items = view->items;
            items.erase(std::remove_if(items.begin(), items.end(), [](const CMenuItem& i) { return i.id == 32896; }),
                        items.end());
        }
    if (!feature(15))
        if (CMenuItem* tools = menu.TopLevel(4)) {
            auto& items = tools->items;
            items.erase(std::remove_if(items.begin(), items.end(), [](const CMenuItem& i) { return i.id == 33049; }),
                        items.end());
            // The position is counted after command 33049 has been erased from the same menu.
            menu.DeleteAt(tools, 1);
        }

    CMenuItem* file = menu.TopLevel(0);
    // Points into file->items, so it is valid only until an item of the File menu itself is
    // inserted or erased. The last use of deleteFromOpen therefore comes before the changes to
    // file->items below.
    CMenuItem* open = file && !file->items.empty() && file->items[0].popup ? &file->items[0] : nullptr;
    auto deleteFromOpen = [&](int id) {
        if (!open)
            return;
        auto& items = open->items;
        items.erase(std::remove_if(items.begin(), items.end(), [id](const CMenuItem& i) { return i.id == id; }),
                    items.end());
    };
    // File > Open entries of the libraries this build has.
    struct OpenEntry {
        int id;
        int feature;       // the library's feature
        int basicFeature;  // what keeps it for a Basic user (-1: nothing)
    };
    // For the row 32784, 8, 4 the entry stays for higher levels when feature 8 is present, while a
    // Basic user needs both 8 and 4. A -1 removes the entry for a Basic user whatever the features
    // are.
    static constexpr OpenEntry kOpenEntries[] = {{32782, 7, -1}, {32783, 7, -1}, {32784, 8, 4},
                                                 {33018, 9, 5},  {33073, 10, -1}, {33074, 11, -1}};
    for (const OpenEntry& e : kOpenEntries)
        if (!feature(e.feature) || (level == 0 && (e.basicFeature < 0 || !feature(e.basicFeature))))
            deleteFromOpen(e.id);

    if (level == 0) {
        deleteFromOpen(32785);
        if (file) {
            auto& items = file->items;
            auto drop = [&items](int id) {
                items.erase(std::remove_if(items.begin(), items.end(), [id](const CMenuItem& i) { return i.id == id; }),
                            items.end());
            };
            if (!feature(6))
                drop(57609);
            for (int id : {33020, 57604, 33009, 33075, 33076})
                drop(id);
            // The new item goes in at position 2 and pushes the item that stood there to 3, where
            // the next line deletes it. Both positions count what is left after the drops above.
            menu.InsertAt(file, 2, CMenuItem::Command(ID_FILE_SAVE_ZOOM_AS, m_pApp->LoadString(IDS_SAVE_ZOOM_AS)));
            menu.DeleteAt(file, 3);
        }
        // The higher position goes first, so that removing it does not shift the other one. The
        // pointer in file must not be used after this, since the top-level list changes.
        menu.DeleteAt(nullptr, 3);
        menu.DeleteAt(nullptr, 1);
    }
    menu.TidySeparators();
}

// Turns m_MenuModel into menus. The state of the items is not set here but in UpdateMenuUI, each
// time a menu is about to open.
void CMainFrame::BuildMenuBar()
{
    QMenuBar* bar = menuBar();
    bar->clear();
    // A std::function and not a plain lambda, because it calls itself for submenus.
    std::function<void(QMenu*, const std::vector<CMenuItem>&)> fill = [&](QMenu* target,
                                                                        const std::vector<CMenuItem>& items) {
        for (const CMenuItem& item : items) {
            if (item.separator) {
                target->addSeparator();
            } else if (item.popup) {
                QMenu* sub = target->addMenu(Q(item.text));
                m_MenuTips->Watch(sub);
                connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenuUI(sub); });
                fill(sub, item.items);
            } else if (item.id == ID_FILE_MRU_FILE1 || item.id == ID_DOWNLOAD_MRU_FIRST) {
                // A recent list is only marked here by a disabled placeholder. Its object name
                // keeps UpdateMenuUI from treating it as a command, and the entry in
                // m_RecentPlaceholderText makes the menu fill its list when it opens.
                QAction* placeholder = target->addAction(Q(item.text));
                placeholder->setData(item.id);
                placeholder->setObjectName(QStringLiteral("placeholder%1").arg(item.id));
                placeholder->setEnabled(false);
                m_RecentPlaceholderText[target] = item.text;
            } else {
                target->addAction(MakeAction(item.id, item.text));
            }
        }
    };
    for (const CMenuItem& top : m_MenuModel.items) {
        QMenu* menu = bar->addMenu(Q(top.text));
        m_MenuTips->Watch(menu);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuUI(menu); });
        // Top-level menus alone report to OnMenuActive. A submenu opens while its top menu is
        // still open, so the message pane is already widened then.
        connect(menu, &QMenu::aboutToShow, this, [this] { OnMenuActive(true); });
        connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuActive(false); });
        fill(menu, top.items);
    }
}

// Loads the menu again and renews every text that depends on the language, the user level or the
// features: menus, mode bar, tool bars, shortcuts and title. Existing actions are kept and changed
// in place, so pointers to them stay valid.
void CMainFrame::RebuildMenus()
{
    // The Profile menu is not part of menu 128; it is taken out here and put back at the end when
    // the current mode is 7.
    RemoveProfileMenu();
    std::optional<CMenuModel> loaded = LoadMenuResource(128);
    // When the menu cannot be loaded the model is empty, and the methods that use it check for
    // missing menus.
    m_MenuModel = loaded ? *loaded : CMenuModel{};
    // The keys are the menus of the old menu bar.
    m_RecentPlaceholderText.clear();
    AdjustMainMenu();
    // Texts of the commands come afresh from the library in force.
    for (auto& [id, action] : m_Actions) {
        action->setStatusTip(Q(GetCommandPrompt(id)));
        // Commands with a menu item get their text from that item in BuildMenuBar; the others take
        // it from the command string here.
        if (!m_MenuModel.FindCommand(id))
            action->setText(Q(CommandTip(LoadCommandString(id))));
    }
    BuildMenuBar();
    // The keys of the main window.
    for (const auto& [key, id] : LoadAcceleratorResource(128)) {
        QAction* action = MakeAction(id, {});
        action->setShortcut(QKeySequence(QString::fromStdString(key)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the frame itself makes its key work even when the command is in no
        // menu and on no bar.
        addAction(action);
    }
    const int level = m_pApp->GetUserLevel();
    for (int row = 0; row < 4; ++row) {
        QToolBar* bar = m_wndToolBars[size_t(row)];
        bar->setWindowTitle(Q(m_pApp->LoadString(kBars[row].caption)));
        FillToolBar(bar, row == 0 && level >= 1 ? 227 : kBars[row].resource);
    }
    // The Setup bar offers only the modes this user has.
    QToolBar* setup = m_wndToolBars[2];
    // actions() returns a copy of the list, so removing from the bar does not disturb the loop.
    // With false as default, a button whose command IsModeCommandAvailable does not know is
    // removed as well.
    for (QAction* action : setup->actions())
        if (!action->isSeparator() && !IsModeCommandAvailable(action->data().toInt(), false))
            setup->removeAction(action);
    if (m_wndLanguageBar)
        m_wndLanguageBar->setWindowTitle(Q(m_pApp->LoadString(1314)));
    if (m_nMode == 7)
        InsertProfileMenu();
    m_pApp->RefreshTitle();
    UpdateFrameTitle();
    UpdateCommandUI();
}

void CMainFrame::UpdateMenuUI(QMenu* menu)
{
    // Recent lists fill their placeholders first.
    if (m_RecentPlaceholderText.count(menu))
        OnRecentFilesShown(menu);
    for (QAction* action : menu->actions()) {
        // Submenus bring their own items up to date when they open.
        if (action->isSeparator() || action->menu())
            continue;
        const int id = action->data().toInt();
        // Recent entries carry an id as well, but they run through their own connections, so the
        // router is not asked about them.
        if (!id || action->objectName().startsWith(QLatin1String("placeholder")) ||
            action->objectName().startsWith(QLatin1String("recent")))
            continue;
        ApplyCmdUI(action, QueryCommand(id));
    }
}

// Replaces the entries of one recent list. They are recognised by object name: with a firstId of
// 100 the third text becomes "recent100_2" with the data 102. Each is inserted before the
// placeholder, so the first text ends up on top, and the placeholder itself shows only while the
// list is empty.
void CMainFrame::InsertRecentItems(QMenu* menu, int firstId, const std::vector<std::string>& texts)
{
    QAction* placeholder = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("placeholder%1").arg(firstId))
            placeholder = action;
        if (action->objectName().startsWith(QStringLiteral("recent%1_").arg(firstId)))
            menu->removeAction(action), action->deleteLater();
    }
    if (!placeholder)
        return;
    placeholder->setVisible(texts.empty());
    placeholder->setEnabled(false);
    const bool files = firstId == ID_FILE_MRU_FILE1;
    for (size_t i = 0; i < texts.size(); ++i) {
        // A download's date goes on the same line in the menu.
        QString text = Q(texts[i]);
        text.replace(QLatin1Char('\n'), QLatin1String("  "));
        auto* action = new QAction(text, menu);
        action->setObjectName(QStringLiteral("recent%1_%2").arg(firstId).arg(i));
        action->setData(firstId + int(i));
        const int index = int(i);
        connect(action, &QAction::triggered, this, [this, files, index] {
            if (files)
                m_pApp->OpenRecentFile(index);
            else
                m_pApp->OpenRecentDownload(index);
        });
        menu->insertAction(placeholder, action);
    }
}

// Runs at each opening of the menu, so changes to the lists need no update of the menus. The
// working folder is read each time too, as it may change while the program runs.
void CMainFrame::OnRecentFilesShown(QMenu* menu)
{
    const std::string folder = std::filesystem::current_path().string() + "/";
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QStringLiteral("placeholder%1").arg(ID_FILE_MRU_FILE1) &&
            m_pApp->GetRecentFileList())
            InsertRecentItems(menu, ID_FILE_MRU_FILE1, m_pApp->GetRecentFileList()->MenuTexts(folder));
        if (action->objectName() == QStringLiteral("placeholder%1").arg(ID_DOWNLOAD_MRU_FIRST)) {
            if (m_pApp->GetRecentDownloadList())
                InsertRecentItems(menu, ID_DOWNLOAD_MRU_FIRST, m_pApp->GetRecentDownloadList()->MenuTexts(folder));
            else
                action->setEnabled(false);
        }
    }
}

// --- Bar layout ------------------------------------------------------------------------

bool CMainFrame::RestoreBarState()
{
    // SaveBarState stores the number of tool bars here. 0 means a first start or a layout that was
    // given up, and the default layout stays.
    if (qrv::ReadSettingInt("General-Summary", "Bars", 0) <= 0)
        return true;
    // With this option damaged Base64 text yields an empty array, which then counts as a failed
    // restore instead of passing part of a layout on.
    const QByteArray state =
        QByteArray::fromBase64(QByteArray::fromStdString(qrv::ReadSettingString("General-Summary", "State")),
                               QByteArray::AbortOnBase64DecodingErrors);
    if (!state.isEmpty() && restoreState(state))
        return true;
    // A damaged layout: forget it and ask for a restart.
    qrv::WriteSettingInt("General-Summary", "Bars", 0);
    // The flag is already 0 at this point, so the next start skips the damaged layout and comes
    // up. The false returned below makes Create fail.
    QMessageBox::critical(nullptr, QStringLiteral("Curaval"), QStringLiteral("Restart the software"));
    return false;
}

void CMainFrame::SaveBarState()
{
    qrv::WriteSettingString("General-Summary", "State", saveState().toBase64().toStdString());
    // RestoreBarState only tests whether this number is above 0.
    qrv::WriteSettingInt("General-Summary", "Bars", int(findChildren<QToolBar*>().size()));
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // Over a bar: the menu of the bars.
    QWidget* under = childAt(event->pos());
    // childAt gives the innermost widget, such as a single button, so the search climbs the
    // parents until it meets a tool bar or the mode bar.
    while (under && !qobject_cast<QToolBar*>(under) && !qobject_cast<COutlook2Ctrl*>(under))
        under = under->parentWidget();
    if (under) {
        ShowBarMenu(event->globalPos());
        return;
    }
    QMainWindow::contextMenuEvent(event);
}

void CMainFrame::ShowBarMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    std::optional<CMenuModel> bars = LoadMenuResource(193);
    if (!bars || bars->items.empty())
        return;
    CMenuItem& popup = bars->items[0];
    for (int row = 0; row < 4; ++row)
        if (!m_pApp->GetModeFlag(kBars[row].feature))
            bars->DeleteCommand(kBars[row].id);
    bars->TidySeparators();
    for (const CMenuItem& item : popup.items) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        // These are temporary actions of this menu and not the shared ones from MakeAction, so
        // their state is asked for here and the chosen command is executed by hand after exec
        // returns.
        QAction* action = menu.addAction(Q(item.text));
        action->setData(item.id);
        const qrv::cmd::CmdUI ui = QueryCommand(item.id);
        action->setEnabled(ui.enabled);
        if (ui.checked) {
            action->setCheckable(true);
            action->setChecked(*ui.checked);
        }
    }
    if (QAction* chosen = menu.exec(globalPos))
        ExecuteCommand(chosen->data().toInt());
}

// --- Commands --------------------------------------------------------------------------

bool CMainFrame::RouteCommand(int id, qrv::cmd::CmdMsg& msg) { return m_pRouter->Route(id, msg, this); }

// Asks for the state at the moment of the call, because the enabled state shown on an action can
// be as old as the last idle pass.
void CMainFrame::ExecuteCommand(int id)
{
    // A command that is disabled now does not run (keyboard shortcuts).
    if (!QueryCommand(id).enabled)
        return;
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    RouteCommand(id, msg);
}

qrv::cmd::CmdUI CMainFrame::QueryCommand(int id) { return m_pRouter->Update(id, this); }

// Asks the router about each action ever made, including those shown only on tool bars, and
// updates the language bar with them. Handlers must therefore answer an update request quickly and
// without side effects.
void CMainFrame::UpdateCommandUI()
{
    for (auto& [id, action] : m_Actions) {
        qrv::cmd::CmdUI ui = QueryCommand(id);
        ui.text.reset();  // texts change only in open menus
        ApplyCmdUI(action, ui);
    }
    if (m_wndLanguageBar)
        m_wndLanguageBar->OnUpdateCmdUI();
}

void CMainFrame::OnIdle()
{
    const int modified = m_pDocument && m_pDocument->IsModified() ? 1 : 0;
    // The title is rebuilt only when the modified flag changes, not on every pass.
    if (modified != m_nLastModified) {
        m_nLastModified = modified;
        UpdateFrameTitle();
    }
    UpdateCommandUI();
    if (m_wndModeBar && m_pModeBarDock->isVisible())
        m_wndModeBar->UpdateItemStates();
}

// Answers two kinds of message: an update request, which sets msg.ui and must not change anything
// else, and the command itself. Returning true ends the routing. An id unknown here is offered to
// the print commands and then to the export commands.
bool CMainFrame::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    const bool update = msg.IsUpdate();
    // ModeOfCommand returns 0 for a command that belongs to no mode, which is why no mode may have
    // the number 0.
    if (const int mode = ModeOfCommand(id)) {
        // The commands of the modes without a mode-bar item are never checked.
        if (update)
            msg.ui->SetCheck(GetModeCommand(mode) > 0 && mode == m_nMode), msg.ui->Enable(true);
        else if (mode == m_nMode)
            ClosePrintPreview(*this);  // the mode's own item shows its views again
        else
            SwitchMode(mode);
        return true;
    }
    switch (id) {
    case ID_VIEW_MODEBAR:
        if (update) {
            // The level is tested again in the branch that runs the command, because RouteCommand
            // can be called without the check in ExecuteCommand.
            msg.ui->Enable(m_pApp->GetUserLevel() != 0);
            msg.ui->SetCheck(m_pModeBarDock->isVisible());
        } else if (m_pApp->GetUserLevel() != 0) {
            m_pModeBarDock->setVisible(!m_pModeBarDock->isVisible());
        }
        return true;
    case ID_VIEW_LARGE_ICONS:
    case ID_VIEW_SMALL_ICONS: {
        const bool big = id == ID_VIEW_LARGE_ICONS;
        if (update) {
            msg.ui->Enable(m_pModeBarDock->isVisible());
            // For the Large Icons item big is true, so the mark is set when the bar does not show
            // small icons; for the Small Icons item big is false and the mark is set when it does.
            msg.ui->SetRadio(m_wndModeBar->IsSmallIcons() != big);
        } else {
            m_wndModeBar->SetBigIcons(big);
        }
        return true;
    }
    case ID_VIEW_OVERVIEW:
        if (update) {
            // The command is available only in modes that name an overview view in kModes.
            msg.ui->Enable(!m_pOverviewClass.empty());
            msg.ui->SetCheck(m_pOverviewFrame && m_pOverviewFrame->isVisible());
        } else if (!m_pOverviewClass.empty()) {
            ToggleOverview();
        }
        return true;
    case ID_VIEW_SCRIPT_EDITOR:
    case ID_VIEW_OUTPUT: {
        const bool output = id == ID_VIEW_OUTPUT;
        if (update) {
            QWidget* window = output ? static_cast<QWidget*>(m_pOutputFrame) : m_pScriptFrame;
            msg.ui->Enable(true);
            msg.ui->SetCheck(window && window->isVisible());
        } else {
            ToggleScriptFrame(output);
        }
        return true;
    }
    case ID_VIEW_PROBE_LAYOUT:
        if (update) {
            msg.ui->Enable(m_pApp->GetUserLevel() != 0 && m_pDocument && m_pDocument->GetDocumentType() == 6);
            msg.ui->SetCheck(m_pProbeLayoutFrame && m_pProbeLayoutFrame->isVisible());
        } else {
            ToggleProbeLayout();
        }
        return true;
    case ID_CUSTOMIZE_STATUS_BAR:
        if (update)
            msg.ui->Enable(true);
        else
            OnCustomizeStatusBar();
        return true;
    case ID_VIEW_TOOLBAR_STANDARD:
    case ID_VIEW_TOOLBAR_MODE:
    case ID_VIEW_TOOLBAR_SETUP:
    case ID_VIEW_TOOLBAR_RUN: {
        // The four bar ids follow each other, so the difference is the row: the third bar's id
        // gives 2.
        QToolBar* bar = m_wndToolBars[size_t(id - ID_VIEW_TOOLBAR_STANDARD)];
        if (update)
            msg.ui->SetCheck(bar->isVisible());
        else
            bar->setVisible(!bar->isVisible());
        return true;
    }
    case ID_VIEW_STATUS_BAR:
        if (update)
            msg.ui->SetCheck(m_wndStatusBar->isVisible());
        else
            m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible());
        return true;
    case ID_REFRESH:
        if (update)
            msg.ui->Enable(true);
        else
            UpdateAllViews(5, nullptr);
        return true;
    case ID_APP_EXIT:
        if (update)
            msg.ui->Enable(true);
        else
            close();
        return true;
    // The logger commands wait while the real-time window holds the logger.
    case ID_DOWNLOAD_ALL:
        // The conditions run from left to right: nothing is asked while the real-time window is
        // open, no download starts when an automation client owns the link, and the views are
        // refreshed only when the download returns true.
        if (update)
            msg.ui->Enable(!IsRealTimeWindowOpen());
        else if (!IsRealTimeWindowOpen() && !qrv::automation::ReportLinkOwnedByClient(this) &&
                 qrv::logger::DownloadLoggerRuns(CAppLoggerHost::Of(*m_pApp)))
            ExecuteCommand(ID_REFRESH);
        return true;
    case ID_DOWNLOAD_EXPRESS:
        if (update) {
            msg.ui->Enable(!IsRealTimeWindowOpen());
        } else {
            qrv::automation::CApplicationObject application(*m_pApp);
            qrv::automation::RunExpressDownload(application, this, qrv::automation::ExpressPrintRequest());
        }
        return true;
    case ID_USER_SETTINGS:
        if (update)
            msg.ui->Enable(!IsRealTimeWindowOpen());
        else if (!IsRealTimeWindowOpen() && !qrv::automation::ReportLinkOwnedByClient(this))
            qrv::logger::RunUserSettingsWizard(CAppLoggerHost::Of(*m_pApp));
        return true;
    case ID_IMPORT_RILOSOFT:
        // The older software's batches; the dialog does its own reporting.
        if (update) {
            msg.ui->Enable(true);
        } else {
            CDlgImportRiloSoft dlg(m_pApp->GetUserLevel(), nullptr);
            dlg.exec();
        }
        return true;
    case ID_CONFIGURE_TEST:
        if (update) {
            msg.ui->Enable(!IsRealTimeWindowOpen());
        } else if (!IsRealTimeWindowOpen()) {
            // The push and the pop must stay paired, as the stack has room for only ten contexts
            // and the entry below belongs to the current mode.
            m_pApp->PushHelpContext(qrv::logger::kHelpConfigureTest);
            qrv::logger::RunConfigureTest(CAppLoggerHost::Of(*m_pApp));
            m_pApp->PopHelpContext();
        }
        return true;
    case ID_REAL_TIME:
        // While the window is open the command brings it to the front.
        if (update)
            msg.ui->Enable(true);
        else if (IsRealTimeWindowOpen())
            qrv::logger::BringToFront(m_pRealTimeWindow);
        else
            m_pRealTimeWindow = qrv::logger::CreateRealTimeWindow(CAppLoggerHost::Of(*m_pApp));
        return true;
    // The export commands are asked only when the print commands decline. False tells the router
    // that the frame has no handler for this id.
    default: return RoutePrintCommand(*this, id, msg) || RouteExportCommand(*this, id, msg);
    }
}

std::string CMainFrame::GetCommandPrompt(int id) const { return CommandPrompt(LoadCommandString(id)); }

std::string CMainFrame::ShortcutText(int id) const
{
    QAction* action = Action(id);
    if (!action || action->shortcut().isEmpty())
        return {};
    return action->shortcut().toString(QKeySequence::NativeText).toStdString();
}

// Builds the tip from the command string, then the printer name for the print commands, then the
// shortcut. All of them share the 79 characters of AppendToToolTip, so an earlier part can leave
// less room for a later one.
std::string CMainFrame::GetToolTipText(int id) const
{
    std::string tip = CommandTip(LoadCommandString(id));
    // The mode pane's tip is the description of the current mode's item.
    if (id == ID_MODE_PANE) {
        QString description;
        if (m_wndModeBar)
            m_wndModeBar->GetItemText(GetModeCommand(m_nMode), description, true);
        return description.left(79).toStdString();
    }
    // A command without a tip gets none at all, instead of a tip made of the bracketed shortcut
    // alone.
    if (tip.empty())
        return tip;
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW_CMD) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (!printer.isNull())
            AppendToToolTip(tip, printer.printerName().toStdString());
    }
    if (m_bToolTipShortcuts) {
        const std::string shortcut = ShortcutText(id);
        if (!shortcut.empty())
            AppendToToolTip(tip, shortcut);
    }
    return tip;
}

// --- Title -----------------------------------------------------------------------------

std::string CMainFrame::ModeCaption(int mode) const
{
    const ModeRow* row = FindMode(mode);
    return row ? CommandPrompt(m_pApp->LoadString(row->caption)) : std::string();
}

// Puts the document's part before the product's part. With a right part "Demo", unsaved changes,
// the product title "P" and the mode caption "Profiles" the result is "Demo* - P [Profiles] ".
// Without a document the product part stands alone.
std::string CMainFrame::BuildTitle() const
{
    std::string app = m_pApp ? m_pApp->GetProductTitle(true) : windowTitle().toStdString();
    app += " [" + ModeCaption(m_nMode) + "] ";
    if (!m_pDocument)
        return app;
    std::string part = m_pDocument->GetTitle();
    // Mode 2 names the oven instead of the document when the document has one.
    if (m_nMode == 2)
        if (COvenDocument* oven = m_pDocument->GetOvenDocument())
            part = oven->GetName();
    std::string left, right;
    SplitAtDoubleUnderscore(part, left, right);
    std::string text = right;
    if (m_pDocument->IsModified())
        text += "*";
    if (!text.empty())
        text += " - ";
    return text + app;
}

void CMainFrame::UpdateFrameTitle() { setWindowTitle(Q(BuildTitle())); }

// --- Modes -----------------------------------------------------------------------------

int CMainFrame::GetModeCommand(int mode)
{
    const ModeRow* row = FindMode(mode);
    // A mode without a mode-bar caption also gives -1, so callers test for a value above 0 before
    // they use it as a command.
    return row && row->caption ? row->command : -1;
}

// Finds the modes without a mode-bar item too, unlike GetModeCommand, and returns 0 when no mode
// has the command.
int CMainFrame::ModeOfCommand(int command)
{
    for (const ModeRow& row : kModes)
        if (row.command == command)
            return row.mode;
    return 0;
}

bool CMainFrame::GetModeSectionName(int mode, std::string& name)
{
    const ModeRow* row = FindMode(mode);
    // The name is set in either case, so after a false result it is empty and holds nothing from
    // the caller.
    name = row && row->section ? row->section : "";
    return !name.empty();
}

// The order is left, right top, right bottom; a mode with one view gives a single name, an unknown
// mode an empty list.
std::vector<std::string> CMainFrame::ModeViewClasses(int mode)
{
    std::vector<std::string> classes;
    if (const ModeRow* row = FindMode(mode))
        for (const char* name : {row->left, row->rightTop, row->rightBottom})
            if (name)
                classes.push_back(name);
    return classes;
}

std::string CMainFrame::ModeOverviewClass(int mode)
{
    const ModeRow* row = FindMode(mode);
    return row && row->overview ? row->overview : "";
}

// Keys 0 and 1, the height and the left width of the outer splitter, are kept in the section of
// mode 7 and so shared by all modes; keys 2 to 4 belong to the mode. For mode 5, key 1 is read
// from "Profiles" and key 4 from "Oven Products".
int CMainFrame::GetPaneSize(int mode, int value, int defaultValue) const
{
    std::string section;
    if (!GetModeSectionName(value <= 1 ? 7 : mode, section))
        return defaultValue;
    return qrv::ReadSettingInt(section, std::to_string(value), defaultValue);
}

// Must choose the section exactly as GetPaneSize does, or a saved size is not found again. Without
// a section nothing is written.
void CMainFrame::SetPaneSize(int mode, int value, int size) const
{
    std::string section;
    if (GetModeSectionName(value <= 1 ? 7 : mode, section))
        qrv::WriteSettingInt(section, std::to_string(value), size);
}

// Decides by product feature and user level. Command 32831, for example, needs feature 8, and at
// level 0 feature 4 as well. The default answers for ids that are not listed: callers that pass
// false drop such items, while InsertProfileMenu passes true and keeps them.
bool CMainFrame::IsModeCommandAvailable(int command, bool defaultValue) const
{
    const int level = m_pApp->GetUserLevel();
    auto f = [this](int n) { return m_pApp->GetModeFlag(n); };
    switch (command) {
    case 32828:
    case 32829: return f(7) && level > 0;
    case 32830:
    case 33079: return f(9) && (level > 0 || f(5));
    case 32831:
    case 33021: return f(8) && (level > 0 || f(4));
    case 32832:
    case 32785: return level > 0;
    case 33069: return f(10) && level > 0;
    case 33070: return f(11) && level > 0;
    case 32833:
    case 33017: return true;
    default: return defaultValue;
    }
}

namespace {
// The mode that shows a file of this kind (by its extension); 0 for none.
int ModeOfFile(const std::string& path)
{
    // Indexed by the result of GetDocumentIndexFromExtension, so the order must match that
    // function. Index 7 gives 32833 and with it mode 7; an index outside 0 to 7 gives no mode.
    static constexpr int kCommands[8] = {32828, 32829, 32830, 32831, 32832, 33069, 33070, 32833};
    const int index = GetDocumentIndexFromExtension(path);
    return index < 0 || index > 7 ? 0 : CMainFrame::ModeOfCommand(kCommands[index]);
}
}  // namespace

// True when the right mode is showing at the end, including when it was showing already. The
// switch is made without restoring the mode's last document, because the caller is about to open
// this file. False means an extension without a mode or a refused switch.
bool CMainFrame::SwitchModeByName(const std::string& path)
{
    const int mode = ModeOfFile(path);
    if (mode == 0)
        return false;
    return mode == m_nMode || SwitchMode(mode, false) == 1;
}

void CMainFrame::SavePaneSizes()
{
    // Only a layout that was laid out has sizes to keep.
    if (!m_pOuterSplitter || m_nMode == 0 || m_pOuterSplitter->Room() <= 0)
        return;
    const QList<int> outer = m_pOuterSplitter->sizes();
    // Sizes are read only from a splitter with both panes in place.
    if (outer.size() == 2) {
        SetPaneSize(m_nMode, 0, m_pOuterSplitter->height());
        SetPaneSize(m_nMode, 1, outer[0]);
    }
    if (m_pInnerSplitter && m_pInnerSplitter->Room() > 0) {
        const QList<int> inner = m_pInnerSplitter->sizes();
        if (inner.size() == 2) {
            SetPaneSize(m_nMode, 2, inner[0]);
            SetPaneSize(m_nMode, 3, m_pInnerSplitter->width());
            SetPaneSize(m_nMode, 4, inner[1]);
        }
    }
}

// Takes the current layout down. The router and the frame let go of the views first, so that no
// command is sent to a view being deleted.
void CMainFrame::DisposeLayout()
{
    m_pRouter->SetActiveView(this, nullptr);
    m_pRouter->SetReportView(this, nullptr);
    m_pActiveView = m_pReportView = nullptr;
    // The views go before the splitters that hold them. An entry whose view is already gone is
    // null, and deleting null does nothing.
    for (const QPointer<CView>& view : m_Views)
        delete view.data();
    m_Views.clear();
    delete m_pOuterSplitter;
    m_pOuterSplitter = nullptr;
    // The inner splitter is a child of the outer one and was deleted with it, so only the pointer
    // is cleared.
    m_pInnerSplitter = nullptr;
    delete m_pSingleView.data();
}

// Makes a view by class name and falls back to CSrcView when the factory does not know the name.
// The result is null only when that fails as well. leftPane is passed on to a CSrcView alone, so
// that at most the left or single view of a layout opens a pending path.
CView* CMainFrame::CreateView(const std::string& className, QWidget* parent, bool leftPane)
{
    const ViewContext context{m_pDocument, this, m_pRouter};
    CView* view = ViewFactory::Instance().Create(className, context, parent);
    if (!view) {
        // A view this build does not have: the empty grey view in its pane.
        view = ViewFactory::Instance().Create("CSrcView", context, parent);
        if (auto* empty = qobject_cast<CSrcView*>(view))
            empty->SetOpensPendingPath(leftPane);
    } else if (auto* empty = qobject_cast<CSrcView*>(view)) {
        empty->SetOpensPendingPath(leftPane);
    }
    // The object name is the requested class name, also when the grey view stands in for it.
    if (view)
        view->setObjectName(QString::fromStdString(className));
    return view;
}

CViewExSplitWnd* CMainFrame::GetOuterSplitter() const { return m_pOuterSplitter; }
CViewExSplitWnd* CMainFrame::GetInnerSplitter() const { return m_pInnerSplitter; }

std::vector<CView*> CMainFrame::LayoutViews() const
{
    std::vector<CView*> views;
    for (const QPointer<CView>& view : m_Views)
        if (view)
            views.push_back(view.data());
    return views;
}

QWidget* CMainFrame::GetOtherPane(QWidget* window) const
{
    if (!m_pInnerSplitter)
        return nullptr;
    QWidget* top = m_pInnerSplitter->GetPaneWnd(0, 0);
    // Any window other than the top pane, null included, gives the top pane.
    return window == top ? m_pInnerSplitter->GetPaneWnd(1, 0) : top;
}

void CMainFrame::RedrawSplitBars()
{
    if (m_pOuterSplitter)
        m_pOuterSplitter->RedrawSplitBars();
}

// Creates the views of a mode and makes them known to the router. DisposeLayout must have run
// before, because the two splitter pointers are simply overwritten here. False means an unknown
// mode or a view that could not be made.
bool CMainFrame::BuildModeLayout(int mode)
{
    const ModeRow* row = FindMode(mode);
    if (!row)
        return false;
    m_pOuterSplitter = nullptr;
    m_pInnerSplitter = nullptr;
    if (!row->rightTop) {
        // One view fills the client area.
        CView* view = CreateView(row->left, this, true);
        if (!view)
            return false;
        m_pSingleView = view;
        m_Views.push_back(view);
        setCentralWidget(view);
        view->show();
        m_pActiveView = view;
        m_pRouter->SetActiveView(this, view);
        // The view is also the timer's context object, so the call is dropped when the view is
        // deleted before the event loop gets to it.
        QTimer::singleShot(0, view, [view] { view->setFocus(); });
    } else {
        // The client height of the layout before: the room of the panes.
        const int clientHeight = m_nClientHeight;
        auto* outer = new CViewExSplitWnd(1, 2, this);
        outer->setObjectName(QStringLiteral("OuterSplitter"));
        m_pOuterSplitter = outer;
        CView* left = CreateView(row->left, outer, true);
        if (!left)
            return false;
        outer->SetPane(0, 0, left);
        m_Views.push_back(left);
        auto* inner = new CViewExSplitReverseWnd(2, 1, outer);
        inner->setObjectName(QStringLiteral("InnerSplitter"));
        m_pInnerSplitter = inner;
        outer->SetPane(0, 1, inner);
        CView* top = CreateView(row->rightTop, inner, false);
        if (!top)
            return false;
        inner->SetPane(0, 0, top);
        m_Views.push_back(top);
        CView* bottom = CreateView(row->rightBottom, inner, false);
        if (!bottom)
            return false;
        inner->SetPane(1, 0, bottom);
        m_Views.push_back(bottom);
        setCentralWidget(outer);
        // The left width is shared by all modes; the right-hand column keeps
        // the bottom pane's height (by default a third of the client area).
        outer->SetKeptSize(GetPaneSize(mode, 1, 130));
        // The bottom pane's stored height wins. Without it the height follows from the top pane:
        // with a client height of 600 and nothing stored, the top gets 600 * 2 / 3 = 400 and the
        // bottom keeps 200. The -1 default marks "nothing stored", since 0 is a valid height.
        const int stored = GetPaneSize(mode, 4, -1);
        if (stored >= 0) {
            inner->SetKeptSize(stored);
        } else if (clientHeight > 0) {
            const int t = GetPaneSize(mode, 2, clientHeight * 2 / 3);
            inner->SetKeptSize(std::max(0, clientHeight - t));
        } else {
            // The first layout: settled when the window is shown.
            inner->SetKeptSize(-1, GetPaneSize(mode, 2, -1));
        }
        m_pActiveView = left;
        m_pReportView = top;
        // The active view takes the keyboard focus once it is shown.
        QTimer::singleShot(0, left, [left] { left->setFocus(); });
        m_pRouter->SetActiveView(this, left);
        m_pRouter->SetReportView(this, top);
    }
    // Replaces the help context of the previous mode, so the stack does not grow with each switch.
    m_pApp->PopHelpContext();
    m_pApp->PushHelpContext(row->help);
    return true;
}

// Changes the mode: asks about unsaved changes, saves the old sizes, takes the old layout down,
// builds the new one and, if wanted, reopens the document the mode showed last. Returns 1 after a
// switch, and 0 when the mode is already current or unknown or the user cancelled; nothing has
// been changed then.
int CMainFrame::SwitchMode(int mode, bool restoreDocument)
{
    if (mode == m_nMode || !FindMode(mode))
        return 0;
    // What this mode shows now is shown again when it comes back.
    const std::string shown =
        m_pDocument && m_pDocument->HasDocumentType() ? m_pDocument->GetPathName() : std::string();
    // The document is asked first: a Cancel leaves frame, mode and document
    // exactly as they were.
    if (m_pDocument && !m_pDocument->PromptSaveModified(true))
        return 0;
    // A profile shown in a library mode (a live profile started there) is
    // not that mode's document.
    if (m_nMode != 0 && (m_nMode == 7 || ModeOfFile(shown) != 7))
        m_ModeDocuments[m_nMode] = shown;
    // Uses m_nMode to choose the settings section, so it has to run before the mode number
    // changes.
    SavePaneSizes();
    m_pOverviewClass.clear();
    if (m_pProbeLayoutFrame) {
        CProbeLayoutFrame* frame = m_pProbeLayoutFrame;
        // The member is cleared before the window is deleted, so code reached during the deletion
        // does not find a half-destroyed window. The placement is saved while the window still
        // exists.
        m_pProbeLayoutFrame = nullptr;
        qrv::SaveWindowPlacement(frame, frame->GetPlacementName());
        delete frame;
    }
    m_nMode = mode;
    // This still reaches the views of the mode being left; the new ones are built further down.
    if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, UpdateHint(3));
    const int command = GetModeCommand(mode);
    if (m_wndModeBar && command > 0) {
        m_wndModeBar->SelectItemByCommand(command);
        QPixmap icon;
        if (m_wndModeBar->GetItemIcon(command, icon, true) && !icon.isNull())
            setWindowIcon(QIcon(icon));
    }
    RemoveProfileMenu();
    m_pOverviewClass = ModeOverviewClass(mode);
    // Measured now because DisposeLayout deletes the central widget. 0 stands for "not shown yet",
    // and BuildModeLayout then leaves the split to be settled when the window appears.
    m_nClientHeight = centralWidget() && centralWidget()->isVisible() ? centralWidget()->height() : 0;
    DisposeLayout();
    BuildModeLayout(mode);
    if (mode == 7)
        InsertProfileMenu();
    if (m_pDocument)
        m_pDocument->DoInitialUpdate();
    // The document this mode showed last, when its file is still there; the
    // mode's browser selects and opens it as opening a file by path does.
    const std::string again = restoreDocument ? ModeDocument(mode) : std::string();
    std::error_code ec;
    // Only a document without a type takes the remembered path, so one that is still open is not
    // replaced. The error code keeps a missing or unreadable file from throwing; it simply counts
    // as not there.
    if (m_pDocument && !again.empty() && !m_pDocument->HasDocumentType() &&
        std::filesystem::is_regular_file(again, ec)) {
        m_pDocument->SetPathName(again, false);
        m_pDocument->DoInitialUpdate();
        // When the browser did not open exactly this file, the document starts empty, so the path
        // set above is not left standing for something that is not shown.
        if (!m_pDocument->HasDocumentType() || m_pDocument->GetPathName() != again)
            m_pDocument->OnNewDocument();
    }
    // A first start gives the browser the width of its names; a width the
    // user has set (kept in the settings) wins from then on.
    if (m_pOuterSplitter && GetPaneSize(mode, 1, -1) < 0) {
        // The pane is only ever widened here: with names that need 210 and the default of 130 it
        // becomes 210, while the -1 for "no tree" changes nothing.
        const int content = LeftPaneContentWidth();
        if (content > m_pOuterSplitter->KeptSize())
            m_pOuterSplitter->SetKeptSize(content);
    }
    // An open overview window stays across modes and takes the new mode's view; it is hidden, not
    // closed, when the mode has none.
    if (m_pOverviewFrame) {
        if (!m_pOverviewClass.empty())
            m_pOverviewFrame->SetView(m_pOverviewClass);
        else
            m_pOverviewFrame->hide();
    }
    UpdateFrameTitle();
    if (m_wndStatusBar)
        m_wndStatusBar->update();
    return 1;
}

// --- Views -----------------------------------------------------------------------------

namespace {
UpdateHint MakeHint(int hint, void* object)
{
    return object ? UpdateHint(hint, static_cast<const void*>(object)) : UpdateHint(hint);
}
}  // namespace

// In a split layout the hint is aimed at the report view's window, with the active view given as
// the sender. In a layout of one view there is no report view, and all views are told. The result
// is 1 also without a document.
int CMainFrame::NotifyViews(int hint, void* object)
{
    if (!m_pDocument)
        return 1;
    if (!m_pReportView)
        m_pDocument->UpdateAllViews(nullptr, MakeHint(hint, object));
    else
        m_pDocument->UpdateViewsFrom(m_pActiveView, m_pReportView->Window(), MakeHint(hint, object));
    return 1;
}

void CMainFrame::UpdateAllViews(int hint, void* object)
{
    if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, MakeHint(hint, object));
}

// Does nothing for a document that has no path yet; no file dialog is opened from here.
void CMainFrame::SaveCurrentDocument()
{
    if (m_pDocument && !m_pDocument->GetPathName().empty())
        m_pDocument->SaveToFile(m_pDocument->GetPathName());
}

void CMainFrame::AddToRecentFileList(const std::string& path) { m_pApp->AddToRecentFileList(path); }

// Filled by SwitchMode when a mode is left, so it is empty for a mode that has not been left yet.
std::string CMainFrame::ModeDocument(int mode) const
{
    const auto it = m_ModeDocuments.find(mode);
    return it == m_ModeDocuments.end() ? std::string() : it->second;
}

// Centres a window of at most 1100 by 760 in the available area. For 1920 by 1040 at the origin it
// is 1100 by 760 at 410, 140; for 1024 by 700 it is 1008 by 652 at 8, 24. Very small screens still
// get 200 by 150.
QRect CMainFrame::FirstStartGeometry(const QRect& available)
{
    // Room is left for the window manager's frame and title bar.
    const int width = std::max(200, std::min(1100, available.width() - 16));
    const int height = std::max(150, std::min(760, available.height() - 48));
    const int left = available.left() + std::max(0, (available.width() - width) / 2);
    const int top = available.top() + std::max(0, (available.height() - height) / 2);
    return QRect(left, top, width, height);
}

// The width at which the names in the left tree are fully visible, or -1 without a splitter or a
// tree. It is limited to a third of the window but not below 130: in a window 1200 wide, names
// that need 450 get 400.
int CMainFrame::LeftPaneContentWidth() const
{
    if (!m_pOuterSplitter)
        return -1;
    QWidget* left = m_pOuterSplitter->widget(0);
    auto* tree = left ? left->findChild<QTreeView*>() : nullptr;
    if (!tree)
        return -1;
    // (The view's own hint: QTreeView keeps its override protected.)
    const QAbstractItemView* items = tree;
    // Column width, both frame edges, the scroll bar and a small reserve.
    int wanted = items->sizeHintForColumn(0) + 2 * tree->frameWidth() + tree->verticalScrollBar()->sizeHint().width() + 4;
    wanted = std::max(wanted, left->minimumSizeHint().width());
    const int most = std::max(130, width() / 3);
    return std::min(wanted, most);
}

void CMainFrame::DocumentTitleChanged()
{
    // The flag is taken over here so that the next idle pass does not rebuild the same title
    // again.
    if (m_pDocument)
        m_nLastModified = m_pDocument->IsModified() ? 1 : 0;
    UpdateFrameTitle();
}

// Asks for a path for a document of the given type and returns it, or an empty string when the
// type has no extension or the user cancels. It does not write the file.
std::string CMainFrame::AskSaveAsPath(const std::string& currentPath, int documentType)
{
    const std::string extension = DocumentExtension(documentType);
    if (extension.empty())
        return {};
    // The filter of the document's kind from the table of every kind.
    const std::string all = m_pApp->LoadString(1273);
    std::string filter;
    size_t at = 0;
    // The table alternates names and patterns. In "A|*.a|B|*.b||" the first round takes "A" with
    // "*.a", the next "B" with "*.b"; then the closing bar stands at the current position and the
    // loop ends. For extension "b" the filter becomes "B|*.b||". A kind that is not in the table
    // leaves the filter empty.
    while (at < all.size()) {
        const size_t bar = all.find('|', at);
        if (bar == std::string::npos || bar == at)
            break;
        const size_t end = all.find('|', bar + 1);
        const std::string patterns = all.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        if (qrv::EqualNoCase(patterns, "*." + extension))
            filter = all.substr(at, (end == std::string::npos ? all.size() : end) - at) + "||";
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    const std::filesystem::path current(currentPath);
    // A document without a folder of its own is offered the library folder of its type.
    std::string folder = current.has_parent_path() ? current.parent_path().string() : std::string();
    if (folder.empty())
        qrv::GetFolderSetting(DocumentLibraryFolder(documentType), folder);
    CFileDialogEx dialog(false, extension, current.filename().string(),
                         OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter, this);
    dialog.m_ofn.title = CommandTip(LoadCommandString(57604));
    dialog.m_ofn.initialDir = folder;
    // When m_RunFileDialog is set it answers in place of the real dialog.
    const int answer = m_RunFileDialog ? m_RunFileDialog(dialog) : dialog.DoModal();
    if (answer != IDOK_DIALOG || dialog.m_ofn.file.empty())
        return {};
    // The document's kind is decided by the extension: a name typed without
    // it gets it.
    std::string path = dialog.m_ofn.file;
    // Compares kinds, not letters. For extension "b", "report" becomes "report.b", and a name with
    // another kind's extension, "report.x", becomes "report.x.b".
    if (GetDocumentIndexFromExtension(path) != FileKindFromDocumentType(documentType))
        path += "." + extension;
    return path;
}

std::string CMainFrame::AskSavePath(const std::string& title)
{
    // Proposes the document's title in the current folder; the chosen path
    // comes back as its bytes.
    CFileDialogEx dialog(false, std::string(), title, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, std::string(), this);
    const int answer = m_RunFileDialog ? m_RunFileDialog(dialog) : dialog.DoModal();
    if (answer != IDOK_DIALOG)
        return {};
    return dialog.m_ofn.file;
}

// The question about unsaved changes comes first, as a Cancel must leave everything open. Layout,
// placement and pane sizes are saved before the base class handles the close, while the window
// still has its final shape.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_pDocument && !m_pDocument->SaveModified()) {
        event->ignore();
        return;
    }
    delete m_pProbeLayoutFrame.data();
    // Passes false because the user has just answered the question about saving.
    CloseRealTimeWindow(false);
    SaveBarState();
    qrv::SaveWindowPlacement(this, "Mainframe");
    SavePaneSizes();
    QMainWindow::closeEvent(event);
    FreePngCache();
}

// --- Mode bar ---------------------------------------------------------------------------

void CMainFrame::CreateModeBar()
{
    m_wndModeBar = new COutlook2Ctrl(this);
    m_wndModeBar->SetCommandHandlers([this](int id) { return QueryCommand(id); },
                                     [this](int id) { ExecuteCommand(id); });
    m_pModeBarDock = new QDockWidget(this);
    // The saved layout finds the dock by this name.
    m_pModeBarDock->setObjectName(QStringLiteral("ModeBarDock"));
    // An empty widget in place of the title bar hides it. Together with the missing dock features
    // this keeps the bar where it is, and it is shown or hidden only by the program.
    m_pModeBarDock->setTitleBarWidget(new QWidget(m_pModeBarDock));
    m_pModeBarDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pModeBarDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_pModeBarDock->setWidget(m_wndModeBar);
    addDockWidget(Qt::LeftDockWidgetArea, m_pModeBarDock);
}

// Fills the mode bar from the menu model and the features. It reads the first and third top-level
// menus by position, so it has to run before AdjustMainMenu removes any menu.
void CMainFrame::BuildModeBar()
{
    if (!m_wndModeBar)
        return;
    setWindowIcon(QIcon());
    m_wndModeBar->RemoveAll();
    m_wndModeBar->AddFolder(Q(m_pApp->LoadString(1028)), ItemIcon(343));
    const bool hasMenu = !m_MenuModel.items.empty();
    if (hasMenu && m_MenuModel.items.size() > 2) {
        m_wndModeBar->AddGroup(WithoutAmpersand(m_MenuModel.items[2].text));
        // The Download Express item: the text of its menu item.
        std::string text;
        if (const CMenuItem* item = m_MenuModel.FindCommand(ID_DOWNLOAD_EXPRESS))
            text = item->text;
        else
            text = CommandTip(LoadCommandString(ID_DOWNLOAD_EXPRESS));
        m_wndModeBar->AddImageItem(ItemIcon(kDownloadExpressItem.smallImage), WithoutAmpersand(text),
                                   kDownloadExpressItem.smallImage, kDownloadExpressItem.bigImage,
                                   ID_DOWNLOAD_EXPRESS);
    }
    // The second group is named after the first entry of the first menu, and stays unnamed when
    // that menu is missing or empty.
    QString openText;
    if (hasMenu && !m_MenuModel.items[0].items.empty())
        openText = WithoutAmpersand(m_MenuModel.items[0].items[0].text);
    m_wndModeBar->AddGroup(openText);
    const int level = m_pApp->GetUserLevel();
    auto feature = [this](int n) { return m_pApp->GetModeFlag(n); };
    std::vector<int> commands;
    // A Basic user gets at most three modes, chosen by features 5 and 4, with Profiles always
    // among them. The order of the pushes is the order on the bar.
    if (level == 0) {
        if (feature(5))
            commands.push_back(ID_MODE_PROBE_LAYOUT);
        if (feature(4))
            commands.push_back(ID_MODE_PAINT_TYPES);
        commands.push_back(ID_MODE_PROFILES);
    } else {
        if (feature(7))
            commands.insert(commands.end(), {ID_MODE_OVENS, ID_MODE_OVEN_SETUP});
        if (feature(9))
            commands.push_back(ID_MODE_PROBE_LAYOUT);
        if (feature(8))
            commands.push_back(ID_MODE_PAINT_TYPES);
        if (feature(10))
            commands.push_back(ID_MODE_TOLERANCE_BANDS);
        if (feature(11))
            commands.push_back(ID_MODE_TARVEL_CURES);
        commands.insert(commands.end(), {ID_MODE_TEMPLATES, ID_MODE_PROFILES});
    }
    for (int command : commands) {
        const ModeBarItem& item = ModeBarItemOf(command);
        m_wndModeBar->AddImageItem(ItemIcon(item.smallImage), Q(m_pApp->LoadString(item.text)), item.smallImage,
                                   item.bigImage, command);
    }
    // Before the first switch, and in a mode without an item of its own, the Profiles item is
    // selected.
    const int current = m_nMode ? GetModeCommand(m_nMode) : ID_MODE_PROFILES;
    m_wndModeBar->SelectItemByCommand(current > 0 ? current : ID_MODE_PROFILES);
    QPixmap icon;
    if (m_wndModeBar->GetItemIcon(current, icon, true) && !icon.isNull())
        setWindowIcon(QIcon(icon));
}

// --- Status bar -------------------------------------------------------------------------

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new CPaneStatusBarEx(this);
    setStatusBar(m_wndStatusBar);
    // The mode bar is created after the status bar, so these functions test for it on each call
    // instead of capturing it.
    m_wndStatusBar->m_ModeDescription = [this] {
        QString text;
        if (m_wndModeBar)
            m_wndModeBar->GetItemText(GetModeCommand(m_nMode), text, true);
        return text;
    };
    m_wndStatusBar->m_DrawPane = [this](QPainter& p, int index, const QRect& inside) {
        return DrawStatusPane(p, index, inside);
    };
    connect(m_wndStatusBar, &CPaneStatusBar::paneLeftPressed, this, &CMainFrame::OnStatusPanePressed);
    connect(m_wndStatusBar, &CPaneStatusBar::paneLeftDoubleClicked, this, &CMainFrame::OnStatusPaneDoubleClicked);
    connect(m_wndStatusBar, &CPaneStatusBar::paneRightReleased, this, &CMainFrame::OnStatusPaneRightReleased);
    // Started in SetStatusBarPanes, once the panes exist. Each second it brings the clock and the
    // lock keys up to date.
    m_pStatusClock = new QTimer(m_wndStatusBar);
    m_pStatusClock->setInterval(1000);
    connect(m_pStatusClock, &QTimer::timeout, this, &CMainFrame::UpdateStatusBarUI);
}

// Reads from the settings which panes are shown and rebuilds the bar from them. It runs at
// start-up and again after the customize dialog, so it must work on a bar that already has panes.
bool CMainFrame::SetStatusBarPanes()
{
    std::vector<int> ids;
    // 0 stands for "not shown", which cannot clash with a real position, because pane 0 is always
    // the message pane.
    m_nDatePane = m_nTimePane = 0;
    for (int i = 0; i < 9; ++i) {
        m_bPaneEnabled[size_t(i)] = qrv::ReadSettingInt("Status bar", std::to_string(i), kStatusPanes[i].defaultOn);
        // The first and the last pane are always shown, whatever the settings say, since other
        // methods rely on both.
        if (i == 0 || i == 8)
            m_bPaneEnabled[size_t(i)] = 1;
        if (!m_bPaneEnabled[size_t(i)])
            continue;
        // The position is the number of panes accepted so far. With the default flags, rows 0, 2,
        // 6, 7 and 8 are on, and row 6 finds two ids before it and gets position 2.
        if (kStatusPanes[i].id == ID_DATE_PANE)
            m_nDatePane = int(ids.size());
        if (kStatusPanes[i].id == ID_TIME_PANE)
            m_nTimePane = int(ids.size());
        ids.push_back(kStatusPanes[i].id);
    }
    m_pStatusClock->start();
    if (!m_wndStatusBar->SetIndicators(ids))
        return false;
    const int last = m_wndStatusBar->GetCount() - 1;
    m_wndStatusBar->SetPaneStyle(last, m_wndStatusBar->GetPaneStyle(last) | SBPS_NOBORDERS);
    const int mode = m_wndStatusBar->CommandToIndex(ID_MODE_PANE);
    int id;
    unsigned style;
    int width;
    // The logger pane may be switched off; its lookup then finds no pane and the width is left
    // alone.
    if (m_wndStatusBar->GetPaneInfo(mode, id, style, width))
        m_wndStatusBar->SetPaneInfo(mode, id, style, 30);
    const int logger = m_wndStatusBar->CommandToIndex(ID_LOGGER_PANE);
    if (m_wndStatusBar->GetPaneInfo(logger, id, style, width))
        m_wndStatusBar->SetPaneInfo(logger, id, style, 30);
    // Forgetting the known states makes the next update redraw each lock-key pane that is shown.
    m_LockKeyOn.clear();
    UpdateStatusBarUI();
    return true;
}

void CMainFrame::UpdateStatusBarUI()
{
    if (!m_wndStatusBar)
        return;
    UpdateClockPanes();
    for (int id : {ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL, ID_INDICATOR_KANA}) {
        const int index = m_wndStatusBar->CommandToIndex(id);
        if (index < 0)
            continue;
        const bool on = m_LockKeyState && m_LockKeyState(id);
        const auto known = m_LockKeyOn.find(id);
        // A pane is redrawn when its state has changed or was not known yet, so the timer causes
        // no needless painting.
        if (known != m_LockKeyOn.end() && known->second == on)
            continue;
        m_LockKeyOn[id] = on;
        m_wndStatusBar->update(m_wndStatusBar->GetItemRect(index));
    }
}

bool CMainFrame::IsLockKeyOn(int paneId) const
{
    const auto it = m_LockKeyOn.find(paneId);
    return it != m_LockKeyOn.end() && it->second;
}

// Must run on the user-interface thread, which the handler set in the constructor takes care of.
void CMainFrame::ShowLoggerActivity(int state)
{
    if (!m_wndStatusBar)
        return;  // still being created
    SetStatusStateImage(state);
    UpdateStatusBarUI();
}

// Writes date and time in the locale's own forms and fits each pane to its text. The width is set
// only when it differs, because setting it every second would lay the bar out again each time.
void CMainFrame::UpdateClockPanes()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    for (int id : {ID_DATE_PANE, ID_TIME_PANE}) {
        const int index = m_wndStatusBar->CommandToIndex(id);
        if (index < 0)
            continue;
        const QString shown = QString::fromStdString(qrv::FormatDisplayDate(local, id == ID_DATE_PANE ? "%x" : "%X"));
        int paneId;
        unsigned style;
        int width;
        m_wndStatusBar->GetPaneInfo(index, paneId, style, width);
        const int needed = m_wndStatusBar->fontMetrics().horizontalAdvance(shown) + 2;
        if (needed != width)
            m_wndStatusBar->SetPaneInfo(index, paneId, style & ~unsigned(SBPS_DISABLED), needed);
        m_wndStatusBar->SetPaneText(index, shown);
    }
}

void CMainFrame::SetStatusStateImage(int cell)
{
    // Keeps the value within the three colours that DrawStatusPane indexes with it.
    m_nStatusState = std::clamp(cell, 0, 2);
    if (m_wndStatusBar) {
        const int index = m_wndStatusBar->CommandToIndex(ID_LOGGER_PANE);
        // repaint draws at once, where update would wait for the event loop and might show the
        // change only after the logger call is over.
        if (index >= 0)
            m_wndStatusBar->repaint(m_wndStatusBar->GetItemRect(index));
    }
}

// Draws the panes that show more than plain text. False leaves a pane to the status bar's own
// drawing.
bool CMainFrame::DrawStatusPane(QPainter& p, int index, const QRect& inside)
{
    const int id = m_wndStatusBar->GetItemID(index);
    const QColor face = m_wndStatusBar->palette().color(QPalette::Button);
    switch (id) {
    case ID_INDICATOR_CAPS:
    case ID_INDICATOR_NUM:
    case ID_INDICATOR_SCRL:
    case ID_INDICATOR_KANA: {
        // The key's name, black while the key is on, grey while it is off.
        const bool on = IsLockKeyOn(id);
        p.fillRect(inside, face);
        p.setPen(on ? QColor(0, 0, 0) : QColor(127, 127, 127));
        p.drawText(inside, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Q(m_pApp->LoadString(id)));
        return true;
    }
    case ID_LOGGER_PANE: {
        // The cell of the logger's activity: idle, a logger call, sending
        // settings.
        p.fillRect(inside, face);
        static const QColor kCells[3] = {QColor(128, 128, 128), QColor(0, 176, 0), QColor(230, 140, 0)};
        const int side = std::min(10, inside.height());
        const QRect cell(inside.left(), inside.top() + 1, side, side);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(64, 64, 64));
        p.setBrush(kCells[m_nStatusState]);
        p.drawEllipse(cell.adjusted(0, 0, -1, -1));
        p.setBrush(Qt::NoBrush);
        p.setRenderHint(QPainter::Antialiasing, false);
        return true;
    }
    case ID_MODE_PANE: {
        // The picture of the current mode's item in a square of the pane's
        // height; the window's icon without one.
        const QRect area = inside.adjusted(0, 0, 0, 0);
        p.fillRect(area, face);
        // The item's picture is scaled to this square. The window icon used in its place keeps 16
        // pixels and is centred in height: a pane 20 high gives an offset of 2.
        const int side = area.height();
        const QRect square(area.left(), area.top(), side, side);
        const int command = GetModeCommand(m_nMode);
        const QImage* image = m_wndModeBar ? m_wndModeBar->GetItemImage(command, true) : nullptr;
        if (image)
            p.drawImage(square, *image);
        else if (!windowIcon().isNull())
            p.drawPixmap(QRect(area.left(), area.top() + (side - 16) / 2, 16, 16), windowIcon().pixmap(16, 16));
        // Under the mouse it looks like a button: a raised inner edge.
        if (!menuBar()->actions().isEmpty() && m_wndStatusBar->HotPane() == index) {
            const QPalette pal = m_wndStatusBar->palette();
            const QRect edge = area.adjusted(0, 0, -1, -1);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(edge.topLeft(), edge.topRight());
            p.drawLine(edge.topLeft(), edge.bottomLeft());
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(edge.bottomLeft(), edge.bottomRight());
            p.drawLine(edge.topRight(), edge.bottomRight());
        }
        return true;
    }
    default: return false;
    }
}

void CMainFrame::OnStatusPanePressed(int index)
{
    if (m_wndStatusBar->GetItemID(index) == ID_MODE_PANE)
        ShowModeMenu(index, false);
}

// Id 0 is the message pane; a double click there opens the customize dialog.
void CMainFrame::OnStatusPaneDoubleClicked(int index)
{
    if (m_wndStatusBar->GetItemID(index) == 0)
        ExecuteCommand(ID_CUSTOMIZE_STATUS_BAR);
}

void CMainFrame::OnStatusPaneRightReleased(int index)
{
    const int id = m_wndStatusBar->GetItemID(index);
    if (id == ID_MODE_PANE) {
        ShowModeMenu(index, true);
        return;
    }
    const QRect pane = m_wndStatusBar->GetItemRect(index);
    // For the wide message pane the menu opens at the right end, for the other panes at the left
    // edge.
    ShowBarMenu(m_wndStatusBar->mapToGlobal(id == 0 ? pane.topRight() : pane.topLeft()));
}

// Lists the commands of the mode menu with their texts; an id of 0 stands for a separator between
// two groups. The items come from the first entry of the fourth menu.
std::vector<std::pair<int, std::string>> CMainFrame::ModeMenuItems() const
{
    std::vector<std::pair<int, std::string>> items;
    // The menu is loaded anew instead of taken from m_MenuModel, because AdjustMainMenu removes
    // the fourth menu for a Basic user.
    std::optional<CMenuModel> menu = LoadMenuResource(128);
    if (!menu || menu->items.size() < 4)
        return items;
    const CMenuItem& view = menu->items[3];
    if (view.items.empty() || !view.items[0].popup)
        return items;
    for (const CMenuItem& group : view.items[0].items) {
        if (!group.popup)
            continue;
        if (!items.empty())
            items.emplace_back(0, std::string());
        for (const CMenuItem& item : group.items)
            if (!item.separator && !item.popup && IsModeCommandAvailable(item.id, false))
                items.emplace_back(item.id, item.text);
    }
    return items;
}

void CMainFrame::ShowModeMenu(int paneIndex, bool)
{
    QMenu menu(this);
    for (const auto& [id, text] : ModeMenuItems()) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(Q(text));
        action->setData(id);
        const qrv::cmd::CmdUI ui = QueryCommand(id);
        action->setEnabled(ui.enabled);
        action->setCheckable(ui.checked.has_value());
        action->setChecked(ui.checked.value_or(false));
    }
    // This menu has no connection to OnMenuActive, so the message pane is widened here by hand and
    // put back below.
    m_bMenuActive = true;
    ExpandMessagePane();
    // Above the pane, so that the pane stays in sight.
    const QRect pane = m_wndStatusBar->GetItemRect(paneIndex);
    // A menu 200 high over a pane 20 high opens 220 above the pane's bottom edge and so ends where
    // the pane begins.
    const QPoint at = m_wndStatusBar->mapToGlobal(pane.bottomLeft()) - QPoint(0, menu.sizeHint().height() + pane.height());
    QAction* chosen = menu.exec(at);
    // The panes are put back before the command runs, so the command finds the status bar in its
    // normal state.
    RestoreStatusPanes();
    if (chosen)
        ExecuteCommand(chosen->data().toInt());
}

void CMainFrame::OnMenuActive(bool active)
{
    if (active) {
        m_bMenuActive = true;
        ExpandMessagePane();
    } else {
        RestoreStatusPanes();
    }
}

// Gives the message pane the room of the panes before the mode pane, so that long menu prompts can
// be read. The old panes are saved first for RestoreStatusPanes.
void CMainFrame::ExpandMessagePane()
{
    // Panes already saved mean the bar is widened already; saving again would overwrite the
    // originals with the widened ones.
    if (!m_bMenuActive || !m_SavedPanes.empty())
        return;
    const int mode = m_wndStatusBar->CommandToIndex(ID_MODE_PANE);
    // Kept for the way back, since pane 1 may carry the mode pane's id in the meantime.
    m_nModePaneIndex = mode;
    if (mode < 1)
        return;
    for (int i = 0; i <= mode; ++i) {
        CPaneInfo info;
        m_wndStatusBar->GetPaneInfoWithText(i, info);
        m_SavedPanes.push_back(info);
    }
    // The message pane reaches the right edge of the pane before the mode pane.
    const int right = m_wndStatusBar->GetItemRect(mode == 1 ? 0 : mode - 1).right();
    const int modeWidth = m_SavedPanes[size_t(mode)].width;
    // With the mode pane at index 4, pane 1 becomes an empty copy of it with twice the width, and
    // panes 2 and 3 lose their borders and shrink to width 0. With the mode pane at index 1 there
    // is nothing in between to shrink.
    if (mode > 1) {
        CPaneInfo copy = m_SavedPanes[size_t(mode)];
        copy.width = 2 * modeWidth;
        copy.text.clear();
        m_wndStatusBar->SetPaneInfoWithText(1, copy);
        for (int i = 2; i < mode; ++i)
            m_wndStatusBar->SetPaneInfo(i, m_SavedPanes[size_t(i)].id, m_SavedPanes[size_t(i)].style | SBPS_NOBORDERS, 0);
    }
    CPaneInfo message = m_SavedPanes[0];
    message.style = SBPS_NOBORDERS | SBPS_POPOUT;
    message.width = std::max(0, right - 6);
    m_wndStatusBar->SetPaneInfoWithText(0, message);
}

void CMainFrame::RestoreStatusPanes()
{
    m_bMenuActive = false;
    if (m_SavedPanes.empty())
        return;
    // The panes before the mode pane are put back; the mode pane itself was saved but not changed.
    const int upTo = m_nModePaneIndex > 0 ? m_nModePaneIndex : 1;
    for (int i = 0; i < upTo && i < int(m_SavedPanes.size()); ++i)
        m_wndStatusBar->SetPaneInfoWithText(i, m_SavedPanes[size_t(i)]);
    m_SavedPanes.clear();
}

// Shows the flags in a dialog and applies the answer. The indices are the rows of kStatusPanes,
// which is why row 4 stands out of order here. A Cancel leaves flags and settings as they are.
void CMainFrame::OnCustomizeStatusBar()
{
    CDlgStatusBarCustomize dialog(this);
    auto& f = m_bPaneEnabled;
    dialog.m_bNumLock = f[1];
    dialog.m_bCapsLock = f[2];
    dialog.m_bScrollLock = f[3];
    dialog.m_bDate = f[5];
    dialog.m_bTime = f[6];
    dialog.m_bKanja = f[4];
    dialog.m_bLogger = f[7];
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    f[1] = dialog.m_bNumLock;
    f[2] = dialog.m_bCapsLock;
    f[3] = dialog.m_bScrollLock;
    f[5] = dialog.m_bDate;
    f[6] = dialog.m_bTime;
    f[4] = dialog.m_bKanja;
    f[7] = dialog.m_bLogger;
    f[0] = f[8] = 1;
    for (int i = 0; i < 9; ++i)
        qrv::WriteSettingInt("Status bar", std::to_string(i), f[size_t(i)]);
    // Reads the flags back from the settings, so it has to come after they are written.
    SetStatusBarPanes();
}

// --- Tool windows -------------------------------------------------------------------------

void CMainFrame::ToggleOverview()
{
    if (!m_pOverviewFrame) {
        auto* frame = new COverviewFrame(this);
        frame->Create(Q(m_pApp->LoadString(1115)), 256, this);
        m_pOverviewFrame = frame;
        frame->show();
        if (!m_pOverviewClass.empty())
            frame->SetView(m_pOverviewClass);
        return;
    }
    m_pOverviewFrame->setVisible(!m_pOverviewFrame->isVisible());
}

void CMainFrame::ToggleProbeLayout()
{
    if (!m_pProbeLayoutFrame) {
        auto* frame = new CProbeLayoutFrame(this);
        frame->Create(Q(m_pApp->LoadString(1165)), 256, this);
        m_pProbeLayoutFrame = frame;
        frame->show();
        return;
    }
    m_pProbeLayoutFrame->setVisible(!m_pProbeLayoutFrame->isVisible());
}

// Shows or hides the script editor, or the output window when output is true, and creates the
// window on first use.
void CMainFrame::ToggleScriptFrame(bool output)
{
    QPointer<qrv::scripteditor::CScriptFrame> existing =
        output ? QPointer<qrv::scripteditor::CScriptFrame>(m_pOutputFrame.data()) : m_pScriptFrame;
    if (existing) {
        existing->setVisible(!existing->isVisible());
        return;
    }
    std::string folder;
    m_pApp->GetProgramFolder(folder);
    // Set each time one of the two windows is created, so that a new window gets the language in
    // force at that moment.
    SetScriptEditorEnvironment({folder, m_pApp->GetLanguageId(), m_pApp->GetCopyrightText(0)});
    // What the script editor's Execute writes is shown at once.
    qrv::scripteditor::SetOutputHandler([this](const std::string& text) {
        AppendOutputText(text);
        if (m_pOutputFrame) {
            m_pOutputFrame->show();
            m_pOutputFrame->raise();
        }
    });
    const ViewContext context{m_pDocument, this, m_pRouter};
    if (output) {
        auto* frame = new qrv::scripteditor::COutputFrame(context, this);
        // The member is set before Create, so code that runs during the creation finds this window
        // and does not make a second one.
        m_pOutputFrame = frame;
        frame->Create(Q(m_pApp->LoadString(51682)));
        frame->show();
        KeepInsideScreen(frame);
    } else {
        auto* frame = new qrv::scripteditor::CScriptFrame(context, this);
        m_pScriptFrame = frame;
        frame->Create(Q(m_pApp->LoadString(51620)));
        frame->show();
        KeepInsideScreen(frame);
    }
}

// Text that arrives before the output window was opened is not lost: the window is created, hidden
// at once and filled, and shows the text when the user opens it. Callers that want it seen have to
// show it themselves.
void CMainFrame::AppendOutputText(const std::string& text)
{
    if (!m_pOutputFrame) {
        ToggleScriptFrame(true);
        if (m_pOutputFrame)
            m_pOutputFrame->hide();
    }
    if (m_pOutputFrame)
        m_pOutputFrame->AppendOutputText(text);
}

void CMainFrame::AppendOutputChar(char c) { AppendOutputText(std::string(1, c)); }

void CMainFrame::ClearOutput()
{
    if (m_pOutputFrame)
        m_pOutputFrame->ClearOutput();
}

// Creates the window hidden when there is none, so that a caller can work with the view without
// the user seeing it. The result can still be null.
CView* CMainFrame::GetProbeLayoutView()
{
    if (!m_pProbeLayoutFrame) {
        ToggleProbeLayout();
        if (m_pProbeLayoutFrame)
            m_pProbeLayoutFrame->hide();
    }
    return m_pProbeLayoutFrame ? m_pProbeLayoutFrame->GetActiveView() : nullptr;
}

void CMainFrame::CloseRealTimeWindow(bool save)
{
    // The cast gives null both for no window and for one of another class, and then nothing is
    // closed.
    if (auto* window = qobject_cast<qrv::logger::CDlgConfigureTest*>(m_pRealTimeWindow.data()))
        window->DestroyModeless();
    m_pRealTimeWindow = nullptr;
    if (save)
        SaveCurrentDocument();
}

// A closed window is forgotten here, so the next toggle creates a new one instead of using the old
// pointer.
void CMainFrame::OnChildClosed(QWidget* window)
{
    if (window == m_pOverviewFrame)
        m_pOverviewFrame = nullptr;
    if (window == m_pProbeLayoutFrame)
        m_pProbeLayoutFrame = nullptr;
}

// --- Profile menu -------------------------------------------------------------------------

void CMainFrame::InsertProfileMenu()
{
    // Removing the old one first means that repeated calls do not leave two Profile menus.
    RemoveProfileMenu();
    // Menu 214: popup 4 for a Basic user, popup 3 for the others.
    std::optional<CMenuItem> resource = LoadMenuPopup(214, m_pApp->GetUserLevel() == 0 ? 4 : 3);
    if (!resource)
        return;
    CMenuItem popup = std::move(*resource);
    // Goes from the end to the start, so erasing an item does not move those still to be visited.
    // Item 0 is not tested and always stays.
    for (int i = int(popup.items.size()) - 1; i >= 1; --i) {
        const CMenuItem& item = popup.items[size_t(i)];
        if (!item.separator && !item.popup && !IsModeCommandAvailable(item.id, true))
            popup.items.erase(popup.items.begin() + i);
    }
    auto* menu = new QMenu(Q(m_pApp->LoadString(1155)), this);
    menu->setObjectName(QStringLiteral("ProfileMenu"));
    for (const CMenuItem& item : popup.items) {
        if (item.separator)
            menu->addSeparator();
        else if (!item.popup)
            menu->addAction(MakeAction(item.id, item.text));
    }
    m_MenuTips->Watch(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuUI(menu); });
    connect(menu, &QMenu::aboutToShow, this, [this] { OnMenuActive(true); });
    connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuActive(false); });
    const QList<QAction*> top = menuBar()->actions();
    // Places the menu before the last two: with five menus the position is 3. With fewer than two
    // it is 0, and on an empty bar the menu is simply added.
    const int position = std::max(0, int(top.size()) - 2);
    if (position < top.size())
        menuBar()->insertMenu(top[position], menu);
    else
        menuBar()->addMenu(menu);
    m_nProfileMenuPos = position;
    m_pProfileMenu = menu;
}

QMenu* CMainFrame::ProfileMenu() const { return m_pProfileMenu.data(); }

// Deleting the menu leaves its commands alone, as their actions belong to the frame and are used
// again by MakeAction. A call without a menu only resets the position.
void CMainFrame::RemoveProfileMenu()
{
    if (m_pProfileMenu) {
        menuBar()->removeAction(m_pProfileMenu->menuAction());
        delete m_pProfileMenu.data();
    }
    m_nProfileMenuPos = -1;
}

// Like NotifyViews, but aimed at the pane opposite the report view. The report view is the top
// right pane, so this is the bottom one.
int CMainFrame::NotifyOtherPane(int hint, void* object)
{
    if (!m_pDocument)
        return 1;
    const UpdateHint h = object ? UpdateHint(hint, static_cast<const void*>(object)) : UpdateHint(hint);
    if (!m_pReportView)
        m_pDocument->UpdateAllViews(nullptr, h);
    else
        m_pDocument->UpdateViewsFrom(m_pActiveView, GetOtherPane(m_pReportView), h);
    return 1;
}

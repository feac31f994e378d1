#include "app/mainframe.h"

#include "app/commandimages.h"
#include "app/cqrvapp.h"
#include "app/languagetoolbar.h"
#include "app/loggerhost.h"
#include "app/menutips.h"
#include "app/resources.h"
#include "data/documenttype.h"
#include "data/profiledocument.h"
#include "data/resourceformat.h"
#include "data/srcdoc.h"
#include "logger/downloadcommand.h"
#include "settings/placement.h"
#include "settings/settings.h"
#include "ui/common/pngpicture.h"
#include "ui/common/programtoolbar.h"
#include "ui/controls/viewfactory.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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
constexpr BarRow kBars[4] = {
    {128, 1014, 32850, 28},
    {137, 1015, 32851, 27},
    {191, 1097, 32852, 30},
    {192, 1098, 32853, 30},
};

// Modes: number, command, settings section, help id, mode-bar string, views.
struct ModeRow {
    int mode;
    int command;
    const char* section;
    uint32_t help;
    int caption;
    const char* left;
    const char* rightTop;
    const char* rightBottom;
};
constexpr ModeRow kModes[] = {
    {2, 32828, "Oven Configuration", 72150, 1016, "CViewOvenTree", "CViewGraphContainer", "COvenView"},
    {3, 32829, "Oven Setup", 72210, 1017, "CViewOvenSetupTree", "CViewGraphContainer", "CViewOvenSetup"},
    {4, 32830, "Probe Positions", 72260, 1018, "CViewProbesDir", "CViewProbeImage", "CViewProbeSetup"},
    {5, 32831, "Oven Products", 41690, 1019, "CViewProductsDirectory", "CViewProductCharts", "CViewProductSetup"},
    {6, 32832, "Templates", 72380, 1020, "CViewTemplateDirectory", "CViewGraphContainer", "CTemplateScrollView"},
    {7, 32833, "Profiles", 41720, 1021, "CViewProfileDirectory", "CViewGraphContainer", "CProfileDataView"},
    {13, 33069, "Tolerance", 72440, 1335, "CViewToleranceBandsDir", "CViewGraphContainer", "CViewToleranceBandSetup"},
    {14, 33070, "Tarvel Curves", 72470, 1336, "CViewTarvelCurvesDir", "CViewGraphContainer", "CViewTarvelCurveSetup"},
};

const ModeRow* FindMode(int mode)
{
    for (const ModeRow& row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Id of the text of the item that replaces "Save As Special" for Basic users.
constexpr int IDS_SAVE_ZOOM_AS = 54000;
constexpr int ID_FILE_SAVE_ZOOM_AS = 33068;

// The state an update handler gave, on a menu item or bar button.
void ApplyCmdUI(QAction* action, const qrv::cmd::CmdUI& ui)
{
    action->setEnabled(ui.enabled);
    action->setCheckable(ui.checked.has_value() || ui.radio.has_value());
    if (ui.checked)
        action->setChecked(*ui.checked);
    if (ui.radio)
        action->setChecked(*ui.radio);
    if (ui.text)
        action->setText(Q(*ui.text));
}

}  // namespace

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
    m_pRouter->AddFrame(this, qrv::cmd::CmdRouter::FrameKind::Main);
    m_pRouter->SetFocusedFrame(this);
    setObjectName(QStringLiteral("MainFrame"));
    if (m_pDocument)
        m_pDocument->SetFrame(this);
    m_CommandImages = std::make_unique<CCommandImages>();
    m_MenuTips = std::make_unique<CMenuHintManager>([this](int id) { return GetCommandPrompt(id); });
}

CMainFrame::~CMainFrame()
{
    DisposeLayout();
    CQR_ToolBar::SetPictureSource({});
    m_pRouter->Forget(this);
    if (m_pDocument)
        m_pDocument->SetFrame(nullptr);
}

bool CMainFrame::Create(bool ignoreSavedLayout)
{
    if (!qrv::RestoreWindowPlacement(this, "Mainframe"))
        resize(1100, 760);
    m_CommandImages->BuildCommandImageTable();
    // The tool bars of views and dialogs take the same pictures.
    CQR_ToolBar::SetPictureSource([images = m_CommandImages.get()](int command, const QColor& background) {
        return images->Picture(command, qrv::rgb(background.red(), background.green(), background.blue()));
    });
    CreateToolBars();
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    m_MenuTips->Install(this);
    if (!ignoreSavedLayout && !RestoreBarState())
        return false;
    RebuildMenus();
    if (m_wndLanguageBar)
        m_wndLanguageBar->show();
    for (int row = 0; row < 4; ++row)
        if (!m_pApp->GetModeFlag(kBars[row].feature))
            m_wndToolBars[size_t(row)]->hide();
    return true;
}

// --- Actions, menus and bars ---------------------------------------------------------

QAction* CMainFrame::Action(int id) const
{
    const auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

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
    bar->clear();
    for (int id : LoadToolBarResource(resource)) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = MakeAction(id, {});
        if (action->text().isEmpty())
            action->setText(Q(CommandTip(LoadCommandString(id))));
        bar->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            button->setToolTip(Q(GetToolTipText(id)));
    }
}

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
    if (m_pApp->GetModeFlag(29)) {
        std::string folder;
        m_pApp->GetProgramFolder(folder);
        m_wndLanguageBar = new CLanguageToolBar(
            Q(m_pApp->LoadString(1314)), folder, [this] { return int(m_pApp->GetLanguageId()); },
            [this](int id) { m_pApp->SetLanguage(uint16_t(id)); }, this);
        addToolBar(Qt::TopToolBarArea, m_wndLanguageBar);
    }
}

void CMainFrame::AdjustMainMenu()
{
    m_bToolTipShortcuts = qrv::ReadSettingInt("Toolbar", "Keyboard", 1) != 0;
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
            menu.DeleteAt(tools, 1);
        }

    CMenuItem* file = menu.TopLevel(0);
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
            menu.InsertAt(file, 2, CMenuItem::Command(ID_FILE_SAVE_ZOOM_AS, m_pApp->LoadString(IDS_SAVE_ZOOM_AS)));
            menu.DeleteAt(file, 3);
        }
        menu.DeleteAt(nullptr, 3);
        menu.DeleteAt(nullptr, 1);
    }
    menu.TidySeparators();
}

void CMainFrame::BuildMenuBar()
{
    QMenuBar* bar = menuBar();
    bar->clear();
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
        fill(menu, top.items);
    }
}

void CMainFrame::RebuildMenus()
{
    std::optional<CMenuModel> loaded = LoadMenuResource(128);
    m_MenuModel = loaded ? *loaded : CMenuModel{};
    m_RecentPlaceholderText.clear();
    AdjustMainMenu();
    // Texts of the commands come afresh from the library in force.
    for (auto& [id, action] : m_Actions) {
        action->setStatusTip(Q(GetCommandPrompt(id)));
        if (!m_MenuModel.FindCommand(id))
            action->setText(Q(CommandTip(LoadCommandString(id))));
    }
    BuildMenuBar();
    // The keys of the main window.
    for (const auto& [key, id] : LoadAcceleratorResource(128)) {
        QAction* action = MakeAction(id, {});
        action->setShortcut(QKeySequence(QString::fromStdString(key)));
        action->setShortcutContext(Qt::WindowShortcut);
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
    for (QAction* action : setup->actions())
        if (!action->isSeparator() && !IsModeCommandAvailable(action->data().toInt(), false))
            setup->removeAction(action);
    if (m_wndLanguageBar)
        m_wndLanguageBar->setWindowTitle(Q(m_pApp->LoadString(1314)));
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
        if (action->isSeparator() || action->menu())
            continue;
        const int id = action->data().toInt();
        if (!id || action->objectName().startsWith(QLatin1String("placeholder")) ||
            action->objectName().startsWith(QLatin1String("recent")))
            continue;
        ApplyCmdUI(action, QueryCommand(id));
    }
}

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
    if (qrv::ReadSettingInt("General-Summary", "Bars", 0) <= 0)
        return true;
    const QByteArray state =
        QByteArray::fromBase64(QByteArray::fromStdString(qrv::ReadSettingString("General-Summary", "State")),
                               QByteArray::AbortOnBase64DecodingErrors);
    if (!state.isEmpty() && restoreState(state))
        return true;
    // A damaged layout: forget it and ask for a restart.
    qrv::WriteSettingInt("General-Summary", "Bars", 0);
    QMessageBox::critical(nullptr, QStringLiteral("Curaval"), QStringLiteral("Restart the software"));
    return false;
}

void CMainFrame::SaveBarState()
{
    qrv::WriteSettingString("General-Summary", "State", saveState().toBase64().toStdString());
    qrv::WriteSettingInt("General-Summary", "Bars", int(findChildren<QToolBar*>().size()));
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // Over a bar: the menu of the bars.
    QWidget* under = childAt(event->pos());
    while (under && !qobject_cast<QToolBar*>(under))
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

void CMainFrame::ExecuteCommand(int id)
{
    // A command that is disabled now does not run (keyboard shortcuts).
    if (!QueryCommand(id).enabled)
        return;
    qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Execute();
    RouteCommand(id, msg);
}

qrv::cmd::CmdUI CMainFrame::QueryCommand(int id) { return m_pRouter->Update(id, this); }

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
    if (modified != m_nLastModified) {
        m_nLastModified = modified;
        UpdateFrameTitle();
    }
    UpdateCommandUI();
}

bool CMainFrame::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    const bool update = msg.IsUpdate();
    if (const int mode = ModeOfCommand(id)) {
        if (update)
            msg.ui->SetCheck(mode == m_nMode), msg.ui->Enable(true);
        else
            SwitchMode(mode);
        return true;
    }
    switch (id) {
    case ID_VIEW_TOOLBAR_STANDARD:
    case ID_VIEW_TOOLBAR_MODE:
    case ID_VIEW_TOOLBAR_SETUP:
    case ID_VIEW_TOOLBAR_RUN: {
        QToolBar* bar = m_wndToolBars[size_t(id - ID_VIEW_TOOLBAR_STANDARD)];
        if (update)
            msg.ui->SetCheck(bar->isVisible());
        else
            bar->setVisible(!bar->isVisible());
        return true;
    }
    case ID_VIEW_STATUS_BAR:
        if (update)
            msg.ui->SetCheck(statusBar()->isVisible());
        else
            statusBar()->setVisible(!statusBar()->isVisible());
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
    case ID_DOWNLOAD_ALL:
        if (update)
            msg.ui->Enable(true);
        else if (qrv::logger::DownloadLoggerRuns(CAppLoggerHost::Of(*m_pApp)))
            ExecuteCommand(ID_REFRESH);
        return true;
    case ID_CONFIGURE_TEST:
    case ID_USER_SETTINGS:
    case ID_REAL_TIME:
        // The logger commands come with the logger link.
        if (update)
            msg.ui->Enable(false);
        return update;
    default: return false;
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

std::string CMainFrame::GetToolTipText(int id) const
{
    std::string tip = CommandTip(LoadCommandString(id));
    if (tip.empty())
        return tip;
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW_CMD) {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (!printer.isNull())
            AppendToToolTip(tip, printer.printerName().toStdString());
    }
    if (id == ID_MODE_PANE)
        if (const ModeRow* row = FindMode(m_nMode))
            tip = CommandTip(m_pApp->LoadString(row->caption));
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

std::string CMainFrame::BuildTitle() const
{
    std::string app = m_pApp ? m_pApp->GetProductTitle(true) : windowTitle().toStdString();
    app += " [" + ModeCaption(m_nMode) + "] ";
    if (!m_pDocument)
        return app;
    std::string part = m_pDocument->GetTitle();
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
    return row ? row->command : -1;
}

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
    name = row ? row->section : "";
    return row != nullptr;
}

int CMainFrame::GetPaneSize(int mode, int value, int defaultValue) const
{
    std::string section;
    if (!GetModeSectionName(value <= 1 ? 7 : mode, section))
        return defaultValue;
    return qrv::ReadSettingInt(section, std::to_string(value), defaultValue);
}

void CMainFrame::SetPaneSize(int mode, int value, int size) const
{
    std::string section;
    if (GetModeSectionName(value <= 1 ? 7 : mode, section))
        qrv::WriteSettingInt(section, std::to_string(value), size);
}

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

bool CMainFrame::SwitchModeByName(const std::string& path)
{
    static constexpr int kCommands[8] = {32828, 32829, 32830, 32831, 32832, 33069, 33070, 32833};
    const int index = GetDocumentIndexFromExtension(path);
    if (index < 0 || index > 7)
        return false;
    const int mode = ModeOfCommand(kCommands[index]);
    return mode == m_nMode || SwitchMode(mode) == 1;
}

void CMainFrame::SavePaneSizes()
{
    if (!m_pOuterSplitter || m_nMode == 0)
        return;
    const QList<int> outer = m_pOuterSplitter->sizes();
    if (!outer.isEmpty()) {
        SetPaneSize(m_nMode, 0, m_pOuterSplitter->height());
        SetPaneSize(m_nMode, 1, outer[0]);
    }
    if (m_pInnerSplitter) {
        const QList<int> inner = m_pInnerSplitter->sizes();
        if (inner.size() == 2) {
            SetPaneSize(m_nMode, 2, inner[0]);
            SetPaneSize(m_nMode, 3, m_pInnerSplitter->width());
            SetPaneSize(m_nMode, 4, inner[1]);
        }
    }
}

void CMainFrame::DisposeLayout()
{
    m_pRouter->SetActiveView(this, nullptr);
    m_pRouter->SetReportView(this, nullptr);
    m_pActiveView = m_pReportView = nullptr;
    for (const QPointer<CView>& view : m_Views)
        delete view.data();
    m_Views.clear();
    delete m_pOuterSplitter;
    m_pOuterSplitter = m_pInnerSplitter = nullptr;
}

bool CMainFrame::BuildModeLayout(int mode)
{
    const ModeRow* row = FindMode(mode);
    if (!row)
        return false;
    const ViewContext context{m_pDocument, this, m_pRouter};
    auto* outer = new QSplitter(Qt::Horizontal, this);
    outer->setObjectName(QStringLiteral("OuterSplitter"));
    m_pOuterSplitter = outer;
    CView* left = ViewFactory::Instance().Create(row->left, context, outer);
    if (!left)
        return false;
    outer->insertWidget(0, left);
    m_Views.push_back(left);
    auto* inner = new QSplitter(Qt::Vertical, outer);
    inner->setObjectName(QStringLiteral("InnerSplitter"));
    m_pInnerSplitter = inner;
    CView* top = ViewFactory::Instance().Create(row->rightTop, context, inner);
    if (!top)
        return false;
    inner->addWidget(top);
    m_Views.push_back(top);
    CView* bottom = ViewFactory::Instance().Create(row->rightBottom, context, inner);
    if (!bottom)
        return false;
    inner->addWidget(bottom);
    m_Views.push_back(bottom);
    setCentralWidget(outer);
    const int frameWidth = std::max(width(), 400);
    const int leftWidth = GetPaneSize(mode, 1, 130);
    outer->setSizes({leftWidth, std::max(100, frameWidth - leftWidth)});
    const int h = std::max(200, height() - 80);
    const int t = GetPaneSize(mode, 2, h * 2 / 3);
    inner->setSizes({t, GetPaneSize(mode, 4, h - t)});
    m_pActiveView = left;
    m_pReportView = top;
    // The active view takes the keyboard focus once it is shown.
    QTimer::singleShot(0, left, [left] { left->setFocus(); });
    m_pRouter->SetActiveView(this, left);
    m_pRouter->SetReportView(this, top);
    m_pApp->PopHelpContext();
    m_pApp->PushHelpContext(row->help);
    return true;
}

int CMainFrame::SwitchMode(int mode)
{
    if (mode == m_nMode || !FindMode(mode))
        return 0;
    SavePaneSizes();
    if (m_pDocument && !m_pDocument->PromptSaveModified(true))
        return 0;
    m_nMode = mode;
    if (m_pDocument)
        m_pDocument->UpdateAllViews(nullptr, UpdateHint(3));
    DisposeLayout();
    BuildModeLayout(mode);
    if (m_pDocument)
        m_pDocument->DoInitialUpdate();
    UpdateFrameTitle();
    return 1;
}

// --- Views -----------------------------------------------------------------------------

namespace {
UpdateHint MakeHint(int hint, void* object)
{
    return object ? UpdateHint(hint, static_cast<const void*>(object)) : UpdateHint(hint);
}
}  // namespace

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

void CMainFrame::SaveCurrentDocument()
{
    if (m_pDocument && !m_pDocument->GetPathName().empty())
        m_pDocument->SaveToFile(m_pDocument->GetPathName());
}

void CMainFrame::AddToRecentFileList(const std::string& path) { m_pApp->AddToRecentFileList(path); }

std::string CMainFrame::AskSavePath(const std::string& title)
{
    const QString path = QFileDialog::getSaveFileName(this, QString(), Q(title));
    return path.toStdString();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (m_pDocument && !m_pDocument->SaveModified()) {
        event->ignore();
        return;
    }
    SaveBarState();
    qrv::SaveWindowPlacement(this, "Mainframe");
    SavePaneSizes();
    QMainWindow::closeEvent(event);
    FreePngCache();
}

#include "app/overviewframe.h"

#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "settings/placement.h"
#include "ui/controls/viewfactory.h"
#include "views/graphview/graphstatusbar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>

namespace {

// Pane widths are kept, so this is wider than any bar: pane 0 pushes the
// other panes out of sight.
constexpr int kPromptPaneWidth = 16384;

// The pane that shows the prompts: the message pane (id 0), which need not
// be the first (the graph view keeps its tool bar in front of it); the first
// pane when there is none.
int MessagePane(int indexOfIdZero) { return indexOfIdZero >= 0 ? indexOfIdZero : 0; }

}  // namespace

COverviewFrame::COverviewFrame(CMainFrame* owner) : m_pOwner(owner)
{
    // Menus of this window are popups of their own: they are seen opening
    // and closing here.
    qApp->installEventFilter(this);
}

COverviewFrame::~COverviewFrame()
{
    qApp->removeEventFilter(this);
    if (!m_bPlacementSaved)
        qrv::SaveWindowPlacement(this, GetPlacementName());
    delete m_pView.data();
}

bool COverviewFrame::Create(const QString& title, int, QWidget* parent)
{
    setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setObjectName(QString::fromStdString(GetPlacementName()).remove(QLatin1Char(' ')) + QStringLiteral("Frame"));
    resize(200, 200);
    if (parent)
        move(FirstPlace(parent->geometry()));
    const bool visible = isVisible();
    qrv::RestoreWindowPlacement(this, GetPlacementName());
    if (!visible)
        hide();  // the caller shows it
    setWindowTitle(title);
    return true;
}

void COverviewFrame::SetView(const std::string& viewClass)
{
    if (m_pView && m_pView->GetClassName() == viewClass)
        return;
    // The document belongs to the main frame: destroying the view never
    // closes it.
    delete m_pView.data();
    m_bHasView = false;
    const ViewContext context{m_pOwner ? m_pOwner->GetCurrentDocument() : nullptr, m_pOwner,
                              m_pOwner ? m_pOwner->Router() : nullptr};
    CView* view = ViewFactory::Instance().Create(viewClass, context, this);
    if (!view)  // a view class this build does not have: the empty view
        view = ViewFactory::Instance().Create("CSrcView", context, this);
    if (!view)
        return;
    m_pView = view;
    view->setGeometry(rect());
    view->show();
    view->OnInitialUpdate();
    m_bHasView = true;
    update();
}

void COverviewFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pView)
        m_pView->setGeometry(rect());
}

void COverviewFrame::closeEvent(QCloseEvent* event)
{
    // The main frame forgets this window; the window deletes itself.
    qrv::SaveWindowPlacement(this, GetPlacementName());
    m_bPlacementSaved = true;
    if (m_pOwner)
        m_pOwner->OnChildClosed(this);
    event->accept();
    deleteLater();
}

bool CProbeLayoutFrame::Create(const QString& title, int extraStyle, QWidget* parent)
{
    if (!COverviewFrame::Create(title, extraStyle, parent))
        return false;
    SetView("CViewProbeImage");
    return true;
}

bool COverviewFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return QWidget::eventFilter(watched, event);
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu)
        return QWidget::eventFilter(watched, event);
    // A menu of this window: its owner (past any parent menus) lies in it.
    QWidget* owner = menu->parentWidget();
    while (qobject_cast<QMenu*>(owner))
        owner = owner->parentWidget();
    if (owner && (owner == this || isAncestorOf(owner))) {
        if (type == QEvent::Show)
            OnMenuShown(menu);
        else
            OnMenuHidden(menu);
    }
    return QWidget::eventFilter(watched, event);
}

void COverviewFrame::OnMenuShown(QMenu* menu)
{
    if (!m_bMenuOpen) {
        m_bMenuOpen = true;
        m_pMenu = menu;
    }
    connect(menu, &QMenu::hovered, this, &COverviewFrame::ShowMenuPrompt, Qt::UniqueConnection);
    if (IsPromptPaneWidened() || !m_pView)
        return;
    if (auto* bar = m_pView->findChild<CGraphStatusBar*>()) {
        const int index = MessagePane(bar->CommandToIndex(0));
        if (index >= bar->PaneCount())
            return;
        m_SavedPane = {bar->PaneWidth(index), bar->PaneAt(index).border, bar->PaneAt(index).text, index};
        bar->SetPaneBorder(index, false);
        bar->SetPaneWidth(index, kPromptPaneWidth);
    } else if (auto* panes = m_pView->findChild<CPaneStatusBar*>()) {
        const int index = MessagePane(panes->CommandToIndex(0));
        CPaneInfo info;
        if (!panes->GetPaneInfoWithText(index, info))
            return;
        m_SavedPane = {info.width, !(info.style & SBPS_NOBORDERS), info.text, index};
        m_nSavedStyle = info.style;
        panes->SetPaneInfo(index, info.id, SBPS_NOBORDERS | SBPS_STRETCH, kPromptPaneWidth);
    }
}

void COverviewFrame::OnMenuHidden(QMenu* menu)
{
    if (menu != m_pMenu && m_pMenu)
        return;  // a sub-menu closed; its parent menu is still open
    m_bMenuOpen = false;
    m_pMenu = nullptr;
    if (!IsPromptPaneWidened())
        return;
    if (m_pView) {
        if (auto* bar = m_pView->findChild<CGraphStatusBar*>()) {
            bar->SetPaneWidth(m_SavedPane.index, m_SavedPane.width);
            bar->SetPaneBorder(m_SavedPane.index, m_SavedPane.border);
            bar->SetPaneText(m_SavedPane.index, m_SavedPane.text);
        } else if (auto* panes = m_pView->findChild<CPaneStatusBar*>()) {
            CPaneInfo info;
            panes->GetPaneInfoWithText(m_SavedPane.index, info);
            info.width = m_SavedPane.width;
            info.style = m_nSavedStyle;
            info.text = m_SavedPane.text;
            panes->SetPaneInfoWithText(m_SavedPane.index, info);
        }
    }
    m_SavedPane = {};
}

void COverviewFrame::ShowMenuPrompt(QAction* action)
{
    if (!IsPromptPaneWidened() || !m_pView || !action)
        return;
    if (auto* bar = m_pView->findChild<CGraphStatusBar*>())
        bar->SetPaneText(m_SavedPane.index, action->statusTip());
    else if (auto* panes = m_pView->findChild<CPaneStatusBar*>())
        panes->SetPaneText(m_SavedPane.index, action->statusTip());
}

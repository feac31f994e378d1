#include "app/overviewframe.h"

#include "app/mainframe.h"
#include "data/srcdoc.h"
#include "settings/placement.h"
#include "ui/controls/viewfactory.h"

#include <QCloseEvent>

COverviewFrame::COverviewFrame(CMainFrame* owner) : m_pOwner(owner) {}

COverviewFrame::~COverviewFrame()
{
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
        move(parent->geometry().topRight() - QPoint(220, -60));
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

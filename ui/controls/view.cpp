#include "ui/controls/view.h"

#include "data/srcdoc.h"
#include "platform/cmd/cmdrouter.h"

#include <QApplication>

CView::CView(const ViewContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    if (m_context.document)
        m_context.document->AddView(this);
    // One watch for every view: the focus moving into or out of the view
    // (or any of its children) is told to the view.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const bool had = old && (old == this || isAncestorOf(old));
        const bool has = now && (now == this || isAncestorOf(now));
        if (had != has)
            OnFocusWithinChanged(has);
    });
}

bool CView::HasFocusWithin() const
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void CView::OnFocusWithinChanged(bool)
{
    if (auto* owner = dynamic_cast<ISplitBarOwner*>(m_context.mainFrame))
        owner->RedrawSplitBars();
}

CView::~CView()
{
    // The watch ends before the widget is taken apart.
    disconnect(m_focusWatch);
    if (m_context.document)
        m_context.document->RemoveView(this);
    if (m_context.router)
        m_context.router->Forget(this);
}

HintEffect CView::OnUpdate(ISrcDocView*, const UpdateHint&)
{
    update();
    return HintEffect::ReadOnly;
}

bool CView::OnCmdMsg(int id, qrv::cmd::CmdMsg& msg)
{
    if (OnCommand(id, msg))
        return true;
    qrv::cmd::CmdTarget* child = GetCommandChild();
    return child && child->OnCmdMsg(id, msg);
}

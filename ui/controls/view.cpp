#include "ui/controls/view.h"

#include "data/srcdoc.h"
#include "platform/cmd/cmdrouter.h"

CView::CView(const ViewContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    if (m_context.document)
        m_context.document->AddView(this);
}

CView::~CView()
{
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

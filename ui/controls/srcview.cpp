/*
 * Fills a pane with plain grey and, when told to, opens the path its document still holds unread
 * during the initial update.
 */
#include "ui/controls/srcview.h"

#include "data/documenttype.h"
#include "data/srcdoc.h"
#include "ui/controls/viewfactory.h"

#include <QPaintEvent>
#include <QPainter>

CSrcView::CSrcView(const ViewContext& context, QWidget* parent) : CView(context, parent)
{
    // paintEvent covers the whole exposed rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(20, 20);
}

void CSrcView::OnInitialUpdate()
{
    CSrcDoc* doc = GetDocument();
    if (!m_bOpensPendingPath || !doc || !doc->IsPathPending())
        return;
    const std::string path = doc->GetPathName();
    const int type = DocumentTypeFromFileKind(GetDocumentIndexFromExtension(path));
    // An extension that maps to no document type leaves the path unopened.
    if (type != kDocNone)
        doc->OpenDocumentOfType(path, type);
}

void CSrcView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor::fromRgb(kBackground));
}

void RegisterSrcView()
{
    RegisterView<CSrcView>("CSrcView");
}

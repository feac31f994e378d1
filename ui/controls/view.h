// The base of every view: a widget that hears the document's update hints
// and takes part in command routing. A view joins its document when it is
// made and leaves it (and the router) when it is destroyed, so a hint never
// reaches a view that is gone.
//
// A view holds no pointer into a sub-document across hints 1 to 3: it asks
// the document (GetDocument()->Get...Document()) when it needs one.
#pragma once

#include "data/srcdocui.h"
#include "platform/cmd/cmdtarget.h"
#include "ui/controls/viewcontext.h"

#include <QWidget>

#include <string>

// The frame a view lives in, when it shows which pane has the keyboard
// focus: its split bars are redrawn whenever the focus enters or leaves a view.
class ISplitBarOwner {
public:
    virtual ~ISplitBarOwner() = default;
    virtual void RedrawSplitBars() = 0;
};

class CView : public QWidget, public ISrcDocView, public qrv::cmd::CmdTarget {
    Q_OBJECT

public:
    explicit CView(const ViewContext& context, QWidget* parent = nullptr);
    ~CView() override;

    CSrcDoc* GetDocument() const { return m_context.document; }
    const ViewContext& GetContext() const { return m_context; }
    // The class name the view factory made it under; empty when it was
    // constructed directly.
    const std::string& GetClassName() const { return m_className; }

    // Hints: the base repaints and keeps the modified mark.
    HintEffect OnUpdate(ISrcDocView* sender, const UpdateHint& hint) override;
    // The view's window, as the report view or other pane handed to
    // CSrcDoc::UpdateViewsFrom: the widget itself.
    const void* Window() const override { return static_cast<const QWidget*>(this); }

    // Commands: the view's own handlers first, then its command child (the
    // graph of a graph view, the sheet of a sheet view), which passes the
    // command on to its own children.
    bool OnCmdMsg(int id, qrv::cmd::CmdMsg& msg) override;

    // Whether the keyboard focus is on the view or one of its children.
    bool HasFocusWithin() const;

protected:
    // Gaining or losing the focus (on the view or a child) redraws the split
    // bars of the frame (the main frame's context when none is given).
    virtual void OnFocusWithinChanged(bool gained);
    virtual bool OnCommand(int id, qrv::cmd::CmdMsg& msg) { return false; }
    virtual qrv::cmd::CmdTarget* GetCommandChild() const { return nullptr; }

private:
    friend class ViewFactory;
    ViewContext m_context;
    std::string m_className;
    QMetaObject::Connection m_focusWatch;
};

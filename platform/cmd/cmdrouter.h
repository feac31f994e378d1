// The command router: offers a command, to run it or to ask for its state,
// along the chain of the frame window it belongs to:
//
//   the frame's active view (which offers it to its own children in turn)
//   -> the document -> the frame -> the application
//   -> (main frame only) the report view.
//
// The first target that answers true ends the walk. Every frame window (main
// frame, script frame, overview and probe-layout frames) has its own chain and
// its own action map, so one command id may mean different things in two
// frames: a command without a named frame goes to the focused frame.
//
// An update request that no target answers leaves the command disabled.
//
// Targets are not owned. A target that goes away calls Forget(target); the
// chain is looked up afresh at every step, so a handler that closes a view or
// a frame while a command is on its way ends the walk safely.
#pragma once

#include "platform/cmd/cmdtarget.h"

#include <initializer_list>
#include <vector>

namespace qrv::cmd {

class CmdRouter {
public:
    enum class FrameKind { Main, Tool };

    // --- Chain members ----------------------------------------------------
    void SetApplication(CmdTarget* app) { m_app = app; }
    void SetDocument(CmdTarget* document) { m_document = document; }
    CmdTarget* GetApplication() const { return m_app; }
    CmdTarget* GetDocument() const { return m_document; }

    // A frame window joins the router; a frame added twice keeps its first
    // kind. The first frame added becomes the focused one.
    void AddFrame(CmdTarget* frame, FrameKind kind);
    void RemoveFrame(CmdTarget* frame);
    bool HasFrame(CmdTarget* frame) const { return find(frame) != nullptr; }

    // The frame whose chain takes commands sent without a frame. Ignored
    // for a frame that was not added.
    void SetFocusedFrame(CmdTarget* frame);
    CmdTarget* GetFocusedFrame() const { return m_focused; }

    void SetActiveView(CmdTarget* frame, CmdTarget* view);
    CmdTarget* GetActiveView(CmdTarget* frame) const;
    // The report view of a main frame: it takes what the rest of the chain
    // leaves. Ignored for a tool frame.
    void SetReportView(CmdTarget* frame, CmdTarget* view);
    CmdTarget* GetReportView(CmdTarget* frame) const;

    // A target that goes away: cleared from every place it holds (active or
    // report view, document, application; a frame is removed).
    void Forget(CmdTarget* target);

    // --- Routing ------------------------------------------------------------
    // Runs the command in the chain of `frame` (the focused frame when null).
    // True when a target handled it.
    bool Execute(int id, CmdTarget* frame = nullptr);
    // Asks the chain of `frame` (the focused frame when null) for the state
    // of a command. Unanswered: disabled, no check, radio or text.
    CmdUI Update(int id, CmdTarget* frame = nullptr);
    // Offers a prepared message along the chain; true when a target answered.
    bool Route(int id, CmdMsg& msg, CmdTarget* frame = nullptr);

private:
    struct Frame {
        CmdTarget* frame = nullptr;
        FrameKind kind = FrameKind::Tool;
        CmdTarget* activeView = nullptr;
        CmdTarget* reportView = nullptr;
    };
    Frame* find(CmdTarget* frame);
    const Frame* find(CmdTarget* frame) const;

    CmdTarget* m_app = nullptr;
    CmdTarget* m_document = nullptr;
    CmdTarget* m_focused = nullptr;
    std::vector<Frame> m_frames;  // a handful: looked up by a short scan
};

// Offers a command to each target of a list in turn (a view's children, a
// sheet's active page); nulls are skipped. True when one answered.
bool OfferTo(std::initializer_list<CmdTarget*> targets, int id, CmdMsg& msg);

}  // namespace qrv::cmd

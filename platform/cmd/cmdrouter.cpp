#include "platform/cmd/cmdrouter.h"

#include "platform/companion/runlog.h"

#include <algorithm>
#include <string>

namespace qrv::cmd {

CmdRouter::Frame* CmdRouter::find(CmdTarget* frame)
{
    if (!frame)
        return nullptr;
    auto it = std::find_if(m_frames.begin(), m_frames.end(), [frame](const Frame& f) { return f.frame == frame; });
    return it == m_frames.end() ? nullptr : &*it;
}

const CmdRouter::Frame* CmdRouter::find(CmdTarget* frame) const
{
    return const_cast<CmdRouter*>(this)->find(frame);
}

void CmdRouter::AddFrame(CmdTarget* frame, FrameKind kind)
{
    if (!frame || find(frame))
        return;
    m_frames.push_back({frame, kind, nullptr, nullptr});
    if (!m_focused)
        m_focused = frame;
}

void CmdRouter::RemoveFrame(CmdTarget* frame)
{
    m_frames.erase(std::remove_if(m_frames.begin(), m_frames.end(), [frame](const Frame& f) { return f.frame == frame; }),
                   m_frames.end());
    if (m_focused == frame) {
        // The main frame takes the focus back, else whichever frame is left.
        auto main = std::find_if(m_frames.begin(), m_frames.end(),
                                 [](const Frame& f) { return f.kind == FrameKind::Main; });
        m_focused = main != m_frames.end() ? main->frame : m_frames.empty() ? nullptr : m_frames.front().frame;
    }
}

void CmdRouter::SetFocusedFrame(CmdTarget* frame)
{
    if (find(frame))
        m_focused = frame;
}

void CmdRouter::SetActiveView(CmdTarget* frame, CmdTarget* view)
{
    if (Frame* f = find(frame))
        f->activeView = view;
}

CmdTarget* CmdRouter::GetActiveView(CmdTarget* frame) const
{
    const Frame* f = find(frame);
    return f ? f->activeView : nullptr;
}

void CmdRouter::SetReportView(CmdTarget* frame, CmdTarget* view)
{
    if (Frame* f = find(frame); f && f->kind == FrameKind::Main)
        f->reportView = view;
}

CmdTarget* CmdRouter::GetReportView(CmdTarget* frame) const
{
    const Frame* f = find(frame);
    return f ? f->reportView : nullptr;
}

void CmdRouter::Forget(CmdTarget* target)
{
    if (!target)
        return;
    if (m_app == target)
        m_app = nullptr;
    if (m_document == target)
        m_document = nullptr;
    for (Frame& f : m_frames) {
        if (f.activeView == target)
            f.activeView = nullptr;
        if (f.reportView == target)
            f.reportView = nullptr;
    }
    if (find(target))
        RemoveFrame(target);
}

bool CmdRouter::Route(int id, CmdMsg& msg, CmdTarget* frame)
{
    if (!frame)
        frame = m_focused;
    if (!find(frame))
        return false;
    // What support sees after a crash: the commands that ran before it.
    if (!msg.IsUpdate())
        qrv::companion::NoteInRunLog("command " + std::to_string(id));
    // Each step looks its target up again: a handler earlier in the walk may
    // have closed a view or the frame itself.
    CmdTarget* offered = nullptr;
    for (int step = 0; step < 5; ++step) {
        CmdTarget* target = nullptr;
        const Frame* f = find(frame);
        switch (step) {
        case 0: target = f ? f->activeView : nullptr; offered = target; break;
        case 1: target = m_document; break;
        case 2: target = f ? f->frame : nullptr; break;
        case 3: target = m_app; break;
        case 4:
            // The report view may itself be the active view: asked once.
            target = f && f->kind == FrameKind::Main && f->reportView != offered ? f->reportView : nullptr;
            break;
        }
        if (target && target->OnCmdMsg(id, msg))
            return true;
    }
    return false;
}

bool CmdRouter::Execute(int id, CmdTarget* frame)
{
    CmdMsg msg = CmdMsg::Execute();
    return Route(id, msg, frame);
}

CmdUI CmdRouter::Update(int id, CmdTarget* frame)
{
    CmdUI ui;
    ui.id = id;
    CmdMsg msg = CmdMsg::Update(ui);
    if (Route(id, msg, frame)) {
        ui.handled = true;
    } else {
        ui = CmdUI{};
        ui.id = id;
        ui.enabled = false;
    }
    return ui;
}

bool OfferTo(std::initializer_list<CmdTarget*> targets, int id, CmdMsg& msg)
{
    for (CmdTarget* t : targets)
        if (t && t->OnCmdMsg(id, msg))
            return true;
    return false;
}

}  // namespace qrv::cmd

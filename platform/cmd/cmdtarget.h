// Commands without widgets: a command id offered to targets along a chain,
// either to run it or to ask for its state (enabled, checked, radio, text).
// The program's windows, documents and graphs are targets; the router that
// walks the chain lives beside this header (cmdrouter.h).
#pragma once

#include <optional>
#include <string>

namespace qrv::cmd {

// What an update request gathers for one command: the handler that answers
// sets the fields it knows; the caller applies them to the menu item, tool-bar
// button or pane.
struct CmdUI {
    int id = 0;
    bool enabled = true;
    std::optional<bool> checked;  // set: a check mark (or pressed button)
    std::optional<bool> radio;    // set: a radio mark
    std::optional<std::string> text;
    // Whether a handler answered; an unanswered request leaves the command
    // disabled where the framework disables commands without a handler.
    bool handled = false;

    void Enable(bool on = true) { enabled = on; handled = true; }
    void SetCheck(bool on = true) { checked = on; handled = true; }
    void SetRadio(bool on = true) { radio = on; handled = true; }
    void SetText(std::string t) { text = std::move(t); handled = true; }
};

// One command message: run the command, or answer an update request.
struct CmdMsg {
    enum class Kind { Execute, Update };
    Kind kind = Kind::Execute;
    CmdUI* ui = nullptr;  // for Update: where the answer goes

    static CmdMsg Execute() { return {}; }
    static CmdMsg Update(CmdUI& ui) { return {Kind::Update, &ui}; }
    bool IsUpdate() const { return kind == Kind::Update; }
};

// Anything that handles commands. Returns true when it handled the command
// (ran it, or answered the update request); false hands it on down the chain.
class CmdTarget {
public:
    virtual ~CmdTarget() = default;
    virtual bool OnCmdMsg(int id, CmdMsg& msg) = 0;
};

}  // namespace qrv::cmd

// The bar above a library tree: a row of push buttons, or, with its toggle
// on, a compact tool bar with the same commands. The toggle's state is kept
// per mode in the settings. Buttons send their command ids to the view; the
// view's update handler enables them. The buttons are as wide as their texts
// and go on to further lines where the pane is too narrow for one; they read
// their texts again when the language changes.
#pragma once

#include "platform/cmd/cmdtarget.h"

#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class CQR_ToolBar;
class QToolButton;
class QAction;

// Answers a command message: its state on an update, else runs it when enabled.
template <class Action>
bool AnswerCommand(qrv::cmd::CmdMsg& msg, bool enabled, Action action)
{
    if (msg.IsUpdate())
        msg.ui->Enable(enabled);
    else if (enabled)
        action();
    return true;
}

struct TreeBarCommand {
    int buttonId;         // the push button's command
    int toolId;           // the tool bar button's command
    const char* english;  // the push button's text
    const char* toolEnglish;
};

class CTreeBar : public QWidget {
    Q_OBJECT

public:
    // `dialog`: the bar's dialog template (texts by control id).
    CTreeBar(int dialog, int mode, std::vector<TreeBarCommand> commands, QWidget* parent = nullptr);
    ~CTreeBar() override;

    // Asked for each command id when the bar updates: enabled or not.
    void SetUpdateHandler(std::function<bool(int)> handler) { m_update = std::move(handler); }
    // Sends the bar's commands to a command target and asks it for their state.
    void RouteTo(qrv::cmd::CmdTarget* target);
    void UpdateState();
    bool IsCompact() const;
    void SetCompact(bool on);
    QPushButton* Button(int id) const;

signals:
    void command(int id);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setTexts();

    int m_dialog;
    int m_mode;
    std::vector<TreeBarCommand> m_commands;
    QToolButton* m_toggle;
    CQR_ToolBar* m_toolBar;
    std::vector<QPushButton*> m_buttons;
    std::vector<QAction*> m_actions;
    std::function<bool(int)> m_update;
};

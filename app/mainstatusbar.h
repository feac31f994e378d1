// The main window's status bar: the pane bar with the main frame's pane tool
// tips (the message pane's hint, the logger, the date, the current mode).
#pragma once

#include "ui/controls/panestatusbar.h"

#include <functional>

class CPaneStatusBarEx : public CPaneStatusBar {
    Q_OBJECT
public:
    explicit CPaneStatusBarEx(QWidget* parent = nullptr);
    // The description of the current mode (the tool tip of the mode pane).
    std::function<QString()> m_ModeDescription;
    QString PaneToolTip(int index) const override;
};

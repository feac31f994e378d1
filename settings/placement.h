// Window placements, section "Window Position": one string per window name of
// eleven numbers, "44 flags show minX minY maxX maxY left top right bottom ".
#pragma once

#include "platform/base/types.h"

#include <string>

class QWidget;

namespace qrv {

struct WindowPlacement {
    int length = 44;
    int flags = 0;     // 2: restore to maximised
    int showCmd = 1;   // 0 hidden, 1 normal, 2/6/7 minimised, 3 maximised, 9 restore
    Point minPosition{-1, -1};
    Point maxPosition{-1, -1};
    Rect normal;       // screen pixels, right and bottom exclusive
};

bool SaveWindowPlacement(QWidget* frame, const std::string& name);
// Applies the stored placement; without one (or with a damaged one) only
// shows the window normally and returns false.
bool RestoreWindowPlacement(QWidget* window, const std::string& name);
// Pulls the normal rectangle onto the primary screen; true when it moved.
bool ClampPlacementToScreen(WindowPlacement& placement);
bool ClampPlacementToScreen(WindowPlacement& placement, Size screen);

std::string FormatWindowPlacement(const WindowPlacement& placement);
// False when the text does not start with 44.
bool ParseWindowPlacement(const std::string& text, WindowPlacement& placement);

}  // namespace qrv

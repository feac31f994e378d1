// Window placements kept in the settings (section "Window Position") as the
// text "44,flags,show,minX,minY,maxX,maxY,left,top,right,bottom": flags 2
// means restore to maximised, show 0 hidden and 1 normal.
#pragma once

#include <QRect>
#include <string>

class QWidget;

struct CWindowPlacement {
    int flags = 0;
    int showCmd = 1;
    QRect normal;  // the window's normal geometry (frame excluded)
};

// Reads one number: blanks skipped, each '-' flips the sign, digits
// accumulate, any other character ends the number and is consumed.
int ParseNextInt(const char*& cursor);
// Moves a rectangle back onto a screen of the given size; true when it moved.
bool ClampPlacementToScreen(QRect& rect, const QSize& screen);

std::string FormatWindowPlacement(const CWindowPlacement& placement);
// False when the text is not a stored placement.
bool ParseWindowPlacement(const std::string& text, CWindowPlacement& placement);

// Writes the window's placement under `name`.
bool SaveWindowPlacement(QWidget* window, const std::string& name);
// Applies the placement stored under `name` (pulled onto the screen); without
// one, false and the window keeps its geometry.
bool RestoreWindowPlacement(QWidget* window, const std::string& name, bool* maximised = nullptr);

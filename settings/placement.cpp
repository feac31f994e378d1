/*
 * Keeps a window's position and state as one line of text per window name. Saving fills a
 * WindowPlacement from the widget and formats it; restoring parses the text, replaces a minimised
 * state, clamps the rectangle to the primary screen and only then applies it to the widget.
 */
#include "settings/placement.h"

#include "settings/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace qrv {

namespace {
constexpr const char* kSection = "Window Position";
}

std::string FormatWindowPlacement(const WindowPlacement& p)
{
    char buf[260];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %d %d %d %d %d ", p.length, p.flags, p.showCmd, p.minPosition.x, p.minPosition.y,
                  p.maxPosition.x, p.maxPosition.y, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
    return buf;
}

bool ParseWindowPlacement(const std::string& text, WindowPlacement& p)
{
    // Read as the stored buffer of 260 characters holds it.
    const std::string held = text.substr(0, 259);
    const char* cursor = held.c_str();
    // A missing setting arrives as empty text, which reads as 0 and is refused before p is
    // touched. A list that ends early is accepted and its remaining fields become 0.
    if (ParseNextInt(cursor) != 44)
        return false;
    p.length = 44;
    p.flags = ParseNextInt(cursor);
    p.showCmd = ParseNextInt(cursor);
    p.minPosition.x = ParseNextInt(cursor);
    p.minPosition.y = ParseNextInt(cursor);
    p.maxPosition.x = ParseNextInt(cursor);
    p.maxPosition.y = ParseNextInt(cursor);
    p.normal.left = ParseNextInt(cursor);
    p.normal.top = ParseNextInt(cursor);
    p.normal.right = ParseNextInt(cursor);
    p.normal.bottom = ParseNextInt(cursor);
    return true;
}

bool SaveWindowPlacement(QWidget* frame, const std::string& name)
{
    WindowPlacement p;
    // A maximised or minimised window reports its normalGeometry, so that the size to go back to
    // is stored and not the present one.
    const QRect normal = frame->isMaximized() || frame->isMinimized() ? frame->normalGeometry() : frame->geometry();
    // Right and bottom are built from the width and height because QRect::right() is left + width
    // - 1, while Rect excludes its far edges.
    p.normal = Rect{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    p.flags = frame->isMaximized() ? 2 : 0;
    p.showCmd = !frame->isVisible() ? 0 : frame->isMinimized() ? 2 : frame->isMaximized() ? 3 : 1;
    WriteSettingString(kSection, name, FormatWindowPlacement(p));
    return true;
}

bool ClampPlacementToScreen(WindowPlacement& p, Size screen)
{
    bool moved = false;
    Rect& r = p.normal;
    // On a screen 1920 wide, left 1800 and right 2200 become 1520 and 1920: the width of 400 is
    // kept. A window wider than the screen gets left 0 and is narrowed to fit.
    if (r.right > screen.cx) {
        const int width = r.width();
        r.right = screen.cx;
        r.left = std::max(0, r.right - width);
        moved = true;
    }
    if (r.bottom > screen.cy) {
        const int height = r.height();
        r.bottom = screen.cy;
        r.top = std::max(0, r.bottom - height);
        moved = true;
    }
    return moved;
}

bool ClampPlacementToScreen(WindowPlacement& placement)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QSize size = screen->geometry().size();
    return ClampPlacementToScreen(placement, Size{size.width(), size.height()});
}

bool RestoreWindowPlacement(QWidget* window, const std::string& name)
{
    WindowPlacement p;
    if (!ParseWindowPlacement(ReadSettingString(kSection, name), p)) {
        if (window)
            window->show();
        return false;
    }
    // A window saved while minimised comes back at its normal size; 9 takes the showNormal branch
    // below.
    if (p.showCmd == 2 || p.showCmd == 6 || p.showCmd == 7)
        p.showCmd = 9;
    ClampPlacementToScreen(p);
    if (window) {
        window->setGeometry(p.normal.left, p.normal.top, p.normal.width(), p.normal.height());
        if (p.showCmd == 0)
            window->hide();
        else if (p.showCmd == 3)
            window->showMaximized();
        else
            window->showNormal();
    }
    return true;
}

}  // namespace qrv

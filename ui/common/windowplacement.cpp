/*
 * Stores a window's normal geometry and maximised state as one line of numbers in the settings and
 * applies it again later. Saving goes through FormatWindowPlacement; restoring goes through
 * ParseWindowPlacement, then ClampPlacementToScreen, then the window. Maximising is left to the
 * caller, who gets the state back as a flag.
 */
#include "ui/common/windowplacement.h"

#include "settings/settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
constexpr const char* kSection = "Window Position";
}

int ParseNextInt(const char*& cursor)
{
    while (*cursor == ' ')
        ++cursor;
    int sign = 1;
    long value = 0;
    // At the end of the text the cursor stays on the closing zero, so further calls give 0 for
    // missing fields.
    while (*cursor) {
        const char c = *cursor++;
        if (c == '-')
            sign = -sign;
        else if (c >= '0' && c <= '9')
            value = std::min<long>(value * 10 + (c - '0'), 1L << 30);
        else
            break;
    }
    return int(sign * value);
}

bool ClampPlacementToScreen(QRect& rect, const QSize& screen)
{
    bool moved = false;
    if (rect.right() + 1 > screen.width()) {
        const int w = rect.width();
        // The size is kept: 400 wide at 1800 on a 1920 screen moves to 1520. A rectangle wider
        // than the screen starts at 0.
        rect.moveLeft(std::max(0, screen.width() - w));
        moved = true;
    }
    if (rect.bottom() + 1 > screen.height()) {
        const int h = rect.height();
        rect.moveTop(std::max(0, screen.height() - h));
        moved = true;
    }
    return moved;
}

std::string FormatWindowPlacement(const CWindowPlacement& p)
{
    const QRect& r = p.normal;
    // QRect's right and bottom are the last pixels inside, the text holds the edges after them:
    // 800 x 600 at 100,50 ends in "100,50,900,650".
    return "44," + std::to_string(p.flags) + "," + std::to_string(p.showCmd) + ",-1,-1,-1,-1," +
           std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right() + 1) + "," +
           std::to_string(r.bottom() + 1);
}

bool ParseWindowPlacement(const std::string& text, CWindowPlacement& p)
{
    const std::string bounded = text.substr(0, 259);
    const char* cursor = bounded.c_str();
    // An empty text reads as 0 here and is refused.
    if (ParseNextInt(cursor) != 44)
        return false;
    int v[10];
    for (int& n : v)
        n = ParseNextInt(cursor);
    p.flags = v[0];
    p.showCmd = v[1];
    if (p.showCmd == 2 || p.showCmd == 6 || p.showCmd == 7)
        p.showCmd = 9;
    // Fields v[2] to v[5] are read only to get past them. For "44," alone all are 0, which makes
    // an invalid rectangle and the result false; flags and showCmd have been overwritten by then.
    p.normal = QRect(QPoint(v[6], v[7]), QPoint(v[8] - 1, v[9] - 1));
    return p.normal.isValid();
}

bool SaveWindowPlacement(QWidget* window, const std::string& name)
{
    CWindowPlacement p;
    p.flags = window->isMaximized() ? 2 : 0;
    p.showCmd = window->isVisible() ? 1 : 0;
    // While maximised or minimised, geometry() is not the size to return to, so the normal
    // geometry is stored.
    p.normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry() : window->geometry();
    if (!p.normal.isValid())
        p.normal = window->geometry();
    return qrv::WriteSettingString(kSection, name, FormatWindowPlacement(p));
}

bool RestoreWindowPlacement(QWidget* window, const std::string& name, bool* maximised)
{
    CWindowPlacement p;
    if (!ParseWindowPlacement(qrv::ReadSettingString(kSection, name), p))
        return false;
    if (window) {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            ClampPlacementToScreen(p.normal, screen->size());
        window->setGeometry(p.normal);
    }
    // Written only on success, so the caller should set a start value. A null window is allowed
    // and just reads this flag.
    if (maximised)
        *maximised = (p.flags & 2) != 0;
    return true;
}

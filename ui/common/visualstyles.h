// Themed drawing of buttons, check boxes and scroll-bar arrows through the
// application's widget style, with the classic flat drawing where no style is
// in force: the owner-drawn controls look like the desktop's own either way.
#pragma once

#include <QString>

class QPainter;
class QRect;
class QStyle;
class QWidget;

// Parts and states of the "BUTTON" and "SCROLLBAR" classes.
enum : int { BP_PUSHBUTTON = 1, BP_CHECKBOX = 3, SBP_ARROWBTN = 1 };
enum : int { PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5 };
// Arrow glyph directions.
enum : int { ARROW_UP = 0, ARROW_DOWN = 1, ARROW_RIGHT = 2, ARROW_LEFT = 3 };

// An open theme: the style and the class it draws; null when themes are off.
struct CThemeData {
    QStyle* style = nullptr;
    QString className;
};
using HTHEME = const CThemeData*;

class CVisualStyles {
public:
    CVisualStyles();
    ~CVisualStyles();
    CVisualStyles(const CVisualStyles&) = delete;
    CVisualStyles& operator=(const CVisualStyles&) = delete;

    // Themes are on when a widget style is in force (an application exists).
    bool Load();
    void Unload();
    bool IsThemed() const { return m_bThemesOn; }
    // Tests and the options switch to the classic drawing.
    void ForceClassic() { Unload(); }

    HTHEME OpenThemeData(QWidget* window, const QString& className);
    HTHEME OpenButtonTheme(QWidget* window) { return OpenThemeData(window, QStringLiteral("BUTTON")); }
    HTHEME OpenScrollBarTheme(QWidget* window) { return OpenThemeData(window, QStringLiteral("SCROLLBAR")); }
    void CloseThemeData(HTHEME theme);

    // True when the classic drawing was used.
    bool DrawPart(int part, int state, QPainter& dc, HTHEME theme, const QRect& rect);
    void DrawPushButton(int state, QPainter& dc, HTHEME theme, const QRect& rect) { DrawPart(BP_PUSHBUTTON, state, dc, theme, rect); }
    void DrawCheckBox(int state, QPainter& dc, HTHEME theme, const QRect& rect) { DrawPart(BP_CHECKBOX, state, dc, theme, rect); }
    void DrawScrollArrowButton(int state, QPainter& dc, HTHEME theme, const QRect& rect);
    static void DrawArrowGlyph(QPainter& dc, const QRect& rect, int direction);

private:
    void drawThemed(int part, int state, QPainter& dc, HTHEME theme, const QRect& rect);
    static void drawClassic(int part, int state, QPainter& dc, const QRect& rect);

    bool m_bThemesOn = false;
    QStyle* m_pStyle = nullptr;
};

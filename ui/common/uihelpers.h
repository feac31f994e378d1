// Small helpers every window uses: font size conversions, focus tests,
// the gradient background of bars and panels, and little drawing jobs.
// (Reaching the application and the main frame: app/mainframe.h.)
#pragma once

class QPainter;
class QRect;
class QWidget;
class QIcon;

// Tenths of a point to a font height in pixels for font creation (negative:
// a character height), at `dpi` dots per inch; and back (a magnitude).
int PointsToFontHeight(int tenthsOfPoint, int dpi);
int FontHeightToPoints(int height, int dpi);
inline int ToHalfPoints(int value) { return value * 2; }
inline int FromHalfPoints(int value) { return value / 2; }

// True when the focus window is `window` or one of its descendants.
bool HasFocusWithin(const QWidget* window);

// Fills `area` with the vertical fade from colour id 1 (top) to colour id 0
// (bottom) when "Toolbar"/"Color Fading" is on and the device has more than
// 256 colours, else with the button face. True when it faded.
bool PaintGradientBackground(QPainter& painter, const QRect& area, int deviceColours = 1 << 24);

// Draws the icon stretched into the rectangle; with `centre`, into the
// square of side `side` in the middle of the rectangle.
void CenterSquareInRect(QPainter& painter, const QIcon& icon, const QRect& rect, int side, bool centre);

// The small corner mark of a clickable status pane, at the rectangle's
// bottom right corner.
void Draw3DFrame(QPainter& painter, const QRect& rect);

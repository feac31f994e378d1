// Small helpers every window uses: font size conversions, focus tests,
// the gradient background of bars and panels, little drawing jobs, the
// logger-activity picture, popup menus, foldable dialogs, embedded sheets,
// selecting a file in a tree, the company details and library versions.
// (Reaching the application and the main frame: app/mainframe.h.)
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;
class QMenu;
class QSize;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QIcon;
class QPainter;
class CColouredBitmapButton;
class CPaneStatusBar;
class CView;

namespace qrv::cmd {
class CmdTarget;
}

// Tenths of a point to a font height in pixels for font creation (negative:
// a character height), at `dpi` dots per inch; and back (a magnitude).
int PointsToFontHeight(int tenthsOfPoint, int dpi);
int FontHeightToPoints(int height, int dpi);
inline int ToHalfPoints(int value) { return value * 2; }
inline int FromHalfPoints(int value) { return value / 2; }

// True when the focus window is `window` or one of its descendants.
bool HasFocusWithin(const QWidget* window);

// The width a window needs for its title to be read whole in a title bar:
// the title in a bold form of the window's font, with room for the bar's
// icon and buttons.
int WindowTitleWidth(const QWidget* window);
// Makes a window at least that wide (at most two thirds of its screen);
// call it after the title is set.
void FitWindowTitle(QWidget* window);
// From now on every dialog of the program is fitted to its title as it is
// shown, so a translated title is never cut in the title bar.
void FitDialogTitlesWhenShown();
// Moves a shown window, its frame included, inside the free area of its
// screen (made smaller only where it is larger than that area).
void KeepInsideScreen(QWidget* window);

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

// Runs the Select Color dialog titled by string `titleId` (0: its own
// caption), with the default of colour id `colourId` as the automatic colour
// and the button's colour as the current one ("automatic" when the two are
// equal). On OK the button shows the chosen colour and the result is true;
// Cancel changes nothing.
bool PickButtonColour(int colourId, int titleId, CColouredBitmapButton* button);

// ---------------------------------------------------------------------------
// The script editor window of the main frame.
// ---------------------------------------------------------------------------

// The script editor frame held by the main window, null when none was opened
// or the main window is not the main frame. (The main frame's own active
// view: CMainFrame::GetActiveView.)
QWidget* GetMainScriptFrame();
// The active view of the script editor frame; null without one.
CView* GetActiveView();
// The main frame tells where its script editor frame and that frame's view
// are while it exists, and null functions when it goes.
void SetScriptFrameSource(std::function<QWidget*()> frame, std::function<CView*()> view);

// ---------------------------------------------------------------------------
// Logger activity, menus, dialogs, sheets, trees, company details, versions.
// ---------------------------------------------------------------------------

// The main window's logger-activity picture: 1 before a logger call, 2
// before sending settings to the logger, 0 afterwards. The main window
// installs the handler (it sets the picture and updates its status bar at
// once, so the picture shows while the call blocks); without one nothing
// happens.
void SetLoggerActivityHandler(std::function<void(int state)> handler);
void ShowLoggerActivity(int state);

// Where a popup menu of `menu` size opens for the point `at` so that it
// never covers `keepClear`: below the rectangle when it fits on the screen,
// else above it, else at the point; kept inside the screen sideways.
QPoint PopupPositionClear(const QSize& menu, const QPoint& at, const QRect& keepClear, const QRect& screen);
// Opens the menu at `at` (global coordinates); with a rectangle, where
// PopupPositionClear puts it. The menu's commands go where its actions go.
void TrackPopupMenuClear(QMenu* menu, const QPoint& at, const QRect* keepClear = nullptr);

// Runs the target's update handlers over the items of a popup menu (items
// carry their command id as data): separators are skipped, a sub-menu item
// is updated through the id of its first item; with `disableIfNoHandler`,
// commands below 0xF000 without a handler are disabled.
void UpdateMenuPopupUI(qrv::cmd::CmdTarget* target, QMenu* menu, bool disableIfNoHandler);

// Toggles a dialog between its upper part (down to the top of
// `collapsedMarker`) and its full height (down to the top of `fullMarker`).
// The button's check state is the expanded state: collapsed, it becomes
// expanded, and the other way round. Every child of the dialog whose top lies
// below the new bottom edge is hidden and disabled, every other enabled and
// shown again; when no child has the focus afterwards, the next tab stop
// takes it. Returns whether the dialog is now expanded.
bool ExpandDialog(QWidget* dialog, QWidget* collapsedMarker, QWidget* fullMarker, QAbstractButton* moreLess);

// Makes a modeless sheet a child of `parent` that takes part in its tab
// order; false without a parent or sheet.
bool CreateChildPropertySheet(QWidget* parent, QTabWidget* sheet);
// Moves and sizes the sheet onto the rectangle (parent coordinates), then
// activates every page once in turn (so each page has been set up) and the
// page that was active again.
void PlaceSheetInRect(QWidget* parent, QTabWidget* sheet, const QRect& rect);
// The same onto the rectangle of the parent's child named `placeholder`;
// false (nothing moved) when there is no such child.
bool PlaceSheetAtControl(QWidget* parent, QTabWidget* sheet, const QString& placeholder);

// Panes of a pane status bar (null bar: nothing, 0).
// The pane's width; 0 for an index outside the panes.
int GetPaneWidth(const CPaneStatusBar* bar, int index);
// Reads the pane's information, changes its width and writes it back, text
// and all; nothing for an index outside the panes.
void SetPaneWidth(CPaneStatusBar* bar, int index, int width);
// Sets the pane's id, style and width, then enables its controls unless the
// style holds SBPS_DISABLED (disables them when it does).
void SetPaneInfoEx(CPaneStatusBar* bar, int index, int id, unsigned style, int width);
// Enables or disables every control the bar hosts for the pane's id.
void EnablePaneControl(CPaneStatusBar* bar, int index, bool enable);
// Hosts the control in the pane with the command id, where it follows the
// pane; with `autoDestroy` the bar deletes it with the pane. False when no
// pane has the id.
bool AttachPaneControl(CPaneStatusBar* bar, QWidget* control, int id, bool autoDestroy);

// Selects the tree item that shows the file `path`: the path must begin with
// `root`; the rest is matched level by level from the children of the top
// item: an item with children whose text + "/" begins the rest is searched
// below; when nothing below matched, an item matches when the rest begins
// (ignoring case) with its text followed by "." or "/". Items on the way are
// expanded. The selected item, or null when nothing matched.
QTreeWidgetItem* SelectTreePath(QTreeWidget* tree, const QString& path, const QString& root);

// The company details shown on printouts and reports.
struct CCompanyDetails {
    std::string m_strCompany;
    std::string m_strSite;
    std::string m_strLogo;  // a picture file
    int m_nStretch = 0;     // stretch the logo
};
// Machine-wide section `versionSection` (the application's short version
// text, "4.0"): "Site" and "Logo" (default empty), "Stretch" (default 0),
// "Company" (default the registered organisation of the machine-wide
// settings, RegisteredOrganization()).
void LoadCompanyDetails(CCompanyDetails& details, const std::string& versionSection = "4.0");
// "RegisteredOrganization" of the machine-wide keys
// "SOFTWARE\Microsoft\Windows NT\CurrentVersion", then
// "SOFTWARE\Microsoft\Windows\CurrentVersion" when that gave an empty text.
std::string RegisteredOrganization();

// The version record a library's DllGetVersion fills (20 bytes, its size
// field 20).
struct DllVersionInfo {
    uint32_t cbSize = 20;
    uint32_t dwMajorVersion = 0;
    uint32_t dwMinorVersion = 0;
    uint32_t dwBuildNumber = 0;
    uint32_t dwPlatformID = 0;
};
static_assert(sizeof(DllVersionInfo) == 20);
// Loads the library (an absolute path) for the call, calls its
// "DllGetVersion" with a zeroed record whose size is 20 and unloads it
// again; true when the library has the entry and it returns 0.
bool GetDllVersion(const std::string& library, DllVersionInfo& info);

// The file version of a program file as four 16-bit parts: major, minor,
// build, revision. Program files here carry no version record of their own:
// the program's own modules (the executables and libraries in the program
// folder) have the version of the build, which the identity library reports
// ("4.0.94.0"); a shared library elsewhere has the numbers its file name
// carries after ".so." (links followed: "libQt6Core.so.6.4.2" gives 6.4.2.0).
// False for a missing file, a file that is no executable or library, or one
// without a version.
bool GetFileVersion(const std::string& file, std::array<uint16_t, 4>& parts);

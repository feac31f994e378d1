/*
 * Shared helpers for windows, menus, dialogs, status-bar panes, trees and version lookup, written
 * as free functions that work on the widget or path handed in. State kept between calls sits in
 * function-local statics: the script frame callbacks, the logger handler and the application-wide
 * title filter. Until the callbacks and the handler are set, questions about the script frame
 * answer null and logger states are dropped. Bigger jobs run in layers: a shown dialog passes
 * through the filter to have its title measured and its minimum width raised, and a file's version
 * comes either from the identity library or from the file's own name.
 */
#include "ui/common/uihelpers.h"

#include "identity/productidentity.h"
#include "identity/programfolder.h"
#include "platform/cmd/cmdtarget.h"
#include "platform/registry/registry.h"
#include "settings/machinesettings.h"
#include "settings/settings.h"
#include "ui/common/selectcolour.h"
#include "ui/controls/panestatusbar.h"
#include "ui/controls/uitexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <QFontMetrics>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <dlfcn.h>

// Adding 360, half of 720, rounds to the nearest pixel before the division, and the result is
// never positive. 100 tenths at 96 dpi: (9600 + 360) / 720 = 13, so -13.
int PointsToFontHeight(int tenthsOfPoint, int dpi) { return -std::abs((tenthsOfPoint * dpi + 360) / 720); }

// The result is in tenths of a point and is cut, not rounded, so a round trip can lose a little:
// -13 at 96 dpi gives 9360 / 96 = 97, not 100. A dpi of zero or less gives 0.
int FontHeightToPoints(int height, int dpi) { return dpi > 0 ? std::abs(-height * 720 / dpi) : 0; }

// The window itself counts as within. Qt's isAncestorOf stops at window borders, so focus in a
// separate dialog owned by this window does not count.
bool HasFocusWithin(const QWidget* window)
{
    const QWidget* focus = QApplication::focusWidget();
    return window && focus && (focus == window || window->isAncestorOf(focus));
}

// True when the gradient was painted, false when the area got the flat button colour.
bool PaintGradientBackground(QPainter& painter, const QRect& area, int deviceColours)
{
    // The cast turns a negative colour count into a huge one, so it counts as many colours;
    // exactly 256 still paints flat. The setting is read only when the count passes.
    const bool fade = unsigned(deviceColours) > 256u && qrv::ReadSettingInt("Toolbar", "Color Fading", 1) != 0;
    if (!fade) {
        painter.fillRect(area, QApplication::palette().color(QPalette::Button));
        return false;
    }
    const qrv::Colour top = qrv::GetColourSetting(1);
    const qrv::Colour bottom = qrv::GetColourSetting(0);
    const int h = std::max(1, area.height());
    // One row at a time: row y gets top + y * (bottom - top) / height per channel.
    for (int y = 0; y < area.height(); ++y) {
        // The division comes last to keep the precision of whole numbers. From 0 to 100 over 4
        // rows gives 0, 25, 50, 75: the first row has the top colour exactly, the last stops one
        // step short of the bottom colour.
        auto mix = [&](int a, int b) { return a + y * (b - a) / h; };
        const QColor c(mix(qrv::redOf(top), qrv::redOf(bottom)), mix(qrv::greenOf(top), qrv::greenOf(bottom)),
                       mix(qrv::blueOf(top), qrv::blueOf(bottom)));
        painter.fillRect(QRect(area.left(), area.top() + y, area.width(), 1), c);
    }
    return true;
}

// Without `centre` the icon gets the whole rectangle and `side` is ignored.
void CenterSquareInRect(QPainter& painter, const QIcon& icon, const QRect& rect, int side, bool centre)
{
    QRect target = rect;
    if (centre) {
        // A side larger than the rectangle gives offset 0 and is cut to the rectangle. In 30 x 20,
        // side 16 lands at (7, 2); side 24 lands at (3, 0) as 24 x 20.
        const int dx = std::max(0, (rect.width() - side) / 2);
        const int dy = std::max(0, (rect.height() - side) / 2);
        target = QRect(rect.left() + dx, rect.top() + dy, std::min(side, rect.width()), std::min(side, rect.height()));
    }
    icon.paint(&painter, target);
}

// Draws a corner grip, not a full frame: six diagonals across the bottom right corner, the
// outermost black and the others grey. Save and restore keep the caller's pen.
void Draw3DFrame(QPainter& painter, const QRect& rect)
{
    painter.save();
    const int right = rect.right(), bottom = rect.bottom();
    for (int i = 1; i <= 6; ++i) {
        painter.setPen(i == 1 ? QColor(Qt::black) : QColor(127, 127, 127));
        painter.drawLine(right - i, bottom, right, bottom - i);
    }
    // The highlight is the seventh diagonal, just inside the last grey one, and is shortened by
    // two pixels at each end.
    painter.setPen(QApplication::palette().color(QPalette::Light));
    painter.drawLine(right - 5, bottom - 2, right - 1, bottom - 6);
    painter.restore();
}

// The button is both the source of the current colour and the anchor of the dialog. It is changed
// only after a choice; a cancelled dialog or a null button gives false.
bool PickButtonColour(int colourId, int titleId, CColouredBitmapButton* button)
{
    if (!button)
        return false;
    const qrv::Colour automatic = qrv::DefaultColour(colourId);
    qrv::Colour colour = button->GetColour();
    // Only the colour value is compared, so a colour picked by hand that equals the default opens
    // as the automatic one.
    bool isAutomatic = colour == automatic;
    if (!SelectColour(button, titleId, 1, automatic, colour, isAutomatic))
        return false;
    button->SetFaceColour(colour);
    return true;
}

// --- The script editor window --------------------------------------------------------------------

namespace {
// Callbacks rather than pointers: the frame and view are asked for at each use, so none is held
// here after its window has gone.
struct ScriptFrameSource {
    std::function<QWidget*()> frame;
    std::function<CView*()> view;
};
// A static inside the function is built on first use, so setting the source works even during the
// start-up of other static objects.
ScriptFrameSource& scriptFrameSource()
{
    static ScriptFrameSource source;
    return source;
}
}  // namespace

// Replaces both callbacks together; empty ones bring back the state without a frame.
void SetScriptFrameSource(std::function<QWidget*()> frame, std::function<CView*()> view)
{
    scriptFrameSource() = {std::move(frame), std::move(view)};
}

QWidget* GetMainScriptFrame() { return scriptFrameSource().frame ? scriptFrameSource().frame() : nullptr; }

// The view callback runs only after the frame callback has returned a frame, so it may rely on one
// being there.
CView* GetActiveView()
{
    // The active view of the script editor frame: without the frame, none.
    return GetMainScriptFrame() && scriptFrameSource().view ? scriptFrameSource().view() : nullptr;
}

// --- Logger activity ---------------------------------------------------------------------------

namespace {
std::function<void(int)>& LoggerActivityHandler()
{
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void SetLoggerActivityHandler(std::function<void(int state)> handler) { LoggerActivityHandler() = std::move(handler); }

// A state reported while no handler is set is lost, not kept for a later handler.
void ShowLoggerActivity(int state)
{
    if (LoggerActivityHandler())
        LoggerActivityHandler()(state);
}

// --- Menus ---------------------------------------------------------------------------------------

QPoint PopupPositionClear(const QSize& menu, const QPoint& at, const QRect& keepClear, const QRect& screen)
{
    QPoint pos(at.x(), at.y());
    // Below the kept-clear rectangle is tried first, then above it; if neither fits, y stays at
    // the asked point. QRect::bottom() is the last row inside, hence the + 1. With a screen of
    // rows 0 to 1079, a rectangle of rows 970 to 999 and a menu 100 high, below would end at 1100,
    // past 1080, so the menu goes to 870.
    if (keepClear.isValid()) {
        if (keepClear.bottom() + 1 + menu.height() <= screen.bottom() + 1)
            pos.setY(keepClear.bottom() + 1);
        else if (keepClear.top() - menu.height() >= screen.top())
            pos.setY(keepClear.top() - menu.height());
    }
    // Sideways inside the screen.
    if (pos.x() + menu.width() > screen.right() + 1)
        pos.setX(screen.right() + 1 - menu.width());
    // Checked after the right edge so that a menu wider than the screen lines up on the left,
    // where its items begin.
    if (pos.x() < screen.left())
        pos.setX(screen.left());
    return pos;
}

// Returns at once: popup() does not wait for a choice. Without a rectangle to keep clear, Qt alone
// places the menu.
void TrackPopupMenuClear(QMenu* menu, const QPoint& at, const QRect* keepClear)
{
    if (!menu)
        return;
    if (!keepClear) {
        menu->popup(at);
        return;
    }
    // A point outside every screen finds none, so the primary screen stands in; with no screen at
    // all, the area is just the point joined with the rectangle.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(at, QSize(1, 1)).united(*keepClear);
    menu->popup(PopupPositionClear(menu->sizeHint(), at, *keepClear, area));
}

// Asks the target about each command item and copies the answer into the action. Items with id 0
// and separators are left as they are.
void UpdateMenuPopupUI(qrv::cmd::CmdTarget* target, QMenu* menu, bool disableIfNoHandler)
{
    if (!target || !menu)
        return;
    // A copy: a handler may remove items while the walk goes on.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        // Membership is tested before the action is touched, since an earlier handler may have
        // deleted it; the search compares pointers only.
        if (!menu->actions().contains(action) || action->isSeparator())
            continue;
        int id = action->data().toInt();
        if (QMenu* sub = action->menu()) {
            // A sub-menu item follows its first item's command.
            const QList<QAction*> inner = sub->actions();
            id = inner.isEmpty() ? 0 : inner.first()->data().toInt();
        }
        if (id == 0)
            continue;
        qrv::cmd::CmdUI ui;
        ui.id = id;
        qrv::cmd::CmdMsg msg = qrv::cmd::CmdMsg::Update(ui);
        // Both are needed: the target must take the message and the handler must have marked the
        // state as answered.
        const bool handled = target->OnCmdMsg(id, msg) && ui.handled;
        if (!handled) {
            // Ids from 0xF000 up keep their state even when nobody handles them.
            if (disableIfNoHandler && id < 0xF000)
                action->setEnabled(false);
            continue;
        }
        action->setEnabled(ui.enabled);
        // The answer belongs to the sub-menu's first item, so only its enabled state is passed up;
        // its check mark and text would be wrong on the sub-menu's title.
        if (action->menu())
            continue;
        // A check state wins over a radio state. The action must be checkable first, because Qt
        // ignores setChecked on one that is not. With neither given, the old mark stays.
        if (ui.checked || ui.radio) {
            action->setCheckable(true);
            action->setChecked(ui.checked ? *ui.checked : *ui.radio);
        }
        // The text is replaced only when the handler supplied one.
        if (ui.text)
            action->setText(QString::fromStdString(*ui.text));
    }
}

// --- Dialogs and sheets ------------------------------------------------------------------------

bool ExpandDialog(QWidget* dialog, QWidget* collapsedMarker, QWidget* fullMarker, QAbstractButton* moreLess)
{
    if (!dialog || !collapsedMarker || !fullMarker || !moreLess)
        return false;
    const bool expand = !moreLess->isChecked();
    // Must come before setChecked, which has no effect on a button that is not checkable.
    moreLess->setCheckable(true);
    moreLess->setChecked(expand);
    moreLess->update();
    QWidget* marker = expand ? fullMarker : collapsedMarker;
    // The marker's top edge is the fold line, mapped to dialog coordinates because the marker may
    // sit inside another child.
    const int height = marker->mapTo(dialog, QPoint(0, 0)).y();
    for (QObject* object : dialog->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        // A child belongs below by its top edge alone: with the line at 200, a top of 200 is
        // folded and 199 stays, however far down it reaches.
        const bool below = child->geometry().top() >= height;
        if (below) {
            child->setEnabled(false);
            // The mark tells a child folded here from one hidden elsewhere: above the line, only
            // marked children are shown again, and the mark is then cleared.
            child->setProperty("qrvFolded", true);
            child->hide();
        } else {
            child->setEnabled(true);
            if (child->property("qrvFolded").toBool()) {
                child->setProperty("qrvFolded", QVariant());
                child->show();
            }
        }
    }
    // The width stays; the height follows the fold line but never drops below what the layout
    // needs.
    dialog->resize(dialog->width(), std::max(height, dialog->minimumSizeHint().height()));
    // Folding may have hidden or disabled the focused control, which would leave the keyboard
    // without a place to go.
    QWidget* focus = dialog->focusWidget();
    if (!focus || !focus->isVisibleTo(dialog) || !focus->isEnabled()) {
        // The first tab stop after the old focus that can take it.
        QWidget* next = focus ? focus->nextInFocusChain() : dialog->nextInFocusChain();
        // The focus chain is a ring, so the walk ends on returning to the old focus or, when there
        // was none, to the dialog. If no control qualifies, the focus is left alone.
        for (QWidget* w = next; w && w != focus; w = w->nextInFocusChain()) {
            if (w != dialog && dialog->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
                w->isVisibleTo(dialog)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
            if (w == dialog && !focus)
                break;
        }
    }
    // The new state: true when expanded. A missing argument also gives false, with nothing
    // changed.
    return expand;
}

bool CreateChildPropertySheet(QWidget* parent, QTabWidget* sheet)
{
    if (!parent || !sheet)
        return false;
    // The parent now owns the sheet. Both setParent and setWindowFlags hide a widget, so show()
    // has to come last.
    sheet->setParent(parent);
    sheet->setWindowFlags(Qt::Widget);
    sheet->setFocusPolicy(Qt::TabFocus);
    sheet->show();
    return true;
}

void PlaceSheetInRect(QWidget* parent, QTabWidget* sheet, const QRect& rect)
{
    if (!sheet)
        return;
    // Reparenting hides a widget, so it is done only when the parent really differs.
    if (parent && sheet->parentWidget() != parent)
        sheet->setParent(parent);
    sheet->setGeometry(rect);
    const int active = sheet->currentIndex();
    // A stacked page takes its size when it is the current one, so each is made current once in
    // the new rectangle and the earlier page is then restored. The sheet's currentChanged signal
    // fires along the way.
    for (int i = 0; i < sheet->count(); ++i)
        sheet->setCurrentIndex(i);
    sheet->setCurrentIndex(active);
}

// The placeholder is looked up by object name at any depth, and its rectangle is mapped to the
// parent's coordinates before the sheet takes it. False, with nothing moved, when it or the sheet
// is not there.
bool PlaceSheetAtControl(QWidget* parent, QTabWidget* sheet, const QString& placeholder)
{
    QWidget* control = parent ? parent->findChild<QWidget*>(placeholder) : nullptr;
    if (!control || !sheet)
        return false;
    const QRect rect(control->mapTo(parent, QPoint(0, 0)), control->size());
    PlaceSheetInRect(parent, sheet, rect);
    return true;
}

// --- Status-bar panes -------------------------------------------------------------------------

int GetPaneWidth(const CPaneStatusBar* bar, int index)
{
    // Without a bar, the width is that of a newly made CPaneInfo.
    CPaneInfo info;
    if (bar)
        bar->GetPaneInfoWithText(index, info);
    return info.width;
}

void SetPaneWidth(CPaneStatusBar* bar, int index, int width)
{
    if (!bar)
        return;
    // The whole record is read first so that writing it back changes the width and keeps the
    // pane's other values. An index the bar refuses changes nothing.
    CPaneInfo info;
    if (!bar->GetPaneInfoWithText(index, info))
        return;
    info.width = width;
    bar->SetPaneInfoWithText(index, info);
}

void SetPaneInfoEx(CPaneStatusBar* bar, int index, int id, unsigned style, int width)
{
    if (bar && index >= 0 && index < bar->GetCount())
        bar->SetPaneInfoEx(index, id, style, width);
}

void EnablePaneControl(CPaneStatusBar* bar, int index, bool enable)
{
    if (!bar || index < 0 || index >= bar->GetCount())
        return;
    // Controls are kept by pane id, not by position, so the index is translated first.
    for (QWidget* control : bar->PaneControls(bar->GetItemID(index)))
        control->setEnabled(enable);
}

bool AttachPaneControl(CPaneStatusBar* bar, QWidget* control, int id, bool autoDestroy)
{
    return bar && bar->AttachPaneControl(control, id, autoDestroy);
}

// --- Trees -------------------------------------------------------------------------------------

namespace {

// Depth-first search for the item that `rest` names, relative to `parent`; the first match in tree
// order wins. For "Lib/foo.x" the folder "Lib" takes "Lib/" off, then its child "foo" matches
// because a dot follows. Null sends the caller on to the next sibling.
QTreeWidgetItem* MatchLevel(QTreeWidgetItem* parent, const QString& rest)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        const bool folder = item->childCount() > 0;
        const QString text = item->text(0) + (folder ? QStringLiteral("/") : QString());
        // Every item visited is expanded, including those that turn out not to match.
        item->setExpanded(true);
        // Folder names are compared with case, and the slash keeps "Lib" from matching "Library/".
        // Going down before testing the item itself lets a deeper match win over its folder.
        if (folder && rest.startsWith(text))
            if (QTreeWidgetItem* below = MatchLevel(item, rest.mid(text.size())))
                return below;
        const QString name = item->text(0);
        // Here case is ignored, and a dot or slash must follow the name: "foo" matches "FOO.x" but
        // neither "food.x" nor a bare "foo".
        if (rest.size() > name.size() && rest.startsWith(name, Qt::CaseInsensitive) &&
            (rest[name.size()] == QLatin1Char('.') || rest[name.size()] == QLatin1Char('/')))
            return item;
    }
    return nullptr;
}

}  // namespace

// `root` should end with its slash: what remains after it must start directly with a name for a
// folder to match. When nothing is found, the current item stays as it was.
QTreeWidgetItem* SelectTreePath(QTreeWidget* tree, const QString& path, const QString& root)
{
    if (!tree || !path.startsWith(root))
        return nullptr;
    // The first top-level item stands for the root; its own text is not compared, and the search
    // begins with its children.
    QTreeWidgetItem* top = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
    QTreeWidgetItem* found = top ? MatchLevel(top, path.mid(root.size())) : nullptr;
    if (found) {
        tree->setCurrentItem(found);
        tree->scrollToItem(found);
    }
    return found;
}

// --- Company details -----------------------------------------------------------------------------

std::string RegisteredOrganization()
{
    std::string text;
    if (qrv::UsesProfileFile())
        return text;  // no machine-wide registry
    // The keys are tried in order and the first non-empty text wins. A value of another type
    // counts as missing, and text is cut to 1023 bytes.
    for (const char* key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                            "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion"}) {
        if (const auto value = qrv::MachineSettingsStore().value(key, "RegisteredOrganization"))
            if (value->type == qrv::registry::Type::String)
                text = value->text.substr(0, 1023);
        if (!text.empty())
            break;
    }
    return text;
}

void LoadCompanyDetails(CCompanyDetails& details, const std::string& versionSection)
{
    const qrv::CMachineSettings machine;
    details.m_strSite = machine.GetMachineProfileString(versionSection, "Site", "");
    details.m_strLogo = machine.GetMachineProfileString(versionSection, "Logo", "");
    details.m_nStretch = machine.GetMachineProfileInt(versionSection, "Stretch", 0);
    // The registered organisation serves as the default for the company name.
    const std::string organisation = RegisteredOrganization();
    details.m_strCompany = machine.GetMachineProfileString(versionSection, "Company", organisation.c_str());
}

// --- Versions --------------------------------------------------------------------------------

bool GetDllVersion(const std::string& library, DllVersionInfo& info)
{
    // Only an absolute path is accepted: dlopen would search the library folders for a bare name
    // and might load a different file.
    if (library.empty() || library.front() != '/')
        return false;
    // RTLD_NOW makes a library with unresolved functions fail here rather than during the call;
    // RTLD_LOCAL keeps its symbols from serving libraries loaded later. Loading also runs the
    // library's initialisers.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    using Entry = int32_t (*)(DllVersionInfo*);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "DllGetVersion"));
    bool ok = false;
    if (entry) {
        // The size is filled in before the call so the library can tell which record it was given.
        // The caller's `info` is written only when the entry returns 0.
        DllVersionInfo record{};
        record.cbSize = sizeof(DllVersionInfo);
        if (entry(&record) == 0) {
            info = record;
            ok = true;
        }
    }
    ::dlclose(handle);
    return ok;
}

namespace {

bool IsElfFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and so is no ELF file.
    return in.read(magic, sizeof magic) && magic[0] == 0x7F && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// "name.so.6.4.2" -> 6, 4, 2, 0: one to four numbers of 16 bits after ".so.".
bool VersionFromLibraryName(const std::string& name, std::array<uint16_t, 4>& parts)
{
    // The last ".so." counts, and something must stand before it. In "name.so.6.4.2" it is found
    // at 4, so reading starts at 8, on the 6.
    const size_t at = name.rfind(".so.");
    if (at == std::string::npos || at == 0)
        return false;
    std::array<uint16_t, 4> found{};
    size_t count = 0;
    size_t pos = at + 4;
    while (true) {
        const size_t end = std::min(name.find('.', pos), name.size());
        const std::string number = name.substr(pos, end - pos);
        // Refuses an empty number (as after a trailing dot), a fifth number and any non-digit. At
        // most five digits also means stoul cannot overflow; 65536 still gets through to the next
        // test and fails there.
        if (number.empty() || number.size() > 5 || count == found.size() ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const unsigned long value = std::stoul(number);
        if (value > 0xFFFF)
            return false;
        found[count++] = uint16_t(value);
        if (end == name.size())
            break;
        pos = end + 1;
    }
    // Written only once the whole name has been read, so a refused name leaves the caller's
    // numbers alone.
    parts = found;
    return true;
}

}  // namespace

bool GetFileVersion(const std::string& file, std::array<uint16_t, 4>& parts)
{
    std::error_code error;
    // Resolving symbolic links matters for the name: a link "name.so" leads to the file whose name
    // carries the full version. A path that does not exist ends here with an error.
    const std::filesystem::path path = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(path, error) || !IsElfFile(path))
        return false;
    const std::string folder = qrv::ProgramFolder();
    // The program folder is resolved the same way, as otherwise a link in either path would make
    // equal folders look different.
    const std::filesystem::path programFolder =
        folder.empty() ? std::filesystem::path() : std::filesystem::canonical(folder, error);
    // Only files directly in the program folder count, not those in its subfolders. If the
    // identity library gives no usable version the answer is false; the file name is not tried
    // instead.
    if (!programFolder.empty() && !error && path.parent_path() == programFolder) {
        // One of ours: the build's version, as the identity library gives it.
        DllVersionInfo info;
        if (!GetDllVersion(qrv::ModulePathIn(folder, qrv::kIdentityLibraryFile), info) ||
            info.dwMajorVersion > 0xFFFF || info.dwMinorVersion > 0xFFFF || info.dwBuildNumber > 0xFFFF)
            return false;
        parts = {uint16_t(info.dwMajorVersion), uint16_t(info.dwMinorVersion), uint16_t(info.dwBuildNumber), 0};
        return true;
    }
    return VersionFromLibraryName(path.filename().string(), parts);
}

// An estimate, measured in bold so that a bold title bar font fits too. With a line height of 16,
// the icon and buttons take 4 * 24 and the margins 32, so 128 pixels are added to the text.
int WindowTitleWidth(const QWidget* window)
{
    if (!window)
        return 0;
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // An icon and three buttons of about a line and a half each, and margins.
    const int chrome = 4 * (metrics.height() * 3 / 2) + 2 * metrics.height();
    return metrics.horizontalAdvance(window->windowTitle()) + chrome;
}

// Only ever raises the minimum width, and never past the maximum. A long title is held to two
// thirds of the screen: 1280 pixels on one 1920 wide.
void FitWindowTitle(QWidget* window)
{
    if (!window)
        return;
    int width = WindowTitleWidth(window);
    if (const QScreen* screen = window->screen())
        width = std::min(width, screen->availableGeometry().width() * 2 / 3);
    if (width > window->minimumWidth())
        window->setMinimumWidth(std::min(width, window->maximumWidth()));
}

void KeepInsideScreen(QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The frame's borders and title bar around the client area; before the
    // window manager has framed a window just shown, those of a usual frame.
    QMargins chrome(window->geometry().left() - frame.left(), window->geometry().top() - frame.top(),
                    frame.right() - window->geometry().right(), frame.bottom() - window->geometry().bottom());
    // A frame with no borders at all on X11 is taken as not framed yet, and borders are assumed so
    // that the title bar is not placed off the screen.
    if (chrome.isNull() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const int border = 4;
        chrome = QMargins(border, window->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border, border, border);
    }
    QSize size = window->size();
    // The client area is cut to the room left inside the borders, but not below the window's
    // minimum size, which may still be larger than the screen.
    size = size.boundedTo(room.size().shrunkBy(chrome).expandedTo(window->minimumSize()));
    const QPoint origin = window->geometry().topLeft() - QPoint(chrome.left(), chrome.top());
    QRect placed(origin, size.grownBy(chrome));
    // Right and bottom come first, left and top last: a window too big for the screen then keeps
    // its top left corner, and with it the title bar, in view.
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    if (size != window->size())
        window->resize(size);
    // move() places a window by its frame, so the outer corner is passed, not the client area's.
    if (placed.topLeft() != origin)
        window->move(placed.topLeft());
}

namespace {

// Watches the whole application, so dialogs get their title width without each one asking for it.
class DialogTitleFitter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts at every show, so a title changed between two shows is measured again. Dialogs
        // embedded in another widget have no title bar and are passed over. Returning false lets
        // the event go on to the dialog.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow()) {
                // A message box asked without a caption carries the program's title.
                if (qobject_cast<QMessageBox*>(dialog) && dialog->windowTitle().isEmpty())
                    dialog->setWindowTitle(qrv::ui::ProgramTitle());
                FitWindowTitle(dialog);
            }
        return false;
    }
};

}  // namespace

// May be called repeatedly: the filter is installed once, which spares each event a second pass.
// Before the application object exists the call does nothing, and a later one can still install
// it. The application owns the filter.
void FitDialogTitlesWhenShown()
{
    static DialogTitleFitter* fitter = nullptr;
    if (!fitter && qApp) {
        fitter = new DialogTitleFitter(qApp);
        qApp->installEventFilter(fitter);
    }
}

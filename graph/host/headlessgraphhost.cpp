/*
 * Answers a graph's questions from public fields and writes each command it gets into a log of
 * name and argument text, so a graph can run with no window. Commands that set something also
 * leave the latest value in a field, as SetCapture and ReleaseCapture do for HasCapture. No menu
 * opens and nothing is repainted here. A broadcast hint goes no further than the log unless onHint
 * passes it on.
 */
#include "graph/host/headlessgraphhost.h"

#include "settings/settings.h"

namespace qrv::graph {
namespace {

// A pointer is written as a bare word, not as an address, so the logged text does not change from
// run to run.
std::string objectText(const HintObject& o)
{
    if (auto* n = std::get_if<int64_t>(&o))
        return std::to_string(*n);
    if (auto* p = std::get_if<const void*>(&o))
        return *p ? "ptr" : "null";
    return {};
}

std::string rectText(const Rect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Id 12 with the number 7 gives "12 7", with a non-null pointer "12 ptr", and with no object just
// "12".
std::string hintText(const UpdateHint& h)
{
    std::string o = objectText(h.object);
    return o.empty() ? std::to_string(h.id) : std::to_string(h.id) + " " + o;
}

}  // namespace

HeadlessGraphHost::HeadlessGraphHost(CSrcDoc* d, Rect r) : doc(d), graphRect(r) {}

void HeadlessGraphHost::record(std::string name, std::string args)
{
    calls.push_back({std::move(name), std::move(args)});
}

CSrcDoc* HeadlessGraphHost::GetSrcDoc() const { return doc; }
uint64_t HeadlessGraphHost::DocumentGeneration() const { return generation; }
Rect HeadlessGraphHost::GetGraphRect() const { return graphRect; }
double HeadlessGraphHost::DevicePixelRatio() const { return pixelRatio; }

void HeadlessGraphHost::InvalidateContent(bool erase)
{
    ++contentInvalidations;
    record("InvalidateContent", erase ? "1" : "0");
}

void HeadlessGraphHost::InvalidateOverlay()
{
    ++overlayInvalidations;
    record("InvalidateOverlay");
}

void HeadlessGraphHost::UpdateMainDocumentViews(const UpdateHint& hint)
{
    // Both logs are filled before onHint runs, so calls the callback makes on this host are logged
    // after this one. The stored copy holds only the pointer, not the record behind it.
    hints.push_back(hint);
    record("UpdateMainDocumentViews", hintText(hint));
    if (onHint)
        onHint(hint);
}

void HeadlessGraphHost::UpdateAllViews(const UpdateHint& hint)
{
    hints.push_back(hint);
    record("UpdateAllViews", hintText(hint));
    if (onHint)
        onHint(hint);
}

void HeadlessGraphHost::TrackPopupMenu(int menuId, int subMenu, const PopupPlacement& where, const MenuEdit& edit)
{
    std::string args = std::to_string(menuId) + " " + std::to_string(subMenu) + " at " +
                       std::to_string(where.at.x) + "," + std::to_string(where.at.y);
    // The order of the steps is kept because a removal shifts the positions that later steps count
    // by. Removing command 300, then position 2, then adding "x" to 301 appends " -300 -@2 301+x".
    for (const MenuEdit::Step& s : edit.steps) {
        switch (s.kind) {
        case MenuEdit::Step::RemoveCommand:
            args += " -" + std::to_string(s.value);
            break;
        case MenuEdit::Step::RemoveAt:
            args += " -@" + std::to_string(s.value);
            break;
        case MenuEdit::Step::AppendToText:
            args += " " + std::to_string(s.value) + "+" + s.text;
            break;
        }
    }
    record("TrackPopupMenu", args);
}

void HeadlessGraphHost::SetCursor(int cursorId)
{
    cursor = cursorId;
    record("SetCursor", std::to_string(cursorId));
}

void HeadlessGraphHost::SetCapture()
{
    captured = true;
    record("SetCapture");
}

void HeadlessGraphHost::ReleaseCapture()
{
    captured = false;
    record("ReleaseCapture");
}

bool HeadlessGraphHost::HasCapture() const { return captured; }

void HeadlessGraphHost::ClipCursor(const Rect& clientRect)
{
    cursorClip = clientRect;
    record("ClipCursor", rectText(clientRect));
}

Point HeadlessGraphHost::ClientToScreen(Point p) const
{
    return {p.x + screenOffset.x, p.y + screenOffset.y};
}

void HeadlessGraphHost::SetPaneText(int paneIndex, const std::string& text)
{
    // The map holds just the latest text of a pane; earlier ones remain in the call log.
    paneTexts[paneIndex] = text;
    record("SetPaneText", std::to_string(paneIndex) + " " + text);
}

void HeadlessGraphHost::SetWideReadoutPane(bool wide)
{
    wideReadout = wide;
    record("SetWideReadoutPane", wide ? "1" : "0");
}

void HeadlessGraphHost::HideExtraPanes(bool hide)
{
    extraPanesHidden = hide;
    record("HideExtraPanes", hide ? "1" : "0");
}

Rect HeadlessGraphHost::GetPaneRect(int paneId) const
{
    // A lookup with find adds no entry for an unknown pane, and operator[] could not be used in a
    // const method.
    auto it = paneRects.find(paneId);
    return it == paneRects.end() ? Rect{} : it->second;
}

Rect HeadlessGraphHost::GetToolButtonRect(int commandId) const
{
    auto it = toolButtonRects.find(commandId);
    return it == toolButtonRects.end() ? Rect{} : it->second;
}

bool HeadlessGraphHost::HasFeature(int feature) const { return features ? features(feature) : true; }
int HeadlessGraphHost::UserLevel() const { return userLevel; }
int HeadlessGraphHost::DefaultTemperatureUnit() const { return defaultTemperatureUnit; }

std::string HeadlessGraphHost::LoadString(int id) const
{
    return strings ? strings(id) : qrv::LoadResourceString(id);
}

IGraphGLSurface* HeadlessGraphHost::GLSurface() { return glSurface; }

std::vector<std::string> HeadlessGraphHost::Briefs(const std::string& name) const
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        if (name.empty() || c.name == name)
            out.push_back(c.Brief());
    return out;
}

// Empties the logs and the two counters only. The cursor, capture flag, pane texts and answer
// fields keep their values, so a test can look at one step at a time.
void HeadlessGraphHost::Clear()
{
    calls.clear();
    hints.clear();
    contentInvalidations = overlayInvalidations = 0;
}

}  // namespace qrv::graph

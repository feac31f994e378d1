// A graph host with no window, for tests and for drawing graphs into files:
// it answers from settable fields and records every call it receives.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graph/host/graphhost.h"

namespace qrv::graph {

class HeadlessGraphHost : public IGraphHost {
public:
    // One call as it reached the host: its name and its arguments as text,
    // e.g. "SetPaneText 1 Oven" or "UpdateAllViews 321 1".
    struct Call {
        std::string name;
        std::string args;
        std::string Brief() const { return args.empty() ? name : name + " " + args; }
    };

    explicit HeadlessGraphHost(CSrcDoc* doc = nullptr, Rect graphRect = {0, 0, 640, 480});

    CSrcDoc* GetSrcDoc() const override;
    uint64_t DocumentGeneration() const override;
    Rect GetGraphRect() const override;
    double DevicePixelRatio() const override;
    void InvalidateContent(bool erase) override;
    void InvalidateOverlay() override;
    void UpdateMainDocumentViews(const UpdateHint& hint) override;
    void UpdateAllViews(const UpdateHint& hint) override;
    void TrackPopupMenu(int menuId, int subMenu, const PopupPlacement& where, const MenuEdit& edit) override;
    void SetCursor(int cursorId) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() const override;
    void ClipCursor(const Rect& clientRect) override;
    Point ClientToScreen(Point p) const override;
    unsigned KeyModifiers() const override { return modifiers; }
    void SetPaneText(int paneIndex, const std::string& text) override;
    void SetWideReadoutPane(bool wide) override;
    void HideExtraPanes(bool hide) override;
    Rect GetPaneRect(int paneId) const override;
    Rect GetToolButtonRect(int commandId) const override;
    bool HasFeature(int feature) const override;
    int UserLevel() const override;
    int DefaultTemperatureUnit() const override;
    std::string LoadString(int id) const override;
    IGraphGLSurface* GLSurface() override;

    // --- What the host answers ---------------------------------------------
    CSrcDoc* doc = nullptr;
    uint64_t generation = 0;
    Rect graphRect;
    double pixelRatio = 1.0;
    Point screenOffset;                 // added by ClientToScreen
    unsigned modifiers = 0;             // KeyModifiers answers
    // Called with every hint while it is broadcast (its object is valid only
    // then), after it was recorded.
    std::function<void(const UpdateHint&)> onHint;
    std::map<int, Rect> paneRects;      // GetPaneRect answers, empty when absent
    std::map<int, Rect> toolButtonRects;  // GetToolButtonRect answers, empty when absent
    std::function<bool(int)> features;  // null: every feature present
    int userLevel = 0;
    int defaultTemperatureUnit = 0;
    std::function<std::string(int)> strings;  // null: LoadResourceString
    IGraphGLSurface* glSurface = nullptr;

    // --- What the host was told ---------------------------------------------
    std::vector<Call> calls;
    std::vector<UpdateHint> hints;  // both broadcasts, in order
    std::map<int, std::string> paneTexts;
    bool wideReadout = false;
    bool extraPanesHidden = false;
    bool captured = false;
    Rect cursorClip;
    int cursor = 0;
    int contentInvalidations = 0;
    int overlayInvalidations = 0;

    // The briefs of the calls named `name` (all calls when empty).
    std::vector<std::string> Briefs(const std::string& name = {}) const;
    void Clear();

private:
    void record(std::string name, std::string args = {});
};

}  // namespace qrv::graph

// What a graph object needs of the view that shows it. A graph is not a
// window: it draws into whatever device context it is handed and reaches its
// view only through this interface, so the graph code stays free of widgets.
// The graph view implements it; tests use HeadlessGraphHost, which records
// every call.
//
// Screen drawing is two-layered. The content (axes, zones, curves, ...) is
// drawn into a retained image that the view keeps, keyed by the graph
// rectangle, the device pixel ratio and the document generation; the overlay
// (time cursor, rubber band, drag feedback) is drawn over a copy of that image
// on every repaint. InvalidateContent throws the image away; InvalidateOverlay
// only repaints from it.
#pragma once

#include "data/updatehint.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/types.h"

class CSrcDoc;

namespace qrv::gdi {
class DC;
}

namespace qrv::graph {

// Update hints are the document's own: an id with nothing, a number (a unit,
// a sample, a mode) or a pointer to a record the hint names (a zoom
// rectangle, a zone record, a profile), valid only during the broadcast.
using UpdateHint = ::UpdateHint;
using HintObject = ::UpdateHint::Object;

// Status-bar panes of the graph view, by resource id.
enum GraphPane : int {
    PaneReadoutX = 305,
    PaneReadoutY = 306,
    PaneSecondAxisReadout = 1355,
    PaneXUnit = 1114,
    PaneTemperatureUnit = 1113,
    PaneSecondAxisUnit = 1354,
};

// Where a pop-up menu opens and which rectangle it keeps uncovered (both in
// screen coordinates, as the view measured the pane).
struct PopupPlacement {
    Point at;
    Rect keepClear;
};

// A GL drawing surface the 3-D graph renders through; the GL widget itself
// belongs to the view.
class IGraphGLSurface {
public:
    virtual ~IGraphGLSurface() = default;
    // Makes the surface's context current; false when there is no GL.
    virtual bool MakeCurrent() = 0;
    virtual void DoneCurrent() = 0;
    // Size in device pixels.
    virtual Size PixelSize() const = 0;
    // Asks for a repaint of the GL surface.
    virtual void Update() = 0;
};

class IGraphHost {
public:
    virtual ~IGraphHost() = default;

    // --- The document ------------------------------------------------------
    // The view's document container when it holds a sub-document of some
    // type, else null.
    virtual CSrcDoc* GetSrcDoc() const = 0;
    // Increases whenever the document's content changes in a way that alters
    // the drawing; part of the retained image's key.
    virtual uint64_t DocumentGeneration() const = 0;

    // --- Geometry and repainting --------------------------------------------
    // The view's client rectangle less the status bar (bottom raised by its
    // height + 1), device-independent pixels.
    virtual Rect GetGraphRect() const = 0;
    virtual double DevicePixelRatio() const = 0;
    // Rebuild the retained image on the next repaint. `erase`: the view clears
    // the background first (the graph's full repaint); without it the new
    // image is drawn over the old one.
    virtual void InvalidateContent(bool erase = true) = 0;
    // Repaint from the retained image and draw the graph's overlay again.
    virtual void InvalidateOverlay() = 0;

    // --- Update hints ----------------------------------------------------------
    // To every view of the document, the graph's own view included.
    virtual void UpdateMainDocumentViews(const UpdateHint& hint) = 0;
    // To every view but the graph's own (a print preview or report view gets it
    // too).
    virtual void UpdateAllViews(const UpdateHint& hint) = 0;

    // --- Menus, cursors, mouse ---------------------------------------------------
    // Shows the sub-menu `subMenu` (0-based) of the language menu `menuId`
    // after the edit's steps were applied in order. The chosen command comes
    // back later as a routed command to the graph; the call itself returns at
    // once.
    struct MenuEdit {
        struct Step {
            enum Kind { RemoveCommand, RemoveAt, AppendToText } kind;
            int value;          // the command id, or the position (0-based)
            std::string text;   // AppendToText: what the item's text gets added
        };
        std::vector<Step> steps;
        void RemoveCommand(int id) { steps.push_back({Step::RemoveCommand, id, {}}); }
        void RemoveAt(int position) { steps.push_back({Step::RemoveAt, position, {}}); }
        void AppendToText(int id, std::string text) { steps.push_back({Step::AppendToText, id, std::move(text)}); }
    };
    virtual void TrackPopupMenu(int menuId, int subMenu, const PopupPlacement& where, const MenuEdit& edit) = 0;
    // Sets the mouse cursor to the cursor resource `cursorId`; 0 restores the
    // view's default cursor.
    virtual void SetCursor(int cursorId) = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    virtual bool HasCapture() const = 0;
    // Confines the mouse to `clientRect` (client coordinates) while a drag
    // runs; an empty rectangle releases it.
    virtual void ClipCursor(const Rect& clientRect) = 0;
    // Client point to screen point (menus open in screen coordinates).
    virtual Point ClientToScreen(Point p) const = 0;
    // The modifier keys held down now: KeyShift and KeyControl bits.
    enum KeyModifier : unsigned { KeyShift = 1, KeyControl = 2 };
    virtual unsigned KeyModifiers() const { return 0; }

    // --- Status bar ------------------------------------------------------------
    virtual void SetPaneText(int paneIndex, const std::string& text) = 0;
    // Widens (true) the first readout pane to three times its width, or back.
    virtual void SetWideReadoutPane(bool wide) = 0;
    // Removes (true) the second-axis panes, or inserts them again.
    virtual void HideExtraPanes(bool hide) = 0;
    // The screen rectangle of a pane by resource id (for menus that open at it).
    virtual Rect GetPaneRect(int paneId) const = 0;
    // The screen rectangle of the view's tool-bar button of a command; empty
    // when the view has no such button.
    virtual Rect GetToolButtonRect(int commandId) const { return {}; }

    // --- Program state -----------------------------------------------------------
    virtual bool HasFeature(int feature) const = 0;
    virtual int UserLevel() const = 0;
    // 0 degrees Celsius, 1 degrees Fahrenheit.
    virtual int DefaultTemperatureUnit() const = 0;
    // A text of the language library by id (the built-in English when missing).
    virtual std::string LoadString(int id) const = 0;

    // --- 3-D -----------------------------------------------------------------------
    // The GL surface of the view, null when it has none (yet).
    virtual IGraphGLSurface* GLSurface() = 0;
};

}  // namespace qrv::graph

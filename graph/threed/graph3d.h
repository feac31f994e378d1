// The 3-D graph (graph type 1): the profile's surface seen by a camera that
// the user turns, tilts and moves with mouse, wheel and keys. On screen it
// renders through the view's GL surface; for printing, export and the
// window image it renders off-screen at the target's size. Without any
// OpenGL context it says so in its area.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "graph/base/graph.h"
#include "graph/threed/surface3d.h"

class COffscreenGL;

// Modifier keys as the 3-D graph asks for them.
enum : int { MODIFIER_SHIFT = 1, MODIFIER_CONTROL = 2 };

class C3DGraph : public CGraph {
public:
    explicit C3DGraph(qrv::graph::IGraphHost* view);
    ~C3DGraph() override;

    // --- Overrides of the base ---------------------------------------------
    void Draw(qrv::gdi::DC* dc, CSrcDoc* doc, int flag) override;
    int GetCursorReadout(qrv::Point pt, std::string& xText, std::string& yText, std::string& secondText) override;
    int GetPaneText(std::string& text, int index) override;
    int OnUpdate(const void* sender, const qrv::graph::UpdateHint& hint) override;
    void AutoPan(int dx, int dy) override;
    int OnMouseWheel(unsigned flags, int32_t delta, int x, int y) override;
    int Layout(qrv::gdi::DC* dc, const qrv::Rect* in, qrv::Rect* out, int flag) override;
    void OnChar(unsigned ch, unsigned repeat, unsigned flags) override;
    void OnKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    bool UseBufferDC() override { return false; }
    void OnViewDestroyed() override;

    // Drawn between saving and restoring the model-view matrix before the axes.
    virtual void DrawHook() {}

    // --- Camera and options ---------------------------------------------------
    double GetRotation() const;           // degrees
    void SetRotation(double degrees);
    void RefreshView();
    void SetViewMatrix();
    void LoadOptions();
    void SetColourScheme(int scheme);
    // Forgets every GL object; the next drawing sets up again.
    void ReleaseGL();

    // The picture as the camera takes it, in tangents of angles off the line
    // of sight: it spans `half` above and below `centre` (up positive), and
    // `half` times the picture's width / height to either side.
    struct Lens {
        double half = 0.2;
        double centre = 0;
    };
    // The lens with which the scene, seen by the starting camera, fills a
    // picture of `aspect` (width / height) from any side.
    Lens FitLens(double aspect) const;
    // The lens of the last rendering.
    const Lens& LastLens() const { return m_lens; }

    // Renders the scene into the current GL context of `pixels` at `dpiY`.
    void Render(qrv::Size pixels, int dpiY);
    // The scene off-screen at `pixels`; a null image when no context exists.
    QImage RenderImage(qrv::Size pixels, int dpiY);
    // Whether the last Draw rendered the scene (false: no GL context could
    // be had, and only the note that says so was drawn).
    bool LastDrawRendered() const { return m_bLastDrawRendered; }

    // Who says which modifier keys are down (MODIFIER_ bits); the keyboard by
    // default.
    void SetModifierQuery(std::function<int()> query) { m_modifiers = std::move(query); }

    float Distance() const { return m_fDistance; }
    float Rotation() const { return m_fRotation; }
    float Tilt() const { return m_fTilt; }
    const float* Target() const { return m_vTarget; }
    C3DSurface& Surface() { return m_surface; }

private:
    void setupContext(qrv::Size pixels, int dpiY);
    void loadCamera();
    // Rotation within one turn (its sign kept), tilt from straight below to
    // straight above the scene.
    void keepCameraInRange();
    void drawNoGL();
    int modifiers() const;
    void invalidate();

    double m_dAngle = 0;
    Lens m_lens;
    double m_dAspect = 1;
    float m_vTarget[3] = {0, 0, 120};
    float m_fDistance = 1500;
    float m_fRotation = 2.0943952f;
    float m_fTilt = 0.2617994f;
    float m_material[4] = {0.25f, 0.25f, 0.25f, 0};
    C3DSurface m_surface;
    int32_t m_nStyle = 0;
    int32_t m_nZone = 0;
    int32_t m_bWireFrame = 0;
    int32_t m_bAddKey = 0;
    int32_t m_bTitle = 0;
    int32_t m_bThermobars = 0;
    int32_t m_nShading = 2;
    int32_t m_bReversedNormals = 0;
    int32_t m_bGLReady = 0;
    int32_t m_nColourScheme = 0;
    CSrcDoc* m_pLastDoc = nullptr;
    bool m_bLastDrawRendered = false;
    // The context the surface's display lists live in.
    const void* m_pListContext = nullptr;
    std::unique_ptr<COffscreenGL> m_offscreen;
    std::function<int()> m_modifiers;
};

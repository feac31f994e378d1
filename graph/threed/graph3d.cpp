#include "graph/threed/graph3d.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/srcdoc.h"
#include "graph/threed/offscreengl.h"
#include "platform/gdi/dc.h"
#include "settings/settings.h"

using qrv::Rect;
using qrv::Size;
namespace gdi = qrv::gdi;

namespace {

constexpr double kPi = 3.14159265359;
constexpr const char* kSection = "Graph Options";
constexpr float kStep = 0.08726646f;     // 5 degrees
constexpr float kFineStep = 0.01745329f; // 1 degree
constexpr float kDefaultDistance = 1500.0f;
constexpr float kDefaultHeight = 120.0f;
constexpr float kDefaultTilt = 0.2617994f;     // 15 degrees
constexpr float kDefaultRotation = 2.0943952f; // 120 degrees
// The eye goes no further than straight above or below the scene: beyond,
// its height grows with the tilt until the scene leaves the view volume.
constexpr float kMaxTilt = float(kPi / 2);
constexpr float kFullTurn = float(2 * kPi);

// Windows virtual keys the graph takes.
enum : unsigned {
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_NUMPAD1 = 0x61, VK_NUMPAD2 = 0x62, VK_NUMPAD4 = 0x64, VK_NUMPAD6 = 0x66, VK_NUMPAD7 = 0x67,
    VK_NUMPAD8 = 0x68,
};
// Mouse-wheel key flags.
constexpr unsigned MK_SHIFT = 0x4, MK_CONTROL = 0x8;

// Said in the graph's area when no OpenGL context can be had.
constexpr int IDS_NO_OPENGL = 56500;

}  // namespace

C3DGraph::C3DGraph(qrv::graph::IGraphHost* view) : CGraph(view)
{
    m_fTilt = qrv::ReadSettingFloat(kSection, "3D X", kDefaultTilt);
    m_fRotation = qrv::ReadSettingFloat(kSection, "3D Y", kDefaultRotation);
    m_fDistance = qrv::ReadSettingFloat(kSection, "3D Z", kDefaultDistance);
    m_vTarget[2] = qrv::ReadSettingFloat(kSection, "Height", kDefaultHeight);
    if (!std::isfinite(m_fDistance))
        m_fDistance = kDefaultDistance;
    if (!std::isfinite(m_vTarget[2]))
        m_vTarget[2] = kDefaultHeight;
    // A camera stored by an older version may have been turned out of sight.
    keepCameraInRange();
    SetColourScheme(0);
    LoadOptions();
    if (m_pView)
        m_nTemperatureUnit = m_pView->DefaultTemperatureUnit();
}

C3DGraph::~C3DGraph()
{
    qrv::WriteSettingFloat(kSection, "3D X", m_fTilt);
    qrv::WriteSettingFloat(kSection, "3D Y", m_fRotation);
    qrv::WriteSettingFloat(kSection, "3D Z", m_fDistance);
    qrv::WriteSettingFloat(kSection, "Height", m_vTarget[2]);
}

void C3DGraph::LoadOptions()
{
    m_nStyle = qrv::ReadSettingInt(kSection, "3D Style", 0);
    m_nZone = qrv::ReadSettingInt(kSection, "3D Zone", 0);
    m_bWireFrame = qrv::ReadSettingInt(kSection, "3D Wire Frame", 0);
    m_bAddKey = qrv::ReadSettingInt(kSection, "3D Add Key", 0);
    m_bTitle = qrv::ReadSettingInt(kSection, "3D Title", 0);
    m_bThermobars = qrv::ReadSettingInt(kSection, "Thermobars", 0);
    if (m_nStyle != 0) {
        const qrv::Colour c = qrv::GetColourSetting(58);
        m_material[0] = qrv::redOf(c) / 255.0f;
        m_material[1] = qrv::greenOf(c) / 255.0f;
        m_material[2] = qrv::blueOf(c) / 255.0f;
    } else {
        m_material[0] = m_material[1] = m_material[2] = 0.0f;
    }
}

void C3DGraph::SetColourScheme(int scheme)
{
    m_nColourScheme = scheme == 1 ? 1 : 0;
    const float a[4] = {0.25f, 0.25f, 0.25f, 0.0f}, b[4] = {0.3f, 0.3f, 0.0f, 0.0f};
    std::copy(m_nColourScheme ? b : a, (m_nColourScheme ? b : a) + 4, m_material);
}

int C3DGraph::modifiers() const
{
    if (m_modifiers)
        return m_modifiers();
    const Qt::KeyboardModifiers k = QGuiApplication::queryKeyboardModifiers();
    return ((k & Qt::ShiftModifier) ? MODIFIER_SHIFT : 0) | ((k & Qt::ControlModifier) ? MODIFIER_CONTROL : 0);
}

// ---------------------------------------------------------------- camera

double C3DGraph::GetRotation() const { return m_fRotation / kPi * 180.0; }

void C3DGraph::SetRotation(double degrees)
{
    m_fRotation = float(degrees / 180.0 * kPi);
    keepCameraInRange();
}

void C3DGraph::keepCameraInRange()
{
    if (!std::isfinite(m_fRotation))
        m_fRotation = kDefaultRotation;
    if (!std::isfinite(m_fTilt))
        m_fTilt = kDefaultTilt;
    // Turns beyond a whole one add nothing but lost precision; the sign stays.
    m_fRotation = std::fmod(m_fRotation, kFullTurn);
    m_fTilt = std::clamp(m_fTilt, -kMaxTilt, kMaxTilt);
}

void C3DGraph::invalidate()
{
    if (!m_pView)
        return;
    m_pView->InvalidateContent(false);
    if (qrv::graph::IGraphGLSurface* s = m_pView->GLSurface())
        s->Update();
}

void C3DGraph::RefreshView() { SetViewMatrix(); }

// The camera is loaded into the model-view matrix when the scene is
// rendered (a context is current only then); here it is kept in range and
// the window is repainted.
void C3DGraph::SetViewMatrix()
{
    keepCameraInRange();
    invalidate();
}

void C3DGraph::loadCamera()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(-std::sin(m_fRotation) * m_fDistance, std::cos(m_fRotation) * m_fDistance,
              m_fTilt * m_fDistance / 2 * kPi, m_vTarget[0], m_vTarget[1], m_vTarget[2], 0, 0, 1);
    const float light[4] = {m_vTarget[0], m_vTarget[1], m_vTarget[2], 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
}

void C3DGraph::ReleaseGL()
{
    m_offscreen.reset();
    m_pListContext = nullptr;
    m_bGLReady = 0;
}

void C3DGraph::OnViewDestroyed() { ReleaseGL(); }

// ------------------------------------------------------------------ input

int C3DGraph::GetCursorReadout(qrv::Point, std::string& xText, std::string& yText, std::string&)
{
    char buf[64];
    // The angle is kept as a float in radians: a turn set to 40 degrees must
    // not read 39 from the last bit of its float.
    const double degrees = std::round(GetRotation() * 1000.0) / 1000.0;
    std::snprintf(buf, sizeof buf, "%ld\xC2\xB0", long(std::trunc(degrees)) % 360);
    xText = buf;
    std::snprintf(buf, sizeof buf, "%.0f\xC2\xB0", double(m_fTilt) / kPi * 180.0);
    yText = buf;
    return 1;
}

int C3DGraph::GetPaneText(std::string& text, int index)
{
    text.clear();
    if (index == 0 || index == 1)
        text = m_pView ? m_pView->LoadString(index == 0 ? 1241 : 1242) : std::string();
    return 0;
}

void C3DGraph::AutoPan(int dx, int dy)
{
    const int m = modifiers();
    if (m & MODIFIER_SHIFT) {
        m_fDistance += float(dy);
    } else if (m & MODIFIER_CONTROL) {
        m_vTarget[2] += float(dy);
        m_vTarget[0] += float(dx);
    } else {
        m_fRotation -= float(dx) / 60.0f;
        m_fTilt -= float(dy) / 60.0f;
    }
    RefreshView();
}

int C3DGraph::OnMouseWheel(unsigned flags, int32_t delta, int, int)
{
    const int16_t d = int16_t(delta & 0xFFFF);
    const float n = float(d) / 120.0f;
    const bool shift = flags & MK_SHIFT, ctrl = flags & MK_CONTROL;
    if (shift && ctrl)
        m_fRotation += n / 60.0f;
    else if (shift)
        m_fDistance -= float(d);
    else if (ctrl)
        m_vTarget[2] -= float(d) / 20.0f;
    else
        m_fRotation += n / 12.0f;
    RefreshView();
    return 1;
}

int C3DGraph::Layout(gdi::DC* dc, const Rect* in, Rect* out, int)
{
    if (out)
        *out = m_rectPlot;
    if (in)
        m_rectPlot = *in;
    m_rectAxes = m_rectPlot;
    if (dc)
        dc->SetMapMode(gdi::MapMode::Text);
    return 1;
}

void C3DGraph::OnChar(unsigned ch, unsigned, unsigned)
{
    if (ch == '+')
        m_fDistance -= 10;
    else if (ch == '-')
        m_fDistance += 10;
    RefreshView();
}

void C3DGraph::OnKeyDown(unsigned key, unsigned, unsigned)
{
    const int m = modifiers();
    const float step = (m & MODIFIER_SHIFT) ? kFineStep : kStep;
    const float units = (m & MODIFIER_SHIFT) ? 1.0f : 5.0f;
    switch (key) {
    case VK_END:
    case '1':
    case VK_NUMPAD1:
        m_fRotation = 3.9269907f;
        m_fTilt = 0.2617994f;
        break;
    case VK_HOME:
    case '7':
    case VK_NUMPAD7:
        m_fRotation = 2.0943952f;
        m_fTilt = 0.2617994f;
        break;
    case VK_LEFT:
    case VK_NUMPAD4:
        m_fRotation += step;
        break;
    case VK_RIGHT:
    case VK_NUMPAD6:
        m_fRotation -= step;
        break;
    case VK_UP:
    case VK_NUMPAD8:
        if (m & MODIFIER_CONTROL)
            m_vTarget[2] -= units;
        else
            m_fTilt -= step;
        break;
    case VK_DOWN:
    case VK_NUMPAD2:
        if (m & MODIFIER_CONTROL)
            m_vTarget[2] += units;
        else
            m_fTilt += step;
        break;
    default:
        break;
    }
    SetViewMatrix();
}

int C3DGraph::OnUpdate(const void*, const qrv::graph::UpdateHint& hint)
{
    CSrcDoc* doc = m_pView ? m_pView->GetSrcDoc() : nullptr;
    if (!doc)
        return 0;
    switch (hint.id) {
    case 6:
    case 210:
    case 212:
    case 213:
    case 215:
        m_surface.Rebuild();
        invalidate();
        return 1;
    case 283:
    case 322:
        invalidate();
        return 1;
    case 214:
    case 280:
    case 281:
    case 282:
    case 284:
    case 300:
    case 301:
    case 320:
    case 323:
    case 325:
    case 327:
    case 328:
        return 1;
    case 321: {
        const int unit = int(hint.Number(m_nTemperatureUnit));
        if (unit != m_nTemperatureUnit) {
            m_nTemperatureUnit = unit;
            invalidate();
        }
        return 1;
    }
    default:
        if (hint.id < 200) {
            invalidate();
            return 1;
        }
        return 0;
    }
}

// -------------------------------------------------------------- rendering

C3DGraph::Lens C3DGraph::FitLens(double aspect) const
{
    // The scene as the camera may see it from any side: a cylinder around
    // the vertical axis that holds the surface, its probe labels (x -220)
    // and the x axis (to 225), from below the zone walls (z -20) to the
    // surface's highest point.
    double reachY = 100, top = 0;
    const std::vector<float>& v = m_surface.Vertices();
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        reachY = std::max(reachY, double(std::abs(v[i + 1])));
        top = std::max(top, double(v[i + 2]));
    }
    const double radius = std::hypot(225.0, reachY);
    const double bottom = -20;

    // Seen by the camera a new graph starts with; the cylinder is round, so
    // the rotation does not matter. Moving the camera afterwards moves the
    // scene in the picture as before.
    const double eye[3] = {0, kDefaultDistance, kDefaultTilt * kDefaultDistance / 2 * kPi};
    const double target[3] = {0, 0, kDefaultHeight};
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& c : f)
        c /= fl;
    // Right: f x up (up = z); then the camera's own up: right x f.
    double s[3] = {f[1], -f[0], 0};
    const double sl = std::hypot(s[0], s[1]);
    s[0] /= sl;
    s[1] /= sl;
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};

    // Tangents of the angles off the line of sight: the widest to either
    // side (the same both ways) and the highest and lowest.
    double across = 0, high = -1e9, low = 1e9;
    constexpr int kSteps = 72;
    for (int k = 0; k < kSteps; ++k) {
        const double a = 2 * kPi * k / kSteps;
        for (double z : {bottom, top}) {
            const double e[3] = {radius * std::cos(a) - eye[0], radius * std::sin(a) - eye[1], z - eye[2]};
            const double depth = f[0] * e[0] + f[1] * e[1] + f[2] * e[2];
            if (depth <= 0)
                continue;
            const double up = (u[0] * e[0] + u[1] * e[1] + u[2] * e[2]) / depth;
            across = std::max(across, std::abs(s[0] * e[0] + s[1] * e[1] + s[2] * e[2]) / depth);
            high = std::max(high, up);
            low = std::min(low, up);
        }
    }
    Lens lens;
    if (high < low)
        return lens;
    // The scene's middle in the middle of the picture; a small margin keeps
    // the outermost labels off the border.
    lens.centre = (high + low) / 2;
    lens.half = 1.04 * std::max((high - low) / 2, across / std::max(aspect, 1e-3));
    return lens;
}

void C3DGraph::setupContext(Size pixels, int)
{
    // The scene fills the picture whatever its size or resolution: the
    // field of view is fitted to the scene and the picture's shape, so that
    // only the camera's distance makes the scene larger or smaller.
    m_dAspect = double(pixels.cx) / std::max(1, pixels.cy);
    m_lens = FitLens(m_dAspect);
    m_dAngle = 2 * std::atan(m_lens.half);
    glViewport(0, 0, pixels.cx, pixels.cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    constexpr double kNear = 100, kFar = 10000;
    const double h = m_lens.half * kNear, w = h * m_dAspect, c = m_lens.centre * kNear;
    glFrustum(-w, w, c - h, c + h, kNear, kFar);
    glMatrixMode(GL_MODELVIEW);

    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const float light[4] = {0.2f, 0.25f, 0.25f, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, light);
    glLightfv(GL_LIGHT0, GL_SPECULAR, light);
    loadCamera();

    const float frontAmbient[4] = {0, 0, 0, 1}, backAmbient[4] = {0.65f, 0.65f, 0.65f, 1};
    const float diffuse[4] = {0.9f, 0.9f, 0.9f, 1}, back[4] = {0.3f, 0.3f, 0.1f, 1};
    glMaterialfv(GL_FRONT, GL_AMBIENT, frontAmbient);
    glMaterialfv(GL_BACK, GL_AMBIENT, backAmbient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, diffuse);
    glMaterialf(GL_FRONT, GL_SHININESS, 1);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, m_material);
    glMaterialfv(GL_BACK, GL_AMBIENT_AND_DIFFUSE, back);
    m_bGLReady = 1;
}

void C3DGraph::Render(Size pixels, int dpiY)
{
    static bool rendering = false;
    if (rendering || pixels.cx <= 0 || pixels.cy <= 0)
        return;
    rendering = true;
    setupContext(pixels, dpiY);

    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, m_bWireFrame ? GL_LINE : GL_FILL);

    glPushMatrix();
    DrawHook();
    glPopMatrix();

    glDisable(GL_LIGHTING);
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    glVertex3f(-205, 0, 0);
    glVertex3f(205, 0, 0);
    glVertex3f(195, -10, 0);
    glVertex3f(205, 0, 0);
    glVertex3f(205, 0, 0);
    glVertex3f(195, 10, 0);
    glVertex3f(215, 10, 0);
    glVertex3f(225, -10, 0);
    glVertex3f(225, 10, 0);
    glVertex3f(215, -10, 0);
    glEnd();
    glEnable(GL_LIGHTING);

    int flags = SURFACE_SMOOTH;
    glShadeModel(GL_SMOOTH);
    if (m_nStyle == 0)
        flags |= SURFACE_TEMPERATURE_COLOURS;
    if (m_nStyle == 1)
        flags |= SURFACE_ZONE_COLOURS;
    if (m_nZone != 0)
        flags |= SURFACE_ZONES;
    if (m_nZone == 2)
        flags |= SURFACE_ZONE_WALLS;
    if (m_bAddKey)
        flags |= SURFACE_SCALE;
    if (m_bThermobars)
        flags |= SURFACE_LEVEL_LINES;

    m_surface.MakeProbeLabels(dpiY);
    const std::string title = m_pView ? m_pView->LoadString(1240) : std::string("3D Graph");
    const unsigned titleList = MakeTextDisplayList(dpiY, 32, title);
    m_surface.Draw(flags, m_material, dpiY);
    if (m_bTitle) {
        glDisable(GL_LIGHTING);
        glColor3f(0, 0, 0);
        glRasterPos3f(-std::sin(m_fRotation) * m_fDistance / 10, std::cos(m_fRotation) * m_fDistance / 10, 300);
        glCallList(titleList);
    }
    glFlush();
    DeleteTextDisplayList(titleList);
    rendering = false;
}

QImage C3DGraph::RenderImage(Size pixels, int dpiY)
{
    if (!m_offscreen)
        m_offscreen = std::make_unique<COffscreenGL>();
    if (!m_offscreen->Begin(pixels))
        return {};
    if (m_pListContext != m_offscreen.get()) {
        // Display lists of another context mean nothing here.
        m_surface.FreeAll();
        m_pListContext = m_offscreen.get();
    }
    Render(pixels, dpiY);
    return m_offscreen->Finish();
}

void C3DGraph::drawNoGL()
{
    if (!m_pDC)
        return;
    Rect r = m_rectPlot;
    m_pDC->FillSolidRect(r, qrv::rgb(255, 255, 255));
    m_pDC->SetTextColor(0);
    m_pDC->SetBkMode(gdi::BkMode::Transparent);
    const std::string text = m_pView ? m_pView->LoadString(IDS_NO_OPENGL) : std::string();
    m_pDC->DrawText(QString::fromStdString(text), r, gdi::DT::Center | gdi::DT::VCenter | gdi::DT::WordBreak);
}

void C3DGraph::Draw(gdi::DC* dc, CSrcDoc* doc, int flag)
{
    static bool drawing = false;
    if (drawing)
        return;
    drawing = true;
    if (doc != m_pLastDoc) {
        m_surface.Reset();
        m_pLastDoc = doc;
    }
    m_surface.Build(doc, m_pView ? m_pView->DefaultTemperatureUnit() : m_nTemperatureUnit);
    CGraph::Draw(dc, doc, flag);
    Layout(dc, nullptr, nullptr, 0);

    qrv::graph::IGraphGLSurface* screen = m_pView ? m_pView->GLSurface() : nullptr;
    const bool onScreen = dc && screen && !dc->IsPrinting() && !dc->IsMetafile() && !m_bExportMode;
    bool done = false;
    if (onScreen && screen->MakeCurrent()) {
        if (m_pListContext != screen) {
            m_surface.FreeAll();
            m_pListContext = screen;
        }
        Render(screen->PixelSize(), dc->GetDeviceCaps(gdi::Cap::LogPixelsY));
        screen->DoneCurrent();
        done = true;
    } else if (dc) {
        // Printing, export and the window image: rendered at the target's
        // own size, never read back from the screen.
        const Rect device = dc->LPtoDP(m_rectPlot);
        const QImage image = RenderImage(Size{std::abs(device.width()), std::abs(device.height())},
                                         dc->GetDeviceCaps(gdi::Cap::LogPixelsY));
        if (!image.isNull()) {
            dc->DrawImage(m_rectPlot, image);
            done = true;
        }
    }
    m_bLastDrawRendered = done;
    if (!done)
        drawNoGL();
    drawing = false;
}

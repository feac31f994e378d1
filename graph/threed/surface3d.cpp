/*
 * Turns a profile's readings into a relief and draws it with immediate-mode OpenGL. Build fixes
 * the unit, makes the mesh and then places the zones on its column grid. Draw works in a set
 * order: normals, triangles, scale, probe axis with zones, level lines. The triangle pass leaves
 * the temperature range that the scale and the level lines use, and the axis pass leaves the row
 * order that the level lines follow. Normals and text lists are cached between drawings until
 * FreeAll; the mesh stays until Reset.
 */
#include "graph/threed/surface3d.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/ovendocument.h"
#include "data/ovensetupdocument.h"
#include "data/probedocument.h"
#include "data/profiledocument.h"
#include "data/profileresults.h"
#include "data/readingword.h"
#include "data/samplereader.h"
#include "data/srcdoc.h"
#include "data/templatedocument.h"
#include "settings/settings.h"

namespace {

// Also the width of the scene in x: positions are column * 400 / columns - 200, so another value
// would move the end of the run away from +200.
constexpr int kMaxColumns = 400;

void glColour(qrv::Colour c, float scale = 1.0f)
{
    glColor3f(std::min(1.0f, qrv::redOf(c) / 255.0f * scale), std::min(1.0f, qrv::greenOf(c) / 255.0f * scale),
              std::min(1.0f, qrv::blueOf(c) / 255.0f * scale));
}

// Colour of a temperature: red rises and blue falls over 0..300.
void temperatureColour(float t) { glColor3f(t / 300.0f, 0.0f, 1.0f - t / 300.0f); }

// A zero vector, as a triangle without area gives, is left alone; dividing by its length would put
// NaN into the normals.
void normalise(float* v)
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len > 0) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

// Rounded to tens the way the scale and the level lines do it.
float roundToTens(float t) { return std::trunc((t + 5.0f) / 10.0f) * 10.0f; }

}  // namespace

C3DSurface::~C3DSurface()
{
    FreeAll();
}

void C3DSurface::freeMesh()
{
    m_vertices.clear();
    m_triangles.clear();
    m_rowKeys.clear();
    m_rowProbes.clear();
    m_zoneColours.clear();
    m_zoneStarts.clear();
    m_zoneSamples.clear();
    m_nRows = m_nColumns = 0;
    m_nStep = 1;
}

// Drops what drawing has cached but leaves mesh, zones and document, so the next Draw makes it
// again. The lists are deleted before their ids are forgotten, as GL would otherwise keep them
// until the context goes.
void C3DSurface::FreeAll()
{
    m_faceNormals.clear();
    m_vertexNormals.clear();
    m_probeOrder.clear();
    for (unsigned id : m_scaleLabels)
        DeleteTextDisplayList(id);
    m_scaleLabels.clear();
    if (m_bProbeLabels)
        for (unsigned id : m_probeLabels)
            DeleteTextDisplayList(id);
    m_bProbeLabels = false;
}

// Does nothing while a document is held, so changed data shows only after Reset or Rebuild. A
// document without a profile is not kept, which lets a later call try again.
void C3DSurface::Build(CSrcDoc* doc, int defaultUnit)
{
    if (m_pDoc || !doc)
        return;
    CProfileDocument* profile = doc->GetProfileDocument();
    if (!profile)
        return;
    // Set before the builders run, since both reach the layout, oven and set-up through m_pDoc.
    m_pDoc = doc;
    m_nDefaultUnit = defaultUnit;
    CSubDocument::PreserveModified keep(*profile);
    m_nUnit = defaultUnit;
    if (CTemplateDocument* tmpl = doc->GetTemplateDocument())
        m_nUnit = tmpl->GetTemperatureUnit();
    // Only 1 means Fahrenheit to the converters; any other number becomes 0, Celsius.
    m_nUnit = m_nUnit == 1 ? 1 : 0;
    buildMesh(*profile);
    buildZones(*profile);
}

void C3DSurface::Reset()
{
    FreeAll();
    freeMesh();
    m_pDoc = nullptr;
}

void C3DSurface::Rebuild()
{
    // Reset clears m_pDoc, so the pointer is copied first; if it is null, Build returns at once.
    CSrcDoc* doc = m_pDoc;
    Reset();
    Build(doc, m_nDefaultUnit);
}

// The integer division puts all samples of a column at that column's x, matching the mesh
// vertices. With 4000 samples (step 10, 400 columns) sample 2005 falls in column 200 and gives x =
// 0. A sample far past the end is not clamped and lands beyond +200.
float C3DSurface::SampleX(int32_t s) const
{
    if (m_nColumns <= 0)
        return -200.0f;
    return float(s / m_nStep) * float(kMaxColumns) / float(m_nColumns) - 200.0f;
}

void C3DSurface::buildMesh(CProfileDocument& profile)
{
    const int32_t samples = std::max(0, profile.GetSampleCount());
    // Columns of S samples each: S = ceil(samples / 400) keeps every column
    // inside the run.
    m_nStep = std::max(1, (samples + kMaxColumns - 1) / kMaxColumns);
    // 1000 samples give a step of (1000 + 399) / 400 = 3 and (1000 + 2) / 3 = 334 columns, the
    // last starting at sample 999.
    m_nColumns = (samples + m_nStep - 1) / m_nStep;

    CProbeDocument* layout = m_pDoc->GetProbeDocument();
    const bool byY = layout && (layout->GetFlowDirection() == 1 || layout->GetFlowDirection() == 3);
    std::vector<double> rawKeys;
    for (int p = 0; p < profile.GetProbeCount(); ++p) {
        if (!profile.ProbeHasReadingKind(p, qrv::kReadingKindTemperature))
            continue;
        if (layout && !layout->IsProbeEnabled(p))
            continue;
        // The probe number serves as key when there is no layout or it yields no position for the
        // probe.
        double key = p;
        if (layout) {
            int32_t x = 0, y = 0;
            if (layout->GetProbePosition(p, &x, &y))
                key = byY ? y : x;
        }
        m_rowProbes.push_back(p);
        rawKeys.push_back(key);
    }
    m_nRows = int(m_rowProbes.size());
    const int R = m_nRows, N = m_nColumns;

    // Centred keys spanning 200 units; equal keys are spread by row order.
    if (R > 0) {
        // Keys 0, 10 and 100 are scaled by 200 / 100 to 0, 20 and 200, then shifted by their mean
        // to -73.3, -53.3 and 126.7, so the rows need not lie evenly about 0.
        double lo = *std::min_element(rawKeys.begin(), rawKeys.end());
        double hi = *std::max_element(rawKeys.begin(), rawKeys.end());
        // If all keys agree, or there is one probe, the range would be 0 and the scale infinite.
        // Keys 100 apart replace them: three rows get 0, 100 and 200 over a range of 300 and end
        // at -66.7, 0 and 66.7.
        if (lo == hi) {
            lo = 0;
            hi = R * 100.0;
            for (int r = 0; r < R; ++r)
                rawKeys[size_t(r)] = r * 100.0;
        }
        const double scale = 200.0 / (hi - lo);
        double sum = 0;
        for (double& k : rawKeys) {
            k *= scale;
            sum += k;
        }
        const double mean = sum / R;
        for (double k : rawKeys)
            m_rowKeys.push_back(float(k - mean));
    }

    // Mean of each column's temperature readings in the display unit.
    std::vector<float> means(size_t(R) * size_t(N), 0.0f);
    for (int r = 0; r < R; ++r) {
        CSampleReader reader(profile, m_rowProbes[size_t(r)]);
        for (int k = 0; k < N; ++k) {
            double sum = 0;
            int count = 0;
            for (int32_t s = k * m_nStep; s < (k + 1) * m_nStep; ++s) {
                const qrv::ReadingWord w = reader.GetReading(s);
                if (!qrv::IsValidReading(w) || qrv::ReadingKind(w) != qrv::kReadingKindTemperature)
                    continue;
                sum += fromCelsius(qrv::DecodeTemperature(w));
                ++count;
            }
            // A column with no valid temperature reading gets height 0 in either unit, so a gap in
            // the data appears as a surface point at 0.
            means[size_t(r) * size_t(N) + size_t(k)] = count ? float(sum / count) : 0.0f;
        }
    }

    // Rows in descending key order (a neighbour moves up only when its key is
    // larger by more than 0.1). Rows are probes: a handful, so the adjacent
    // swaps cost nothing.
    std::vector<int> order(static_cast<size_t>(R));
    for (int r = 0; r < R; ++r)
        order[size_t(r)] = r;
    // The tolerance leaves neighbours with nearly equal keys as they are, but it is no strict weak
    // ordering, which std::sort requires. The loop ends because each swap removes one inversion.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int r = 0; r + 1 < R; ++r)
            if (m_rowKeys[size_t(order[size_t(r + 1)])] - m_rowKeys[size_t(order[size_t(r)])] > 0.1f) {
                std::swap(order[size_t(r)], order[size_t(r + 1)]);
                swapped = true;
            }
    }
    m_vertices.resize(size_t(R) * size_t(N) * 3);
    for (int j = 0; j < R; ++j) {
        const int r = order[size_t(j)];
        for (int k = 0; k < N; ++k) {
            float* v = &m_vertices[(size_t(j) * size_t(N) + size_t(k)) * 3];
            v[0] = float(k) * float(kMaxColumns) / float(N) - 200.0f;
            v[1] = m_rowKeys[size_t(r)];
            v[2] = means[size_t(r) * size_t(N) + size_t(k)];
        }
    }

    // Two triangles per cell, and one joining triangle after the last column
    // of every row pair but the last.
    const int64_t count = int64_t(2 * N - 1) * (R - 1) - 1;
    // For 3 rows of 400 columns the count is 799 * 2 - 1 = 1597: 1596 cell triangles and one
    // joining triangle. Fewer than two rows or columns leave m_triangles empty, and Draw then
    // shows nothing, not even the axis.
    if (N < 2 || count <= 1)
        return;
    m_triangles.reserve(size_t(count) * 3);
    auto v = [N](int r, int k) { return uint32_t(r) * uint32_t(N) + uint32_t(k); };
    for (int r = 0; r + 1 < R; ++r) {
        for (int k = 0; k + 1 < N; ++k) {
            // Seen from above the corners run counter-clockwise, because rows descend in y while
            // columns ascend in x. The direction of the normals in makeNormals depends on this
            // winding.
            m_triangles.insert(m_triangles.end(), {v(r, k), v(r + 1, k), v(r + 1, k + 1)});
            m_triangles.insert(m_triangles.end(), {v(r, k), v(r + 1, k + 1), v(r, k + 1)});
        }
        if (r + 2 < R)
            m_triangles.insert(m_triangles.end(), {v(r, N - 1), v(r + 2, N - 1), v(r + 1, N - 1)});
    }
}

// Adds one start per zone and one more for the exit, so zone g ends at start g + 1. An early
// return leaves the lists empty: no bands are drawn, and a zone-coloured surface keeps the base
// colour.
void C3DSurface::buildZones(CProfileDocument& profile)
{
    COvenDocument* oven = m_pDoc->GetOvenDocument();
    COvenSetupDocument* setup = m_pDoc->GetOvenSetupDocument();
    if (!oven || !setup || m_nColumns <= 0)
        return;
    CSubDocument::PreserveModified keepOven(*oven), keepSetup(*setup);
    const double speed = setup->GetLineSpeed();
    if (speed <= 0)
        return;
    const int Z = std::max(0, oven->GetZoneCount());
    CSampleReader reader(profile, 0);
    for (int g = 0; g <= Z; ++g) {
        m_zoneColours.push_back(qrv::GetColourSetting(59 + g % 11));
        // The result is in seconds, so the speed counts length units per hour: a sum of 1500 at
        // 60000 is reached after 90 s.
        const double t = double(oven->GetZoneLengthSum(g + 1)) * 3600.0 / speed;
        const int32_t sample = reader.SecondsToAbsoluteSample(t);
        m_zoneSamples.push_back(sample);
        m_zoneStarts.push_back(SampleX(sample));
    }
}

// ------------------------------------------------------------------- drawing

void C3DSurface::makeNormals(int flags)
{
    if (!(flags & (SURFACE_FLAT | SURFACE_SMOOTH)) || m_nColumns <= 1)
        return;
    const bool reverse = flags & SURFACE_REVERSE_NORMALS;
    const size_t T = m_triangles.size() / 3;
    // The direction flag is read only while this cache is empty, which is why Draw clears it when
    // the flag changes. Smooth shading needs the face normals too, as it averages them.
    if (m_faceNormals.empty()) {
        m_faceNormals.assign(T * 3, 0.0f);
        for (size_t t = 0; t < T; ++t) {
            const float* a = &m_vertices[m_triangles[t * 3] * 3];
            const float* b = &m_vertices[m_triangles[t * 3 + 1] * 3];
            const float* c = &m_vertices[m_triangles[t * 3 + 2] * 3];
            float u[3], w[3];
            for (int i = 0; i < 3; ++i) {
                // The normal is (c - b) x (a - b), and swapping the two edges negates it. For a
                // level cell with a = (0, 1), b = (0, 0) and c = (1, 0) it is (0, 0, 1), pointing
                // up.
                u[i] = (reverse ? a[i] : c[i]) - b[i];
                w[i] = (reverse ? c[i] : a[i]) - b[i];
            }
            float* n = &m_faceNormals[t * 3];
            n[0] = u[1] * w[2] - u[2] * w[1];
            n[1] = u[2] * w[0] - u[0] * w[2];
            n[2] = u[0] * w[1] - u[1] * w[0];
            normalise(n);
        }
    }
    if ((flags & SURFACE_SMOOTH) && m_vertexNormals.empty()) {
        // One pass over the triangles sums each vertex's face normals.
        m_vertexNormals.assign(m_vertices.size(), 0.0f);
        std::vector<int> uses(m_vertices.size() / 3, 0);
        for (size_t t = 0; t < T; ++t)
            for (int i = 0; i < 3; ++i) {
                const uint32_t v = m_triangles[t * 3 + size_t(i)];
                ++uses[v];
                for (int c = 0; c < 3; ++c)
                    m_vertexNormals[v * 3 + size_t(c)] += m_faceNormals[t * 3 + size_t(c)];
            }
        for (size_t v = 0; v < uses.size(); ++v) {
            if (uses[v] == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                m_vertexNormals[v * 3 + size_t(c)] /= float(uses[v]);
            normalise(&m_vertexNormals[v * 3]);
        }
    }
}

void C3DSurface::drawTriangles(int flags, const float colour[4])
{
    // Colour and material are set together: without colour tracking, GL uses the material when
    // lighting is on and the current colour when it is off. Both calls are allowed between glBegin
    // and glEnd.
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
    glColor4fv(colour);
    const size_t T = m_triangles.size() / 3;
    const int zones = int(m_zoneStarts.size());
    // The inverted range lets the first triangle set both ends. The values are means of three
    // corners, so single peaks may lie outside it.
    m_fLowest = 1e30f;
    m_fHighest = -1e30f;
    glBegin(GL_TRIANGLES);
    for (size_t t = 0; t < T; ++t) {
        const float* p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = &m_vertices[m_triangles[t * 3 + size_t(i)] * 3];
        const float temp = (p[0][2] + p[1][2] + p[2][2]) / 3.0f;
        m_fLowest = std::min(m_fLowest, temp);
        m_fHighest = std::max(m_fHighest, temp);
        if (flags & SURFACE_ZONE_COLOURS) {
            const float x = (p[0][0] + p[1][0] + p[2][0]) / 3.0f;
            int g = -1;
            for (int z = 0; z < zones && m_zoneStarts[size_t(z)] < x; ++z)
                g = z;
            if (g < 0) {
                glColor4fv(colour);
                glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
            } else {
                const qrv::Colour a = m_zoneColours[size_t(g)];
                const qrv::Colour b = m_zoneColours[size_t(std::min(g + 1, zones - 1))];
                const float span = g + 1 < zones ? m_zoneStarts[size_t(g + 1)] - m_zoneStarts[size_t(g)] : 0.0f;
                // The blend towards the next zone stops at a quarter: with starts at -100 and -60,
                // a centroid at -80 gives 20 / 40 / 4 = 0.125. Past the last start the span is 0
                // and the colour stays pure.
                const float u = span > 0 ? (x - m_zoneStarts[size_t(g)]) / span / 4.0f : 0.0f;
                const float c[4] = {((1 - u) * qrv::redOf(a) + u * qrv::redOf(b)) / 255.0f,
                                    ((1 - u) * qrv::greenOf(a) + u * qrv::greenOf(b)) / 255.0f,
                                    ((1 - u) * qrv::blueOf(a) + u * qrv::blueOf(b)) / 255.0f, 1.0f};
                glColor4fv(c);
                glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c);
            }
        } else if (flags & SURFACE_TEMPERATURE_COLOURS) {
            const float c[4] = {temp / 300.0f, 0.0f, 1.0f - temp / 300.0f, 1.0f};
            glColor4fv(c);
            glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, c);
        }
        if ((flags & SURFACE_FLAT) && !m_faceNormals.empty())
            glNormal3fv(&m_faceNormals[t * 3]);
        for (int i = 0; i < 3; ++i) {
            if ((flags & SURFACE_SMOOTH) && !m_vertexNormals.empty())
                glNormal3fv(&m_vertexNormals[m_triangles[t * 3 + size_t(i)] * 3]);
            glVertex3fv(p[i]);
        }
    }
    glEnd();
}

void C3DSurface::drawScale(bool swatches, int dpiY)
{
    glDisable(GL_LIGHTING);
    const float low = roundToTens(m_fLowest), high = roundToTens(m_fHighest);
    // A range of 30 to 330 gives 300 / 10 = 30, which becomes 25; first is 25 * trunc(1.2 + 0.5) =
    // 25, and trunc(305 / 25) = 12 intervals put the last mark at 325. The minimum of 20 also
    // prevents a division by zero when the surface is level.
    float step = roundToTens((high - low) / 10.0f);
    if (step < 20)
        step = 20;
    else if (step == 30)
        step = 25;
    else if (step == 40)
        step = 50;
    const float first = step * std::trunc(low / step + 0.5f);
    const int intervals = int(std::trunc((high - first) / step));
    // Labels are matched to marks by index, which holds because the range comes from the mesh and
    // Reset clears both. They keep the dpi of the drawing that made them until FreeAll.
    const bool makeLabels = m_scaleLabels.empty();
    glEnable(GL_LINE_STIPPLE);
    for (int i = 0; i <= intervals; ++i) {
        const float v = first + float(i) * step;
        if (swatches) {
            temperatureColour(v);
            glBegin(GL_QUADS);
            glVertex3f(230, 0, v);
            glVertex3f(240, 0, v);
            glVertex3f(240, 0, v + 10);
            glVertex3f(230, 0, v + 10);
            glEnd();
        } else {
            glColor3f(0, 0, 0);
        }
        if (v != 0) {
            if (i % 2) {
                glColor3f(0, 0, 0);
                glLineStipple(1, 0x0F0F);
            } else {
                glColor3f(0.25f, 0.25f, 0.25f);
                glLineStipple(1, 0xA0A0);
            }
            glBegin(GL_LINES);
            glVertex3f(230, 0, v);
            glVertex3f(-200, 0, v);
            glEnd();
        }
        if (makeLabels) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f", double(v));
            m_scaleLabels.push_back(MakeTextDisplayList(dpiY, 10, text));
        }
        if (size_t(i) < m_scaleLabels.size()) {
            // glRasterPos latches the current colour for bitmaps, so black must be set before it.
            glColor3f(0, 0, 0);
            glRasterPos3f(250, 0, v);
            glCallList(m_scaleLabels[size_t(i)]);
        }
    }
    glDisable(GL_LINE_STIPPLE);
}

// List i holds the number i + 1, so probes are shown counted from 1; a probe with index 10 or
// higher gets a mark on the axis but no number.
void C3DSurface::MakeProbeLabels(int dpiY)
{
    if (m_bProbeLabels)
        return;
    for (int i = 0; i < 10; ++i)
        m_probeLabels[i] = MakeTextDisplayList(dpiY, 10, std::to_string(i + 1));
    m_bProbeLabels = true;
}

void C3DSurface::drawProbeAxisAndZones(int flags)
{
    glDisable(GL_LIGHTING);
    glColor3f(0, 0, 0);
    float lowKey = 0, highKey = 0;
    for (int r = 0; r < m_nRows; ++r) {
        const float key = m_rowKeys[size_t(r)];
        glBegin(GL_QUADS);
        glVertex3f(-200, key, 0);
        glVertex3f(-210, key, 0);
        glVertex3f(-210, key, 10);
        glVertex3f(-200, key, 10);
        glEnd();
        const int probe = m_rowProbes[size_t(r)];
        if (probe < 10 && m_bProbeLabels) {
            glRasterPos3f(-220, key, -10);
            glCallList(m_probeLabels[probe]);
        }
        lowKey = r == 0 ? key : std::min(lowKey, key);
        highKey = r == 0 ? key : std::max(highKey, key);
    }
    // Level lines are strung through the rows in this order, from low to high y; in probe order a
    // strip could run back and forth.
    m_probeOrder.resize(size_t(m_nRows));
    for (int r = 0; r < m_nRows; ++r)
        m_probeOrder[size_t(r)] = r;
    std::stable_sort(m_probeOrder.begin(), m_probeOrder.end(),
                     [this](int a, int b) { return m_rowKeys[size_t(a)] < m_rowKeys[size_t(b)]; });

    COvenDocument* oven = m_pDoc ? m_pDoc->GetOvenDocument() : nullptr;
    if ((flags & SURFACE_ZONES) && oven && m_zoneStarts.size() >= 2) {
        CSubDocument::PreserveModified keep(*oven);
        // Used without a null test, as Draw calls this only after finding a profile document.
        CProfileDocument* profile = m_pDoc->GetProfileDocument();
        CSampleReader reader(*profile, 0);
        for (size_t g = 0; g + 1 < m_zoneStarts.size(); ++g) {
            int flag = 0;
            qrv::Colour c = oven->GetZoneColour(int(g) + 1, flag);
            if ((c & 0xFFFFFF) == 0xFFFFFF)
                c = 0x7F7F7F;
            const float xs = m_zoneStarts[g], xe = m_zoneStarts[g + 1];
            glColour(c);
            glBegin(GL_QUADS);
            glVertex3f(xs, lowKey, -10);
            glVertex3f(xs, highKey, -10);
            glVertex3f(xe, highKey, -10);
            glVertex3f(xe, lowKey, -10);
            glEnd();
            // Without walls the quad is a short grey lip from the floor at -10 down to -20; with
            // them its edge goes to the temperature read below.
            float z3 = -20;
            if (flags & SURFACE_ZONE_WALLS) {
                glColour(c, 1.2f);
                // Probe 0's temperature where the zone starts.
                const qrv::ReadingWord w = reader.GetReading(m_zoneSamples[g]);
                z3 = qrv::IsValidReading(w) && qrv::ReadingKind(w) == qrv::kReadingKindTemperature
                         ? float(fromCelsius(qrv::DecodeTemperature(w)))
                         : 0.0f;
            } else {
                glColor3f(0.75f, 0.75f, 0.75f);
            }
            glBegin(GL_QUADS);
            glVertex3f(xs, lowKey, -10);
            glVertex3f(xs, highKey, -10);
            glVertex3f(xs, highKey, z3);
            glVertex3f(xs, lowKey, z3);
            glEnd();
        }
    }
    glColor3f(0, 0, 0);
    glBegin(GL_LINES);
    glVertex3f(-200, lowKey, 0);
    glVertex3f(-200, highKey, 0);
    glEnd();
}

void C3DSurface::drawLevelLines(float start, float end, float step, float plane, int dpiY)
{
    // With a step of 0 or less, L would never reach the end.
    if (step <= 0 || !m_pDoc)
        return;
    CProfileDocument* profile = m_pDoc->GetProfileDocument();
    if (!profile)
        return;
    glDisable(GL_LIGHTING);
    CProbeDocument* layout = m_pDoc->GetProbeDocument();
    CProfileResults results(*profile);
    const int32_t last = profile->GetSampleCount();
    int n = 0;
    for (float L = start; L < end; L += step, ++n) {
        temperatureColour(L);
        const unsigned label = MakeTextDisplayList(dpiY, 9, std::to_string(int(std::trunc(L + 0.5f))));
        // The levels are in the display unit; the search takes a reading word.
        const qrv::ReadingWord level = qrv::EncodeTemperature(toCelsius(L));
        // The second pass uses the backward search and keeps only points in the later half of the
        // run (x > 0), so one level can give two lines. A probe without a crossing is left out and
        // its neighbours are joined directly.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::pair<float, float>> points;
            for (int r : m_probeOrder) {
                const int probe = m_rowProbes[size_t(r)];
                if (layout && !layout->IsProbeEnabled(probe))
                    continue;
                int32_t row = 0;
                const bool found = pass == 0 ? results.FindRiseThrough(0, last, probe, level, row)
                                             : results.FindRiseThroughBackward(0, last, probe, level, row);
                if (!found)
                    continue;
                const float x = SampleX(row);
                if (pass == 1 && x <= 0)
                    continue;
                points.emplace_back(x, m_rowKeys[size_t(r)]);
            }
            if (points.empty())
                continue;
            glBegin(GL_LINE_STRIP);
            // Every fourth level is labelled. m is 1 for n = 0 and 5 for n = 4, so tails of 2.5
            // and 12.5 alternate and successive labels hang at different heights.
            const bool marked = n % 4 == 0;
            const float m = float(n % 8 + 1);
            if (marked)
                glVertex3f(points[0].first, points[0].second, plane - 10 * m / 4);
            for (const auto& p : points)
                glVertex3f(p.first, p.second, plane);
            glEnd();
            if (marked) {
                glRasterPos3f(points[0].first, points[0].second, plane - 8 - 10 * m / 4);
                glCallList(label);
            }
        }
        DeleteTextDisplayList(label);
    }
}

void C3DSurface::Draw(int flags, const float colour[4], int dpiY)
{
    if (m_triangles.empty())
        return;
    // Cached normals still point the old way. FreeAll also deletes the text lists, which are made
    // again further down when needed.
    if ((flags ^ m_nLastFlags) & SURFACE_REVERSE_NORMALS)
        FreeAll();
    m_nLastFlags = flags;
    makeNormals(flags);
    drawTriangles(flags, colour);
    if (flags & SURFACE_SCALE)
        drawScale(flags & (SURFACE_TEMPERATURE_COLOURS | SURFACE_LEVEL_LINES), dpiY);
    const float black[4] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, black);
    if (m_pDoc && m_pDoc->GetProfileDocument()) {
        MakeProbeLabels(dpiY);
        drawProbeAxisAndZones(flags);
        if (flags & SURFACE_LEVEL_LINES) {
            const float h = qrv::ReadSettingFloat("Graph Options", "Thermobar Height", 10.0f);
            // The plane at -9 lies one unit above the zone bands at -10, so the lines and the
            // bands do not share a depth.
            drawLevelLines(roundToTens(m_fLowest), roundToTens(m_fHighest), h, -9.0f, dpiY);
        }
    }
}

// The 3-D surface of a profile: a triangle mesh with the run along x (folded
// onto at most 400 columns), one row per temperature probe along y (placed by
// the probe's position on the probe layout) and the temperature as height,
// plus the oven zones as bands on the floor. The mesh is built once per
// document; drawing goes through OpenGL 1.1 and needs a current context.
//
// Scene coordinates: x from -200 (start of the run) to +200 (end); y the
// centred row key (span 200); z the temperature in the display unit. The
// floor of the zone bands lies at z = -10.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/types.h"

class CSrcDoc;
class CProfileDocument;

// Draw flags of C3DSurface::Draw.
enum : int {
    SURFACE_FLAT = 0x1,
    SURFACE_SMOOTH = 0x2,
    SURFACE_TEMPERATURE_COLOURS = 0x4,
    SURFACE_REVERSE_NORMALS = 0x8,
    SURFACE_ZONES = 0x10,
    SURFACE_ZONE_WALLS = 0x20,
    SURFACE_SCALE = 0x40,
    SURFACE_ZONE_COLOURS = 0x80,
    SURFACE_LEVEL_LINES = 0x100,
};

// A display list holding `text` as one bitmap of a `pointSize` Arial font at
// `dpiY` pixels per inch; the id is returned even when the bitmap could not be
// made (the list then stays empty).
unsigned MakeTextDisplayList(int dpiY, int pointSize, const std::string& text);
void DeleteTextDisplayList(unsigned id);
// The 1-bit image a text list draws: rows bottom-up, each padded to whole
// 32-bit words, bit 7 of a byte the leftmost pixel. Width is a multiple of 32.
struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bits;
};
TextBitmap RenderTextBitmap(int dpiY, int pointSize, const std::string& text);

class C3DSurface {
public:
    C3DSurface() = default;
    ~C3DSurface();
    C3DSurface(const C3DSurface&) = delete;
    C3DSurface& operator=(const C3DSurface&) = delete;

    // Builds the mesh when none is built. `defaultUnit` is the program's
    // temperature unit, used when the document has no template.
    void Build(CSrcDoc* doc, int defaultUnit);
    void Rebuild();
    // Forgets the mesh and the document.
    void Reset();
    // Frees normals, probe order, label lists (GL needed when lists exist).
    void FreeAll();
    void MakeProbeLabels(int dpiY);
    // Draws into the current GL context; `colour` is the base RGBA colour.
    void Draw(int flags, const float colour[4], int dpiY);

    // --- The mesh, for drawing and for tests ---------------------------------
    CSrcDoc* Document() const { return m_pDoc; }
    int Rows() const { return m_nRows; }
    int Columns() const { return m_nColumns; }
    int Step() const { return m_nStep; }
    int TemperatureUnit() const { return m_nUnit; }
    int TriangleCount() const { return int(m_triangles.size() / 3); }
    int VertexCount() const { return int(m_vertices.size() / 3); }
    // Vertex (row, column) of the mesh, rows in descending key order.
    const float* Vertex(int row, int column) const { return &m_vertices[size_t(row * m_nColumns + column) * 3]; }
    const std::vector<float>& Vertices() const { return m_vertices; }
    const std::vector<uint32_t>& Triangles() const { return m_triangles; }
    // Probe number and centred key of every row, in probe order.
    const std::vector<int>& RowProbes() const { return m_rowProbes; }
    const std::vector<float>& RowKeys() const { return m_rowKeys; }
    // x of the start of every zone and, last, of the oven exit; empty
    // without an oven, a set-up or a line speed.
    const std::vector<float>& ZoneStarts() const { return m_zoneStarts; }
    const std::vector<qrv::Colour>& ZoneColours() const { return m_zoneColours; }
    float LowestTriangle() const { return m_fLowest; }
    float HighestTriangle() const { return m_fHighest; }
    // x of sample s of the run.
    float SampleX(int32_t s) const;

private:
    void buildMesh(CProfileDocument& profile);
    void buildZones(CProfileDocument& profile);
    void freeMesh();
    void makeNormals(int flags);
    void drawTriangles(int flags, const float colour[4]);
    void drawScale(bool swatches, int dpiY);
    void drawProbeAxisAndZones(int flags);
    void drawLevelLines(float start, float end, float step, float plane, int dpiY);
    // Display unit to degrees Celsius.
    double toCelsius(double v) const { return m_nUnit == 1 ? (v - 32.0) * 5.0 / 9.0 : v; }
    double fromCelsius(double v) const { return m_nUnit == 1 ? v * 9.0 / 5.0 + 32.0 : v; }

    std::vector<float> m_faceNormals;
    std::vector<float> m_vertexNormals;
    std::vector<float> m_vertices;
    std::vector<uint32_t> m_triangles;
    std::vector<float> m_rowKeys;
    std::vector<int> m_rowProbes;
    std::vector<unsigned> m_scaleLabels;
    std::vector<int> m_probeOrder;  // rows by ascending key
    int m_nLastFlags = 0;
    CSrcDoc* m_pDoc = nullptr;
    int m_nDefaultUnit = 0;
    unsigned m_probeLabels[10] = {};
    bool m_bProbeLabels = false;
    std::vector<qrv::Colour> m_zoneColours;
    std::vector<float> m_zoneStarts;
    std::vector<int32_t> m_zoneSamples;
    float m_fLowest = 0;
    float m_fHighest = 0;
    int m_nRows = 0;
    int m_nColumns = 0;
    int m_nStep = 1;
    int m_nUnit = 0;
};

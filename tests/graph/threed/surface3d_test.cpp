// The surface mesh of the 3-D graph: columns folded from the run, rows from
// the temperature probes placed by the probe layout, vertex heights as
// column means in the display unit, triangles, and the zone starts.
#include "tests/graph/twod/graphtest.h"

#include "data/probedocument.h"
#include "graph/threed/surface3d.h"

using namespace graphtest;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// Probe p reads 100 + s + 10 p degrees at sample s.
std::unique_ptr<CSrcDoc> rampDoc(int samples, int probes)
{
    ProfileSpec spec;
    for (int p = 0; p < probes; ++p)
        spec.probes.push_back(curve(samples, [p](int s) { return 100.0 + s + 10.0 * p; }));
    return profileDoc(spec);
}

}  // namespace

TEST(SurfaceMesh, ColumnsStayInsideTheRun)
{
    struct Case {
        int samples, step, columns;
    };
    for (const Case c : {Case{1, 1, 1}, Case{399, 1, 399}, Case{400, 1, 400}, Case{401, 2, 201}, Case{800, 2, 400},
                         Case{801, 3, 267}}) {
        SCOPED_TRACE(c.samples);
        auto doc = rampDoc(c.samples, 2);
        C3DSurface s;
        s.Build(doc.get(), 0);
        ASSERT_EQ(s.Rows(), 2);
        EXPECT_EQ(s.Step(), c.step);
        EXPECT_EQ(s.Columns(), c.columns);
        EXPECT_EQ(s.VertexCount(), 2 * c.columns);
        // Row 1 of the mesh holds probe 0 (the lower key). The last column's
        // mean uses only the samples that exist: never a 0 past the end.
        const int k = c.columns - 1;
        const int first = k * c.step, last = std::min(c.samples, (k + 1) * c.step) - 1;
        EXPECT_FLOAT_EQ(s.Vertex(1, k)[2], float(100.0 + (first + last) / 2.0));
        EXPECT_FLOAT_EQ(s.Vertex(1, 0)[2], float(100.0 + (std::min(c.step, c.samples) - 1) / 2.0));
        EXPECT_FLOAT_EQ(s.Vertex(0, 0)[0], -200.0f);
        EXPECT_FLOAT_EQ(s.Vertex(0, k)[0], float(k) * 400.0f / float(c.columns) - 200.0f);
        // (2N - 1)(R - 1) - 1 triangles, none when that is 1 or less.
        const int expected = (2 * c.columns - 1) * 1 - 1;
        EXPECT_EQ(s.TriangleCount(), expected > 1 && c.columns >= 2 ? expected : 0);
    }
}

TEST(SurfaceMesh, TrianglesCoverEveryCellAndJoinRowPairs)
{
    auto doc = rampDoc(5, 3);
    C3DSurface s;
    s.Build(doc.get(), 0);
    ASSERT_EQ(s.Rows(), 3);
    ASSERT_EQ(s.Columns(), 5);
    // (2 x 5 - 1) x 2 - 1 = 17; the joining triangle after the first row pair.
    ASSERT_EQ(s.TriangleCount(), 17);
    const std::vector<uint32_t>& t = s.Triangles();
    EXPECT_EQ((std::vector<uint32_t>{t[0], t[1], t[2], t[3], t[4], t[5]}), (std::vector<uint32_t>{0, 5, 6, 0, 6, 1}));
    EXPECT_EQ((std::vector<uint32_t>{t[24], t[25], t[26]}), (std::vector<uint32_t>{4, 14, 9}));
    for (uint32_t v : t)
        EXPECT_LT(v, uint32_t(s.VertexCount()));
}

TEST(SurfaceMesh, SkippedProbesKeepTheirOwnLayoutPositions)
{
    ProfileSpec spec;
    spec.probes.push_back(curve(50, [](int) { return 100.0; }));
    spec.probes.push_back(std::vector<ReadingWord>(50, qrv::EncodeHumidity(40)));  // no temperature: no row
    spec.probes.push_back(curve(50, [](int) { return 150.0; }));
    spec.probes.push_back(curve(50, [](int) { return 180.0; }));  // disabled on the layout
    auto doc = profileDoc(spec);
    CProbeDocument* layout = doc->GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    const int32_t xs[4] = {0, 700, 100, 900};
    for (int p = 0; p < 4; ++p)
        layout->SetProbePosition(p, xs[p], 0);
    layout->SetProbeEnabled(3, false);

    C3DSurface s;
    s.Build(doc.get(), 0);
    ASSERT_EQ(s.Rows(), 2);
    EXPECT_EQ(s.RowProbes(), (std::vector<int>{0, 2}));
    // Keys 0 and 100 scaled to a span of 200 and centred; probe 1's 700 plays no part.
    EXPECT_FLOAT_EQ(s.RowKeys()[0], -100.0f);
    EXPECT_FLOAT_EQ(s.RowKeys()[1], 100.0f);
    // Mesh rows by descending key: probe 2 first.
    EXPECT_FLOAT_EQ(s.Vertex(0, 3)[1], 100.0f);
    EXPECT_FLOAT_EQ(s.Vertex(0, 3)[2], 150.0f);
    EXPECT_FLOAT_EQ(s.Vertex(1, 3)[2], 100.0f);

    // All at one place: spread evenly by order and centred.
    for (int p = 0; p < 4; ++p)
        layout->SetProbePosition(p, 50, 50);
    s.Rebuild();
    EXPECT_FLOAT_EQ(s.RowKeys()[0], -50.0f);
    EXPECT_FLOAT_EQ(s.RowKeys()[1], 50.0f);
}

TEST(SurfaceMesh, FahrenheitHeightsAndSingleProbe)
{
    auto doc = rampDoc(10, 2);
    profileOf(*doc).SetTemperatureUnit(1);
    C3DSurface s;
    s.Build(doc.get(), 0);
    EXPECT_EQ(s.TemperatureUnit(), 1);
    EXPECT_FLOAT_EQ(s.Vertex(1, 4)[2], float((100.0 + 4) * 9 / 5 + 32));

    auto one = rampDoc(10, 1);
    C3DSurface single;
    single.Build(one.get(), 0);
    EXPECT_EQ(single.Rows(), 1);
    EXPECT_EQ(single.TriangleCount(), 0);
}

TEST(SurfaceMesh, VertexIndicesPastSixteenBits)
{
    // 170 probes x 400 columns = 68,000 vertices.
    auto doc = rampDoc(400, 170);
    CProbeDocument* layout = doc->GetProbeDocument();
    ASSERT_NE(layout, nullptr);
    for (int p = 0; p < 170; ++p)
        layout->SetProbePosition(p, p, 0);
    C3DSurface s;
    s.Build(doc.get(), 0);
    ASSERT_EQ(s.VertexCount(), 68000);
    EXPECT_EQ(*std::max_element(s.Triangles().begin(), s.Triangles().end()), 67999u);
}

TEST(SurfaceMesh, ZoneStartsFollowTheLineSpeed)
{
    TempDir dir;
    auto doc = rampDoc(2000, 2);
    // Zones of 1 m and 2 m at 36 m per hour: 100 s and 200 s, 1 s samples.
    ASSERT_TRUE(profileOf(*doc).AttachLink(0, libraryfiles::writeOvenAndSetup(dir.path(), {1000, 2000}, 36000)));
    C3DSurface s;
    s.Build(doc.get(), 0);
    ASSERT_EQ(s.Step(), 5);
    ASSERT_EQ(s.ZoneStarts().size(), 3u);
    EXPECT_FLOAT_EQ(s.ZoneStarts()[0], -200.0f);
    EXPECT_FLOAT_EQ(s.ZoneStarts()[1], 100 / 5 - 200.0f);
    EXPECT_FLOAT_EQ(s.ZoneStarts()[2], 300 / 5 - 200.0f);

    // Without a line speed: no zones.
    auto bare = rampDoc(2000, 2);
    C3DSurface none;
    none.Build(bare.get(), 0);
    EXPECT_TRUE(none.ZoneStarts().empty());
}

TEST(TextBitmap, GlyphsSetBitsInsideThePaddedRows)
{
    const TextBitmap b = RenderTextBitmap(96, 10, "10");
    ASSERT_GT(b.height, 5);
    EXPECT_EQ(b.width % 32, 0);
    EXPECT_EQ(b.bits.size(), size_t(b.width / 8 * b.height));
    int set = 0;
    for (uint8_t byte : b.bits)
        set += __builtin_popcount(byte);
    EXPECT_GT(set, 10);
    EXPECT_TRUE(RenderTextBitmap(96, 10, "").bits.empty());
}

// Pictures of the graph view: the graph drawn off screen into a picture, the
// picture for printing, and the preview blocks of a saved profile.
#include <QDir>

#include <cstring>
#include <filesystem>

#include "data/profiledocument.h"
#include "data/profilepreview.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "tests/views/graphview/graphviewtest.h"
#include "views/graphview/graphimage.h"

using namespace graphviewtest;

namespace {

constexpr qrv::Colour kRed = qrv::rgb(255, 0, 0);

std::unique_ptr<CSrcDoc> redProfile()
{
    graphtest::ProfileSpec spec;
    spec.probes.push_back(graphtest::curve(600, [](int s) { return 20 + 180 * (1 - std::exp(-s / 120.0)); }));
    spec.colours.push_back(kRed);
    return graphtest::profileDoc(spec);
}

int countColour(const QImage& image, QRgb colour, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The picture a new graph with nothing kept draws of the document as it is.
QImage freshPicture(CViewGraphContainer& view, int type, int w, int h)
{
    std::unique_ptr<CGraph> graph = CreateGraphOfType(type, &view, false);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (!graph)
        return image;
    qrv::gdi::PainterTarget target(&image);
    qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Display({w, h}));
    DrawGraphForExport(*graph, view.GetSrcDoc(), dc, w, h);
    target.End();
    return image;
}

}  // namespace

// The view keeps what its temporary graphs reduced for the next picture; a
// picture must still be the picture of the profile as it is now: again the
// same while nothing changed (other pictures drawn in between), and a new
// one after readings change without any word to the view.
TEST(GraphPictures, PicturesFollowTheProfileWithoutHints)
{
    graphtest::ProfileSpec spec;
    for (int p = 0; p < 3; ++p)
        spec.probes.push_back(
            graphtest::curve(40000, [p](int s) { return 20 + (170 - 10 * p) * (1 - std::exp(-s / (2500.0 + 300 * p))); }));
    spec.colours = {kRed, qrv::rgb(0, 160, 0), qrv::rgb(0, 0, 255)};
    auto doc = graphtest::profileDoc(spec);
    auto view = makeView(doc.get());
    CProfileDocument& profile = graphtest::profileOf(*doc);
    for (const int type : {GraphType2D, GraphTypeDewPoint}) {
        SCOPED_TRACE(type);
        QImage first, again, preview;
        ASSERT_TRUE(view->RenderGraphToDib(first, {0, 0, 600, 300}, type));
        EXPECT_EQ(first, freshPicture(*view, type, 600, 300));
        ASSERT_TRUE(view->RenderGraphToDib(preview, {0, 0, 100, 50}, type));
        EXPECT_EQ(preview, freshPicture(*view, type, 100, 50));
        ASSERT_TRUE(view->RenderGraphToDib(again, {0, 0, 600, 300}, type));
        EXPECT_EQ(again, first);

        // The first probe cools half way through: written into its block,
        // no hint sent.
        std::vector<qrv::ReadingWord> words = graphtest::curve(40000, [](int s) {
            return s < 20000 ? 20 + 170 * (1 - std::exp(-s / 2500.0)) : 60.0;
        });
        profile.SetStructValue(18, 0, words.data(), int(words.size() * 4));
        profile.ReloadCachedValues();
        QImage changed;
        ASSERT_TRUE(view->RenderGraphToDib(changed, {0, 0, 600, 300}, type));
        EXPECT_NE(changed, first);
        EXPECT_EQ(changed, freshPicture(*view, type, 600, 300));

        // And back, for the next kind.
        profile.SetStructValue(18, 0, spec.probes[0].data(), int(spec.probes[0].size() * 4));
        profile.ReloadCachedValues();
        QImage restored;
        ASSERT_TRUE(view->RenderGraphToDib(restored, {0, 0, 600, 300}, type));
        EXPECT_EQ(restored, first);
    }
}

TEST(GraphPictures, RenderDrawsATemporaryGraphOfTheType)
{
    auto doc = redProfile();
    auto view = makeView(doc.get());
    CGraph* shown = view->GetGraph();
    QImage image;
    ASSERT_TRUE(view->RenderGraphToDib(image, {0, 0, 300, 150}, GraphType2D));
    EXPECT_EQ(image.size(), QSize(300, 150));
    EXPECT_GT(countColour(image, qRgb(255, 0, 0)), 100);
    EXPECT_EQ(view->GetGraph(), shown);

    // The overview, a kind the program lacks, and an empty rectangle draw nothing.
    const QImage before = image;
    WithoutKind lacking(GraphType3D);
    EXPECT_FALSE(view->RenderGraphToDib(image, {0, 0, 300, 150}, GraphTypeOverview));
    EXPECT_FALSE(view->RenderGraphToDib(image, {0, 0, 300, 150}, GraphType3D));
    EXPECT_FALSE(view->RenderGraphToDib(image, {0, 0, 0, 150}, GraphType2D));
    EXPECT_EQ(image, before);
}

TEST(GraphPictures, PrintedWindowImageKeepsTheAspectAtTheBottomLeft)
{
    auto doc = redProfile();
    auto view = makeView(doc.get(), {800, 436});  // graph rectangle 800 x 400
    ASSERT_EQ(view->GetGraphRect().height(), 400);

    const struct {
        QSize page;
        QRect expected;
    } cases[] = {
        {{400, 400}, QRect(0, 200, 400, 200)},  // full width, lower half
        {{400, 100}, QRect(0, 0, 200, 100)},    // too low: narrower instead
    };
    for (const auto& c : cases) {
        QImage page(c.page, QImage::Format_RGB32);
        page.fill(Qt::black);
        {
            qrv::gdi::PainterTarget target(&page);
            qrv::gdi::DeviceInfo info = qrv::gdi::DeviceInfo::Image(page, 96);
            info.technology = qrv::gdi::Technology::RasterPrinter;
            qrv::gdi::DC dc(target, info);
            view->PrintWindowImage(&dc, {0, 0, c.page.width(), c.page.height()});
        }
        const int blackOutside = countColour(page, qRgb(0, 0, 0)) - countColour(page, qRgb(0, 0, 0), c.expected);
        EXPECT_EQ(blackOutside, c.page.width() * c.page.height() - c.expected.width() * c.expected.height());
        EXPECT_EQ(countColour(page, qRgb(0, 0, 0), c.expected.adjusted(2, 2, -2, -2)) < c.expected.width() * c.expected.height() / 2, true);
    }

    // On the screen the image is not drawn.
    QImage screen(100, 100, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        qrv::gdi::PainterTarget target(&screen);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Image(screen, 96));
        view->PrintWindowImage(&dc, {0, 0, 100, 100});
    }
    EXPECT_EQ(countColour(screen, qRgb(0, 0, 0)), 100 * 100);
}

TEST(GraphPictures, SavedProfileCarriesPreviewBitmaps)
{
    TempDir dir;
    auto doc = redProfile();
    auto view = makeView(doc.get());
    const std::string path = (dir / "previews.qrv").string();
    ASSERT_TRUE(doc->SaveToFile(path));

    CSrcDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentOfType(path, kDocProfile));
    CProfileDocument* profile = reopened.GetProfileDocument();
    ASSERT_NE(profile, nullptr);
    const CDataDisk* block = profile->FindBlock(24, 0);
    ASSERT_NE(block, nullptr);
    const uint8_t* b = block->GetPayload();
    const uint32_t length = block->GetPayloadLength();
    ASSERT_GE(length, 54u);
    auto le32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
    // File header: "BM", file size, two zero words, offset of the bits.
    EXPECT_EQ(std::memcmp(b, "BM", 2), 0);
    EXPECT_EQ(le32(2), length);
    EXPECT_EQ(le32(6), 0u);
    EXPECT_EQ(le32(10), 54u);
    // Info header: 40 bytes, 100 x 50, one plane of 24 bits, rows of 300 bytes.
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(le32(18), 100u);
    EXPECT_EQ(le32(22), 50u);
    EXPECT_EQ(b[26] | b[27] << 8, 1);
    EXPECT_EQ(b[28] | b[29] << 8, 24);
    EXPECT_EQ(length, 54u + 300u * 50u);

    const QImage picture = QImage::fromData(b, int(length), "BMP");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(100, 50));
    EXPECT_GT(countColour(picture, qRgb(255, 0, 0)), 10);
    // The 3-D preview is taken only from a view that shows the 3-D graph.
    EXPECT_EQ(profile->FindBlock(24, ZLM_3D_GRAPH_IMAGE), nullptr);

    if (const char* grab = std::getenv("QRV_GRAB_DIR")) {
        QDir().mkpath(grab);
        picture.scaled(400, 200).save(QString::fromUtf8(grab) + "/preview-2d.png");
        view->grab().save(QString::fromUtf8(grab) + "/graphview.png");
    }
}

TEST(GraphPictures, NoPreviewsWithoutAGraphViewOfTheProfile)
{
    TempDir dir;
    auto shownDoc = redProfile();
    auto view = makeView(shownDoc.get());
    auto other = redProfile();
    const std::string path = (dir / "other.qrv").string();
    ASSERT_TRUE(other->SaveToFile(path));
    CSrcDoc reopened;
    ASSERT_TRUE(reopened.OpenDocumentOfType(path, kDocProfile));
    EXPECT_EQ(reopened.GetProfileDocument()->FindBlock(24, 0), nullptr);

    view.reset();
    EXPECT_EQ(qrv::GetProfilePreviewSource(), nullptr);
}

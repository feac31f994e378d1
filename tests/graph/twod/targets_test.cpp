// The 2-D graph on other targets: a 600-dpi printed page (text measured at the
// printer's resolution, the key drawn, no title), a PDF file and an SVG picture.
#include "tests/graph/twod/graphtest.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QSvgGenerator>

using namespace graphtest;
using qrv::graph::HeadlessGraphHost;

namespace {

ProfileSpec threeProbes()
{
    ProfileSpec spec;
    for (int p = 0; p < 3; ++p)
        spec.probes.push_back(curve(600, [p](int s) { return 20.0 + 0.3 * s + 10 * p; }));
    spec.colours = {qrv::rgb(255, 0, 0), qrv::rgb(0, 0, 255), qrv::rgb(0, 128, 0)};
    return spec;
}

// A device like a 600-dpi printer: technology, resolution and page in pixels.
qrv::gdi::DeviceInfo printer600()
{
    qrv::gdi::DeviceInfo d;
    d.technology = qrv::gdi::Technology::RasterPrinter;
    d.dpiX = d.dpiY = 600;
    d.printable = {4800, 3600};
    d.page = {5100, 6600};
    return d;
}

}  // namespace

TEST(GraphTargets, PrintedPageScalesTextWithTheResolutionDrawsTheKeyAndNoTitle)
{
    auto doc = profileDoc(threeProbes());
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);

    TextRecorder screen;
    qrv::gdi::DC sdc(screen, qrv::gdi::DeviceInfo::Display({800, 600}));
    paint(g, sdc, doc.get(), {0, 0, 800, 600}, 0, 14);
    TextRecorder page;
    qrv::gdi::DC pdc(page, printer600());
    paint(g, pdc, doc.get(), {0, 0, 4800, 3600}, 1, 14 * 600 / 96);

    // The same value label, 600/96 times as high on paper (within a pixel).
    int compared = 0;
    for (const auto& t : screen.texts) {
        bool number = false;
        t.text.toInt(&number);
        if (!number)
            continue;
        const TextRecorder::Label* printed = page.Find(t.text);
        if (!printed)
            continue;
        ++compared;
        EXPECT_NEAR(printed->height, t.height * 600.0 / 96.0, 600.0 / 96.0) << t.text.toStdString();
    }
    EXPECT_GT(compared, 3);

    // The key with one row per probe; the screen title is not printed.
    EXPECT_NE(page.Find("Key"), nullptr);
    EXPECT_EQ(screen.Find("Key"), nullptr);
    const std::string title = "2D-Graph '" + profileOf(*doc).GetTitle() + "'";
    EXPECT_NE(screen.Find(QString::fromStdString(title)), nullptr);
    EXPECT_EQ(page.Find(QString::fromStdString(title)), nullptr);

    // "KeyPosition" 4: no key.
    qrv::WriteSettingInt("Settings", "KeyPosition", 4);
    TextRecorder none;
    qrv::gdi::DC ndc(none, printer600());
    paint(g, ndc, doc.get(), {0, 0, 4800, 3600}, 1, 14 * 600 / 96);
    EXPECT_EQ(none.Find("Key"), nullptr);
    qrv::WriteSettingInt("Settings", "KeyPosition", 1);
}

TEST(GraphTargets, PdfAndSvgFiles)
{
    auto doc = profileDoc(threeProbes());
    HeadlessGraphHost host(doc.get());
    C2DGraph g(&host, false);
    TempDir dir;
    {
        QPdfWriter pdf(QString::fromStdString((dir.path() / "graph.pdf").string()));
        pdf.setResolution(600);
        qrv::gdi::PainterTarget target(&pdf);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Paged(pdf));
        const qrv::Size area = dc.Device().printable;
        paint(g, dc, doc.get(), {0, 0, area.cx, area.cy}, 1, 14 * 600 / 96);
    }
    EXPECT_GT(std::filesystem::file_size(dir.path() / "graph.pdf"), 2000u);

    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&svg);
        generator.setSize(QSize(640, 480));
        generator.setResolution(96);
        qrv::gdi::PainterTarget target(&generator);
        qrv::gdi::DC dc(target, qrv::gdi::DeviceInfo::Picture({640, 480}));
        paint(g, dc, doc.get(), {0, 0, 640, 480});
    }
    const QByteArray text = svg.data();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("polyline") || text.contains("<path"));
    // The curve colour of probe 1 is in the picture.
    EXPECT_TRUE(text.contains("#0000ff"));
}

// Graph pictures in each format at the asked size, and what Copy and Copy to
// Clipboard put on the clipboard, read back from it.
#include "tests/views/export/exporttest.h"
#include "views/export/exportcommands.h"
#include "views/export/graphimages.h"
#include "views/export/htmltext.h"

#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QSvgRenderer>

using namespace exporttest;
using qrv::views::ImageFormat;

namespace {

// Pixels of a reddish hue (the first probe's curve, anti-aliased or not).
int countNear(const QImage& image, QRgb)
{
    // Counting over the whole picture lets the tests ask for a minimum amount of curve without
    // knowing where the graph puts it; an empty image gives 0.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 0 or 1. Red has to lead both other channels by more than 80, so
            // greys and white fail, while a curve pixel blended half into white, such as (255,
            // 128, 128), still counts because 255 > 208. A paler (255, 200, 200) does not.
            n += qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80;
        }
    return n;
}

}  // namespace

TEST_F(ExportFixture, ImagesHaveTheAskedSizeInEachFormat)
{
    // The file name decides what ImageFormatOf answers, while readerFormat is Qt's own name for
    // the encoding found in the file, hence "jpeg" for a .jpg.
    const struct {
        const char* name;
        ImageFormat format;
        const char* readerFormat;
    } formats[] = {{"g.png", ImageFormat::Png, "png"}, {"g.jpg", ImageFormat::Jpeg, "jpeg"},
                   {"g.svg", ImageFormat::Svg, "svg"}};
    // The two sizes differ in shape as well as scale, 16:9 and 4:3. The second round writes over
    // the files of the first, so a picture left at the earlier size would fail the size check.
    for (const QSize size : {QSize(640, 360), QSize(200, 150)})
        for (const auto& f : formats) {
            const std::string path = (dir / f.name).string();
            std::string error;
            ASSERT_TRUE(qrv::views::SaveGraphImage(*view, GraphType2D, f.format, size, path, error)) << error;
            ImageFormat byName;
            ASSERT_TRUE(qrv::views::ImageFormatOf(path, byName));
            EXPECT_EQ(byName, f.format);
            // The written file is opened again instead of relying on its suffix: a picture encoded
            // in another format than its name says would not give the expected reader format.
            QImageReader reader(QString::fromStdString(path));
            EXPECT_EQ(reader.format(), QByteArray(f.readerFormat)) << f.name;
            if (f.format == ImageFormat::Svg) {
                QSvgRenderer svg(QString::fromStdString(path));
                ASSERT_TRUE(svg.isValid());
                // The view box starts at the origin and matches the asked size, so one SVG unit
                // stands for one pixel of the raster pictures.
                EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), size));
                // The caption can be found by a plain search because the SVG stores it as
                // characters and not as outlines.
                EXPECT_NE(readFile(path).find("File : "), std::string::npos);
                // A new QImage has undefined pixels, so it is filled with white first; otherwise
                // leftover memory could be counted as curve.
                QImage drawn(size, QImage::Format_RGB32);
                drawn.fill(Qt::white);
                QPainter painter(&drawn);
                svg.render(&painter);
                // The painter must let go of the image before its pixels are read; it would
                // otherwise stay active until the end of this block.
                painter.end();
                EXPECT_GT(countNear(drawn, qRgb(255, 0, 0)), 50) << "the red probe's curve";
            } else {
                const QImage image = reader.read();
                EXPECT_EQ(image.size(), size) << f.name;
                EXPECT_GT(countNear(image, qRgb(255, 0, 0)), 50) << f.name;
                image.save(QString::fromStdString((std::filesystem::temp_directory_path() / ("curaval-" + std::string(f.name) + ".png")).string()));
            }
        }
    std::string error;
    ImageFormat unknown;
    EXPECT_FALSE(qrv::views::ImageFormatOf("g.emf", unknown));
    // The folder "no" does not exist, so the file cannot be opened. The caller must get both a
    // false result and a text to show.
    EXPECT_FALSE(qrv::views::SaveGraphImage(*view, GraphType2D, ImageFormat::Png, {100, 100},
                                            (dir / "no" / "g.png").string(), error));
    EXPECT_FALSE(error.empty());
    // The 3-D graph has no vector form, so asking for one is refused; PNG of the same graph works,
    // as the 3-D copy test shows.
    EXPECT_FALSE(qrv::views::SaveGraphImage(*view, GraphType3D, ImageFormat::Svg, {100, 100},
                                            (dir / "g3.svg").string(), error));
}

// Quality is 100 minus the compression, held within 0 to 100: 30 gives 70, -20 would give 120 and
// is cut to 100, and 250 would give -150 and is raised to 0.
TEST_F(ExportFixture, JpegQualityComesFromTheCompressionKeptInRange)
{
    const struct {
        int compression;
        int quality;
    } cases[] = {{30, 70}, {100, 0}, {0, 100}, {-20, 100}, {250, 0}};
    for (const auto& c : cases) {
        // The setting is written before the call in every round, so JpegQuality has to read it
        // afresh and may not hold on to an earlier answer.
        qrv::WriteSettingInt("Graph Options", "JPEG Compression", c.compression);
        EXPECT_EQ(qrv::views::JpegQuality(), c.quality) << c.compression;
    }
    // A higher compression gives a smaller file.
    std::string error;
    // Graph and size are the same for both files, so only the quality, 100 here and 10 below, can
    // make the sizes differ. The second save must therefore not reuse the bytes of the first.
    qrv::WriteSettingInt("Graph Options", "JPEG Compression", 0);
    ASSERT_TRUE(qrv::views::SaveGraphImage(*view, GraphType2D, ImageFormat::Jpeg, {600, 300},
                                           (dir / "fine.jpg").string(), error));
    qrv::WriteSettingInt("Graph Options", "JPEG Compression", 90);
    ASSERT_TRUE(qrv::views::SaveGraphImage(*view, GraphType2D, ImageFormat::Jpeg, {600, 300},
                                           (dir / "coarse.jpg").string(), error));
    EXPECT_LT(std::filesystem::file_size(dir / "coarse.jpg"), std::filesystem::file_size(dir / "fine.jpg"));
}

TEST_F(ExportFixture, CopyPutsPictureTextAndHtmlOnTheClipboard)
{
    // The copy is made once through the command and once by the direct call. The checks below read
    // what the second one left on the clipboard.
    graphviewtest::execute(*view, qrv::views::ID_EXPORT_COPY);
    qrv::views::CopyGraph(*view);
    // The clipboard owns this object and may drop it when its content is replaced, so nothing may
    // be copied again until the last check is done.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const qrv::Rect graph = view->GetGraphRect();

    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data("image/png"), "PNG"));
    // CopyGraph is given no size; the picture takes that of the graph rectangle on screen.
    EXPECT_EQ(png.size(), QSize(graph.width(), graph.height()));
    EXPECT_GT(countNear(png, qRgb(255, 0, 0)), 50);
    QSvgRenderer svg(data->data("image/svg+xml"));
    EXPECT_TRUE(svg.isValid());

    const std::string text = data->text().toStdString();
    // A tab parts label and value and each row ends in CR LF, which lets the text be pasted as
    // table cells.
    EXPECT_NE(text.find("Number of probes:\t2\r\n"), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "colour markers are taken off";

    const std::string html = data->html().toStdString();
    EXPECT_NE(html.find("<!--StartFragment--> \n<TABLE class=\"res\""), std::string::npos);
    EXPECT_EQ(html.find("width=\"100%\"></TD></TR>"), std::string::npos) << "the rows stay open";
    const std::string format = data->data(qrv::views::kHtmlFormatMime).toStdString();
    // "EndHTML:" is 8 characters long, and the number after it fills 10 digits, leading zeros
    // included. It has to equal the whole length, so offsets count from the first byte of the
    // header and not from the start of the HTML.
    const size_t end = std::stoul(format.substr(format.find("EndHTML:") + 8, 10));
    EXPECT_EQ(end, format.size());
}

TEST_F(ExportFixture, CopyOfTheThreeDGraphIsRenderedAtTheGraphSizeWithoutVectorForm)
{
    view->SetGraphType(GraphType3D);
    // Events left waiting by the change of graph type are handled before the first picture is
    // taken.
    QApplication::processEvents();
    std::string error;
    ASSERT_TRUE(qrv::views::SaveGraphImage(*view, GraphType3D, ImageFormat::Png, {333, 177},
                                           (dir / "3d.png").string(), error))
        << error;
    EXPECT_EQ(QImage(QString::fromStdString((dir / "3d.png").string())).size(), QSize(333, 177));
    qrv::views::CopyGraph(*view);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("image/png"));
    // Only the vector form is missing for the 3-D graph; the PNG, the text and the HTML are
    // offered as for the 2-D one.
    EXPECT_FALSE(data->hasFormat("image/svg+xml"));
    EXPECT_TRUE(data->hasText());
    EXPECT_TRUE(data->hasHtml());
}

TEST_F(ExportFixture, CopyToClipboardPutsTheFirstReportPage)
{
    qrv::views::CopyReportPage(*view);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    QImage page;
    ASSERT_TRUE(page.loadFromData(data->data("image/png"), "PNG"));
    EXPECT_GT(page.height(), page.width()) << "a portrait page";
    EXPECT_GT(countNear(page, qRgb(255, 0, 0)), 50) << "the graph on the page";
    EXPECT_TRUE(QSvgRenderer(data->data("image/svg+xml")).isValid());
    EXPECT_NE(data->text().toStdString().find("Number of probes:"), std::string::npos);
    // Unlike CopyGraph, the page copy offers no HTML, so a program that prefers HTML cannot pick a
    // table in place of the page.
    EXPECT_FALSE(data->hasHtml());
    page.save(QString::fromStdString((std::filesystem::temp_directory_path() / "curaval-copied-page.png").string()));
}

// A picture of an unchanged graph is encoded once and written again as it
// was; after any change to what it is drawn from, the picture written is the
// one a fresh drawing gives.
TEST_F(ExportFixture, KeptPicturesAreTakenOnlyWhileNothingTheyAreDrawnFromChanged)
{
    CProfileDocument& profile = graphtest::profileOf(*doc);
    // An overlay profile read from a file for every picture.
    graphtest::ProfileSpec other;
    other.probes.push_back(graphtest::curve(600, [](int) { return 120.0; }));
    const std::string overlayPath = (dir / "overlay.qrv").string();
    ASSERT_TRUE(graphtest::profileDoc(other)->SaveToFile(overlayPath));
    ASSERT_TRUE(profile.SetOverlayFile(0, 0, overlayPath));

    const QSize size(500, 300);
    int written = 0;
    // The counter gives every picture a new file, p0.img, p1.img and so on, so the bytes returned
    // cannot come from an earlier save. The suffix carries no meaning because the format is passed
    // in.
    auto save = [&](ImageFormat format) {
        const std::string path = (dir / ("p" + std::to_string(written++) + ".img")).string();
        std::string error;
        EXPECT_TRUE(qrv::views::SaveGraphImage(*view, GraphType2D, format, size, path, error)) << error;
        return readFile(path);
    };
    // The key is worked out anew on each call, so this answers for the state of the view at that
    // moment and not for the time of the last save.
    auto kept = [&](const std::string& format) {
        return view->FindKeptPicture(view->PictureKey(GraphType2D, size, format)) != nullptr;
    };
    // What a drawing from scratch gives now.
    auto drawnAfresh = [&](ImageFormat format) {
        // Dropping the kept pictures first forces a real drawing; without it the comparison would
        // set a kept picture against itself.
        view->InvalidateContent(false);
        EXPECT_FALSE(kept("png"));
        return save(format);
    };

    const std::string first = save(ImageFormat::Png);
    ASSERT_TRUE(kept("png"));
    EXPECT_EQ(save(ImageFormat::Png), first) << "taken again unchanged";
    EXPECT_FALSE(kept("svg")) << "each format is a picture of its own";
    EXPECT_EQ(view->PictureKey(GraphType3D, size, "png"), 0u) << "the turning 3-D graph is never kept";

    const struct {
        const char* what;
        bool visible;  // the picture itself changes
        std::function<void()> change;
    } changes[] = {
        {"readings written into their block", true,
         [&] {
             std::vector<qrv::ReadingWord> words(size_t(profile.GetSampleCount()));
             // The readings climb in a straight line from 30 towards 90 degrees: the middle sample
             // gets 60, and the last stays just below 90.
             for (size_t s = 0; s < words.size(); ++s)
                 words[s] = qrv::EncodeTemperature(30.0 + 60.0 * double(s) / double(words.size()));
             profile.SetStructValue(18, 0, words.data(), int(words.size() * 4));
             profile.ReloadCachedValues();
         }},
        {"an annotation", false,
         [&] {
             CGraphAnnotation note(CGraphAnnotation::Line, 0);
             note.SetPoints(10, 50, 200, 150);
             profile.AddAnnotation(note);
         }},
        {"a zoom range", false, [&] { profile.SetZoomRange(-1, 100, 300); }},
        {"a probe's colour in the layout", true,
         [&] {
             CProbeDocument* layout = profile.GetProbeDocument();
             // A failed ASSERT leaves only this lambda, not the test, so it guards the line below
             // while the loop goes on.
             ASSERT_NE(layout, nullptr);
             layout->SetProbeColour(0, 1, qrv::rgb(0, 0, 255));
         }},
        {"a setting changed by this program", false, [&] { qrv::SetColourSetting(4, qrv::rgb(10, 20, 30)); }},
        {"a setting changed by another program", false,
         [&] {
             // A second store on the same file stands in for the other program. The value it
             // writes lies outside the graph's settings, yet the kept picture must go, since any
             // write to the file counts as a change.
             qrv::registry::Store another(dir / "user.reg", true);
             ASSERT_TRUE(another.setValue("HKEY_CURRENT_USER\\Software\\QRV\\Elsewhere", "Value", qrv::registry::Value::ofDword(7)));
         }},
        {"the overlay file replaced on disk", true,
         [&] {
             // The path in the profile stays the same and only the file behind it changes, from a
             // flat 120 degrees to a flat 170. The document itself is not touched.
             graphtest::ProfileSpec hotter;
             hotter.probes.push_back(graphtest::curve(600, [](int) { return 170.0; }));
             ASSERT_TRUE(graphtest::profileDoc(hotter)->SaveToFile(overlayPath));
         }},
    };
    std::string last = first;
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        // This has to come before the save, which would keep a new picture and hide a stale one.
        // The changes add up: each round starts from the state, and the kept picture, that the
        // round before it left.
        EXPECT_FALSE(kept("png")) << "a change is never answered with the picture from before it";
        const std::string now = save(ImageFormat::Png);
        EXPECT_TRUE(kept("png"));
        EXPECT_EQ(now, drawnAfresh(ImageFormat::Png));
        if (c.visible)
            EXPECT_NE(now, last);
        last = now;
    }
}

/*
 * Draws a graph or the report's first page, encodes it and delivers the bytes to a file or to a
 * QMimeData. SaveGraphImage() asks the view for a kept picture first and otherwise renders one,
 * then keeps the bytes in the view and writes the file. While a PagePictures scope is open on the
 * thread, t_page points to the outermost one, which notes each key and stores the bytes again
 * under the final key when it ends. The clipboard builders draw afresh and pass a new QMimeData to
 * the caller.
 */
#include "views/export/graphimages.h"

#include "data/profiledocument.h"
#include "data/srcdoc.h"
#include "graph/base/graph.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"
#include "ui/controls/uitexts.h"
#include "views/export/exporttexts.h"
#include "views/export/htmltext.h"
#include "views/graphview/graphimage.h"
#include "views/graphview/graphkinds.h"
#include "views/graphview/graphview.h"
#include "views/print/pagesetup.h"
#include "views/print/printjob.h"
#include "views/print/reportprinter.h"
#include "views/results/resultstable.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPageLayout>
#include <QPrinter>
#include <QSvgGenerator>

#include <algorithm>

namespace qrv::views {

QString ExportText(int id, const char* english) { return qrv::ui::ResourceText(id, english); }

namespace {

// The last dot counts only when it lies behind the last slash: "/a/X.JPG" gives "jpg", while
// "/a.b/file" gives an empty string because its dot belongs to the folder.
std::string lowerExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because std::tolower() is undefined for negative values,
    // which bytes of a UTF-8 name can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// The graph of `type` as a picture of `size`; the 3-D graph, while the view
// shows it, rendered off screen at that size with the window's view of it.
bool renderPicture(CViewGraphContainer& view, int type, QSize size, QImage& image)
{
    CSrcDoc* doc = view.GetSrcDoc();
    // The off-screen branch draws the view's own graph object, so that object must be the 3-D one
    // at this moment. Every other case, an empty size included, is left to RenderGraphToDib().
    if (type != GraphType3D || view.GetGraphType() != GraphType3D || !view.GetGraph() || !doc || size.isEmpty())
        return view.RenderGraphToDib(image, {0, 0, size.width(), size.height()}, type);
    QImage picture(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so parts the graph leaves unpainted would show garbage
    // without this fill.
    picture.fill(Qt::white);
    gdi::PainterTarget target(&picture);
    gdi::DC dc(target, gdi::DeviceInfo::Display({size.width(), size.height()}));
    DrawGraphForExport(*view.GetGraph(), doc, dc, size.width(), size.height());
    target.End();
    image = picture;
    return true;
}

// A negative quality leaves the writer's default in place. An empty array means failure; callers
// test for that instead of a separate flag.
QByteArray encodeImage(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // A failed write may have left part of a picture in the buffer, so the bytes are dropped
    // rather than returned.
    if (!writer.write(image))
        return {};
    return bytes;
}

// PNG at the fastest zlib level that still compresses (the writer's quality
// 80): graph pictures are mostly flat colour, which that level packs nearly
// as small as the default does in about half the time.
QByteArray encodePng(const QImage& image) { return encodeImage(image, "png", 80); }

// The footer of a graph picture: the document's path at the left, the rights
// notice on the next line at the right, moved in by three text heights.
void drawFooter(gdi::DC& dc, CSrcDoc* doc, const Rect& band)
{
    gdi::Font small;
    // A third of the band but at least 8: a band of 40 gives 13, and one of 15 gives 8 instead of
    // 5.
    small.height = -std::max(8, band.height() / 3);
    const gdi::Font old = dc.SelectFont(small);
    dc.SetTextColor(0);
    dc.SetBkMode(gdi::BkMode::Transparent);
    const gdi::TextMetrics tm = dc.GetTextMetrics();
    Rect first{band.left, band.top, band.right, band.top + tm.height};
    QString file = ExportText(IDS_EXPORT_FILE_FOOTER, "File : %s");
    file.replace(QLatin1String("%s"), QString::fromStdString(doc ? doc->GetPathName() : std::string()));
    dc.DrawText(file, first, gdi::DT::Left | gdi::DT::SingleLine | gdi::DT::NoClip | gdi::DT::NoPrefix);
    const auto& shell = qrv::print::Shell();
    // The notice comes from an optional callback; where none is set, the footer has the file line
    // alone.
    if (shell.copyrightText) {
        Rect second{band.left, first.bottom, band.right - 3 * tm.height, first.bottom + tm.height};
        dc.DrawText(QString::fromStdString(shell.copyrightText()), second,
                    gdi::DT::Right | gdi::DT::SingleLine | gdi::DT::NoClip | gdi::DT::NoPrefix);
    }
    dc.SelectFont(old);
}

// An SVG document of `size` pixels at `dpi` collected in memory; Bytes()
// once its painter has ended.
class SvgOutput {
public:
    SvgOutput(QSize size, int dpi) : m_buffer(&m_bytes)
    {
        m_buffer.open(QIODevice::WriteOnly);
        m_generator.setOutputDevice(&m_buffer);
        m_generator.setSize(size);
        // The view box equals the size, so one drawing unit is one pixel of the picture and the
        // graph's coordinates need no scaling.
        m_generator.setViewBox(QRect(QPoint(0, 0), size));
        m_generator.setResolution(dpi);
        m_generator.setTitle(QStringLiteral("Curaval"));
    }
    QSvgGenerator& Generator() { return m_generator; }
    QByteArray Bytes() const { return m_bytes; }

private:
    // The order of these members matters: the buffer writes into m_bytes and the generator into
    // the buffer. Members are destroyed in reverse order, so neither outlives what it points to.
    QByteArray m_bytes;
    QBuffer m_buffer;
    QSvgGenerator m_generator;
};

// Page 1 of the report kind, drawn into one target.
class FirstPageSink : public qrv::print::PageSink {
public:
    explicit FirstPageSink(gdi::PaintTarget& target) : m_target(target) {}
    gdi::PaintTarget* StartPage(int page) override { return page == 1 ? &m_target : nullptr; }

private:
    gdi::PaintTarget& m_target;
};

// The measures the copied page is laid out with: the program printer's page
// at 100 dots per inch (A4 without a printer).
gdi::DeviceInfo pageDevice()
{
    // Starts as A4 in millimetres and is replaced when a printer exists. At 100 dots per inch A4
    // becomes 826 by 1169: 210 / 25.4 * 100 is 826.8, and the cast cuts the fraction.
    QSizeF mm(210, 297);
    if (QPrinter* printer = qrv::print::ApplicationPrinter())
        mm = printer->pageLayout().fullRect(QPageLayout::Millimeter).size();
    gdi::DeviceInfo device;
    device.technology = gdi::Technology::RasterPrinter;
    device.dpiX = device.dpiY = 100;
    device.page = {int(mm.width() / 25.4 * 100), int(mm.height() / 25.4 * 100)};
    // A picture has no unprintable edge, so the printable area is the whole page and its offset is
    // zero.
    device.printable = device.page;
    device.printableOffset = {0, 0};
    device.rasterOps = false;
    return device;
}

std::string clipboardText(CViewGraphContainer& view)
{
    CSrcDoc* doc = view.GetSrcDoc();
    CProfileDocument* profile = doc ? doc->GetProfileDocument() : nullptr;
    if (!profile)
        return BuildClipboardText(nullptr, 0);
    // Held while the text is built, because reading can create blocks the document lacked.
    CSubDocument::PreserveModified keep(*profile);
    return BuildClipboardText(profile, view.GetGraph() ? view.GetGraph()->GetTemperatureUnit()
                                                       : view.DefaultTemperatureUnit());
}

}  // namespace

// `format` is left as it was when the extension is unknown, so the caller must test the result
// first.
bool ImageFormatOf(const std::string& path, ImageFormat& format)
{
    const std::string ext = lowerExtension(path);
    if (ext == "png")
        format = ImageFormat::Png;
    else if (ext == "jpg" || ext == "jpeg")
        format = ImageFormat::Jpeg;
    else if (ext == "svg")
        format = ImageFormat::Svg;
    else
        return false;
    return true;
}

int JpegQuality()
{
    // The setting is a compression and the writer wants a quality: 30 gives 70. A stored 150 is
    // clamped to 100 and gives 0, and a negative value gives 100.
    const int compression = std::clamp(qrv::ReadSettingInt("Graph Options", "JPEG Compression", 30), 0, 100);
    return 100 - compression;
}

bool RenderGraphSvg(CViewGraphContainer& view, int type, QSize size, QByteArray& svg)
{
    CSrcDoc* doc = view.GetSrcDoc();
    if (!doc || size.isEmpty() || type == GraphType3D || type == GraphTypeOverview)
        return false;
    std::unique_ptr<CGraph> graph = view.MakePictureGraph(type);
    if (!graph)
        return false;
    const int w = size.width(), h = size.height();
    // One eleventh of the height goes to the footer: 440 gives a band of 40 and a graph of 400.
    // The max keeps at least one row for the graph.
    const int graphHeight = std::max(1, h - h / 11);
    SvgOutput out(size, 96);
    out.Generator().setDescription(QString::fromStdString(doc->GetPathName()));
    {
        gdi::PainterTarget target(static_cast<QPaintDevice*>(&out.Generator()));
        gdi::DC dc(target, gdi::DeviceInfo::Picture({w, h}));
        dc.FillSolidRect({0, 0, w, h}, 0xFFFFFF);
        DrawGraphForExport(*graph, doc, dc, w, graphHeight);
        drawFooter(dc, doc, {0, graphHeight, w, h});
        target.End();
    }
    // Read after the block above has ended its target, since the generator completes the document
    // when painting ends.
    svg = out.Bytes();
    return !svg.isEmpty();
}

namespace {

// Per thread, so a scope collects pictures saved on its own thread and needs no lock.
thread_local PagePictures* t_page = nullptr;

}  // namespace

// A nested scope remembers the one it found and leaves t_page alone, so pictures saved inside it
// are noted by the outermost scope.
PagePictures::PagePictures(CViewGraphContainer& view) : m_view(view), m_outer(t_page)
{
    if (!m_outer)
        t_page = this;
}

PagePictures::~PagePictures()
{
    if (m_outer)
        return;
    t_page = nullptr;
    for (const Kept& kept : m_kept) {
        // Suppose a picture was kept under key A and a later read made a block, so the same
        // request now has key B. The bytes found under A are stored under B as well, and the next
        // page finds them.
        const uint64_t now = m_view.PictureKey(kept.type, kept.size, kept.format);
        if (now == kept.key)
            continue;
        if (const QByteArray* bytes = m_view.FindKeptPicture(kept.key)) {
            // Copied before KeepPicture(), as `bytes` points into the view's store and storing may
            // move or drop what it points to. QByteArray shares its data, so the copy is cheap.
            const QByteArray same = *bytes;
            m_view.KeepPicture(now, same);
        }
    }
}

void PagePictures::Note(CViewGraphContainer& view, uint64_t key, int type, QSize size, const std::string& format)
{
    // A picture of another view is ignored, since the destructor asks m_view alone for keys. Key 0
    // is not noted either.
    if (&view == &m_view && key != 0)
        m_kept.push_back({key, type, size, format});
}

bool SaveGraphImage(CViewGraphContainer& view, int type, ImageFormat format, QSize size, const std::string& path,
                    std::string& error)
{
    const registry::ReadScope settingsRead;
    // The same picture of an unchanged graph is encoded once: a page, its
    // preview and its mail ask for the same pictures.
    const int quality = format == ImageFormat::Jpeg ? JpegQuality() : -1;
    // The JPEG quality is part of the name, hence of the key: after the compression goes from 30
    // to 40, "jpeg 70" no longer matches and the picture is encoded again as "jpeg 60".
    const std::string formatName = (format == ImageFormat::Svg   ? std::string("svg")
                                    : format == ImageFormat::Png ? std::string("png")
                                                                 : "jpeg " + std::to_string(quality));
    QByteArray bytes;
    if (const QByteArray* kept = view.FindKeptPicture(view.PictureKey(type, size, formatName))) {
        bytes = *kept;
    } else if (format == ImageFormat::Svg) {
        if (!RenderGraphSvg(view, type, size, bytes)) {
            error = "This graph has no vector picture.";
            return false;
        }
    } else {
        QImage image;
        if (!renderPicture(view, type, size, image)) {
            error = "This graph cannot be drawn.";
            return false;
        }
        bytes = format == ImageFormat::Png ? encodePng(image) : encodeImage(image, "jpeg", quality);
        if (bytes.isEmpty()) {
            error = "The picture could not be encoded.";
            return false;
        }
    }
    // Kept under the key taken after drawing: a first drawing may make
    // blocks the documents lacked.
    const uint64_t key = view.PictureKey(type, size, formatName);
    // A picture that was found is kept and noted again too, so an enclosing page scope also
    // carries reused pictures over to its final key.
    view.KeepPicture(key, bytes);
    if (t_page)
        t_page->Note(view, key, type, size, formatName);
    // Written straight into the file, as the page the picture belongs to is:
    // a picture beside a page needs no flush to the disk of its own.
    QFile file(QString::fromStdString(path));
    // The checks run in order and stop at the first failure. The flush belongs to them because a
    // full disk may show only when buffered bytes go out.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                         file.flush();
    // Taken before close(), which resets the error text. If everything was written but closing
    // failed, the message uses the newer text instead.
    const QString reason = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        error = "\"" + path + "\" could not be written: " + (written ? file.errorString() : reason).toStdString();
        return false;
    }
    return true;
}

QMimeData* BuildGraphClipboard(CViewGraphContainer& view)
{
    const registry::ReadScope settingsRead;
    CSrcDoc* doc = view.GetSrcDoc();
    if (!doc)
        return nullptr;
    auto* data = new QMimeData;
    const Rect rect = view.GetGraphRect();
    const int type = view.GetGraphType();
    // With an empty rectangle there is no picture, but the text and the HTML below are still
    // offered.
    if (!rect.isEmpty()) {
        QImage image;
        if (renderPicture(view, type, {rect.width(), rect.height()}, image)) {
            data->setImageData(image);
            data->setData(QStringLiteral("image/png"), encodePng(image));
        }
        // The vector picture has a band for the footer below the graph.
        QByteArray svg;
        // The extra tenth gives the vector graph the raster picture's height: 400 becomes 440, and
        // RenderGraphSvg() takes 440 / 11 = 40 off again for the footer.
        if (RenderGraphSvg(view, type, {rect.width(), rect.height() + rect.height() / 10}, svg))
            data->setData(QStringLiteral("image/svg+xml"), svg);
    }
    data->setText(QString::fromStdString(clipboardText(view)));
    CProfileDocument* profile = doc->GetProfileDocument();
    std::string fragment;
    {
        // Optional because the guard needs a profile to refer to and there may be none; the block
        // ends it once the HTML is built.
        std::optional<CSubDocument::PreserveModified> keep;
        if (profile)
            keep.emplace(*profile);
        fragment = BuildResultsHtml(profile, view.GetGraph() ? view.GetGraph()->GetTemperatureUnit()
                                                             : view.DefaultTemperatureUnit(),
                                    true) +
                   "\n";
    }
    // One fragment is wrapped twice, so both HTML forms hold the same table.
    data->setHtml(QString::fromStdString(BuildClipboardHtmlDocument(fragment)));
    data->setData(QString::fromLatin1(kHtmlFormatMime), QByteArray::fromStdString(BuildHtmlFormat(fragment)));
    return data;
}

QMimeData* BuildReportPageClipboard(CViewGraphContainer& view)
{
    const registry::ReadScope settingsRead;
    CSrcDoc* doc = view.GetSrcDoc();
    if (!doc)
        return nullptr;
    auto* data = new QMimeData;
    const gdi::DeviceInfo device = pageDevice();
    const QSize size(device.page.cx, device.page.cy);
    // Run once for the raster and once for the vector picture, each time with a new report and
    // sink, so the second pass starts without state from the first. It succeeds when the job
    // answers 1 for the single page asked for.
    auto runPage = [&](gdi::PaintTarget& target) {
        qrv::print::CReportPrinter report(view);
        qrv::print::CPrintInfo info;
        info.device = device;
        info.fromPage = info.toPage = 1;
        FirstPageSink sink(target);
        return qrv::print::RunPrintJob(report, info, sink) == 1;
    };
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    bool drawn = false;
    {
        gdi::PainterTarget target(&page);
        drawn = runPage(target);
        target.End();
    }
    // The vector pass is tried after the raster one worked. If the page could not be drawn, the
    // caller still gets the text.
    if (drawn) {
        data->setImageData(page);
        data->setData(QStringLiteral("image/png"), encodePng(page));
        // The generator gets the resolution the page was laid out with, so positions in both
        // pictures agree.
        SvgOutput out(size, device.dpiX);
        gdi::PainterTarget target(static_cast<QPaintDevice*>(&out.Generator()));
        if (runPage(target)) {
            // The target must end before Bytes() is called, or the document would lack its closing
            // part.
            target.End();
            data->setData(QStringLiteral("image/svg+xml"), out.Bytes());
        }
    }
    data->setText(QString::fromStdString(clipboardText(view)));
    return data;
}

}  // namespace qrv::views

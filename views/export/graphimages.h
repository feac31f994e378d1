// Pictures of the graph view's graphs for files, pages and the clipboard:
// PNG, JPEG (quality from "Graph Options"/"JPEG Compression") and SVG, the
// vector form of a graph. Each is drawn by a temporary graph at the asked
// size; the 3-D graph is rendered off screen at that size, never taken from
// the screen.
#pragma once

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

class CViewGraphContainer;
class QMimeData;

namespace qrv::views {

enum class ImageFormat { Png, Jpeg, Svg };

// The format of a file name's extension (".png", ".jpg"/".jpeg", ".svg");
// false for any other.
bool ImageFormatOf(const std::string& path, ImageFormat& format);

// 100 - "Graph Options"/"JPEG Compression" (default 30), kept in 0..100.
int JpegQuality();

// The graph of `type` as an SVG document of `size` pixels: the graph, and
// below it in a band a tenth of the height, "File : path" at the left and
// the rights notice at the right. False for the 3-D graph (no vector form),
// the overview and kinds the program lacks.
bool RenderGraphSvg(CViewGraphContainer& view, int type, QSize size, QByteArray& svg);

// Writes the graph of `type` at `size` in `format` to `path` (replacing it).
// False, with a reason, when nothing was drawn or the file was not written.
bool SaveGraphImage(CViewGraphContainer& view, int type, ImageFormat format, QSize size, const std::string& path,
                    std::string& error);

// While a page is built from the graph's pictures (a web page, its mail):
// the pictures saved for it are kept again when the page is done, under the
// key of the state the page leaves. Building a page only reads the
// documents, but a read of a missing block makes that block, with the value
// the read gave; the documents' state, and with it a picture's key, then
// differs from the one the picture was kept under, though nothing the
// picture was drawn from has changed. Scopes may nest: the outermost keeps.
class PagePictures {
public:
    explicit PagePictures(CViewGraphContainer& view);
    ~PagePictures();
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // A picture kept while the page is built: under `key`, asked for as
    // `type` at `size` in `format`.
    void Note(CViewGraphContainer& view, uint64_t key, int type, QSize size, const std::string& format);

private:
    struct Kept {
        uint64_t key;
        int type;
        QSize size;
        std::string format;
    };
    CViewGraphContainer& m_view;
    PagePictures* m_outer;
    std::vector<Kept> m_kept;
};

// Edit > Copy: the shown graph at the graph rectangle's size as PNG and (not
// for 3-D) SVG, the results table and run information as text, and the
// results table as HTML (a page, and the description-headed form some
// programs ask for). Null without a document.
QMimeData* BuildGraphClipboard(CViewGraphContainer& view);

// Copy to Clipboard: page 1 of the report kind as PNG and SVG, and the
// text. Null without a document.
QMimeData* BuildReportPageClipboard(CViewGraphContainer& view);

// The MIME type under which the description-headed HTML is offered.
inline constexpr const char* kHtmlFormatMime = "application/x-qt-windows-mime;value=\"HTML Format\"";

}  // namespace qrv::views

// Pictures of the graph view's graphs for files, pages and the clipboard:
// PNG, JPEG (quality from "Graph Options"/"JPEG Compression") and SVG, the
// vector form of a graph. Each is drawn by a temporary graph at the asked
// size; the 3-D graph is rendered off screen at that size, never taken from
// the screen.
#pragma once

#include <QByteArray>
#include <QSize>

#include <string>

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

// What a device context knows of its device: kind, resolution, page and
// printable area. Kept apart from the paint target so that a page can be laid
// out with a printer's measurements and drawn into a preview image, a PDF or
// an SVG file.
#pragma once

#include "platform/base/types.h"

class QImage;
class QPagedPaintDevice;
class QPrinter;

namespace qrv::gdi {

enum class Technology : int {
    RasterDisplay = 1,  // a window or an off-screen buffer of one
    RasterPrinter = 2,  // a printer or a printed document (PDF)
    Metafile = 5,       // a recorded picture (SVG, QPicture)
};

// Device capabilities asked through DeviceInfo::Caps.
enum class Cap : int {
    Technology,
    HorzRes,           // printable width in device pixels
    VertRes,           // printable height in device pixels
    LogPixelsX,        // pixels per inch
    LogPixelsY,
    HorzSize,          // printable width in millimetres
    VertSize,
    PhysicalWidth,     // whole page in device pixels
    PhysicalHeight,
    PhysicalOffsetX,   // left edge of the printable area on the page
    PhysicalOffsetY,
    NumColours,        // 2 for a monochrome device, else 1 << 24
    RasterOps,         // 1 when mix modes other than copy take effect
};

struct DeviceInfo {
    Technology technology = Technology::RasterDisplay;
    int dpiX = 96;
    int dpiY = 96;
    Size printable;           // printable area, device pixels
    Size page;                // physical page, device pixels
    Point printableOffset;    // top-left corner of the printable area on the page
    bool monochrome = false;
    bool rasterOps = true;    // the target applies mix modes (XOR drawing)

    int Caps(Cap c) const;
    bool IsPrinting() const { return technology == Technology::RasterPrinter; }
    bool IsMetafile() const { return technology == Technology::Metafile; }

    // A screen or off-screen raster surface of the given pixel size.
    static DeviceInfo Display(Size pixels, int dpi = 96);
    // A raster image; the resolution comes from the image unless dpi > 0.
    static DeviceInfo Image(const QImage& image, int dpi = 0);
    // A paged device (QPrinter, QPdfWriter): page and printable area from its
    // page layout at its resolution.
    static DeviceInfo Paged(const QPagedPaintDevice& device);
    // A vector picture (SVG, QPicture) of the given size at dpi.
    static DeviceInfo Picture(Size pixels, int dpi = 96);
};

}  // namespace qrv::gdi

#include "platform/gdi/device.h"

#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>

#include <cmath>

namespace qrv::gdi {

int DeviceInfo::Caps(Cap c) const
{
    switch (c) {
    case Cap::Technology: return int(technology);
    case Cap::HorzRes: return printable.cx;
    case Cap::VertRes: return printable.cy;
    case Cap::LogPixelsX: return dpiX;
    case Cap::LogPixelsY: return dpiY;
    case Cap::HorzSize: return int(std::lround(printable.cx * 25.4 / dpiX));
    case Cap::VertSize: return int(std::lround(printable.cy * 25.4 / dpiY));
    case Cap::PhysicalWidth: return page.cx;
    case Cap::PhysicalHeight: return page.cy;
    case Cap::PhysicalOffsetX: return printableOffset.x;
    case Cap::PhysicalOffsetY: return printableOffset.y;
    case Cap::NumColours: return monochrome ? 2 : (1 << 24);
    case Cap::RasterOps: return rasterOps ? 1 : 0;
    }
    return 0;
}

DeviceInfo DeviceInfo::Display(Size pixels, int dpi)
{
    DeviceInfo d;
    d.technology = Technology::RasterDisplay;
    d.dpiX = d.dpiY = dpi > 0 ? dpi : 96;
    d.printable = d.page = pixels;
    d.rasterOps = true;
    return d;
}

DeviceInfo DeviceInfo::Image(const QImage& image, int dpi)
{
    DeviceInfo d = Display(Size{image.width(), image.height()}, 96);
    if (dpi > 0) {
        d.dpiX = d.dpiY = dpi;
    } else if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        d.dpiX = int(std::lround(image.dotsPerMeterX() * 0.0254));
        d.dpiY = int(std::lround(image.dotsPerMeterY() * 0.0254));
    }
    d.monochrome = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    return d;
}

DeviceInfo DeviceInfo::Paged(const QPagedPaintDevice& device)
{
    DeviceInfo d;
    d.technology = Technology::RasterPrinter;
    const int res = device.logicalDpiX() > 0 ? device.logicalDpiX() : 300;
    d.dpiX = res;
    d.dpiY = device.logicalDpiY() > 0 ? device.logicalDpiY() : res;
    // From millimetres, rounded once, so that an A4 page at 300 dpi is 2480 wide.
    const QPageLayout layout = device.pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const auto px = [](double mm, int dpi) { return int(std::lround(mm * dpi / 25.4)); };
    d.page = Size{px(full.width(), d.dpiX), px(full.height(), d.dpiY)};
    d.printable = Size{px(paint.width(), d.dpiX), px(paint.height(), d.dpiY)};
    d.printableOffset = Point{px(paint.left() - full.left(), d.dpiX), px(paint.top() - full.top(), d.dpiY)};
    d.rasterOps = false;
    return d;
}

DeviceInfo DeviceInfo::Picture(Size pixels, int dpi)
{
    DeviceInfo d = Display(pixels, dpi);
    d.technology = Technology::Metafile;
    d.rasterOps = false;
    return d;
}

}  // namespace qrv::gdi

/*
 * Stores print margins and page set-up per view and converts margins between 1/1440 inch and
 * device pixels. The section name ties the parts together: it comes from the view class and, where
 * asked for, the name of the current printer, which an installed query supplies. Page set-up is
 * copied between that printer and its section, while margins are read from the store and reduced
 * by the border the device cannot print on.
 */
#include "settings/printsettings.h"

#include "settings/settings.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace qrv {
namespace {

std::mutex g_printerMutex;
std::function<QPrinter*(bool)> g_currentPrinter;

// Paper sources as the printer settings number them, by QPrinter's order.
constexpr int kBins[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};

// A source beyond the table becomes 7, the number at the place of QPrinter::Auto, which is also
// what sourceOf returns for an unknown number.
int binOf(QPrinter::PaperSource source)
{
    const int i = int(source);
    return i >= 0 && i < int(std::size(kBins)) ? kBins[i] : 7;
}

QPrinter::PaperSource sourceOf(int bin)
{
    for (size_t i = 0; i < std::size(kBins); ++i)
        if (kBins[i] == bin)
            return QPrinter::PaperSource(i);
    return QPrinter::Auto;
}

}  // namespace

void SetCurrentPrinterQuery(std::function<QPrinter*(bool select)> currentPrinter)
{
    std::lock_guard lock(g_printerMutex);
    g_currentPrinter = std::move(currentPrinter);
}

QPrinter* CurrentPrinter(bool select)
{
    // The query is copied under the lock and called after its release, so it may itself call
    // SetCurrentPrinterQuery without a deadlock.
    std::function<QPrinter*(bool)> f;
    {
        std::lock_guard lock(g_printerMutex);
        f = g_currentPrinter;
    }
    return f ? f(select) : nullptr;
}

std::string GetPrintSettingsSection(const char* viewClass, bool perPrinter)
{
    std::string section = "V-";
    // Five characters are skipped without checking what they are: "CViewGraphContainer" gives
    // "V-GraphContainer". A null name, or one of five characters or fewer, gives "V-Default".
    section += viewClass && std::strlen(viewClass) > 5 ? viewClass + 5 : "Default";
    if (perPrinter) {
        const QPrinter* printer = CurrentPrinter(false);
        if (printer && !printer->printerName().isEmpty())
            section += "/" + printer->printerName().toStdString();
    }
    return section;
}

namespace {
std::string marginsSection(const char* viewClass)
{
    // Margins are kept per printer unless "Margins" in section "View" is stored as 0.
    return GetPrintSettingsSection(viewClass, ReadSettingInt("View", "Margins", 1) != 0);
}
}  // namespace

bool SavePrintMargins(const Rect& m, const char* viewClass)
{
    char buf[96];
    // The leading 4 is the count of numbers that follow, which LoadPrintMargins checks. The order
    // is top, left, bottom, right, unlike the left, top, right, bottom of Rect, so writer and
    // reader must change together.
    std::snprintf(buf, sizeof buf, "%ld,%ld,%ld,%ld,%ld", 4L, long(m.top), long(m.left), long(m.bottom), long(m.right));
    return WriteSettingString(marginsSection(viewClass), "Margins", buf);
}

Rect LoadPrintMargins(const char* viewClass)
{
    const std::string held = ReadSettingString(marginsSection(viewClass), "Margins").substr(0, 259);
    const char* cursor = held.c_str();
    if (ParseNextInt(cursor) != 4)
        return Rect{};
    Rect m;
    m.top = ParseNextInt(cursor);
    m.left = ParseNextInt(cursor);
    m.bottom = ParseNextInt(cursor);
    m.right = ParseNextInt(cursor);
    return m;
}

Rect GetUnprintableMargins(const gdi::DeviceInfo& dc, bool margins)
{
    const int dpiX = dc.Caps(gdi::Cap::LogPixelsX), dpiY = dc.Caps(gdi::Cap::LogPixelsY);
    if (dpiX == 0 || dpiY == 0)
        return Rect{};
    const int horz = dc.Caps(gdi::Cap::HorzRes), vert = dc.Caps(gdi::Cap::VertRes);
    Rect r;
    r.left = dc.Caps(gdi::Cap::PhysicalOffsetX);
    r.top = dc.Caps(gdi::Cap::PhysicalOffsetY);
    // What remains of the sheet after the printable width and the left offset is the right border:
    // 5100 - 4900 - 100 = 100 pixels.
    r.right = dc.Caps(gdi::Cap::PhysicalWidth) - horz - r.left;
    r.bottom = dc.Caps(gdi::Cap::PhysicalHeight) - vert - r.top;
    if (!margins) {
        r.right = horz - r.right;
        r.bottom = vert - r.bottom;
    }
    // The product is taken in 64 bits so that it cannot overflow an int. At 600 dpi, 100 pixels
    // give 100 * 1440 / 600 = 240.
    auto twips = [](int v, int dpi) { return int(int64_t(v) * 1440 / dpi); };
    return Rect{twips(r.left, dpiX), twips(r.top, dpiY), twips(r.right, dpiX), twips(r.bottom, dpiY)};
}

Rect GetMarginRectForDC(const char* viewClass, const gdi::DeviceInfo& dc)
{
    const Rect stored = LoadPrintMargins(viewClass);
    const Rect border = GetUnprintableMargins(dc, true);
    // A stored margin smaller than the border gives 0, as the device cannot print any closer to
    // the edge.
    Rect r{std::max(0, stored.left - border.left), std::max(0, stored.top - border.top), std::max(0, stored.right - border.right),
           std::max(0, stored.bottom - border.bottom)};
    const int dpiX = dc.Caps(gdi::Cap::LogPixelsX), dpiY = dc.Caps(gdi::Cap::LogPixelsY);
    if (dpiX == 0 || dpiY == 0)
        return r;
    // A stored 720 less a border of 240 leaves 480, which is 480 * 600 / 1440 = 200 pixels at 600
    // dpi.
    auto pixels = [](int v, int dpi) { return int(int64_t(v) * dpi / 1440); };
    return Rect{pixels(r.left, dpiX), pixels(r.top, dpiY), pixels(r.right, dpiX), pixels(r.bottom, dpiY)};
}

void LoadPageSetup(const char* viewClass)
{
    QPrinter* printer = CurrentPrinter(true);
    if (!printer)
        return;
    const std::string section = GetPrintSettingsSection(viewClass, true);
    // The printer's present values serve as defaults, so a setting that was never stored leaves
    // the orientation and paper as they are.
    const int orientation = ReadSettingInt(section, "Orientation", printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
    const int paper = ReadSettingInt(section, "Paper Size", printer->pageLayout().pageSize().windowsId());
    const int bin = ReadSettingInt(section, "Paper Source", binOf(printer->paperSource()));
    printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const QPageSize size(QPageSize::id(paper));
    // QPageSize::id gives Custom for a paper number it does not know; the printer then keeps its
    // current size.
    if (size.isValid() && size.id() != QPageSize::Custom)
        printer->setPageSize(size);
    printer->setPaperSource(sourceOf(bin));
}

void SavePageSetup(const char* viewClass)
{
    QPrinter* printer = CurrentPrinter(true);
    if (!printer)
        return;
    const std::string section = GetPrintSettingsSection(viewClass, true);
    WriteSettingInt(section, "Orientation", printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
    WriteSettingInt(section, "Paper Size", printer->pageLayout().pageSize().windowsId());
    WriteSettingInt(section, "Paper Source", binOf(printer->paperSource()));
}

}  // namespace qrv

// Print margins and page set-up per view, in sections "V-<view>" (the view's
// class name without its leading "CView") with "/<printer>" appended where
// the settings are kept per printer. Margins are in 1/1440 inch.
#pragma once

#include "platform/base/types.h"
#include "platform/gdi/device.h"

#include <functional>
#include <string>

class QPrinter;

namespace qrv {

// The application's current printer: the application installs the query at
// start; with select set it picks the default printer when there is none.
void SetCurrentPrinterQuery(std::function<QPrinter*(bool select)> currentPrinter);
QPrinter* CurrentPrinter(bool select);

// viewClass is the view's class name ("CViewGraphContainer"), null for none.
std::string GetPrintSettingsSection(const char* viewClass, bool perPrinter);
bool SavePrintMargins(const Rect& margins, const char* viewClass);
Rect LoadPrintMargins(const char* viewClass);
// The border a printer cannot print on, in 1/1440 inch. With margins set,
// right and bottom are the widths of the border; without, the far edges of
// the printable area.
Rect GetUnprintableMargins(const gdi::DeviceInfo& printer, bool margins);
// The stored margins less the unprintable border, in device pixels.
Rect GetMarginRectForDC(const char* viewClass, const gdi::DeviceInfo& printer);
void LoadPageSetup(const char* viewClass);
void SavePageSetup(const char* viewClass);

}  // namespace qrv

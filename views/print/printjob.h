// The print-job driver: runs a printable's prepare / begin / print page / end
// order on a printer (a CUPS queue or a PDF file), into recorded pages for the
// preview, or into recording targets for tests. The page code always draws
// through a device context that carries the printer's measures, whatever the
// paint device behind it.
#pragma once

#include "platform/gdi/device.h"

#include <QPicture>

#include <functional>
#include <string>
#include <vector>

class QPrinter;

namespace qrv::gdi {
class DC;
class PaintTarget;
struct RecordedCall;
}  // namespace qrv::gdi

namespace qrv::print {

// What a job knows while it runs.
struct CPrintInfo {
    int minPage = 1;
    int maxPage = 0xFFFF;
    int fromPage = 0;     // 0: from the first page
    int toPage = 0;       // 0: to the last page
    int currentPage = 1;
    bool preview = false;
    bool continuePrinting = true;
    gdi::DeviceInfo device;  // the printer's measures
    std::string printerName;
};

// What a view offers to be printed, in the order the driver calls it.
class IPrintable {
public:
    virtual ~IPrintable() = default;
    // Sets the page range; false cancels the job.
    virtual bool OnPreparePrinting(CPrintInfo& info) = 0;
    // Once per job, with a device context of the printer's measures.
    virtual void OnBeginPrinting(gdi::DC& dc, CPrintInfo& info) = 0;
    // One page, info.currentPage; may lower info.maxPage.
    virtual void OnPrint(gdi::DC& dc, CPrintInfo& info) = 0;
    virtual void OnEndPrinting(gdi::DC& dc, CPrintInfo& info) = 0;
};

// Where the pages of a job go: a target per page.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual bool Begin(const CPrintInfo& info) { return true; }
    // The target of the page about to be drawn, null to stop.
    virtual gdi::PaintTarget* StartPage(int page) = 0;
    virtual void EndPage(int page) {}
    virtual void End() {}
};

// Runs a job into the sink. `progress` (page, last page) is asked before
// every page; false stops the job. The number of pages drawn.
int RunPrintJob(IPrintable& printable, CPrintInfo& info, PageSink& sink,
                const std::function<bool(int, int)>& progress = {});

// Runs a job on a printer or PDF file: the printer's measures, its page range.
// False, with a reason, when the printer could not be started.
bool PrintToPrinter(IPrintable& printable, QPrinter& printer, std::string& error,
                    const std::function<bool(int, int)>& progress = {});

// The pages of a job recorded once each, for the preview; drawn with the
// measures of `device`.
std::vector<QPicture> RecordPages(IPrintable& printable, const gdi::DeviceInfo& device, CPrintInfo* infoOut = nullptr);

// Every call of every page, for tests.
std::vector<std::vector<gdi::RecordedCall>> RecordCalls(IPrintable& printable, const gdi::DeviceInfo& device);

}  // namespace qrv::print

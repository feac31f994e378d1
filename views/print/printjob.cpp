/*
 * A single page loop, RunPrintJob, asks a printable for one page after another and a sink for the
 * surface to draw it on. The sinks lead to a printer, to a list of pictures or to lists of
 * recorded calls, and the three functions at the end each pair one of them with a CPrintInfo. That
 * structure is shared by the whole job: the loop rereads continuePrinting and maxPage before each
 * page, so a change to them takes effect at once.
 */
#include "views/print/printjob.h"

#include "platform/gdi/dc.h"
#include "platform/gdi/targets.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

namespace qrv::print {

int RunPrintJob(IPrintable& printable, CPrintInfo& info, PageSink& sink, const std::function<bool(int, int)>& progress)
{
    // If the printable or the sink refuses here, the job ends with 0 pages, and neither
    // OnEndPrinting nor End is called.
    if (!printable.OnPreparePrinting(info))
        return 0;
    if (!sink.Begin(info))
        return 0;
    // The fonts and the layout are made once on a context of the printer's
    // measures that draws nowhere.
    gdi::RecordingTarget nowhere;
    gdi::DC measure(nowhere, info.device);
    printable.OnBeginPrinting(measure, info);
    int drawn = 0;
    // A fromPage of 0 means no lower limit was chosen, and a chosen one cannot go below minPage.
    const int first = std::max(info.minPage, info.fromPage > 0 ? info.fromPage : info.minPage);
    info.continuePrinting = true;
    for (int page = first; info.continuePrinting && page <= info.maxPage; ++page) {
        // Likewise, a toPage of 0 sets no upper limit. With pages 2 to 3 chosen out of 10, the
        // loop draws two pages and returns 2.
        if (info.toPage > 0 && page > info.toPage)
            break;
        // Asked before the page is started, so stopping here leaves no empty sheet. The break
        // still runs the closing calls after the loop, so the pages already drawn are completed.
        if (progress && !progress(page, info.maxPage))
            break;
        gdi::PaintTarget* target = sink.StartPage(page);
        if (!target)
            break;
        info.currentPage = page;
        {
            // The inner block destroys this context before EndPage runs, because a sink may delete
            // the target there, as PictureSink does.
            gdi::DC dc(*target, info.device);
            printable.OnPrint(dc, info);
        }
        sink.EndPage(page);
        ++drawn;
    }
    printable.OnEndPrinting(measure, info);
    sink.End();
    return drawn;
}

namespace {

class PrinterSink : public PageSink {
public:
    explicit PrinterSink(QPrinter& printer) : m_printer(printer) {}
    bool Begin(const CPrintInfo&) override
    {
        // One target serves all pages of the job. If it could not start painting on the printer,
        // Begin fails and nothing is printed.
        m_target = std::make_unique<gdi::PainterTarget>(static_cast<QPaintDevice*>(&m_printer));
        return m_target->IsActive();
    }
    gdi::PaintTarget* StartPage(int) override
    {
        // Drawing still held back belongs to the previous page and must go out before newPage. The
        // first call skips both steps, since a printer starts with its first page open.
        if (m_started && m_target)
            m_target->Flush();
        if (m_started && !m_printer.newPage())
            return nullptr;
        m_started = true;
        return m_target.get();
    }
    void End() override
    {
        if (m_target)
            m_target->End();
    }

private:
    QPrinter& m_printer;
    std::unique_ptr<gdi::PainterTarget> m_target;
    bool m_started = false;
};

class PictureSink : public PageSink {
public:
    explicit PictureSink(const gdi::DeviceInfo& device) : m_device(device) {}
    gdi::PaintTarget* StartPage(int) override
    {
        // The target paints into the last element, so it is made after the vector has grown.
        // EndPage removes it before the next growth can move the pictures.
        pages.emplace_back();
        m_target = std::make_unique<gdi::PainterTarget>(static_cast<QPaintDevice*>(&pages.back()));
        // Paper white under the page.
        m_target->painter().fillRect(QRect(0, 0, m_device.printable.cx, m_device.printable.cy), Qt::white);
        // The white fill went to the painter directly, past the target, so the target must not
        // rely on what it remembered about the painter.
        m_target->ForgetState();
        return m_target.get();
    }
    void EndPage(int) override
    {
        m_target->End();
        // Painting has to end first. The rectangle then replaces the one computed from the
        // drawing, so a nearly empty page still has full page size.
        pages.back().setBoundingRect(QRect(0, 0, m_device.printable.cx, m_device.printable.cy));
        m_target.reset();
    }
    std::vector<QPicture> pages;

private:
    gdi::DeviceInfo m_device;
    std::unique_ptr<gdi::PainterTarget> m_target;
};

class RecordingSink : public PageSink {
public:
    gdi::PaintTarget* StartPage(int) override
    {
        // Held by pointer, so that a target handed out stays at its address while the vector
        // grows.
        m_targets.push_back(std::make_unique<gdi::RecordingTarget>());
        return m_targets.back().get();
    }
    std::vector<std::unique_ptr<gdi::RecordingTarget>> m_targets;
};

}  // namespace

bool PrintToPrinter(IPrintable& printable, QPrinter& printer, std::string& error,
                    const std::function<bool(int, int)>& progress)
{
    CPrintInfo info;
    info.device = gdi::DeviceInfo::Paged(printer);
    info.printerName = printer.printerName().toStdString();
    // For any other print range the page limits keep their initial values.
    if (printer.printRange() == QPrinter::PageRange) {
        info.fromPage = printer.fromPage();
        info.toPage = printer.toPage();
    }
    PrinterSink sink(printer);
    error.clear();
    const int pages = RunPrintJob(printable, info, sink, progress);
    // Checked after the job, because pages may have been counted although the printer failed. A
    // job that drew nothing without a printer error returns false with an empty error, and the
    // caller supplies the text.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        error = "printer error";
        return false;
    }
    return pages > 0;
}

std::vector<QPicture> RecordPages(IPrintable& printable, const gdi::DeviceInfo& device, CPrintInfo* infoOut)
{
    CPrintInfo info;
    info.device = device;
    info.preview = true;
    PictureSink sink(device);
    RunPrintJob(printable, info, sink);
    // Copied after the run, so the caller sees the values the job left behind, such as the number
    // of the last page drawn.
    if (infoOut)
        *infoOut = info;
    // A member of a local object is not moved automatically on return; without std::move all the
    // pictures would be copied.
    return std::move(sink.pages);
}

std::vector<std::vector<gdi::RecordedCall>> RecordCalls(IPrintable& printable, const gdi::DeviceInfo& device)
{
    CPrintInfo info;
    info.device = device;
    RecordingSink sink;
    RunPrintJob(printable, info, sink);
    std::vector<std::vector<gdi::RecordedCall>> out;
    // One inner list per page, in the order drawn. They are gathered here because the targets are
    // destroyed along with the sink.
    for (const auto& t : sink.m_targets)
        out.push_back(t->Calls());
    return out;
}

}  // namespace qrv::print

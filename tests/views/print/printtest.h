// Reports of profiles built in memory, printed into PDF files and read back
// with pdfinfo and pdftotext.
#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/graph/twod/graphtest.h"
#include "views/graphview/graphview.h"
#include "views/print/printjob.h"
#include "views/print/reportprinter.h"

namespace printtest {

// A profile of `probes` probes and `samples` samples; probe p reads a
// constant 100 + 1.1 p degrees, so that each probe's readings can be
// counted in the printed text. `events` events "Event 01", ...
inline std::unique_ptr<CSrcDoc> profile(int probes, int samples, int events = 0, const std::string& notes = {})
{
    graphtest::ProfileSpec spec;
    for (int p = 0; p < probes; ++p)
        spec.probes.push_back(graphtest::curve(samples, [p](int) { return 100.0 + 1.1 * p; }));
    auto doc = graphtest::profileDoc(spec);
    CProfileDocument& prof = graphtest::profileOf(*doc);
    for (int e = 0; e < events; ++e) {
        qrv::CGraphEvents ev;
        ev.m_Start = e * 2;
        ev.m_End = e * 2 + 1;
        ev.m_Code = 100 + e;
        char text[32];
        std::snprintf(text, sizeof text, "Event %02d", e + 1);
        ev.m_Text = text;
        prof.GetEvents().push_back(ev);
    }
    if (!notes.empty())
        prof.SetInfoText(0, notes);
    return doc;
}

// The reading text of probe p.
inline std::string readingOf(int p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 100.0 + 1.1 * p);
    return text;
}

// A PDF printer of a page size in millimetres at 300 dpi, with a quarter
// inch border it does not print on.
inline std::unique_ptr<QPrinter> pdfPrinter(const std::string& path, QSizeF mm = {210, 297},
                                            QPageLayout::Orientation o = QPageLayout::Portrait)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(path));
    printer->setResolution(300);
    printer->setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter), o, QMarginsF(6.35, 6.35, 6.35, 6.35),
                                       QPageLayout::Millimeter));
    return printer;
}

inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline int pdfPages(const std::string& path)
{
    const std::string info = run("pdfinfo '" + path + "' 2>/dev/null");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The text of the document, or of pages first..last (from 1).
inline std::string pdfText(const std::string& path, int first = 0, int last = 0)
{
    std::string range;
    if (first > 0)
        range = " -f " + std::to_string(first) + " -l " + std::to_string(last > 0 ? last : first);
    return run("pdftotext -layout" + range + " '" + path + "' - 2>/dev/null");
}

// How often a word (between white space) stands in the text.
inline int countWord(const std::string& text, const std::string& word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startOk = at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1]));
        const size_t end = at + word.size();
        const bool endOk = end == text.size() || std::isspace(static_cast<unsigned char>(text[end]));
        n += startOk && endOk;
    }
    return n;
}

// Prints the document's report of `kind` into a PDF; the page count the
// layout gave.
inline int printPdf(qrv::print::CReportPrinter& report, QPrinter& printer)
{
    std::string error;
    EXPECT_TRUE(qrv::print::PrintToPrinter(report, printer, error)) << error;
    return 0;
}

// The page size (mm, portrait A4 width) whose events pages hold `lines` lines.
inline qrv::gdi::DeviceInfo deviceOf(QSizeF mm)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    printer.setPageLayout(QPageLayout(QPageSize(mm, QPageSize::Millimeter), QPageLayout::Portrait,
                                      QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    return qrv::gdi::DeviceInfo::Paged(printer);
}

// Every text of every page of a job on a device of those measures, with the
// rectangle it covers and the one it is cut to.
inline std::vector<std::vector<graphtest::TextRecorder::Label>> pageTexts(qrv::print::IPrintable& printable,
                                                                          const qrv::gdi::DeviceInfo& device)
{
    class Sink : public qrv::print::PageSink {
    public:
        qrv::gdi::PaintTarget* StartPage(int) override
        {
            pages.push_back(std::make_unique<graphtest::TextRecorder>());
            return pages.back().get();
        }
        std::vector<std::unique_ptr<graphtest::TextRecorder>> pages;
    } sink;
    qrv::print::CPrintInfo info;
    info.device = device;
    qrv::print::RunPrintJob(printable, info, sink);
    std::vector<std::vector<graphtest::TextRecorder::Label>> out;
    for (const auto& page : sink.pages)
        out.push_back(page->texts);
    return out;
}

}  // namespace printtest

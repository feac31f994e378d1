// The data report of a 32-probe profile printed into a PDF file and recorded
// for the preview, at 10,000 and 100,000 samples, beside one plain pass over
// the same readings (each reading formatted as the report prints it).
//
// As the user meets it: "curaval -p FILE" (32 probes x 10,000 samples, the
// data report to the PDF printer) as a new process, beside a new process
// that opens the same file and makes the formatted pass (bench_readings_pass).
// Counter x_first: the first print over the first pass; x_runs the same over
// all runs (aim: within 30).
//
// In process: counter x_floor, the report's time over the pass of the same
// size (aim: within 20); 10x the samples should cost at most 11x the time;
// x_first, the first report in the process over the first pass.
#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/floor.h"
#include "data/doctypes.h"
#include "identity/productidentity.h"
#include "platform/registry/registry.h"
#include "data/profiledocument.h"
#include "data/resultevents.h"
#include "data/srcdoc.h"
#include "settings/settings.h"
#include "views/print/printjob.h"
#include "views/print/reportprinter.h"

namespace {

constexpr int kProbes = 32;

void ensureApp()
{
    static int argc = 1;
    static char name[] = "views_print_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

std::unique_ptr<CSrcDoc> makeProfile(int samples)
{
    auto doc = std::make_unique<CSrcDoc>();
    doc->CreateSubDocument(kDocProfile);
    auto* p = doc->GetProfileDocument();
    p->InitNew(kDocProfile, "bench", 0, 0, 0);
    p->SetProbeCount(kProbes);
    p->SetSampleInterval(1000);
    p->SetSampleCount(samples);
    std::vector<qrv::ReadingWord> words(static_cast<size_t>(samples));
    for (int probe = 0; probe < kProbes; ++probe) {
        for (int s = 0; s < samples; ++s)
            words[size_t(s)] = qrv::EncodeTemperature(20.0 + 180.0 * (1 - std::exp(-s / (3000.0 + 150.0 * probe))));
        p->SetStructValue(18, probe, words.data(), int(words.size() * 4));
    }
    p->ReloadCachedValues();
    return doc;
}

CSrcDoc& profileOf(int samples)
{
    static std::map<int, std::unique_ptr<CSrcDoc>> docs;
    auto& doc = docs[samples];
    if (!doc)
        doc = makeProfile(samples);
    return *doc;
}

std::map<int, double>& floors()
{
    static std::map<int, double> f;
    return f;
}

// Characters of every reading formatted as the data pages print it.
size_t formattedPass(CProfileDocument& p)
{
    size_t chars = 0;
    std::string text;
    for (int probe = 0; probe < kProbes; ++probe) {
        size_t n = 0;
        const qrv::ReadingWord* words = p.PeekProbeReadings(probe, n);
        for (size_t s = 0; s < n; ++s) {
            qrv::FormatReading(words[s], text, 0);
            chars += text.size();
        }
    }
    return chars;
}

// One pass over every reading, formatted as the data pages print it.
void BM_ReadingsPass(benchmark::State& state)
{
    ensureApp();
    const int samples = int(state.range(0));
    CProfileDocument* p = profileOf(samples).GetProfileDocument();
    floors()[samples] = benchfloor::TimePasses(state, "pass " + std::to_string(samples), [p] {
        benchmark::DoNotOptimize(formattedPass(*p));
        return true;
    });
}

std::unique_ptr<QPrinter> pdfPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(300);
    printer->setOutputFileName(QString::fromStdString((benchfloor::RunFolder() / "print_bench.pdf").string()));
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6.35, 6.35, 6.35, 6.35),
                                       QPageLayout::Millimeter));
    return printer;
}

void BM_DataReportPdf(benchmark::State& state)
{
    ensureApp();
    const int samples = int(state.range(0));
    CSrcDoc& doc = profileOf(samples);
    auto printer = pdfPrinter();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        qrv::print::CReportPrinter report(&doc, nullptr, 0);
        report.SetReportKind(0);
        std::string error;
        if (!qrv::print::PrintToPrinter(report, *printer, error)) {
            state.SkipWithError("not printed");
            break;
        }
        benchfloor::NoteFirst("pdf " + std::to_string(samples), benchfloor::ElapsedMs(began));
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_floor", floors()[samples]}});
    benchfloor::ReportFirst(state, "pdf " + std::to_string(samples), "pass " + std::to_string(samples));
}

void BM_DataReportPreview(benchmark::State& state)
{
    ensureApp();
    const int samples = int(state.range(0));
    CSrcDoc& doc = profileOf(samples);
    auto printer = pdfPrinter();
    const qrv::gdi::DeviceInfo device = qrv::gdi::DeviceInfo::Paged(*printer);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        qrv::print::CReportPrinter report(&doc, nullptr, 0);
        report.SetReportKind(0);
        const std::vector<QPicture> pages = qrv::print::RecordPages(report, device);
        benchmark::DoNotOptimize(pages.size());
    }
    benchfloor::ReportMultiples(state, benchfloor::PerIterationMs(state, start), {{"x_floor", floors()[samples]}});
}

}  // namespace

BENCHMARK(BM_ReadingsPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataReportPdf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DataReportPreview)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- As the user starts it ---------------------------------------------------------------------

namespace {

// The profile printed: 32 probes x 10,000 samples, saved in the run's folder,
// the settings of the run set for the data report.
const std::string& printedProfile()
{
    static const std::string path = [] {
        qrv::CProductIdentity identity;
        identity.Load(QRV_BIN_DIR);
        qrv::registry::Registry::instance().configure(identity.LocalRegistryName());
        qrv::SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
        qrv::WriteSettingInt("View", "Print Layout", 0);
        const std::string p = (benchfloor::RunFolder() / "10234-17__Printed run.qrv").string();
        CProfileDocument* profile = profileOf(10000).GetProfileDocument();
        if (!profile->SaveAs(p))
            return std::string();
        return p;
    }();
    return path;
}

double g_passProgramMs = 0;

void BM_ReadingsPassProgram(benchmark::State& state)
{
    ensureApp();
    const std::string& file = printedProfile();
    if (file.empty()) {
        state.SkipWithError("no profile to print");
        return;
    }
    benchfloor::TimeProgram(state, "pass program", {QRV_BENCH_DIR "/floor/bench_readings_pass", file},
                            &g_passProgramMs);
}
BENCHMARK(BM_ReadingsPassProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CuravalPrintProgram(benchmark::State& state)
{
    ensureApp();
    const std::string& file = printedProfile();
    if (file.empty()) {
        state.SkipWithError("no profile to print");
        return;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    double ms = 0;
    if (!benchfloor::TimeProgram(state, "curaval -p", {QRV_BIN_DIR "/curaval", "-p", file}, &ms))
        return;
    benchfloor::ReportFirst(state, "curaval -p", "pass program");
    benchfloor::ReportMultiples(state, ms, {{"x_runs", g_passProgramMs}});
    const auto pdf = benchfloor::RunFolder() / "10234-17__Printed run.pdf";
    if (!std::filesystem::exists(pdf))
        state.SkipWithError("no PDF was written");
}
BENCHMARK(BM_CuravalPrintProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

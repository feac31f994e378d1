// Start-up time of the main program with a profile open, beside a bare main
// window built and shown the same way. Compare the two in one run.
//
// As the user meets it: a new process of this program (its QApplication,
// then the main program's start-up or the bare window) on an X server of
// the bench's own (Xvfb), from the start until the window's content has
// been painted (for the program: its graph of a long profile, 32 probes x
// 216,000 samples, 27.6 MB), when the process ends at once; the bare window
// is a program of its own that loads Qt alone. Counter x_first: the
// program's first start over the bare window's first; x_runs the same over
// all runs (aim: within 3).
//
// Memory: the program started the same way on a profile of about 244 MB
// (32 probes x 1,800,000 samples, four probes with 300,000 asynchronous
// readings each, made with the example library's default template so that
// its result columns are worked out at open), until its graph is painted:
// its peak resident size over the file's size, less what the program holds
// painting the small example profile ("peak_x_file", aim: within 1.3), and
// in all ("total_x_file").
//
// Also, rerun: the start-up of the example profile in process (from the
// application object's start to the main window shown, offscreen), and as a
// new process on the offscreen platform.
#include "bench/floor.h"
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "data/doctypes.h"
#include "data/importcommon.h"
#include "data/profiledocument.h"
#include "data/readingword.h"
#include "identity/productidentity.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

#include "views/graphview/graphview.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

QApplication& Qt()
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Settings of the bench's own, with the library folders on the examples.
void Prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    benchfloor::UseOwnSettings();
    qrv::CProductIdentity identity;
    identity.Load(QRV_BIN_DIR);
    qrv::registry::Registry::instance().configure(identity.LocalRegistryName());
    qrv::SetSettingsRoots(identity.LocalRegistryName(), identity.GlobalRegistryLocation());
    const fs::path examples = fs::path(QRV_SOURCE_DIR) / "examples";
    qrv::WriteSettingString("Path", "8", (examples / "Profiles").string() + "/");
    qrv::WriteSettingString("Path", "3", (examples / "PaintTypes").string() + "/");
    qrv::WriteSettingString("Path", "1", (examples / "ProbeLayouts").string() + "/");
    qrv::WriteSettingString("Path", "0", (examples / "Ovens").string() + "/");
}

// A long profile: 32 probes x 216,000 samples (27.6 MB of readings).
const std::string& LongProfile()
{
    static const std::string path = [] {
        constexpr int kProbes = 32, kSamples = 216000;
        const std::string p = (benchfloor::RunFolder() / "10234-17__Long run.qrv").string();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "long", 0, 0, 0);
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(100);
        doc.SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(kSamples);
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(
                    20.0 + 180.0 * (1 - std::exp(-s / (30000.0 + 1500.0 * probe))) + 2.0 * std::sin(s / (37.0 + probe)));
            doc.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        doc.SaveAs(p);
        return p;
    }();
    return path;
}

// A large profile heavy in asynchronous readings: 32 probes x 1,800,000
// samples at 100 ms (50 hours), four probes with 300,000 readings each
// 600 ms apart. Made with the example library's default template, as a
// user's profiles are: its result columns (times above a temperature, cure)
// are worked out for every probe when the program shows the profile.
const std::string& LargeProfile()
{
    static const std::string path = [] {
        constexpr int kProbes = 32, kSamples = 1800000, kAsynch = 300000;
        const std::string p = (benchfloor::RunFolder() / "10234-17__Large run.qrv").string();
        CProfileDocument doc;
        doc.InitNew(kDocProfile, "large", 0, 0, 0);
        const std::string tem = (fs::path(QRV_SOURCE_DIR) / "examples/Templates/default.tem").string();
        if (!qrv::ApplyImportTemplate(doc, false, -1, tem))
            return std::string();
        doc.SetProbeCount(kProbes);
        doc.SetSampleInterval(100);
        doc.SetSampleCount(kSamples);
        std::vector<qrv::ReadingWord> words(kSamples);
        for (int probe = 0; probe < kProbes; ++probe) {
            for (int s = 0; s < kSamples; ++s)
                words[size_t(s)] = qrv::EncodeTemperature(20.0 + probe + (s % 3000) * 0.05);
            doc.SetStructValue(18, probe, words.data(), int(words.size() * 4));
        }
        std::vector<qrv::AsynchSample> readings(kAsynch);
        for (int probe = 0; probe < 4; ++probe) {
            for (int i = 0; i < kAsynch; ++i)
                readings[size_t(i)] = {int64_t(i) * 600 + probe * 7, qrv::EncodeTemperature(30.0 + double(i % 100))};
            doc.AddAsynchBlock(probe, 0, kSamples - 1, kAsynch, readings.data());  // in blocks as loggers write them
        }
        if (!doc.SaveAs(p))
            return std::string();
        return p;
    }();
    return path;
}

void BM_CuravalStartup(benchmark::State& state)
{
    Qt();
    Prepare();
    const QString profile =
        QString::fromStdString((fs::path(QRV_SOURCE_DIR) / "examples/Profiles/10234-17__Powder panels.qrv").string());
    for (auto _ : state) {
        // Shut-down and destruction are not start-up: they run outside the timing.
        const auto began = std::chrono::steady_clock::now();
        auto holder = std::make_unique<CQRVApp>(QRV_BIN_DIR);
        CQRVApp& app = *holder;
        if (!app.InitInstance({QStringLiteral("curaval"), profile})) {
            state.SkipWithError("start-up failed");
            break;
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(app.GetMainFrame()->isVisible());
        benchfloor::NoteFirst("in-process", benchfloor::ElapsedMs(began));
        state.PauseTiming();
        app.GetMainFrame()->hide();
        app.ExitInstance();
        holder.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CuravalStartup)->Unit(benchmark::kMillisecond);

// A bare main window with a menu bar and a tool bar, shown; whether it is visible.
bool ShowBareWindow()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
    window.addToolBar(QStringLiteral("Standard"))->addAction(QStringLiteral("Open"));
    window.resize(1100, 760);
    window.show();
    QCoreApplication::processEvents();
    return window.isVisible();
}

void BM_BareMainWindow(benchmark::State& state)
{
    Qt();
    benchfloor::TimePasses(state, "bare in-process", [] { return ShowBareWindow(); });
    benchfloor::ReportFirst(state, "in-process", "bare in-process");
}
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMillisecond);

// --- As a program --------------------------------------------------------------------------

constexpr char kChildVariable[] = "QRV_STARTUP_BENCH_CHILD";
constexpr char kProfileVariable[] = "QRV_STARTUP_BENCH_PROFILE";

// Whether a widget of class W has been painted since the filter was made.
template <typename W>
class PaintSeen : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && dynamic_cast<W*>(watched))
            painted = true;
        return false;
    }
};

// Runs the events until `done` or 30 s have passed; whether `done`.
template <typename Done>
bool RunEventsUntil(Done done)
{
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // The paint event delivered: what it drew is flushed with the events after it.
    QCoreApplication::processEvents();
    return true;
}

// In a child process: start, show, and end at once without shutting down.
// "bare" and "curaval" end once the window is shown; "bare-painted" and
// "curaval-painted" once the bare window, or the graph of the profile, has
// been painted.
int RunChild(const std::string& what)
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    const bool untilPainted = what.ends_with("-painted");
    if (what.starts_with("bare")) {
        if (!untilPainted)
            return ShowBareWindow() ? 0 : 1;
        PaintSeen<QMainWindow> seen;
        qt.installEventFilter(&seen);
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Open"));
        window.addToolBar(QStringLiteral("Standard"))->addAction(QStringLiteral("Open"));
        window.resize(1100, 760);
        window.show();
        return RunEventsUntil([&] { return seen.painted; }) ? 0 : 1;
    }
    const char* file = std::getenv(kProfileVariable);
    const QString profile = file ? QString::fromUtf8(file)
                                 : QString::fromStdString((fs::path(QRV_SOURCE_DIR) /
                                                           "examples/Profiles/10234-17__Powder panels.qrv")
                                                              .string());
    PaintSeen<CViewGraphContainer> seen;
    if (untilPainted)
        qt.installEventFilter(&seen);
    CQRVApp app(QRV_BIN_DIR);
    if (!app.InitInstance({QStringLiteral("curaval"), profile}))
        return 2;
    if (!untilPainted) {
        QCoreApplication::processEvents();
        return app.GetMainFrame()->isVisible() ? 0 : 1;
    }
    return RunEventsUntil([&] { return seen.painted; }) ? 0 : 1;
}

// Before the benchmark's own main: a child does its start and ends.
const bool g_child = [] {
    if (const char* what = std::getenv(kChildVariable)) {
        const int status = RunChild(what);
        std::fflush(stdout);
        ::_exit(status);
    }
    return false;
}();

// An X server of the bench's own, ended with the bench; its display name,
// empty when none could be started.
const std::string& OwnXServer()
{
    struct Server {
        Server()
        {
            int fds[2];
            if (::pipe(fds) != 0)
                return;
            pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                const std::string fd = std::to_string(fds[1]);
                ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                        "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(fds[1]);
            char number[32] = {};
            ssize_t got = 0;
            while (pid > 0 && got < ssize_t(sizeof number - 1)) {
                const ssize_t n = ::read(fds[0], number + got, sizeof number - 1 - size_t(got));
                if (n <= 0)
                    break;
                got += n;
                if (std::memchr(number, '\n', size_t(got)))
                    break;
            }
            ::close(fds[0]);
            if (got > 0 && number[0] >= '0' && number[0] <= '9')
                display = ":" + std::to_string(std::atoi(number));
        }
        ~Server()
        {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        pid_t pid = -1;
        std::string display;
    };
    static const Server server;
    return server.display;
}

// Milliseconds per start of the program and of the bare window, on each platform.
double g_barePaintedMs = 0;

void RunProgram(benchmark::State& state, const char* what, double* perRunMs = nullptr)
{
    Prepare();  // the child inherits the bench's settings folder
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no program path");
        return;
    }
    const std::string mode = what;
    if (mode.ends_with("-painted")) {
        const std::string& display = OwnXServer();
        if (display.empty()) {
            state.SkipWithError("no X server (Xvfb) could be started");
            return;
        }
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv(kProfileVariable, LongProfile().c_str(), 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv(kProfileVariable);
    }
    if (mode == "bare-painted") {
        // The bare window as a program of its own, which loads Qt alone.
        benchfloor::TimeProgram(state, mode, {QRV_BENCH_DIR "/floor/bench_bare_window"}, perRunMs);
        return;
    }
    ::setenv(kChildVariable, what, 1);
    benchfloor::TimeProgram(state, mode, {self}, perRunMs);
    ::unsetenv(kChildVariable);
}

void BM_BareWindowPaintedUnderX(benchmark::State& state) { RunProgram(state, "bare-painted", &g_barePaintedMs); }
BENCHMARK(BM_BareWindowPaintedUnderX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_CuravalLongProfilePaintedUnderX(benchmark::State& state)
{
    double ms = 0;
    RunProgram(state, "curaval-painted", &ms);
    benchfloor::ReportFirst(state, "curaval-painted", "bare-painted");
    benchfloor::ReportMultiples(state, ms, {{"x_runs", g_barePaintedMs}});
}
BENCHMARK(BM_CuravalLongProfilePaintedUnderX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

// Peak resident size of the program started on `profile` until its graph
// is painted, in bytes; -1 when it failed.
int64_t PaintedPeakBytes(const std::string& profile)
{
    Prepare();
    const std::string& display = OwnXServer();
    char self[4096] = {};
    if (display.empty() || ::readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv(kProfileVariable, profile.c_str(), 1);
    ::setenv(kChildVariable, "curaval-painted", 1);
    const benchfloor::ProgramRun run = benchfloor::RunProgram({self});
    ::unsetenv(kChildVariable);
    return run.ok ? run.peakKb * 1024 : -1;
}

void BM_CuravalLargeProfilePeakMemory(benchmark::State& state)
{
    const std::string& large = LargeProfile();
    if (large.empty()) {
        state.SkipWithError("the large profile could not be written");
        return;
    }
    const std::string small = (fs::path(QRV_SOURCE_DIR) / "examples/Profiles/10234-17__Powder panels.qrv").string();
    int64_t base = -1, peak = -1;
    for (auto _ : state) {
        base = PaintedPeakBytes(small);
        peak = PaintedPeakBytes(large);
    }
    if (base <= 0 || peak <= 0) {
        state.SkipWithError("the program failed, or no X server (Xvfb) could be started");
        return;
    }
    const double file = double(fs::file_size(large));
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["base_MB"] = double(base) / 1e6;
    state.counters["peak_x_file"] = double(peak - base) / file;
    state.counters["total_x_file"] = double(peak) / file;
}
BENCHMARK(BM_CuravalLargeProfilePeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CuravalProgramStartup(benchmark::State& state) { RunProgram(state, "curaval"); }
BENCHMARK(BM_CuravalProgramStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareProgramStartup(benchmark::State& state) { RunProgram(state, "bare"); }
BENCHMARK(BM_BareProgramStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

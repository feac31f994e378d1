// Start-up time of the main program with the example profile open, beside a
// bare main window built and shown the same way. Compare the two in one run.
// In process: from the application object's start to the main window shown.
// As a program: from starting a new process of this program (which sets up
// its QApplication, then the main program or the bare window) until the
// window has been shown, when that process ends at once.
#include "app/cqrvapp.h"
#include "app/mainframe.h"
#include "identity/productidentity.h"
#include "platform/registry/registry.h"
#include "settings/settings.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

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
    const fs::path config = fs::temp_directory_path() / ("startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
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

void BM_CuravalStartup(benchmark::State& state)
{
    Qt();
    Prepare();
    const QString profile =
        QString::fromStdString((fs::path(QRV_SOURCE_DIR) / "examples/Profiles/10234-17__Powder panels.qrv").string());
    for (auto _ : state) {
        // Shut-down and destruction are not start-up: they run outside the timing.
        auto holder = std::make_unique<CQRVApp>(QRV_BIN_DIR);
        CQRVApp& app = *holder;
        if (!app.InitInstance({QStringLiteral("curaval"), profile})) {
            state.SkipWithError("start-up failed");
            break;
        }
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(app.GetMainFrame()->isVisible());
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
    for (auto _ : state)
        benchmark::DoNotOptimize(ShowBareWindow());
}
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMillisecond);

// --- As a program --------------------------------------------------------------------------

constexpr char kChildVariable[] = "QRV_STARTUP_BENCH_CHILD";

// In a child process: start, show, and end at once without shutting down.
int RunChild(const char* what)
{
    static int argc = 1;
    static char name[] = "startup_bench";
    static char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);
    if (std::strcmp(what, "bare") == 0)
        return ShowBareWindow() ? 0 : 1;
    const QString profile =
        QString::fromStdString((fs::path(QRV_SOURCE_DIR) / "examples/Profiles/10234-17__Powder panels.qrv").string());
    CQRVApp app(QRV_BIN_DIR);
    if (!app.InitInstance({QStringLiteral("curaval"), profile}))
        return 2;
    QCoreApplication::processEvents();
    return app.GetMainFrame()->isVisible() ? 0 : 1;
}

// Before the benchmark's own main: a child does its start and ends.
const bool g_child = [] {
    if (const char* what = std::getenv(kChildVariable)) {
        std::fflush(stdout);
        ::_exit(RunChild(what));
    }
    return false;
}();

void RunProgram(benchmark::State& state, const char* what)
{
    Prepare();  // the child inherits the bench's settings folder
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        state.SkipWithError("no program path");
        return;
    }
    for (auto _ : state) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv(kChildVariable, what, 1);
            char* const argv[] = {self, nullptr};
            ::execv(self, argv);
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the started program failed");
            break;
        }
    }
}

void BM_CuravalProgramStartup(benchmark::State& state) { RunProgram(state, "curaval"); }
BENCHMARK(BM_CuravalProgramStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareProgramStartup(benchmark::State& state) { RunProgram(state, "bare"); }
BENCHMARK(BM_BareProgramStartup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Helpers of the benches that time a step against a floor measured in the
// same run: memory fresh from the system (as a file's open has it: its page
// faults are part of the floor), times as multiples of a floor, the first
// pass of a step in the process kept apart from its reruns (counter
// "x_first"), programs started as a user starts them, and settings in a
// folder of the run's own.
#pragma once

#include "data/widepass.h"
#include "platform/file/file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchfloor {

inline void NoteFirst(const std::string& name, double ms);

// Memory never touched before, not zeroed by the program.
class FreshMemory {
public:
    explicit FreshMemory(size_t bytes) : m_bytes(bytes)
    {
        m_memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~FreshMemory()
    {
        if (m_memory != MAP_FAILED)
            ::munmap(m_memory, m_bytes);
    }
    FreshMemory(const FreshMemory&) = delete;
    FreshMemory& operator=(const FreshMemory&) = delete;
    bool ok() const { return m_memory != MAP_FAILED; }
    char* get() const { return static_cast<char*>(m_memory); }

private:
    size_t m_bytes;
    void* m_memory;
};

// The file read whole into fresh memory; false without the memory.
inline bool ReadIntoFreshMemory(const std::string& path, size_t size)
{
    FreshMemory memory(size);
    if (!memory.ok())
        return false;
    qrv::File f(path, qrv::File::Read);
    f.read(memory.get(), size);
    benchmark::DoNotOptimize(memory.get());
    return true;
}

inline double ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Milliseconds of one iteration since `start`.
inline double PerIterationMs(const benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    return state.iterations() > 0 ? ElapsedMs(start) / double(state.iterations()) : 0;
}

// Counters named by the pairs: the time of one iteration over each floor
// (floors that have not run are left out).
inline void ReportMultiples(benchmark::State& state, double ms,
                            std::initializer_list<std::pair<const char*, double>> floors)
{
    for (const auto& [name, floorMs] : floors)
        if (floorMs > 0 && ms > 0)
            state.counters[name] = ms / floorMs;
}

// Times reads of the whole file into fresh memory: the floor of a read,
// whose milliseconds per read go to `floorMs`; the first is noted as "read".
inline void TimeFreshReads(benchmark::State& state, const std::string& path, size_t size, double& floorMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (!ReadIntoFreshMemory(path, size)) {
            state.SkipWithError("no memory");
            break;
        }
        NoteFirst("read", ElapsedMs(began));
    }
    floorMs = PerIterationMs(state, start);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// A folder of this run under the system's temporary folder, removed with
// everything in it when the bench ends; the bench stops when none can be made.
inline const std::filesystem::path& RunFolder()
{
    struct Folder {
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "qrvbench.XXXXXX").string();
            if (const char* made = ::mkdtemp(pattern.data()))
                path = made;
        }
        ~Folder()
        {
            std::error_code ec;
            if (!path.empty())
                std::filesystem::remove_all(path, ec);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    if (folder.path.empty()) {
        std::fprintf(stderr, "no temporary folder for the bench\n");
        std::exit(2);
    }
    return folder.path;
}

// Settings of this run's own: XDG_CONFIG_HOME set to a new folder inside
// the run's folder (empty: the program's defaults), for this process and
// the programs it starts; a bench started by a bench keeps its starter's.
// The same folder on every call; every bench takes it before its main.
inline const std::filesystem::path& UseOwnSettings()
{
    static const std::filesystem::path folder = [] {
        constexpr char kInherited[] = "QRV_BENCH_SETTINGS";
        if (const char* inherited = std::getenv(kInherited); inherited && *inherited) {
            ::setenv("XDG_CONFIG_HOME", inherited, 1);
            return std::filesystem::path(inherited);
        }
        const std::filesystem::path made = RunFolder() / "config";
        std::filesystem::create_directories(made);
        ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
        ::setenv(kInherited, made.c_str(), 1);
        return made;
    }();
    return folder;
}

inline const bool g_ownSettings = (UseOwnSettings(), true);

// The first pass of each named step in this process: what a user meets,
// apart from the reruns that find caches and a warm heap. Only the first
// time noted under a name is kept.
inline std::map<std::string, double>& FirstTimes()
{
    static std::map<std::string, double> times;
    return times;
}

// Notes the time of a pass under `name`: the first one kept.
inline void NoteFirst(const std::string& name, double ms) { FirstTimes().try_emplace(name, ms); }

// The first pass noted under `name`; 0 when it has not run.
inline double FirstMs(const std::string& name)
{
    const auto found = FirstTimes().find(name);
    return found == FirstTimes().end() ? 0 : found->second;
}

// Counter x_first: the first pass of `step` over the first pass of `floor`
// (left out until both have run), and first_ms beside it.
inline void ReportFirst(benchmark::State& state, const std::string& step, const std::string& floor)
{
    const double stepMs = FirstMs(step), floorMs = FirstMs(floor);
    if (stepMs > 0)
        state.counters["first_ms"] = stepMs;
    if (stepMs > 0 && floorMs > 0)
        state.counters["x_first"] = stepMs / floorMs;
}

// Runs `pass` once per iteration, each pass timed; the first is noted under
// `name`. Milliseconds per iteration.
template <typename Pass>
double TimePasses(benchmark::State& state, const std::string& name, Pass pass)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        if (!pass())
            return -1;
        NoteFirst(name, ElapsedMs(began));
    }
    return PerIterationMs(state, start);
}

// One run of a program as a user starts it: a new process from its file.
struct ProgramRun {
    bool ok = false;       // started, and ended with status 0
    double ms = 0;         // from the start to its end
    int64_t peakKb = 0;    // its largest resident size
};

// Starts `argv[0]` with `argv` (stdout and stderr to /dev/null) and waits
// for its end.
inline ProgramRun RunProgram(const std::vector<std::string>& argv)
{
    ProgramRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.ms = ElapsedMs(start);
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Times runs of a program, one per iteration; the first is noted under
// `name`, the largest peak of any run goes to counter peak_mib. False
// (with the bench's error set) when a run failed.
inline bool TimeProgram(benchmark::State& state, const std::string& name, const std::vector<std::string>& argv,
                        double* perRunMs = nullptr)
{
    int64_t peakKb = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const ProgramRun run = RunProgram(argv);
        if (!run.ok) {
            state.SkipWithError((argv[0] + " failed").c_str());
            return false;
        }
        NoteFirst(name, run.ms);
        peakKb = std::max(peakKb, run.peakKb);
    }
    if (perRunMs)
        *perRunMs = PerIterationMs(state, start);
    state.counters["peak_mib"] = double(peakKb) / 1024.0;
    return true;
}

// The program that reads a file whole into fresh memory and ends: the floor
// of a program started to read a file (built beside the benches).
inline std::string ReadFloorProgram() { return QRV_BENCH_DIR "/floor/bench_read_floor"; }

// A value of /proc/self/status in kB (VmRSS, VmHWM); -1 without it.
inline int64_t StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0 && line.size() > std::strlen(key) && line[std::strlen(key)] == ':')
            return std::atoll(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// The memory kept from earlier passes given back, to the system too: what
// comes next starts from memory fresh from the system, as the first pass
// of a program does.
inline void ForgetKeptMemory()
{
    auto& kept = qrv::largearray::kept();
    {
        std::lock_guard lock(kept.mutex);
        for (auto& [bytes, memory] : kept.buffers)
            std::free(memory);
        kept.buffers.clear();
        kept.bytes = 0;
    }
    ::malloc_trim(0);
}

// The bytes a process grows by at most while `step` runs (a callable that
// answers whether it succeeded): measured in a child process of its own,
// which first gives back the memory kept from earlier passes, from its
// resident size before the step to its peak during it. -1 when it cannot be
// measured or the step failed.
template <typename Step>
int64_t PeakGrowthBytes(Step step)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ForgetKeptMemory();
        { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here
        const int64_t before = StatusKb("VmRSS");
        int64_t grown = -1;
        if (step() && before >= 0) {
            const int64_t peak = StatusKb("VmHWM");
            if (peak >= before)
                grown = (peak - before) * 1024;
        }
        const ssize_t written = ::write(fds[1], &grown, sizeof grown);
        ::_exit(written == sizeof grown ? 0 : 1);
    }
    ::close(fds[1]);
    int64_t grown = -1;
    if (pid < 0 || ::read(fds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    ::close(fds[0]);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return grown;
}

}  // namespace benchfloor

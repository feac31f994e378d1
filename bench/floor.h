// Helpers of the benches that time a step against a floor measured in the
// same run: memory fresh from the system (as a file's open has it: its page
// faults are part of the floor), and times as multiples of a floor.
#pragma once

#include "data/widepass.h"
#include "platform/file/file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace benchfloor {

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
// whose milliseconds per read go to `floorMs`.
inline void TimeFreshReads(benchmark::State& state, const std::string& path, size_t size, double& floorMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!ReadIntoFreshMemory(path, size)) {
            state.SkipWithError("no memory");
            break;
        }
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

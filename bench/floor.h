// Helpers of the benches that time a step against a floor measured in the
// same run: memory fresh from the system (as a file's open has it: its page
// faults are part of the floor), and times as multiples of a floor.
#pragma once

#include "platform/file/file.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include <sys/mman.h>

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

}  // namespace benchfloor

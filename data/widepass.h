// Passes over every reading: plain loops without branches in their bodies,
// which the compiler turns into vector code, over buffers made for them.
// QRV_WIDE on such a function also makes an AVX2 copy on x86-64, picked at
// run time when the processor has it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QRV_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define QRV_WIDE
#endif

namespace qrv {

// Memory for the large buffers of a pass: huge pages where the system
// offers them, so that first use costs a page fault per 2 MB, not per 4 KB
// (the part past the last whole huge page stays in small pages, so that a
// buffer takes no more memory than it uses), sizes rounded up to 64 KB,
// and buffers given back are kept (up to kKeptBytes in all) for the next
// pass that asks for one of the same size: a results engine made for every
// drawing then finds its memory ready. A buffer larger than
// kKeptBufferBytes (the columns of a large profile's engine) goes back to
// the system instead, so that it does not stay resident beside what the
// program does next.
// Not zeroed; null without the memory.
namespace largearray {
constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kGranule = size_t(64) << 10;
inline size_t rounded(size_t bytes) { return (bytes + kGranule - 1) / kGranule * kGranule; }
constexpr size_t kKeptBytes = size_t(96) << 20;
// The largest buffer kept.
constexpr size_t kKeptBufferBytes = size_t(32) << 20;

struct Kept {
    std::mutex mutex;
    std::vector<std::pair<size_t, void*>> buffers;  // (bytes, memory)
    size_t bytes = 0;
    ~Kept()
    {
        for (auto& [size, memory] : buffers)
            std::free(memory);
    }
};
inline Kept& kept()
{
    static Kept k;
    return k;
}
inline void* take(size_t bytes)
{
    {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        for (size_t i = k.buffers.size(); i-- > 0;) {
            if (k.buffers[i].first == bytes) {
                void* memory = k.buffers[i].second;
                k.buffers.erase(k.buffers.begin() + std::ptrdiff_t(i));
                k.bytes -= bytes;
                return memory;
            }
        }
    }
    // Huge-page alignment only where a whole huge page fits; cache lines else.
    void* memory = nullptr;
    if (::posix_memalign(&memory, bytes >= kHugePage ? kHugePage : 64, bytes) != 0)
        return nullptr;
    if (const size_t whole = bytes / kHugePage * kHugePage)
        ::madvise(memory, whole, MADV_HUGEPAGE);
    return memory;
}
inline void give(void* memory, size_t bytes)
{
    if (!memory)
        return;
    {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        if (bytes <= kKeptBufferBytes) {
            // The oldest buffers go first when the new one does not fit.
            while (k.bytes + bytes > kKeptBytes && !k.buffers.empty()) {
                std::free(k.buffers.front().second);
                k.bytes -= k.buffers.front().first;
                k.buffers.erase(k.buffers.begin());
            }
            k.buffers.emplace_back(bytes, memory);
            k.bytes += bytes;
            return;
        }
    }
    std::free(memory);
}
}  // namespace largearray

struct GiveLargeArray {
    size_t bytes = 0;
    void operator()(void* p) const { largearray::give(p, bytes); }
};
template <class T>
using LargeArray = std::unique_ptr<T[], GiveLargeArray>;

template <class T>
LargeArray<T> AllocateLargeArray(size_t count)
{
    using namespace largearray;
    if (count > (SIZE_MAX - kHugePage) / sizeof(T))
        return LargeArray<T>(nullptr, GiveLargeArray{0});
    const size_t bytes = rounded(std::max<size_t>(count, 1) * sizeof(T));
    return LargeArray<T>(static_cast<T*>(take(bytes)), GiveLargeArray{bytes});
}

// The same memory for the vectors of a pass: those of a megabyte or more
// come from the kept buffers, smaller ones from the heap.
template <class T>
struct LargeAllocator {
    static constexpr size_t kLargeBytes = size_t(1) << 20;
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept
    {
    }
    static size_t bytesFor(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        return bytes < kLargeBytes ? bytes : largearray::rounded(bytes);
    }
    T* allocate(size_t n)
    {
        if (n > (SIZE_MAX - largearray::kHugePage) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = bytesFor(n);
        void* memory = bytes < kLargeBytes ? std::malloc(std::max<size_t>(bytes, 1)) : largearray::take(bytes);
        if (!memory)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = bytesFor(n);
        if (bytes < kLargeBytes)
            std::free(p);
        else
            largearray::give(p, bytes);
    }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept
    {
        return true;
    }
};
template <class T>
using LargeVector = std::vector<T, LargeAllocator<T>>;

}  // namespace qrv

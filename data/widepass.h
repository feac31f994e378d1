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

#include <sys/mman.h>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QRV_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define QRV_WIDE
#endif

namespace qrv {

// Memory for the large buffers of a pass: whole huge pages where the system
// offers them, so that first use costs a page fault per 2 MB, not per 4 KB.
// Not zeroed; null without the memory.
struct FreeLargeArray {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using LargeArray = std::unique_ptr<T[], FreeLargeArray>;

template <class T>
LargeArray<T> AllocateLargeArray(size_t count)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    if (count > (SIZE_MAX - kHugePage) / sizeof(T))
        return nullptr;
    const size_t bytes = (std::max<size_t>(count, 1) * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (memory)
        ::madvise(memory, bytes, MADV_HUGEPAGE);
    return LargeArray<T>(static_cast<T*>(memory));
}

}  // namespace qrv

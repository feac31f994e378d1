// The task allocator: the one heap through which blocks cross between a
// component and its client. A block handed out through an out-parameter is
// allocated here by the callee and freed with taskFree by the caller, whichever
// module either of them lives in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

namespace qrv::com {

// Zero-filled block of the given size; null when out of memory. A size of 0
// gives a valid, unique block.
void* taskAlloc(size_t bytes);
// Grows or shrinks a block (null behaves as taskAlloc); null when out of memory,
// the old block then stays valid.
void* taskRealloc(void* block, size_t bytes);
// Frees a block; null is ignored.
void taskFree(void* block);

// A zero-filled array of n plain values (integers, doubles, plain records);
// null when out of memory or when n × sizeof(T) overflows.
template <class T>
T* taskAllocArray(size_t n)
{
    static_assert(std::is_trivially_copyable_v<T>, "use taskNewArray for records with strings");
    if (n > SIZE_MAX / (sizeof(T) ? sizeof(T) : 1))
        return nullptr;
    return static_cast<T*>(taskAlloc(n * sizeof(T)));
}

// An array of n value-initialised records that own resources (strings, say);
// the receiver ends it with taskDeleteArray(p, n).
template <class T>
T* taskNewArray(size_t n)
{
    if (n > SIZE_MAX / (sizeof(T) ? sizeof(T) : 1))
        return nullptr;
    T* p = static_cast<T*>(taskAlloc(n * sizeof(T)));
    if (!p)
        return nullptr;
    for (size_t i = 0; i < n; ++i)
        new (p + i) T();
    return p;
}

template <class T>
void taskDeleteArray(T* p, size_t n)
{
    if (!p)
        return;
    for (size_t i = 0; i < n; ++i)
        p[i].~T();
    taskFree(p);
}

struct TaskFree {
    void operator()(void* p) const { taskFree(p); }
};
// Owns a task block of plain values.
template <class T>
using TaskPtr = std::unique_ptr<T, TaskFree>;

}  // namespace qrv::com

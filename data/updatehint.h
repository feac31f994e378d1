// An update hint: what changed in the document (a small number, 1 new
// document, 2 opened or changed, 3 type switched, ...) with an optional
// object: nothing, a number (a probe, a row) or a pointer to something the
// sender owns for the time of the broadcast.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

struct UpdateHint {
    using Object = std::variant<std::monostate, int64_t, const void*>;

    int id = 0;
    Object object;

    constexpr UpdateHint() = default;
    // A hint is written as its number where it carries nothing.
    constexpr UpdateHint(int hintId) : id(hintId) {}  // NOLINT(google-explicit-constructor)
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    constexpr UpdateHint(int hintId, T number) : id(hintId), object(static_cast<int64_t>(number))
    {
    }
    template <class T>
    constexpr UpdateHint(int hintId, const T* pointer) : id(hintId), object(static_cast<const void*>(pointer))
    {
    }

    bool HasObject() const { return !std::holds_alternative<std::monostate>(object); }
    bool HasNumber() const { return std::holds_alternative<int64_t>(object); }
    // The number the hint carries; `fallback` when it carries none.
    int64_t Number(int64_t fallback = 0) const
    {
        const int64_t* n = std::get_if<int64_t>(&object);
        return n ? *n : fallback;
    }
    // The pointer the hint carries, as the type the hint's id stands for;
    // null when it carries none.
    template <class T = void>
    const T* Pointer() const
    {
        const void* const* p = std::get_if<const void*>(&object);
        return p ? static_cast<const T*>(*p) : nullptr;
    }
};

// What a view's handler of a hint did to the document. A handler that only
// reads keeps the modified mark as it was before the hint (a get may create
// a block behind the scenes); one that stores a value says so, and then the
// mark stays as its set operation left it.
enum class HintEffect { ReadOnly, Stored };

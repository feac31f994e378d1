// Reference-counted interfaces.
//
// An interface is an abstract class deriving (directly or through another
// interface) from IUnknown. It names its id and its base so that objects can
// answer QueryInterface for the whole chain:
//
//     class IThing : public qrv::com::IUnknown {
//     public:
//         static constexpr qrv::com::IID iid = qrv::com::Guid::parse("{...}");
//         using Base = qrv::com::IUnknown;
//         virtual qrv::HRESULT DoIt(int32_t value) = 0;
//     };
//
// Methods keep the order of the interface's function table: a new method is
// appended, never inserted. Implementations derive from ComObject (below),
// callers hold them in ComPtr.
#pragma once

#include "platform/base/hresult.h"
#include "platform/com/guid.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace qrv::com {

class IUnknown {
public:
    static constexpr IID iid = Guid::parse("{00000000-0000-0000-C000-000000000046}");

    // On success *object holds an added reference to the interface asked for;
    // on E_NOINTERFACE it is set to null. E_POINTER when object is null.
    virtual HRESULT QueryInterface(const IID& id, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;  // objects die through Release only
};

template <class I>
concept Interface = std::is_base_of_v<IUnknown, I> && requires { I::iid; };

// An owning pointer to an interface: one reference held, released on reset.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes an added reference (AddRef is called).
    explicit ComPtr(I* p) : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, I*>
    ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<I*>(o.get()))
    {
    }
    ~ComPtr() { reset(); }

    ComPtr& operator=(const ComPtr& o)
    {
        ComPtr(o).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept
    {
        ComPtr(std::move(o)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Adopts a reference the caller already owns (no AddRef).
    static ComPtr attach(I* p)
    {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    // Gives up the reference without releasing it.
    I* detach() { return std::exchange(p_, nullptr); }

    void reset()
    {
        if (I* p = std::exchange(p_, nullptr))
            p->Release();
    }
    void swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    I& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    // Releases what is held and hands out the slot for an out-parameter.
    I** put()
    {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

    // QueryInterface for another interface of the same object.
    template <Interface U>
    HRESULT as(ComPtr<U>& out) const
    {
        if (!p_) {
            out.reset();
            return E_POINTER;
        }
        return p_->QueryInterface(U::iid, out.putVoid());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

private:
    I* p_ = nullptr;
};

namespace detail {
// Walks I, I::Base, ... down to IUnknown; hands out the interface whose id
// matches, cast to exactly that type.
template <class I, class Self>
bool matchInterface(Self* self, const IID& id, void** object)
{
    if (id == I::iid) {
        *object = static_cast<I*>(self);
        return true;
    }
    if constexpr (!std::is_same_v<I, IUnknown>)
        return matchInterface<typename I::Base>(static_cast<I*>(self), id, object);
    else
        return false;
}
}  // namespace detail

// The number of objects alive in this shared module (each module that
// implements objects defines it once, with QRV_COM_MODULE from server.h; hidden
// so that every module keeps its own count).
__attribute__((visibility("hidden"))) std::atomic<long>& moduleObjectCount();

// Implements IUnknown for a class that implements the given interfaces.
// Objects start with one reference held by their creator; use makeObject.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT QueryInterface(const IID& id, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const bool found = (detail::matchInterface<Interfaces>(this, id, object) || ...);
        if (!found)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t Release() override
    {
        const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() { moduleObjectCount().fetch_add(1); }
    virtual ~ComObject() { moduleObjectCount().fetch_sub(1); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    std::atomic<uint32_t> refs_{1};
};

// Creates an implementation object holding its first reference.
template <class T, class... Args>
ComPtr<T> makeObject(Args&&... args)
{
    return ComPtr<T>::attach(new T(std::forward<Args>(args)...));
}

}  // namespace qrv::com

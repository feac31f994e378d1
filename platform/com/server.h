// The server side of an in-process component module.
//
// A module (a shared library next to the program) serves one or more classes.
// It exports, with C linkage:
//
//   qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid,
//                                const qrv::com::IID& iid, void** object);
//       creates a new object of the class and hands out interface iid
//       (CLASS_E_CLASSNOTAVAILABLE for a class it does not serve,
//       E_NOINTERFACE for an interface the object lacks). Aggregation is not
//       supported. Another symbol of the same type may be named in the class
//       file instead (key "Factory").
//   qrv::HRESULT QrvCanUnloadNow();
//       S_OK when no object of the module is alive and no lock is held,
//       else S_FALSE; ClassRegistry::freeUnusedModules asks it before unloading.
//
// QRV_COM_MODULE() defines the module's object count and QrvCanUnloadNow;
// the module writes its own QrvCreateObject, usually with serveClass:
//
//     QRV_COM_MODULE()
//     QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid,
//                                                 const qrv::com::IID& iid, void** object)
//     {
//         if (clsid == kMyClassId)
//             return qrv::com::serveClass<CMyClass>(iid, object);
//         return qrv::com::classNotAvailable(object);
//     }
//
// Which module serves which class is said by the module's class file (see
// classregistry.h), installed next to the module.
#pragma once

#include "platform/com/unknown.h"

#define QRV_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace qrv::com {

using CreateObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using CanUnloadNowFunction = HRESULT (*)();

inline constexpr const char* kDefaultFactorySymbol = "QrvCreateObject";
inline constexpr const char* kCanUnloadNowSymbol = "QrvCanUnloadNow";

// Locks that keep a module loaded without a live object (a client that wants
// to create many objects quickly, say).
__attribute__((visibility("hidden"))) std::atomic<long>& moduleLockCount();

// Creates a T (a ComObject) and hands out interface iid of it.
template <class T>
HRESULT serveClass(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    T* p = new (std::nothrow) T();
    if (!p)
        return E_OUTOFMEMORY;
    const HRESULT hr = p->QueryInterface(iid, object);
    p->Release();  // the object lives on only through the interface handed out
    return hr;
}

inline HRESULT classNotAvailable(void** object)
{
    if (object)
        *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace qrv::com

// Once per module, at namespace scope in one source file.
#define QRV_COM_MODULE()                                                                  \
    namespace qrv::com {                                                                  \
    std::atomic<long>& moduleObjectCount()                                                \
    {                                                                                     \
        static std::atomic<long> count{0};                                                \
        return count;                                                                     \
    }                                                                                     \
    std::atomic<long>& moduleLockCount()                                                  \
    {                                                                                     \
        static std::atomic<long> count{0};                                                \
        return count;                                                                     \
    }                                                                                     \
    }                                                                                     \
    QRV_COM_EXPORT qrv::HRESULT QrvCanUnloadNow()                                         \
    {                                                                                     \
        return qrv::com::moduleObjectCount().load() == 0 && qrv::com::moduleLockCount().load() == 0 \
            ? qrv::S_OK                                                                   \
            : qrv::S_FALSE;                                                               \
    }

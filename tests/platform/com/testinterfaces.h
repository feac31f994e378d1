// A small interface served by the test module of the component layer tests.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

namespace qrv::comtest {

inline constexpr com::CLSID CLSID_Counter = com::Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A00}");
inline constexpr com::CLSID CLSID_Unserved = com::Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A01}");

class ICounter : public com::IUnknown {
public:
    static constexpr com::IID iid = com::Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A10}");
    using Base = com::IUnknown;
    virtual HRESULT Add(int32_t n, int32_t* total) = 0;
};

class ICounter2 : public ICounter {
public:
    static constexpr com::IID iid = com::Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A11}");
    using Base = ICounter;
    virtual HRESULT Reset() = 0;
};

class INamed : public com::IUnknown {
public:
    static constexpr com::IID iid = com::Guid::parse("{8E1A7C52-3B0D-4F6E-9A21-5C4D3E2F1A12}");
    using Base = com::IUnknown;
    virtual HRESULT Name(com::BStr* name) = 0;
};

}  // namespace qrv::comtest

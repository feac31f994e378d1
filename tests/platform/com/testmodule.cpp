// The component module of the component layer tests: serves one counter class.
#include "platform/com/server.h"
#include "tests/platform/com/testinterfaces.h"

using namespace qrv;
using namespace qrv::comtest;

namespace {

class Counter : public com::ComObject<ICounter2, INamed> {
public:
    HRESULT Add(int32_t n, int32_t* total) override
    {
        total_ += n;
        if (total)
            *total = total_;
        return S_OK;
    }
    HRESULT Reset() override
    {
        total_ = 0;
        return S_OK;
    }
    HRESULT Name(com::BStr* name) override
    {
        *name = std::string("count\0er", 8);
        return S_OK;
    }

private:
    int32_t total_ = 0;
};

}  // namespace

QRV_COM_MODULE()

QRV_COM_EXPORT HRESULT QrvCreateObject(const com::CLSID& clsid, const com::IID& iid, void** object)
{
    if (clsid == CLSID_Counter)
        return com::serveClass<Counter>(iid, object);
    return com::classNotAvailable(object);
}

// A second factory, named by a class file instead of the default.
QRV_COM_EXPORT HRESULT OtherFactory(const com::CLSID& clsid, const com::IID& iid, void** object)
{
    return QrvCreateObject(CLSID_Counter, iid, object);
}

// The Pyrox2 module: serves class PX2.
#include "drivers/second-generation/px2.h"
#include "platform/com/server.h"

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid, const qrv::com::IID& iid, void** object)
{
    // A class id that fails this test gets the class-not-available answer, so another served class
    // needs a test of its own.
    if (clsid == qrv::drivers::CLSID_PX2)
        return qrv::com::serveClass<qrv::pyrox2::CPX2>(iid, object);
    return qrv::com::classNotAvailable(object);
}

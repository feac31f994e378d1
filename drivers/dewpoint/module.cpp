// The HygrelLogger_1 module: serves class Hygrel1.
#include "drivers/dewpoint/hygrel1.h"
#include "platform/com/server.h"

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid, const qrv::com::IID& iid, void** object)
{
    if (clsid == qrv::drivers::CLSID_Hygrel1)
        return qrv::com::serveClass<qrv::hygrel::CHygrel1>(iid, object);
    return qrv::com::classNotAvailable(object);
}

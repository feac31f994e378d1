// The Logger module: serves class ZLM_General.
#include "drivers/facade/zlm_general.h"
#include "platform/com/server.h"

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid, const qrv::com::IID& iid, void** object)
{
    if (clsid == qrv::facade::CLSID_ZLM_General)
        return qrv::com::serveClass<qrv::facade::CZLM_General>(iid, object);
    return qrv::com::classNotAvailable(object);
}

// The ZLM_FileStructure module: serves the profile reader class ZLM_DataFile.
#include "platform/com/server.h"
#include "shell/reader/datafile.h"

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid, const qrv::com::IID& iid, void** object)
{
    if (clsid == qrv::shell::CLSID_ZLM_DataFile)
        return qrv::com::serveClass<qrv::shell::CZLM_DataFile>(iid, object);
    return qrv::com::classNotAvailable(object);
}

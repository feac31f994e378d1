#include "drivers/facade/zlm_general.h"

#include "drivers/facade/conversions.h"
#include "drivers/common/stop_event.h"
#include "platform/com/classregistry.h"

#include <chrono>
#include <thread>

namespace qrv::facade {

using namespace qrv::drivers;

HygrelFamilyMethods* CZLM_General::family() const
{
    if (m_nActiveDriver == DRIVER_HYGREL)
        return m_pHygrel.get();
    if (m_nActiveDriver == DRIVER_HYGRANT4)
        return m_pHygrant4.get();
    return nullptr;
}

// The wrapper opens the port without asking the logger anything and starts
// reading the logger's memory; the logger has answered once that read is past
// its first reply (progress 17 of 1000). A logger that answers does so within
// milliseconds; the wait allows for a lost first reply and its resend.
bool CZLM_General::riloLoggerAnswers()
{
    constexpr int16_t kFirstReplyProgress = 17;
    constexpr auto kLimit = std::chrono::seconds(4);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int16_t progress = 0;
        if (FAILED(m_pRiloSoft->PX_GetMeetreeksStatus(&progress)))
            return false;
        if (progress >= kFirstReplyProgress)
            return true;
        if (std::chrono::steady_clock::now() - start > kLimit)
            return false;
        if (WaitForDescriptor(m_nCancelFd, 10))
            return false;
    }
}

// ---------------------------------------------------------------------------
// Opening and closing

HRESULT CZLM_General::OpenEx(ZLM_LoggerOpenAttributes lLoggerStyle, int32_t lComPort, int32_t* lStatus)
{
    // A driver still open is closed first, so that its port and threads do not
    // outlive the reference the facade drops.
    if (m_nActiveDriver != DRIVER_NONE)
        Close();

    HRESULT result = E_FAIL;
    m_nActiveDriver = DRIVER_NONE;
    m_dtLastLiveTime = 0;
    const uint32_t style = uint32_t(lLoggerStyle);
    const int32_t realTime = (style & uint32_t(LOGGER_ENABLE_REALTIME)) ? 1 : 0;
    const int32_t download = (style & uint32_t(LOGGER_ENABLE_DOWNLOAD)) ? 1 : 0;

    // Drivers are created in this process only (the class registry creates
    // nothing for a remote caller).
    if (style & LOGGER_STYLE_HYGRANT4) {
        if (SUCCEEDED(com::createInstance(CLSID_Hygrant4, m_pHygrant4))) {
            m_pHygrant4->SetGenericValue(kOptionDownload, download);
            m_pHygrant4->SetGenericValue(kOptionRealTime, realTime);
            HandCancelEvent(*m_pHygrant4);
            result = m_pHygrant4->Open(lComPort, lStatus);
            if (result == S_OK)
                m_nActiveDriver = DRIVER_HYGRANT4;
            else
                m_pHygrant4.reset();
        }
    }

    if (m_nActiveDriver == DRIVER_NONE && (style & LOGGER_STYLE_PYROX)) {
        if (SUCCEEDED(com::createInstance(CLSID_PX2, m_pPX2))) {
            m_pPX2->SetGenericValue(kOptionRealTime, realTime);
            m_pPX2->SetGenericValue(kOptionDownload, download);
            HandCancelEvent(*m_pPX2);
            result = m_pPX2->Open(lComPort, lStatus);
            if (result == S_OK)
                m_nActiveDriver = DRIVER_PYROX2;
            else
                m_pPX2.reset();
        }
        if (m_nActiveDriver == DRIVER_NONE && SUCCEEDED(com::createInstance(kProgIdPX_RiloSoft, m_pRiloSoft))) {
            int16_t status = 0;
            result = m_pRiloSoft->PX_OpenRiloComm(int16_t(lComPort), 0, &status);
            if (result == S_OK) {
                if (lStatus)
                    *lStatus = status;
                // Status 0 means the wrapper did not open the port, and a
                // port with no logger answering is no open logger either:
                // neither is a driver to keep.
                if (status != 0 && riloLoggerAnswers()) {
                    m_nActiveDriver = DRIVER_RILOSOFT;
                } else {
                    if (status != 0)
                        m_pRiloSoft->PX_CloseRiloComm();
                    if (lStatus)
                        *lStatus = 0;
                    result = E_FAIL;
                }
            }
            if (m_nActiveDriver != DRIVER_RILOSOFT)
                m_pRiloSoft.reset();
        }
    }

    if (m_nActiveDriver == DRIVER_NONE && (style & LOGGER_STYLE_HYGRANT)) {
        if (SUCCEEDED(com::createInstance(CLSID_Hygrel1, m_pHygrel))) {
            m_pHygrel->SetGenericValue(kOptionDownload, download);
            m_pHygrel->SetGenericValue(kOptionRealTime, realTime);
            HandCancelEvent(*m_pHygrel);
            result = m_pHygrel->Open(lComPort, lStatus);
            if (result == S_OK)
                m_nActiveDriver = DRIVER_HYGREL;
            else
                m_pHygrel.reset();
        }
    }
    return result;
}

HRESULT CZLM_General::Open(int32_t lComPort, int32_t* lStatus)
{
    return OpenEx(LOGGER_STYLE_PYROX, lComPort, lStatus);
}

HRESULT CZLM_General::Close()
{
    HRESULT result = E_FAIL;
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        result = m_pRiloSoft->PX_CloseRiloComm();
        m_pRiloSoft.reset();
        break;
    case DRIVER_PYROX2:
        result = m_pPX2->Close();
        m_pPX2.reset();
        break;
    case DRIVER_HYGREL:
        result = m_pHygrel->Close();
        m_pHygrel.reset();
        break;
    case DRIVER_HYGRANT4:
        result = m_pHygrant4->Close();
        m_pHygrant4.reset();
        break;
    case DRIVER_NONE:
        break;
    }
    m_nActiveDriver = DRIVER_NONE;
    return result;
}

// ---------------------------------------------------------------------------
// Methods that answer with or without a driver

HRESULT CZLM_General::GetSerialNumber(int32_t* lSerialNumber, uint32_t* lError)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: {
        int32_t lastBatch = 0, logStart = 0;
        int16_t fatal = 0, blockSize = 0, result = 0;
        const HRESULT hr =
            m_pRiloSoft->PX_ReadDiagnostics(lSerialNumber, &lastBatch, &fatal, &logStart, &blockSize, &result);
        if (lError)
            *lError = uint32_t(int32_t(fatal));
        return hr;
    }
    case DRIVER_PYROX2: {
        const HRESULT hr = m_pPX2->get_LoggerId(lSerialNumber);
        if (lError)
            *lError = 0;
        return hr;
    }
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: {
        HygrelFamilyMethods* d = m_nActiveDriver == DRIVER_HYGREL ? static_cast<HygrelFamilyMethods*>(m_pHygrel.get())
                                                                  : m_pHygrant4.get();
        const HRESULT hr = d->get_LoggerId(lSerialNumber);
        if (lError)
            *lError = 0;
        return hr;
    }
    case DRIVER_NONE:
        break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::GetWriteLoggerStatus(int16_t* sStatus)
{
    if (m_nActiveDriver == DRIVER_RILOSOFT)
        return m_pRiloSoft->PX_GetUsrWriteStatus(sStatus);
    if (sStatus)
        *sStatus = LOGGER_FINISHED_WRITTING;
    return S_OK;
}

HRESULT CZLM_General::IsSampleRateSupported(int32_t* lCBoolValue)
{
    if (lCBoolValue)
        *lCBoolValue = 1;
    return S_OK;
}

HRESULT CZLM_General::bIsSupported(int32_t lType, int32_t* bStatus)
{
    if (!bStatus)
        return E_POINTER;
    *bStatus = 0;
    const LoggerDriverKind d = m_nActiveDriver;
    HygrelFamilyMethods* family = d == DRIVER_HYGREL     ? static_cast<HygrelFamilyMethods*>(m_pHygrel.get())
                                  : d == DRIVER_HYGRANT4 ? m_pHygrant4.get()
                                                         : nullptr;
    auto pick = [&](int32_t wrapper, int32_t second, int32_t dew, int32_t fourth, int32_t none) {
        switch (d) {
        case DRIVER_RILOSOFT: return wrapper;
        case DRIVER_PYROX2: return second;
        case DRIVER_HYGREL: return dew;
        case DRIVER_HYGRANT4: return fourth;
        case DRIVER_NONE: break;
        }
        return none;
    };
    switch (lType) {
    case 0:
        *bStatus = 1;
        break;
    case 1: {
        int32_t v = 0;
        if (d == DRIVER_RILOSOFT)
            v = 1;
        else if (d == DRIVER_PYROX2)
            m_pPX2->IsSupported(0, &v);
        else if (family)
            family->IsSupported(0, &v);
        *bStatus = v;
        break;
    }
    case 2: *bStatus = pick(0, 1, 1, 1, 0); break;
    case 3:
    case 4:
    case 7: *bStatus = pick(1, 0, 0, 0, 0); break;
    case 5:
    case 11: *bStatus = pick(0, 1, 1, 0, 0); break;
    case 6: *bStatus = pick(0, 1, 0, 0, 0); break;
    case 8:
    case 9:
        if (d == DRIVER_PYROX2) {
            uint8_t type = 0xFF;
            if (SUCCEEDED(m_pPX2->get_LoggerType(&type)))
                *bStatus = type == (lType == 8 ? 0 : 1) ? 1 : 0;
        }
        break;
    case 10:
        if (d == DRIVER_PYROX2) {
            int32_t v = 0;
            m_pPX2->IsSupported(10, &v);
            *bStatus = v;
        }
        break;
    case 12: *bStatus = pick(0, 0, 1, 0, 0); break;
    case 13: *bStatus = pick(1, 1, 0, 0, 1); break;
    case 14: *bStatus = pick(0, 0, 1, 1, 0); break;
    case 15: *bStatus = pick(0, 0, 1, 0, 0); break;
    case 16:
    case 17:
    case 18: *bStatus = pick(0, 0, 0, 1, 0); break;
    default: break;
    }
    return S_OK;
}

HRESULT CZLM_General::get_varLoggerAttribute(ZLM_LoggerAttributeType udType, Variant* var)
{
    if (!var)
        return E_POINTER;
    var->clear();
    if (udType != LOGGER_SERIAL_NUMBER)
        return S_OK;
    int32_t serial = 0;
    uint32_t error = 0;
    const HRESULT hr = GetSerialNumber(&serial, &error);
    if (hr == S_OK)
        *var = Variant::i4(serial);
    return hr;
}

// No logger attribute can be written, whichever driver is open.
HRESULT CZLM_General::put_varLoggerAttribute(ZLM_LoggerAttributeType, const Variant&)
{
    return E_NOTIMPL;
}

HRESULT CZLM_General::GetRunInformation(int32_t batchId, int32_t id, int32_t* data)
{
    if (!data)
        return E_POINTER;
    auto synchFallback = [&](HRESULT driverResult) {
        if (id == OFFLOAD_FILE_IS_SYNCH) {
            *data = 1;
            return S_OK;
        }
        return driverResult;
    };
    switch (m_nActiveDriver) {
    case DRIVER_HYGREL: {
        const HRESULT hr = m_pHygrel->GetRunInformation(uint32_t(batchId), id, data);
        if (hr != S_OK)
            return synchFallback(hr);
        if (id == 4 || id == 5)
            *data = int32_t(EncodeHumidityChecked(*data * 0.1));
        else if (id % 3 == 1 || id % 3 == 2)
            *data = int32_t(EncodeTemperatureChecked(*data * 0.1));
        return hr;
    }
    case DRIVER_HYGRANT4: {
        const HRESULT hr = m_pHygrant4->GetRunInformation(uint32_t(batchId), id, data);
        if (hr != S_OK)
            return synchFallback(hr);
        if (id <= 999) {
            if (id == 1 || id == 2)
                *data = int32_t(EncodeHumidityChecked(*data * 0.1));
            else if (id % 3 == 1 || id % 3 == 2)
                *data = int32_t(EncodeTemperatureChecked(*data * 0.1));
        }
        return hr;
    }
    default:
        return synchFallback(E_FAIL);
    }
}

HRESULT CZLM_General::StartRealTimeReadings()
{
    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        int16_t result = 0;
        return m_pRiloSoft->PX_StartRealTimeData(1, &result);
    }
    return S_OK;
}

HRESULT CZLM_General::StopRealTimeReadings()
{
    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        int16_t result = 0;
        return m_pRiloSoft->PX_StopRealTimeData(&result);
    }
    return m_nActiveDriver == DRIVER_NONE ? E_FAIL : S_OK;
}

HRESULT CZLM_General::Dummy(ZLM_LoggerConstants)
{
    return S_OK;
}

}  // namespace qrv::facade

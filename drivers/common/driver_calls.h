// Interface methods that read the same in both serial drivers: they check
// the client's pointers and hand over to the application object.
#pragma once

#include "drivers/common/batch_offload.h"
#include "platform/com/variant.h"

#include <cstdint>

namespace qrv::drivers::calls {

inline HRESULT Open(CLoggerDriverApp& app, int32_t port, int32_t* lStatus)
{
    long status = 0;
    const HRESULT hr = app.OpenPort(port, status, false);
    if (lStatus)
        *lStatus = int32_t(status);
    return hr;
}

inline HRESULT ReadHeaderFileStatus(COffloadDriverApp& app, int32_t* pVal)
{
    if (pVal)
        *pVal = int32_t(app.ReadHeaderFileStatus());
    return S_OK;
}

inline HRESULT IsOffloadBatchReady(COffloadDriverApp& app, uint32_t batchId, int16_t* sValue)
{
    short v = 0;
    const HRESULT hr = app.IsOffloadBatchReady(batchId, v);
    if (sValue)
        *sValue = v;
    return hr;
}

inline HRESULT GetNextValues(COffloadDriverApp& app, uint32_t batchId, uint32_t count, int32_t* values,
                             int16_t* result)
{
    int16_t more = 0;
    const HRESULT hr = app.GetNextValues(batchId, count, values, more);
    if (hr == S_OK && result)
        *result = more;
    return hr;
}

inline HRESULT ValueChunk(COffloadDriverApp& app, bool first, uint32_t batchId, uint32_t* pNum, int32_t** ppArr,
                          int16_t* result)
{
    if (!pNum || !ppArr || !result)
        return E_POINTER;
    return first ? app.GetFirstValueChunck(batchId, *pNum, *ppArr, *result)
                 : app.GetNextValueChunck(batchId, *pNum, *ppArr, *result);
}

inline HRESULT GetGenericValue(CLoggerDriverApp& app, int32_t id, int32_t* lRetValue)
{
    long v = lRetValue ? *lRetValue : 0;
    const HRESULT hr = app.GetGenericValue(id, v);
    if (SUCCEEDED(hr) && lRetValue)
        *lRetValue = int32_t(v);
    return hr;
}

inline HRESULT GetTimeRead(CLoggerDriverApp& app, double* time)
{
    if (time)
        *time = app.LastReadingTime();
    return S_OK;
}

// The clock as GetRealTimeClock hands it out: hour, minute, second, day and
// month as bytes, the year as a long; empty values when the read failed.
inline void ClockVariants(HRESULT hr, const int (&parts)[6], com::Variant* hour, com::Variant* minutes,
                          com::Variant* secs, com::Variant* day, com::Variant* month, com::Variant* year)
{
    com::Variant* out[5] = {hour, minutes, secs, day, month};
    for (size_t i = 0; i < 5; ++i)
        if (out[i])
            *out[i] = SUCCEEDED(hr) ? com::Variant::ui1(uint8_t(parts[i])) : com::Variant();
    if (year)
        *year = SUCCEEDED(hr) ? com::Variant::i4(parts[5]) : com::Variant();
}

}  // namespace qrv::drivers::calls

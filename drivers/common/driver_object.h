// The COM object of a serial driver: it holds no state and hands every call
// to the application object of its module. The methods that read the same
// in both drivers' interfaces are written here once; a driver's class adds
// the rest of its interface and the batch details in its own layout.
#pragma once

#include "drivers/common/batch_offload.h"
#include "drivers/facade/driverinterfaces.h"
#include "platform/com/variant.h"

#include <cstdint>
#include <string>

namespace qrv::drivers {

// Implements Interface by forwarding to App, turning the application object's references and C++
// types into the client's pointers. Output pointers may mostly be null and are then skipped; the
// two chunk methods insist on theirs. A concrete driver supplies Describe, which Details calls to
// translate a batch record.
template <class Interface, class App>
class CDriverObject : public com::ComObject<Interface> {
public:
    // Only a reference is kept, so the application object must outlive this object.
    explicit CDriverObject(App& app) : m_app(app) {}

    HRESULT Open(int32_t lComPort, int32_t* lStatus) override
    {
        long status = 0;
        const HRESULT hr = m_app.OpenPort(lComPort, status, false);
        // Written whatever the result, so the client can read the status of a failed open too.
        if (lStatus)
            *lStatus = int32_t(status);
        return hr;
    }

    HRESULT Close() override
    {
        m_app.ClosePort();
        return S_OK;
    }

    HRESULT get_strVersion(com::BStr* pVal) override
    {
        std::string text;
        const HRESULT hr = m_app.ReadVersion(text);
        // The client's string is left as it was when the version could not be read.
        if (SUCCEEDED(hr) && pVal)
            *pVal = text;
        return hr;
    }

    HRESULT get_ReadHeaderFileStatus(int32_t* pVal) override
    {
        const long status = m_app.ReadHeaderFileStatus();
        // A scan that could read no slot is a failure, not an empty logger.
        if (status == 1000 && m_app.HeaderScanFailed())
            return E_FAIL;
        if (pVal)
            *pVal = int32_t(status);
        return S_OK;
    }

    // The parameter list comes from a macro shared with Details, so the names forwarded here must
    // match it in name and order. This call rewinds the listing; its position lives in the
    // application object and is therefore common to all clients of that object.
    HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override
    {
        return Details(true, startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes, dwProbeLayout,
                       strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2, lTime3, lTime4,
                       isOK);
    }

    HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override
    {
        return Details(false, startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes, dwProbeLayout,
                       strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2, lTime3, lTime4,
                       isOK);
    }

    HRESULT GetFirstValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values) override
    {
        return m_app.GetFirstValues(lBatchId, ulNum, values);
    }

    HRESULT GetNextValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values, int16_t* result) override
    {
        int16_t more = 0;
        const HRESULT hr = m_app.GetNextValues(lBatchId, ulNum, values, more);
        // On S_FALSE (batch unknown or not read yet) or an error, `more` was never set by the
        // application object, so the client's value stays untouched.
        if (hr == S_OK && result)
            *result = more;
        return hr;
    }

    HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) override
    {
        short v = 0;
        const HRESULT hr = m_app.IsOffloadBatchReady(dwBatchId, v);
        // Written on failure as well; the application object sets the value to 0 before it can
        // fail, so a batch given up yields 0 together with the error.
        if (sValue)
            *sValue = v;
        return hr;
    }

    HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override
    {
        // The application object takes these as references, so a null pointer must be turned away
        // before it is dereferenced. On success the client owns the array placed in *ppArr.
        if (!pNum || !ppArr || !result)
            return E_POINTER;
        return m_app.GetFirstValueChunck(lBatchId, *pNum, *ppArr, *result);
    }

    HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override
    {
        if (!pNum || !ppArr || !result)
            return E_POINTER;
        return m_app.GetNextValueChunck(lBatchId, *pNum, *ppArr, *result);
    }

    HRESULT get_lSampleRate(int32_t* pVal) override
    {
        long rate = 0;
        const HRESULT hr = m_app.GetSampleRate(rate);
        if (SUCCEEDED(hr) && pVal)
            *pVal = int32_t(rate);
        return hr;
    }

    HRESULT put_lSampleRate(int32_t newVal) override { return m_app.PutSampleRate(newVal); }

    HRESULT GetGenericValue(int32_t id, int32_t* lRetValue) override
    {
        // The client's value is passed in as well as out, so the application object can see what
        // it held before the call. A null pointer passes 0 and drops the answer.
        long v = lRetValue ? *lRetValue : 0;
        const HRESULT hr = m_app.GetGenericValue(id, v);
        if (SUCCEEDED(hr) && lRetValue)
            *lRetValue = int32_t(v);
        return hr;
    }

    HRESULT SetGenericValue(int32_t id, int32_t value) override { return m_app.SetGenericValue(id, value); }

    HRESULT GetTimeRead(com::DATE* time) override
    {
        if (time)
            *time = m_app.LastReadingTime();
        return S_OK;
    }

    HRESULT GetRealTimeClock(com::Variant* hour, com::Variant* minutes, com::Variant* secs, com::Variant* day,
                             com::Variant* month, com::Variant* year) override
    {
        LoggerClock c;
        const HRESULT hr = m_app.ReadClock(c);
        // Bytes for hour to month, a long for the year; empty when the read failed.
        com::Variant* out[5] = {hour, minutes, secs, day, month};
        // The order must match `out` above, since both arrays are walked with one index. The year
        // is kept apart because it does not fit in a byte.
        const int parts[5] = {c.hour, c.minute, c.second, c.day, c.month};
        for (size_t i = 0; i < 5; ++i)
            if (out[i])
                *out[i] = SUCCEEDED(hr) ? com::Variant::ui1(uint8_t(parts[i])) : com::Variant();
        if (year)
            *year = SUCCEEDED(hr) ? com::Variant::i4(c.year) : com::Variant();
        return hr;
    }

    HRESULT SetRealTimeClock(int32_t hours, int32_t mins, int32_t secs, int32_t day, int32_t months,
                             int32_t year) override
    {
        // The low bytes of each part, the year as century and year in century.
        LoggerClock c;
        c.hour = hours & 0xFF;
        c.minute = mins & 0xFF;
        c.second = secs & 0xFF;
        c.day = day & 0xFF;
        c.month = months & 0xFF;
        // Century and year in century are masked separately, as each is cut to one byte: 2024
        // gives 20 and 24, which are joined to 2024 again. Masking the whole year would leave 232.
        c.year = (year / 100 & 0xFF) * 100 + (year % 100 & 0xFF);
        return m_app.SetClock(c);
    }

protected:
    // What the batch details hand out of one record, in the driver's layout.
    struct OffloadDetails {
        // The defaults are what the client receives for anything Describe does not set, except the
        // limit values, which depend on hasLimitValues.
        com::DATE startTime = 0;
        uint32_t batchId = 0, sampleTime = 0, samples = 0, probes = 0, probeLayout = 0;
        std::string description;
        int32_t limits = 0;
        bool hasLimitValues = false;  // temperatures and times are written only then
        int32_t temps[4] = {}, times[4] = {};
    };
    // Receives a copy of the record, taken under the table's lock and released before this call,
    // so an implementation may take its time without holding up the offload.
    virtual OffloadDetails Describe(const BatchInfo& batch) = 0;

private:
    // Serves both the first and the next call, so the two fill their outputs alike.
    HRESULT Details(bool first, QRV_OFFLOAD_DETAILS_PARAMS)
    {
        BatchInfo b;
        const bool found = first ? m_app.FirstDetails(b) : m_app.NextDetails(b);
        // The end of the list is reported here as 0 with S_OK, not as an error code; the other
        // outputs then keep their old values.
        if (isOK)
            *isOK = found ? 1 : 0;
        if (!found)
            return S_OK;
        const OffloadDetails d = Describe(b);
        // Generic in both arguments because the outputs have different types, from the date to the
        // string; each may be null on its own.
        const auto put = [](auto* out, auto value) {
            if (out)
                *out = value;
        };
        put(startTime, d.startTime);
        put(lBatchId, d.batchId);
        put(lSampleTime, d.sampleTime);
        put(lNoSamples, d.samples);
        put(dwNoProbes, d.probes);
        put(dwProbeLayout, d.probeLayout);
        put(strDescription, d.description);
        put(lNoLimits, d.limits);
        // Without limit values the eight outputs stay as the client passed them, so they must not
        // be read as zero limits.
        if (d.hasLimitValues) {
            int32_t* temps[4] = {lTemp1, lTemp2, lTemp3, lTemp4};
            int32_t* times[4] = {lTime1, lTime2, lTime3, lTime4};
            for (size_t i = 0; i < 4; ++i) {
                put(temps[i], d.temps[i]);
                put(times[i], d.times[i]);
            }
        }
        return S_OK;
    }

protected:

    App& m_app;
};

}  // namespace qrv::drivers

// CZLM_General: batch listing, download, alarms, run information, live values
// and the array offload, by driver.
#include "drivers/facade/conversions.h"
#include "drivers/facade/zlm_general.h"
#include "platform/com/date.h"
#include "platform/com/taskmem.h"

#include <algorithm>
#include <cmath>

namespace qrv::facade {

using namespace qrv::drivers;

namespace {

// The wrapper hands over rows of six values, one per channel. kLiveValues sizes the live-value
// buffers and is the length ReadProbeValuesCore asks the other drivers for.
constexpr uint32_t kFirstGenChannels = 6;
constexpr uint32_t kLiveValues = 12;

// The encoders return unsigned reading words, while the interface carries int32_t. The cast keeps
// the bits, so GetProbeValue and the array builders can cast back and decode the same word.
int32_t Word(uint32_t w)
{
    return int32_t(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Batch listing

HRESULT CZLM_General::GetFirstOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS)
{
    // A new listing forgets every batch of the previous one, along with its row count. Chunks of a
    // first-generation batch, the item arrays and FileOffloadedDetails look batches up in this
    // cache, so they know only batches listed since this point.
    m_batchDetails.clear();
    m_arrayRows.clear();
    return OffloadDetails(true, startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes, dwProbeLayout,
                          strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2, lTime3, lTime4,
                          isOK);
}

HRESULT CZLM_General::GetNextOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS)
{
    return OffloadDetails(false, startTime, lBatchId, lSampleTime, lNoSamples, dwNoProbes, dwProbeLayout,
                          strDescription, lNoLimits, lTemp1, lTemp2, lTemp3, lTemp4, lTime1, lTime2, lTime3, lTime4,
                          isOK);
}

// The driver answers into a record of our own; the caller's parameters and
// the cache get a batch's details only when the driver reported a batch, so
// the answer that ends the list changes neither the caller's last batch nor
// its cached record.
HRESULT CZLM_General::OffloadDetails(bool first, QRV_FACADE_OFFLOAD_DETAILS_PARAMS)
{
    OffloadFileDetails d;
    int16_t ok = 0;
    HRESULT hr = E_FAIL;
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: {
        BStr date, time;
        int32_t batch = 0, interval = 0, samples = 0;
        int16_t sensors = 0, bits = 0, limits = 0, limit[4] = {}, max[6] = {};
        int32_t counters[24] = {};
        int32_t* c = counters;
        // The first and next calls take the same parameters, so one member pointer serves both.
        // The counters and the six maximum values are received because the call demands them, and
        // are then dropped.
        auto call = first ? &_PX_RiloSoft::PX_GetFirstMeetreeks : &_PX_RiloSoft::PX_GetNextMeetreeks;
        hr = (m_pRiloSoft.get()->*call)(&date, &time, &batch, &interval, &samples, &sensors, &bits, &d.description,
                                        &limits, &limit[0], &limit[1], &limit[2], &limit[3], &d.limitTime[0],
                                        &d.limitTime[1], &d.limitTime[2], &d.limitTime[3], c, c + 1, c + 2, c + 3,
                                        c + 4, c + 5, c + 6, c + 7, c + 8, c + 9, c + 10, c + 11, c + 12, c + 13,
                                        c + 14, c + 15, c + 16, c + 17, c + 18, c + 19, c + 20, c + 21, c + 22,
                                        c + 23, &max[0], &max[1], &max[2], &max[3], &max[4], &max[5], &ok);
        // Only a reported batch is translated. The driver's HRESULT is looked at after the switch,
        // so a failed call still leaves without touching the caller's parameters.
        if (ok == 1) {
            d.batchId = uint32_t(batch);
            d.sampleTime = uint32_t(SecondsToMilliseconds(interval));
            d.samples = uint32_t(samples);
            // The wrapper's 16-bit fields are widened with their sign. A layout with the top bit
            // set, such as 0x8001, becomes 0xFFFF8001. ChannelsOf masks it to six bits and so
            // still counts one channel.
            d.probes = uint32_t(int32_t(sensors));
            d.probeLayout = uint32_t(int32_t(bits));
            d.limits = limits;
            for (int i = 0; i < 4; ++i) {
                // The wrapper wrote seconds straight into the record, so they are converted in
                // place; 2 seconds become 200. The limit temperatures become reading words, the
                // same form the downloaded values get.
                d.limitTime[i] = SecondsToHundredths(d.limitTime[i]);
                d.limitTemperature[i] = Word(EncodeFirstGenTemperature(limit[i], 0));
            }
            d.startTime = ParseLoggerDateTime(date, time);
        }
        break;
    }
    case DRIVER_PYROX2:
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: {
        using Pyrox2Call = HRESULT (IPX2::*)(QRV_OFFLOAD_DETAILS_PARAMS);
        using FamilyCall = HRESULT (HygrelFamilyMethods::*)(QRV_OFFLOAD_DETAILS_PARAMS);
        // The second-generation interface and the family interface are separate types with the
        // same parameter list. The generic lambda writes that list once, and the typed member
        // pointers below pick the method to call on each.
        auto args = [&](auto* driver, auto call) {
            return (driver->*call)(&d.startTime, &d.batchId, &d.sampleTime, &d.samples, &d.probes, &d.probeLayout,
                                   &d.description, &d.limits, &d.limitTemperature[0], &d.limitTemperature[1],
                                   &d.limitTemperature[2], &d.limitTemperature[3], &d.limitTime[0], &d.limitTime[1],
                                   &d.limitTime[2], &d.limitTime[3], &ok);
        };
        if (m_nActiveDriver == DRIVER_PYROX2)
            hr = args(m_pPX2.get(), first ? Pyrox2Call(&IPX2::GetFirstOffloadFileDetails)
                                          : Pyrox2Call(&IPX2::GetNextOffloadFileDetails));
        else
            hr = args(family(), first ? FamilyCall(&HygrelFamilyMethods::GetFirstOffloadFileDetails)
                                      : FamilyCall(&HygrelFamilyMethods::GetNextOffloadFileDetails));
        if (SUCCEEDED(hr) && ok == 1) {
            // These drivers report the interval in seconds and the record keeps milliseconds, so
            // 60 becomes 60000. Limits of the dew-point and fourth drivers are passed on as
            // delivered; only those of the second-generation driver are converted here.
            d.sampleTime *= 1000;
            if (m_nActiveDriver == DRIVER_PYROX2) {
                for (int i = 0; i < 4; ++i) {
                    d.limitTime[i] = SecondsToHundredths(d.limitTime[i]);
                    // Limit temperatures are encoded as they come, without the factor 0.1 that
                    // ValuesRow and ValueChunk apply to this driver's samples.
                    d.limitTemperature[i] = Word(EncodeTemperatureRanged(d.limitTemperature[i]));
                }
            }
        }
        break;
    }
    case DRIVER_NONE: return E_FAIL;
    }
    if (FAILED(hr))
        return hr;
    // The flag is passed on even when it is not 1, because that is how the caller learns that the
    // list has ended. A failed call returns before this and leaves the flag alone.
    if (isOK)
        *isOK = ok;
    if (ok != 1)
        return hr;
    // Each output is optional: a null pointer is skipped and the others are still filled.
    auto put = [](auto* out, const auto& value) {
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
    int32_t* temps[4] = {lTemp1, lTemp2, lTemp3, lTemp4};
    int32_t* times[4] = {lTime1, lTime2, lTime3, lTime4};
    for (int i = 0; i < 4; ++i) {
        put(temps[i], d.limitTemperature[i]);
        put(times[i], d.limitTime[i]);
    }
    // This must come after the outputs are filled, since the move takes the description out of the
    // record. Only S_OK stores the batch; another success code still fills the caller's
    // parameters. A batch id seen before replaces its older record.
    if (hr == S_OK)
        m_batchDetails[d.batchId] = std::move(d);
    return hr;
}

HRESULT CZLM_General::IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        // With the wrapper a successful query answers S_FALSE, not S_OK, and the status is in
        // sValue. Callers have to test with SUCCEEDED, as IsFileOffloadReady does; a comparison
        // with S_OK would take every answer for a failure.
        return SUCCEEDED(m_pRiloSoft->PX_GetDataStatus(int32_t(dwBatchId), sValue)) ? S_FALSE : E_FAIL;
    case DRIVER_PYROX2: return m_pPX2->IsOffloadBatchReady(dwBatchId, sValue);
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: return family()->IsOffloadBatchReady(dwBatchId, sValue);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

// ---------------------------------------------------------------------------
// Rows

HRESULT CZLM_General::FirstGenRow(bool first, uint32_t batchId, int16_t v[6], int16_t* result)
{
    // Reads one row of six raw values. The extra check value exists only in the first call and is
    // dropped. ValueChunk takes a result of 1 as a row that was read.
    if (first) {
        int16_t check = 0;
        return m_pRiloSoft->PX_GetFirstData(int32_t(batchId), 1, &check, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                                            result);
    }
    return m_pRiloSoft->PX_GetNextData(int32_t(batchId), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], result);
}

HRESULT CZLM_General::GetFirstValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3,
                                     int32_t* sensor4, int32_t* sensor5, int32_t* sensor6)
{
    int32_t* const sensors[6] = {sensor1, sensor2, sensor3, sensor4, sensor5, sensor6};
    // This interface method has no result parameter, so null is passed. ValuesRow does not use it
    // on a first read: the wrapper gets a local variable instead, and the other drivers' first
    // call takes no result.
    return ValuesRow(true, lBatchId, sensors, nullptr);
}

HRESULT CZLM_General::GetNextValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3,
                                    int32_t* sensor4, int32_t* sensor5, int32_t* sensor6, int16_t* result)
{
    int32_t* const sensors[6] = {sensor1, sensor2, sensor3, sensor4, sensor5, sensor6};
    return ValuesRow(false, lBatchId, sensors, result);
}

HRESULT CZLM_General::ValuesRow(bool first, uint32_t batchId, int32_t* const sensors[6], int16_t* result)
{
    // A caller may pass null for sensors it does not want; their values are read and dropped.
    auto put = [&](int i, uint32_t word) {
        if (sensors[i])
            *sensors[i] = Word(word);
    };
    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        int16_t v[6] = {}, dropped = 0;
        const HRESULT hr = FirstGenRow(first, batchId, v, first ? &dropped : result);
        if (SUCCEEDED(hr))
            for (int i = 0; i < 6; ++i)
                put(i, EncodeFirstGenTemperature(v[i], 0));
        return hr;
    }
    // The drivers are offered room for twelve values, but only the first six can be returned
    // through the six sensor parameters. Zero initialisation gives places the driver does not fill
    // a defined value.
    int32_t raw[12] = {};
    HRESULT hr = E_FAIL;
    if (m_nActiveDriver == DRIVER_PYROX2)
        hr = first ? m_pPX2->GetFirstValues(batchId, 12, raw) : m_pPX2->GetNextValues(batchId, 12, raw, result);
    else if (HygrelFamilyMethods* fam = family())
        hr = first ? fam->GetFirstValues(batchId, 12, raw) : fam->GetNextValues(batchId, 12, raw, result);
    else
        return E_FAIL;
    if (FAILED(hr))
        return hr;
    for (int i = 0; i < 6; ++i) {
        // The drivers deliver tenths, so a raw 235 is encoded as 23.5.
        const double v = raw[i] * 0.1;
        switch (m_nActiveDriver) {
        case DRIVER_PYROX2: put(i, EncodeTemperatureRanged(v)); break;
        // The humidity position depends on the driver: the second value for the dew-point logger,
        // the first for the fourth. The encoder must match the position, because humidity and
        // temperature words are made by different functions.
        case DRIVER_HYGREL: put(i, i == 1 ? EncodeHumidityChecked(v) : EncodeTemperatureChecked(v)); break;
        default:
            // The fourth logger has humidity and two temperatures.
            if (i < 3)
                put(i, i == 0 ? EncodeHumidityChecked(v) : EncodeTemperatureChecked(v));
            break;
        }
    }
    return hr;
}

// ---------------------------------------------------------------------------
// Chunks

uint32_t CZLM_General::ChannelsOf(const OffloadFileDetails& d) const
{
    // The first-generation logger records at most six channels; bits above
    // them name no channel a chunk could carry.
    const uint32_t layout = m_nActiveDriver == DRIVER_RILOSOFT ? (d.probeLayout & 0x3F) : d.probeLayout;
    // Example: a layout of 0x45 has bits 0, 2 and 6 set. With the wrapper active it is cut to 0x05
    // and gives 2 channels; with another driver it gives 3.
    return uint32_t(CountProbeBits(layout));
}

HRESULT CZLM_General::ConvertFamilyChunk(uint32_t batchId, uint32_t* pNum, int32_t** ppArr)
{
    uint32_t probes = 0, layout = 0, samples = 0;
    // The probe count comes from the driver and not from the batch cache, so this conversion also
    // works for a batch that was never listed. The caller must have made sure that family() is not
    // null.
    HRESULT hr = family()->GetBatchInformation(batchId, &probes, &layout, &samples);
    // A batch the driver does not know (no probes) cannot be told apart into
    // humidity and temperature values.
    if (SUCCEEDED(hr) && probes == 0)
        hr = E_FAIL;
    if (FAILED(hr)) {
        // The driver has already handed the block over, so it is released here. Callers can return
        // the failure directly, and the client has nothing left to free.
        com::taskFree(*ppArr);
        *ppArr = nullptr;
        *pNum = 0;
        return hr;
    }
    const uint32_t humidity = m_nActiveDriver == DRIVER_HYGREL ? 1 : 0;
    int32_t* a = *ppArr;
    // A missing block is treated as empty, whatever count came with it.
    const uint32_t n = a ? *pNum : 0;
    uint32_t column = 0;
    // Values lie sample after sample, and column wraps at the probe count. With 3 probes the
    // dew-point logger has humidity at indexes 1, 4 and 7, the fourth logger at 0, 3 and 6. This
    // holds only if each chunk starts with the first probe of a sample.
    for (uint32_t i = 0; i < n; ++i) {
        const double v = a[i] * 0.1;
        a[i] = Word(column == humidity ? EncodeHumidityChecked(v) : EncodeTemperatureChecked(v));
        if (++column == probes)
            column = 0;
    }
    return S_OK;
}

HRESULT CZLM_General::GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result)
{
    return ValueChunk(true, lBatchId, pNum, ppArr, result);
}

HRESULT CZLM_General::GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result)
{
    return ValueChunk(false, lBatchId, pNum, ppArr, result);
}

HRESULT CZLM_General::ValueChunk(bool first, uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result)
{
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    if (!pNum || !ppArr)
        return E_POINTER;

    // The wrapper is read row by row, so a chunk from it is a single sample, cut down to the
    // channels named in the batch's layout.
    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        int16_t v[6] = {}, row = 0;
        const HRESULT hr = FirstGenRow(first, lBatchId, v, &row);
        // The row flag is reported before the HRESULT is examined, so the caller receives it on a
        // failed read too.
        if (result)
            *result = row;
        if (hr != S_OK)
            return hr;
        // A row the wrapper did not read is no sample: the chunk is empty.
        if (row != 1) {
            *pNum = 0;
            *ppArr = nullptr;
            return S_OK;
        }
        // The row itself does not tell which channels were recorded. That comes from the cached
        // listing; for a batch that is not cached the layout is 0 and no channel is selected.
        const auto it = m_batchDetails.find(lBatchId);
        const uint32_t layout = it == m_batchDetails.end() ? 0 : it->second.probeLayout;
        const uint32_t n = it == m_batchDetails.end() ? 0 : ChannelsOf(it->second);
        int32_t* a = com::taskAllocArray<int32_t>(n);
        if (!a)
            return E_OUTOFMEMORY;
        uint32_t k = 0;
        // Packs the recorded channels together. Layout 0x05 puts v[0] and v[2] into a[0] and a[1].
        // The loop tests the same six bits that ChannelsOf counted, so k ends at n and never runs
        // past the block.
        for (uint32_t ch = 0; ch < kFirstGenChannels; ++ch)
            if (layout & (1u << ch))
                a[k++] = Word(EncodeFirstGenTemperature(v[ch], 0));
        *pNum = n;
        *ppArr = a;
        return S_OK;
    }

    if (m_nActiveDriver == DRIVER_PYROX2) {
        const HRESULT hr = first ? m_pPX2->GetFirstValueChunck(lBatchId, pNum, ppArr, result)
                                 : m_pPX2->GetNextValueChunck(lBatchId, pNum, ppArr, result);
        // Converted in place for any success code, from tenths to reading words. The block stays
        // the driver's allocation and passes to the caller, who frees it.
        if (SUCCEEDED(hr) && *ppArr)
            for (uint32_t i = 0; i < *pNum; ++i)
                (*ppArr)[i] = Word(EncodeTemperatureRanged((*ppArr)[i] * 0.1));
        return hr;
    }

    // The closed state, the wrapper and the second-generation driver have returned above, so
    // family() is not null here.
    HygrelFamilyMethods* fam = family();
    const HRESULT hr = first ? fam->GetFirstValueChunck(lBatchId, pNum, ppArr, result)
                             : fam->GetNextValueChunck(lBatchId, pNum, ppArr, result);
    // Only S_OK brings values to convert. Any other code is passed on with the outputs as the
    // driver left them.
    if (hr != S_OK)
        return hr;
    return ConvertFamilyChunk(lBatchId, pNum, ppArr);
}

HRESULT CZLM_General::GetAsynchChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, uint32_t* pNumDates,
                                      DATE** ppDates)
{
    if (m_nActiveDriver != DRIVER_HYGRANT4)
        return E_FAIL;
    if (!pNum || !ppArr)
        return E_POINTER;
    const HRESULT hr = m_pHygrant4->GetAsynchChunck(lBatchId, pNum, ppArr, pNumDates, ppDates);
    if (hr != S_OK)
        return hr;
    const HRESULT converted = ConvertFamilyChunk(lBatchId, pNum, ppArr);
    // ConvertFamilyChunk has already freed the values. The dates belong to the same chunk, so they
    // go too; otherwise the caller would hold dates for values that no longer exist.
    if (FAILED(converted) && ppDates) {
        com::taskFree(*ppDates);
        *ppDates = nullptr;
        if (pNumDates)
            *pNumDates = 0;
    }
    return converted;
}

// ---------------------------------------------------------------------------
// Run information and alarms

HRESULT CZLM_General::GetAlarmData(uint32_t lBatchId, uint32_t* pNum, _AlarmData** alarms)
{
    if (m_nActiveDriver != DRIVER_HYGREL)
        return E_FAIL;
    if (!pNum || !alarms)
        return E_POINTER;
    _HY1_AlarmData* from = nullptr;
    uint32_t n = 0;
    const HRESULT hr = m_pHygrel->GetAlarmData(lBatchId, &n, &from);
    if (FAILED(hr))
        return hr;
    // The driver's alarm records are a different type from the facade's, so they are copied one by
    // one into a new array that the caller owns. The driver's array is released whether or not
    // that allocation succeeds.
    _AlarmData* to = nullptr;
    if (from) {
        to = com::taskNewArray<_AlarmData>(n);
        if (!to) {
            com::taskDeleteArray(from, n);
            return E_OUTOFMEMORY;
        }
        for (uint32_t i = 0; i < n; ++i) {
            to[i].m_StartTime = from[i].m_StartTime;
            to[i].m_EndTime = from[i].m_EndTime;
            to[i].m_AlarmId = from[i].m_AlarmId;
            to[i].m_RelatedProbeId = from[i].m_RelatedProbeId;
            to[i].m_Type = ALARM_TYPE(from[i].m_Type);
            to[i].m_AlarmText = from[i].m_AlarmText;
        }
        com::taskDeleteArray(from, n);
    } else {
        // With no array the count is forced to 0, so a caller looping up to it never touches the
        // null pointer.
        n = 0;
    }
    *pNum = n;
    *alarms = to;
    return hr;
}

// ---------------------------------------------------------------------------
// Live values

HRESULT CZLM_General::ReadProbeValuesCore(int32_t* values, DATE* time, uint32_t* count)
{
    *count = 0;
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: {
        int16_t s[6] = {}, c[6] = {}, result = 0;
        const HRESULT hr = m_pRiloSoft->PX_GetRealTimeData(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &c[0], &c[1],
                                                           &c[2], &c[3], &c[4], &c[5], &result);
        if (FAILED(hr))
            return hr;
        // Without a new reading the wrapper answers no values.
        if (result != 1)
            return S_FALSE;
        // A live reading gives the encoder a second value for each channel, where downloaded rows
        // pass 0.
        for (int i = 0; i < 6; ++i)
            values[i] = Word(EncodeFirstGenTemperature(c[i], s[i]));
        // The wrapper's call brings no reading time, so the computer's local time stands in. The
        // check for an unchanged time in ReadProbeValuesEx therefore says little here; a missing
        // reading is told by S_FALSE instead.
        if (time)
            *time = com::nowLocal();
        *count = kFirstGenChannels;
        return hr;
    }
    case DRIVER_PYROX2:
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: {
        // Null for the second-generation driver, which has the same two calls on its own
        // interface. The conditionals below choose by this pointer.
        HygrelFamilyMethods* fam = family();
        int32_t n = 0;
        double cj = 0, v[kLiveValues] = {};
        HRESULT hr = fam ? fam->GetTemperatureValues(kLiveValues, &n, &cj, v)
                         : m_pPX2->GetTemperatureValues(kLiveValues, &n, &cj, v);
        if (FAILED(hr))
            return hr;
        // The result of the time query replaces that of the value read. ReadProbeValuesEx and
        // GetProbeValue ask for the time, so they discard the values when it cannot be read;
        // ReadProbeValues passes null and does not depend on it.
        if (time)
            hr = fam ? fam->GetTimeRead(time) : m_pPX2->GetTimeRead(time);
        // Keeps the loop inside both twelve-element arrays whatever count the driver reports: -1
        // becomes 0 and 20 becomes 12.
        const uint32_t delivered = uint32_t(std::clamp<int32_t>(n, 0, int32_t(kLiveValues)));
        const uint32_t humidity = m_nActiveDriver == DRIVER_HYGREL ? 1 : 0;
        for (uint32_t i = 0; i < delivered; ++i) {
            if (m_nActiveDriver == DRIVER_PYROX2)
                values[i] = Word(EncodeTemperatureRanged(v[i]));
            else
                values[i] = Word(i == humidity ? EncodeHumidityChecked(v[i]) : EncodeTemperatureChecked(v[i]));
        }
        *count = delivered;
        return hr;
    }
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

// The requested number is ignored. The caller's array must have room for twelve values, and the
// count actually delivered is not returned.
HRESULT CZLM_General::ReadProbeValues(uint32_t, int32_t* values)
{
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    if (!values)
        return E_POINTER;
    uint32_t n = 0;
    return ReadProbeValuesCore(values, nullptr, &n);
}

// Never a failure: a read that failed or brought nothing new (the driver's
// reading time did not move, or the wrapper had no reading) leaves the values
// and the time stamp as they were, which is how the client tells.
HRESULT CZLM_General::ReadProbeValuesEx(uint32_t, int32_t* values, DATE* timeStamp)
{
    // Without a driver there is nothing to read and nothing failed.
    if (m_nActiveDriver == DRIVER_NONE)
        return S_OK;
    if (!values || !timeStamp)
        return E_POINTER;
    // The read goes into a local buffer, so the caller's array stays untouched until the reading
    // is known to be new.
    int32_t words[kLiveValues];
    DATE time = 0;
    uint32_t n = 0;
    const HRESULT hr = ReadProbeValuesCore(words, &time, &n);
    // The remembered time starts at 0, so a reading stamped 0 also counts as nothing new. Repeated
    // calls between two readings of the logger return S_OK and change nothing.
    if (hr != S_OK || time == m_dtLastLiveTime)
        return S_OK;
    std::copy(words, words + n, values);
    m_dtLastLiveTime = time;
    *timeStamp = time;
    return S_OK;
}

HRESULT CZLM_General::GetProbeValue(int32_t lProbeId, ZLM_FormatData attrib, Variant* dateTime, Variant* val)
{
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    int32_t words[kLiveValues] = {};
    DATE time = 0;
    uint32_t n = 0;
    // Each call reads all values from the driver and picks one. It does not update
    // m_dtLastLiveTime, so it never makes ReadProbeValuesEx miss a reading.
    const HRESULT hr = ReadProbeValuesCore(words, &time, &n);
    // S_FALSE must leave here too: the wrapper then delivered no values, and the range check would
    // blame the probe id instead.
    if (hr != S_OK)
        return hr;
    // Probes count from 1 up to the number of values the driver delivered.
    if (lProbeId < 1 || uint32_t(lProbeId) > n)
        return E_INVALIDARG;
    const uint32_t w = uint32_t(words[lProbeId - 1]);
    if (dateTime)
        *dateTime = Variant::date(time);
    // Another format leaves val unchanged, while dateTime is still set and the call succeeds.
    if (val && attrib == FORMAT_DATA_RAW)
        *val = Variant::i4(int32_t(w));
    else if (val && attrib == FORMAT_DATA_DOUBLE)
        *val = Variant::r8(DecodeReadingOrError(w));
    return hr;
}

// ---------------------------------------------------------------------------
// Array offload

HRESULT CZLM_General::OffloadFileGetFirst(int32_t* lBatchId)
{
    return OffloadFileStep(true, lBatchId);
}

HRESULT CZLM_General::OffloadFileGetNext(int32_t* lBatchId)
{
    return OffloadFileStep(false, lBatchId);
}

HRESULT CZLM_General::OffloadFileStep(bool first, int32_t* lBatchId)
{
    DATE start = 0;
    uint32_t batch = 0, sampleTime = 0, samples = 0, probes = 0, layout = 0;
    BStr description;
    int32_t limits = 0, t[4] = {}, tm[4] = {};
    int16_t ok = 0;
    // Goes through the public listing methods so that the batch is cached, and a first step also
    // clears the caches. The details themselves are dropped here and can be read later with
    // FileOffloadedDetails.
    const HRESULT hr = first ? GetFirstOffloadFileDetails(&start, &batch, &sampleTime, &samples, &probes, &layout,
                                                          &description, &limits, &t[0], &t[1], &t[2], &t[3], &tm[0],
                                                          &tm[1], &tm[2], &tm[3], &ok)
                             : GetNextOffloadFileDetails(&start, &batch, &sampleTime, &samples, &probes, &layout,
                                                         &description, &limits, &t[0], &t[1], &t[2], &t[3], &tm[0],
                                                         &tm[1], &tm[2], &tm[3], &ok);
    if (FAILED(hr))
        return hr;
    // The end of the list, which the older listing reports through its flag, becomes a failure
    // here because this interface has no flag.
    if (ok == 0)
        return E_FAIL;
    if (lBatchId)
        *lBatchId = int32_t(batch);
    return hr;
}

HRESULT CZLM_General::IsFileOffloadReady(int32_t dwBatchId, VARIANT_BOOL* sValue)
{
    int16_t progress = 0;
    const HRESULT hr = IsOffloadBatchReady(uint32_t(dwBatchId), &progress);
    if (sValue && SUCCEEDED(hr))
        *sValue = progress == LOGGER_FINISHED_OFFLOADING ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return hr;
}

void CZLM_General::BuildSynchronousItemsArray(uint32_t batchId, Variant* pItemsArray, uint32_t count,
                                              const int32_t* values)
{
    const auto it = m_batchDetails.find(batchId);
    // Without cached details there is no start time, interval or layout to build rows from, so the
    // caller's variant keeps its old content.
    if (it == m_batchDetails.end() || !pItemsArray)
        return;
    const OffloadFileDetails& d = it->second;
    const uint32_t n = ChannelsOf(d);
    if (n == 0)
        return;
    // Values left over after the last complete sample are dropped: 20 values of 3 channels give 6
    // rows.
    const uint32_t rows = count / n;
    com::VariantArray a({rows, 1}, {n + 2, 1});
    // Inserts 0 for a batch with no rows yet. Because done is a reference, the addition after the
    // loop is remembered: if the first array had 40 rows, the next one starts at sample 40.
    uint32_t& done = m_arrayRows[batchId];
    for (uint32_t r = 0; r < rows; ++r) {
        // Column 1 is the date, cut to whole seconds; column 2 keeps the exact seconds since the
        // start of the batch. With 1500 ms and 11 samples before this one, s is 16.5 and the date
        // is the start plus 16 seconds. Channels follow from column 3, decoded from reading words.
        const double s = d.sampleTime * 0.001 * double(done + r);
        *a.at(int32_t(r + 1), 1) = Variant::date(d.startTime + std::trunc(s) / 86400.0);
        *a.at(int32_t(r + 1), 2) = Variant::r8(s);
        for (uint32_t c = 0; c < n; ++c)
            *a.at(int32_t(r + 1), int32_t(c + 3)) = Variant::r8(DecodeReadingOrError(uint32_t(values[r * n + c])));
    }
    done += rows;
    pItemsArray->clear();
    *pItemsArray = Variant::array(std::move(a));
}

void CZLM_General::BuildAsynchronousItemsArray(uint32_t batchId, Variant* pItemsArray, uint32_t count,
                                               const int32_t* values, uint32_t dateCount, const DATE* dates)
{
    const auto it = m_batchDetails.find(batchId);
    if (it == m_batchDetails.end() || !pItemsArray)
        return;
    const uint32_t n = ChannelsOf(it->second);
    if (n == 0)
        return;
    // One date per sample: rows without a date are not handed out.
    const uint32_t rows = std::min(count / n, dates ? dateCount : 0u);
    com::VariantArray a({rows, 1}, {n + 2, 1});
    for (uint32_t r = 0; r < rows; ++r) {
        *a.at(int32_t(r + 1), 1) = Variant::date(dates[r]);
        // Here column 2 is the time since the previous row, not since the start of the batch. The
        // first row of the array has no predecessor and gets an integer 0. Row counts are not
        // kept, because each row brings its own date.
        if (r == 0)
            *a.at(1, 2) = Variant::i4(0);
        else
            *a.at(int32_t(r + 1), 2) = Variant::r8(std::trunc((dates[r] - dates[r - 1]) * 86400.0 + 0.5 / 86400.0));
        for (uint32_t c = 0; c < n; ++c)
            *a.at(int32_t(r + 1), int32_t(c + 3)) = Variant::r8(DecodeReadingOrError(uint32_t(values[r * n + c])));
    }
    pItemsArray->clear();
    *pItemsArray = Variant::array(std::move(a));
}

HRESULT CZLM_General::FileOffloadGetFirst(int32_t batchId, int16_t* result, Variant* pItemsArray)
{
    // The outcome of the query is ignored on purpose of the default: if it fails without setting
    // synch, the batch is read as one with a fixed interval.
    int32_t synch = 1;
    GetRunInformation(batchId, OFFLOAD_FILE_IS_SYNCH, &synch);
    uint32_t count = 0;
    int32_t* values = nullptr;
    // Reading from the start again must also restart the computed times, or the first row would be
    // stamped as a continuation of the earlier download.
    m_arrayRows.erase(uint32_t(batchId));
    if (synch == 1) {
        const HRESULT hr = GetFirstValueChunck(uint32_t(batchId), &count, &values, result);
        if (hr == S_OK)
            BuildSynchronousItemsArray(uint32_t(batchId), pItemsArray, count, values);
        // The builder copies the values into the variant, so the block is freed here whether or
        // not an array was made.
        com::taskFree(values);
        return hr;
    }
    uint32_t dateCount = 0;
    DATE* dates = nullptr;
    const HRESULT hr = GetAsynchChunck(uint32_t(batchId), &count, &values, &dateCount, &dates);
    if (hr == S_OK)
        BuildAsynchronousItemsArray(uint32_t(batchId), pItemsArray, count, values, dateCount, dates);
    com::taskFree(values);
    com::taskFree(dates);
    // The asynchronous call has no row flag, so 1 is reported whatever happened; the return value
    // tells whether the read worked.
    if (result)
        *result = 1;
    return hr;
}

HRESULT CZLM_General::FileOffloadGetNext(int32_t batchId, int16_t* result, Variant* pItemsArray)
{
    uint32_t count = 0;
    int32_t* values = nullptr;
    // Continues with the synchronous reader and keeps the row count, so FileOffloadGetFirst has to
    // be called first for the times to begin at the start of the batch.
    const HRESULT hr = GetNextValueChunck(uint32_t(batchId), &count, &values, result);
    if (hr == S_OK)
        BuildSynchronousItemsArray(uint32_t(batchId), pItemsArray, count, values);
    com::taskFree(values);
    return hr;
}

HRESULT CZLM_General::FileOffloadedDetails(int32_t batchId, ZLM_FileOffloadAttrib attrib, Variant* varResult)
{
    if (!varResult)
        return E_POINTER;
    const int32_t a = attrib;
    // The attribute number selects the source: below 2000 run information, 2000 to 2999 and 3000
    // to 4999 simple limits, and from 5000 the cached batch details.
    if (a < 2000) {
        int32_t value = 0;
        const HRESULT hr = GetRunInformation(batchId, a, &value);
        if (FAILED(hr))
            return hr;
        varResult->clear();
        // Multiples of 3 are flags, returned as -1 or 0. Others up to 1000 are reading words and
        // are decoded, and the rest are plain integers. So 3 gives a flag, 4 a decoded reading and
        // 1001 an integer.
        if (a == OFFLOAD_FILE_IS_SYNCH || a % 3 == 0)
            *varResult = Variant::i2(value != 0 ? -1 : 0);
        else if (a <= 1000)
            *varResult = Variant::r8(DecodeReadingOrError(uint32_t(value)));
        else
            *varResult = Variant::i4(value);
        return hr;
    }
    // The limit number is the offset into the range: 2003 asks for limit 3. The batch id plays no
    // part for either limit range.
    if (a < 3000)
        return get_SimpleLimitAttribute(a - 2000, 1000, varResult);
    if (a < 5000) {
        Variant kind;
        const HRESULT hr = get_SimpleLimitAttribute(a - 3000, 1001, &kind);
        if (FAILED(hr))
            return hr;
        int32_t k = -1;
        // A kind that is not a number, or is neither 0 nor 1, fails before varResult is changed.
        if (!kind.toInt32(k) || (k != 0 && k != 1))
            return E_FAIL;
        varResult->clear();
        *varResult = Variant::bstr(k == 0 ? "Temperature" : "Humidity");
        return hr;
    }
    // These attributes need the batch to have been listed since the last first call; they do not
    // ask the driver.
    const auto it = m_batchDetails.find(uint32_t(batchId));
    if (it == m_batchDetails.end())
        return E_FAIL;
    const OffloadFileDetails& d = it->second;
    Variant v;
    switch (a) {
    case OFFLOAD_FILE_START_RUN_DATE: v = Variant::date(d.startTime); break;
    case OFFLOAD_FILE_START_INTERVAL: v = Variant::r8(d.sampleTime * 0.001); break;
    case OFFLOAD_FILE_NUMBER_CHANNELS:
    case OFFLOAD_FILE_NUMBER_OF_PROBES: v = Variant::i4(int32_t(d.probes)); break;
    case OFFLOAD_FILE_PROBE_LAYOUT: v = Variant::i4(int32_t(d.probeLayout)); break;
    case OFFLOAD_FILE_DESCRIPTION: v = Variant::bstr(d.description); break;
    case OFFLOAD_FILE_NUMBER_OF_SAMPLES: v = Variant::i4(int32_t(d.samples)); break;
    case OFFLOAD_FILE_NUMBER_OF_LIMITS: v = Variant::i4(d.limits); break;
    default:
        if (a >= OFFLOAD_FILE_LIMIT_1_Time && a <= OFFLOAD_FILE_LIMIT_4_Temperature) {
            // Time and temperature alternate for each limit, beginning with the time of limit 1.
            // Offset 0 is limitTime[0], offset 1 is limitTemperature[0] and offset 5 is
            // limitTemperature[2]. The temperature is returned as a reading word, not decoded.
            const int limit = (a - OFFLOAD_FILE_LIMIT_1_Time) / 2;
            v = Variant::i4((a - OFFLOAD_FILE_LIMIT_1_Time) % 2 == 0 ? d.limitTime[limit]
                                                                      : d.limitTemperature[limit]);
            break;
        }
        return S_FALSE;
    }
    // The answer is built in a local variant first, so an unknown attribute, which returns
    // S_FALSE, leaves the caller's variant as it was.
    varResult->clear();
    *varResult = std::move(v);
    return S_OK;
}

}  // namespace qrv::facade

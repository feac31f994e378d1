/*
 * Answers driver interface calls by passing them to the shared application object and copying its
 * results into the caller's out parameters. Settings such as units, limits and start times are
 * asked of the logger during the call, readings come from a snapshot the application hands out,
 * and batch questions are answered from the batch records it keeps. Out pointers are tested before
 * they are written through, so a caller may pass null for a result it does not want, except in
 * GetAlarmData.
 */
#include "drivers/dewpoint/hygrel1.h"

#include "drivers/dewpoint/alarms.h"
#include "platform/com/taskmem.h"

#include <cmath>

namespace qrv::hygrel {
namespace {

constexpr int32_t kProbes = 4;

// Header field of each run information id: a flag byte or a signed word.
struct RunField {
    // Position in the batch header; a signed word takes this byte as its low half and the next one
    // as its high half.
    size_t offset;
    bool flag;
};
// The run information id is the index, so the order is part of the interface. Ids 0 to 11 are
// groups of flag, lower limit and upper limit for air, humidity and the two thermocouples; 12 and
// 13 are the flag and the single limit of Delta T. The word offsets are those LimitsFromHeader
// uses: id 4 reads the lower humidity limit at 72.
constexpr RunField kRunFields[14] = {
    {83, true}, {68, false}, {70, false}, {84, true}, {72, false}, {74, false}, {80, true},
    {56, false}, {58, false}, {81, true}, {60, false}, {62, false}, {85, true}, {76, false},
};

// Indexed by limit number, in the same order as kChannelOfLimit in the application; a change of
// order has to be made in both.
const char* const kLimitNames[kLimitCount] = {"T.air\xC2\xB0", "RH %", "TC1\xC2\xB0", "TC2\xC2\xB0", "Delta T"};

}  // namespace

CHygrelApp& TheHygrelApp()
{
    // Built on the first call and destroyed at process exit; the language makes the first
    // construction thread-safe.
    static CHygrelApp app;
    return app;
}

HRESULT CHygrel1::IsSupported(int32_t type, int32_t* bIsSupported)
{
    if (bIsSupported)
        *bIsSupported = type == 0 || type == 4 ? 1 : 0;
    return S_OK;
}

HRESULT CHygrel1::get_NumberOfProbes(int32_t* pVal)
{
    if (pVal)
        *pVal = kProbes;
    return S_OK;
}

HRESULT CHygrel1::GetRawADC(int32_t, int32_t*)
{
    return S_OK;
}

HRESULT CHygrel1::get_LoggerId(int32_t* pVal)
{
    Variant v;
    // The read can succeed without a value, when the logger answers with a status other than 1.
    // The variant is then empty, and the caller's number stays as it was although the result is a
    // success.
    const HRESULT hr = m_app.ReadParameter(kParamLoggerId, v);
    int32_t id = 0;
    if (SUCCEEDED(hr) && pVal && v.toInt32(id))
        *pVal = id;
    return hr;
}

HRESULT CHygrel1::GetTemperature(int32_t, double*)
{
    return S_OK;
}

HRESULT CHygrel1::GetTemperatureValues(uint32_t, int32_t* lArraySize, double* cj, double* values)
{
    const drivers::ReadingsSnapshot s = m_app.TakeReadings();
    // The size is reported even when the readings fail, and the caller's array must have room for
    // 12 values.
    if (lArraySize)
        *lArraySize = 12;
    // The logger has four channels: the other values never carry a reading.
    if (values)
        for (size_t i = 4; i < 12; ++i)
            values[i] = drivers::kNoReading;
    // Slot 0 goes to `cj` and slots 1 to 4 to the first four values. After an error these outputs
    // keep their old contents, so the caller has to look at the result first.
    if (s.lastError == S_OK) {
        if (values)
            for (size_t i = 0; i < 4; ++i)
                values[i] = s.slots[i + 1];
        if (cj)
            *cj = s.slots[0];
    }
    return s.lastError;
}

CHygrel1::OffloadDetails CHygrel1::Describe(const drivers::BatchInfo& b)
{
    // Words in the batch header have the low byte first. The sample count at 18 is the one
    // ScanSlots has already cut to what the data area holds.
    const auto word = [&](size_t at) { return uint32_t(b.header[at] | (b.header[at + 1] << 8)); };
    OffloadDetails d;
    d.startTime = b.startTime;
    d.batchId = word(0);
    d.sampleTime = word(14);
    d.samples = word(18);
    d.probes = uint32_t(b.probes);
    d.probeLayout = b.probeLayout;
    d.description = b.description;
    d.limits = 0;
    return d;
}

HRESULT CHygrel1::GetStartStopTemp(double*, double*)
{
    return S_OK;
}

HRESULT CHygrel1::PutStartStopTemp(double, double)
{
    return S_OK;
}

HRESULT CHygrel1::GetStartStopTime(DATE* dtStart, DATE* dtStop)
{
    // Locals take the results because the application may fill in the start before the read of the
    // stop fails; the caller then sees neither.
    double start = 0, stop = 0;
    const HRESULT hr = m_app.GetStartStopTime(start, stop);
    if (SUCCEEDED(hr)) {
        if (dtStart)
            *dtStart = start;
        if (dtStop)
            *dtStop = stop;
    }
    return hr;
}

HRESULT CHygrel1::PutStartStopTime(DATE dtStart, DATE dtStop)
{
    return m_app.PutStartStopTime(dtStart, dtStop);
}

HRESULT CHygrel1::get_LoggerType(uint8_t* pVal)
{
    Variant v;
    const HRESULT hr = m_app.ReadParameter(kParamLoggerType, v);
    if (SUCCEEDED(hr) && pVal && v.asUi1())
        *pVal = *v.asUi1();
    return hr;
}

HRESULT CHygrel1::get_TemperatureUnits(int32_t* pVal)
{
    Variant v;
    // Asks the logger itself, whereas GetAlarmData uses the unit the application remembers.
    const HRESULT hr = m_app.ReadParameter(kParamUnits, v);
    if (SUCCEEDED(hr) && pVal && v.asUi1())
        *pVal = *v.asUi1();
    return hr;
}

HRESULT CHygrel1::put_TemperatureUnits(int32_t newVal)
{
    return m_app.PutTemperatureUnits(newVal);
}

HRESULT CHygrel1::GetCalibrationData(int32_t pack, int32_t id, Variant* varResult)
{
    // The logger has one probe pack; another pack gives nothing, and no
    // error.
    if (pack != 0)
        return S_OK;
    // A copy is taken once, so that the fields used below belong to the same calibration even if a
    // logger is opened meanwhile.
    const DewPointCalibration cal = m_app.Calibration();
    Variant v;
    switch (id) {
    case 0: v = Variant::bstr(cal.Name()); break;
    case 1: v = Variant::bstr(std::string()); break;
    // This is the name as last read; get_strLoggerName asks the logger again.
    case 6: v = Variant::bstr(m_app.LoggerName()); break;
    case 7: v = Variant::i4(m_app.FirmwareMajor()); break;
    case 8: v = Variant::i4(m_app.FirmwareMinor()); break;
    // Succeeds with an empty variant.
    case 1000: break;
    case 2:
    case 3:
    case 4:
    case 5:
        // The record exists only once a logger has been opened.
        if (!cal.present)
            return E_FAIL;
        if (id == 2)
            v = Variant::r8(cal.Date());
        else if (id == 3)
            v = Variant::r8(cal.gain);
        else if (id == 4)
            v = Variant::r8(cal.offset);
        else
            v = Variant::i4(0);
        break;
    default:
        return E_FAIL;
    }
    if (varResult)
        *varResult = std::move(v);
    return S_OK;
}

HRESULT CHygrel1::get_NumberOfSimpleLimits(int32_t* pVal)
{
    if (pVal)
        *pVal = kLimitCount;
    return S_OK;
}

HRESULT CHygrel1::GetSimpleLimit(int32_t nId, int32_t* bIsEnabled, double* lower, double* upper)
{
    long enabled = 0;
    double lo = 0, hi = 0;
    // The application checks the limit number and converts the unit; the outputs are touched only
    // after a successful read.
    const HRESULT hr = m_app.GetLimit(nId, enabled, lo, hi);
    if (SUCCEEDED(hr)) {
        if (bIsEnabled)
            *bIsEnabled = int32_t(enabled);
        if (lower)
            *lower = lo;
        if (upper)
            *upper = hi;
    }
    return hr;
}

HRESULT CHygrel1::SetSimpleLimit(int32_t nId, int32_t bIsEnabled, double lower, double upper)
{
    return m_app.PutLimit(nId, bIsEnabled, lower, upper);
}

HRESULT CHygrel1::get_SimpleLimitAttribute(int32_t limit, int32_t attribute, Variant* pVal)
{
    if (!pVal)
        return S_OK;
    // Names and the humidity mark can be asked for under two numbers each. Attributes 3 and 4 are
    // -20 and 60 for the temperature limits, 0 and 100 for humidity, 0 and 30 for Delta T. An
    // attribute without a case leaves the variant unchanged and still succeeds.
    switch (attribute) {
    case 1:
    case 1000:
        if (limit >= 0 && limit < kLimitCount)
            *pVal = Variant::bstr(kLimitNames[limit]);
        break;
    case 2:
    case 1001:
        *pVal = Variant::i4(limit == 1 ? 1 : 0);
        break;
    case 3:
        *pVal = Variant::r8(limit == 1 || limit == 4 ? 0.0 : -20.0);
        break;
    case 4:
        *pVal = Variant::r8(limit == 1 ? 100.0 : limit == 4 ? 30.0 : 60.0);
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT CHygrel1::GetBatchInformation(uint32_t batchId, uint32_t* dwNoProbes, uint32_t* dwLayout,
                                      uint32_t* dwNoSamples)
{
    drivers::BatchInfo b;
    // An unknown batch leaves the outputs unchanged and counts as success, so callers should set
    // them beforehand.
    if (!m_app.FindBatch(batchId, b))
        return S_OK;
    if (dwNoProbes)
        *dwNoProbes = uint32_t(b.probes);
    if (dwLayout)
        *dwLayout = b.probeLayout;
    if (dwNoSamples)
        *dwNoSamples = uint32_t(b.rows);
    return S_OK;
}

HRESULT CHygrel1::GetAlarmData(uint32_t lBatchId, uint32_t* pNum, drivers::_HY1_AlarmData** alarms)
{
    if (!pNum || !alarms)
        return E_POINTER;
    *pNum = 0;
    *alarms = nullptr;
    drivers::BatchInfo b;
    std::vector<uint8_t> events;
    if (!m_app.BatchEvents(lBatchId, b, events))
        return S_FALSE;
    // A batch given up after failed reads has no events to give.
    if (b.givenUp)
        return E_FAIL;
    // Whole records are counted; a trailing partial one is dropped. With none, the caller gets a
    // count of 0 and a null array.
    const size_t count = events.size() / kEventRecordSize;
    if (count == 0)
        return S_OK;
    drivers::_HY1_AlarmData* out = com::taskNewArray<drivers::_HY1_AlarmData>(count);
    if (!out)
        return E_OUTOFMEMORY;
    const AlarmLimits limits = LimitsFromHeader(b.header);
    // The unit is read once so that the texts of one call agree.
    const bool fahrenheit = m_app.TemperatureUnits() == 1;
    for (size_t i = 0; i < count; ++i)
        out[i] = DecodeAlarm(events.data() + i * kEventRecordSize, b.startTime, limits, fahrenheit);
    *pNum = uint32_t(count);
    *alarms = out;
    return S_OK;
}

HRESULT CHygrel1::GetRunInformation(uint32_t lBatchId, int32_t nId, int32_t* data)
{
    // Cleared first, so that a caller who ignores the result finds 0 and not an old value.
    if (data)
        *data = 0;
    drivers::BatchInfo b;
    // A batch counts only once it is done; this test comes before the id check, so an unknown
    // batch with a bad id gives S_FALSE.
    if (!m_app.FindBatch(lBatchId, b) || !b.done)
        return S_FALSE;
    // Keeps the id within the 14 entries of the table.
    if (nId < 0 || nId > 13)
        return E_FAIL;
    const RunField f = kRunFields[nId];
    // A flag is widened as an unsigned byte; a word passes through int16_t first, so that 0xFF38
    // becomes -200 and not 65336.
    const int32_t v = f.flag ? int32_t(b.header[f.offset])
                             : int32_t(int16_t(uint16_t(b.header[f.offset] | (b.header[f.offset + 1] << 8))));
    if (data)
        *data = v;
    return S_OK;
}

HRESULT CHygrel1::StartLogging(int32_t loggingType)
{
    // Type 0 is accepted without sending a command.
    if (loggingType == 0)
        return S_OK;
    if (loggingType == 1)
        return m_app.SendCommand(kStartLogging);
    return E_FAIL;
}

HRESULT CHygrel1::get_strLoggerName(BStr* pVal)
{
    std::string name;
    const HRESULT hr = m_app.ReadName(name);
    if (SUCCEEDED(hr) && pVal)
        *pVal = name;
    return hr;
}

}  // namespace qrv::hygrel

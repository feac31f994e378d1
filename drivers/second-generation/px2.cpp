/*
 * Turns calls on the PX2 object into logger commands and converts the raw answers into
 * temperatures, dates, texts and limits. The methods ask the shared application object for
 * configuration bytes, setup parameters or ADC values and unpack them into the caller's out
 * pointers. Temperature methods load the calibration first, then read the cold junction, then the
 * probe, because the conversion needs all three. Paint records and setup words hold the high byte
 * first, while the log headers unpacked by Describe hold the low byte first.
 */
#include "drivers/second-generation/px2.h"

#include "platform/com/date.h"

#include <cmath>
#include <cstring>

namespace qrv::pyrox2 {
namespace {

constexpr int kPaintNameLength = 21;
// The entry count follows 21 name bytes, four 2-byte temperatures and four 2-byte times: 21 + 8 +
// 8 = 37. A change to the name length moves every later field.
constexpr int kPaintEntriesOffset = 37;

// High byte first, as in paint records: bytes 0x02 0x58 give 600. The result is unsigned, so it
// never comes out negative.
uint16_t BigWord(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// Low byte first, as in log headers: bytes 0x58 0x02 give 600. The caller must make sure that at +
// 1 lies inside the header.
uint16_t LowWord(const std::vector<uint8_t>& h, size_t at)
{
    return uint16_t(h[at] | (h[at + 1] << 8));
}

}  // namespace

CPyrox2App& ThePyrox2App()
{
    // Built on the first call, and the language guarantees a single construction even when two
    // threads arrive together. Its destructor runs at process exit or module unload.
    static CPyrox2App app;
    return app;
}

// Reads one fixed-size paint record and splits it into name, limits and entry count. The stored
// count is read from the logger on every call, so valid ids are 0 to count - 1 as the logger knows
// them now. Nothing is handed out unless the whole record arrived.
HRESULT CPX2::GetPaintInformation(int32_t id, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1,
                                  int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1, int32_t* lTemp2,
                                  int32_t* lTemp3, int32_t* lTemp4)
{
    uint8_t count = 0;
    HRESULT hr = m_app.ReadConfigByte(kPaintCountAddress, count);
    if (FAILED(hr))
        return hr;
    if (id < 0 || id >= count)
        return E_INVALIDARG;
    std::vector<uint8_t> rec;
    hr = m_app.ReadConfigRange(id * kPaintTypeSize, kPaintTypeSize, rec);
    if (FAILED(hr) || rec.size() != size_t(kPaintTypeSize))
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (strName) {
        size_t n = 0;
        // A name that fills all 21 bytes has no terminator, so the length bound ends the loop as
        // well as a zero byte.
        while (n < size_t(kPaintNameLength) && rec[n] != 0)
            ++n;
        strName->assign(reinterpret_cast<const char*>(rec.data()), n);
    }
    int32_t* temps[4] = {lTemp1, lTemp2, lTemp3, lTemp4};
    int32_t* times[4] = {lTime1, lTime2, lTime3, lTime4};
    for (size_t i = 0; i < 4; ++i) {
        if (temps[i])
            *temps[i] = BigWord(rec.data() + 21 + 2 * i);
        if (times[i])
            *times[i] = BigWord(rec.data() + 29 + 2 * i);
    }
    if (lNumberEntries)
        *lNumberEntries = rec[kPaintEntriesOffset];
    return S_OK;
}

// Packs the arguments into the layout GetPaintInformation reads and writes them over an existing
// record. To add a paint type, raise the count with put_NumberPaintTypes first, because an id at
// or above the stored count is rejected here.
HRESULT CPX2::SetPaintInformation(int32_t id, const BStr& strName, int32_t lNumberEntries, int32_t lTime1,
                                  int32_t lTime2, int32_t lTime3, int32_t lTime4, int32_t lTemp1, int32_t lTemp2,
                                  int32_t lTemp3, int32_t lTemp4)
{
    uint8_t count = 0;
    const HRESULT hr = m_app.ReadConfigByte(kPaintCountAddress, count);
    if (FAILED(hr))
        return hr;
    if (id < 0 || id >= count)
        return E_INVALIDARG;
    // Starting from zeros ends a short name with zero bytes; a name longer than 21 bytes is cut.
    uint8_t rec[kPaintEntriesOffset + 1] = {};
    std::memcpy(rec, strName.data(), std::min<size_t>(kPaintNameLength, strName.size()));
    const int32_t temps[4] = {lTemp1, lTemp2, lTemp3, lTemp4};
    const int32_t times[4] = {lTime1, lTime2, lTime3, lTime4};
    for (size_t i = 0; i < 4; ++i) {
        // Only the low 16 bits of each limit are stored: 600 becomes 0x02 0x58, and 65536 would be
        // stored as 0.
        rec[21 + 2 * i] = uint8_t(temps[i] >> 8);
        rec[22 + 2 * i] = uint8_t(temps[i]);
        rec[29 + 2 * i] = uint8_t(times[i] >> 8);
        rec[30 + 2 * i] = uint8_t(times[i]);
    }
    rec[kPaintEntriesOffset] = uint8_t(lNumberEntries);
    return m_app.WriteConfigRange(rec, id * kPaintTypeSize, int(sizeof rec));
}

HRESULT CPX2::get_NumberPaintTypes(int32_t* pVal)
{
    uint8_t count = 0;
    const HRESULT hr = m_app.ReadConfigByte(kPaintCountAddress, count);
    if (SUCCEEDED(hr) && pVal)
        *pVal = count;
    return hr;
}

HRESULT CPX2::put_NumberPaintTypes(int32_t newVal)
{
    // The count is one byte in the logger, so 0 to 255 can be stored. S_FALSE comes back when the
    // logger answers but does not accept the write.
    return m_app.WriteConfigByte(kPaintCountAddress, uint8_t(newVal));
}

// Types 0 and 10 depend on the firmware being at least major version 5; 2, 3 and 4 are supported
// on all firmware. An unknown type is answered with 0 and S_OK, not with an error.
HRESULT CPX2::IsSupported(int32_t type, int32_t* bIsSupported)
{
    int32_t v = 0;
    switch (type) {
    case 0:
    case 10:
        v = m_app.FirmwareMajor() >= 5 ? 1 : 0;
        break;
    case 2:
    case 3:
    case 4:
        v = 1;
        break;
    default:
        v = 0;
        break;
    }
    if (bIsSupported)
        *bIsSupported = v;
    return S_OK;
}

HRESULT CPX2::get_NumberOfProbes(int32_t* pVal)
{
    // A failed ADC read is reported through the value, as -1, while the result stays S_OK. With a
    // null pointer the logger is not asked at all.
    if (pVal)
        *pVal = m_app.ProbeCountFromAdc();
    return S_OK;
}

HRESULT CPX2::GetRawADC(int32_t channel, int32_t* rawVal)
{
    uint16_t v = 0;
    const HRESULT hr = m_app.ReadAdc(channel, v);
    if (SUCCEEDED(hr) && rawVal)
        *rawVal = v;
    return hr;
}

HRESULT CPX2::get_LoggerId(int32_t* pVal)
{
    std::vector<uint8_t> id;
    const HRESULT hr = m_app.ReadConfigRange(kLoggerIdAddress, kLoggerIdLength, id);
    // The id is stored high byte first: 0x12 0x34 gives 18 * 256 + 52 = 4660.
    if (SUCCEEDED(hr) && id.size() == size_t(kLoggerIdLength) && pVal)
        *pVal = id[0] * 256 + id[1];
    return hr;
}

// Both packs share ADC channel 0 for the cold junction and differ only in the offset from their
// calibration record, so LoadCalibration must have run before this.
HRESULT CPX2::ColdJunction(int pack, bool settle, double& tenths)
{
    uint16_t raw = 0;
    HRESULT hr = m_app.ReadAdc(0, raw);
    // With settle, the first conversion is thrown away and only the second, taken after the pause,
    // decides both the value and the result.
    if (settle) {
        m_app.Pause(250);
        hr = m_app.ReadAdc(0, raw);
    }
    if (SUCCEEDED(hr))
        tenths = ColdJunctionTenths(raw, m_app.Calibration(pack).ColdJunctionOffset());
    return hr;
}

// Channel 0 is the cold junction itself and 1 to 12 are the probes. The result is in degrees, or
// untouched when a step fails.
HRESULT CPX2::GetTemperature(int32_t channel, double* dblTemp)
{
    HRESULT hr = m_app.LoadCalibration();
    if (FAILED(hr))
        return hr;
    // Six probes per pack: channel 6 gives 5 / 6 = 0 and channel 7 gives 6 / 6 = 1. Channel 0 also
    // lands on pack 0, since integer division rounds -1 / 6 towards zero.
    int pack = (channel - 1) / 6;
    if (pack < 0 || pack > 1)
        pack = 0;
    double cj = 0;
    hr = ColdJunction(pack, false, cj);
    if (FAILED(hr))
        return hr;
    if (channel == 0) {
        if (dblTemp)
            *dblTemp = cj * 0.1;
        return hr;
    }
    uint16_t raw = 0;
    hr = m_app.ReadAdc(channel, raw);
    if (FAILED(hr))
        return hr;
    // The cold junction goes in as whole tenths, so 253.7 is cut to 253 before the conversion.
    if (dblTemp)
        *dblTemp = ConvertRawToTemperature(raw, m_app.PackConversion(pack, long(cj)));
    return hr;
}

// Hands out a snapshot of the stored readings without sending ADC commands of its own. The size is
// reported as 12 even when the last error blocks the values, and a non-null values array must have
// room for 12 doubles.
HRESULT CPX2::GetTemperatureValues(uint32_t, int32_t* lArraySize, double* cj, double* values)
{
    const drivers::ReadingsSnapshot s = m_app.TakeReadings();
    if (lArraySize)
        *lArraySize = 12;
    if (s.lastError == S_OK) {
        if (values)
            for (size_t i = 0; i < 12; ++i)
                values[i] = s.slots[i + 1];
        if (cj)
            *cj = s.slots[0];
    }
    return s.lastError;
}

CPX2::OffloadDetails CPX2::Describe(const drivers::BatchInfo& b)
{
    const std::vector<uint8_t>& h = b.header;
    OffloadDetails d;
    // The header keeps day, month, two-digit year, hour, minute and second in bytes 0 to 5, while
    // makeDate takes the year first.
    com::makeDate(2000 + h[2], h[1], h[0], h[3], h[4], h[5], d.startTime);
    d.batchId = LowWord(h, 6);
    d.sampleTime = LowWord(h, 8);
    // Bytes 10 and 11 no longer hold the logger's total here: ScanSlots replaced them with the
    // number of rows, which is samples per probe.
    d.samples = LowWord(h, 10);
    d.probes = uint32_t(b.probes);
    d.probeLayout = LowWord(h, 12);
    d.description = b.description;
    d.limits = h[14];
    d.hasLimitValues = true;
    for (size_t i = 0; i < 4; ++i) {
        d.temps[i] = LowWord(h, 15 + 2 * i);
        d.times[i] = LowWord(h, 23 + 2 * i);
    }
    return d;
}

HRESULT CPX2::GetStartStopTemp(double* dblStart, double* dblStop)
{
    uint16_t start = 0, stop = 0;
    HRESULT hr = m_app.ReadSetupParameter(kParamStartTemperature, start);
    if (FAILED(hr))
        return hr;
    hr = m_app.ReadSetupParameter(kParamStopTemperature, stop);
    if (FAILED(hr))
        return hr;
    if (dblStart)
        *dblStart = int16_t(start);
    // The word is signed, so 0xFFF6 must come out as -10 and not as 65526.
    if (dblStop)
        *dblStop = int16_t(stop);
    return hr;
}

HRESULT CPX2::PutStartStopTemp(double dblStart, double dblStop)
{
    // Fractions are cut towards zero, so -10.7 is stored as -10, or 0xFFF6. The value must fit
    // -32768 to 32767 for the int16_t step to be defined.
    HRESULT hr = m_app.WriteSetupParameter(kParamStartTemperature, uint16_t(int16_t(std::trunc(dblStart))));
    if (FAILED(hr))
        return hr;
    return m_app.WriteSetupParameter(kParamStopTemperature, uint16_t(int16_t(std::trunc(dblStop))));
}

// Each moment takes three consecutive parameters: year, month with day, hour with minute. 15 March
// 2024 08:30 is stored as 24, 0x030F and 0x081E; seconds are not stored and read back as 0.
HRESULT CPX2::GetStartStopTime(DATE* dtStart, DATE* dtStop)
{
    DATE* out[2] = {dtStart, dtStop};
    for (int k = 0; k < 2; ++k) {
        uint16_t year = 0, monthDay = 0, hourMinute = 0;
        const int first = k == 0 ? kParamStartYear : kParamStopYear;
        HRESULT hr = m_app.ReadSetupParameter(first, year);
        if (SUCCEEDED(hr))
            hr = m_app.ReadSetupParameter(first + 1, monthDay);
        if (SUCCEEDED(hr))
            hr = m_app.ReadSetupParameter(first + 2, hourMinute);
        if (FAILED(hr))
            return hr;
        DATE d = 0;
        com::makeDate(2000 + (year & 0xFF), monthDay >> 8, monthDay & 0xFF, hourMinute >> 8, hourMinute & 0xFF, 0, d);
        if (out[k])
            *out[k] = d;
    }
    return S_OK;
}

HRESULT CPX2::PutStartStopTime(DATE dtStart, DATE dtStop)
{
    const DATE in[2] = {dtStart, dtStop};
    for (int k = 0; k < 2; ++k) {
        CivilTime t;
        if (!com::splitDate(in[k], t))
            return E_INVALIDARG;
        const int first = k == 0 ? kParamStartYear : kParamStopYear;
        // Only the offset from 2000 is kept, in one byte, so years 2000 to 2255 survive the round
        // trip through GetStartStopTime.
        HRESULT hr = m_app.WriteSetupParameter(first, uint16_t((t.year - 2000) & 0xFF));
        if (SUCCEEDED(hr))
            hr = m_app.WriteSetupParameter(first + 1, uint16_t((t.month << 8) | t.day));
        if (SUCCEEDED(hr))
            hr = m_app.WriteSetupParameter(first + 2, uint16_t((t.hour << 8) | t.minute));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CPX2::get_LoggerType(uint8_t* pVal)
{
    uint8_t v = 0;
    const HRESULT hr = m_app.ReadConfigByte(kLoggerTypeAddress, v);
    if (SUCCEEDED(hr) && pVal)
        *pVal = v;
    return hr;
}

HRESULT CPX2::get_TemperatureUnits(int32_t* pVal)
{
    long units = 0;
    const HRESULT hr = m_app.GetTemperatureUnits(units);
    if (SUCCEEDED(hr) && pVal)
        *pVal = int32_t(units);
    return hr;
}

HRESULT CPX2::put_TemperatureUnits(int32_t newVal)
{
    return m_app.PutTemperatureUnits(newVal);
}

// Chooses one value by id: 0 to 5 come from the pack's calibration record, 6 to 8 describe the
// logger, and 1000 to 1006 are measured during the call. The result's type follows the id, and
// varResult is left alone on every failure.
HRESULT CPX2::GetCalibrationData(int32_t pack, int32_t id, Variant* varResult)
{
    HRESULT hr = m_app.LoadCalibration();
    if (FAILED(hr))
        return hr;
    // A pack the logger does not have gives nothing, and no error.
    if (pack < 0 || pack >= m_app.ProbePacks())
        return S_OK;
    // A pack whose record could not be read has no calibration to give.
    if (!m_app.Calibration(pack).loaded)
        return E_FAIL;
    const CalibrationRecord& rec = m_app.Calibration(pack);
    Variant v;
    switch (id) {
    case 0: v = Variant::bstr(rec.Text0()); break;
    case 1: v = Variant::bstr(rec.Text1()); break;
    case 2: v = Variant::r8(rec.Date()); break;
    case 3: v = Variant::r8(rec.gain); break;
    case 4: v = Variant::r8(rec.offset); break;
    case 5: v = Variant::i4(rec.ColdJunctionOffset()); break;
    case 6: v = Variant::bstr(m_app.LoggerName()); break;
    case 7: v = Variant::i4(m_app.FirmwareMajor()); break;
    case 8: v = Variant::i4(m_app.FirmwareMinor()); break;
    case 1000: {
        double cj = 0;
        hr = ColdJunction(pack, true, cj);
        if (FAILED(hr))
            return hr;
        v = Variant::r8(cj * 0.1);
        break;
    }
    default: {
        if (id < 1001 || id > 1006)
            return E_FAIL;
        double cj = 0;
        hr = ColdJunction(pack, true, cj);
        if (FAILED(hr))
            return hr;
        // Turns the pack's own probe number into a logger channel: pack 1 with id 1003 gives 6 + 3
        // = 9.
        const int channel = pack * 6 + (id - 1000);
        uint16_t raw = 0;
        // This first conversion only switches the input over; its value and result are replaced by
        // the second read after the pause.
        m_app.ReadAdc(channel, raw);
        m_app.Pause(120);
        hr = m_app.ReadAdc(channel, raw);
        if (FAILED(hr))
            return hr;
        v = Variant::r8(ConvertRawToTemperature(raw, m_app.PackConversion(pack, long(cj))));
        break;
    }
    }
    if (varResult)
        *varResult = std::move(v);
    return hr;
}

// The name is not served through this property; GetCalibrationData returns it under id 6.
HRESULT CPX2::get_strLoggerName(BStr*)
{
    return E_FAIL;
}

}  // namespace qrv::pyrox2

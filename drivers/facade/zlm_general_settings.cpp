// CZLM_General: identity, status, settings, clock, texts, paint types, limits
// and numbered values, by driver.
#include "drivers/facade/conversions.h"
#include "drivers/facade/zlm_general.h"
#include "platform/com/date.h"

#include <cstdio>

namespace qrv::facade {

using namespace qrv::drivers;

namespace {

// The clock as the drivers give it: the year as the Variant's 32-bit value,
// every other part as the low byte of its Variant, taken as signed.
DATE ClockDate(const Variant (&v)[6])
{
    // Only the low 8 bits count, and bit 7 is the sign: 268 is 0x10C and gives 12, while 200 is
    // 0xC8 and gives -56. A part that goes negative this way is left for makeDate to judge. The
    // year is read apart from this because a value such as 2020 does not fit in a byte.
    auto part = [](const Variant& x) {
        int32_t n = 0;
        x.toInt32(n);
        return int32_t(int8_t(uint8_t(n & 0xFF)));
    };
    // The six Variants stand in the order of GetRealTimeClock: hour, minute, second, day, month,
    // year. makeDate takes the date first, hence the indexes 5, 4, 3 and then 0, 1, 2.
    int32_t year = 0;
    v[5].toInt32(year);
    DATE d = 0;
    if (!com::makeDate(year, part(v[4]), part(v[3]), part(v[0]), part(v[1]), part(v[2]), d))
        d = 0;
    // Parts that make no date give DATE 0 and no error, so ReadLoggerSetup still succeeds with a
    // clock of 0. On the DATE scale that is midnight of 30 December 1899.
    return d;
}

// The parts of a DATE for SetRealTimeClock; zeros for no valid date.
CivilTime ClockParts(DATE rtc)
{
    CivilTime t;
    // The parts are set again on failure, so nothing that splitDate may have filled in before
    // giving up reaches a driver.
    if (!com::splitDate(rtc, t))
        t = CivilTime{0, 0, 0, 0, 0, 0, 0};
    return t;
}

// Turns an encoded temperature word into the whole degrees that the second-generation driver takes
// for its paint limits. The division drops the tenths and does not round: 255 tenths become 25.
int32_t TempFromWord(int32_t word)
{
    return WordToTenthsOfDegree(uint32_t(word)) / 10;
}

}  // namespace

// The first-generation driver fills the caller's 16-bit value itself. The other drivers report 32
// bits, so their answer goes through a local first and the caller's value changes only when the
// read succeeded.
HRESULT CZLM_General::GetStatus(int16_t* status)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: return m_pRiloSoft->PX_GetMeetreeksStatus(status);
    case DRIVER_PYROX2:
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: {
        int32_t v = 0;
        const HRESULT hr = m_nActiveDriver == DRIVER_PYROX2 ? m_pPX2->get_ReadHeaderFileStatus(&v)
                                                            : family()->get_ReadHeaderFileStatus(&v);
        // Only the low 16 bits fit the caller's type, so 0x10002 would arrive as 2. A null status
        // is allowed here and still returns the driver's result.
        if (SUCCEEDED(hr) && status)
            *status = int16_t(v & 0xFFFF);
        return hr;
    }
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

// The facade takes the date first and the drivers take the time first, so the arguments are
// reordered: 24, 12, 2020, 18, 30, 0 goes out as 18, 30, 0, 24, 12, 2020. All of them are int32_t,
// so the compiler would not notice a swap.
HRESULT CZLM_General::SetRTC(int32_t lDay, int32_t lMonth, int32_t lYear, int32_t lHour, int32_t lMinute,
                             int32_t lSecond)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: return S_OK;  // the clock goes with WriteLoggerSetup
    case DRIVER_PYROX2: return m_pPX2->SetRealTimeClock(lHour, lMinute, lSecond, lDay, lMonth, lYear);
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: return family()->SetRealTimeClock(lHour, lMinute, lSecond, lDay, lMonth, lYear);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::GetNumberOfProbes(int32_t* lValue)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        // The first-generation exports have a fixed set of six sensor parameters, so the count is
        // a constant and the logger is not asked.
        if (lValue)
            *lValue = 6;
        return S_OK;
    case DRIVER_PYROX2: return m_pPX2->get_NumberOfProbes(lValue);
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: return family()->get_NumberOfProbes(lValue);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::get_strFirmwareVersion(BStr* pVal)
{
    switch (m_nActiveDriver) {
    // For this driver the text is the version compiled into the wrapper module. It comes back
    // without a call to the logger.
    case DRIVER_RILOSOFT: return m_pRiloSoft->PX_RiloInfoVersion(pVal);
    case DRIVER_PYROX2: return m_pPX2->get_strVersion(pVal);
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: return family()->get_strVersion(pVal);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

// ---------------------------------------------------------------------------
// Settings

HRESULT CZLM_General::ReadLoggerSetup(int32_t* lLoggerSerialNumber, DATE* rtc, int32_t* lLoggingInterval,
                                      int32_t* lArraySize, int32_t, int32_t* lArray)
{
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    // These three outputs are needed for all drivers. lArray and lArraySize are checked further
    // down, only for the drivers that fill them, so a caller with a Hygrel or Hygrant4 logger may
    // pass null for both.
    if (!lLoggerSerialNumber || !rtc || !lLoggingInterval)
        return E_POINTER;

    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        if (!lArraySize || !lArray)
            return E_POINTER;
        BStr date, time;
        int16_t fatal = 0, result = 0;
        // The count goes both ways: the low 16 bits of the caller's value go in, and whatever the
        // driver leaves there is written back to lArraySize.
        int16_t limits = int16_t(*lArraySize & 0xFFFF);
        int16_t limit[4] = {};
        // The times land directly in lArray[0..3], while the temperatures need the local limit
        // array because they are 16 bits wide. The call also fills m_nTempMode, m_strUserText and
        // m_strPaintDescription, which ReadLoggerExtra hands out afterwards, so this method has to
        // run before that one.
        const HRESULT hr = m_pRiloSoft->PX_ReadUsrSettings(
            &date, &time, &m_nTempMode, &fatal, lLoggerSerialNumber, lLoggingInterval, &limits, &limit[0], &limit[1],
            &limit[2], &limit[3], &lArray[0], &lArray[1], &lArray[2], &lArray[3], &m_strUserText,
            &m_strPaintDescription, &result);
        *lArraySize = limits;
        *lLoggingInterval = SecondsToHundredths(*lLoggingInterval);
        *rtc = ParseLoggerDateTime(date, time);
        // The caller's array holds four times followed by four encoded temperatures, so it needs
        // room for eight entries whatever count is reported. A time of 60 seconds becomes 6000
        // hundredths.
        for (int i = 0; i < 4; ++i) {
            lArray[i] = SecondsToHundredths(lArray[i]);
            lArray[4 + i] = int32_t(EncodeFirstGenTemperature(limit[i], 0));
        }
        return hr;
    }

    // family() gives the interface shared by the Hygrel and Hygrant4 drivers and null for the
    // second-generation one. The code below uses that null to pick m_pPX2.
    HygrelFamilyMethods* fam = family();
    if (m_nActiveDriver == DRIVER_PYROX2) {
        if (!lArraySize || !lArray)
            return E_POINTER;
        *lLoggingInterval = 100;
        // Paint type 0 is the set that WriteLoggerSetup stores. If it cannot be read, the
        // conversion is skipped and the serial number, clock and sample rate are still fetched.
        // The name is not passed on to the caller.
        BStr name;
        if (SUCCEEDED(m_pPX2->GetPaintInformation(0, &name, lArraySize, &lArray[0], &lArray[1], &lArray[2],
                                                  &lArray[3], &lArray[4], &lArray[5], &lArray[6], &lArray[7]))) {
            for (int i = 0; i < 4; ++i) {
                lArray[i] = SecondsToHundredths(lArray[i]);
                lArray[4 + i] = int32_t(EncodeTemperatureRanged(lArray[4 + i]));
            }
        }
    } else {
        *lLoggingInterval = 500;
    }

    // From here on the first failure ends the read and is returned. Outputs filled before that
    // point keep their new values, so the caller must not use them without checking the result.
    HRESULT hr = fam ? fam->get_LoggerId(lLoggerSerialNumber) : m_pPX2->get_LoggerId(lLoggerSerialNumber);
    if (FAILED(hr))
        return hr;
    Variant clock[6];
    hr = fam ? fam->GetRealTimeClock(&clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5])
             : m_pPX2->GetRealTimeClock(&clock[0], &clock[1], &clock[2], &clock[3], &clock[4], &clock[5]);
    if (FAILED(hr))
        return hr;
    *rtc = ClockDate(clock);
    // A sample rate the logger did not give is a failed read, not the
    // default interval.
    const HRESULT rate = fam ? fam->get_lSampleRate(lLoggingInterval) : m_pPX2->get_lSampleRate(lLoggingInterval);
    return FAILED(rate) ? rate : hr;
}

// With the first-generation driver this empties the texts that ReadLoggerSetup left in the object,
// so a second call in a row yields empty texts. m_nTempMode stays. The other drivers are asked for
// their temperature units and leave strName and strDescription untouched.
HRESULT CZLM_General::ReadLoggerExtra(BStr* strName, BStr* strDescription, int16_t* sTempMode)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        if (sTempMode)
            *sTempMode = m_nTempMode;
        if (strDescription)
            *strDescription = std::move(m_strPaintDescription);
        if (strName)
            *strName = std::move(m_strUserText);
        // A moved-from string has no guaranteed content, and a null output pointer means no move
        // took place. Clearing both covers the two cases.
        m_strPaintDescription.clear();
        m_strUserText.clear();
        return S_OK;
    case DRIVER_PYROX2:
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: {
        int32_t units = 0;
        const HRESULT hr = m_nActiveDriver == DRIVER_PYROX2 ? m_pPX2->get_TemperatureUnits(&units)
                                                            : family()->get_TemperatureUnits(&units);
        if (SUCCEEDED(hr) && sTempMode)
            *sTempMode = int16_t(units & 0xFFFF);
        return hr;
    }
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

// With the first-generation driver nothing is sent yet: the values wait in the object until
// WriteLoggerSetup passes them on, so this call has to come first. The other drivers get the
// temperature units at once, and the two texts are not used for them.
HRESULT CZLM_General::WriteLoggerExtra(const BStr& strName, const BStr& strDescription, int16_t sTempMode)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        m_nTempMode = sTempMode;
        m_strPaintDescription = BStr(com::bstrText(strDescription));
        m_strUserText = BStr(com::bstrText(strName));
        return S_OK;
    case DRIVER_PYROX2:
        // A units write the logger refused is reported as the failure it is.
        return m_pPX2->put_TemperatureUnits(sTempMode);
    case DRIVER_HYGREL:
    case DRIVER_HYGRANT4: return family()->put_TemperatureUnits(sTempMode);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::WriteLoggerSetup(int32_t DateIsValid, DATE rtc, int32_t lLoggingInterval, int32_t lArraySize,
                                       int32_t, int32_t* lArray)
{
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    // Split before the driver is chosen, because both later branches use it. An rtc that is no
    // valid date gives zeros, and those are sent only if DateIsValid is set.
    const CivilTime t = ClockParts(rtc);

    if (m_nActiveDriver == DRIVER_RILOSOFT) {
        if (!lArray)
            return E_POINTER;
        // This undoes the layout that ReadLoggerSetup produces: entries 0 to 3 are times in
        // hundredths, so 6000 goes out as 60 seconds, and entries 4 to 7 are encoded temperatures
        // that become raw 16-bit limits.
        int16_t temp[4];
        int32_t time[4];
        for (int i = 0; i < 4; ++i) {
            time[i] = HundredthsToSeconds(lArray[i]);
            temp[i] = int16_t(WordToFirstGenRaw(uint32_t(lArray[4 + i])));
        }
        int16_t result = 0;
        // A single export takes the clock, interval, limits and texts together, so the date and
        // time go along whatever DateIsValid says. The unit and the two texts are those last
        // stored in the object by a read or by WriteLoggerExtra.
        return m_pRiloSoft->PX_WriteUsrSettings(FormatLoggerDate(rtc), FormatLoggerTime(rtc), m_nTempMode,
                                                HundredthsToSeconds(lLoggingInterval), temp[0], temp[1], temp[2],
                                                temp[3], time[0], time[1], time[2], time[3], m_strUserText,
                                                m_strPaintDescription, &result);
    }

    if (m_nActiveDriver == DRIVER_PYROX2) {
        if (!lArray)
            return E_POINTER;
        // The start value -1 keeps an untouched count from passing for zero. Only a reported count
        // of 0 makes room for one paint type, so that type 0 exists before it is written below.
        int32_t count = -1;
        if (SUCCEEDED(m_pPX2->get_NumberPaintTypes(&count)) && count == 0)
            m_pPX2->put_NumberPaintTypes(1);
        HRESULT hr = m_pPX2->SetPaintInformation(
            0, "Custom", lArraySize, HundredthsToSeconds(lArray[0]), HundredthsToSeconds(lArray[1]),
            HundredthsToSeconds(lArray[2]), HundredthsToSeconds(lArray[3]), TempFromWord(lArray[4]),
            TempFromWord(lArray[5]), TempFromWord(lArray[6]), TempFromWord(lArray[7]));
        // The order is paint data, clock, sample rate. A failure stops the steps after it and is
        // returned, while the steps already done stay in the logger.
        if (SUCCEEDED(hr) && DateIsValid != 0)
            hr = m_pPX2->SetRealTimeClock(t.hour, t.minute, t.second, t.day, t.month, t.year);
        if (hr == S_OK)
            hr = m_pPX2->put_lSampleRate(lLoggingInterval);
        return hr;
    }

    // The first two drivers have returned above and DRIVER_NONE was refused at the top, so
    // family() is used here without a null test. lArray is not read for these loggers and may be
    // null.
    HygrelFamilyMethods* fam = family();
    if (DateIsValid != 0) {
        const HRESULT hr = fam->SetRealTimeClock(t.hour, t.minute, t.second, t.day, t.month, t.year);
        if (FAILED(hr))
            return hr;
    }
    const HRESULT rate = fam->put_lSampleRate(lLoggingInterval);
    return FAILED(rate) ? rate : S_OK;
}

// ---------------------------------------------------------------------------
// Start and stop conditions, paint types

// The start and stop conditions belong to the second-generation and the
// dew-point logger only.
template <class Call>
HRESULT CZLM_General::StartStopDriver(Call call)
{
    // The lambdas take auto*, so each is compiled once for either driver class. The two classes
    // need only methods of the same name and arguments, not a common base. Hygrant4 ends in E_FAIL
    // although it belongs to the family.
    if (m_nActiveDriver == DRIVER_PYROX2)
        return call(m_pPX2.get());
    if (m_nActiveDriver == DRIVER_HYGREL)
        return call(m_pHygrel.get());
    return E_FAIL;
}

HRESULT CZLM_General::GetStartStopTemp(double* dblStartTemp, double* dblStopTemp)
{
    return StartStopDriver([&](auto* d) { return d->GetStartStopTemp(dblStartTemp, dblStopTemp); });
}

HRESULT CZLM_General::PutStartStopTemp(double dbTempStart, double dbTempStop)
{
    return StartStopDriver([&](auto* d) { return d->PutStartStopTemp(dbTempStart, dbTempStop); });
}

HRESULT CZLM_General::GetStartStopTime(DATE* dtStart, DATE* dtStop)
{
    return StartStopDriver([&](auto* d) { return d->GetStartStopTime(dtStart, dtStop); });
}

HRESULT CZLM_General::PutStartStopTime(DATE dtStart, DATE dtStop)
{
    return StartStopDriver([&](auto* d) { return d->PutStartStopTime(dtStart, dtStop); });
}

HRESULT CZLM_General::get_MaxNumberOfPaintTypes(int32_t* pVal)
{
    if (m_nActiveDriver != DRIVER_RILOSOFT && m_nActiveDriver != DRIVER_PYROX2)
        return E_FAIL;
    if (pVal)
        *pVal = m_nActiveDriver == DRIVER_PYROX2 ? 14 : 0;
    return S_OK;
}

HRESULT CZLM_General::get_CurrentNumberOfPaintTypes(int32_t* pVal)
{
    // Set before the driver is looked at, so the caller finds 0 both for the first-generation
    // logger, which succeeds, and where E_FAIL is returned.
    if (pVal)
        *pVal = 0;
    if (m_nActiveDriver == DRIVER_RILOSOFT)
        return S_OK;
    if (m_nActiveDriver == DRIVER_PYROX2)
        return m_pPX2->get_NumberPaintTypes(pVal);
    return E_FAIL;
}

// The caller counts without the Custom set, so one is added for it: a newVal of 3 asks the driver
// for 4 paint types.
HRESULT CZLM_General::put_CurrentNumberOfPaintTypes(int32_t newVal)
{
    // Paint type 0 is the "Custom" set that WriteLoggerSetup writes.
    if (m_nActiveDriver == DRIVER_PYROX2)
        return m_pPX2->put_NumberPaintTypes(newVal + 1);
    return E_FAIL;
}

HRESULT CZLM_General::GetPaintInformation(int32_t lPaintId, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1,
                                          int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1,
                                          int32_t* lTemp2, int32_t* lTemp3, int32_t* lTemp4)
{
    if (m_nActiveDriver != DRIVER_PYROX2)
        return E_FAIL;
    const HRESULT hr = m_pPX2->GetPaintInformation(lPaintId, strName, lNumberEntries, lTime1, lTime2, lTime3, lTime4,
                                                   lTemp1, lTemp2, lTemp3, lTemp4);
    if (SUCCEEDED(hr)) {
        // The driver's values are converted in place, and only after a successful read. Null
        // outputs are skipped. All four pairs are converted, whatever number of entries was
        // reported.
        for (int32_t* t : {lTime1, lTime2, lTime3, lTime4})
            if (t)
                *t = SecondsToHundredths(*t);
        for (int32_t* t : {lTemp1, lTemp2, lTemp3, lTemp4})
            if (t)
                *t = int32_t(EncodeTemperatureRanged(*t));
    }
    return hr;
}

HRESULT CZLM_General::SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries,
                                          int32_t lTime1, int32_t lTime2, int32_t lTime3, int32_t lTime4,
                                          int32_t lTemp1, int32_t lTemp2, int32_t lTemp3, int32_t lTemp4)
{
    if (m_nActiveDriver != DRIVER_PYROX2)
        return E_FAIL;
    // The third and fourth temperatures are decoded only if the entry count says they are in use.
    // With 3 entries lTemp3 is decoded and lTemp4 goes out as given; with 2 entries both go out as
    // given. The times are converted in any case.
    return m_pPX2->SetPaintInformation(
        lPaintTypeId, strName, lNumberEntries, HundredthsToSeconds(lTime1), HundredthsToSeconds(lTime2),
        HundredthsToSeconds(lTime3), HundredthsToSeconds(lTime4), TempFromWord(lTemp1), TempFromWord(lTemp2),
        lNumberEntries >= 3 ? TempFromWord(lTemp3) : lTemp3, lNumberEntries == 4 ? TempFromWord(lTemp4) : lTemp4);
}

// ---------------------------------------------------------------------------
// Numbered values, limits, texts

HRESULT CZLM_General::GetGenericValue(int32_t lValue, int32_t* lValue1)
{
    // Numbers 0 to 2 and 1001 to 1999 are read alike by the three newer drivers. The bounds
    // matter: 1000 is refused for all of them, and 2000 to 2999 is let through only for Hygrant4
    // below.
    const bool common = (lValue >= 0 && lValue <= 2) || (lValue >= 1001 && lValue <= 1999);
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: {
        if (lValue != 1001)
            return E_FAIL;
        BStr date, time;
        int16_t fatal = 0, limits = 0, limit[4] = {}, result = 0;
        int32_t id = 0, interval = 0, times[4] = {};
        // There is no export for the interval alone, so the whole settings block is read. As a
        // side effect this replaces m_nTempMode and both stored texts, the same members that
        // WriteLoggerExtra sets and WriteLoggerSetup sends.
        const HRESULT hr = m_pRiloSoft->PX_ReadUsrSettings(
            &date, &time, &m_nTempMode, &fatal, &id, &interval, &limits, &limit[0], &limit[1], &limit[2], &limit[3],
            &times[0], &times[1], &times[2], &times[3], &m_strUserText, &m_strPaintDescription, &result);
        // The interval is delivered in milliseconds here, unlike in ReadLoggerSetup: 5 seconds
        // give 5000.
        if (lValue1)
            *lValue1 = SecondsToMilliseconds(interval);
        return hr;
    }
    case DRIVER_PYROX2: return common ? m_pPX2->GetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_HYGREL: return common ? m_pHygrel->GetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_HYGRANT4:
        // The conditional operator binds more loosely than ||, so the whole range test decides
        // between the call and E_FAIL.
        return common || (lValue >= 2000 && lValue <= 2999) ? m_pHygrant4->GetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::SetGenericValue(int32_t lValue, int32_t lValue1)
{
    // The cancel event outlives the driver: it is handed to each one opened.
    if (lValue == kOptionCancelEvent) {
        // Any negative value is stored as -1. With no driver open, or with the first-generation
        // one, storing is all there is to do. With another driver the option goes on through the
        // switch and reaches the open driver if its number passes the range test.
        m_nCancelFd = lValue1 >= 0 ? lValue1 : -1;
        if (m_nActiveDriver == DRIVER_NONE || m_nActiveDriver == DRIVER_RILOSOFT)
            return S_OK;
    }
    // Both ends are included, so 1000 and 2000 can be set although GetGenericValue does not read
    // 1000 for any driver.
    const bool option = lValue >= 1000 && lValue <= 2000;
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT: return S_OK;
    case DRIVER_PYROX2:
        if (lValue == 2)
            return S_OK;
        return lValue == 1 || option ? m_pPX2->SetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_HYGREL:
        // Number 2 is a command and not a stored value: it starts logging with lValue1 as the
        // argument. Hygrant4 does the same, while the second-generation branch accepts it and does
        // nothing.
        if (lValue == 2)
            return m_pHygrel->StartLogging(lValue1);
        return lValue == 1 || option ? m_pHygrel->SetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_HYGRANT4:
        if (lValue == 2)
            return m_pHygrant4->StartLogging(lValue1);
        return lValue == 1 || option ? m_pHygrant4->SetGenericValue(lValue, lValue1) : E_FAIL;
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::get_NumberOfSimpleLimits(int32_t* pVal)
{
    // Simple limits exist only behind the shared family interface. A null from family() covers the
    // other two drivers as well as no driver, and then pVal is left untouched.
    HygrelFamilyMethods* fam = family();
    return fam ? fam->get_NumberOfSimpleLimits(pVal) : E_FAIL;
}

HRESULT CZLM_General::GetSimpleLimit(int32_t nId, int32_t* isEnabled, double* lower, double* upper)
{
    HygrelFamilyMethods* fam = family();
    return fam ? fam->GetSimpleLimit(nId, isEnabled, lower, upper) : E_FAIL;
}

HRESULT CZLM_General::SetSimpleLimit(int32_t nId, int32_t isEnabled, double lower, double upper)
{
    HygrelFamilyMethods* fam = family();
    return fam ? fam->SetSimpleLimit(nId, isEnabled, lower, upper) : E_FAIL;
}

HRESULT CZLM_General::get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttibuteId, Variant* pVal)
{
    // The Hygrel and Hygrant4 drivers answer for themselves. For the two older generations the few
    // attributes below are made up here without asking the logger, and nLimitId is not checked
    // against a limit count.
    if (HygrelFamilyMethods* fam = family())
        return fam->get_SimpleLimitAttribute(nLimitId, nAttibuteId, pVal);
    if (m_nActiveDriver == DRIVER_NONE)
        return E_FAIL;
    if (!pVal)
        return E_POINTER;
    if (nAttibuteId == 0 || nAttibuteId == 1000) {
        char text[32];
        // Limit ids count from 0 and the label from 1, so id 0 gives "TC1" and a degree sign.
        // Widening to long before the addition keeps the largest id from overflowing where long
        // has 64 bits. The longest label fits well within the 32 bytes.
        std::snprintf(text, sizeof text, "TC%ld\u00B0", long(nLimitId) + 1);
        pVal->clear();
        *pVal = Variant::bstr(text);
        return S_OK;
    }
    if (nAttibuteId == 2 || nAttibuteId == 1001) {
        pVal->clear();
        *pVal = Variant::i4(0);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CZLM_General::get_strLoggerName(BStr* pVal)
{
    switch (m_nActiveDriver) {
    case DRIVER_RILOSOFT:
        if (pVal)
            *pVal = "Pyrox";
        return S_OK;
    case DRIVER_PYROX2: {
        Variant v;
        // This driver keeps the logger name among its calibration data, in pack 0. The answer is a
        // Variant, so it counts as a name only if it really holds a string.
        const HRESULT hr = m_pPX2->GetCalibrationData(0, CALIB_LOGGER_NAME, &v);
        if (hr == S_OK && v.asBstr()) {
            if (pVal)
                *pVal = *v.asBstr();
            return S_OK;
        }
        return hr;
    }
    case DRIVER_HYGREL: return m_pHygrel->get_strLoggerName(pVal);
    case DRIVER_HYGRANT4: return m_pHygrant4->get_strLoggerName(pVal);
    case DRIVER_NONE: break;
    }
    return E_FAIL;
}

HRESULT CZLM_General::GetLoggerTextVal(int32_t nIndex, BStr* textVal)
{
    return m_nActiveDriver == DRIVER_HYGRANT4 ? m_pHygrant4->GetLoggerTextVal(nIndex, textVal) : E_FAIL;
}

HRESULT CZLM_General::SetLoggerTextValue(int32_t nIndex, const BStr& strTextVal)
{
    return m_nActiveDriver == DRIVER_HYGRANT4 ? m_pHygrant4->SetLoggerTextValue(nIndex, strTextVal) : E_FAIL;
}

HRESULT CZLM_General::GetCallibrationDetails(int32_t callibPack, ZLM_Calibration id, Variant* varRes)
{
    // The second-generation driver is not part of the family interface, so it needs its own branch
    // before family() is asked.
    if (m_nActiveDriver == DRIVER_PYROX2)
        return m_pPX2->GetCalibrationData(callibPack, id, varRes);
    if (HygrelFamilyMethods* fam = family())
        return fam->GetCalibrationData(callibPack, id, varRes);
    return E_FAIL;
}

}  // namespace qrv::facade

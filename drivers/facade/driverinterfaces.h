// The interfaces of the logger drivers as the logger facade uses them: the
// first-generation wrapper (_PX_RiloSoft), the second-generation driver (IPX2),
// the dew-point driver (IHygrel1) and the fourth driver outside the suite
// (IHygrant4). The driver modules implement them; methods stay in the order
// of each interface's function table.
//
// Types: long is int32_t, unsigned long uint32_t, short int16_t; strings are
// BStr (UTF-8), dates DATE. Out-parameter arrays (int32_t**, DATE**, record
// arrays) are task-allocator blocks that the caller frees (taskmem.h).
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

#include <cstdint>

namespace qrv::drivers {

using com::BStr;
using com::DATE;
using com::Guid;
using com::Variant;

// Driver classes and ProgIDs the facade creates.
inline constexpr com::CLSID CLSID_PX2 = Guid::parse("{D4A17739-A14E-400E-A61D-A44C962ACC76}");
inline constexpr com::CLSID CLSID_Hygrel1 = Guid::parse("{6A8BAFDE-328F-4014-9F97-FE5612D4A56B}");
inline constexpr com::CLSID CLSID_Hygrant4 = Guid::parse("{CD6C937F-C753-4466-80F0-FCC89DD991FE}");
inline constexpr com::CLSID CLSID_PX_RiloSoft = Guid::parse("{1095E578-6AE1-11D4-A0CB-000000000000}");
inline constexpr const char* kProgIdPX_RiloSoft = "Pyrox.PX_RiloSoft";

// Alarm record of the dew-point driver (times in seconds from the batch start).
enum HY1_ALARM_TYPE : int32_t { HY1_ALARM_IGNORE = 0, HY1_ALARM_WARNING = 1, HY1_ALARM_ERROR = 2 };
struct _HY1_AlarmData {
    double m_StartTime = 0;
    double m_EndTime = 0;
    int32_t m_AlarmId = 0;
    int32_t m_RelatedProbeId = 0;
    HY1_ALARM_TYPE m_Type = HY1_ALARM_IGNORE;
    BStr m_AlarmText;
};

// The first-generation wrapper over the first-generation protocol library.
// Every method's short result is its last parameter.
class _PX_RiloSoft : public com::IUnknown {
public:
    static constexpr com::IID iid = Guid::parse("{C252CBEC-A92E-11D4-A106-000000000000}");
    using Base = com::IUnknown;

    virtual HRESULT PX_RiloInfo() = 0;
    virtual HRESULT PX_OpenRiloComm(int16_t compoort, int16_t devicetype, int16_t* result) = 0;
    virtual HRESULT PX_CloseRiloComm() = 0;
    virtual HRESULT PX_GetMeetreeksStatus(int16_t* result) = 0;
    virtual HRESULT PX_GetFirstMeetreeks(BStr* datum, BStr* tijd, int32_t* meetreeks, int32_t* logint,
                                         int32_t* logaant, int16_t* sensnr, int16_t* sens, BStr* descr,
                                         int16_t* limaant, int16_t* lim1, int16_t* lim2, int16_t* lim3,
                                         int16_t* lim4, int32_t* limtime1, int32_t* limtime2, int32_t* limtime3,
                                         int32_t* limtime4, int32_t* lim1cnt1, int32_t* lim1cnt2, int32_t* lim1cnt3,
                                         int32_t* lim1cnt4, int32_t* lim1cnt5, int32_t* lim1cnt6, int32_t* lim2cnt1,
                                         int32_t* lim2cnt2, int32_t* lim2cnt3, int32_t* lim2cnt4, int32_t* lim2cnt5,
                                         int32_t* lim2cnt6, int32_t* lim3cnt1, int32_t* lim3cnt2, int32_t* lim3cnt3,
                                         int32_t* lim3cnt4, int32_t* lim3cnt5, int32_t* lim3cnt6, int32_t* lim4cnt1,
                                         int32_t* lim4cnt2, int32_t* lim4cnt3, int32_t* lim4cnt4, int32_t* lim4cnt5,
                                         int32_t* lim4cnt6, int16_t* max1, int16_t* max2, int16_t* max3,
                                         int16_t* max4, int16_t* max5, int16_t* max6, int16_t* result) = 0;
    virtual HRESULT PX_GetNextMeetreeks(BStr* datum, BStr* tijd, int32_t* meetreeks, int32_t* logint,
                                        int32_t* logaant, int16_t* sensnr, int16_t* sens, BStr* descr,
                                        int16_t* limaant, int16_t* lim1, int16_t* lim2, int16_t* lim3, int16_t* lim4,
                                        int32_t* limtime1, int32_t* limtime2, int32_t* limtime3, int32_t* limtime4,
                                        int32_t* lim1cnt1, int32_t* lim1cnt2, int32_t* lim1cnt3, int32_t* lim1cnt4,
                                        int32_t* lim1cnt5, int32_t* lim1cnt6, int32_t* lim2cnt1, int32_t* lim2cnt2,
                                        int32_t* lim2cnt3, int32_t* lim2cnt4, int32_t* lim2cnt5, int32_t* lim2cnt6,
                                        int32_t* lim3cnt1, int32_t* lim3cnt2, int32_t* lim3cnt3, int32_t* lim3cnt4,
                                        int32_t* lim3cnt5, int32_t* lim3cnt6, int32_t* lim4cnt1, int32_t* lim4cnt2,
                                        int32_t* lim4cnt3, int32_t* lim4cnt4, int32_t* lim4cnt5, int32_t* lim4cnt6,
                                        int16_t* max1, int16_t* max2, int16_t* max3, int16_t* max4, int16_t* max5,
                                        int16_t* max6, int16_t* result) = 0;
    virtual HRESULT PX_GetDataStatus(int32_t meetreeks, int16_t* result) = 0;
    virtual HRESULT PX_GetFirstData(int32_t meetreeks, int16_t readmode, int16_t* xorstat, int16_t* sensor1,
                                    int16_t* sensor2, int16_t* sensor3, int16_t* sensor4, int16_t* sensor5,
                                    int16_t* sensor6, int16_t* result) = 0;
    virtual HRESULT PX_GetNextData(int32_t meetreeks, int16_t* sensor1, int16_t* sensor2, int16_t* sensor3,
                                   int16_t* sensor4, int16_t* sensor5, int16_t* sensor6, int16_t* result) = 0;
    virtual HRESULT PX_GetUsrWriteStatus(int16_t* result) = 0;
    virtual HRESULT PX_ReadUsrSettings(BStr* datum, BStr* tijd, int16_t* celfahr, int16_t* fatalerror,
                                       int32_t* idnummer, int32_t* logint, int16_t* limitaantal, int16_t* limit1,
                                       int16_t* limit2, int16_t* limit3, int16_t* limit4, int32_t* limittime1,
                                       int32_t* limittime2, int32_t* limittime3, int32_t* limittime4,
                                       BStr* userstring, BStr* paintdescr, int16_t* result) = 0;
    virtual HRESULT PX_WriteUsrSettings(const BStr& datum, const BStr& tijd, int16_t celfahr, int32_t loginterval,
                                        int16_t limit1, int16_t limit2, int16_t limit3, int16_t limit4,
                                        int32_t limittime1, int32_t limittime2, int32_t limittime3,
                                        int32_t limittime4, const BStr& userstring, const BStr& description,
                                        int16_t* result) = 0;
    virtual HRESULT PX_StartRealTimeData(int16_t nCalibMode, int16_t* result) = 0;
    virtual HRESULT PX_StopRealTimeData(int16_t* result) = 0;
    virtual HRESULT PX_GetRealTimeData(int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                                       int16_t* sensor5, int16_t* sensor6, int16_t* calval1, int16_t* calval2,
                                       int16_t* calval3, int16_t* calval4, int16_t* calval5, int16_t* calval6,
                                       int16_t* result) = 0;
    virtual HRESULT PX_ReadDiagnostics(int32_t* idnummer, int32_t* lastbatch, int16_t* fatalerror,
                                       int32_t* curlogstart, int16_t* blocksize, int16_t* result) = 0;
    virtual HRESULT PX_RiloInfoVersion(BStr* result) = 0;
    virtual HRESULT PX_DumpInfo() = 0;
};

// The batch-details signature shared by every driver.
#define QRV_OFFLOAD_DETAILS_PARAMS                                                                       \
    DATE *startTime, uint32_t *lBatchId, uint32_t *lSampleTime, uint32_t *lNoSamples, uint32_t *dwNoProbes, \
        uint32_t *dwProbeLayout, BStr *strDescription, int32_t *lNoLimits, int32_t *lTemp1, int32_t *lTemp2,  \
        int32_t *lTemp3, int32_t *lTemp4, int32_t *lTime1, int32_t *lTime2, int32_t *lTime3, int32_t *lTime4, \
        int16_t *isOK

// The second-generation driver.
class IPX2 : public com::IUnknown {
public:
    static constexpr com::IID iid = Guid::parse("{ED735526-50BC-4B41-A6A4-2883B0F7785E}");
    using Base = com::IUnknown;

    virtual HRESULT Open(int32_t lComPort, int32_t* lStatus) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT get_strVersion(BStr* pVal) = 0;
    virtual HRESULT GetPaintInformation(int32_t lPaintTypeId, BStr* strName, int32_t* lNumberEntries,
                                        int32_t* lTime1, int32_t* lTime2, int32_t* lTime3, int32_t* lTime4,
                                        int32_t* lTemp1, int32_t* lTemp2, int32_t* lTemp3, int32_t* lTemp4) = 0;
    virtual HRESULT SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries,
                                        int32_t lTime1, int32_t lTime2, int32_t lTime3, int32_t lTime4,
                                        int32_t lTemp1, int32_t lTemp2, int32_t lTemp3, int32_t lTemp4) = 0;
    virtual HRESULT get_NumberPaintTypes(int32_t* pVal) = 0;
    virtual HRESULT put_NumberPaintTypes(int32_t newVal) = 0;
    virtual HRESULT IsSupported(int32_t lSupportType, int32_t* bIsSupported) = 0;
    virtual HRESULT get_NumberOfProbes(int32_t* pVal) = 0;
    virtual HRESULT GetRealTimeClock(Variant* hour, Variant* minutes, Variant* secs, Variant* day, Variant* month,
                                     Variant* year) = 0;
    virtual HRESULT SetRealTimeClock(int32_t hours, int32_t mins, int32_t secs, int32_t day, int32_t months,
                                     int32_t year) = 0;
    virtual HRESULT GetRawADC(int32_t lChannelId, int32_t* rawVal) = 0;
    virtual HRESULT get_LoggerId(int32_t* pVal) = 0;
    virtual HRESULT GetTemperature(int32_t lChannelId, double* dblTemp) = 0;
    virtual HRESULT GetTemperatureValues(uint32_t ulNum, int32_t* lArraySize, double* cj, double* values) = 0;
    virtual HRESULT get_ReadHeaderFileStatus(int32_t* pVal) = 0;
    virtual HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT GetFirstValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values) = 0;
    virtual HRESULT GetNextValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values, int16_t* result) = 0;
    virtual HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) = 0;
    virtual HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT get_lSampleRate(int32_t* pVal) = 0;
    virtual HRESULT put_lSampleRate(int32_t newVal) = 0;
    virtual HRESULT GetStartStopTemp(double* dblStart, double* dblStop) = 0;
    virtual HRESULT PutStartStopTemp(double dblStart, double dblStop) = 0;
    virtual HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) = 0;
    virtual HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) = 0;
    virtual HRESULT get_LoggerType(uint8_t* pVal) = 0;
    virtual HRESULT get_TemperatureUnits(int32_t* pVal) = 0;
    virtual HRESULT put_TemperatureUnits(int32_t newVal) = 0;
    virtual HRESULT GetGenericValue(int32_t lValue, int32_t* lRetValue) = 0;
    virtual HRESULT SetGenericValue(int32_t lValue, int32_t lValueRes) = 0;
    virtual HRESULT GetCalibrationData(int32_t lCalibPack, int32_t lEnum, Variant* varResult) = 0;
    virtual HRESULT GetTimeRead(DATE* time) = 0;
    virtual HRESULT get_strLoggerName(BStr* pVal) = 0;
};

// The methods that the dew-point driver and the fourth driver share, in the
// same slots (the second-generation methods without the paint types, then the
// limit and batch-information methods). Not an interface of its own: it has
// no id and nothing hands it out.
class HygrelFamilyMethods : public com::IUnknown {
public:
    virtual HRESULT Open(int32_t lComPort, int32_t* lStatus) = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT get_strVersion(BStr* pVal) = 0;
    virtual HRESULT IsSupported(int32_t lSupportType, int32_t* bIsSupported) = 0;
    virtual HRESULT get_NumberOfProbes(int32_t* pVal) = 0;
    virtual HRESULT GetRealTimeClock(Variant* hour, Variant* minutes, Variant* secs, Variant* day, Variant* month,
                                     Variant* year) = 0;
    virtual HRESULT SetRealTimeClock(int32_t hours, int32_t mins, int32_t secs, int32_t day, int32_t months,
                                     int32_t year) = 0;
    virtual HRESULT GetRawADC(int32_t lChannelId, int32_t* rawVal) = 0;
    virtual HRESULT get_LoggerId(int32_t* pVal) = 0;
    virtual HRESULT GetTemperature(int32_t lChannelId, double* dblTemp) = 0;
    virtual HRESULT GetTemperatureValues(uint32_t ulNum, int32_t* lArraySize, double* cj, double* values) = 0;
    virtual HRESULT get_ReadHeaderFileStatus(int32_t* pVal) = 0;
    virtual HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT GetFirstValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values) = 0;
    virtual HRESULT GetNextValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values, int16_t* result) = 0;
    virtual HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) = 0;
    virtual HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT get_lSampleRate(int32_t* pVal) = 0;
    virtual HRESULT put_lSampleRate(int32_t newVal) = 0;
    virtual HRESULT GetStartStopTemp(double* dblStart, double* dblStop) = 0;
    virtual HRESULT PutStartStopTemp(double dblStart, double dblStop) = 0;
    virtual HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) = 0;
    virtual HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) = 0;
    virtual HRESULT get_LoggerType(uint8_t* pVal) = 0;
    virtual HRESULT get_TemperatureUnits(int32_t* pVal) = 0;
    virtual HRESULT put_TemperatureUnits(int32_t newVal) = 0;
    virtual HRESULT GetGenericValue(int32_t lValue, int32_t* lRetValue) = 0;
    virtual HRESULT SetGenericValue(int32_t lValue, int32_t lValueRes) = 0;
    virtual HRESULT GetCalibrationData(int32_t lCalibPack, int32_t lEnum, Variant* varResult) = 0;
    virtual HRESULT GetTimeRead(DATE* time) = 0;
    virtual HRESULT get_NumberOfSimpleLimits(int32_t* pVal) = 0;
    virtual HRESULT GetSimpleLimit(int32_t nId, int32_t* bIsEnabled, double* lower, double* upper) = 0;
    virtual HRESULT SetSimpleLimit(int32_t nId, int32_t bIsEnabled, double lower, double upper) = 0;
    virtual HRESULT get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttributeId, Variant* pVal) = 0;
    virtual HRESULT GetBatchInformation(uint32_t batchId, uint32_t* dwNoProbes, uint32_t* dwLayout,
                                        uint32_t* dwNoSamples) = 0;
};

// The dew-point driver: the family methods, then these.
class IHygrel1 : public HygrelFamilyMethods {
public:
    static constexpr com::IID iid = Guid::parse("{4B8768F6-55CA-4974-B3B9-772BC948477A}");
    using Base = com::IUnknown;

    virtual HRESULT GetAlarmData(uint32_t lBatchId, uint32_t* pNum, _HY1_AlarmData** alarms) = 0;
    virtual HRESULT GetRunInformation(uint32_t lBatchId, int32_t nId, int32_t* data) = 0;
    virtual HRESULT StartLogging(int32_t loggingType) = 0;
    virtual HRESULT get_strLoggerName(BStr* pVal) = 0;
};

// The fourth driver: the family methods, then these. Its first value is the
// relative humidity and its second the air temperature.
class IHygrant4 : public HygrelFamilyMethods {
public:
    static constexpr com::IID iid = Guid::parse("{C23CE589-1EAC-44C0-8469-25426E306999}");
    using Base = com::IUnknown;

    virtual HRESULT GetRunInformation(uint32_t lBatchId, int32_t nId, int32_t* data) = 0;
    virtual HRESULT StartLogging(int32_t loggingType) = 0;
    virtual HRESULT get_strLoggerName(BStr* pVal) = 0;
    virtual HRESULT GetLoggerTextVal(int32_t nIndex, BStr* textVal) = 0;
    virtual HRESULT SetLoggerTextValue(int32_t nIndex, const BStr& strTextVal) = 0;
    virtual HRESULT GetAsynchChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, uint32_t* pNumDates,
                                    DATE** ppDates) = 0;
};

}  // namespace qrv::drivers

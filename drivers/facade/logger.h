// The logger facade: class ZLM_General (ProgID "ZLMLogger.ZLM_General") in the
// module Logger, the one object through which the program talks to any
// datalogger. Its interfaces IZLM_General, extended by IZLM_General1, 2 and 3,
// do not depend on the logger generation: OpenEx picks one driver from the
// logger styles the caller allows and every other call goes to that driver,
// with readings as reading words (conversions.h), limit times and intervals in
// hundredths of a second, a batch's sample time in milliseconds and dates as
// DATE values.
//
// Every method returns a status. E_FAIL (0x80004005) means that no driver is
// open or that the open driver does not serve the method; its out-parameters
// are then left as they were. Arrays handed out through pointer-to-pointer
// parameters are task-allocator blocks that the caller frees (taskFree; for
// _AlarmData, taskDeleteArray). Strings and Variants handed out belong to the
// caller.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

#include <cstdint>

namespace qrv::facade {

using com::BStr;
using com::DATE;
using com::Guid;
using com::Variant;
using com::VARIANT_BOOL;

inline constexpr com::CLSID CLSID_ZLM_General = Guid::parse("{41FBB2DD-0FB1-44AE-9D5D-E0359DA0FFF8}");
inline constexpr const char* kProgIdZLM_General = "ZLMLogger.ZLM_General";
inline constexpr const char* kProgIdZLM_General1 = "ZLMLogger.ZLM_General.1";
inline constexpr Guid LIBID_LOGGERLib = Guid::parse("{55E9EF48-1C50-462B-A8A7-80F6E921FF28}");

// Logger styles of OpenEx ("style of opens").
enum ZLM_LoggerOpenAttributes : int32_t {
    LOGGER_STYLE_PYROX = 1,
    LOGGER_STYLE_HYGRANT = 2,
    LOGGER_STYLE_GLOSS = 4,
    LOGGER_STYLE_HYGRANT4 = 8,
    LOGGER_ENABLE_REALTIME = 0x40000000,
    LOGGER_ENABLE_DOWNLOAD = -2147483647 - 1,  // 0x80000000
};

enum ALARM_TYPE : int32_t {
    ALARM_IGNORE = 0,
    ALARM_WARNING = 1,
    ALARM_ERROR = 2,
    ALARM_INFORMATION = 3,
    ALARM_FATAL = 4,
};

enum ZLM_Calibration : int32_t {
    CALIB_NAME = 0,
    CALIB_USERNAME = 1,
    CALIB_DATE = 2,
    CALIB_ALPHA = 3,
    CALIB_BETA = 4,
    CALIB_CJ_OFFSET = 5,
    CALIB_LOGGER_NAME = 6,
    CALIB_MAJOR_VERSION = 7,
    CALIB_MINOR_VERSION = 8,
    CALIB_PRODUCTION_DATE = 20,
    CALIB_PROGRAMING_DATE = 21,
    MEMORY_FULL = 22,
    CALIB_FILENAME = 23,
};

enum ZLM_LoggerAttributeType : int32_t { LOGGER_SERIAL_NUMBER = 0 };

enum ZLM_FormatData : int32_t { FORMAT_DATA_RAW = 0, FORMAT_DATA_DOUBLE = 1, FORMAT_DATA_STRING = 2 };

enum ZLM_LoggerConstants : int32_t { LOGGER_FINISHED_OFFLOADING = 1000, LOGGER_FINISHED_WRITTING = 1000 };

// Used by FileOffloadedDetails. Probe p (1 to 4) has ENABLED = 3(p-1),
// LO = 3(p-1)+1, HI = 3(p-1)+2; limit n has Time = 5008 + 2n and
// Temperature = 5009 + 2n.
enum ZLM_FileOffloadAttrib : int32_t {
    PROBE1_ENABLED = 0,
    PROBE1_LO = 1,
    PROBE1_HI = 2,
    PROBE2_ENABLED = 3,
    PROBE2_LO = 4,
    PROBE2_HI = 5,
    PROBE3_ENABLED = 6,
    PROBE3_LO = 7,
    PROBE3_HI = 8,
    PROBE4_ENABLED = 9,
    PROBE4_LO = 10,
    PROBE4_HI = 11,
    DELTAT_ENABLED = 12,
    DELTAT = 13,
    PYROX4_BACK_PACKCONNECTED = 1000,
    OFFLOAD_FILE_IS_SYNCH = 1001,
    PROBE1_NAME = 2000,
    PROBE2_NAME = 2001,
    PROBE3_NAME = 2002,
    PROBE4_NAME = 2003,
    PROBE5_NAME = 2004,
    PROBE6_NAME = 2005,
    DELTA_NAME = 2004,
    PROBE1_TYPE = 3000,
    PROBE2_TYPE = 3001,
    PROBE3_TYPE = 3002,
    PROBE4_TYPE = 3003,
    PROBE5_TYPE = 3004,
    PROBE6_TYPE = 3005,
    DELTA_TYPE = 3004,
    OFFLOAD_FILE_START_RUN_DATE = 5002,
    OFFLOAD_FILE_START_INTERVAL = 5003,
    OFFLOAD_FILE_NUMBER_CHANNELS = 5004,
    OFFLOAD_FILE_PROBE_LAYOUT = 5005,
    OFFLOAD_FILE_DESCRIPTION = 5006,
    OFFLOAD_FILE_NUMBER_OF_SAMPLES = 5007,
    OFFLOAD_FILE_NUMBER_OF_PROBES = 5008,
    OFFLOAD_FILE_NUMBER_OF_LIMITS = 5009,
    OFFLOAD_FILE_LIMIT_1_Time = 5010,
    OFFLOAD_FILE_LIMIT_1_Temperature = 5011,
    OFFLOAD_FILE_LIMIT_2_Time = 5012,
    OFFLOAD_FILE_LIMIT_2_Temperature = 5013,
    OFFLOAD_FILE_LIMIT_3_Time = 5014,
    OFFLOAD_FILE_LIMIT_3_Temperature = 5015,
    OFFLOAD_FILE_LIMIT_4_Time = 5016,
    OFFLOAD_FILE_LIMIT_4_Temperature = 5017,
};

// An alarm of a batch, as handed out in arrays by GetAlarmData.
struct _AlarmData {
    double m_StartTime = 0;
    double m_EndTime = 0;
    int32_t m_AlarmId = 0;
    int32_t m_RelatedProbeId = 0;
    ALARM_TYPE m_Type = ALARM_IGNORE;
    BStr m_AlarmText;
};

// The batch-details out-parameters shared by several methods.
#define QRV_FACADE_OFFLOAD_DETAILS_PARAMS                                                                 \
    DATE *startTime, uint32_t *lBatchId, uint32_t *lSampleTime, uint32_t *lNoSamples, uint32_t *dwNoProbes, \
        uint32_t *dwProbeLayout, BStr *strDescription, int32_t *lNoLimits, int32_t *lTemp1, int32_t *lTemp2,  \
        int32_t *lTemp3, int32_t *lTemp4, int32_t *lTime1, int32_t *lTime2, int32_t *lTime3, int32_t *lTime4, \
        int16_t *isOK

class IZLM_General : public com::IUnknown {
public:
    static constexpr com::IID iid = Guid::parse("{B501CA64-D495-4366-B12F-87F77A6AD5C3}");
    using Base = com::IUnknown;

    // OpenEx with LOGGER_STYLE_PYROX.
    virtual HRESULT Open(int32_t lComPort, int32_t* lStatus) = 0;
    // Closes the active driver: its result, E_FAIL when none is open.
    virtual HRESULT Close() = 0;
    virtual HRESULT GetStatus(int16_t* status) = 0;
    virtual HRESULT GetSerialNumber(int32_t* lSerialNumber, uint32_t* lError) = 0;
    virtual HRESULT SetRTC(int32_t lDay, int32_t lMonth, int32_t lYear, int32_t lHour, int32_t lMinute,
                           int32_t lSecond) = 0;
    virtual HRESULT GetNumberOfProbes(int32_t* lValue) = 0;
    virtual HRESULT get_strFirmwareVersion(BStr* pVal) = 0;
    virtual HRESULT ReadProbeValues(uint32_t ulNum, int32_t* values) = 0;
    virtual HRESULT StartRealTimeReadings() = 0;
    virtual HRESULT StopRealTimeReadings() = 0;
    virtual HRESULT ReadLoggerSetup(int32_t* lLoggerSerialNumber, DATE* rtc, int32_t* lLoggingInterval,
                                    int32_t* lArraySize, int32_t ulNum, int32_t* lArray) = 0;
    virtual HRESULT ReadLoggerExtra(BStr* strName, BStr* strDescription, int16_t* sTempMode) = 0;
    virtual HRESULT WriteLoggerExtra(const BStr& strName, const BStr& strDescription, int16_t sTempMode) = 0;
    virtual HRESULT WriteLoggerSetup(int32_t DateIsValid, DATE rtc, int32_t lLoggingInterval, int32_t lArraySize,
                                     int32_t ulNum, int32_t* lArray) = 0;
    virtual HRESULT GetFirstOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT GetNextOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) = 0;
    virtual HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) = 0;
    virtual HRESULT GetFirstValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3,
                                   int32_t* sensor4, int32_t* sensor5, int32_t* sensor6) = 0;
    virtual HRESULT GetNextValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3,
                                  int32_t* sensor4, int32_t* sensor5, int32_t* sensor6, int16_t* result) = 0;
    virtual HRESULT GetWriteLoggerStatus(int16_t* sStatus) = 0;
    virtual HRESULT IsSampleRateSupported(int32_t* lCBoolValue) = 0;
    virtual HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) = 0;
    virtual HRESULT bIsSupported(int32_t lType, int32_t* bStatus) = 0;
    virtual HRESULT GetStartStopTemp(double* dblStartTemp, double* dblStopTemp) = 0;
    virtual HRESULT PutStartStopTemp(double dbTempStart, double dbTempStop) = 0;
    virtual HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) = 0;
    virtual HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) = 0;
    virtual HRESULT get_MaxNumberOfPaintTypes(int32_t* pVal) = 0;
    virtual HRESULT get_CurrentNumberOfPaintTypes(int32_t* pVal) = 0;
    virtual HRESULT put_CurrentNumberOfPaintTypes(int32_t newVal) = 0;
    virtual HRESULT GetPaintInformation(int32_t lPaintId, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1,
                                        int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1,
                                        int32_t* lTemp2, int32_t* lTemp3, int32_t* lTemp4) = 0;
    virtual HRESULT SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries,
                                        int32_t lTime1, int32_t lTime2, int32_t lTime3, int32_t lTime4,
                                        int32_t lTemp1, int32_t lTemp2, int32_t lTemp3, int32_t lTemp4) = 0;
    virtual HRESULT GetGenericValue(int32_t lValue, int32_t* lValue1) = 0;
    virtual HRESULT SetGenericValue(int32_t lValue, int32_t lValue1) = 0;
};

// Generic value: the caller's cancel event, a descriptor that becomes
// readable while the caller wants its calls to end (-1 none). The facade
// keeps it and hands it to every driver it opens; their waits on the
// caller's thread (serial reads, pauses, retries) end when it is signalled.
constexpr int32_t kOptionCancelEvent = 1003;

class IZLM_General1 : public IZLM_General {
public:
    static constexpr com::IID iid = Guid::parse("{6410211D-E48C-435D-809A-0A6F859054B3}");
    using Base = IZLM_General;

    // Opens one driver allowed by the style (see CZLM_General).
    virtual HRESULT OpenEx(ZLM_LoggerOpenAttributes lLoggerStyle, int32_t lComPort, int32_t* lStatus) = 0;
};

class IZLM_General2 : public IZLM_General1 {
public:
    static constexpr com::IID iid = Guid::parse("{0F9E7CB4-27AB-49BB-9176-23A1F404B8CC}");
    using Base = IZLM_General1;

    // Live readings (room for 12 words) with the driver's reading time: S_OK
    // with new values, S_FALSE with values and time as they were when the
    // driver has no reading newer than the last one handed out, a failure
    // when the read failed (a lost port, say). S_OK without a driver.
    virtual HRESULT ReadProbeValuesEx(uint32_t ulNum, int32_t* values, DATE* timeStamp) = 0;
};

class IZLM_General3 : public IZLM_General2 {
public:
    static constexpr com::IID iid = Guid::parse("{C2093F30-F3B7-4A79-8F1E-52640FE77318}");
    using Base = IZLM_General2;

    virtual HRESULT get_NumberOfSimpleLimits(int32_t* pVal) = 0;
    virtual HRESULT GetSimpleLimit(int32_t nId, int32_t* isEnabled, double* lower, double* upper) = 0;
    virtual HRESULT SetSimpleLimit(int32_t nId, int32_t isEnabled, double lower, double upper) = 0;
    virtual HRESULT get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttibuteId, Variant* pVal) = 0;
    virtual HRESULT GetAlarmData(uint32_t lBatchId, uint32_t* pNum, _AlarmData** alarms) = 0;
    virtual HRESULT GetRunInformation(int32_t batchId, int32_t id, int32_t* data) = 0;
    virtual HRESULT get_strLoggerName(BStr* pVal) = 0;
    virtual HRESULT GetLoggerTextVal(int32_t nIndex, BStr* textVal) = 0;
    virtual HRESULT SetLoggerTextValue(int32_t nIndex, const BStr& strTextVal) = 0;
    virtual HRESULT GetCallibrationDetails(int32_t callibPack, ZLM_Calibration id, Variant* varRes) = 0;
    virtual HRESULT get_varLoggerAttribute(ZLM_LoggerAttributeType udType, Variant* var) = 0;
    virtual HRESULT put_varLoggerAttribute(ZLM_LoggerAttributeType udType, const Variant& var) = 0;
    // lProbeId counts from 1 to the number of values the driver delivered;
    // any other id is E_INVALIDARG.
    virtual HRESULT GetProbeValue(int32_t lProbeId, ZLM_FormatData attrib, Variant* dateTime, Variant* val) = 0;
    virtual HRESULT OffloadFileGetFirst(int32_t* lBatchId) = 0;
    virtual HRESULT OffloadFileGetNext(int32_t* lBatchId) = 0;
    virtual HRESULT Dummy(ZLM_LoggerConstants value) = 0;
    virtual HRESULT IsFileOffloadReady(int32_t dwBatchId, VARIANT_BOOL* sValue) = 0;
    virtual HRESULT FileOffloadGetFirst(int32_t batchId, int16_t* result, Variant* pItemsArray) = 0;
    virtual HRESULT FileOffloadGetNext(int32_t batchId, int16_t* result, Variant* pItemsArray) = 0;
    virtual HRESULT FileOffloadedDetails(int32_t batchId, ZLM_FileOffloadAttrib attrib, Variant* varResult) = 0;
    virtual HRESULT GetAsynchChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, uint32_t* pNumDates,
                                    DATE** ppDates) = 0;
};

}  // namespace qrv::facade

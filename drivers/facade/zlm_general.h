// CZLM_General: the object behind class ZLM_General.
//
// Closed (DRIVER_NONE) or open with exactly one driver. OpenEx tries the
// drivers the style allows in a fixed order (the fourth driver, the
// second-generation driver, the first-generation wrapper, the dew-point driver)
// and keeps the first that opens; every other method goes to that driver.
#pragma once

#include "drivers/facade/driverinterfaces.h"
#include "drivers/facade/logger.h"

#include <map>

namespace qrv::facade {

enum LoggerDriverKind : int32_t {
    DRIVER_NONE = 0,
    DRIVER_RILOSOFT = 1,
    DRIVER_PYROX2 = 2,
    DRIVER_HYGREL = 3,
    DRIVER_HYGRANT4 = 4,
};

// Driver options set before a driver's Open.
constexpr int32_t kOptionRealTime = 1000;
constexpr int32_t kOptionDownload = 1002;

// What the batch listing reported about one batch.
struct OffloadFileDetails {
    DATE startTime = 0;
    uint32_t batchId = 0;
    uint32_t sampleTime = 0;  // milliseconds
    uint32_t samples = 0;
    uint32_t probes = 0;
    uint32_t probeLayout = 0;
    BStr description;
    int32_t limits = 0;
    int32_t limitTemperature[4] = {};  // reading words
    int32_t limitTime[4] = {};         // hundredths of a second
};

class CZLM_General : public com::ComObject<IZLM_General3> {
public:
    CZLM_General() = default;
    ~CZLM_General() override = default;

    LoggerDriverKind activeDriver() const { return m_nActiveDriver; }

    // IZLM_General
    HRESULT Open(int32_t lComPort, int32_t* lStatus) override;
    HRESULT Close() override;
    HRESULT GetStatus(int16_t* status) override;
    HRESULT GetSerialNumber(int32_t* lSerialNumber, uint32_t* lError) override;
    HRESULT SetRTC(int32_t lDay, int32_t lMonth, int32_t lYear, int32_t lHour, int32_t lMinute,
                   int32_t lSecond) override;
    HRESULT GetNumberOfProbes(int32_t* lValue) override;
    HRESULT get_strFirmwareVersion(BStr* pVal) override;
    HRESULT ReadProbeValues(uint32_t ulNum, int32_t* values) override;
    HRESULT StartRealTimeReadings() override;
    HRESULT StopRealTimeReadings() override;
    HRESULT ReadLoggerSetup(int32_t* lLoggerSerialNumber, DATE* rtc, int32_t* lLoggingInterval, int32_t* lArraySize,
                            int32_t ulNum, int32_t* lArray) override;
    HRESULT ReadLoggerExtra(BStr* strName, BStr* strDescription, int16_t* sTempMode) override;
    HRESULT WriteLoggerExtra(const BStr& strName, const BStr& strDescription, int16_t sTempMode) override;
    HRESULT WriteLoggerSetup(int32_t DateIsValid, DATE rtc, int32_t lLoggingInterval, int32_t lArraySize,
                             int32_t ulNum, int32_t* lArray) override;
    HRESULT GetFirstOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) override;
    HRESULT GetNextOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) override;
    HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) override;
    HRESULT GetFirstValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3, int32_t* sensor4,
                           int32_t* sensor5, int32_t* sensor6) override;
    HRESULT GetNextValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3, int32_t* sensor4,
                          int32_t* sensor5, int32_t* sensor6, int16_t* result) override;
    HRESULT GetWriteLoggerStatus(int16_t* sStatus) override;
    HRESULT IsSampleRateSupported(int32_t* lCBoolValue) override;
    HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override;
    HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override;
    HRESULT bIsSupported(int32_t lType, int32_t* bStatus) override;
    HRESULT GetStartStopTemp(double* dblStartTemp, double* dblStopTemp) override;
    HRESULT PutStartStopTemp(double dbTempStart, double dbTempStop) override;
    HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) override;
    HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) override;
    HRESULT get_MaxNumberOfPaintTypes(int32_t* pVal) override;
    HRESULT get_CurrentNumberOfPaintTypes(int32_t* pVal) override;
    HRESULT put_CurrentNumberOfPaintTypes(int32_t newVal) override;
    HRESULT GetPaintInformation(int32_t lPaintId, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1,
                                int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1, int32_t* lTemp2,
                                int32_t* lTemp3, int32_t* lTemp4) override;
    HRESULT SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries, int32_t lTime1,
                                int32_t lTime2, int32_t lTime3, int32_t lTime4, int32_t lTemp1, int32_t lTemp2,
                                int32_t lTemp3, int32_t lTemp4) override;
    HRESULT GetGenericValue(int32_t lValue, int32_t* lValue1) override;
    HRESULT SetGenericValue(int32_t lValue, int32_t lValue1) override;

    // IZLM_General1
    HRESULT OpenEx(ZLM_LoggerOpenAttributes lLoggerStyle, int32_t lComPort, int32_t* lStatus) override;

    // IZLM_General2
    HRESULT ReadProbeValuesEx(uint32_t ulNum, int32_t* values, DATE* timeStamp) override;

    // IZLM_General3
    HRESULT get_NumberOfSimpleLimits(int32_t* pVal) override;
    HRESULT GetSimpleLimit(int32_t nId, int32_t* isEnabled, double* lower, double* upper) override;
    HRESULT SetSimpleLimit(int32_t nId, int32_t isEnabled, double lower, double upper) override;
    HRESULT get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttibuteId, Variant* pVal) override;
    HRESULT GetAlarmData(uint32_t lBatchId, uint32_t* pNum, _AlarmData** alarms) override;
    HRESULT GetRunInformation(int32_t batchId, int32_t id, int32_t* data) override;
    HRESULT get_strLoggerName(BStr* pVal) override;
    HRESULT GetLoggerTextVal(int32_t nIndex, BStr* textVal) override;
    HRESULT SetLoggerTextValue(int32_t nIndex, const BStr& strTextVal) override;
    HRESULT GetCallibrationDetails(int32_t callibPack, ZLM_Calibration id, Variant* varRes) override;
    HRESULT get_varLoggerAttribute(ZLM_LoggerAttributeType udType, Variant* var) override;
    HRESULT put_varLoggerAttribute(ZLM_LoggerAttributeType udType, const Variant& var) override;
    HRESULT GetProbeValue(int32_t lProbeId, ZLM_FormatData attrib, Variant* dateTime, Variant* val) override;
    HRESULT OffloadFileGetFirst(int32_t* lBatchId) override;
    HRESULT OffloadFileGetNext(int32_t* lBatchId) override;
    HRESULT Dummy(ZLM_LoggerConstants value) override;
    HRESULT IsFileOffloadReady(int32_t dwBatchId, VARIANT_BOOL* sValue) override;
    HRESULT FileOffloadGetFirst(int32_t batchId, int16_t* result, Variant* pItemsArray) override;
    HRESULT FileOffloadGetNext(int32_t batchId, int16_t* result, Variant* pItemsArray) override;
    HRESULT FileOffloadedDetails(int32_t batchId, ZLM_FileOffloadAttrib attrib, Variant* varResult) override;
    HRESULT GetAsynchChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, uint32_t* pNumDates,
                            DATE** ppDates) override;

private:
    // The dew-point or fourth driver when one of them is active, else null.
    drivers::HygrelFamilyMethods* family() const;
    // Live values of the active driver as reading words into values (room
    // for 12), with the driver's reading time when time is given; count is
    // the number of values the driver delivered.
    HRESULT ReadProbeValuesCore(int32_t* values, DATE* time, uint32_t* count);
    // Converts a dew-point or fourth-driver chunk of the batch in place; on
    // failure the block is freed and the outputs cleared.
    HRESULT ConvertFamilyChunk(uint32_t batchId, uint32_t* pNum, int32_t** ppArr);
    // The number of channels a chunk of the batch holds per sample: the set
    // bits of its probe layout (of the six channels a first-generation
    // logger has, when the wrapper is active).
    uint32_t ChannelsOf(const OffloadFileDetails& d) const;
    // The array of IZLM_General3's offload; rows are stamped from the row
    // after the ones already handed out for the batch.
    void BuildSynchronousItemsArray(uint32_t batchId, Variant* pItemsArray, uint32_t count, const int32_t* values);
    void BuildAsynchronousItemsArray(uint32_t batchId, Variant* pItemsArray, uint32_t count, const int32_t* values,
                                     uint32_t dateCount, const DATE* dates);
    HRESULT OffloadDetails(bool first, QRV_FACADE_OFFLOAD_DETAILS_PARAMS);
    HRESULT ValuesRow(bool first, uint32_t batchId, int32_t* const sensors[6], int16_t* result);
    HRESULT ValueChunk(bool first, uint32_t batchId, uint32_t* pNum, int32_t** ppArr, int16_t* result);
    HRESULT OffloadFileStep(bool first, int32_t* lBatchId);
    template <class Call>
    HRESULT StartStopDriver(Call call);
    HRESULT FirstGenRow(bool first, uint32_t batchId, int16_t values[6], int16_t* result);
    // Whether the logger behind the just-opened wrapper answers.
    bool riloLoggerAnswers();
    // Hands the caller's cancel event, when it gave one, to a driver about
    // to open.
    template <class Driver>
    void HandCancelEvent(Driver& driver)
    {
        if (m_nCancelFd >= 0)
            driver.SetGenericValue(kOptionCancelEvent, m_nCancelFd);
    }

    com::ComPtr<drivers::IPX2> m_pPX2;
    com::ComPtr<drivers::_PX_RiloSoft> m_pRiloSoft;
    com::ComPtr<drivers::IHygrel1> m_pHygrel;
    com::ComPtr<drivers::IHygrant4> m_pHygrant4;
    LoggerDriverKind m_nActiveDriver = DRIVER_NONE;

    // First-generation settings cache.
    int16_t m_nTempMode = 0;
    BStr m_strUserText;
    BStr m_strPaintDescription;

    // Batch-details cache, by batch id.
    std::map<uint32_t, OffloadFileDetails> m_batchDetails;
    // Rows of each batch handed out so far as arrays (FileOffloadGetFirst
    // and FileOffloadGetNext).
    std::map<uint32_t, uint32_t> m_arrayRows;
    // The reading time last handed out by ReadProbeValuesEx.
    DATE m_dtLastLiveTime = 0;
    int32_t m_nCancelFd = -1;
};

}  // namespace qrv::facade

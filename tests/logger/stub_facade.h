// A facade that serves nothing: every method answers E_NOTIMPL. Tests derive
// from it and answer the calls they script.
#pragma once

#include "drivers/facade/logger.h"

namespace qrv::logger_test {

// Gives each method of the interface a body that returns E_NOTIMPL and does nothing else. A test
// derives from it, overrides the calls its script needs and hands the object to the code under
// test. E_NOTIMPL is a failure code, so a call the test did not foresee comes back as an error and
// not as a quiet success. Out parameters are left as the caller set them, and the class holds no
// state, so calls may come in any order. Since every body is marked override, a changed signature
// in the interface stops the build here.
class StubFacade : public com::ComObject<facade::IZLM_General3> {
public:
    using BStr = com::BStr;
    using DATE = com::DATE;
    using Variant = com::Variant;
    using VARIANT_BOOL = com::VARIANT_BOOL;
    using ZLM_LoggerOpenAttributes = facade::ZLM_LoggerOpenAttributes;
    using ZLM_Calibration = facade::ZLM_Calibration;
    using ZLM_LoggerAttributeType = facade::ZLM_LoggerAttributeType;
    using ZLM_FormatData = facade::ZLM_FormatData;
    using ZLM_LoggerConstants = facade::ZLM_LoggerConstants;
    using ZLM_FileOffloadAttrib = facade::ZLM_FileOffloadAttrib;
    using _AlarmData = facade::_AlarmData;

    // lStatus is not written, so code that looks at the status without checking the HRESULT sees
    // its own initial value. A test that wants a connection has to override this one and set both.
    HRESULT Open(int32_t lComPort, int32_t* lStatus) override { return E_NOTIMPL; }
    // Fails like the rest. A test whose code checks the result of closing must override Close
    // along with Open.
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT GetStatus(int16_t* status) override { return E_NOTIMPL; }
    HRESULT GetSerialNumber(int32_t* lSerialNumber, uint32_t* lError) override { return E_NOTIMPL; }
    HRESULT SetRTC(int32_t lDay, int32_t lMonth, int32_t lYear, int32_t lHour, int32_t lMinute, int32_t lSecond) override { return E_NOTIMPL; }
    HRESULT GetNumberOfProbes(int32_t* lValue) override { return E_NOTIMPL; }
    HRESULT get_strFirmwareVersion(BStr* pVal) override { return E_NOTIMPL; }
    HRESULT ReadProbeValues(uint32_t ulNum, int32_t* values) override { return E_NOTIMPL; }
    HRESULT StartRealTimeReadings() override { return E_NOTIMPL; }
    HRESULT StopRealTimeReadings() override { return E_NOTIMPL; }
    // The array belongs to the caller, with lArraySize and ulNum passed beside it. An override has
    // to fill it in place; here its contents stay as they were.
    HRESULT ReadLoggerSetup(int32_t* lLoggerSerialNumber, DATE* rtc, int32_t* lLoggingInterval, int32_t* lArraySize, int32_t ulNum, int32_t* lArray) override { return E_NOTIMPL; }
    HRESULT ReadLoggerExtra(BStr* strName, BStr* strDescription, int16_t* sTempMode) override { return E_NOTIMPL; }
    HRESULT WriteLoggerExtra(const BStr& strName, const BStr& strDescription, int16_t sTempMode) override { return E_NOTIMPL; }
    HRESULT WriteLoggerSetup(int32_t DateIsValid, DATE rtc, int32_t lLoggingInterval, int32_t lArraySize, int32_t ulNum, int32_t* lArray) override { return E_NOTIMPL; }
    // This method and the next take their parameters from one macro, so an override in a test
    // should use the same macro to keep matching the interface.
    HRESULT GetFirstOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) override { return E_NOTIMPL; }
    HRESULT GetNextOffloadFileDetails(QRV_FACADE_OFFLOAD_DETAILS_PARAMS) override { return E_NOTIMPL; }
    // A caller that polls for readiness gets a failure and an unwritten sValue, which is different
    // from S_OK with a "not ready" value. Script the latter to test waiting.
    HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) override { return E_NOTIMPL; }
    HRESULT GetFirstValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3, int32_t* sensor4, int32_t* sensor5, int32_t* sensor6) override { return E_NOTIMPL; }
    // Next has a result parameter that GetFirstValues lacks. A scripted read loop has to set it on
    // each call as well as the HRESULT, because the two are separate answers.
    HRESULT GetNextValues(uint32_t lBatchId, int32_t* sensor1, int32_t* sensor2, int32_t* sensor3, int32_t* sensor4, int32_t* sensor5, int32_t* sensor6, int16_t* result) override { return E_NOTIMPL; }
    HRESULT GetWriteLoggerStatus(int16_t* sStatus) override { return E_NOTIMPL; }
    HRESULT IsSampleRateSupported(int32_t* lCBoolValue) override { return E_NOTIMPL; }
    // Neither pNum nor ppArr is written and no array is allocated, so after this failure there is
    // no block for the caller to release. An override that returns data has to supply the count
    // and the pointer together.
    HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override { return E_NOTIMPL; }
    HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override { return E_NOTIMPL; }
    // A capability query gets an error here, not the answer "unsupported". To script a logger that
    // lacks a feature, return S_OK and write bStatus.
    HRESULT bIsSupported(int32_t lType, int32_t* bStatus) override { return E_NOTIMPL; }
    HRESULT GetStartStopTemp(double* dblStartTemp, double* dblStopTemp) override { return E_NOTIMPL; }
    HRESULT PutStartStopTemp(double dbTempStart, double dbTempStop) override { return E_NOTIMPL; }
    HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) override { return E_NOTIMPL; }
    HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) override { return E_NOTIMPL; }
    HRESULT get_MaxNumberOfPaintTypes(int32_t* pVal) override { return E_NOTIMPL; }
    HRESULT get_CurrentNumberOfPaintTypes(int32_t* pVal) override { return E_NOTIMPL; }
    HRESULT put_CurrentNumberOfPaintTypes(int32_t newVal) override { return E_NOTIMPL; }
    HRESULT GetPaintInformation(int32_t lPaintId, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1, int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1, int32_t* lTemp2, int32_t* lTemp3, int32_t* lTemp4) override { return E_NOTIMPL; }
    // The setter takes by value the four times and four temperatures that GetPaintInformation
    // returns through pointers, so a test that stores what was set can give it back slot by slot.
    HRESULT SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries, int32_t lTime1, int32_t lTime2, int32_t lTime3, int32_t lTime4, int32_t lTemp1, int32_t lTemp2, int32_t lTemp3, int32_t lTemp4) override { return E_NOTIMPL; }
    HRESULT GetGenericValue(int32_t lValue, int32_t* lValue1) override { return E_NOTIMPL; }
    HRESULT SetGenericValue(int32_t lValue, int32_t lValue1) override { return E_NOTIMPL; }
    HRESULT OpenEx(ZLM_LoggerOpenAttributes lLoggerStyle, int32_t lComPort, int32_t* lStatus) override { return E_NOTIMPL; }
    HRESULT ReadProbeValuesEx(uint32_t ulNum, int32_t* values, DATE* timeStamp) override { return E_NOTIMPL; }
    HRESULT get_NumberOfSimpleLimits(int32_t* pVal) override { return E_NOTIMPL; }
    HRESULT GetSimpleLimit(int32_t nId, int32_t* isEnabled, double* lower, double* upper) override { return E_NOTIMPL; }
    HRESULT SetSimpleLimit(int32_t nId, int32_t isEnabled, double lower, double upper) override { return E_NOTIMPL; }
    HRESULT get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttibuteId, Variant* pVal) override { return E_NOTIMPL; }
    HRESULT GetAlarmData(uint32_t lBatchId, uint32_t* pNum, _AlarmData** alarms) override { return E_NOTIMPL; }
    HRESULT GetRunInformation(int32_t batchId, int32_t id, int32_t* data) override { return E_NOTIMPL; }
    HRESULT get_strLoggerName(BStr* pVal) override { return E_NOTIMPL; }
    HRESULT GetLoggerTextVal(int32_t nIndex, BStr* textVal) override { return E_NOTIMPL; }
    HRESULT SetLoggerTextValue(int32_t nIndex, const BStr& strTextVal) override { return E_NOTIMPL; }
    HRESULT GetCallibrationDetails(int32_t callibPack, ZLM_Calibration id, Variant* varRes) override { return E_NOTIMPL; }
    HRESULT get_varLoggerAttribute(ZLM_LoggerAttributeType udType, Variant* var) override { return E_NOTIMPL; }
    HRESULT put_varLoggerAttribute(ZLM_LoggerAttributeType udType, const Variant& var) override { return E_NOTIMPL; }
    HRESULT GetProbeValue(int32_t lProbeId, ZLM_FormatData attrib, Variant* dateTime, Variant* val) override { return E_NOTIMPL; }
    HRESULT OffloadFileGetFirst(int32_t* lBatchId) override { return E_NOTIMPL; }
    HRESULT OffloadFileGetNext(int32_t* lBatchId) override { return E_NOTIMPL; }
    HRESULT Dummy(ZLM_LoggerConstants value) override { return E_NOTIMPL; }
    // The batch id is signed and the flag a VARIANT_BOOL, while IsOffloadBatchReady takes an
    // unsigned id and an int16_t. An override copied from the other one does not match this
    // signature.
    HRESULT IsFileOffloadReady(int32_t dwBatchId, VARIANT_BOOL* sValue) override { return E_NOTIMPL; }
    HRESULT FileOffloadGetFirst(int32_t batchId, int16_t* result, Variant* pItemsArray) override { return E_NOTIMPL; }
    HRESULT FileOffloadGetNext(int32_t batchId, int16_t* result, Variant* pItemsArray) override { return E_NOTIMPL; }
    HRESULT FileOffloadedDetails(int32_t batchId, ZLM_FileOffloadAttrib attrib, Variant* varResult) override { return E_NOTIMPL; }
    // Values and dates come as two arrays with separate counts. None of the four outputs is
    // touched here.
    HRESULT GetAsynchChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, uint32_t* pNumDates, DATE** ppDates) override { return E_NOTIMPL; }
};

}  // namespace qrv::logger_test

// CHygrel1: the object behind class Hygrel1 (interface IHygrel1). It holds no
// state: every method goes to the one CHygrelApp of the process.
#pragma once

#include "drivers/dewpoint/hygrel_app.h"
#include "drivers/common/driver_object.h"

namespace qrv::hygrel {

using com::BStr;
using com::DATE;
using com::Variant;

// The application object of the process.
CHygrelApp& TheHygrelApp();

// Instances share one application, so a unit or limit changed through one object is what the
// others work with too.
class CHygrel1 : public drivers::CDriverObject<drivers::IHygrel1, CHygrelApp> {
public:
    // The first instance may be what builds the application; later ones get the same reference.
    CHygrel1() : CDriverObject(TheHygrelApp()) {}

    HRESULT IsSupported(int32_t lSupportType, int32_t* bIsSupported) override;
    HRESULT get_NumberOfProbes(int32_t* pVal) override;
    HRESULT GetRawADC(int32_t lChannelId, int32_t* rawVal) override;
    HRESULT get_LoggerId(int32_t* pVal) override;
    HRESULT GetTemperature(int32_t lChannelId, double* dblTemp) override;
    // The first argument plays no part in the result. `values` must hold 12 doubles, of which the
    // first four can carry readings.
    HRESULT GetTemperatureValues(uint32_t ulNum, int32_t* lArraySize, double* cj, double* values) override;
    HRESULT GetStartStopTemp(double* dblStart, double* dblStop) override;
    HRESULT PutStartStopTemp(double dblStart, double dblStop) override;
    HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) override;
    // A start that is too early is moved, not refused, so the times read back can differ from
    // those passed.
    HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) override;
    HRESULT get_LoggerType(uint8_t* pVal) override;
    HRESULT get_TemperatureUnits(int32_t* pVal) override;
    // Also decides how the application converts limits from then on.
    HRESULT put_TemperatureUnits(int32_t newVal) override;
    HRESULT GetCalibrationData(int32_t lCalibPack, int32_t lEnum, Variant* varResult) override;
    HRESULT get_NumberOfSimpleLimits(int32_t* pVal) override;
    HRESULT GetSimpleLimit(int32_t nId, int32_t* bIsEnabled, double* lower, double* upper) override;
    // Temperature limits are passed in Celsius even when the logger works in Fahrenheit.
    HRESULT SetSimpleLimit(int32_t nId, int32_t bIsEnabled, double lower, double upper) override;
    HRESULT get_SimpleLimitAttribute(int32_t nLimitId, int32_t nAttributeId, Variant* pVal) override;
    HRESULT GetBatchInformation(uint32_t batchId, uint32_t* dwNoProbes, uint32_t* dwLayout,
                                uint32_t* dwNoSamples) override;
    // On success the array belongs to the caller; it comes from the task memory helpers and must
    // be released in the matching way.
    HRESULT GetAlarmData(uint32_t lBatchId, uint32_t* pNum, drivers::_HY1_AlarmData** alarms) override;
    HRESULT GetRunInformation(uint32_t lBatchId, int32_t nId, int32_t* data) override;
    HRESULT StartLogging(int32_t loggingType) override;
    HRESULT get_strLoggerName(BStr* pVal) override;

protected:
    // Needs a header of at least 20 bytes, since the words are read without a length check.
    OffloadDetails Describe(const drivers::BatchInfo& batch) override;
};

}  // namespace qrv::hygrel

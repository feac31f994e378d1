// CPX2: the object behind class PX2 (interface IPX2). It holds no state:
// every method goes to the one CPyrox2App of the process.
#pragma once

#include "drivers/facade/driverinterfaces.h"
#include "drivers/second-generation/pyrox2_app.h"

namespace qrv::pyrox2 {

using com::BStr;
using com::DATE;
using com::Variant;

// The application object of the process.
CPyrox2App& ThePyrox2App();

class CPX2 : public com::ComObject<drivers::IPX2> {
public:
    CPX2() = default;
    // For tests: an object over an application object of their own.
    explicit CPX2(CPyrox2App& app) : m_app(app) {}

    HRESULT Open(int32_t lComPort, int32_t* lStatus) override;
    HRESULT Close() override;
    HRESULT get_strVersion(BStr* pVal) override;
    HRESULT GetPaintInformation(int32_t lPaintTypeId, BStr* strName, int32_t* lNumberEntries, int32_t* lTime1,
                                int32_t* lTime2, int32_t* lTime3, int32_t* lTime4, int32_t* lTemp1, int32_t* lTemp2,
                                int32_t* lTemp3, int32_t* lTemp4) override;
    HRESULT SetPaintInformation(int32_t lPaintTypeId, const BStr& strName, int32_t lNumberEntries, int32_t lTime1,
                                int32_t lTime2, int32_t lTime3, int32_t lTime4, int32_t lTemp1, int32_t lTemp2,
                                int32_t lTemp3, int32_t lTemp4) override;
    HRESULT get_NumberPaintTypes(int32_t* pVal) override;
    HRESULT put_NumberPaintTypes(int32_t newVal) override;
    HRESULT IsSupported(int32_t lSupportType, int32_t* bIsSupported) override;
    HRESULT get_NumberOfProbes(int32_t* pVal) override;
    HRESULT GetRealTimeClock(Variant* hour, Variant* minutes, Variant* secs, Variant* day, Variant* month,
                             Variant* year) override;
    HRESULT SetRealTimeClock(int32_t hours, int32_t mins, int32_t secs, int32_t day, int32_t months,
                             int32_t year) override;
    HRESULT GetRawADC(int32_t lChannelId, int32_t* rawVal) override;
    HRESULT get_LoggerId(int32_t* pVal) override;
    HRESULT GetTemperature(int32_t lChannelId, double* dblTemp) override;
    HRESULT GetTemperatureValues(uint32_t ulNum, int32_t* lArraySize, double* cj, double* values) override;
    HRESULT get_ReadHeaderFileStatus(int32_t* pVal) override;
    HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override;
    HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override;
    HRESULT GetFirstValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values) override;
    HRESULT GetNextValues(uint32_t lBatchId, uint32_t ulNum, int32_t* values, int16_t* result) override;
    HRESULT IsOffloadBatchReady(uint32_t dwBatchId, int16_t* sValue) override;
    HRESULT GetFirstValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override;
    HRESULT GetNextValueChunck(uint32_t lBatchId, uint32_t* pNum, int32_t** ppArr, int16_t* result) override;
    HRESULT get_lSampleRate(int32_t* pVal) override;
    HRESULT put_lSampleRate(int32_t newVal) override;
    HRESULT GetStartStopTemp(double* dblStart, double* dblStop) override;
    HRESULT PutStartStopTemp(double dblStart, double dblStop) override;
    HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) override;
    HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) override;
    HRESULT get_LoggerType(uint8_t* pVal) override;
    HRESULT get_TemperatureUnits(int32_t* pVal) override;
    HRESULT put_TemperatureUnits(int32_t newVal) override;
    HRESULT GetGenericValue(int32_t lValue, int32_t* lRetValue) override;
    HRESULT SetGenericValue(int32_t lValue, int32_t lValueRes) override;
    HRESULT GetCalibrationData(int32_t lCalibPack, int32_t lEnum, Variant* varResult) override;
    HRESULT GetTimeRead(DATE* time) override;
    HRESULT get_strLoggerName(BStr* pVal) override;

private:
    HRESULT Details(bool first, QRV_OFFLOAD_DETAILS_PARAMS);
    // Cold junction of a pack in tenths: one read, or two 250 ms apart.
    HRESULT ColdJunction(int pack, bool settle, double& tenths);

    CPyrox2App& m_app = ThePyrox2App();
};

}  // namespace qrv::pyrox2

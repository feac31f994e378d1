// CPX2: the object behind class PX2 (interface IPX2). It holds no state:
// every method goes to the one CPyrox2App of the process.
#pragma once

#include "drivers/common/driver_object.h"
#include "drivers/second-generation/pyrox2_app.h"

namespace qrv::pyrox2 {

using com::BStr;
using com::DATE;
using com::Variant;

// The application object of the process.
CPyrox2App& ThePyrox2App();

// Since the state lives in the shared application object, two PX2 objects in one process see the
// same port, calibration and readings. The overrides skip a null out pointer instead of failing on
// it.
class CPX2 : public drivers::CDriverObject<drivers::IPX2, CPyrox2App> {
public:
    // The base class is given a reference to the shared object, so creating or releasing a CPX2
    // does not create a second logger session.
    CPX2() : CDriverObject(ThePyrox2App()) {}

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
    // Uses the same channel numbers as GetTemperature, but returns the unsigned 16-bit conversion
    // as read, with no cold junction or calibration applied.
    HRESULT GetRawADC(int32_t lChannelId, int32_t* rawVal) override;
    HRESULT get_LoggerId(int32_t* pVal) override;
    HRESULT GetTemperature(int32_t lChannelId, double* dblTemp) override;
    // The implementation ignores ulNum, so it cannot be used to ask for fewer than 12 values.
    HRESULT GetTemperatureValues(uint32_t ulNum, int32_t* lArraySize, double* cj, double* values) override;
    HRESULT GetStartStopTemp(double* dblStart, double* dblStop) override;
    HRESULT PutStartStopTemp(double dblStart, double dblStop) override;
    HRESULT GetStartStopTime(DATE* dtStart, DATE* dtStop) override;
    HRESULT PutStartStopTime(DATE dtStart, DATE dtStop) override;
    HRESULT get_LoggerType(uint8_t* pVal) override;
    HRESULT get_TemperatureUnits(int32_t* pVal) override;
    HRESULT put_TemperatureUnits(int32_t newVal) override;
    // Packs count from 0. A pack the logger does not have returns S_OK with varResult unchanged,
    // so callers should start from an empty variant to tell that case apart.
    HRESULT GetCalibrationData(int32_t lCalibPack, int32_t lEnum, Variant* varResult) override;
    HRESULT get_strLoggerName(BStr* pVal) override;

protected:
    // Expects a header of at least 31 bytes that ScanSlots has already adjusted, because the
    // sample count is taken from it.
    OffloadDetails Describe(const drivers::BatchInfo& batch) override;

private:
    // Cold junction of a pack in tenths: one read, or two 250 ms apart.
    HRESULT ColdJunction(int pack, bool settle, double& tenths);
};

}  // namespace qrv::pyrox2

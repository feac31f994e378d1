// The first-generation logger as a component: class PX_RiloSoft, whose
// methods call the exports of rilodll one for one. rilodll is loaded on the
// first call that needs it, by its absolute path in the program folder (never
// through the library search path), and stays loaded.
#pragma once

#include "drivers/facade/driverinterfaces.h"
#include "platform/com/unknown.h"

#include <filesystem>
#include <string>

namespace qrv::rilo {

inline constexpr com::IID IID_PX_RiloSoft___v0 = com::Guid::parse("{1095E577-6AE1-11D4-A0CB-000000000000}");
inline constexpr com::IID LIBID_Pyrox = com::Guid::parse("{1095E576-6AE1-11D4-A0CB-000000000000}");

// The file rilodll is loaded from.
std::filesystem::path RiloLibraryPath();
// Finds an export of rilodll, loading the library on first use; null with
// *hr set when the library or the export is missing.
void* RiloExport(const char* name, HRESULT* hr);
// The component's version, as the build gives it.
std::string WrapperVersion();

// The arguments of PX_GetFirstMeetreeks and PX_GetNextMeetreeks.
#define PX_RILOSOFT_SERIES_PARAMS                                                                                      \
    com::BStr *datum, com::BStr *tijd, int32_t *meetreeks, int32_t *logint, int32_t *logaant, int16_t *sensnr,         \
        int16_t *sens, com::BStr *descr, int16_t *limaant, int16_t *lim1, int16_t *lim2, int16_t *lim3, int16_t *lim4, \
        int32_t *limtime1, int32_t *limtime2, int32_t *limtime3, int32_t *limtime4, int32_t *lim1cnt1,                 \
        int32_t *lim1cnt2, int32_t *lim1cnt3, int32_t *lim1cnt4, int32_t *lim1cnt5, int32_t *lim1cnt6,                 \
        int32_t *lim2cnt1, int32_t *lim2cnt2, int32_t *lim2cnt3, int32_t *lim2cnt4, int32_t *lim2cnt5,                 \
        int32_t *lim2cnt6, int32_t *lim3cnt1, int32_t *lim3cnt2, int32_t *lim3cnt3, int32_t *lim3cnt4,                 \
        int32_t *lim3cnt5, int32_t *lim3cnt6, int32_t *lim4cnt1, int32_t *lim4cnt2, int32_t *lim4cnt3,                 \
        int32_t *lim4cnt4, int32_t *lim4cnt5, int32_t *lim4cnt6, int16_t *max1, int16_t *max2, int16_t *max3,          \
        int16_t *max4, int16_t *max5, int16_t *max6, int16_t *result

class CPX_RiloSoft : public com::ComObject<drivers::_PX_RiloSoft> {
public:
    HRESULT PX_RiloInfo() override;
    HRESULT PX_OpenRiloComm(int16_t compoort, int16_t devicetype, int16_t* result) override;
    HRESULT PX_CloseRiloComm() override;
    HRESULT PX_GetMeetreeksStatus(int16_t* result) override;
    HRESULT PX_GetFirstMeetreeks(PX_RILOSOFT_SERIES_PARAMS) override;
    HRESULT PX_GetNextMeetreeks(PX_RILOSOFT_SERIES_PARAMS) override;
    HRESULT PX_GetDataStatus(int32_t meetreeks, int16_t* result) override;
    HRESULT PX_GetFirstData(int32_t meetreeks, int16_t readmode, int16_t* xorstat, int16_t* sensor1,
                            int16_t* sensor2, int16_t* sensor3, int16_t* sensor4, int16_t* sensor5, int16_t* sensor6,
                            int16_t* result) override;
    HRESULT PX_GetNextData(int32_t meetreeks, int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                           int16_t* sensor5, int16_t* sensor6, int16_t* result) override;
    HRESULT PX_GetUsrWriteStatus(int16_t* result) override;
    HRESULT PX_ReadUsrSettings(com::BStr* datum, com::BStr* tijd, int16_t* celfahr, int16_t* fatalerror,
                               int32_t* idnummer, int32_t* logint, int16_t* limitaantal, int16_t* limit1,
                               int16_t* limit2, int16_t* limit3, int16_t* limit4, int32_t* limittime1,
                               int32_t* limittime2, int32_t* limittime3, int32_t* limittime4,
                               com::BStr* userstring, com::BStr* paintdescr, int16_t* result) override;
    HRESULT PX_WriteUsrSettings(const com::BStr& datum, const com::BStr& tijd, int16_t celfahr, int32_t loginterval,
                                int16_t limit1, int16_t limit2, int16_t limit3, int16_t limit4, int32_t limittime1,
                                int32_t limittime2, int32_t limittime3, int32_t limittime4,
                                const com::BStr& userstring, const com::BStr& description, int16_t* result) override;
    HRESULT PX_StartRealTimeData(int16_t nCalibMode, int16_t* result) override;
    HRESULT PX_StopRealTimeData(int16_t* result) override;
    HRESULT PX_GetRealTimeData(int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                               int16_t* sensor5, int16_t* sensor6, int16_t* calval1, int16_t* calval2,
                               int16_t* calval3, int16_t* calval4, int16_t* calval5, int16_t* calval6,
                               int16_t* result) override;
    HRESULT PX_ReadDiagnostics(int32_t* idnummer, int32_t* lastbatch, int16_t* fatalerror, int32_t* curlogstart,
                               int16_t* blocksize, int16_t* result) override;
    HRESULT PX_RiloInfoVersion(com::BStr* result) override;
    HRESULT PX_DumpInfo() override;
};

}  // namespace qrv::rilo

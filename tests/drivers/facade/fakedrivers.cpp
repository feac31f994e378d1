// Fake logger drivers for the facade's tests: they record every call the
// facade makes and answer as the test's bench says.
#include "tests/drivers/facade/fakedrivers.h"

#include "drivers/facade/driverinterfaces.h"
#include "platform/com/server.h"

#include <string>

using namespace qrv;
using namespace qrv::drivers;
using qrv::fakes::FakeDriverBench;
using qrv::fakes::FakeDriverSetup;

namespace {

FakeDriverBench& bench()
{
    static FakeDriverBench b;
    return b;
}

const char* const kNames[] = {"Hygrant4", "PX2", "Rilo", "Hygrel1"};

// Counts and logs the life of one fake object.
class Tracker {
public:
    explicit Tracker(int kind) : kind_(kind)
    {
        ++setup().created;
        ++setup().alive;
        log("create()");
    }
    ~Tracker()
    {
        --setup().alive;
        log("destroy()");
    }
    FakeDriverSetup& setup() const { return bench().drivers[kind_]; }
    void log(const std::string& call) const { bench().calls.push_back(std::string(kNames[kind_]) + "." + call); }

private:
    int kind_;
};

std::string args(int32_t a, int32_t b)
{
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

#define UNUSED_CALL \
    {               \
        return E_NOTIMPL; \
    }

template <class I>
class FakeFamily : public com::ComObject<I> {
public:
    explicit FakeFamily(int kind) : t_(kind) {}

    HRESULT Open(int32_t lComPort, int32_t* lStatus) override
    {
        t_.log("Open(" + std::to_string(lComPort) + ")");
        if (lStatus && t_.setup().writeStatus)
            *lStatus = t_.setup().openStatus;
        return t_.setup().openResult;
    }
    HRESULT Close() override
    {
        t_.log("Close()");
        return t_.setup().closeResult;
    }
    HRESULT get_strVersion(BStr*) override UNUSED_CALL
    HRESULT IsSupported(int32_t type, int32_t* value) override
    {
        t_.log("IsSupported(" + std::to_string(type) + ")");
        *value = t_.setup().isSupported;
        return S_OK;
    }
    HRESULT get_NumberOfProbes(int32_t*) override UNUSED_CALL
    HRESULT GetRealTimeClock(Variant*, Variant*, Variant*, Variant*, Variant*, Variant*) override UNUSED_CALL
    HRESULT SetRealTimeClock(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override UNUSED_CALL
    HRESULT GetRawADC(int32_t, int32_t*) override UNUSED_CALL
    HRESULT get_LoggerId(int32_t* id) override
    {
        t_.log("get_LoggerId()");
        *id = t_.setup().loggerId;
        return S_OK;
    }
    HRESULT GetTemperature(int32_t, double*) override UNUSED_CALL
    HRESULT GetTemperatureValues(uint32_t, int32_t*, double*, double*) override UNUSED_CALL
    HRESULT get_ReadHeaderFileStatus(int32_t*) override UNUSED_CALL
    HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override UNUSED_CALL
    HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override UNUSED_CALL
    HRESULT GetFirstValues(uint32_t, uint32_t, int32_t*) override UNUSED_CALL
    HRESULT GetNextValues(uint32_t, uint32_t, int32_t*, int16_t*) override UNUSED_CALL
    HRESULT IsOffloadBatchReady(uint32_t, int16_t*) override UNUSED_CALL
    HRESULT GetFirstValueChunck(uint32_t, uint32_t*, int32_t**, int16_t*) override UNUSED_CALL
    HRESULT GetNextValueChunck(uint32_t, uint32_t*, int32_t**, int16_t*) override UNUSED_CALL
    HRESULT get_lSampleRate(int32_t*) override UNUSED_CALL
    HRESULT put_lSampleRate(int32_t) override UNUSED_CALL
    HRESULT GetStartStopTemp(double*, double*) override UNUSED_CALL
    HRESULT PutStartStopTemp(double, double) override UNUSED_CALL
    HRESULT GetStartStopTime(DATE*, DATE*) override UNUSED_CALL
    HRESULT PutStartStopTime(DATE, DATE) override UNUSED_CALL
    HRESULT get_LoggerType(uint8_t*) override UNUSED_CALL
    HRESULT get_TemperatureUnits(int32_t*) override UNUSED_CALL
    HRESULT put_TemperatureUnits(int32_t) override UNUSED_CALL
    HRESULT GetGenericValue(int32_t, int32_t*) override UNUSED_CALL
    HRESULT SetGenericValue(int32_t id, int32_t value) override
    {
        t_.log("SetGenericValue" + args(id, value));
        return S_OK;
    }
    HRESULT GetCalibrationData(int32_t, int32_t, Variant*) override UNUSED_CALL
    HRESULT GetTimeRead(DATE*) override UNUSED_CALL
    HRESULT get_NumberOfSimpleLimits(int32_t*) override UNUSED_CALL
    HRESULT GetSimpleLimit(int32_t, int32_t*, double*, double*) override UNUSED_CALL
    HRESULT SetSimpleLimit(int32_t, int32_t, double, double) override UNUSED_CALL
    HRESULT get_SimpleLimitAttribute(int32_t, int32_t, Variant*) override UNUSED_CALL
    HRESULT GetBatchInformation(uint32_t, uint32_t*, uint32_t*, uint32_t*) override UNUSED_CALL

    HRESULT GetRunInformation(uint32_t batch, int32_t id, int32_t* data) override
    {
        t_.log("GetRunInformation" + args(int32_t(batch), id));
        *data = t_.setup().runInfo;
        return t_.setup().runInfoResult;
    }
    HRESULT StartLogging(int32_t) override UNUSED_CALL
    HRESULT get_strLoggerName(BStr*) override UNUSED_CALL

protected:
    Tracker t_;
};

class FakeHygrel1 : public FakeFamily<IHygrel1> {
public:
    FakeHygrel1() : FakeFamily(fakes::kHygrel1) {}
    HRESULT GetAlarmData(uint32_t, uint32_t*, _HY1_AlarmData**) override UNUSED_CALL
};

class FakeHygrant4 : public FakeFamily<IHygrant4> {
public:
    FakeHygrant4() : FakeFamily(fakes::kHygrant4) {}
    HRESULT GetLoggerTextVal(int32_t, BStr*) override UNUSED_CALL
    HRESULT SetLoggerTextValue(int32_t, const BStr&) override UNUSED_CALL
    HRESULT GetAsynchChunck(uint32_t, uint32_t*, int32_t**, uint32_t*, DATE**) override UNUSED_CALL
};

class FakePX2 : public com::ComObject<IPX2> {
public:
    FakePX2() : t_(fakes::kPX2) {}

    HRESULT Open(int32_t lComPort, int32_t* lStatus) override
    {
        t_.log("Open(" + std::to_string(lComPort) + ")");
        if (lStatus && t_.setup().writeStatus)
            *lStatus = t_.setup().openStatus;
        return t_.setup().openResult;
    }
    HRESULT Close() override
    {
        t_.log("Close()");
        return t_.setup().closeResult;
    }
    HRESULT get_strVersion(BStr*) override UNUSED_CALL
    HRESULT GetPaintInformation(int32_t, BStr*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                int32_t*, int32_t*) override UNUSED_CALL
    HRESULT SetPaintInformation(int32_t, const BStr&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                int32_t, int32_t) override UNUSED_CALL
    HRESULT get_NumberPaintTypes(int32_t*) override UNUSED_CALL
    HRESULT put_NumberPaintTypes(int32_t) override UNUSED_CALL
    HRESULT IsSupported(int32_t type, int32_t* value) override
    {
        t_.log("IsSupported(" + std::to_string(type) + ")");
        *value = t_.setup().isSupported;
        return S_OK;
    }
    HRESULT get_NumberOfProbes(int32_t*) override UNUSED_CALL
    HRESULT GetRealTimeClock(Variant*, Variant*, Variant*, Variant*, Variant*, Variant*) override UNUSED_CALL
    HRESULT SetRealTimeClock(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override UNUSED_CALL
    HRESULT GetRawADC(int32_t, int32_t*) override UNUSED_CALL
    HRESULT get_LoggerId(int32_t* id) override
    {
        t_.log("get_LoggerId()");
        *id = t_.setup().loggerId;
        return S_OK;
    }
    HRESULT GetTemperature(int32_t, double*) override UNUSED_CALL
    HRESULT GetTemperatureValues(uint32_t, int32_t*, double*, double*) override UNUSED_CALL
    HRESULT get_ReadHeaderFileStatus(int32_t*) override UNUSED_CALL
    HRESULT GetFirstOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override UNUSED_CALL
    HRESULT GetNextOffloadFileDetails(QRV_OFFLOAD_DETAILS_PARAMS) override UNUSED_CALL
    HRESULT GetFirstValues(uint32_t, uint32_t, int32_t*) override UNUSED_CALL
    HRESULT GetNextValues(uint32_t, uint32_t, int32_t*, int16_t*) override UNUSED_CALL
    HRESULT IsOffloadBatchReady(uint32_t, int16_t*) override UNUSED_CALL
    HRESULT GetFirstValueChunck(uint32_t, uint32_t*, int32_t**, int16_t*) override UNUSED_CALL
    HRESULT GetNextValueChunck(uint32_t, uint32_t*, int32_t**, int16_t*) override UNUSED_CALL
    HRESULT get_lSampleRate(int32_t*) override UNUSED_CALL
    HRESULT put_lSampleRate(int32_t) override UNUSED_CALL
    HRESULT GetStartStopTemp(double*, double*) override UNUSED_CALL
    HRESULT PutStartStopTemp(double, double) override UNUSED_CALL
    HRESULT GetStartStopTime(DATE*, DATE*) override UNUSED_CALL
    HRESULT PutStartStopTime(DATE, DATE) override UNUSED_CALL
    HRESULT get_LoggerType(uint8_t* type) override
    {
        t_.log("get_LoggerType()");
        *type = t_.setup().loggerType;
        return S_OK;
    }
    HRESULT get_TemperatureUnits(int32_t*) override UNUSED_CALL
    HRESULT put_TemperatureUnits(int32_t) override UNUSED_CALL
    HRESULT GetGenericValue(int32_t, int32_t*) override UNUSED_CALL
    HRESULT SetGenericValue(int32_t id, int32_t value) override
    {
        t_.log("SetGenericValue" + args(id, value));
        return S_OK;
    }
    HRESULT GetCalibrationData(int32_t, int32_t, Variant*) override UNUSED_CALL
    HRESULT GetTimeRead(DATE*) override UNUSED_CALL
    HRESULT get_strLoggerName(BStr*) override UNUSED_CALL

private:
    Tracker t_;
};

class FakeRiloSoft : public com::ComObject<_PX_RiloSoft> {
public:
    FakeRiloSoft() : t_(fakes::kRiloSoft) {}

    HRESULT PX_RiloInfo() override UNUSED_CALL
    HRESULT PX_OpenRiloComm(int16_t port, int16_t device, int16_t* result) override
    {
        t_.log("PX_OpenRiloComm" + args(port, device));
        *result = t_.setup().riloStatus;
        return t_.setup().openResult;
    }
    HRESULT PX_CloseRiloComm() override
    {
        t_.log("PX_CloseRiloComm()");
        return t_.setup().closeResult;
    }
    HRESULT PX_GetMeetreeksStatus(int16_t* result) override
    {
        *result = t_.setup().riloHeaderProgress;
        return S_OK;
    }
    HRESULT PX_GetFirstMeetreeks(BStr*, BStr*, int32_t*, int32_t*, int32_t*, int16_t*, int16_t*, BStr*, int16_t*,
                                 int16_t*, int16_t*, int16_t*, int16_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                 int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                 int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                 int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                 int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*) override UNUSED_CALL
    HRESULT PX_GetNextMeetreeks(BStr*, BStr*, int32_t*, int32_t*, int32_t*, int16_t*, int16_t*, BStr*, int16_t*,
                                int16_t*, int16_t*, int16_t*, int16_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*,
                                int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*) override UNUSED_CALL
    HRESULT PX_GetDataStatus(int32_t, int16_t*) override UNUSED_CALL
    HRESULT PX_GetFirstData(int32_t, int16_t, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*,
                            int16_t*) override UNUSED_CALL
    HRESULT PX_GetNextData(int32_t, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*,
                           int16_t*) override UNUSED_CALL
    HRESULT PX_GetUsrWriteStatus(int16_t* result) override
    {
        t_.log("PX_GetUsrWriteStatus()");
        *result = 500;
        return S_OK;
    }
    HRESULT PX_ReadUsrSettings(BStr*, BStr*, int16_t*, int16_t*, int32_t*, int32_t*, int16_t*, int16_t*, int16_t*,
                               int16_t*, int16_t*, int32_t*, int32_t*, int32_t*, int32_t*, BStr*, BStr*,
                               int16_t*) override UNUSED_CALL
    HRESULT PX_WriteUsrSettings(const BStr&, const BStr&, int16_t, int32_t, int16_t, int16_t, int16_t, int16_t,
                                int32_t, int32_t, int32_t, int32_t, const BStr&, const BStr&,
                                int16_t*) override UNUSED_CALL
    HRESULT PX_StartRealTimeData(int16_t mode, int16_t* result) override
    {
        t_.log("PX_StartRealTimeData(" + std::to_string(mode) + ")");
        *result = 1;
        return S_OK;
    }
    HRESULT PX_StopRealTimeData(int16_t* result) override
    {
        t_.log("PX_StopRealTimeData()");
        *result = 1;
        return S_OK;
    }
    HRESULT PX_GetRealTimeData(int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*,
                               int16_t*, int16_t*, int16_t*, int16_t*, int16_t*) override UNUSED_CALL
    HRESULT PX_ReadDiagnostics(int32_t* id, int32_t* lastBatch, int16_t* fatal, int32_t*, int16_t*,
                               int16_t* result) override
    {
        t_.log("PX_ReadDiagnostics()");
        *id = t_.setup().loggerId;
        *lastBatch = 0;
        *fatal = t_.setup().fatalError;
        *result = 1;
        return S_OK;
    }
    HRESULT PX_RiloInfoVersion(BStr*) override UNUSED_CALL
    HRESULT PX_DumpInfo() override UNUSED_CALL

private:
    Tracker t_;
};

}  // namespace

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::fakes::FakeDriverBench* qrvFakeDriverBench()
{
    return &bench();
}

QRV_COM_EXPORT HRESULT QrvCreateObject(const com::CLSID& clsid, const com::IID& iid, void** object)
{
    if (clsid == CLSID_PX2)
        return com::serveClass<FakePX2>(iid, object);
    if (clsid == CLSID_Hygrel1)
        return com::serveClass<FakeHygrel1>(iid, object);
    if (clsid == CLSID_Hygrant4)
        return com::serveClass<FakeHygrant4>(iid, object);
    if (clsid == CLSID_PX_RiloSoft)
        return com::serveClass<FakeRiloSoft>(iid, object);
    return com::classNotAvailable(object);
}

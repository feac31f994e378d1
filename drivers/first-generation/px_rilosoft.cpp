/*
 * Makes the C functions of rilodll.so available as methods of a COM class and opens that library
 * on first use. A method that needs the library looks its function up by name through RILO_EXPORT
 * and returns the load error if there is none. After a call the HRESULT mostly says only that the
 * function was reached, and the library's own answer travels in the result parameter. Texts are
 * converted between BStr and code page 1252 on the way. The library handle is shared by all
 * objects in the process, and QrvCreateObject at the end hands out the objects.
 */
#include "drivers/first-generation/px_rilosoft.h"

#include "drivers/first-generation/rilodll.h"
#include "platform/com/classregistry.h"
#include "platform/com/server.h"
#include "platform/text/cp1252.h"

#include <cstring>
#include <mutex>
#include <vector>

#include <dlfcn.h>

#ifndef PX_RILOSOFT_VERSION
// The build can supply the version text; this fallback keeps the module compiling when it does
// not.
#define PX_RILOSOFT_VERSION ""
#endif

namespace qrv::rilo {

using com::BStr;

std::filesystem::path RiloLibraryPath()
{
    return com::ClassRegistry::programFolder() / "rilodll.so";
}

// Opens the library once and keeps the handle, which is not closed here, so function pointers
// already handed out stay valid. A failed open is not remembered, and the next call tries again.
// hr is written only on failure, so the caller must preset it and may not pass null.
void* RiloExport(const char* name, HRESULT* hr)
{
    static std::mutex mutex;
    static void* handle = nullptr;
    // Two threads making their first call together would otherwise both find the handle null and
    // race to set it.
    std::lock_guard lock(mutex);
    if (!handle) {
        // By absolute path only: nothing on the library search path stands in for it.
        const std::filesystem::path path = RiloLibraryPath();
        // RTLD_NOW binds the library's undefined functions at load time, so a missing one fails
        // here and not in the middle of a logger call. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later. A path that is not absolute is not tried and ends as module not
        // found.
        if (path.is_absolute())
            handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            *hr = COM_E_MODULE_NOT_FOUND;
            return nullptr;
        }
    }
    void* symbol = ::dlsym(handle, name);
    if (!symbol)
        *hr = COM_E_PROC_NOT_FOUND;
    return symbol;
}

std::string WrapperVersion()
{
    return PX_RILOSOFT_VERSION;
}

namespace {

// Stores an answer only if the caller wants it. T is deduced from both arguments, so they must
// agree exactly: a plain 1 for an int16_t pointer would not compile, which is why later calls
// write int16_t(1).
template <typename T>
void Put(T* p, T v)
{
    if (p)
        *p = v;
}

// A zero-filled 8-bit buffer an export writes a text into; its whole fixed
// length goes back to the caller.
class TextBuffer {
public:
    explicit TextBuffer(size_t length) : m_bytes(length, 0) {}
    char* data() { return m_bytes.data(); }
    void CopyTo(BStr* out) const
    {
        // The view spans the whole buffer and does not stop at the terminator. A five-letter text
        // in an 80-byte buffer comes back with 75 zero characters after it, and the reader has to
        // cut at the first zero.
        if (out)
            *out = qrv::cp1252ToUtf8(std::string_view(m_bytes.data(), m_bytes.size()));
    }

private:
    std::vector<char> m_bytes;
};

std::string Narrow(const BStr& text)
{
    // up to the first zero character, as the export reads it
    const std::string_view view(text.data(), strnlen(text.data(), text.size()));
    return qrv::utf8ToCp1252(view);
}

}  // namespace

// Declares fn_name with the type from the library's header, so a call is checked against the real
// signature. It also contains a return: if the function cannot be had, the enclosing method ends
// there with the load error and its outputs untouched. It therefore has to stand at the top level
// of a method returning HRESULT.
#define RILO_EXPORT(name)                                                                  \
    HRESULT hr_##name = S_OK;                                                              \
    const auto fn_##name = reinterpret_cast<decltype(&::name)>(RiloExport(#name, &hr_##name)); \
    if (!fn_##name)                                                                        \
        return hr_##name;

HRESULT CPX_RiloSoft::PX_RiloInfo()
{
    RILO_EXPORT(RiloInfo);
    fn_RiloInfo();
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_OpenRiloComm(int16_t compoort, int16_t devicetype, int16_t* result)
{
    RILO_EXPORT(OpenRiloComm);
    // S_OK means only that the library was called. Whether the port was opened is for the caller
    // to read from result, and a null result loses that answer.
    Put(result, fn_OpenRiloComm(compoort, devicetype));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_CloseRiloComm()
{
    RILO_EXPORT(CloseRiloComm);
    fn_CloseRiloComm();
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_GetMeetreeksStatus(int16_t* result)
{
    RILO_EXPORT(GetMeetreeksStatus);
    Put(result, fn_GetMeetreeksStatus());
    return S_OK;
}

namespace {

template <typename Fn>
HRESULT CallSeries(Fn fn, PX_RILOSOFT_SERIES_PARAMS)
{
    // The library gets bare pointers without lengths, so these sizes must cover the longest text
    // it writes. The numeric outputs go straight to the caller's pointers.
    TextBuffer d(80), t(80), s(1024);
    const int16_t r = fn(d.data(), t.data(), meetreeks, logint, logaant, sensnr, sens, s.data(), limaant, lim1, lim2,
                         lim3, lim4, limtime1, limtime2, limtime3, limtime4, lim1cnt1, lim1cnt2, lim1cnt3, lim1cnt4,
                         lim1cnt5, lim1cnt6, lim2cnt1, lim2cnt2, lim2cnt3, lim2cnt4, lim2cnt5, lim2cnt6, lim3cnt1,
                         lim3cnt2, lim3cnt3, lim3cnt4, lim3cnt5, lim3cnt6, lim4cnt1, lim4cnt2, lim4cnt3, lim4cnt4,
                         lim4cnt5, lim4cnt6, max1, max2, max3, max4, max5, max6);
    // The texts are copied back whatever r says. After a refused call they hold what the library
    // wrote, or zeros.
    d.CopyTo(datum);
    t.CopyTo(tijd);
    s.CopyTo(descr);
    Put(result, r);
    return S_OK;
}

}  // namespace

// Hands on the parameters declared by PX_RILOSOFT_SERIES_PARAMS by name. The two lists must keep
// the same names and order, since many neighbours share a type and a swap would still compile.
#define QRV_WRAPPER_SERIES_PASS RILODLL_SERIES_ARGS, result

HRESULT CPX_RiloSoft::PX_GetFirstMeetreeks(PX_RILOSOFT_SERIES_PARAMS)
{
    RILO_EXPORT(GetFirstMeetreeks);
    return CallSeries(fn_GetFirstMeetreeks, QRV_WRAPPER_SERIES_PASS);
}

HRESULT CPX_RiloSoft::PX_GetNextMeetreeks(PX_RILOSOFT_SERIES_PARAMS)
{
    RILO_EXPORT(GetNextMeetreeks);
    return CallSeries(fn_GetNextMeetreeks, QRV_WRAPPER_SERIES_PASS);
}

HRESULT CPX_RiloSoft::PX_GetDataStatus(int32_t meetreeks, int16_t* result)
{
    RILO_EXPORT(GetDataStatus);
    // The status is stored before it is judged, so the caller can still read the negative number
    // along with E_FAIL. A status of 0 or more returns S_OK.
    const int16_t status = fn_GetDataStatus(meetreeks);
    Put(result, status);
    // A negative status is a download the library gave up on.
    return status < 0 ? E_FAIL : S_OK;
}

HRESULT CPX_RiloSoft::PX_GetFirstData(int32_t meetreeks, int16_t readmode, int16_t* xorstat, int16_t* sensor1,
                                      int16_t* sensor2, int16_t* sensor3, int16_t* sensor4, int16_t* sensor5,
                                      int16_t* sensor6, int16_t* result)
{
    RILO_EXPORT(GetFirstData);
    Put(result, fn_GetFirstData(meetreeks, readmode, xorstat, sensor1, sensor2, sensor3, sensor4, sensor5, sensor6));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_GetNextData(int32_t meetreeks, int16_t* sensor1, int16_t* sensor2, int16_t* sensor3,
                                     int16_t* sensor4, int16_t* sensor5, int16_t* sensor6, int16_t* result)
{
    RILO_EXPORT(GetNextData);
    Put(result, fn_GetNextData(meetreeks, sensor1, sensor2, sensor3, sensor4, sensor5, sensor6));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_GetUsrWriteStatus(int16_t* result)
{
    RILO_EXPORT(GetUsrWriteStatus);
    Put(result, fn_GetUsrWriteStatus());
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_ReadUsrSettings(BStr* datum, BStr* tijd, int16_t* celfahr, int16_t* fatalerror,
                                         int32_t* idnummer, int32_t* logint, int16_t* limitaantal, int16_t* limit1,
                                         int16_t* limit2, int16_t* limit3, int16_t* limit4, int32_t* limittime1,
                                         int32_t* limittime2, int32_t* limittime3, int32_t* limittime4,
                                         BStr* userstring, BStr* paintdescr, int16_t* result)
{
    RILO_EXPORT(ReadUsrSettings);
    // The exports write 8-bit text, so four local buffers stand between them and the caller's BStr
    // outputs. The numeric pointers are passed on as they are, and limitaantal carries the
    // caller's value in as well as the answer out.
    TextBuffer d(80), t(80), u(80), p(80);
    const int16_t r = fn_ReadUsrSettings(d.data(), t.data(), celfahr, fatalerror, idnummer, logint, limitaantal,
                                         limit1, limit2, limit3, limit4, limittime1, limittime2, limittime3,
                                         limittime4, u.data(), p.data());
    d.CopyTo(datum);
    t.CopyTo(tijd);
    u.CopyTo(userstring);
    p.CopyTo(paintdescr);
    Put(result, r);
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_WriteUsrSettings(const BStr& datum, const BStr& tijd, int16_t celfahr, int32_t loginterval,
                                          int16_t limit1, int16_t limit2, int16_t limit3, int16_t limit4,
                                          int32_t limittime1, int32_t limittime2, int32_t limittime3,
                                          int32_t limittime4, const BStr& userstring, const BStr& description,
                                          int16_t* result)
{
    RILO_EXPORT(WriteUsrSettings);
    // The converted texts need names of their own because the call below takes c_str() pointers,
    // which stay valid only as long as these strings live.
    const std::string d = Narrow(datum), t = Narrow(tijd), u = Narrow(userstring), p = Narrow(description);
    Put(result, fn_WriteUsrSettings(d.c_str(), t.c_str(), celfahr, loginterval, limit1, limit2, limit3, limit4,
                                    limittime1, limittime2, limittime3, limittime4, u.c_str(), p.c_str()));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_StartRealTimeData(int16_t nCalibMode, int16_t* result)
{
    RILO_EXPORT(StartGetRealTimeData);
    fn_StartGetRealTimeData(nCalibMode);
    // No answer is taken from the function, so a fixed 1 is reported once it has been called.
    // PX_StopRealTimeData does the same.
    Put(result, int16_t(1));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_StopRealTimeData(int16_t* result)
{
    RILO_EXPORT(StopGetRealTimeData);
    fn_StopGetRealTimeData();
    Put(result, int16_t(1));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_GetRealTimeData(int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                                         int16_t* sensor5, int16_t* sensor6, int16_t* calval1, int16_t* calval2,
                                         int16_t* calval3, int16_t* calval4, int16_t* calval5, int16_t* calval6,
                                         int16_t* result)
{
    RILO_EXPORT(GetRealTimeData);
    Put(result, fn_GetRealTimeData(sensor1, sensor2, sensor3, sensor4, sensor5, sensor6, calval1, calval2, calval3,
                                   calval4, calval5, calval6));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_ReadDiagnostics(int32_t* idnummer, int32_t* lastbatch, int16_t* fatalerror,
                                         int32_t* curlogstart, int16_t* blocksize, int16_t* result)
{
    RILO_EXPORT(ReadDiagnostics);
    Put(result, fn_ReadDiagnostics(idnummer, lastbatch, fatalerror, curlogstart, blocksize));
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_RiloInfoVersion(BStr* result)
{
    // Needs no RILO_EXPORT, so the version can be asked for even when rilodll.so is absent.
    if (result)
        *result = WrapperVersion();
    return S_OK;
}

HRESULT CPX_RiloSoft::PX_DumpInfo()
{
    RILO_EXPORT(DumpInfo);
    fn_DumpInfo();
    return S_OK;
}

}  // namespace qrv::rilo

QRV_COM_MODULE()

QRV_COM_EXPORT qrv::HRESULT QrvCreateObject(const qrv::com::CLSID& clsid, const qrv::com::IID& iid, void** object)
{
    if (clsid == qrv::drivers::CLSID_PX_RiloSoft) {
        // A request under this second interface id is served as if it had asked for
        // _PX_RiloSoft::iid, so callers using either id get the same class. Other interface ids go
        // to serveClass unchanged.
        if (iid == qrv::rilo::IID_PX_RiloSoft___v0)
            return qrv::com::serveClass<qrv::rilo::CPX_RiloSoft>(qrv::drivers::_PX_RiloSoft::iid, object);
        return qrv::com::serveClass<qrv::rilo::CPX_RiloSoft>(iid, object);
    }
    // This module serves a single class, and a request for another class id ends here.
    return qrv::com::classNotAvailable(object);
}

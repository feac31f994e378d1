// The exports of rilodll and the library's life cycle: the state is made when
// the library is loaded, the ticker thread (one dispatcher call every
// millisecond, under the library's lock) starts at the first export called,
// and unloading stops and joins the ticker before the protocol is closed and
// the state freed.
#include "drivers/first-generation/rilodll.h"

#include "drivers/first-generation/rilo_api.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using qrv::rilo::RiloApi;

namespace {

// Two mutexes divide the state: mutex guards api, tickerMutex guards the ticker thread and its two
// flags. The code never holds both at once, so no lock order has to be kept; nesting them anywhere
// would create one.
struct Library {
    std::mutex mutex;
    RiloApi api;
    std::mutex tickerMutex;
    std::condition_variable wake;
    std::thread ticker;
    // Set by StopTicker and not cleared again, so a library that is being unloaded cannot start
    // another ticker.
    bool stopping = false;
    bool started = false;
};

Library* g_library = nullptr;

// Body of the ticker thread. It holds tickerMutex only to look at stopping and to sleep, and takes
// the library's mutex only for the dispatcher call, so an export waits for at most the step in
// progress.
void Tick(Library* lib)
{
    std::unique_lock wait(lib->tickerMutex);
    while (!lib->stopping) {
        // Released before the library's mutex is taken: StartTicker and StopTicker can then get
        // through while DoComm runs or waits for an export to finish.
        wait.unlock();
        {
            std::lock_guard lock(lib->mutex);
            lib->api.DoComm();
        }
        wait.lock();
        // The predicate ends the sleep early once stopping is set and also catches a stop set
        // before the wait began. The pause starts after DoComm returns, so a round lasts the
        // dispatcher's own time plus about 1 ms.
        lib->wake.wait_for(wait, std::chrono::milliseconds(1), [lib] { return lib->stopping; });
    }
}

// Runs at the start of each Call, so it must be cheap and repeatable: the started flag, tested and
// set under the lock, lets just one of several simultaneous first calls create the thread.
void StartTicker(Library* lib)
{
    std::lock_guard guard(lib->tickerMutex);
    if (lib->started || lib->stopping)
        return;
    lib->started = true;
    lib->ticker = std::thread(Tick, lib);
}

// Must be called without the library's mutex held: the ticker may be waiting for that mutex inside
// its loop, and the join would then never return.
void StopTicker(Library* lib)
{
    {
        std::lock_guard guard(lib->tickerMutex);
        lib->stopping = true;
    }
    lib->wake.notify_all();
    // Read without the lock because StartTicker no longer assigns the thread once stopping is set.
    // When no export was ever called there is no thread, joinable is false and the join is
    // skipped.
    if (lib->ticker.joinable())
        lib->ticker.join();
}

__attribute__((constructor)) void OnLoad()
{
    g_library = new Library;
    g_library->api.Log().Log(RiloApi::Banner());
}

__attribute__((destructor)) void OnUnload()
{
    Library* lib = g_library;
    if (!lib)
        return;
    // The ticker has to be gone before anything is torn down, as it uses lib through a raw
    // pointer. The inner block below then releases the mutex before delete destroys it.
    StopTicker(lib);
    {
        std::lock_guard lock(lib->mutex);
        lib->api.Close();
        lib->api.Log().Log("Rilosoft dll unloaded");
        // Comes last because switching the debug mode off closes the log file; the unload message
        // above would no longer be written after it.
        lib->api.Log().SetDebug(false);
    }
    g_library = nullptr;
    delete lib;
}

// Runs f on the library's state under its lock, starting the ticker first.
template <typename F>
auto Call(F&& f)
{
    // StartTicker takes and releases tickerMutex before the library's mutex is locked. f then runs
    // with that mutex held, and since it is not recursive, f must not call another export.
    Library* lib = g_library;
    StartTicker(lib);
    std::lock_guard lock(lib->mutex);
    // The return type is deduced from f, so the same helper serves functions that give a status
    // and those that give nothing. The result is made before the lock is released.
    return f(lib->api);
}

// A null pointer means the caller does not want this value. T is deduced from both arguments, so
// pointer and value must have exactly the same type: an int32_t value for an int16_t argument does
// not compile instead of being cut off.
template <typename T>
void Put(T* p, T v)
{
    if (p)
        *p = v;
}

// Each value into its argument, in order.
template <typename T, size_t N>
void PutEach(T* const (&out)[N], const T* values)
{
    // N comes from the list of pointers, so values must hold at least that many elements; a null
    // pointer skips its own value without shifting the later ones.
    for (size_t i = 0; i < N; ++i)
        Put(out[i], values[i]);
}

void PutText(char* buffer, const std::string& text)
{
    if (!buffer)
        return;
    // The extra byte copies the terminating zero. The length comes from the text alone, so the
    // caller's buffer must have room for all of it.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" {

int16_t RiloInfo(void)
{
    return Call([](RiloApi& api) { return api.Info(); });
}

int16_t OpenRiloComm(int16_t compoort, int16_t devicetype)
{
    return Call([&](RiloApi& api) { return api.Open(compoort, devicetype); });
}

void CloseRiloComm(void)
{
    Call([](RiloApi& api) {
        api.Close();
        return 0;
    });
}

int16_t GetMeetreeksStatus(void)
{
    return Call([](RiloApi& api) { return api.HeaderStatus(); });
}

}  // extern "C"

namespace {

// Hands a series out through the export's arguments.
void PutSeries(const qrv::rilo::SeriesInfo& s, RILODLL_SERIES_PARAMS)
{
    PutText(datum, s.date);
    PutText(tijd, s.time);
    Put(meetreeks, s.series);
    Put(logint, s.interval);
    Put(logaant, s.readings);
    Put(sensnr, s.sensorCount);
    Put(sens, s.sensorBits);
    PutText(descr, s.description);
    Put(limaant, s.limitCount);
    PutEach({lim1, lim2, lim3, lim4}, s.limits);
    PutEach({limtime1, limtime2, limtime3, limtime4}, s.limitTimes);
    // Ordered limit by limit with six counters each, because the values are read as one flat run
    // from counters[0][0]. Index 13, for example, is 2 * 6 + 1 and belongs to lim3cnt2; swapping
    // two names here would swap their values for the caller.
    int32_t* const counters[24] = {lim1cnt1, lim1cnt2, lim1cnt3, lim1cnt4, lim1cnt5, lim1cnt6, lim2cnt1, lim2cnt2,
                             lim2cnt3, lim2cnt4, lim2cnt5, lim2cnt6, lim3cnt1, lim3cnt2, lim3cnt3, lim3cnt4,
                             lim3cnt5, lim3cnt6, lim4cnt1, lim4cnt2, lim4cnt3, lim4cnt4, lim4cnt5, lim4cnt6};
    PutEach(counters, &s.counters[0][0]);
    PutEach({max1, max2, max3, max4, max5, max6}, s.maxima);
}

}  // namespace

extern "C" {

int16_t GetFirstMeetreeks(RILODLL_SERIES_PARAMS)
{
    return Call([&](RiloApi& api) {
        qrv::rilo::SeriesInfo s;
        const int16_t r = api.FirstSeries(s);
        // A zero result leaves the caller's arguments as they were.
        if (r)
            PutSeries(s, RILODLL_SERIES_ARGS);
        return r;
    });
}

int16_t GetNextMeetreeks(RILODLL_SERIES_PARAMS)
{
    return Call([&](RiloApi& api) {
        qrv::rilo::SeriesInfo s;
        // Tells separately from the result whether s was filled in. The arguments follow this flag
        // and not r, so the two must not be merged into one test.
        bool touched = false;
        const int16_t r = api.NextSeries(s, &touched);
        if (touched)
            PutSeries(s, RILODLL_SERIES_ARGS);
        return r;
    });
}

int16_t GetDataStatus(int32_t meetreeks)
{
    return Call([&](RiloApi& api) { return api.DataStatus(meetreeks); });
}

int16_t GetFirstData(int32_t meetreeks, int16_t readmode, int16_t* xorstat, int16_t* sensor1, int16_t* sensor2,
                     int16_t* sensor3, int16_t* sensor4, int16_t* sensor5, int16_t* sensor6)
{
    return Call([&](RiloApi& api) {
        int16_t values[6];
        // xorstat works in both directions: the caller's value goes in, with 0 standing in for a
        // null pointer, and whatever x holds after the call is handed back.
        int16_t x = xorstat ? *xorstat : 0;
        const int16_t r = api.FirstData(meetreeks, readmode, x, values);
        Put(xorstat, x);
        // Handed out whatever r says, unlike the series exports, which leave their arguments alone
        // in some cases.
        PutEach({sensor1, sensor2, sensor3, sensor4, sensor5, sensor6}, values);
        return r;
    });
}

int16_t GetNextData(int32_t meetreeks, int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4,
                    int16_t* sensor5, int16_t* sensor6)
{
    return Call([&](RiloApi& api) {
        int16_t values[6];
        const int16_t r = api.NextData(meetreeks, values);
        PutEach({sensor1, sensor2, sensor3, sensor4, sensor5, sensor6}, values);
        return r;
    });
}

int16_t GetUsrWriteStatus(void)
{
    return Call([](RiloApi& api) { return api.WriteStatus(); });
}

int16_t ReadUsrSettings(char* datum, char* tijd, int16_t* celfahr, int16_t* fatalerror, int32_t* idnummer,
                        int32_t* logint, int16_t* limitaantal, int16_t* limit1, int16_t* limit2, int16_t* limit3,
                        int16_t* limit4, int32_t* limittime1, int32_t* limittime2, int32_t* limittime3,
                        int32_t* limittime4, char* userstring, char* paintdescr)
{
    return Call([&](RiloApi& api) {
        qrv::rilo::UserSettings s;
        const int16_t r = api.ReadSettings(s);
        // On failure none of the arguments is written, so the caller keeps its old values and must
        // look at the result first.
        if (!r)
            return r;
        PutText(datum, s.date);
        PutText(tijd, s.time);
        Put(celfahr, s.celsiusFahrenheit);
        Put(fatalerror, s.fatalError);
        Put(idnummer, s.idNumber);
        Put(logint, s.logInterval);
        Put(limitaantal, s.limitCount);
        PutEach({limit1, limit2, limit3, limit4}, s.limits);
        PutEach({limittime1, limittime2, limittime3, limittime4}, s.limitTimes);
        PutText(userstring, s.userText);
        PutText(paintdescr, s.description);
        return r;
    });
}

int16_t WriteUsrSettings(const char* datum, const char* tijd, int16_t celfahr, int32_t loginterval, int16_t limit1,
                         int16_t limit2, int16_t limit3, int16_t limit4, int32_t limittime1, int32_t limittime2,
                         int32_t limittime3, int32_t limittime4, const char* userstring, const char* description)
{
    return Call([&](RiloApi& api) {
        // The separate limits and times are gathered so that index i in both arrays describes the
        // same limit, the layout that ReadUsrSettings spreads out again.
        const int16_t limits[4] = {limit1, limit2, limit3, limit4};
        const int32_t times[4] = {limittime1, limittime2, limittime3, limittime4};
        return api.WriteSettings(datum, tijd, celfahr, loginterval, limits, times, userstring, description);
    });
}

int16_t StartGetRealTimeData(int16_t nCalibMode)
{
    return Call([&](RiloApi& api) { return api.StartLive(nCalibMode); });
}

int16_t StopGetRealTimeData(void)
{
    return Call([](RiloApi& api) { return api.StopLive(); });
}

int16_t GetRealTimeData(int16_t* sensor1, int16_t* sensor2, int16_t* sensor3, int16_t* sensor4, int16_t* sensor5,
                        int16_t* sensor6, int16_t* calval1, int16_t* calval2, int16_t* calval3, int16_t* calval4,
                        int16_t* calval5, int16_t* calval6)
{
    return Call([&](RiloApi& api) {
        // raw fills the sensor arguments and cal the calval arguments. Both sets are passed on
        // without looking at r.
        int16_t raw[6], cal[6];
        const int16_t r = api.LiveValues(raw, cal);
        PutEach({sensor1, sensor2, sensor3, sensor4, sensor5, sensor6}, raw);
        PutEach({calval1, calval2, calval3, calval4, calval5, calval6}, cal);
        return r;
    });
}

int16_t ReadDiagnostics(int32_t* idnummer, int32_t* lastbatch, int16_t* fatalerror, int32_t* curlogstart,
                        int16_t* blocksize)
{
    return Call([&](RiloApi& api) {
        qrv::rilo::Diagnostics d;
        const int16_t r = api.ReadDiagnostics(d);
        if (r) {
            Put(idnummer, d.idNumber);
            Put(lastbatch, d.lastBatch);
            Put(fatalerror, d.fatalError);
            Put(curlogstart, d.logStart);
            Put(blocksize, d.blockSize);
        }
        return r;
    });
}

int16_t DumpInfo(void)
{
    return Call([](RiloApi& api) { return api.DumpInfo(); });
}

void UpLoadDefault(void)
{
    Call([](RiloApi& api) { api.UploadDefault(); });
}

int16_t ReadFactorySettings(int32_t* idnummer, RILODLL_CALIBRATION_PARAMS(int16_t*))
{
    return Call([&](RiloApi& api) {
        int32_t id = 0;
        // Thirty entries, one for each name in RILODLL_CALIBRATION_ARGS. PutEach takes its count
        // from that list, so the macro and this size have to change together.
        int16_t table[30];
        const int16_t r = api.ReadFactory(id, table);
        if (r) {
            Put(idnummer, id);
            PutEach({RILODLL_CALIBRATION_ARGS}, table);
        }
        return r;
    });
}

int16_t WriteFactorySettings(int32_t idnummer, RILODLL_CALIBRATION_PARAMS(int32_t))
{
    return Call([&](RiloApi& api) {
        // The table arrives as 32-bit values here, while ReadFactorySettings hands it out in 16
        // bits; the order of the names is the same in both.
        const int32_t table[30] = {RILODLL_CALIBRATION_ARGS};
        return api.WriteFactory(idnummer, table);
    });
}

int16_t ResetPyrox(void)
{
    return Call([](RiloApi& api) {
        // Nobody can be asked from here: the answer that sends nothing.
        return api.Reset([&api](const std::string& text, const std::string&, unsigned flags) {
            api.Log().Log("Question: " + text);
            // Only the low four bits of flags choose the answer: 0x24 gives 7, 0x30 gives 1. The
            // callback takes api by reference and must not go through an export, as the library's
            // mutex is already held.
            return (flags & 0xF) == 0x4 ? 7 : 1;
        });
    });
}

void RestartRTC(void)
{
    Call([](RiloApi& api) { api.RestartClock(); });
}

int16_t ClearBatches(void)
{
    return Call([](RiloApi& api) { return api.ClearSeries(); });
}

void SetDebugMode(int16_t mode)
{
    Call([mode](RiloApi& api) { api.SetDebugMode(mode); });
}

int16_t ReadInfo(void)
{
    return Call([](RiloApi& api) { return api.ReadInfo(); });
}

}  // extern "C"
